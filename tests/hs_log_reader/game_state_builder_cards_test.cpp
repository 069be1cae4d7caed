// Board, hand, the bartender's shop and its latch, trinkets, buddies and Timewarp offers.
#include <gtest/gtest.h>

#include "registry_fixture.h"

namespace hs_log_reader {
namespace {

using test_support::Match;
using test_support::Tags;

std::vector<std::string> names(const std::vector<CardEntry>& v) {
  std::vector<std::string> out;
  out.reserve(v.size());
  for (const auto& e : v) out.push_back(e.name);
  return out;
}

std::shared_ptr<ReferenceData> cards() {
  auto ref = std::make_shared<ReferenceData>();
  for (int i = 0; i < 40; ++i)
    ref->card_id_to_name["BG1_" + std::to_string(i)] = "M" + std::to_string(i);
  return ref;
}

TEST(SnapshotCards, BoardByPositionAndHandWithoutRewardsOrHeroes) {
  Match m(cards());
  m.latch_friendly();
  m.add(20, "BG1_3", "PLAY", 3, 2, {{"ATK", "4"}, {"HEALTH", "5"}, {"TAUNT", "1"}});
  m.add(21, "BG1_1", "PLAY", 1, 2);
  m.add(22, "BG1_2", "PLAY", 2, 2);
  m.add(23, "BG1_9", "PLAY", 0, 2);  // an enchantment or hero power: no board slot
  m.add(24, "TB_BaconShop_HP_001", "PLAY", 4, 2);
  m.add(25, "BG1_5", "PLAY", 5, 3);  // someone else's
  m.add(30, "BG1_7", "HAND", 2, 2);
  m.add(31, "TB_BaconShop_Triples_01", "HAND", 1, 2);
  m.add(32, "BG25_HERO_100", "HAND", 3, 2);
  m.add(33, "BG1_6", "HAND", 1, 2);
  // What a hero power puts in the hand is a card; the hero power itself is not.
  m.add(34, "TB_BaconShop_HP_047t", "HAND", 4, 2).name = "Recruitment Map";
  m.add(35, "TB_BaconShop_HP_047", "HAND", 5, 2);
  auto s = m.snap();
  EXPECT_EQ(names(s.board), (std::vector<std::string>{"M1", "M2", "M3"}));
  EXPECT_EQ(s.board[2].stats.atk, 4);
  EXPECT_TRUE(s.board[2].stats.taunt);
  EXPECT_EQ(names(s.hand), (std::vector<std::string>{"M7", "M6", "Recruitment Map"}))
      << "hand keeps registry order";
  EXPECT_EQ(s.discover_event.status, "pending");
}

struct Shop : ::testing::Test {
  Match m{cards()};
  void SetUp() override {
    m.latch_friendly("TB_BaconShop_HERO_40", {{"PLAYER_TECH_LEVEL", "2"}});
    m.add(5, "TB_BaconShopBob", "PLAY", 0, 10);
  }
  void offer(int64_t id, const char* zone = "PLAY", int64_t pos = 1,
             const Tags& tags = {{"ATK", "1"}}) {
    m.add(id, "BG1_" + std::to_string(id % 40), zone, pos, 10, tags);
  }
};

TEST_F(Shop, OffersInTheBartendersHandTheNewestWinUpToTheTierShopSize) {
  // Older games keep the offers in the bartender's hand and leave earlier rolls behind there.
  for (int64_t id : {10, 11, 20, 21, 22, 30, 31}) offer(id, "HAND", 0);
  auto s = m.snap();
  EXPECT_EQ(s.shop, (std::vector<std::string>{"M21", "M22", "M30", "M31"}));
}

TEST_F(Shop, AnEnlargedTavernListsEveryBoardOfferInPositionOrder) {
  // Seven offers at tier 2 (a hero power that widens the tavern), created out of place order.
  int64_t pos = 7;
  for (int64_t id : {10, 11, 20, 21, 22, 30, 31}) offer(id, "PLAY", pos--);
  auto s = m.snap();
  EXPECT_EQ(s.shop, (std::vector<std::string>{"M31", "M30", "M22", "M21", "M20", "M11", "M10"}));
  EXPECT_TRUE(s.tavern_spells.empty());
}

TEST_F(Shop, AnOfferRolledAwayLeavesTheShop) {
  m.game_turn(3);
  offer(11, "PLAY", 1);
  offer(12, "PLAY", 2);
  m.snap();
  for (int64_t id : {11, 12}) m.r.get_entity_by_id(id)->zone = "REMOVEDFROMGAME";
  offer(13, "PLAY", 1);
  offer(14, "PLAY", 2);
  EXPECT_EQ(m.snap().shop, (std::vector<std::string>{"M13", "M14"}));
}

TEST_F(Shop, OffersOnTheBartendersBoardOrInItsHand) {
  offer(11, "PLAY", 1);
  offer(12, "HAND", 0);
  offer(13, "PLAY", 0);  // position 0 on the board is not an offer
  offer(14, "SETASIDE", 2);
  EXPECT_EQ(m.snap().shop, (std::vector<std::string>{"M11", "M12"}));
}

TEST_F(Shop, TavernSpellsOnTheBoardAreOffersButCoinsAndMarkedCardsAreNot) {
  offer(11, "PLAY", 1, {{"SPELL_SCHOOL", "1"}});
  offer(12, "PLAY", 2, {{"SPELL_SCHOOL", "1"}, {"BACON_DUO_PASSABLE", "1"}});
  offer(13, "PLAY", 3, {{"ATK", "1"}, {"COIN_CARD", "1"}});
  offer(14, "PLAY", 4, {{"BACON_TRIPLED_BASE_MINION_ID", "5"}});
  offer(15, "PLAY", 5, {});
  m.add(16, "BG28_800", "PLAY", 6, 10, {{"ATK", "2"}});
  offer(17, "PLAY", 8, {{"CARDTYPE", "BATTLEGROUND_SPELL"}});
  offer(18, "HAND", 0, {{"SPELL_SCHOOL", "1"}});  // never offered from a hand
  offer(19, "PLAY", 7, {{"CARDTYPE", "BATTLEGROUND_SPELL"}, {"COIN_CARD", "1"}});
  auto s = m.snap();
  EXPECT_EQ(s.shop, (std::vector<std::string>{"M11", "M12", "M14", "M17"}));
  EXPECT_EQ(s.tavern_spells, (std::vector<std::string>{"M11", "M17"}));
  EXPECT_EQ(s.to_json()["tavern_spells"], nlohmann::ordered_json::parse(R"(["M11", "M17"])"));
}

TEST_F(Shop, ABoughtOfferStaysListedUntilTheTurnAdvances) {
  m.game_turn(3);
  offer(11);
  offer(12);
  EXPECT_EQ(m.snap().shop.size(), 2u);
  m.r.get_entity_by_id(11)->player = 2;  // bought: now in the friendly hand
  m.r.get_entity_by_id(11)->zone = "HAND";
  EXPECT_EQ(m.snap().shop, (std::vector<std::string>{"M11", "M12"}));
  // The next turn's advance empties the latch (the parser does it on TURN).
  m.r.shop_latch_seen.clear();
  EXPECT_EQ(m.snap().shop, (std::vector<std::string>{"M12"}));
}

TEST_F(Shop, WithoutTheBartenderTheBusiestOtherHandGivesTheShop) {
  m.r.get_entity_by_id(5)->zone = "SETASIDE";
  m.r.cached_bartender_pid.reset();
  m.add(40, "BG1_1", "HAND", 1, 7, {{"ATK", "1"}});
  m.add(41, "BG1_2", "HAND", 1, 8, {{"ATK", "1"}});
  m.add(42, "BG1_3", "HAND", 2, 8, {{"ATK", "1"}});
  m.add(43, "BG1_4", "HAND", 3, 2, {{"ATK", "1"}});  // the friendly hand never counts
  EXPECT_EQ(m.snap().shop, (std::vector<std::string>{"M2", "M3"}));
}

TEST_F(Shop, HighTiersAndUnknownTiersHoldSevenHandOffers) {
  for (const char* tier : {"7", "0"}) {
    m.r.set_tag(10, "PLAYER_TECH_LEVEL", tier);
    for (int64_t id = 11; id <= 19; ++id) offer(id, "HAND", 0);
    EXPECT_EQ(m.snap().shop.size(), 7u) << tier;
  }
}

TEST(SnapshotCards, TrinketsBuddiesAndTimewarpOffers) {
  Match m;
  m.latch_friendly();
  m.add(40, "BG30_MagicItem_100", "SETASIDE", 0, 2).name = "Offered Trinket";
  m.add(41, "BG30_MagicItem_100e", "SETASIDE", 0, 2);  // its enchantment
  m.add(42, "BG34_MagicItem_200", "SETASIDE", 0, 3);   // offered to someone else
  m.add(43, "BG34_MagicItem_300", "PLAY", 0, 2);
  m.add(44, "BG30_MagicItem_100", "SETASIDE", 0, 2).name = "Offered Trinket";
  m.add(45, "TB_BaconShop_HERO_40_Buddy", "PLAY", 1, 2, {{"BACON_BUDDY", "1"}});
  m.add(46, "BG24_001", "HAND", 1, 7, {{"BACON_TIMEWARPED", "1"}});
  auto s = m.snap();
  EXPECT_EQ(s.trinkets, (std::vector<std::string>{"Offered Trinket"}));
  EXPECT_EQ(s.active_trinkets, (std::vector<std::string>{"BG34_MagicItem_300"}));
  EXPECT_EQ(s.buddy_offer, (std::vector<std::string>{"TB_BaconShop_HERO_40_Buddy"}));
  EXPECT_TRUE(s.timewarp_active);
  EXPECT_EQ(s.timewarp_offer, (std::vector<std::string>{"BG24_001"}));
}

TEST(SnapshotPool, DepletionCountsHeldCopiesOutsideTheShop) {
  Match m(cards());
  m.latch_friendly();
  m.add(5, "TB_BaconShopBob", "PLAY", 0, 10);
  m.add(20, "BG1_1", "HAND", 1, 2);
  m.add(21, "BG1_1", "HAND", 2, 2);
  m.add(22, "BG1_1", "PLAY", 1, 5);
  m.add(23, "BG1_1", "PLAY", 1, 10);  // still in the tavern
  m.add(24, "BG1_1", "GRAVEYARD", 0, 2);
  m.add(25, "BG21_001e", "PLAY", 0, 2);
  m.add(26, "BG21_001e2", "PLAY", 0, 2);
  m.add(27, "BG25_HERO_100", "PLAY", 0, 2);
  auto s = m.snap();
  ASSERT_EQ(s.pool_depletion.size(), 1u);
  EXPECT_EQ(s.pool_depletion[0], (std::pair<std::string, int64_t>{"M1", 3}));
  // Before the bartender has been seen its offers count too.
  Match fresh(cards());
  fresh.latch_friendly();
  fresh.add(23, "BG1_1", "PLAY", 1, 10);
  EXPECT_EQ(fresh.snap().pool_depletion.at(0).second, 1);
}

TEST(SnapshotPool, DiscoverPullsAreRecordedOnce) {
  Match m(cards());
  m.latch_friendly();
  m.add(20, "BG1_1", "HAND", 1, 2, {{"HAS_DARK_GIFT", "1"}});
  m.add(21, "BG1_2", "HAND", 2, 2, {{"WAS_DISCOVER_OPTION", "1"}});
  m.add(22, "BG1_3", "HAND", 3, 3, {{"WAS_DISCOVER_OPTION", "1"}});
  m.snap();
  m.r.get_entity_by_id(20)->zone = "PLAY";
  auto s = m.snap();
  ASSERT_EQ(s.discover_pool_pulls.size(), 2u);
  EXPECT_EQ(s.discover_pool_pulls[0].source, "dark_gift");
  EXPECT_EQ(s.discover_pool_pulls[0].entity_id, 20);
  EXPECT_EQ(s.discover_pool_pulls[1].source, "discover");
}

TEST(SnapshotDiscover, OfferedCardsSetAsideForTheFriendlyPlayer) {
  struct Case {
    std::vector<int64_t> positions;
    std::vector<std::string> expected;  // empty: no picker
  };
  for (const Case& c :
       {Case{{3, 1, 2}, {"M1", "M2", "M3"}}, Case{{1}, {}}, Case{{1, 2, 3, 4, 4}, {}},
        Case{{0, 5}, {}}, Case{{0, 1, 2}, {"M1", "M2"}}}) {
    Match m(cards());
    m.latch_friendly();
    m.game_turn(6);
    int64_t id = 30;
    for (int64_t pos : c.positions) m.add(id++, "BG1_" + std::to_string(pos), "SETASIDE", pos, 2);
    m.add(id++, "TB_BaconShop_HP_001", "SETASIDE", 3, 2);
    auto ev = m.snap().discover_event;
    if (c.expected.empty()) {
      EXPECT_EQ(ev.status, "none");
      continue;
    }
    ASSERT_EQ(ev.status, "active");
    std::vector<std::string> got;
    for (const auto& ch : ev.choices) got.push_back(ch.name);
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(ev.turn, 3);
  }
}

TEST(SnapshotDiscover, TheGamesAnnouncedChoiceListsItsCardsInOrder) {
  Match m(cards());
  m.latch_friendly();
  m.game_turn(7);
  m.add(40, "BG1_4", "SETASIDE", 0, 2);
  m.add(41, "BG1_5", "SETASIDE", 0, 2);
  m.add(42, "BG1_6", "SETASIDE", 0, 2);
  m.add(43, "TB_BaconShop_Triples_01", "HAND", 1, 2);
  OpenChoice c;
  c.id = 3;
  c.player = "Me#1";
  c.choice_type = "MULLIGAN";
  c.entity_ids = {42, 40, 41};
  m.r.open_choice = c;
  EXPECT_EQ(m.snap().discover_event.status, "pending") << "the hero pick is not a discover";
  m.r.open_choice->choice_type = "GENERAL";
  auto ev = m.snap().discover_event;
  ASSERT_EQ(ev.status, "active");
  ASSERT_EQ(ev.choices.size(), 3u);
  EXPECT_EQ(ev.choices[0].name, "M6");
  EXPECT_EQ(ev.choices[0].zone_pos, 1);
  EXPECT_EQ(ev.choices[2].entity_id, 41);
  EXPECT_EQ(ev.turn, 4);
  m.r.open_choice->player = "Someone#2";
  EXPECT_EQ(m.snap().discover_event.status, "pending");
}

}  // namespace
}  // namespace hs_log_reader
