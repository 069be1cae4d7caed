// Shop odds and the target advice lines.
#include "synergy_engine/shop_odds.h"

#include <gtest/gtest.h>

#include <cmath>

#include "card_fixture.h"
#include "support/test_support.h"

namespace synergy_engine {
namespace {

using json = nlohmann::json;

json card(const std::string& name, int tier) { return test::card(name, "Beast", tier); }

struct Fixture {
  CardKnowledge cards =
      CardKnowledge::from_json(json::array({card("Two", 2), card("Five", 5), card("Seven", 7)}));
  json table = {{"prob_per_roll", {{"3", {{"2", 10}}}, {"4", {{"2", 10}}}, {"7", {{"7", 50}}}}},
                {"copies_per_card", {{"2", 15}}}};
  ShopOdds odds{cards, table};
};

TEST(ShopOdds, ChancesAndExpectations) {
  Fixture f;
  EXPECT_EQ(f.odds.prob_per_roll("Two", 3), 10.0);
  EXPECT_DOUBLE_EQ(*f.odds.expected_rolls_to_find("Two", 3), 10.0);
  EXPECT_DOUBLE_EQ(*f.odds.expected_rolls_for_triple("Two", 3), 30.0);
  EXPECT_NEAR(*f.odds.prob_find_in_n_rolls("Two", 3, 5), 1 - std::pow(0.9, 5), 1e-12);
  EXPECT_EQ(f.odds.prob_per_roll("Five", 3), 0.0);
  EXPECT_TRUE(std::isinf(*f.odds.expected_rolls_to_find("Five", 3)));
  EXPECT_EQ(f.odds.prob_per_roll("Two", 5), 0.0) << "a missing inner entry reads as 0%";
  EXPECT_FALSE(f.odds.prob_per_roll("Nobody", 3).has_value());
  ShopOdds none{f.cards, std::nullopt};
  EXPECT_FALSE(none.expected_rolls_for_triple("Two", 3).has_value());
}

TEST(ShopOdds, AdviceLines) {
  Fixture f;
  EXPECT_TRUE(f.odds.get_target_probability({{"gold", 3}}).empty());
  EXPECT_EQ(f.odds.get_target_probability({{"target_card", "Five"}, {"tavern_tier", 3}}),
            std::vector<std::string>{
                "[Target: Five] Tier 5 card - upgrade tavern from 3 to 5 to see it."});
  EXPECT_EQ(f.odds.get_target_probability({{"target_card", "Two"}, {"gold", 5}}),
            (std::vector<std::string>{"[Target: Two] tier 2 | per-roll: 10.0%",
                                      "  Expected rolls to first hit: ~10.0",
                                      "  Expected rolls to triple (golden): ~30.0",
                                      "  With 5g this turn: 41.0% chance to see at least one"}))
      << "tier 4 when the state has none";
  EXPECT_EQ(f.odds.get_target_probability({{"target_card", "Two"}, {"tavern_tier", 3}}).size(), 3u);
  EXPECT_EQ(f.odds.get_target_probability({{"target_card", "Seven"}, {"tavern_tier", 7}})[0].find(
                "[Target: Seven] Tier 7 - does NOT appear via standard rolls."),
            0u);
  EXPECT_EQ(f.odds.get_target_probability({{"target_card", "Nobody"}})[0],
            "[Target: Nobody] tier unknown - cannot compute probability.");
  ShopOdds none{f.cards, std::nullopt};
  EXPECT_EQ(none.get_target_probability({{"target_card", "Two"}})[0],
            "[Target: Two] shop_prob_db.json not loaded.");
}

TEST(ShopOdds, LoadingTakesTheFirstCopyThatLoadsAndNamesTheBrokenOnes) {
  test_support::TempDir dir;
  common::Folders folders{dir / "res", dir / "work", std::nullopt};
  EXPECT_FALSE(_load_shop_prob_db(folders).has_value());
  // Given a broken copy before a good one: the good one is read, as every other reader of the
  // file reads it, and the broken one is named.
  test_support::write_file(dir / "res" / "shop_prob_db.json", "{broken");
  test_support::write_file(dir / "work" / "shop_prob_db.json", R"({"shop_size": {}})");
  testing::internal::CaptureStdout();
  auto doc = _load_shop_prob_db(folders);
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(doc.has_value());
  EXPECT_TRUE(doc->contains("shop_size"));
  EXPECT_NE(out.find("shop_prob_db.json: " + (dir / "res" / "shop_prob_db.json").string() +
                     ": not valid JSON; reading " + (dir / "work" / "shop_prob_db.json").string() +
                     " instead"),
            std::string::npos)
      << out;
}

}  // namespace
}  // namespace synergy_engine
