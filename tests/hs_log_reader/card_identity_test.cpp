// Card identity: skins, hero names, kinds of card id, names and stats.
#include "hs_log_reader/card_identity.h"

#include <gtest/gtest.h>

namespace hs_log_reader {
namespace {

ReferenceData heroes() {
  ReferenceData ref;
  ref.hero_id_to_name = {{"BG22_HERO_003", "Base Hero"},
                         {"BG22_HERO_003_SKIN_C", "Fancy Skin"},
                         {"BG22_HERO_004", "Plain"},
                         {"BG22_HERO_004_SKIN_A", "Plain"},
                         {"XYZ_9", "Odd Hero"}};
  return ref;
}

TEST(CardIdentity, BaseHeroCardidStripsOnlyATrailingSkinSuffix) {
  struct Case {
    const char* in;
    const char* out;
  };
  for (const Case& c : {Case{"BG22_HERO_003_SKIN_C", "BG22_HERO_003"},
                        Case{"BG22_HERO_003_skin_c", "BG22_HERO_003"},
                        Case{"BG22_HERO_003_SKIN_C_x", "BG22_HERO_003_SKIN_C_x"},
                        Case{"BG22_HERO_003", "BG22_HERO_003"}, Case{"", ""}}) {
    EXPECT_EQ(_base_hero_cardid(c.in), c.out) << c.in;
  }
}

TEST(CardIdentity, SkinsResolveToTheirBaseHero) {
  ReferenceData ref = heroes();
  EXPECT_EQ(_resolve_hero_name(ref, "BG22_HERO_003_SKIN_C", "Log Name"), "Base Hero");
  EXPECT_EQ(_resolve_hero_skin_name(ref, "BG22_HERO_003_SKIN_C"), "Fancy Skin");
  EXPECT_EQ(_resolve_hero_skin_name(ref, "BG22_HERO_004_SKIN_A"), std::nullopt)
      << "a skin named like its base shows no skin";
  EXPECT_EQ(_resolve_hero_skin_name(ref, "BG22_HERO_003"), std::nullopt);
  EXPECT_EQ(_resolve_hero_name(ref, "UNLISTED_1", "Log Name"), "Log Name");
  EXPECT_EQ(_resolve_hero_name(ref, "", std::nullopt), "Unknown");

  ReferenceData empty;
  EXPECT_EQ(_resolve_hero_name(empty, "BG22_HERO_003_SKIN_C", "From Log"), "From Log");
  EXPECT_EQ(_resolve_hero_skin_name(empty, "BG22_HERO_003_SKIN_C"), std::nullopt);
}

TEST(CardIdentity, KindsOfCardId) {
  ReferenceData ref = heroes();
  struct Case {
    const char* cid;
    bool minion, ui, hero;
  };
  for (const Case& c : {
           Case{"BG21_001", true, false, false},
           Case{"BG_ABC_1", true, false, false},
           Case{"BGDUO_5", true, false, false},
           Case{"BGDUO31_201", true, false, false},  // Duos ids with a number
           Case{"BGS_061", true, false, false},      // the original set's ids
           Case{"BG_abc_1", false, false, false},
           Case{"BGX_1", false, false, false},
           Case{"TB_BaconShop_Triples_01", false, false, false},
           Case{"TB_BaconShopBob_SKIN_A", false, true, false},
           Case{"TB_BaconShop_HP_057", false, true, false},
           Case{"TB_BaconShop_8p_Reroll_Button", false, true, false},
           Case{"BG25_HERO_100", true, false, true},
           Case{"BG25_100", true, false, false},
           Case{"TB_BaconShop_HERO_40", false, false, true},
           Case{"XYZ_9", false, false, true},
           Case{"", false, true, false},
       }) {
    EXPECT_EQ(_is_bg_minion_cardid(c.cid), c.minion) << c.cid;
    EXPECT_EQ(_is_ui_card(c.cid), c.ui) << c.cid;
    EXPECT_EQ(_is_hero_card(ref, c.cid), c.hero) << c.cid;
  }
}

TEST(CardIdentity, OnlyTheHeroPowerItselfIsAnInterfaceEntity) {
  struct Case {
    const char* cid;
    const char* card_type;  // null: no CARDTYPE tag
    bool ui;
  };
  for (const Case& c : {
           Case{"TB_BaconShop_HP_047", nullptr, true},
           Case{"TB_BaconShop_HP_047", "HERO_POWER", true},
           Case{"TB_BaconShop_HP_047t", nullptr, false},  // the card the power makes
           Case{"TB_BaconShop_HP_047t", "SPELL", false},
           Case{"TB_BaconShop_HP_101_SKIN_A", "HERO_POWER", true},
           Case{"TB_BaconShop_HP_022e", nullptr, true},  // the power's enchantment
           Case{"TB_BaconShop_HP_022e", "ENCHANTMENT", true},
           Case{"TB_BaconShopBob_SKIN_A", "MINION", true},
           Case{"BG21_001", nullptr, false},
           Case{"", nullptr, true},
       }) {
    EntityRecord e;
    if (*c.cid) e.card_id = c.cid;
    if (c.card_type) e.tags.set(kCARDTYPE, c.card_type);
    EXPECT_EQ(_is_ui_entity(e), c.ui) << c.cid << " " << (c.card_type ? c.card_type : "-");
  }
}

TEST(CardIdentity, LobbyHeroesTakeTheHeroLookupsNameWhetherOrNotTheLogNamedThem) {
  ReferenceData ref = heroes();
  EntityRegistry r;
  EntityRecord bare;
  bare.card_id = "BG22_HERO_003_SKIN_C";
  EXPECT_EQ(_resolve_lobby_hero_name(ref, bare, &r), "Base Hero");
  EntityRecord named = bare;
  named.name = "Older Name In Log";
  EXPECT_EQ(_resolve_lobby_hero_name(ref, named, &r), "Base Hero");
  EntityRecord unlisted;
  unlisted.card_id = "TB_BaconShop_HERO_99";
  EXPECT_EQ(_resolve_lobby_hero_name(ref, unlisted, &r), "TB_BaconShop_HERO_99");
  unlisted.name = "Name In Log";
  EXPECT_EQ(_resolve_lobby_hero_name(ref, unlisted, &r), "Name In Log");
}

TEST(CardIdentity, CardNamePrefersLearnedThenLookupThenLogName) {
  ReferenceData ref;
  ref.card_id_to_name = {{"BG1_2", "From Data"}};
  EntityRegistry r;
  EntityRecord e;
  e.card_id = "BG1_2";
  e.name = "Own Name";
  EXPECT_EQ(_resolve_card_name(ref, e, &r), "From Data");
  r.cardid_to_name["BG1_2"] = "Learned";
  EXPECT_EQ(_resolve_card_name(ref, e, &r), "Learned");
  EntityRecord bare;
  bare.card_id = "ZZ_1";
  EXPECT_EQ(_resolve_card_name(ref, bare, nullptr), "ZZ_1");
  EXPECT_EQ(_resolve_card_name(ref, EntityRecord{}, nullptr), "?");
}

TEST(CardIdentity, MinionStatsReadTagsStrictly) {
  EntityRecord e;
  TagNames names;
  e.tags.set(kATK, "x");
  e.tags.set(kHEALTH, "7");
  e.tags.set(kTAUNT, "0");
  e.tags.set(kDIVINE_SHIELD, "True");
  e.tags.set(kWINDFURY, "1");
  MinionStats s = _extract_minion_stats(e);
  EXPECT_EQ(s.atk, 0);
  EXPECT_EQ(s.hp, 7);
  EXPECT_FALSE(s.taunt);
  EXPECT_TRUE(s.divine_shield);
  EXPECT_TRUE(s.windfury);
  EXPECT_FALSE(s.reborn);
}

}  // namespace
}  // namespace hs_log_reader
