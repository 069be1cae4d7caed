// The advisor subcommands as a user runs them: hero-pick, discover and guide.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "run_command.h"
#include "support/test_support.h"

namespace {

using test::Run;

// These tests give the advisor subcommands the same arguments a user would type, check the exit
// status and parse standard output as one JSON document. Each result sits under a key named for
// the piece of advice, and guide puts several such keys in one document. The tests share no state,
// since each one builds its own command line and guide reads its board from a temporary state
// file.
Run run(std::vector<std::string> args) { return test::run_bgkestrel(std::move(args)); }

TEST(AdviceCli, HeroPickRanksTheOfferForTheLobby) {
  auto r = run({"hero-pick", "--heroes", "Patchwerk|Nobody Known", "--tribes", "Beast|Mech",
                "--anomaly", "The Golden Arena"});
  ASSERT_EQ(r.status, 0);
  auto j = nlohmann::json::parse(r.out)["advise_hero_pick"];
  ASSERT_EQ(j["ranked"].size(), 2u);
  EXPECT_TRUE(j["tribes_known"]);
  // Equal scores pass too, so the test fixes no winner, and the loop below finds the unknown hero
  // by name instead of by place.
  EXPECT_GE(j["ranked"][0]["score"].get<int>(), j["ranked"][1]["score"].get<int>());
  for (const auto& e : j["ranked"]) {
    if (e["hero"] == "Nobody Known") {
      // A hero the data does not know stays in the ranking with a score of 30 instead of being
      // dropped or refused.
      EXPECT_EQ(e["score"], 30);
    }
  }
  // Leaving out --tribes is allowed, and the answer says that the lobby's tribes were not known.
  auto unknown = run({"hero-pick", "--heroes", "Patchwerk"});
  EXPECT_FALSE(nlohmann::json::parse(unknown.out)["advise_hero_pick"]["tribes_known"]);
}

TEST(AdviceCli, DiscoverRanksForTheGivenCompositionAndSource) {
  auto r = run({"discover", "--choices", "Tabbycat|Brann Bronzebeard|Wrath Weaver", "--comp",
                "Beast Scaling", "--source", "trinket"});
  ASSERT_EQ(r.status, 0);
  auto j = nlohmann::json::parse(r.out)["advise_discover"];
  EXPECT_EQ(j["header"], "\u2605 TRINKET");
  EXPECT_EQ(j["choices"][0]["name"], "Brann Bronzebeard");
  EXPECT_EQ(j["choices"][2]["reason"], "trinket (use trinket_db score)");
  EXPECT_EQ(j["headline"], "Pick Brann Bronzebeard \u2014 Beast Scaling core engine");
}

TEST(AdviceCli, GuideShowsItsFourResults) {
  test_support::TempDir dir;
  test_support::write_file(dir / "state.json",
                           R"({"board": ["Lurking Leviathan", "Banana Slamma", "Spiked Savior"],
                               "active_tribes": ["Beast"]})");
  auto r = run({"guide", "--state", test_support::utf8(dir / "state.json")});
  ASSERT_EQ(r.status, 0);
  auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["detect_committed_comp"]["count"], 3);
  EXPECT_TRUE(j["recommend_vantor_comps"].is_array());
  // rfind with position 0 can match only at the very start, so this is a prefix check that leaves
  // the rest of the advice free to change.
  EXPECT_EQ(j["get_comp_advice"][0].get<std::string>().rfind("[Vantor] COMMITTED: ", 0), 0u);
  EXPECT_EQ(j["db_info"]["synergy_mappings"], 16);
}

TEST(AdviceCli, MissingRequiredOptionsExitTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {"hero-pick"}, {"discover"}, {"discover", "--choices", "A", "--source"}};
  // The argument count tells the cases apart on failure: 1 for a bare subcommand, 4 for discover
  // with a --source that has no value.
  for (const auto& args : cases) EXPECT_EQ(run(args).status, 2) << args.size();
}

}  // namespace
