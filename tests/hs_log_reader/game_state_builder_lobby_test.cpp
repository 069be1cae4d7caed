// The lobby members: tribes, every player's tier and health, the next opponent.
#include <gtest/gtest.h>

#include "registry_fixture.h"

namespace hs_log_reader {
namespace {

using test_support::Match;
using test_support::Tags;

int64_t at(const OrderedTextMap<int64_t>& m, const std::string& k) {
  for (const auto& [key, v] : m) {
    if (key == k) return v;
  }
  return -999;
}
bool has(const OrderedTextMap<int64_t>& m, const std::string& k) { return at(m, k) != -999; }

TEST(SnapshotLobby, TribesFromMinionsAndFromTribeTags) {
  auto ref = std::make_shared<ReferenceData>();
  ref->card_id_to_name = {{"BG1_1", "Cat"}, {"BG1_2", "Shouty"}, {"XX_1", "Not Pool"}};
  ref->name_to_race = {{"Cat", "Beast"}, {"Shouty", "MECH"}, {"Not Pool", "Demon"}};
  Match m(ref);
  m.latch_friendly();
  m.add(20, "BG1_1", "GRAVEYARD", 0, 7);
  m.add(21, "BG1_2", "PLAY", 1, 7);  // a tribe written in capitals adds nothing
  m.add(22, "XX_1", "PLAY", 2, 2);   // not a Battlegrounds minion id
  m.add(
      23, "BG23_HERO_304", "SETASIDE", 0, 10,
      {{"BACON_SUBSET_NAGA", "1"}, {"BACON_SUBSET_QUILLBOAR", "1"}, {"BACON_SUBSET_UNDEAD", "0"}});
  EXPECT_EQ(m.snap().active_tribes, (std::vector<std::string>{"Beast", "Naga", "Quilboar"}));
}

TEST(SnapshotLobby, PlayerTiersFromRowsEntitiesAndLobbyHeroes) {
  auto ref = std::make_shared<ReferenceData>();
  ref->card_id_to_name = {{"BG20_HERO_101", "Xyrella"}, {"BG22_HERO_004", "Varden"}};
  Match m(ref);
  m.latch_friendly("TB_BaconShop_HERO_40", {{"PLAYER_ID", "2"},
                                            {"PLAYER_TECH_LEVEL", "3"},
                                            {"HEALTH", "30"},
                                            {"DAMAGE", "4"},
                                            {"PLAYER_LEADERBOARD_PLACE", "2"}});
  // A row without its own tier but with a player id an entity carries.
  m.r.set_player_tag("Named#3", "PLAYER_ID", "3");
  m.add(30, "BG22_HERO_004", "SETASIDE", 0, 10,
        {{"PLAYER_ID", "3"},
         {"PLAYER_TECH_LEVEL", "4"},
         {"PLAYER_LEADERBOARD_PLACE", "1"},
         {"HEALTH", "30"},
         {"ARMOR", "2"}});
  // Two entities for player 5: the higher tier wins; the newer hero names the player.
  m.add(31, "BG20_HERO_101", "SETASIDE", 0, 10,
        {{"PLAYER_ID", "5"},
         {"PLAYER_TECH_LEVEL", "2"},
         {"PLAYER_LEADERBOARD_PLACE", "4"},
         {"HEALTH", "30"},
         {"DAMAGE", "9"}});
  m.add(32, "BG20_HERO_101", "SETASIDE", 0, 2, {{"PLAYER_ID", "5"}, {"PLAYER_TECH_LEVEL", "3"}});
  // Never the placeholder, the bartender or a hero without a place (a combat copy).
  m.add(33, "TB_BaconShop_HERO_PH", "SETASIDE", 0, 10,
        {{"PLAYER_ID", "6"}, {"PLAYER_TECH_LEVEL", "6"}, {"PLAYER_LEADERBOARD_PLACE", "6"}});
  m.add(34, "TB_BaconShopBob", "PLAY", 0, 10, {{"PLAYER_ID", "7"}, {"HEALTH", "60"}});
  // A row named by digits only is never a player.
  m.r.set_player_tag("12345", "PLAYER_TECH_LEVEL", "2");
  auto s = m.snap();
  EXPECT_EQ(at(s.all_player_tiers, "Me#1"), 3);
  EXPECT_EQ(at(s.all_player_tiers, "Named#3"), 4);
  EXPECT_EQ(at(s.all_player_tiers, "Xyrella"), 3);
  EXPECT_FALSE(has(s.all_player_tiers, "Varden")) << "named by its row instead";
  EXPECT_FALSE(has(s.all_player_tiers, "12345"));
  EXPECT_EQ(s.all_player_tiers.size(), 3u);

  EXPECT_EQ(at(s.all_player_hps, "Me#1"), 26);
  EXPECT_EQ(at(s.all_player_hps, "Named#3"), 32);
  EXPECT_EQ(at(s.all_player_hps, "Xyrella"), 21);
  EXPECT_EQ(s.all_player_hps.size(), 3u);
}

TEST(SnapshotLobby, ARowWhoseHeroHasNoHealthHasNoHealthEntry) {
  Match m;
  m.latch_friendly("TB_BaconShop_HERO_40", {{"DAMAGE", "3"}});
  EXPECT_TRUE(m.snap().all_player_hps.empty());
}

TEST(SnapshotLobby, TheBartendersDummyPlayerIsNotALobbyPlayer) {
  Match m;
  m.latch_friendly("TB_BaconShop_HERO_40", {{"PLAYER_TECH_LEVEL", "2"}, {"HEALTH", "30"}});
  m.add(6, "", "PLAY", 0, 10, {{"BACON_DUMMY_PLAYER", "1"}});
  m.r.player_entity_pids[6] = 10;
  m.r.player_names_by_id[10] = "Innkeeper";
  m.add(46, "TB_BaconShopBob", "PLAY", 0, 10, {{"HEALTH", "60"}, {"PLAYER_TECH_LEVEL", "1"}});
  m.r.set_player_tag("Innkeeper", "HERO_ENTITY", "46");
  auto s = m.snap();
  EXPECT_FALSE(has(s.all_player_hps, "Innkeeper"));
  EXPECT_FALSE(has(s.all_player_tiers, "Innkeeper"));
  EXPECT_TRUE(has(s.all_player_hps, "Me#1"));
}

struct NextOpponent : ::testing::Test {
  std::shared_ptr<ReferenceData> ref = [] {
    auto r = std::make_shared<ReferenceData>();
    r->card_id_to_name = {
        {"BG20_HERO_101", "Xyrella"}, {"BG22_HERO_004", "Varden"}, {"BG22_HERO_201", "Faelin"}};
    return r;
  }();
  Match m{ref};
  void SetUp() override { m.latch_friendly(); }
  void next(const char* pid) { m.r.set_player_tag("Me#1", "NEXT_OPPONENT_PLAYER_ID", pid); }
};

TEST_F(NextOpponent, FoundByPlayerIdWithTheLethalLatch) {
  m.game_turn(5);
  next("4");
  // Its place is not its id: only PLAYER_ID matches.
  m.add(30, "BG22_HERO_004", "SETASIDE", 0, 10,
        {{"PLAYER_ID", "6"}, {"PLAYER_LEADERBOARD_PLACE", "4"}});
  m.add(31, "BG20_HERO_101", "SETASIDE", 0, 10,
        {{"PLAYER_ID", "4"},
         {"PLAYER_LEADERBOARD_PLACE", "2"},
         {"HEALTH", "30"},
         {"DAMAGE", "35"},
         {"ARMOR", "0"},
         {"PLAYER_TECH_LEVEL", "3"}});
  auto s = m.snap();
  ASSERT_TRUE(s.enemy_info.has_value());
  EXPECT_EQ(s.enemy_info->name, "Xyrella");
  EXPECT_EQ(s.enemy_info->player_id, 4);
  EXPECT_EQ(s.enemy_info->health, -5);
  EXPECT_EQ(s.enemy_info->health_raw, -5);
  EXPECT_TRUE(s.enemy_info->dead && s.enemy_info->lethal);
  EXPECT_EQ(s.enemy_info->tavern_tier, 3);
  EXPECT_EQ(s._meta.next_opp_pid, "4");
  // Later in the same shown turn the damage is gone, and it still reads dead.
  m.r.set_tag(31, "DAMAGE", "0");
  EXPECT_TRUE(m.snap().enemy_info->dead);
  m.game_turn(7);
  m.r.main_start_at_turn = 7;
  EXPECT_FALSE(m.snap().enemy_info->dead) << "a new shown turn clears the latch";
}

TEST_F(NextOpponent, NoHealthSignalAndNoId) {
  next("4");
  m.add(31, "BG20_HERO_101", "SETASIDE", 0, 10, {{"PLAYER_ID", "4"}});
  auto s = m.snap();
  EXPECT_EQ(s.enemy_info->health, 0);
  EXPECT_FALSE(s.enemy_info->health_raw.has_value());
  EXPECT_FALSE(s.enemy_info->dead);
  next("");
  s = m.snap();
  EXPECT_FALSE(s.enemy_info.has_value());
  EXPECT_EQ(s._meta.next_opp_pid, "");
  EXPECT_TRUE(s.enemy_board.empty());
}

TEST_F(NextOpponent, TheHerosOwnTagWinsWhenThePlayerTagDiffers) {
  next("3");
  m.r.set_tag(10, "NEXT_OPPONENT_PLAYER_ID", "4");
  m.add(31, "BG20_HERO_101", "SETASIDE", 0, 10, {{"PLAYER_ID", "4"}, {"HEALTH", "20"}});
  auto s = m.snap();
  EXPECT_EQ(s._meta.next_opp_pid, "4");
  EXPECT_EQ(s.enemy_info->name, "Xyrella");
  EXPECT_EQ(s.enemy_info->health, 20);
}

TEST_F(NextOpponent, DuosTeammateSharesThePlace) {
  next("4");
  m.add(31, "BG20_HERO_101", "SETASIDE", 0, 10,
        {{"PLAYER_ID", "4"}, {"PLAYER_LEADERBOARD_PLACE", "3"}, {"HEALTH", "30"}});
  m.add(
      32, "BG22_HERO_004", "SETASIDE", 0, 10,
      {{"PLAYER_ID", "5"}, {"PLAYER_LEADERBOARD_PLACE", "3"}, {"HEALTH", "30"}, {"DAMAGE", "31"}});
  m.add(33, "BG22_HERO_201", "SETASIDE", 0, 10,
        {{"PLAYER_ID", "8"}, {"PLAYER_LEADERBOARD_PLACE", "3"}, {"HEALTH", "25"}});
  auto s = m.snap();
  ASSERT_TRUE(s.enemy_info->teammate.has_value());
  const Teammate& t = *s.enemy_info->teammate;
  EXPECT_EQ(t.name, "Faelin") << "the higher entity id wins";
  EXPECT_EQ(t.player_id, "8");
  EXPECT_EQ(t.health, 25);
  EXPECT_FALSE(t.dead);
}

TEST_F(NextOpponent, APlaceholderHeroShowsThePlayersName) {
  next("4");
  m.r.set_player_tag("Them#9", "PLAYER_ID", "4");
  m.r.set_player_tag("Them#9", "PLAYER_TECH_LEVEL", "5");
  m.add(31, "TB_BaconShop_HERO_PH_X", "SETASIDE", 0, 10, {{"PLAYER_ID", "4"}});
  auto s = m.snap();
  EXPECT_TRUE(s.enemy_info.has_value());
  EXPECT_EQ(s.enemy_info->player_name, "Them#9");
  EXPECT_EQ(s.enemy_info->tavern_tier, 5);
  EXPECT_EQ(s.enemy_info->name, "?") << "a placeholder is never chosen as the hero";
}

}  // namespace
}  // namespace hs_log_reader
