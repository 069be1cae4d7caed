// The buy-priority grid: slots, scores, ranks, spells, lock targets, copies, triple readiness
// and the shop-tribe trace.
#include "bg_overlay/shop_grid.h"

#include <gtest/gtest.h>

#include "common/diag.h"
#include "overlay_fixture.h"

namespace bg_overlay {
namespace {

using test::CardSpec;
using test::minion;
using test::SmallWorld;

// Brann and Titus are core for every composition; tagged cards fit their tribe's composition.
SmallWorld world() {
  // Each row gives name, tribe, tier and tags. Boar Fan and Gem Fan carry one tag each of Gem
  // Boar's two, so the score from the tribe and the score from blood gems can be read apart.
  return SmallWorld({{"Brann Bronzebeard", "Neutral", 5, {}},
                     {"Titus Rivendare", "Neutral", 5, {}},
                     {"Tier One Cat", "Beast", 1, {"beast"}},
                     {"Tier Two Cat", "Beast", 2, {"beast"}},
                     {"Tier Three Cat", "Beast", 3, {"beast"}},
                     {"Tier Six Cat", "Beast", 6, {"beast"}},
                     {"Gem Boar", "Quilboar", 2, {"quilboar", "blood_gems"}},
                     {"Plain Boar", "Quilboar", 2, {"quilboar"}},
                     {"Boar Fan", "Quilboar", 2, {"quilboar"}},
                     {"Gem Fan", "Quilboar", 2, {"blood_gems"}},
                     {"Magnet Bot", "Mech", 2, {"magnetic"}},
                     {"Scaler", "Neutral", 2, {"scaling"}}});
}

// Members in `extra` replace the defaults by key. At the default tavern tier 1 no card lies below
// the tavern, so a test that leaves the tier alone sees scores without a tier penalty.
hs_log_reader::MatchSnapshot snap(Json extra = Json::object()) {
  Json s{{"tavern_tier", 1}, {"board", Json::array()}, {"hand", Json::array()}};
  for (auto& [k, v] : extra.items()) s[k] = v;
  return hs_log_reader::from_json(s);
}

TEST(ShopGrid, AlwaysEightSlotsFromTheFirstEightNames) {
  SmallWorld w = world();
  auto empty = build_shop_grid(*w.ctx, {}, std::nullopt, snap());
  ASSERT_EQ(empty.size(), 8u);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(empty[i].slot, i);
    EXPECT_FALSE(empty[i].name);
    EXPECT_FALSE(empty[i].rank);
    // Comparing the dumped text also fixes the member order and the difference between null and 0:
    // an empty slot holds 0 copies but has no known total.
    EXPECT_EQ(empty[i].to_json().dump(), Json({{"slot", i},
                                               {"name", nullptr},
                                               {"grade", nullptr},
                                               {"rank", nullptr},
                                               {"is_spell", false},
                                               {"triple_ready", false},
                                               {"score", nullptr},
                                               {"cc_target", false},
                                               {"races", Json::array()},
                                               {"total_copies", nullptr},
                                               {"held_copies", 0},
                                               {"remaining_copies", nullptr}})
                                             .dump());
  }
  std::vector<std::string> nine(9, "Tier One Cat");
  // The ninth name differs from the others, so it would show up if the grid took its eight from
  // anywhere but the front.
  nine[8] = "Brann Bronzebeard";
  auto full = build_shop_grid(*w.ctx, nine, std::nullopt, snap());
  ASSERT_EQ(full.size(), 8u);
  for (const auto& s : full) EXPECT_EQ(s.name, "Tier One Cat");
}

TEST(ShopGrid, CoreRanksAboveSupportAndEqualScoresKeepSlotOrder) {
  SmallWorld w = world();
  // Given tavern tier 6: the cores lose 5 (tier 5), the tier-6 support loses nothing and so
  // outscores them, yet ranks below.
  std::vector<std::string> shop = {"Tier Six Cat", "Tier One Cat", "Titus Rivendare",
                                   "Plain Boar",   "Tier Two Cat", "Brann Bronzebeard"};
  auto g = build_shop_grid(*w.ctx, shop, "Beast Scaling", snap({{"tavern_tier", 6}}));
  EXPECT_EQ(g[2].grade, "core");
  EXPECT_EQ(g[5].grade, "core");
  // A core starts at 100 and loses 5 for being one tier below the tavern: 100 - 5 = 95 for both,
  // which sets up the tie.
  EXPECT_DOUBLE_EQ(*g[2].score, 95);
  EXPECT_DOUBLE_EQ(*g[5].score, 95);
  // At equal scores the lower slot wins: slot 2 takes rank 1 and slot 5 takes rank 2.
  EXPECT_EQ(g[2].rank, 1);
  EXPECT_EQ(g[5].rank, 2);
  EXPECT_EQ(g[0].grade, "support");
  // Support starts at 60, and a tier-6 card in a tier-6 tavern has no gap to pay for.
  EXPECT_DOUBLE_EQ(*g[0].score, 60);
  EXPECT_EQ(g[0].rank, 3);
  EXPECT_EQ(g[4].rank, 4);  // support 60 - 40
  EXPECT_EQ(g[1].rank, 5);  // support 60 - 45
  EXPECT_EQ(g[3].grade, "fill");
  // A fill card still has a grade but takes no rank, so the ranks of the other five cards run from
  // 1 to 5 without a hole.
  EXPECT_FALSE(g[3].rank);
}

TEST(ShopGrid, TierPenaltyByGap) {
  // With no composition given a card starts at 20. The gap is tavern tier minus card tier, and
  // gaps of 1 to 5 cost 5, 15, 30, 40 and 45: a tier-3 card at tavern 5 has gap 2 and scores 20 -
  // 15 = 5. A gap of zero or less costs nothing, as with the tier-3 card at tavern 2 and the
  // tavern tier of 0.
  struct Case {
    int tavern;
    const char* card;
    double score;
  } cases[] = {
      {6, "Tier One Cat", 20 - 45}, {6, "Tier Two Cat", 20 - 40},   {2, "Tier Three Cat", 20},
      {3, "Tier Two Cat", 20 - 5},  {5, "Tier Three Cat", 20 - 15}, {4, "Tier One Cat", 20 - 30},
      {0, "Tier One Cat", 20},      {2, "Tier Two Cat", 20},
  };
  SmallWorld w = world();
  for (const auto& c : cases) {
    auto g = build_shop_grid(*w.ctx, {c.card}, std::nullopt, snap({{"tavern_tier", c.tavern}}));
    EXPECT_DOUBLE_EQ(*g[0].score, c.score) << c.tavern << " " << c.card;
  }
  // A tavern tier that is not a whole number gives no penalty.
  auto g = build_shop_grid(*w.ctx, {"Tier One Cat"}, std::nullopt, snap({{"tavern_tier", "6"}}));
  // The text "6" leaves the score at 20, where the number 6 gives 20 - 45 = -25 for the same card.
  EXPECT_DOUBLE_EQ(*g[0].score, 20);
}

TEST(ShopGrid, ActiveResourceSystemMultipliesItsTribeDensityAndAddsItsBonus) {
  SmallWorld w = world();
  // Given a board of a blood-gem boar and a plain boar: quilboar density 2, blood_gems 1.
  Json board = Json::array({minion("Gem Boar"), minion("Plain Boar")});
  auto g = build_shop_grid(*w.ctx, {"Boar Fan", "Gem Fan", "Gem Boar"}, std::nullopt,
                           snap({{"board", board}}));
  // Two quilboar on the board give 8 * 2 = 16, and the blood-gem card there raises that by half to
  // 24, for a total of 44.
  EXPECT_DOUBLE_EQ(*g[0].score, 20 + 8.0 * 2 * 1.5);
  // This card has only the blood_gems tag: 8 for the density of 1 plus the flat bonus of 20, for a
  // total of 48. The 1.5 factor does not touch the system's own tag.
  EXPECT_DOUBLE_EQ(*g[1].score, 20 + 8.0 * 1 + 20);
  // Both tags pay and the bonus is added once. The tribe part is 8 * 2 * 1.5 = 24, written here as
  // 8 * 3, so the total is 20 + 24 + 8 + 20 = 72.
  EXPECT_DOUBLE_EQ(*g[2].score, 20 + 8.0 * 3 + 8.0 * 1 + 20);
  // Without the system on board the tribe density counts once.
  auto plain = build_shop_grid(*w.ctx, {"Boar Fan"}, std::nullopt,
                               snap({{"board", Json::array({minion("Plain Boar")})}}));
  EXPECT_DOUBLE_EQ(*plain[0].score, 20 + 8.0);
}

TEST(ShopGrid, MagneticAndScalingPayoffs) {
  SmallWorld w = world();
  auto mag = build_shop_grid(*w.ctx, {"Magnet Bot"}, std::nullopt,
                             snap({{"board", Json::array({minion("Magnet Bot")})}}));
  // One magnetic card on the board gives 8 for density and 15 for the payoff, so 43. The scaling
  // payoff below is 10, which gives 38.
  EXPECT_DOUBLE_EQ(*mag[0].score, 20 + 8.0 + 15);
  auto scale = build_shop_grid(*w.ctx, {"Scaler"}, std::nullopt,
                               snap({{"board", Json::array({minion("Scaler")})}}));
  EXPECT_DOUBLE_EQ(*scale[0].score, 20 + 8.0 + 10);
  // On an empty board neither payoff applies: the tag on the shop card alone earns nothing, and
  // both stay at 20.
  auto none = build_shop_grid(*w.ctx, {"Magnet Bot", "Scaler"}, std::nullopt, snap());
  EXPECT_DOUBLE_EQ(*none[0].score, 20);
  EXPECT_DOUBLE_EQ(*none[1].score, 20);
}

TEST(ShopGrid, SpellsAreGoodOrBadAndNeverRanked) {
  SmallWorld w = world();
  // These edits are made after the context was built and without refresh(); the grid still sees
  // them. The cat is put in both tables to test which one decides.
  w.tables.meta_spells = {{"Nice Spell", 0.3}, {"Poor Spell", -0.1}, {"Tier One Cat", 0.5}};
  w.tables.meta_minions = {{"Tier One Cat", 0.2}};
  auto g = build_shop_grid(*w.ctx, {"Nice Spell", "Poor Spell", "Tier One Cat"}, "Beast Scaling",
                           snap());
  EXPECT_TRUE(g[0].is_spell);
  // The sign of the table value decides the grade, 0.3 being good and -0.1 bad, and the value
  // itself becomes the score, with no base or density added.
  EXPECT_EQ(g[0].grade, "good");
  EXPECT_DOUBLE_EQ(*g[0].score, 0.3);
  EXPECT_EQ(g[1].grade, "bad");
  EXPECT_FALSE(g[0].rank);
  EXPECT_FALSE(g[1].rank);
  // In both tables: a minion.
  EXPECT_FALSE(g[2].is_spell);
  EXPECT_EQ(g[2].grade, "support");
  // The two spells in front of it use up no rank, so the only ranked minion is first although it
  // sits in slot 2.
  EXPECT_EQ(g[2].rank, 1);
}

TEST(ShopGrid, UserLockMarksCriticalCardsAndCoresAsTargets) {
  auto ctx = test::real_context();
  const auto& crit = synergy_engine::CRITICAL_SUPPORT_BY_COMP();
  auto it = crit.find("Beast Scaling");
  // Both assertions guard the dereferences that follow: a missing composition or an empty set
  // would otherwise be undefined behaviour instead of a failed test.
  ASSERT_NE(it, crit.end());
  ASSERT_FALSE(it->second.empty());
  std::string critical = *it->second.begin();
  std::vector<std::string> shop = {critical, "Brann Bronzebeard", "Manasaber"};
  auto before = build_shop_grid(*ctx, shop, std::nullopt, snap());
  // The same shop with no lock has no targets, so the marks further down come from the lock alone.
  for (const auto& s : before) EXPECT_FALSE(s.cc_target);
  ctx->user.set_comp_lock("Beast Scaling");
  // The composition argument stays empty; the locked composition is taken from the user's choices
  // in the context.
  auto g = build_shop_grid(*ctx, shop, std::nullopt, snap());
  EXPECT_TRUE(g[0].cc_target);
  EXPECT_TRUE(g[1].cc_target);  // core for the locked composition
  // The expected value is asked from the grader, so the check follows the shipped card data
  // instead of a fixed verdict on this card.
  EXPECT_EQ(g[2].cc_target,
            ctx->grader.classify_card_for_comp("Manasaber", "Beast Scaling") == "core");
}

TEST(ShopGrid, CopiesFromTheTierTableAndTheDepletion) {
  SmallWorld w = world();
  // The table is keyed by the tier written as text. Tier 3 is left out on purpose, to cover a
  // known card whose tier has no entry.
  w.tables.shop_prob_db = Json{{"copies_per_card", {{"2", 15}, {"1", 16}}}};
  auto g =
      build_shop_grid(*w.ctx, {"Tier Two Cat", "Tier Two Cat", "Tier Three Cat", "Unknown Card"},
                      std::nullopt, snap({{"pool_depletion", {{"Tier Two Cat", 4}}}}));
  EXPECT_EQ(g[0].total_copies, 15);
  EXPECT_EQ(g[0].held_copies, 4);
  // 15 copies for tier 2 less the 4 that are held leaves 11.
  EXPECT_EQ(g[0].remaining_copies, 11);
  EXPECT_FALSE(g[2].total_copies);  // no entry for tier 3
  EXPECT_FALSE(g[2].remaining_copies);
  // A card without a record has no tier to look up, so its total stays empty, and its tribes are
  // an empty list.
  EXPECT_FALSE(g[3].total_copies);
  EXPECT_TRUE(g[3].races.empty());
  EXPECT_EQ(g[0].races, std::vector<std::string>{"Beast"});
  auto over = build_shop_grid(*w.ctx, {"Tier Two Cat"}, std::nullopt,
                              snap({{"pool_depletion", {{"Tier Two Cat", 20}}}}));
  // Holding 20 of 15 would give -5; the count stops at 0.
  EXPECT_EQ(over[0].remaining_copies, 0);
}

TEST(ShopGrid, TripleReadyOnExactlyTwoPlainCopies) {
  SmallWorld w = world();
  // Plain copies are counted over board and hand together. One on each side is ready, while three
  // are not, since the count must be exactly two. A golden mark under either key, `golden` or
  // `is_golden`, takes a copy out of the count, and `golden` set to false leaves it in. Bare names
  // do not count, so two of them on the board give false.
  struct Case {
    Json board, hand;
    bool ready;
  } cases[] = {
      {Json::array({minion("Tier One Cat")}), Json::array({minion("Tier One Cat")}), true},
      {Json::array({minion("Tier One Cat", {{"golden", true}}),
                    minion("Tier One Cat", {{"is_golden", true}})}),
       Json::array({minion("Tier One Cat")}), false},
      {Json::array({minion("Tier One Cat"), minion("Tier One Cat")}),
       Json::array({minion("Tier One Cat")}), false},
      {Json::array({"Tier One Cat", "Tier One Cat"}), Json::array(), false},
      {Json::array({minion("Tier One Cat", {{"golden", false}})}),
       Json::array({minion("Tier One Cat")}), true},
  };
  for (const auto& c : cases) {
    auto g = build_shop_grid(*w.ctx, {"Tier One Cat"}, std::nullopt,
                             snap({{"board", c.board}, {"hand", c.hand}}));
    EXPECT_EQ(g[0].triple_ready, c.ready) << c.board.dump() << c.hand.dump();
  }
}

TEST(ShopGrid, TribeTraceWrittenOnlyWhenShopOrSelectedTribeChanges) {
  test_support::TempDir dir;
  SmallWorld w = world();
  // The trace goes to a temporary folder, and the path must be set before the first grid is built
  // because building the grid is what writes it.
  w.ctx->trace.file = dir / "bg_tribe_units_debug.txt";
  build_shop_grid(*w.ctx, {"Tier One Cat", "Mystery Card"}, std::nullopt, snap());
  std::string first = test_support::read_file(w.ctx->trace.file);
  // The whole text is compared, down to None, True and the quotes. The three escaped bytes are the
  // UTF-8 form of a long dash.
  EXPECT_EQ(
      first,
      "===== TU snapshot selected_tribe=None =====\n"
      "  shop card 'Tier One Cat' -> races=['Beast'] (found_in_CARD_DB=True, is_spell=False)\n"
      "  shop card 'Mystery Card' -> races=[] (found_in_CARD_DB=False, is_spell=False)\n"
      "    ^ not found, and not classified as a spell either \xE2\x80\x94 genuinely missing "
      "from bg_card_data.json\n");
  // Only the composition differs from the first call. It is not part of what triggers a new
  // snapshot, so the file must stay the same byte for byte.
  build_shop_grid(*w.ctx, {"Tier One Cat", "Mystery Card"}, "Beast Scaling", snap());
  EXPECT_EQ(test_support::read_file(w.ctx->trace.file), first);
  // The shop stays the same from here on, so the new entry can only come from the selected tribe.
  w.ctx->user.set_selected_tribe("Beast");
  build_shop_grid(*w.ctx, {"Tier One Cat", "Mystery Card"}, std::nullopt, snap());
  std::string second = test_support::read_file(w.ctx->trace.file);
  EXPECT_NE(second.find("===== TU snapshot selected_tribe='Beast' ====="), std::string::npos);
}

TEST(ShopGrid, TraceEmptiedPastItsCap) {
  test_support::TempDir dir;
  SmallWorld w = world();
  w.ctx->trace.file = dir / "bg_tribe_units_debug.txt";
  // One byte over the cap is the smallest size that has to trigger the emptying.
  test_support::write_file(w.ctx->trace.file, std::string(common::kDiagFileCap + 1, 'x'));
  build_shop_grid(*w.ctx, {"Tier One Cat"}, std::nullopt, snap());
  std::string text = test_support::read_file(w.ctx->trace.file);
  // Searching backwards from position 0 matches only at the very start, so this proves that the
  // old filler is gone and the new entry comes first.
  EXPECT_EQ(text.rfind("===== TU snapshot", 0), 0u);
}

TEST(ShopGrid, TraceQuotingFollowsTheText) {
  EXPECT_EQ(_trace_quote("Beast"), "'Beast'");
  // A name with an apostrophe is put in double quotes, so the quote inside it needs no escape.
  EXPECT_EQ(_trace_quote("Kangor's Apprentice"), "\"Kangor's Apprentice\"");
}

}  // namespace
}  // namespace bg_overlay
