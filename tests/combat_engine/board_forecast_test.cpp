// Boards with live stats: entries reach the units, the compact board text, and the damage and
// lethal counts of a forecast on boards whose outcome is certain.
#include "combat_engine/board_forecast.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "combat_fixture.h"

namespace combat_engine {
namespace {

using test::card;
using test::json;

CombatKnowledge cards() {
  return test::knowledge(
      json::array({card("Tavern Tempest", "Elemental", 4, 4, {{"tier", 5}}),
                   card("Sellemental", "Elemental", 2, 2, {{"tier", 1}, {"divine_shield", true}}),
                   card("Wall", "Neutral", 1, 50, {{"tier", 3}}),
                   card("Brute", "Neutral", 10, 10, {{"tier", 3}}),
                   card("Tunnel Blaster", "Neutral", 3, 7, {{"tier", 4}, {"taunt", true}})}));
}

TEST(BoardEntries, StatsAndKeywordsReachTheUnit) {
  const auto k = cards();
  struct Case {
    BoardEntry e;
    int atk, health, attacks;
    bool ds, taunt, reborn, venomous, cleave, golden;
  };
  const Case cases[] = {
      // Live stats as given, golden not doubled again, keywords from the entry.
      {{"Tavern Tempest", 19, 14, false, true, true},
       19,
       14,
       1,
       true,
       true,
       false,
       false,
       false,
       false},
      {{"Sellemental", 11, 8, true}, 11, 8, 1, false, false, false, false, false, true},
      {{"Brute", 3, 5, false, false, false, true, true, true},
       3,
       5,
       2,
       false,
       false,
       true,
       true,
       false,
       false},
      // The card's own cleave stays; an entry may add cleave to any card.
      {{"Tunnel Blaster", 3, 7}, 3, 7, 1, false, false, false, false, true, false},
      {{"Nobody Knows Me", 7, 9, false, false, false, false, false, false, true},
       7,
       9,
       1,
       false,
       false,
       false,
       false,
       true,
       false},
  };
  for (const auto& c : cases) {
    const Unit u = create_unit(k, c.e);
    EXPECT_EQ(u.atk, c.atk) << c.e.name;
    EXPECT_EQ(u.health, c.health) << c.e.name;
    EXPECT_EQ(u.max_health, c.health) << c.e.name;
    EXPECT_EQ(u.attacks_left, c.attacks) << c.e.name;
    EXPECT_EQ(u.divine_shield, c.ds) << c.e.name;
    EXPECT_EQ(u.taunt, c.taunt) << c.e.name;
    EXPECT_EQ(u.reborn, c.reborn) << c.e.name;
    EXPECT_EQ(u.venomous, c.venomous) << c.e.name;
    EXPECT_EQ(u.cleave, c.cleave) << c.e.name;
    EXPECT_EQ(u.golden, c.golden) << c.e.name;
    EXPECT_EQ(*u.name, c.e.name);
  }
  // The rules still come from the card: Tunnel Blaster keeps its rule code.
  EXPECT_EQ(create_unit(k, BoardEntry{"Tunnel Blaster", 30, 30}).code, CardCode::kTunnelBlaster);
}

TEST(BoardEntries, CompactTextAndItsErrors) {
  const auto k = cards();
  auto b = parse_board_text(k, "Tavern Tempest 19/14 ds taunt| Sellemental 11/8 golden |Wall");
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(b[0].name, "Tavern Tempest");
  EXPECT_EQ(b[0].atk, 19);
  EXPECT_EQ(b[0].health, 14);
  EXPECT_TRUE(b[0].divine_shield && b[0].taunt);
  EXPECT_TRUE(b[1].golden);
  EXPECT_FALSE(b[1].divine_shield);  // keywords are those written, not the card's
  EXPECT_EQ(b[2].atk, 1);            // a name alone is the card at base stats
  EXPECT_EQ(b[2].health, 50);
  auto p = parse_board_text(k, "Brute 1/2 poisonous windfury reborn cleave venomous");
  EXPECT_TRUE(p[0].venomous && p[0].windfury && p[0].reborn && p[0].cleave);

  struct Bad {
    const char* text;
    const char* says;
  };
  const Bad bad[] = {{"Brute 1/x", "bad stat"},           {"Brute 1/0", "bad stat"},
                     {"Brute -1/3", "bad stat"},          {"Brute 1/2/3", "bad stat"},
                     {"Brute 99999999/3", "bad stat"},    {"Brute 1/2 flying", "unknown keyword"},
                     {"Brute 1/2 DS", "unknown keyword"}, {"4/4 taunt", "without a card name"}};
  for (const auto& c : bad) {
    try {
      parse_board_text(k, c.text);
      ADD_FAILURE() << c.text << " was accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos)
          << c.text << ": " << e.what();
    }
  }
}

TEST(BoardEntries, JsonEntriesLikeTheSnapshotWritesThem) {
  const auto k = cards();
  auto e = entry_from_json(
      k, json{{"name", "Brute"}, {"atk", 12}, {"hp", 3}, {"poisonous", true}, {"golden", true}});
  EXPECT_EQ(e.atk, 12);
  EXPECT_EQ(e.health, 3);
  EXPECT_TRUE(e.venomous && e.golden);
  EXPECT_EQ(entry_from_json(k, json("Brute")).health, 10);
  EXPECT_EQ(entry_from_json(k, json{{"name", "Brute"}, {"atk", 1}}).health, 10);  // base health
  EXPECT_THROW(entry_from_json(k, json{{"atk", 1}}), std::invalid_argument);
  EXPECT_THROW(entry_from_json(k, json{{"name", "Brute"}, {"hp", "lots"}}), std::invalid_argument);
  EXPECT_THROW(entry_from_json(k, json(3)), std::invalid_argument);
}

Lineup lineup(const CombatKnowledge& k, const char* text) {
  return Lineup(k, parse_board_text(k, text));
}

TEST(BoardForecast, DamageIsTheWinnersTierPlusItsSurvivorsTiers) {
  const auto k = cards();
  struct Case {
    const char* friendly;
    const char* enemy;
    CombatSetting s;
    int wins, losses, ties, dealt, taken, lethal_dealt, lethal_taken;
  };
  const Case cases[] = {
      // Two tier-3 Brutes survive a 1/1: tier 4 + 3 + 3 = 10, lethal against 10 health.
      {"Brute|Brute", "Sellemental 1/1", {4, 2, 30, 10, 0}, 100, 0, 0, 10, 0, 100, 0},
      // One more health and it is not lethal; a cap of 6 cuts the damage.
      {"Brute|Brute", "Sellemental 1/1", {4, 2, 30, 11, 6}, 100, 0, 0, 6, 0, 0, 0},
      // The loss side: a 10/10 Brute beats a 1/1; friendly takes 2 + 3 = 5 at 5 health.
      {"Sellemental 1/1", "Brute", {4, 2, 5, 30, 0}, 0, 100, 0, 0, 5, 0, 100},
      // Nobody can attack: a tie, no damage either way.
      {"Wall 0/5", "Wall 0/5", {6, 6, 1, 1, 0}, 0, 0, 100, 0, 0, 0, 0},
      // Unknown health: no lethal chance is counted.
      {"Brute|Brute", "Sellemental 1/1", {4, 2, 0, 0, 0}, 100, 0, 0, 10, 0, 0, 0},
  };
  for (const auto& c : cases) {
    Lineup f = lineup(k, c.friendly), e = lineup(k, c.enemy);
    Rng rng(5);
    const BoardForecast r = forecast_boards(k, f, e, c.s, 200, rng);
    const std::string label = std::string(c.friendly) + " v " + c.enemy;
    EXPECT_EQ(r.iterations, 200) << label;
    EXPECT_DOUBLE_EQ(r.win_pct(), c.wins) << label;
    EXPECT_DOUBLE_EQ(r.loss_pct(), c.losses) << label;
    EXPECT_DOUBLE_EQ(r.tie_pct(), c.ties) << label;
    EXPECT_EQ(r.max_dealt(), c.dealt) << label;
    EXPECT_EQ(r.max_taken(), c.taken) << label;
    EXPECT_DOUBLE_EQ(r.lethal_dealt_pct(), c.lethal_dealt) << label;
    EXPECT_DOUBLE_EQ(r.lethal_taken_pct(), c.lethal_taken) << label;
  }
}

TEST(BoardForecast, SummaryAndInterval) {
  const auto k = cards();
  Lineup f = lineup(k, "Brute 5/5"), e = lineup(k, "Brute 5/5 ds");
  Rng rng(9);
  const auto r = forecast_boards(k, f, e, {}, 1000, rng);
  auto j = r.summary_json();
  EXPECT_EQ(j["iterations"], 1000);
  EXPECT_EQ(j["loss"], 100.0);  // the shield absorbs the first hit: the enemy always wins
  auto [lo, hi] = r.win_interval();
  EXPECT_EQ(lo, 0.0);
  EXPECT_GT(hi, 0.0);
  EXPECT_LT(hi, 1.0);
  EXPECT_EQ(r.distribution_json()["taken"]["4"], 1000);  // tier 1 and the surviving Brute's 3
}

TEST(BoardForecast, NamesAloneGiveTheSameCombatsAsTheNameForecast) {
  const auto k = cards();
  const std::vector<std::string> fn = {"Tunnel Blaster", "Sellemental", "Brute"};
  const std::vector<std::string> en = {"Wall", "Brute", "Sellemental"};
  std::vector<BoardEntry> fe, ee;
  for (const auto& n : fn) fe.push_back(card_entry(k, n));
  for (const auto& n : en) ee.push_back(card_entry(k, n));
  Lineup f(k, fe), e(k, ee);
  Rng a(77), b(77);
  const auto r = forecast_boards(k, f, e, {}, 400, a);
  const auto m = monte_carlo(k, fn, en, 400, nullptr, nullptr, b);
  EXPECT_DOUBLE_EQ(r.win_pct(), m.friendly_winrate);
  EXPECT_DOUBLE_EQ(r.loss_pct(), m.enemy_winrate);
  EXPECT_DOUBLE_EQ(r.tie_pct(), m.draw_rate);
}

}  // namespace
}  // namespace combat_engine
