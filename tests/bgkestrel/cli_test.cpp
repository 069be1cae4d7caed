// The command lines as a user runs them: output documents, texts and exit statuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "run_command.h"
#include "support/test_support.h"

namespace {

using test::Run;

using test::run_bgkestrel;
using test::run_hs_log_reader;

// The tests run both programs on small logs and boards, then check exit status, standard output
// and standard error separately. Most replay tests read this one recorded game, whose two turns
// give the expected numbers, and compare either parsed JSON or pieces of the printed text. Tests
// that need other input write it to a temporary folder of their own, so they can run in any order.
// Refused command lines must end with status 2 and a single line of error text, while a valid
// request that finds no log ends with status 1.
std::string fixture() { return test_support::utf8(test_support::fixture("two_turns.log")); }

TEST(BgkestrelReplay, PrintsTheFinalSnapshotAsJson) {
  auto r = run_bgkestrel({"replay", fixture()});
  ASSERT_EQ(r.status, 0);
  // Lines end in LF alone on every system, so the document is the same bytes everywhere.
  EXPECT_EQ(r.out.find('\r'), std::string::npos);
  auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["friendly_name"], "Tester#1");
  EXPECT_EQ(j["hero"], "Sir Finley Mrrgglton");
  EXPECT_EQ(j["turn"], 2);
  EXPECT_EQ(j["board"].size(), 2u);
  EXPECT_TRUE(j["_meta"]["game_over"]);
}

TEST(BgkestrelReplay, EachTurnGivesOneSnapshotPerRecruitTurnBeforeItsCombat) {
  auto r = run_bgkestrel({"replay", fixture(), "--each-turn"});
  ASSERT_EQ(r.status, 0);
  auto j = nlohmann::json::parse(r.out);
  // This stops the test on a wrong count, so the loop below indexes only entries that exist.
  ASSERT_EQ(j.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(j[i]["turn"], i + 1);
    EXPECT_EQ(j[i]["phase"], "recruit");
    // The log's own turn counter moves by two for each recruit turn: turn 1 is raw turn 1 and turn
    // 2 is raw turn 3.
    EXPECT_EQ(j[i]["_meta"]["game_turn_raw"], 2 * i + 1);
    EXPECT_EQ(j[i]["board"].size(), static_cast<size_t>(i + 1));
  }
  EXPECT_EQ(j[0]["gold"], 0);
  EXPECT_EQ(j[1]["gold"], 1);
}

TEST(BgkestrelReplay, UsageAndInputErrorsExitTwoWithOneLine) {
  const std::vector<std::vector<std::string>> cases = {
      {"replay"}, {"replay", "/no/such/file.log"}, {"frobnicate"}};
  for (const auto& args : cases) {
    auto r = run_bgkestrel(args);
    EXPECT_EQ(r.status, 2) << args.back();
    EXPECT_TRUE(r.out.empty()) << args.back();
    // This has to stop the test on empty text. With size 0, the size minus one below wraps round
    // to the value find returns for no match, and the one-line check would pass on nothing.
    ASSERT_FALSE(r.err.empty()) << args.back();
    // The first line break must also be the last character, which rules out both a second line and
    // a missing line end.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  }
  // A path beginning with "/" is a path on every system, never a Windows-style "/option".
  auto r = run_bgkestrel({"replay", "/no/such/file.log"});
  EXPECT_NE(r.err.find("no such log file: /no/such/file.log"), std::string::npos) << r.err;
}

// The fixture's own path from the root of its drive ("/work/.../two_turns.log" on Windows too,
// where it is reached on the current drive).
std::string rooted_fixture() {
  std::string p = fixture();
  // A drive prefix is cut off, so "C:/work/two_turns.log" becomes "/work/two_turns.log". A path
  // without a drive is returned as it is, and the size test keeps p[1] within the string.
  if (p.size() > 2 && p[1] == ':') p.erase(0, 2);
  return p;
}

TEST(BgkestrelReplay, PathsBeginningWithASlashAndNonLatinPathsAreRead) {
  // This output is the reference: the same log reached by another path must give exactly the same
  // bytes.
  auto plain = run_bgkestrel({"replay", fixture()});
  ASSERT_EQ(plain.status, 0) << plain.err;
  auto rooted = run_bgkestrel({"replay", rooted_fixture()});
  EXPECT_EQ(rooted.status, 0) << rooted.err;
  EXPECT_EQ(rooted.out, plain.out);

  // A player's folder in Japanese: the arguments and the path keep every character.
  test_support::TempDir dir;
  // The u8 literal is taken as UTF-8 on every system. A plain narrow string would be read in the
  // current code page on Windows and could name a different folder.
  std::filesystem::path log = dir.path() / std::filesystem::path(u8"対戦記録") / "Power.log";
  test_support::write_file(log, test_support::read_file(test_support::fixture("two_turns.log")));
  auto japanese = run_bgkestrel({"replay", test_support::utf8(log)});
  EXPECT_EQ(japanese.status, 0) << japanese.err;
  EXPECT_EQ(japanese.out, plain.out);
  auto state = run_bgkestrel({"state", "--replay", test_support::utf8(log), "--seed", "1"});
  EXPECT_EQ(state.status, 0) << state.err;
  auto reader =
      run_hs_log_reader({"--log", test_support::utf8(log), "--replay", test_support::utf8(log)});
  EXPECT_EQ(reader.status, 0) << reader.out;
  // The path must also come back unchanged in the printed text, which shows that output keeps the
  // characters as well as input.
  EXPECT_NE(reader.out.find("  Latest Power.log:       " + test_support::utf8(log) + "\n"),
            std::string::npos)
      << reader.out;
  EXPECT_NE(reader.out.find("  Replay mode: reading " + test_support::utf8(log) + " end-to-end..."),
            std::string::npos)
      << reader.out;
  EXPECT_NE(reader.out.find("  hero: Sir Finley Mrrgglton\n"), std::string::npos);
}

TEST(HsLogReader, ReplayPrintsTheFinalStateBlock) {
  // The two options do different work: --log sets what is reported as the latest log, and --replay
  // names the log that is read. Giving both keeps the run independent of any game installed on the
  // machine.
  auto r = run_hs_log_reader({"--log", fixture(), "--replay", fixture()});
  ASSERT_EQ(r.status, 0) << r.out;
  // The expected text stops before the number of entries, so a change in the card data does not
  // break the test.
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
  // The home folders point to an empty directory, the log folder to one that does not exist, and
  // WINEPREFIX is removed, so a game installed on the test machine cannot supply a log.
  const test_support::RunOptions no_game = {
      .env = {{"HOME", test_support::utf8(home.path())},
              {"USERPROFILE", test_support::utf8(home.path())},
              {"BGKESTREL_LOG_DIR", test_support::utf8(home / "nothing")},
              {"WINEPREFIX", std::nullopt}}};
  auto r = run_hs_log_reader({"--replay", fixture()}, no_game);
  EXPECT_EQ(r.status, 0) << r.out;
  // The search for a log fails, and that must not stop the replay, because the log to read was
  // named on the command line.
  EXPECT_NE(r.out.find("  Latest Power.log:       None\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  === FINAL STATE ===\n  mode: solo\n  hero: Sir Finley Mrrgglton\n"),
            std::string::npos)
      << r.out;
  // Without a log given there is nothing to replay.
  r = run_hs_log_reader({"--replay"}, no_game);
  // The status is 1 and not 2, because the command line itself is valid and only the log is
  // absent.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("  No Power.log found. Has Hearthstone been launched?"), std::string::npos);
}

TEST(HsLogReader, BadArgumentsAndLogsThatAreNotFilesAreRefusedWithOneLine) {
  test_support::TempDir dir;
  const std::string folder = test_support::utf8(dir.path());
  const std::string missing = test_support::utf8(dir / "missing.log");
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  // Each text is a piece of the expected line, with the program's name left out in some cases.
  // /dev/zero never ends, so it has to be refused by its kind before anything tries to read it
  // whole.
  const std::vector<Case> cases = {
#ifndef _WIN32
      {{"--replay", "/dev/zero"}, "hs_log_reader: /dev/zero is not a regular file"},
#endif
      {{"--replay", folder}, "hs_log_reader: " + folder + " is a directory, not a log file"},
      {{"--replay", missing}, "hs_log_reader: no such log file: " + missing},
      {{"--frobnicate"},
       "hs_log_reader: unknown argument '--frobnicate'; usage: hs_log_reader "
       "[--log PATH] [--replay [LOG]]"},
      {{"--replay", fixture(), "extra"}, "unknown argument 'extra'"},
      {{"live"}, "unknown argument 'live'"},
      {{"--log"}, "--log needs a PATH"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    // Standard error holds the one line; standard output must not be needed for it.
    auto r = run_hs_log_reader(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    // The text check above accepts a match anywhere, so this count is what holds the answer to one
    // line.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.out, "") << "nothing but the one line";
  }
}

}  // namespace

namespace {

TEST(BgkestrelEngine, CompsShowsScoresLockGradesAndSellOrder) {
  auto r = run_bgkestrel({"comps", "--board", "Brann Bronzebeard|Titus Rivendare|Wrath Weaver",
                          "--shop", "Scallywag", "--tribes", "Beast|Demon"});
  ASSERT_EQ(r.status, 0);
  // ordered_json keeps the keys in the order they were printed. Plain json would sort them by
  // name, and the order check below would then say nothing about the output.
  auto j = nlohmann::ordered_json::parse(r.out);
  std::vector<std::string> keys;
  for (const auto& [k, v] : j.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"build_comp_scores", "detect_locked_comp",
                                            "classify_board", "classify_shop", "sell_order"}));
  // Every composition is scored, not only those that the board fits, so the count does not depend
  // on the cards given.
  EXPECT_EQ(j["build_comp_scores"].size(), 16u);
  EXPECT_EQ(j["build_comp_scores"][0]["name"], "Trigger Abuse");
  EXPECT_EQ(j["sell_order"][0]["card"], "Wrath Weaver");
}

TEST(BgkestrelEngine, ModeIsSoloOrDuos) {
  // Duos teammate cards count towards the compositions only in a Duos game.
  auto score_of_best = [](const std::string& mode) {
    auto r = run_bgkestrel({"comps", "--board", "Loyal Mobster|Sandy", "--mode", mode});
    // An ASSERT cannot be used here, because it returns without a value and this lambda returns a
    // score. If the run fails, parsing its output throws and still fails the test.
    EXPECT_EQ(r.status, 0) << mode << ": " << r.err;
    return nlohmann::json::parse(r.out)["build_comp_scores"][0]["score"].get<double>();
  };
  // The first entry is the best one, so a zero here means that no composition gets credit for
  // these two cards in solo play. The same board must score above zero in duos.
  EXPECT_EQ(score_of_best("solo"), 0.0);
  EXPECT_GT(score_of_best("duos"), 0.0);
  auto bad = run_bgkestrel({"comps", "--mode", "trio"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err, "bgkestrel: --mode: trio not in {solo,duos}\n");
}

TEST(BgkestrelEngine, StateFileWithOptionsOverIt) {
  test_support::TempDir dir;
  test_support::write_file(
      dir / "state.json",
      R"({"board": ["Goldrinn, the Great Wolf"], "shop": [], "comp": "Mech Synergy"})");
  // The file supplies the board and the current composition, and the option adds the target, so
  // the summary needs both sources at once.
  auto r = run_bgkestrel(
      {"pivot", "--state", test_support::utf8(dir / "state.json"), "--to", "Beast Scaling"});
  ASSERT_EQ(r.status, 0);
  auto j = nlohmann::json::parse(r.out)["get_pivot_summary"];
  EXPECT_EQ(j["cards_kept"].size(), 1u);
  // The board's only card counts as kept for the new composition, so it is not asked for again and
  // one core card remains to be found.
  EXPECT_EQ(j["cores_needed"], nlohmann::json::array({"Stalwart Kodo"}));
  auto bad = run_bgkestrel({"comps", "--state", "/no/such/state.json"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("cannot read state file"), std::string::npos);
}

}  // namespace
