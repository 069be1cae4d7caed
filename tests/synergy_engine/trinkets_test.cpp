// Trinket advice: tier, impact and the tribe fit of the text.
#include "synergy_engine/trinkets.h"

#include <gtest/gtest.h>

namespace synergy_engine {
namespace {

using json = nlohmann::json;

TrinketAdvice advice() {
  return TrinketAdvice(json{
      {"Fish Crown",
       {{"tier", "greater"}, {"impact", "HIGH"}, {"text", "Your Murlocs have +2/+2."}}},
      {"Mixed Charm",
       {{"text",
         "Your Pirates and Murlocs gain Taunt. \u00e9l\u00e9gant text that runs on and on past "
         "eighty characters"}}},
      {"Plain Ring", {{"impact", "LOW"}, {"text", "Gain 1 gold."}}},
  });
}

TEST(Trinkets, TribeReferencesAreWholeWords) {
  EXPECT_EQ(tribe_refs_of("Undead and Elementals"),
            (std::vector<std::string>{"Elemental", "Undead"}));
  EXPECT_EQ(tribe_refs_of("A mechanical beastly thing"), std::vector<std::string>{});
  EXPECT_EQ(tribe_refs_of("Mechs, nagas!"), (std::vector<std::string>{"Mech", "Naga"}));
  EXPECT_EQ(tribe_refs_of(""), std::vector<std::string>{});
}

TEST(Trinkets, RankingByTierImpactAndTribeFit) {
  auto a = advice();
  auto r = a.rank_trinkets_with_tribes({"Mixed Charm", "Nobody", "Fish Crown"}, {"Murloc"});
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].name, "Fish Crown");
  EXPECT_EQ(r[0].score, 115);
  EXPECT_EQ(r[0].tribe_status, "aligned");
  EXPECT_EQ(r[1].name, "Mixed Charm");
  EXPECT_EQ(r[1].score, 55);
  EXPECT_EQ(r[1].tribe_status, "partial");
  EXPECT_EQ(r[1].reason, "Partial fit. Absent tribes referenced: Pirate.");
  EXPECT_LE(r[1].to_json().dump().size(), 400u) << "the text is cut at 80 characters and dumps";
  EXPECT_EQ(r[2].tribe_status, "unknown");

  auto dead = a.rank_trinkets_with_tribes({"Mixed Charm", "Nobody"}, {"Beast"});
  EXPECT_EQ(dead[0].name, "Nobody");
  EXPECT_EQ(dead[1].score, -30);
  EXPECT_EQ(dead[1].reason, "All referenced tribes absent: Murloc, Pirate. SKIP.");
  auto plain = a.rank_trinkets_with_tribes({"Plain Ring"}, {"Beast"});
  EXPECT_EQ(plain[0].tribe_status, "neutral");
  EXPECT_EQ(plain[0].score, 40);
  EXPECT_EQ(a.score_trinket_tribe_fit("Fish Crown", {}), 0) << "lobby not known yet";
}

TEST(Trinkets, NoTableOrNoOfferGivesNothing) {
  TrinketAdvice none(std::nullopt);
  EXPECT_TRUE(none.rank_trinkets_with_tribes({"Fish Crown"}, {"Murloc"}).empty());
  EXPECT_TRUE(advice().get_trinket_advice({{"active_tribes", {"Murloc"}}}).empty());
  EXPECT_EQ(advice().get_trinket_advice({{"trinkets", {"Fish Crown"}}})[0].score, 95);
}

}  // namespace
}  // namespace synergy_engine
