// Damage, target choice, one attack with cleave and counter, and the combat loop.
#include <gtest/gtest.h>

#include "combat_fixture.h"

namespace combat_engine::test {
namespace {

CombatKnowledge attack_cards() {
  // A stored 0 attack counts as missing, so a 0-attack unit needs an override.
  CombatKnowledge::Documents d;
  d.stat_overrides = {{"overrides", {{"Zero", {{"stats", {0, 5}}}}}}};
  return knowledge(json::array({
                       card("One", "Beast", 1, 1),
                       card("Shielded", "Mech", 2, 3, {{"divine_shield", true}}),
                       card("Wall", "Beast", 1, 100),
                       card("Poison", "Beast", 1, 1, {{"venomous", true}}),
                       card("Big", "Beast", 5, 10),
                       card("Guard", "Beast", 1, 50, {{"taunt", true}}),
                       card("Blade Collector", "Pirate", 4, 20),
                       card("Windy", "Elemental", 2, 20, {{"windfury", true}}),
                       card("Glass", "Beast", 5, 1, {{"windfury", true}}),
                   }),
                   d);
}

TEST(ApplyDamage, Outcomes) {
  auto k = attack_cards();
  struct Case {
    const char* card;
    int amount;
    bool venomous;
    std::string text;
    int health;
    bool dead;
  } cases[] = {
      {"Big", 3, false, "Big took 3 (7 hp left).", 7, false},
      {"Big", 10, false, "Big died.", 0, true},
      {"Big", 1, true, "Big died.", 0, true},
      {"Shielded", 9, true, "Shielded divine shield popped.", 3, false},
      {"Shielded", 0, false, "", 3, false},
      {"Big", 0, true, "", 10, false},
  };
  for (const auto& c : cases) {
    Unit u = make_unit(*k.find(c.card));
    Unit src = make_unit(*k.find("One"));
    EXPECT_EQ(apply_damage(u, c.amount, c.venomous, &src), c.text) << c.card << c.amount;
    EXPECT_EQ(u.health, c.health);
    EXPECT_EQ(u.dead, c.dead);
    EXPECT_EQ(u.killed_by, c.dead ? &src : nullptr);
  }
  Unit dead = make_unit(*k.find("Big"));
  dead.dead = true;
  EXPECT_EQ(apply_damage(dead, 5), "");
  EXPECT_EQ(dead.health, 10);
}

TEST(DoAttack, KillStillDrawsTheCounterAndShieldDrawsFullCounter) {
  // Attacker and defender strike each other at once: a kill does not spare the attacker.
  auto k = attack_cards();
  Arena a(k);
  Unit& one = a.add(kFriendly, "One");
  Unit& other = a.add(kEnemy, "One");
  a.combat().do_attack(one, other, kFriendly);
  EXPECT_TRUE(other.dead);
  EXPECT_TRUE(one.dead);
  EXPECT_EQ(one.killed_by, &other);
  EXPECT_EQ(one.attacks_left, 0);
  EXPECT_EQ(a.log, (std::vector<std::string>{"One (1/1) -> One (1/1)", "  One died.",
                                             "  Counter: One died."}));

  Arena b(k);
  Unit& big = b.add(kFriendly, "Big");
  Unit& shield = b.add(kEnemy, "Shielded");
  b.combat().do_attack(big, shield, kFriendly);
  EXPECT_FALSE(shield.divine_shield);
  EXPECT_EQ(shield.health, 3);
  EXPECT_EQ(big.health, 8);
  EXPECT_TRUE(b.logged("  Counter: Big took 2 (8 hp left)."));
}

TEST(DoAttack, CounterDamageIsDealtWhetherOrNotTheHitKills) {
  auto k = attack_cards();
  struct Case {
    const char* attacker;
    const char* defender;
    bool neighbours;  // a Big on each side of the defender
    int attacker_health;
    bool attacker_dead;
    bool attacker_shield;
    bool defender_dead;
    std::string counter;  // the counter line, empty when none is logged
  } cases[] = {
      {"One", "One", false, 0, true, false, true, "  Counter: One died."},
      // A shield on the attacker absorbs the counter of a defender it kills.
      {"Shielded", "One", false, 3, false, false, true,
       "  Counter: Shielded divine shield popped."},
      // A venomous defender kills an attacker that would survive its attack.
      {"Big", "Poison", false, 0, true, false, true, "  Counter: Big died."},
      {"Poison", "Big", false, -4, true, false, true, "  Counter: Poison died."},
      {"Big", "Zero", false, 10, false, false, true, ""},
      // Cleave: only the struck defender hits back, never its neighbours.
      {"Blade Collector", "One", true, 19, false, false, true,
       "  Counter: Blade Collector took 1 (19 hp left)."},
      {"Blade Collector", "Wall", true, 19, false, false, false,
       "  Counter: Blade Collector took 1 (19 hp left)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.attacker) + " -> " + c.defender);
    Arena a(k);
    Unit& att = a.add(kFriendly, c.attacker);
    if (c.neighbours) a.add(kEnemy, "Big");
    Unit& def = a.add(kEnemy, c.defender);
    if (c.neighbours) a.add(kEnemy, "Big");
    a.combat().do_attack(att, def, kFriendly);
    EXPECT_EQ(att.health, c.attacker_health);
    EXPECT_EQ(att.dead, c.attacker_dead);
    EXPECT_EQ(att.divine_shield, c.attacker_shield);
    EXPECT_EQ(def.dead, c.defender_dead);
    EXPECT_EQ(att.killed_by, c.attacker_dead ? &def : nullptr);
    int counters = 0;
    for (const auto& l : a.log) counters += l.rfind("  Counter: ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(counters, c.counter.empty() ? 0 : 1);
    if (!c.counter.empty()) {
      EXPECT_TRUE(a.logged(c.counter));
    }
  }
}

TEST(DoAttack, VenomKillsAnyHealthButOnlyPopsAShield) {
  auto k = attack_cards();
  Arena a(k);
  Unit& p = a.add(kFriendly, "Poison");
  Unit& wall = a.add(kEnemy, "Wall");
  a.combat().do_attack(p, wall, kFriendly);
  EXPECT_TRUE(wall.dead);
  Unit& p2 = a.add(kFriendly, "Poison");
  Unit& shield = a.add(kEnemy, "Shielded");
  a.combat().do_attack(p2, shield, kFriendly);
  EXPECT_FALSE(shield.dead);
  EXPECT_FALSE(shield.divine_shield);
}

TEST(DoAttack, CleaveHitsLivingNeighboursOnlyWhenTheDefenderSurvives) {
  auto k = attack_cards();
  Arena a(k);
  Unit& blade = a.add(kFriendly, "Blade Collector");
  Unit& left = a.add(kEnemy, "Big");
  a.add(kEnemy, "One").dead = true;  // a dead unit between is no neighbour
  Unit& mid = a.add(kEnemy, "Wall");
  Unit& right = a.add(kEnemy, "Big");
  a.combat().do_attack(blade, mid, kFriendly);
  EXPECT_EQ(left.health, 6);
  EXPECT_EQ(right.health, 6);
  EXPECT_EQ(mid.health, 96);
  EXPECT_TRUE(a.logged("  Cleave: Big took 4 (6 hp left)."));

  Arena b(k);
  Unit& blade2 = b.add(kFriendly, "Blade Collector");
  Unit& l2 = b.add(kEnemy, "Big");
  Unit& victim = b.add(kEnemy, "One");
  Unit& r2 = b.add(kEnemy, "Big");
  b.combat().do_attack(blade2, victim, kFriendly);
  EXPECT_TRUE(victim.dead);
  EXPECT_EQ(l2.health, 10);
  EXPECT_EQ(r2.health, 10);
  EXPECT_EQ(get_cleave_targets(b.board(kEnemy), victim).left, nullptr);
}

TEST(ChooseTarget, AlwaysATauntWhileOneLives) {
  auto k = attack_cards();
  Arena a(k, 42);
  for (int i = 0; i < 4; ++i) a.add(kEnemy, "Big");
  for (int i = 0; i < 3; ++i) a.add(kEnemy, "Guard");
  int seen[7] = {};
  for (int i = 0; i < 3000; ++i) {
    Unit* t = choose_target(a.board(kEnemy), a.rng());
    ASSERT_TRUE(t->taunt);
    ++seen[a.board(kEnemy).index_of(t)];
  }
  // Seed 42, 3000 draws over three taunts: each expects 1000 (standard deviation 26); fewer
  // than 800 would be over seven deviations low, a skewed draw.
  for (int i = 4; i < 7; ++i) EXPECT_GT(seen[i], 800);
  for (int i = 4; i < 7; ++i) a.board(kEnemy).units[i].dead = true;
  EXPECT_FALSE(choose_target(a.board(kEnemy), a.rng())->taunt);
  for (int i = 0; i < 4; ++i) a.board(kEnemy).units[i].dead = true;
  EXPECT_EQ(choose_target(a.board(kEnemy), a.rng()), nullptr);
}

TEST(CombatLoop, EndsAndWinners) {
  auto k = attack_cards();
  struct Case {
    std::vector<std::string> friendly, enemy;
    std::string winner;
    int rounds;  // -1: not checked
  } cases[] = {
      {{}, {"One"}, "enemy", 0},
      {{}, {}, "draw", 0},
      {{"Zero", "Zero"}, {"Zero"}, "draw", 0},
      {{"Wall"}, {"Wall"}, "draw", 80},  // 80 attacks of 1 into 100 health
      {{"Zero"}, {"One"}, "enemy", -1},  // the side that cannot attack only passes
      {{"Big", "Big"}, {"One"}, "friendly", -1},
  };
  for (const auto& c : cases) {
    Rng rng(9);
    auto r = simulate_combat(k, c.friendly, c.enemy, nullptr, nullptr, rng);
    EXPECT_EQ(r.winner, c.winner);
    if (c.rounds >= 0) {
      EXPECT_EQ(r.rounds, c.rounds);
    }
    EXPECT_LE(r.rounds, kMaxRounds);
  }
}

// A seed whose first draw lets the friendly side attack first.
uint64_t friendly_first_seed() {
  for (uint64_t seed = 0;; ++seed) {
    Rng probe(seed);
    if (probe.uniform01() < 0.5) return seed;
  }
}

std::vector<std::string> attackers(const std::vector<std::string>& log) {
  std::vector<std::string> out;
  for (const auto& l : log) {
    if (l.find(" -> ") != l.npos) out.push_back(l.substr(0, l.find(" (")));
  }
  return out;
}

TEST(CombatLoop, WindfuryAttacksTwiceAndADeadWindfuryHandsOverAtOnce) {
  auto k = attack_cards();
  Rng rng(friendly_first_seed());
  auto r = simulate_combat(k, {"Windy"}, {"Wall"}, nullptr, nullptr, rng);
  auto seq = attackers(r.replay);
  ASSERT_GE(seq.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(seq.begin(), seq.begin() + 6),
            (std::vector<std::string>{"Windy", "Windy", "Wall", "Windy", "Windy", "Wall"}));

  // Glass dies to the Guard's counter on its first swing; Big attacks next, before the enemy.
  Arena a(k);
  a.add(kFriendly, "Glass").health = 1;
  a.add(kFriendly, "Big");
  a.add(kEnemy, "Guard").atk = 1;
  Rng start(friendly_first_seed());
  a.combat().set_rng(start);
  a.combat().fight();
  seq = attackers(a.log);
  ASSERT_GE(seq.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(seq.begin(), seq.begin() + 3),
            (std::vector<std::string>{"Glass", "Big", "Guard"}));
}

TEST(CombatLoop, AnAttackerKilledByItsOwnAttackIsProcessedAfterTheDefender) {
  // Both die in round 1; the defending board is processed first, then the attacker's reborn or
  // deathrattle decides the combat.
  auto k = knowledge(
      json::array({card("One", "Beast", 1, 1), card("Phoenix", "Beast", 1, 1, {{"reborn", true}}),
                   card("Harmless Bonehead", "Undead", 1, 1, {{"deathrattle", true}}),
                   card("Skeleton", "Undead", 1, 1)}));
  struct Case {
    std::vector<std::string> friendly, enemy;
    std::string winner;
    int friendly_remaining, enemy_remaining;
    std::string first, second;  // two log lines, in this order
  } cases[] = {
      {{"One"}, {"One"}, "draw", 0, 0, "  One died.", "  Counter: One died."},
      {{"Phoenix"},
       {"One"},
       "friendly",
       1,
       0,
       "  Counter: Phoenix died.",
       "  Reborn: Phoenix at 1 hp."},
      {{"One"}, {"Phoenix"}, "enemy", 0, 1, "  Counter: One died.", "  Reborn: Phoenix at 1 hp."},
      {{"Harmless Bonehead"},
       {"One"},
       "friendly",
       2,
       0,
       "  Counter: Harmless Bonehead died.",
       "  Bonehead: summon 2 skeletons."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.friendly[0] + " -> " + c.enemy[0]);
    Rng rng(friendly_first_seed());
    auto r = simulate_combat(k, c.friendly, c.enemy, nullptr, nullptr, rng);
    EXPECT_EQ(r.winner, c.winner);
    EXPECT_EQ(r.friendly_remaining, c.friendly_remaining);
    EXPECT_EQ(r.enemy_remaining, c.enemy_remaining);
    EXPECT_EQ(r.rounds, 1);
    auto first = std::find(r.replay.begin(), r.replay.end(), c.first);
    auto second = std::find(r.replay.begin(), r.replay.end(), c.second);
    ASSERT_NE(first, r.replay.end());
    ASSERT_NE(second, r.replay.end());
    EXPECT_LT(first, second);
  }
}

TEST(CombatLoop, PointerWrapsPastUnitsThatAlreadyAttacked) {
  // A, B, C with B dying on its attack: A has attacked, so C attacks next, then a new cycle
  // starts from the leftmost.
  auto k = knowledge(json::array({card("A", "Beast", 1, 50), card("B", "Beast", 1, 1),
                                  card("C", "Beast", 1, 50), card("Spikes", "Beast", 1, 1000)}));
  Arena a(k);
  a.add(kFriendly, "A");
  a.add(kFriendly, "B");
  a.add(kFriendly, "C");
  a.add(kEnemy, "Spikes");
  Rng start(friendly_first_seed());
  a.combat().set_rng(start);
  a.combat().fight();
  std::vector<std::string> attackers;
  for (const auto& l : a.log) {
    if (l.find(" -> ") != l.npos) attackers.push_back(l.substr(0, l.find(' ')));
  }
  ASSERT_GE(attackers.size(), 8u);
  EXPECT_EQ(std::vector<std::string>(attackers.begin(), attackers.begin() + 8),
            (std::vector<std::string>{"A", "Spikes", "B", "Spikes", "C", "Spikes", "A", "Spikes"}));
}

TEST(CombatLoop, SummonedUnitAttacksInTheSameCycle) {
  auto k =
      knowledge(json::array({card("Harmless Bonehead", "Undead", 1, 1, {{"deathrattle", true}}),
                             card("Skeleton", "Undead", 1, 1), card("Tank", "Beast", 1, 1000),
                             card("Hitter", "Beast", 1, 1000, {{"taunt", true}})}));
  Rng rng(friendly_first_seed());
  auto r = simulate_combat(k, {"Harmless Bonehead", "Hitter"}, {"Tank"}, nullptr, nullptr, rng);
  std::vector<std::string> attackers;
  for (const auto& l : r.replay) {
    if (l.find(" -> ") != l.npos) attackers.push_back(l.substr(0, l.find(" (")));
  }
  // Bonehead dies on its swing and the Skeletons land right of Hitter (a taunt, so the Tank
  // never targets them). The pointer has moved to position 1 of the living units, so the first
  // Skeleton swings (and dies to the counter), then Hitter, then the second Skeleton: every unit
  // attacks once in the cycle, the summoned ones included.
  ASSERT_GE(attackers.size(), 7u);
  EXPECT_EQ(std::vector<std::string>(attackers.begin(), attackers.begin() + 7),
            (std::vector<std::string>{"Harmless Bonehead", "Tank", "Skeleton", "Tank", "Hitter",
                                      "Tank", "Skeleton"}));
}

TEST(CombatLoop, DefendingBoardIsProcessedFirst) {
  // The defending Blaster's blast kills the attacking side's Bonehead, whose Skeletons come in
  // the same attack because the attacking board is processed after the defending one.
  auto k =
      knowledge(json::array({card("Tunnel Blaster", "Neutral", 1, 3, {{"taunt", true}}),
                             card("Harmless Bonehead", "Undead", 1, 1, {{"deathrattle", true}}),
                             card("Skeleton", "Undead", 1, 1), card("Hitter", "Beast", 9, 9)}));
  Rng rng(friendly_first_seed());
  auto r = simulate_combat(k, {"Hitter", "Harmless Bonehead"}, {"Tunnel Blaster"}, nullptr, nullptr,
                           rng);
  const auto& log = r.replay;
  auto blast = std::find(log.begin(), log.end(), "  TB blast: Harmless Bonehead died.");
  auto summon = std::find(log.begin(), log.end(), "  Bonehead: summon 2 skeletons.");
  auto round2 = std::find(log.begin(), log.end(), "-- Round 2 --");
  ASSERT_NE(blast, log.end());
  EXPECT_LT(blast, summon);
  EXPECT_LT(summon, round2);
}

}  // namespace
}  // namespace combat_engine::test
