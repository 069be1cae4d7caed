// Card grading for a composition.
#include "synergy_engine/grading.h"

#include <gtest/gtest.h>

#include "card_fixture.h"
#include "support/test_support.h"

namespace synergy_engine {
namespace {

using json = nlohmann::json;

json card(const std::string& name, const std::string& race, const json& extra = json::object()) {
  return test::card(name, race, 1, extra);
}

struct Fixture {
  CardKnowledge cards = CardKnowledge::from_json(
      json::array({card("Charlga", "Quilboar"), card("Pokey Thornmantle", "Quilboar"),
                   card("Murky Fish", "Murloc"), card("Fodder", "Demon"),
                   card("Boomer", "Neutral", {{"battlecry", true}})}));
  Grader g{cards, TribeLookup{{"Truth Mech", {"Mech"}}}};
};

TEST(Grading, UniversalEnginesAreCoreEverywhere) {
  Fixture f;
  for (const char* card : {"Brann Bronzebeard", "Titus Rivendare", "Drakkari Enchanter"}) {
    for (const char* comp : {"Economy Scaling", "Scam / Utility", "Not A Composition"}) {
      EXPECT_EQ(f.g.classify_card_for_comp(card, comp), "core") << card << " " << comp;
    }
  }
}

TEST(Grading, CriticalListsWithTheirAuditedAdditionsAndRemovals) {
  Fixture f;
  struct Case {
    const char* card;
    const char* comp;
    const char* grade;
  };
  for (const Case& c : {
           Case{"Monstrous Macaw", "Trigger Abuse", "core"},
           Case{"Monstrous Macaw", "Beast Scaling", "core"},
           Case{"Monstrous Macaw", "Deathrattle Scaling", "core"},
           Case{"Monstrous Macaw", "Naga Scaling", "fill"},
           Case{"Tidemistress Athissa", "Naga Scaling", "core"},
           Case{"Tidemistress Athissa", "Pirate Scaling", "fill"},
           Case{"Charlga", "Quilboar Gems", "support"},
           Case{"Pokey Thornmantle", "Quilboar Gems", "support"},
           Case{"Farseer Nobundo", "Back to Back", "fill"},
           Case{"Sinrunner Blanchy", "Beast Scaling", "core"},
           Case{"Sinrunner Blanchy", "Undead Scaling", "core"},
           Case{"Sanguine Champion", "Battlecry Scaling", "core"},
           Case{"Aureate Laureate", "Murloc Scaling", "core"},
           Case{"Fodder", "Demon Synergy", "fill"},
           Case{"Patient Scout", "Beast Scaling", "fill"},
           Case{"Murky Fish", "Murloc Scaling", "support"},
           Case{"Truth Mech", "Mech Synergy", "support"},
           Case{"Boomer", "Battlecry Scaling", "support"},
           Case{"", "Beast Scaling", "fill"},
           Case{"Murky Fish", "", "fill"},
       }) {
    EXPECT_EQ(f.g.classify_card_for_comp(c.card, c.comp), c.grade) << c.card << " / " << c.comp;
  }
}

TEST(Grading, ShopListingsMarkUntiedCardsNone) {
  Fixture f;
  auto shop = f.g.classify_shop({"Murky Fish", "Truth Mech", "Fodder"}, "Mech Synergy");
  ASSERT_EQ(shop.size(), 3u);
  EXPECT_EQ(shop[0].tag, "none");
  EXPECT_EQ(shop[1].tag, "support");
  EXPECT_EQ(f.g.classify_shop({"Fodder"}, "Demon Synergy")[0].tag, "fill")
      << "a never-buy card that fits";
  auto board = f.g.classify_board(
      json::array({"Murky Fish", {{"name", "Titus Rivendare"}}, json::object()}), "Murloc Scaling");
  EXPECT_EQ(board[1].card, "Titus Rivendare");
  EXPECT_EQ(board[1].tag, "core");
  EXPECT_EQ(board[2].card, "?");
  auto counts = grade_counts(board);
  EXPECT_EQ(counts["core"], 1);
  EXPECT_EQ(counts["support"], 1);
  EXPECT_EQ(counts["fill"], 1);
  EXPECT_EQ(grade_counts({}),
            (std::map<std::string, int>{{"core", 0}, {"fill", 0}, {"none", 0}, {"support", 0}}));
}

TEST(Grading, TribeTruthFromTheAuditCopyOnly) {
  test_support::TempDir dir;
  common::Folders folders{dir.path(), dir.path(), std::nullopt};
  testing::internal::CaptureStdout();
  EXPECT_TRUE(_load_tribe_lookup(folders).empty());
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("[synergy_engine_extensions] tribe truth JSON not found at "),
            std::string::npos);
  test_support::write_file(dir / "audit" / "bg_cards_truth.json",
                           R"({"cards": [{"name": "A", "tribes": ["Beast"], "is_pool_minion": true},
                                         {"name": "B", "tribes": ["Mech"], "is_pool_minion": false},
                                         {"name": "A", "tribes": ["Demon"], "is_pool_minion": 1}]})");
  auto t = _load_tribe_lookup(folders);
  EXPECT_EQ(t.size(), 1u);
  EXPECT_EQ(t["A"], std::set<std::string>{"Demon"});
}

}  // namespace
}  // namespace synergy_engine
