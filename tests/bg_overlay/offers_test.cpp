// The offer alerts: which offers are listed, why, and whether they can be paid for.
#include "bg_overlay/offers.h"

#include <gtest/gtest.h>

#include "overlay_fixture.h"

namespace bg_overlay {
namespace {

using test::minion;
using test::SmallWorld;

// Feeds hand-written snapshots, shop names, a composition and a board to _build_stt and checks
// which offers come back, with what reason and price. SetUp fills the lookup tables of one small
// world before each test, and run turns the test's plain JSON into the typed arguments. An offer
// has to match a table entry by name to bring its cost, text and favoured compositions, so the
// expected results below follow from these tables together with the gold in the snapshot.
struct Offer : ::testing::Test {
  SmallWorld w{{{"Cat", "Beast", 1, {"beast"}}}};
  void SetUp() override {
    // One entry per path through the trinket rules: high impact with a tier, low impact but
    // favoured, medium impact with no favour, and one that lacks both impact and cost, so that the
    // defaults show.
    w.tables.trinket_db = Json{
        {"Big Trinket", {{"impact", "high"}, {"text", "Big."}, {"tier", "greater"}, {"cost", 4}}},
        {"Small Trinket", {{"impact", "low"}, {"favored_comps", {"Beast Scaling"}}, {"cost", 2}}},
        {"Dull Trinket", {{"impact", "medium"}, {"cost", 1}}},
        {"Free Trinket", {{"favored_comps", {"Beast Scaling"}}}}};
    w.tables.timewarp_db = Json{{"Old Cat", {{"favored_comps", {"Beast Scaling"}}, {"cost", 3}}},
                                {"Old Dog", {{"favored_comps", {"Mech Synergy"}}, {"cost", 3}}}};
    // Each text meets a different rule: a keyword in capitals, a tribe in the plural, Deathrattle,
    // and a text that matches nothing and must never be listed.
    w.tables.tavern_spell_db =
        Json{{"Taunt Spell", {{"text", "Give a minion +1/+1 and TAUNT."}, {"cost", 1}}},
             {"Beast Spell", {{"text", "Give your Beasts +2/+2."}, {"cost", 2}}},
             {"Echo Spell", {{"text", "Trigger a friendly Deathrattle."}, {"cost", 2}}},
             {"Dull Spell", {{"text", "Gain 1 Gold."}, {"cost", 1}}}};
    w.tables.buddy_db = Json{{"Known Buddy", {{"text", "Helps."}}}};
    // Cat is the one name with a tribe here, so a board minion called Nobody brings none unless
    // its own entry does.
    w.tables.name_to_tribes = {{"Cat", {"Beast"}}};
  }
  Offers run(const Json& snapshot, const std::vector<std::string>& shop = {},
             const std::optional<std::string>& comp = std::nullopt,
             const Json& board = Json::array()) {
    // A null snapshot becomes an empty object, so a test may pass Json{} to mean no gold and no
    // offers.
    return _build_stt(*w.ctx,
                      hs_log_reader::from_json(snapshot.is_null() ? Json::object() : snapshot),
                      shop, comp, {}, test::graded(board));
  }
};

// Cat in the shop has no entry in the spell table and so yields no item. The dumped text also
// fixes the order of the members.
TEST_F(Offer, NothingOfferedGivesNoItemsAndNoAlert) {
  auto o = run(Json{{"gold", 10}}, {"Cat"});
  EXPECT_TRUE(o.items.empty());
  EXPECT_FALSE(o.alert);
  EXPECT_EQ(o.to_json().dump(), R"({"items":[],"alert":false})");
}

TEST_F(Offer, TrinketsByImpactOrFavour) {
  // With no composition, favour cannot count: Small and Dull drop out on low and medium impact,
  // and Big stays on high impact alone.
  auto none =
      run(Json{{"gold", 10}, {"trinkets", {"Big Trinket", "Small Trinket", "Dull Trinket"}}});
  ASSERT_EQ(none.items.size(), 1u);
  EXPECT_EQ(none.items[0].to_json().dump(), Json({{"kind", "trinket"},
                                                  {"name", "Big Trinket"},
                                                  {"detail", "Big."},
                                                  {"impact", "HIGH"},
                                                  {"favored", false},
                                                  {"why", "high impact"},
                                                  {"tier", "greater"},
                                                  {"cost", 4},
                                                  {"affordable", true}})
                                                .dump());
  // Active trinkets are read as well as offered ones, and Unknown drops out for want of a table
  // entry. Big is kept for its impact although it does not favour the composition.
  auto beast = run(Json{{"gold", 3},
                        {"trinkets", {"Unknown"}},
                        {"active_trinkets", {"Small Trinket", "Big Trinket", "Free Trinket"}}},
                   {}, "Beast Scaling");
  ASSERT_EQ(beast.items.size(), 3u);
  EXPECT_EQ(beast.items[0].impact, "LOW");
  EXPECT_EQ(beast.items[0].why, "favors Beast Scaling");
  EXPECT_TRUE(beast.items[0].favored);
  // Cost 2 against gold 3.
  EXPECT_TRUE(beast.items[0].affordable);
  EXPECT_FALSE(beast.items[1].affordable);  // cost 4, gold 3
  // Free Trinket names no impact and no cost: the impact falls back to MEDIUM, and a null cost
  // counts as affordable.
  EXPECT_EQ(beast.items[2].impact, "MEDIUM");
  EXPECT_TRUE(beast.items[2].cost.is_null());
  EXPECT_TRUE(beast.items[2].affordable);
  EXPECT_EQ(beast.items[2].tier, "");
}

TEST_F(Offer, UnaffordableTrinketAloneRaisesNoAlert) {
  // The item is still listed at cost 4 with gold 3; being out of reach silences the alert, not the
  // listing.
  auto o = run(Json{{"gold", 3}, {"trinkets", {"Big Trinket"}}});
  ASSERT_EQ(o.items.size(), 1u);
  EXPECT_FALSE(o.items[0].affordable);
  EXPECT_FALSE(o.alert);
  // Gold that is not a whole number counts as none.
  EXPECT_FALSE(run(Json{{"gold", "9"}, {"trinkets", {"Big Trinket"}}}).items[0].affordable);
}

TEST_F(Offer, TimewarpOnlyWhenItFavoursTheComposition) {
  // Old Dog favours another composition and Unknown has no entry, which leaves Old Cat. Its cost
  // of 3 equals the gold, and the alert is raised.
  auto o = run(Json{{"gold", 3}, {"timewarp_offer", {"Old Cat", "Old Dog", "Unknown"}}}, {},
               "Beast Scaling");
  ASSERT_EQ(o.items.size(), 1u);
  EXPECT_EQ(o.items[0].kind, "timewarp");
  EXPECT_EQ(o.items[0].impact, "HIGH");
  EXPECT_EQ(o.items[0].why, "favors Beast Scaling");
  EXPECT_TRUE(o.alert);
  // Without a composition nothing can be favoured, so even a known card is left out.
  EXPECT_TRUE(run(Json{{"timewarp_offer", {"Old Cat"}}}).items.empty());
}

TEST_F(Offer, BuddyAlwaysListedAndAlwaysAffordable) {
  // Nameless Buddy has no table entry yet is listed with an empty detail, unlike an unknown
  // trinket. The cost is 0, so the alert comes even with no gold.
  auto o = run(Json{{"gold", 0}, {"buddy_offer", {"Nameless Buddy", "Known Buddy"}}});
  ASSERT_EQ(o.items.size(), 2u);
  EXPECT_EQ(o.items[0].detail, "");
  EXPECT_EQ(o.items[1].detail, "Helps.");
  EXPECT_EQ(o.items[0].cost, 0);
  EXPECT_EQ(o.items[0].why, "your buddy");
  EXPECT_TRUE(o.alert);
}

TEST_F(Offer, SpellsGoodByBoardTribeOrKeyword) {
  std::vector<std::string> shop = {"Taunt Spell", "Beast Spell", "Echo Spell", "Dull Spell"};
  auto bare = run(Json{{"gold", 10}}, shop, std::nullopt, Json::array({minion("Nobody")}));
  EXPECT_TRUE(bare.items.empty());
  auto beast = run(Json{{"gold", 10}}, shop, std::nullopt, Json::array({minion("Cat")}));
  ASSERT_EQ(beast.items.size(), 1u);
  EXPECT_EQ(beast.items[0].name, "Beast Spell");
  EXPECT_EQ(beast.items[0].why, "Beast synergy");
  EXPECT_EQ(beast.items[0].impact, "MEDIUM");
  // Taunt matches the spell text despite its capitals, and reborn stands in for Deathrattle. With
  // gold 1 the first spell (cost 1) can be paid for and the second (cost 2) cannot.
  Json keyworded = Json::array({minion("Nobody", {{"taunt", true}, {"reborn", true}})});
  auto kw = run(Json{{"gold", 1}}, shop, std::nullopt, keyworded);
  ASSERT_EQ(kw.items.size(), 2u);
  EXPECT_EQ(kw.items[0].why, "Taunt synergy");
  EXPECT_TRUE(kw.items[0].affordable);
  EXPECT_EQ(kw.items[1].why, "Deathrattle synergy");
  EXPECT_FALSE(kw.items[1].affordable);
  // A tribe written on the board entry itself counts too.
  auto own = run(Json{}, shop, std::nullopt, Json::array({minion("Nobody", {{"tribe", "Beast"}})}));
  ASSERT_EQ(own.items.size(), 1u);
}

TEST_F(Offer, ItemsInKindOrder) {
  // The snapshot names the buddy first and the trinkets last, so the expected order must come from
  // the builder and not from the input.
  auto o = run(Json{{"gold", 10},
                    {"buddy_offer", {"Known Buddy"}},
                    {"timewarp_offer", {"Old Cat"}},
                    {"trinkets", {"Big Trinket"}}},
               {"Beast Spell"}, "Beast Scaling", Json::array({minion("Cat")}));
  std::vector<std::string> kinds;
  for (const auto& i : o.items) kinds.push_back(i.kind);
  EXPECT_EQ(kinds, (std::vector<std::string>{"trinket", "timewarp", "buddy", "spell"}));
}

}  // namespace
}  // namespace bg_overlay
