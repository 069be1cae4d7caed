// The quick board analyses and the combined analysis of a state.
#include "combat_engine/analysis.h"

#include <gtest/gtest.h>

#include "combat_fixture.h"

namespace combat_engine::test {
namespace {

// Calls the analysis functions one by one on small boards and pins their scores, texts and
// orderings, then checks the combined report built from a whole state. The functions that need
// card data share this one small table, built on first use. Several boards name cards that are not
// in the table, such as Titus Rivendare or Leeroy the Reckless, so those expectations rest on what
// the engine knows by name. Boards are passed as plain names, as objects with a name, or as a mix
// of both.
const CombatKnowledge& cards() {
  static const CombatKnowledge k = knowledge(json::array({
      card("Poison Frog", "Beast", 2, 2, {{"venomous", true}}),
      card("Bubble", "Mech", 2, 2, {{"divine_shield", true}}),
      card("Comeback", "Undead", 3, 3, {{"reborn", true}}),
      card("Wall", "Beast", 1, 9, {{"taunt", true}}),
      card("Giant", "Beast", 8, 8),
      card("Small", "Beast", 1, 1),
      card("Imp", "Demon", 1, 1),
      card("Wrath Weaver", "Demon", 1, 4),
      card("Soul Rewinder", "Demon", 4, 1),
      card("Laboratory Assistant", "Demon", 3, 4),
  }));
  return k;
}

TEST(Analysis, ScalingForecast) {
  struct Case {
    std::vector<std::string> board;
    int points;
    const char* projection;
  } cases[] = {
      {{"Stalwart Kodo"}, 80, "EXTREME"},
      {{"Brann Bronzebeard"}, 25, "MODERATE"},
      {{}, 0, "LOW"},
      {{"Goldrinn, the Great Wolf", "Small"}, 50, "HIGH"},
      {{"Gem Smuggler"}, 15, "LOW"},
  };
  for (const auto& c : cases) {
    auto f = scaling_forecast(c.board);
    EXPECT_EQ(f["future_scaling"], c.points);
    EXPECT_EQ(f["projection"], c.projection);
  }
}

TEST(Analysis, DiscoverPickTakesTheFirstBest) {
  // Titus Rivendare and Stalwart Kodo both score 95, so the pick shows that a tie goes to the
  // option listed first.
  auto p = discover_pick({"Titus Rivendare", "Brann Bronzebeard", "Stalwart Kodo"});
  EXPECT_EQ(p["pick"], "Titus Rivendare");
  EXPECT_EQ(p["score"], 95);
  EXPECT_EQ(p["reason"], "General power ranking (no board state provided)");
  EXPECT_EQ(p["all"][2], ojson({"Stalwart Kodo", 95}));
  // The known card wins from second place, so an unknown name ranks below it.
  EXPECT_EQ(discover_pick({"Unknown Thing", "Charlga"})["pick"], "Charlga");
  auto none = discover_pick({});
  EXPECT_TRUE(none["pick"].is_null());
  EXPECT_EQ(none["reason"], "No options provided");
}

TEST(Analysis, PairProbability) {
  // Copies in the hand count together with those in the first list: one A there and two here make
  // the three needed for a triple, while B stays single. Without the hand no name repeats, so
  // there is no alert.
  std::vector<std::string> hand = {"A", "A"};
  auto p = pair_probability({"A", "B"}, &hand);
  EXPECT_EQ(p["pairs"], ojson({"A"}));
  EXPECT_EQ(p["active_triples"], ojson({"A"}));
  EXPECT_EQ(p["triple_likelihood"], "IMMINENT");
  EXPECT_EQ(p["alert"], "BUY A for triple!");
  auto none = pair_probability({"A", "B"});
  EXPECT_EQ(none["triple_likelihood"], "LOW");
  EXPECT_TRUE(none["alert"].is_null());
}

TEST(Analysis, ThreatNotesAndVenom) {
  const auto& k = cards();
  // Leeroy the Reckless is missing from the card table, yet he yields both a venom note and a note
  // of his own. The notes follow the order of the enemy board.
  json enemy = {"Poison Frog",         "Bubble",        "Tunnel Blaster",          "Comeback",
                "Leeroy the Reckless", "Stalwart Kodo", "Goldrinn, the Great Wolf"};
  EXPECT_EQ(opponent_memory(k, enemy),
            (std::vector<std::string>{
                "Venomous scam: Poison Frog", "Divine shield threat: Bubble",
                "Cleave danger: Tunnel Blaster - spread your board",
                "Reborn unit: Comeback - needs 2 kills", "Venomous scam: Leeroy the Reckless",
                "Leeroy revenge DR: kills the unit that killed it - sacrifice a chump",
                "Stalwart Kodo: grants +stats to summoned tokens (3x/combat) - kill early",
                "Goldrinn: DR +6/+6 to enemy Beasts for rest of combat - kill late"}));
  // The braces build an array holding one object with a name, the second form in which a board may
  // arrive.
  EXPECT_EQ(opponent_memory(k, json{{{"name", "Small"}}}),
            (std::vector<std::string>{"No major threats detected."}));
  // Poison Frog and Leeroy the Reckless make two venomous units, which is enough for the strongest
  // advice; the next case has only Mantid King and gets the milder one.
  EXPECT_EQ(scam_counter(k, enemy), "TECH IMMEDIATELY - multiple venomous threats");
  EXPECT_EQ(scam_counter(k, json{{{"name", "Mantid King"}}, {{"name", "Small"}}}),
            "PREPARE COUNTERPLAY - single venomous unit");
  EXPECT_EQ(scam_counter(k, json{"Small"}), "SAFE - no venomous threats");
}

TEST(Analysis, AttackOrderAndValue) {
  const auto& k = cards();
  // Giant's attack of 8 puts it first. The other three all have attack 1 and keep their given
  // order; neither Wall's taunt nor its 9 health moves it ahead of Small.
  EXPECT_EQ(attack_order(k, {"Small", "Giant", "Wall", "Imp"}),
            (std::vector<std::string>{"Giant", "Small", "Wall", "Imp"}));
  // Giant adds 8+8=16, and the name missing from the table still adds 6 rather than nothing.
  EXPECT_EQ(board_value(k, {"Giant", "Nobody"}), 22);
}

TEST(Analysis, SellTargetSparesProtectedCards) {
  const auto& k = cards();
  auto s = buy_sell_sim(k, {"Titus Rivendare", "Small", "Giant"});
  // Small has the lowest total, 1+1, against 16 for Giant; Titus Rivendare is left out of the
  // choice because he is protected.
  EXPECT_EQ(s["sell_target"], "Small");
  EXPECT_EQ(s["buy_priority"], "Titus Rivendare");
  EXPECT_EQ(s["protected"], ojson({"Titus Rivendare"}));
  // Only protected cards: the whole board is the pool.
  auto all = buy_sell_sim(k, {"Titus Rivendare", "Brann Bronzebeard"});
  EXPECT_EQ(all["sell_target"], "Brann Bronzebeard");  // 2+4 below 1+7
  // The protected cards come back with Brann first although the board lists Titus first, so board
  // order must not be relied on here.
  EXPECT_EQ(all["protected"], ojson({"Brann Bronzebeard", "Titus Rivendare"}));
  // The optional analysis steers the purchase through the name of its best composition. Beast
  // Scaling leads to a specific card, while Menagerie gets the general fallback text.
  json analysis = {{"best_comp", {{"name", "Beast Scaling"}}}};
  EXPECT_EQ(buy_sell_sim(k, {"Small"}, &analysis)["buy_priority"], "Goldrinn, the Great Wolf");
  json other = {{"best_comp", {{"name", "Menagerie"}}}};
  EXPECT_EQ(buy_sell_sim(k, {"Small"}, &other)["buy_priority"], "Best available engine");
  auto empty = buy_sell_sim(k, {});
  EXPECT_TRUE(empty["sell_target"].is_null());
  // For an empty board the protected key is left out entirely, whereas sell_target is present and
  // null.
  EXPECT_FALSE(empty.contains("protected"));
}

TEST(Analysis, DemonFodderAdvice) {
  const auto& k = cards();
  // The state has no active_tribes, and demon advice is still given; it is a list without Demon
  // that turns it off, as the no_demons case shows.
  json base = {
      {"board",
       {"Laboratory Assistant", "Imp", "Wrath Weaver", "Soul Rewinder", "Famished Felbat"}}};
  auto lines = demon_fodder_advice(k, base);
  EXPECT_EQ(
      lines,
      (std::vector<std::string>{
          "[Demon Fodder] generators on board: Laboratory Assistant (each adds Fodder to next 3 "
          "Refreshes)",
          "[Famished Felbat] 4 Demon(s) on board will each consume a Tavern minion at EoT",
          "[Weaver+Rewinder combo] Free unlimited demon scaling - each demon played feeds "
          "Weaver +2/+1; Rewinder negates the HP cost"}));
  json no_demons = base;
  no_demons["active_tribes"] = {"Beast", "Mech"};
  EXPECT_TRUE(demon_fodder_advice(k, no_demons).empty());
  // Wrath Weaver alone gives no line: the combo advice above needed Soul Rewinder beside it.
  EXPECT_TRUE(demon_fodder_advice(k, json{{"board", {"Wrath Weaver"}}}).empty());
  auto weaver =
      demon_fodder_advice(k, json{{"board", {"Malchezaar, Prince of Dance", "Wrath Weaver"}},
                                  {"active_tribes", {"Demon"}}});
  EXPECT_EQ(weaver.size(), 2u);
  EXPECT_EQ(weaver[0],
            "[Malchezaar] 2 Refreshes/turn cost Health - roll aggressively for Fodder cycle");
}

TEST(Analysis, PositionSplit) {
  const auto& k = cards();
  // Wall (taunt) and Giant (8/8) go to the front, the small body to the middle and the two support
  // cards to the back. Within a group the given order is kept, and the last entry shows that names
  // and objects can be mixed.
  auto p = solve_position(
      k, json{"Wall", "Giant", "Titus Rivendare", "Small", {{"name", "Brann Bronzebeard"}}});
  EXPECT_EQ(p["front"], ojson({"Wall", "Giant"}));
  EXPECT_EQ(p["middle"], ojson({"Small"}));
  EXPECT_EQ(p["back"], ojson({"Titus Rivendare", "Brann Bronzebeard"}));
}

// Iteration follows insertion order, so comparing the result checks the order of the report's
// sections as well as their presence.
std::vector<std::string> keys_of(const ojson& j) {
  std::vector<std::string> out;
  for (auto it = j.begin(); it != j.end(); ++it) out.push_back(it.key());
  return out;
}

TEST(Analysis, CombinedAnalysisKeysInOrder) {
  const auto& k = cards();
  Rng rng(8);
  // With no enemy board the simulation and the enemy sections are absent, but heatmap and
  // recommendation remain, holding a prompt instead of a forecast.
  auto none = run_combat_analysis(k, json{{"board", {"Small", "Small"}}}, nullptr, rng);
  EXPECT_EQ(keys_of(none), (std::vector<std::string>{"heatmap", "recommendation", "board_value",
                                                     "scaling_forecast", "position_solver",
                                                     "buy_sell", "pair_probability"}));
  EXPECT_EQ(none["heatmap"], "NO ENEMY BOARD");
  EXPECT_EQ(none["recommendation"], "Enter enemy board for combat prediction.");

  // The enemy board brings in the simulation and threat sections, Laboratory Assistant the demon
  // advice, and discover_options the final pick.
  json state = {{"board", {"Giant", "Laboratory Assistant"}},
                {"hand", {"Giant"}},
                {"enemy_board", {{{"name", "Small"}}}},
                {"discover_options", {"Charlga"}}};
  auto full = run_combat_analysis(k, state, nullptr, rng);
  EXPECT_EQ(keys_of(full), (std::vector<std::string>{
                               "monte_carlo", "heatmap", "recommendation", "opponent_memory",
                               "scam_counter", "attack_order", "enemy_board_value", "board_value",
                               "scaling_forecast", "position_solver", "buy_sell",
                               "pair_probability", "demon_fodder", "discover_pick"}));
  // Exactly 100 is certain whatever the seed: Small has 1 attack and 1 health, so it dies in its
  // first exchange and cannot kill either friendly minion.
  EXPECT_EQ(full["monte_carlo"]["friendly_winrate"], 100.0);
  EXPECT_EQ(full["heatmap"], "DOMINANT");
  EXPECT_EQ(full["enemy_board_value"], 2);
  // One Giant on the board and one in the hand make the pair, so the combined analysis must pass
  // the hand on.
  EXPECT_EQ(full["pair_probability"]["pairs"], ojson({"Giant"}));
}

}  // namespace
}  // namespace combat_engine::test
