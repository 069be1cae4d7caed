// `bgkestrel cards` as a user runs it: what the program knows of a card and where each fact came
// from, and what the log taught.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "run_command.h"
#include "support/test_support.h"

namespace {

using json = nlohmann::json;

using test_support::utf8;

// `bgkestrel cards ARGS...`; its standard output as JSON.
json run_json(std::vector<std::string> args, int want_status = 0) {
  // Callers pass options only, and at least one of them, because after this insert the failure
  // message below reads args[1], which is then the first option, such as --card.
  args.insert(args.begin(), "cards");
  auto r = test::run_bgkestrel(args);
  EXPECT_EQ(r.status, want_status) << args[1] << "\n" << r.err;
  // A failed run may print no document, and parsing that would throw, so the caller gets a null
  // value instead. The status check above does not stop the test by itself.
  return r.status == 0 ? json::parse(r.out) : json();
}

TEST(BgkestrelCards, NamesWhereACardsFactsCameFrom) {
  struct Case {
    const char* card;
    const char* from;  // a piece of the facts' source
    bool pool;
  };
  // The source of the facts and membership of the pool vary separately: the first two cards both
  // come from the dump, yet only one of them is in the pool.
  for (const Case& c :
       {Case{"Razorfen Geomancer", "card dump of game build 253932", true},
        Case{"Sewer Rat", "card dump", false}, Case{"Murloc Scout", "hand-written table", false}}) {
    SCOPED_TRACE(c.card);
    // Learned cards are read from the data folder, so a folder that does not exist keeps anything
    // learned on this machine out of the answer.
    auto j = run_json({"--card", c.card, "--data-folder", "/nonexistent"});
    ASSERT_TRUE(j.contains("card"));
    EXPECT_NE(j["card"]["facts_from"].get<std::string>().find(c.from), std::string::npos)
        << j["card"]["facts_from"];
    EXPECT_EQ(j["card"]["in_the_pool"], c.pool);
  }
  auto rat = run_json({"--card", "Sewer Rat", "--data-folder", "/nonexistent"});
  EXPECT_EQ(rat["card"]["facts"]["tier"], 2);
  // The golden copy has an id of its own ending in _G, the same ending that the last test here
  // uses to check that no golden copy is stored.
  EXPECT_EQ(rat["card"]["golden_card_id"], "BG19_010_G");
}

TEST(BgkestrelCards, AnUnknownCardIsAUsageError) {
  auto r = test::run_bgkestrel({"cards", "--card", "No Such Card"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "bgkestrel: unknown card: No Such Card\n");
}

TEST(BgkestrelCards, LearnedListsWhatTheLogTaughtAndWhereItDisagrees) {
  test_support::TempDir dir;
  // One card has an id and name that the shipped data lacks. The other is a shipped card whose
  // tier is changed to 3, so the run has one new name and one disagreement to report.
  test_support::write_file(dir / "learned_cards.json",
                           R"({"cards": [
        {"card_id": "BG99_900", "name": "Freshly Patched", "tier": 4, "atk": 5, "health": 6,
         "tribes": ["Naga"], "keywords": [], "seen_in": "tavern"},
        {"card_id": "BG20_100", "name": "Razorfen Geomancer", "tier": 3, "atk": 2, "health": 1,
         "tribes": ["Quilboar"], "keywords": ["battlecry"], "seen_in": "tavern"}]})");
  auto j = run_json({"--learned", "--data-folder", utf8(dir.path())});
  // A single braced string builds a one-element array, so this also proves that the Geomancer is
  // not listed as new.
  EXPECT_EQ(j["learned"]["new_to_the_shipped_data"], json({"Freshly Patched"}));
  ASSERT_EQ(j["learned"]["cards"].size(), 2u);
  ASSERT_EQ(j["learned"]["disagreements"].size(), 1u);
  // Each inner pair starts with a string, so the braces build an object, not an array. As it is
  // the only disagreement, the learned attack, health, tribe and keyword raise none.
  EXPECT_EQ(
      j["learned"]["disagreements"][0],
      json({{"name", "Razorfen Geomancer"}, {"fact", "tier"}, {"learned", 3}, {"shipped", 1}}));
  auto c = run_json({"--card", "Freshly Patched", "--data-folder", utf8(dir.path())});
  EXPECT_NE(c["card"]["facts_from"].get<std::string>().find("the player's log"), std::string::npos);
  EXPECT_EQ(c["card"]["facts"]["race"], "Naga");
}

// A card our files do not know is named in the snapshot at once (the log prints its name), and
// `--learn` keeps its facts for the next start.
TEST(BgkestrelCards, ANewCardIsNamedAtOnceAndLearnedForTheNextStart) {
  const auto log = utf8(test_support::fixture("learn_new_card.log"));
  auto snap = test::run_bgkestrel({"replay", log});
  ASSERT_EQ(snap.status, 0);
  EXPECT_EQ(json::parse(snap.out)["shop"], json({"Tidepool Newcomer", "Tidepool Newcomer"}));
  test_support::TempDir dir;
  // The folder starts empty, so what the next run knows of this card can only come from the file
  // that this run writes.
  auto j = run_json({"--learn", log, "--data-folder", utf8(dir.path())});
  // The shop above shows the name twice, but learning counts cards and not copies, so the answer
  // is 1.
  EXPECT_EQ(j["seen"], 1) << "the golden copy teaches nothing";
  auto c = run_json({"--card", "Tidepool Newcomer", "--data-folder", utf8(dir.path())});
  EXPECT_EQ(c["card"]["facts"]["tier"], 3);
  EXPECT_EQ(c["card"]["facts"]["race"], "Naga");
  EXPECT_TRUE(c["card"]["facts"]["taunt"].get<bool>());
}

TEST(BgkestrelCards, LearnKeepsWhatALogShowsInTheFile) {
  test_support::TempDir dir;
  const std::string demo = utf8(test_support::source_dir() / "data" / "demo" / "Power.log");
  auto j = run_json({"--learn", demo, "--data-folder", utf8(dir.path())});
  EXPECT_TRUE(j["saved"].get<bool>());
  // This is a lower bound and not an exact count, so the test does not depend on how many cards
  // the demo log shows.
  EXPECT_GT(j["seen"].get<int>(), 10);
  auto file = json::parse(test_support::read_file(dir / "learned_cards.json"));
  ASSERT_TRUE(file["cards"].is_array());
  for (const auto& c : file["cards"]) {
    EXPECT_FALSE(c["card_id"].get<std::string>().ends_with("_G")) << c;
    // A tier of 0 would fail here, so a stored card must carry a real tier.
    EXPECT_GE(c["tier"].get<int>(), 1);
  }
  // a second look at the same log finds nothing new to keep
  auto again = run_json({"--learn", demo, "--data-folder", utf8(dir.path())});
  EXPECT_FALSE(again["saved"].get<bool>());
  // After --learn this field is a number, while the --learned answer above holds the list of cards
  // under the same key. It counts the whole file, not just what this run added.
  EXPECT_EQ(again["learned"]["cards"], file["cards"].size());
}

}  // namespace
