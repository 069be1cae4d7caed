// The overlay's command lines as a user runs them: `state --replay` and `--headless`.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "run_command.h"
#include "support/test_support.h"

namespace {

using test::Run;

Run run(std::vector<std::string> args) { return test::run_bgkestrel(std::move(args)); }

std::string fixture() { return test_support::utf8(test_support::fixture("two_turns.log")); }

TEST(BgkestrelState, PrintsTheFinalOverlayState) {
  auto r = run({"state", "--replay", fixture()});
  ASSERT_EQ(r.status, 0);
  auto j = nlohmann::ordered_json::parse(r.out);
  EXPECT_EQ(j.begin().key(), "meta");
  EXPECT_EQ(j["meta"]["turn"], 2);
  EXPECT_EQ(j["meta"]["hero"], "Sir Finley Mrrgglton");
  EXPECT_EQ(j["shop_grid"].size(), 8u);
  EXPECT_EQ(j["hero_brain"]["reason"], "between games");
}

TEST(BgkestrelState, EachTurnGivesOneStatePerCommittedTurn) {
  auto r = run({"state", "--replay", fixture(), "--each-turn"});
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
  EXPECT_EQ(run({"state"}).status, 2);
  EXPECT_EQ(run({"state", "--replay", "/no/such.log"}).status, 2);
}

TEST(BgkestrelHeadless, WithoutALogTheReaderStartFailsAndTheProgramEnds) {
  test_support::TempDir empty;
  auto r = run({"--headless", "--log", test_support::utf8(empty / "nothing_here")});
  EXPECT_EQ(r.status, 1);
  std::string all = r.out + r.err;
  EXPECT_NE(all.find("[overlay] reader start result: {\"ok\":false"), std::string::npos) << all;
}

}  // namespace
