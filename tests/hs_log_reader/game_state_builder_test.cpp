// The snapshot's player members: hero, health, gold, turn and phase, game type, anomaly.
#include <gtest/gtest.h>

#include "registry_fixture.h"

namespace hs_log_reader {
namespace {

using test_support::Match;
using test_support::Tags;

TEST(Snapshot, AbsentUntilTheFriendlyPlayerIsKnown) {
  Match m;
  EXPECT_FALSE(m.builder.snapshot().has_value());
  m.r.friendly_name = "Me#1";
  m.r.friendly_hero_entity_id = 10;
  EXPECT_FALSE(m.builder.snapshot().has_value()) << "a hero without a controller is not enough";
}

TEST(Snapshot, HealthArmourAndPatchwerk) {
  struct Case {
    const char* hero;
    Tags tags;
    int64_t health, raw, armor;
    bool confirmed;
  };
  auto ref = std::make_shared<ReferenceData>();
  ref->hero_id_to_name = {{"TB_BaconShop_HERO_34", "Patchwerk"}};
  for (const Case& c : {
           Case{"TB_BaconShop_HERO_40",
                {{"HEALTH", "30"}, {"DAMAGE", "12"}, {"ARMOR", "5"}},
                23,
                18,
                5,
                true},
           Case{"TB_BaconShop_HERO_34", {{"DAMAGE", "10"}}, 50, 50, 0, false},
           Case{"TB_BaconShop_HERO_40", {}, 30, 30, 0, false},
       }) {
    Match m(ref);
    m.latch_friendly(c.hero, c.tags);
    auto s = m.snap();
    EXPECT_EQ(s.health, c.health) << c.hero;
    EXPECT_EQ(s.total_hp_raw, c.health);
    EXPECT_EQ(s._meta.raw_health, c.raw);
    EXPECT_EQ(s._meta.armor, c.armor);
    EXPECT_EQ(s.armor_confirmed, c.confirmed);
  }
}

TEST(Snapshot, GoldTierPlaceAndMeta) {
  Match m;
  m.latch_friendly("TB_BaconShop_HERO_40",
                   {{"PLAYER_TECH_LEVEL", "3"}, {"PLAYER_LEADERBOARD_PLACE", "x"}});
  m.r.set_player_tag("Me#1", "RESOURCES", "7");
  m.r.set_player_tag("Me#1", "RESOURCES_USED", "9");
  m.r.current_step = "FINAL_GAMEOVER";
  auto s = m.snap();
  EXPECT_EQ(s.gold, 0);
  EXPECT_EQ(s.tavern_tier, 3);
  EXPECT_FALSE(s.leaderboard_place.has_value());
  EXPECT_TRUE(s._meta.game_over);
  EXPECT_EQ(s.hero, "Unknown") << "no hero lookup and no logged name";
}

TEST(Snapshot, TurnCommitsOnlyWhenTheRecruitHalfHasBegun) {
  // g: game turn; markers; committed turn before; shown turn and phase after.
  struct Case {
    int64_t g, main_start, bv_recruit, bv_combat, committed;
    int64_t turn;
    const char* phase;
  };
  for (const Case& c : {
           Case{7, 0, 6, 6, 3, 3, "combat"},   // recruit board still from the last half-turn
           Case{7, 0, 7, 6, 3, 4, "recruit"},  // the recruit board at this half-turn
           Case{7, 7, 6, 6, 3, 4, "recruit"},  // the main start counts beside board states
           Case{8, 7, 6, 8, 4, 4, "combat"},   // the combat half shows the same turn
           Case{8, 7, 8, 8, 4, 4, "recruit"},  // the recruit board set at the end of combat
           Case{9, 0, 0, 0, 0, 5, "combat"},   // a reader's first snapshot commits at once
           Case{5, 5, 0, 0, 2, 3, "recruit"},
           Case{6, 5, 0, 0, 3, 3, "combat"},
           Case{3, 0, 0, 0, 4, 4, "combat"},  // never goes down
           // Recruit halves no snapshot saw: a combat half shows its own turn, a recruit half
           // that has not begun yet the turn before it.
           Case{10, 0, 0, 0, 2, 5, "combat"},
           Case{11, 0, 0, 0, 2, 5, "combat"},
           Case{11, 0, 9, 10, 4, 5, "combat"},
       }) {
    Match m;
    m.latch_friendly();
    m.game_turn(c.g);
    m.r.main_start_at_turn = c.main_start;
    m.r.board_visual_recruit_at_turn = c.bv_recruit;
    m.r.board_visual_combat_at_turn = c.bv_combat;
    m.r.committed_bg_turn = c.committed;
    m.add(99, "TB_BaconShop_X", "PLAY", 0, 1);  // makes it a Battlegrounds match
    auto s = m.snap();
    EXPECT_EQ(s.turn, c.turn) << "g=" << c.g;
    EXPECT_EQ(s.phase, c.phase) << "g=" << c.g;
    EXPECT_EQ(s._meta.game_turn_raw, c.g);
  }
}

TEST(Snapshot, PhaseIsUnknownOutsideBattlegroundsOrBeforeTheFirstTurn) {
  Match m;
  m.latch_friendly("HERO_01");
  m.game_turn(3);
  EXPECT_EQ(m.snap().phase, "unknown");
  m.r.game_tags.set(kGAMETYPE, "23");
  m.r.game_tags.set(kTURN, "0");
  m.r.turn_high_water = 0;
  EXPECT_EQ(m.snap().phase, "unknown");
}

TEST(Snapshot, GameTypeAndMode) {
  struct Case {
    const char* gametype;  // null: no game type line
    bool bacon_card;
    int64_t type;
    bool bg;
    const char* mode;
  };
  for (const Case& c :
       {Case{nullptr, true, -1, true, "solo"}, Case{nullptr, false, -1, false, "solo"},
        Case{"37", false, 37, true, "duos"}, Case{"23", false, 23, true, "solo"},
        Case{"7", true, 7, false, "solo"}}) {
    Match m;
    m.latch_friendly("HERO_01");
    if (c.gametype) m.r.game_tags.set(kGAMETYPE, c.gametype);
    if (c.bacon_card) m.add(50, "TB_BaconShop_Triples_01", "HAND", 1, 2);
    auto s = m.snap();
    EXPECT_EQ(s.game_type, c.type);
    EXPECT_EQ(s.is_battlegrounds, c.bg);
    EXPECT_EQ(s.mode, c.mode);
  }
}

TEST(Snapshot, AnomalyIsTheFirstInPlayWithItsTableText) {
  auto ref = std::make_shared<ReferenceData>();
  ref->card_id_to_name = {{"BG27_Anomaly_100", "Big League"}, {"BG27_Anomaly_200", "Other"}};
  ref->anomaly_db = {{"Big League", {{"text", "Stats doubled."}, {"scope", "board"}}}};
  Match m(ref);
  m.latch_friendly();
  m.r.game_tags.set(kGAMETYPE, "23");
  m.add(60, "BG27_Anomaly_100t", "PLAY", 0, 1);  // its token is never the anomaly
  m.add(61, "BG27_Anomaly_100", "PLAY", 0, 1);
  m.add(62, "BG27_Anomaly_200", "PLAY", 0, 1);
  auto s = m.snap();
  ASSERT_TRUE(s.anomaly.has_value());
  EXPECT_EQ(s.anomaly->name, "Big League");
  EXPECT_EQ(s.anomaly->text, "Stats doubled.");
  EXPECT_EQ(s.anomaly->scope, "board");
  EXPECT_EQ(s.anomaly->effect, "");
}

TEST(Snapshot, EliminationSticksForTheRestOfTheGame) {
  Match m;
  m.latch_friendly("TB_BaconShop_HERO_40", {{"HEALTH", "30"}, {"DAMAGE", "30"}});
  EXPECT_TRUE(m.snap().player_eliminated);
  m.r.set_tag(10, "DAMAGE", "5");
  auto s = m.snap();
  EXPECT_TRUE(s.player_eliminated);
  EXPECT_EQ(s.health, 25);
  m.r.reset_game();
  m.latch_friendly();
  EXPECT_FALSE(m.snap().player_eliminated);
}

TEST(Snapshot, JsonKeepsEveryMemberInOrder) {
  Match m;
  m.latch_friendly();
  auto j = m.snap().to_json();
  std::vector<std::string> keys;
  for (const auto& [k, v] : j.items()) keys.push_back(k);
  const std::vector<std::string> expected = {"mode",
                                             "hero",
                                             "hero_skin",
                                             "health",
                                             "total_hp_raw",
                                             "gold",
                                             "tavern_tier",
                                             "turn",
                                             "active_tribes",
                                             "board",
                                             "hand",
                                             "shop",
                                             "enemy_board",
                                             "enemy_info",
                                             "player_eliminated",
                                             "leaderboard_place",
                                             "all_player_tiers",
                                             "all_player_hps",
                                             "friendly_pid",
                                             "friendly_name",
                                             "discover_event",
                                             "discover_pool_pulls",
                                             "pool_depletion",
                                             "phase",
                                             "game_type",
                                             "is_battlegrounds",
                                             "mmr_bracket",
                                             "trinkets",
                                             "active_trinkets",
                                             "buddy_offer",
                                             "tavern_spells",
                                             "anomaly",
                                             "armor_confirmed",
                                             "quest_rewards",
                                             "enhanceo_result",
                                             "target_card",
                                             "timewarp_active",
                                             "timewarp_offer",
                                             "_meta",
                                             "max_gold",
                                             "combat_board",
                                             "opponent_boards",
                                             "teammate"};
  EXPECT_EQ(keys, expected);
  std::vector<std::string> meta;
  for (const auto& [k, v] : j["_meta"].items()) meta.push_back(k);
  EXPECT_EQ(meta, (std::vector<std::string>{"friendly_name", "friendly_pid", "game_turn_raw",
                                            "turn_high_water", "current_step", "game_over", "armor",
                                            "raw_health", "next_opp_pid", "entity_count",
                                            "game_number"}));
  EXPECT_EQ(j["mmr_bracket"], "Top 25%");
}

}  // namespace
}  // namespace hs_log_reader
