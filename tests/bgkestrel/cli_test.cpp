// The command lines as a user runs them: output documents, texts and exit statuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "run_command.h"
#include "support/test_support.h"

namespace {

using test::Run;

Run run(const std::string& cmd) { return test::run_shell(cmd); }

std::string bin(const char* name) { return std::string(BGK_BIN_DIR) + "/" + name; }
std::string fixture() { return test_support::fixture("two_turns.log").string(); }

TEST(BgkestrelReplay, PrintsTheFinalSnapshotAsJson) {
  auto r = run(bin("bgkestrel") + " replay " + fixture() + " 2>/dev/null");
  ASSERT_EQ(r.status, 0);
  auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["friendly_name"], "Tester#1");
  EXPECT_EQ(j["hero"], "Sir Finley Mrrgglton");
  EXPECT_EQ(j["turn"], 2);
  EXPECT_EQ(j["board"].size(), 2u);
  EXPECT_TRUE(j["_meta"]["game_over"]);
}

TEST(BgkestrelReplay, EachTurnGivesOneSnapshotPerRecruitTurnBeforeItsCombat) {
  auto r = run(bin("bgkestrel") + " replay " + fixture() + " --each-turn 2>/dev/null");
  ASSERT_EQ(r.status, 0);
  auto j = nlohmann::json::parse(r.out);
  ASSERT_EQ(j.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(j[i]["turn"], i + 1);
    EXPECT_EQ(j[i]["phase"], "recruit");
    EXPECT_EQ(j[i]["_meta"]["game_turn_raw"], 2 * i + 1);
    EXPECT_EQ(j[i]["board"].size(), static_cast<size_t>(i + 1));
  }
  EXPECT_EQ(j[0]["gold"], 0);
  EXPECT_EQ(j[1]["gold"], 1);
}

TEST(BgkestrelReplay, UsageAndInputErrorsExitTwoWithOneLine) {
  for (const std::string& args : {std::string("replay"), std::string("replay /no/such/file.log"),
                                  std::string("frobnicate")}) {
    auto r = run(bin("bgkestrel") + " " + args + " 2>&1 >/dev/null");
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_FALSE(r.out.empty()) << args;
  }
}

TEST(HsLogReader, ReplayPrintsTheFinalStateBlock) {
  auto r = run(bin("hs_log_reader") + " --log " + fixture() + " --replay " + fixture());
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("BG Kestrel — Power.log Reader  v1.0.5\n\n  Card ID lookup entries: "),
            std::string::npos);
  EXPECT_NE(r.out.find("  Replay mode: reading " + fixture() + " end-to-end..."),
            std::string::npos);
  EXPECT_NE(r.out.find("  === FINAL STATE ===\n  mode: solo\n  hero: Sir Finley Mrrgglton\n"),
            std::string::npos);
  EXPECT_NE(r.out.find("  === META ===\n  _meta.friendly_name: Tester#1\n"), std::string::npos);
}

TEST(HsLogReader, GivenLogIsReplayedWithoutAnyLogInTheGamePlaces) {
  test_support::TempDir home;
  const std::string no_game = "env HOME=" + home.path().string() +
                              " BGKESTREL_LOG_DIR=" + (home / "nothing").string() +
                              " WINEPREFIX= " + bin("hs_log_reader");
  auto r = run(no_game + " --replay " + fixture());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("  Latest Power.log:       None\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  === FINAL STATE ===\n  mode: solo\n  hero: Sir Finley Mrrgglton\n"),
            std::string::npos)
      << r.out;
  // Without a log given there is nothing to replay.
  r = run(no_game + " --replay");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("  No Power.log found. Has Hearthstone been launched?"), std::string::npos);
}

TEST(HsLogReader, BadArgumentsAndLogsThatAreNotFilesAreRefusedWithOneLine) {
  test_support::TempDir dir;
  struct Case {
    std::string args;
    std::string says;
  };
  const Case cases[] = {
      {"--replay /dev/zero", "hs_log_reader: /dev/zero is not a regular file"},
      {"--replay " + dir.path().string(),
       "hs_log_reader: " + dir.path().string() + " is a directory, not a log file"},
      {"--replay " + (dir / "missing.log").string(),
       "hs_log_reader: no such log file: " + (dir / "missing.log").string()},
      {"--frobnicate",
       "hs_log_reader: unknown argument '--frobnicate'; usage: hs_log_reader "
       "[--log PATH] [--replay [LOG]]"},
      {"--replay " + fixture() + " extra", "unknown argument 'extra'"},
      {"live", "unknown argument 'live'"},
      {"--log", "--log needs a PATH"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    // Standard error only; standard output is thrown away and must not be needed.
    auto r = run("timeout 20 " + bin("hs_log_reader") + " " + c.args + " 2>&1 >/dev/null");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    auto all = run("timeout 20 " + bin("hs_log_reader") + " " + c.args + " 2>/dev/null");
    EXPECT_EQ(all.out, "") << "nothing but the one line";
  }
}

}  // namespace

namespace {

TEST(BgkestrelEngine, CompsShowsScoresLockGradesAndSellOrder) {
  auto r = run(bin("bgkestrel") +
               " comps --board 'Brann Bronzebeard|Titus Rivendare|Wrath Weaver' --shop Scallywag"
               " --tribes 'Beast|Demon' 2>/dev/null");
  ASSERT_EQ(r.status, 0);
  auto j = nlohmann::ordered_json::parse(r.out);
  std::vector<std::string> keys;
  for (const auto& [k, v] : j.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"build_comp_scores", "detect_locked_comp",
                                            "classify_board", "classify_shop", "sell_order"}));
  EXPECT_EQ(j["build_comp_scores"].size(), 16u);
  EXPECT_EQ(j["build_comp_scores"][0]["name"], "Trigger Abuse");
  EXPECT_EQ(j["sell_order"][0]["card"], "Wrath Weaver");
}

TEST(BgkestrelEngine, StateFileWithOptionsOverIt) {
  test_support::TempDir dir;
  test_support::write_file(
      dir / "state.json",
      R"({"board": ["Goldrinn, the Great Wolf"], "shop": [], "comp": "Mech Synergy"})");
  auto r = run(bin("bgkestrel") + " pivot --state " + (dir / "state.json").string() +
               " --to 'Beast Scaling' 2>/dev/null");
  ASSERT_EQ(r.status, 0);
  auto j = nlohmann::json::parse(r.out)["get_pivot_summary"];
  EXPECT_EQ(j["cards_kept"].size(), 1u);
  EXPECT_EQ(j["cores_needed"], nlohmann::json::array({"Stalwart Kodo"}));
  auto bad = run(bin("bgkestrel") + " comps --state /no/such/state.json 2>&1 >/dev/null");
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.out.find("cannot read state file"), std::string::npos);
}

}  // namespace
