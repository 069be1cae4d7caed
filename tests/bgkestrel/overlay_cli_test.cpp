// The overlay's command lines as a user runs them: `state --replay` and `--headless`.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "run_command.h"
#include "support/test_support.h"

namespace {

using test::Run;

Run run(const std::string& cmd) { return test::run_shell(cmd); }

std::string bgkestrel() { return std::string(BGK_BIN_DIR) + "/bgkestrel"; }
std::string fixture() { return test_support::fixture("two_turns.log").string(); }

TEST(BgkestrelState, PrintsTheFinalOverlayState) {
  auto r = run(bgkestrel() + " state --replay " + fixture() + " 2>/dev/null");
  ASSERT_EQ(r.status, 0);
  auto j = nlohmann::ordered_json::parse(r.out);
  EXPECT_EQ(j.begin().key(), "meta");
  EXPECT_EQ(j["meta"]["turn"], 2);
  EXPECT_EQ(j["meta"]["hero"], "Sir Finley Mrrgglton");
  EXPECT_EQ(j["shop_grid"].size(), 8u);
  EXPECT_EQ(j["hero_brain"]["reason"], "between games");
}

TEST(BgkestrelState, EachTurnGivesOneStatePerCommittedTurn) {
  auto r = run(bgkestrel() + " state --replay " + fixture() + " --each-turn 2>/dev/null");
  ASSERT_EQ(r.status, 0);
  auto j = nlohmann::json::parse(r.out);
  ASSERT_EQ(j.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(j[i]["meta"]["turn"], i + 1);
    EXPECT_EQ(j[i]["meta"]["phase"], "recruit");
    EXPECT_EQ(j[i]["board"].size(), static_cast<size_t>(i + 1));
  }
}

TEST(BgkestrelState, UsageErrorsExitWithStatusTwo) {
  EXPECT_EQ(run(bgkestrel() + " state 2>/dev/null").status, 2);
  EXPECT_EQ(run(bgkestrel() + " state --replay /no/such.log 2>/dev/null").status, 2);
}

TEST(BgkestrelHeadless, WithoutALogTheReaderStartFailsAndTheProgramEnds) {
  test_support::TempDir empty;
  auto r = run(bgkestrel() + " --headless --log " + (empty / "nothing_here").string() + " 2>&1");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("[overlay] reader start result: {\"ok\":false"), std::string::npos) << r.out;
}

// Given no display at all: the windows cannot open, which is said, with the way out. (GTK keeps
// what its failed start allocated; the leak checker is not asked about GTK's memory.)
TEST(BgkestrelWindows, WithoutADisplayTheProgramSaysWhyAndEnds) {
  auto r =
      run("env -u DISPLAY -u WAYLAND_DISPLAY ASAN_OPTIONS=detect_leaks=0 " + bgkestrel() + " 2>&1");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.rfind("ERROR: ", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("GTK 3 with WebKitGTK 4.1"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("--headless"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("BG KESTREL OVERLAY"), std::string::npos) << r.out;
}

}  // namespace
