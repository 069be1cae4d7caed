// Every Rally effect type, and every start-of-combat effect.
#include <gtest/gtest.h>

#include "combat_fixture.h"

namespace combat_engine::test {
namespace {

// The Rally carriers have 20 health and the bag 1000, so an exchange of blows kills neither and
// whatever changes afterwards is the work of the Rally effect. The two friends are 1/1, which
// makes a buff easy to read off.
json rally_cards() {
  return json::array({
      card("Selfish", "Beast", 2, 20),
      card("Giver", "Beast", 2, 20),
      card("Drummer", "Pirate", 2, 20),
      card("Caller", "Undead", 2, 20),
      card("Spawner", "Beast", 2, 20),
      card("Weird", "Beast", 2, 20),
      card("Zero Self", "Beast", 2, 20),
      card("Pirate Pal", "Pirate", 1, 1),
      card("Beast Pal", "Beast", 1, 1),
      card("Punching Bag", "Beast", 0, 1000),
      card("Harmless Bonehead", "Undead", 1, 1, {{"deathrattle", true}}),
      card("Rebirth Rattle", "Undead", 1, 1, {{"deathrattle", true}, {"reborn", true}}),
      card("Skeleton", "Undead", 1, 1),
      card("Imp", "Demon", 1, 1),
  });
}

CombatKnowledge rally_knowledge() {
  CombatKnowledge::Documents d;
  // The override is needed because a stored attack of 0 in a card record counts as missing and
  // would become 3. The bag would then hurt its attackers.
  d.stat_overrides = {{"overrides", {{"Punching Bag", {{"stats", {0, 1000}}}}}}};
  // The entries include awkward data on purpose: empty parameters, a missing hp, a tribe in lower
  // case, a trigger count of 0 and an effect type that does not exist. A plain Caller still fires
  // once in spite of its 0, while a golden one takes its own count of 2.
  d.rally = {
      {"minions",
       {{"Selfish",
         {{"effect_type", "buff_self"},
          {"params", {{"atk", 1}, {"hp", 2}, {"golden_atk", 3}, {"golden_hp", 4}}}}},
        {"Zero Self", {{"effect_type", "buff_self"}, {"params", json::object()}}},
        {"Giver", {{"effect_type", "buff_random_friendly"}, {"params", {{"atk", 2}}}}},
        {"Drummer",
         {{"effect_type", "buff_tribe"}, {"params", {{"tribe", "pirate"}, {"atk", 1}, {"hp", 1}}}}},
        {"Caller",
         {{"effect_type", "trigger_random_friendly_dr"},
          {"params", {{"trigger_count", 0}, {"golden_trigger_count", 2}}}}},
        {"Spawner", {{"effect_type", "summon_token"}, {"params", {{"token", "Imp"}}}}},
        {"Weird", {{"effect_type", "dance"}}}}}};
  return knowledge(rally_cards(), d);
}

// One attack of `attacker` into a 0-attack punching bag, with the given friends beside it.
struct RallyCase {
  std::string attacker;
  bool golden;
  std::vector<std::string> friends;
  std::vector<std::string> lines;  // the Rally lines expected after the attack lines
};

TEST(Rally, EveryEffectType) {
  auto k = rally_knowledge();
  // Selfish is listed twice to show that golden switches to golden_atk and golden_hp, giving +3/+4
  // in place of +1/+2. A buff of nothing at all logs no line, whereas an effect that finds no
  // target does. In the last Spawner row the attacker and six friends make seven living units, so
  // there is no room for the Imp.
  RallyCase cases[] = {
      {"Selfish", false, {}, {"  \u2605 Rally: Selfish +1/+2 to self"}},
      {"Selfish", true, {}, {"  \u2605 Rally: Selfish +3/+4 to self"}},
      {"Zero Self", false, {}, {}},
      {"Giver", false, {}, {"  \u2605 Rally: Giver - no friendlies to buff"}},
      {"Giver", false, {"Beast Pal"}, {"  \u2605 Rally: Giver +2/+0 to Beast Pal"}},
      {"Drummer",
       false,
       {"Pirate Pal", "Beast Pal"},
       {"  \u2605 Rally: Drummer +1/+1 to 2 PIRATE(s)"}},
      {"Caller", false, {"Beast Pal"}, {"  \u2605 Rally: Caller - no friendly DR to trigger"}},
      {"Caller",
       false,
       {"Harmless Bonehead"},
       {"  \u2605 Rally: Caller fires Harmless Bonehead's deathrattle",
        "  Bonehead: summon 2 skeletons."}},
      {"Caller",
       true,
       {"Harmless Bonehead"},
       {"  \u2605 Rally: Caller fires Harmless Bonehead's deathrattle",
        "  Bonehead: summon 2 skeletons.",
        "  \u2605 Rally: Caller fires Harmless Bonehead's deathrattle",
        "  Bonehead: summon 2 skeletons."}},
      {"Spawner", false, {}, {"  \u2605 Rally: Spawner summons Imp"}},
      {"Spawner",
       false,
       {"Beast Pal", "Beast Pal", "Beast Pal", "Beast Pal", "Beast Pal", "Beast Pal"},
       {"  \u2605 Rally: Spawner - board full, no summon"}},
      {"Weird", false, {}, {"  \u2605 Rally: Weird - unhandled effect_type 'dance'"}},
  };
  for (const auto& c : cases) {
    // Every case gets its own Arena, so neither the board, the log nor the state of the random
    // draws carries over from the case before. The cases with a friendly target offer one eligible
    // friend, so the expected lines do not depend on the seed.
    Arena a(k, 5);
    Unit& att = a.add(kFriendly, c.attacker, c.golden);
    for (const auto& f : c.friends) a.add(kFriendly, f);
    Unit& bag = a.add(kEnemy, "Punching Bag");
    a.combat().do_attack(att, bag, kFriendly);
    // The attack and the hit are logged first, so two lines are skipped. A change that logs
    // another line before Rally would shift this offset and fail every case.
    std::vector<std::string> rally(a.log.begin() + 2, a.log.end());  // after attack and hit
    EXPECT_EQ(rally, c.lines) << c.attacker << (c.golden ? " golden" : "");
  }
}

TEST(Rally, StatsAndPlacement) {
  auto k = rally_knowledge();
  {
    Arena a(k);
    // Selfish starts at 2/20 and gains +1/+2, hence 3 attack and 22 max_health. max_health is
    // checked because damage does not lower it. The references returned by add() are still used
    // after more units have been added, so adding must not move the units already there.
    Unit& att = a.add(kFriendly, "Selfish");
    a.combat().do_attack(att, a.add(kEnemy, "Punching Bag"), kFriendly);
    EXPECT_EQ(att.atk, 3);
    EXPECT_EQ(att.max_health, 22);
  }
  {
    // The tribe buff includes the attacker when it has the tribe.
    Arena a(k);
    Unit& att = a.add(kFriendly, "Drummer");
    Unit& pal = a.add(kFriendly, "Pirate Pal");
    Unit& beast = a.add(kFriendly, "Beast Pal");
    a.combat().do_attack(att, a.add(kEnemy, "Punching Bag"), kFriendly);
    // Drummer goes from 2 to 3 and the Pirate from 1 to 2; the Beast keeps its 1.
    EXPECT_EQ(att.atk, 3);
    EXPECT_EQ(pal.atk, 2);
    EXPECT_EQ(beast.atk, 1);
  }
  {
    // A triggered target stays in place and alive; a reborn target also yields a copy. On a
    // board that fills up, the extra units are dropped.
    Arena a(k);
    // Caller, the target and three Beasts make five living units. The reborn copy is the sixth and
    // lands at index 5, the right-hand end, while the target keeps index 1.
    Unit& att = a.add(kFriendly, "Caller");
    Unit& target = a.add(kFriendly, "Rebirth Rattle");
    for (int i = 0; i < 3; ++i) a.add(kFriendly, "Beast Pal");
    a.combat().do_attack(att, a.add(kEnemy, "Punching Bag"), kFriendly);
    EXPECT_FALSE(target.dead);
    EXPECT_EQ(a.board(kFriendly).units[1].name, target.name);
    EXPECT_EQ(a.board(kFriendly).living_count(), 6);
    EXPECT_EQ(*a.board(kFriendly).units[5].name, "Rebirth Rattle");
    // The copy is marked as having used its reborn, so it will not come back a second time.
    EXPECT_TRUE(a.board(kFriendly).units[5].reborn_used);

    // Six living: the Bonehead counts as dead while its deathrattle makes two Skeletons, and
    // only one of them fits once it stands again.
    Arena b(k);
    Unit& caller = b.add(kFriendly, "Caller");
    b.add(kFriendly, "Harmless Bonehead");
    for (int i = 0; i < 4; ++i) b.add(kFriendly, "Beast Pal");
    b.combat().do_attack(caller, b.add(kEnemy, "Punching Bag"), kFriendly);
    // size counts dead units too, so 7 here means that the second Skeleton never entered the
    // board, not that it entered and died.
    EXPECT_EQ(b.board(kFriendly).size, 7);
    EXPECT_EQ(b.board(kFriendly).living_count(), 7);
  }
  {
    // An attacker that dies in its attack sets off nothing.
    Arena a(k);
    Unit& att = a.add(kFriendly, "Spawner");
    // With 1 health against 5 attack the attacker dies in the exchange. Had its Rally still fired,
    // an Imp would have made size 2; the 1 that is left is the dead attacker in its slot.
    att.health = 1;
    Unit& bag = a.add(kEnemy, "Punching Bag");
    bag.atk = 5;
    a.combat().do_attack(att, bag, kFriendly);
    EXPECT_EQ(a.board(kFriendly).size, 1);
  }
}

TEST(Rally, RandomFriendIsUniform) {
  // Seed 11, 3000 Rally draws over three friends: each should get about 1000; a count outside
  // 850..1150 (over 5 standard deviations) would mean a skewed draw.
  auto k = rally_knowledge();
  Arena a(k, 11);
  Unit& att = a.add(kFriendly, "Giver");
  Unit* pals[3] = {&a.add(kFriendly, "Beast Pal"), &a.add(kFriendly, "Beast Pal"),
                   &a.add(kFriendly, "Beast Pal")};
  // Rally is called directly, without an attack, so the draws are not mixed with damage or deaths
  // and the attacker lasts through all 3000.
  for (int i = 0; i < 3000; ++i) a.combat().resolve_rally_on_attack(att, kFriendly);
  for (Unit* p : pals) {
    // Each hit adds 2 attack to a starting 1, so a friend drawn 1000 times ends at 2001, and (2001
    // - 1) / 2 gives the 1000 back.
    const int hits = (p->atk - 1) / 2;
    EXPECT_GT(hits, 850);
    EXPECT_LT(hits, 1150);
  }
}

// Everything but the Kodo is 1/1, so an attack above 1 after start of combat is the buff plus one.
json soc_cards() {
  return json::array({
      card("Prized Promo-Drake", "Dragon", 1, 1),
      card("Fire-forged Evoker", "Dragon", 1, 1),
      card("Amber Guardian", "Dragon", 1, 1),
      card("Plain Dragon Buffer", "Dragon", 1, 1),
      card("Flame Buffer", "Elemental", 1, 1),
      card("Ultraviolet Ascendant", "Elemental", 1, 1),
      card("Roarer", "Beast", 1, 1),
      card("Choral Mrrrglr", "Murloc", 1, 1),
      card("Generic Thing", "Murloc", 1, 1),
      card("Stitched Salvager", "Undead", 1, 1),
      card("Flighty Scout", "Murloc", 1, 1),
      card("Shape", "Neutral", 1, 1),
      card("Whelp", "Dragon", 1, 1),
      card("Spark", "Elemental", 1, 1),
      card("Cub", "Beast", 1, 1),
      card("Stalwart Kodo", "Beast", 16, 32),
  });
}

CombatKnowledge soc_knowledge() {
  CombatKnowledge::Documents d;
  auto t = [](const char* type) { return json{{"effect_type", type}}; };
  // Several cards share one effect type and still give different amounts: among the Dragon buffers
  // Promo-Drake gives 4, Evoker 5, Amber Guardian 2 and the plain one 3. The amount therefore
  // hangs on the name as well as the type. Stalwart Kodo is absent here because its effect does
  // not need an entry.
  d.soc = {{"Prized Promo-Drake", t("buff_dragons")},
           {"Fire-forged Evoker", t("buff_dragons")},
           {"Amber Guardian", t("buff_dragons")},
           {"Plain Dragon Buffer", t("buff_dragons")},
           {"Flame Buffer", t("buff_elementals")},
           {"Ultraviolet Ascendant", t("buff_elementals")},
           {"Roarer", t("buff_beasts")},
           {"Choral Mrrrglr", t("buff_generic")},
           {"Generic Thing", t("buff_generic")},
           {"Stitched Salvager", t("summon")},
           {"Flighty Scout", t("summon")},
           {"Shape", t("transform")}};
  return knowledge(soc_cards(), d);
}

struct SocCase {
  std::vector<std::string> board;
  std::vector<std::string> log;
  std::vector<int> atk;  // attack of every unit after start of combat
};

TEST(StartOfCombat, EveryEffect) {
  auto k = soc_knowledge();
  // The boards differ in whether a carrier counts itself. Promo-Drake and Roarer are among the
  // units they buff, so Promo-Drake beside one Whelp reports 2 Dragons and both stand at 5.
  // Evoker, the plain Dragon buffer and the Elemental buffers leave themselves out: Evoker with
  // two Whelps also reports 2, but stays at 1 while they reach 6.
  SocCase cases[] = {
      {{"Whelp", "Cub"}, {}, {1, 1}},
      {{"Prized Promo-Drake", "Whelp", "Cub"},
       {"-- Start of Combat --", "  SoC: Prized Promo-Drake +4/+4 to 2 Dragon(s)"},
       {5, 5, 1}},
      {{"Fire-forged Evoker", "Whelp", "Whelp"},
       {"-- Start of Combat --", "  SoC: Fire-forged Evoker +5/+5 to 2 Dragon(s)"},
       {1, 6, 6}},
      {{"Whelp", "Amber Guardian", "Whelp", "Whelp"},
       {"-- Start of Combat --", "  SoC: Amber Guardian +2/+2 to 3 Dragon(s)"},
       {3, 1, 1, 1}},
      {{"Plain Dragon Buffer", "Whelp"},
       {"-- Start of Combat --", "  SoC: Plain Dragon Buffer +3/+3 to 1 Dragon(s)"},
       {1, 4}},
      {{"Flame Buffer", "Spark", "Whelp"},
       {"-- Start of Combat --", "  SoC: Flame Buffer +4/+4 to 1 other Elemental(s)"},
       {1, 5, 1}},
      {{"Ultraviolet Ascendant", "Spark"},
       {"-- Start of Combat --", "  SoC: Ultraviolet Ascendant +4/+4 to 1 other Elemental(s)"},
       {1, 5}},
      {{"Roarer", "Cub", "Whelp"},
       {"-- Start of Combat --", "  SoC: Roarer +1 Atk to 2 Beast(s)"},
       {2, 2, 1}},
      {{"Generic Thing"}, {"-- Start of Combat --"}, {1}},
      {{"Flighty Scout"},
       {"-- Start of Combat --",
        "  SoC: Flighty Scout on board - no effect (Flighty needs hand position)"},
       {1}},
      {{"Shape"},
       {"-- Start of Combat --", "  SoC: Shape - Duos transform effect (manual handling needed)"},
       {1}},
      {{"Stitched Salvager", "Cub"},
       {"-- Start of Combat --", "  SoC: Stitched Salvager - no left neighbor to consume"},
       {1, 1}},
      {{"Cub", "Stitched Salvager", "Stitched Salvager"},
       {"-- Start of Combat --",
        "  SoC: Stitched Salvager destroyed Cub (will summon copy on death)",
        "  SoC: Stitched Salvager - no left neighbor to consume"},
       {1, 1, 1}},
      {{"Stalwart Kodo"}, {"-- Start of Combat --"}, {16}},
  };
  for (const auto& c : cases) {
    Arena a(k);
    for (const auto& n : c.board) a.add(kFriendly, n);
    // Just the friendly side is resolved, with an empty enemy board and a hand total of nothing,
    // so the log holds this side's lines alone.
    a.combat().resolve_start_of_combat(kFriendly, {});
    // The whole log is compared, so the heading is tested too: a board without a start-of-combat
    // card logs nothing, while a Kodo brings up the heading with no line of its own.
    EXPECT_EQ(a.log, c.log) << c.board[0];
    std::vector<int> atk;
    atk.reserve(a.board(kFriendly).size);
    // Walks every slot, including units that start of combat has destroyed. The Cub eaten by the
    // Stitched Salvager still appears with its attack of 1, because it is not taken off the board
    // at this point.
    for (int i = 0; i < a.board(kFriendly).size; ++i)
      atk.push_back(a.board(kFriendly).units[i].atk);
    EXPECT_EQ(atk, c.atk) << c.board[0];
  }
}

TEST(StartOfCombat, AmberGuardianShieldsTheFirstDragonAndNoCarrierLeavesNoBudget) {
  auto k = soc_knowledge();
  Arena a(k);
  Unit& first = a.add(kFriendly, "Whelp");
  a.add(kFriendly, "Amber Guardian");
  Unit& second = a.add(kFriendly, "Whelp");
  a.combat().resolve_start_of_combat(kFriendly, {});
  // A Whelp stands on either side of the Guardian, so the shield must go to the leftmost Dragon
  // and not to the nearest or to both. Its 1 health plus 2 gives the 3 below.
  EXPECT_TRUE(first.divine_shield);
  EXPECT_EQ(first.max_health, 3);
  EXPECT_FALSE(second.divine_shield);
  // No Kodo is on the board, so the budget must be left at zero by start of combat.
  EXPECT_EQ(a.combat().kodo_budget(kFriendly), 0);
}

TEST(StartOfCombat, ChoralTakesTheHandsStats) {
  auto k = soc_knowledge();
  const std::vector<std::string> kodos = {"Stalwart Kodo", "Stalwart Kodo"};
  struct Case {
    const std::vector<std::string>* hand;
    int atk, health;
    std::string line;
  } cases[] = {
      {nullptr, 1, 1, "  SoC: Choral Mrrrglr gained +0/+0 from 0 hand minion(s)"},
      {&kodos, 33, 65, "  SoC: Choral Mrrrglr gained +32/+64 from 2 hand minion(s)"},
  };
  for (const auto& c : cases) {
    Arena a(k);
    Unit& choral = a.add(kFriendly, "Choral Mrrrglr");
    // The hand is summed beforehand and passed in as a total. A null hand is allowed and sums to
    // zero, which still logs a line with +0/+0.
    a.combat().resolve_start_of_combat(kFriendly, _hand_stat_total(k, c.hand));
    EXPECT_EQ(choral.atk, c.atk);
    EXPECT_EQ(choral.health, c.health);
    EXPECT_TRUE(a.logged(c.line));
  }
}

TEST(StartOfCombat, EatenUnitDiesAfterTheFirstAttackWhicheverSideMadeIt) {
  auto k = knowledge(json::array({card("Stitched Salvager", "Undead", 1, 50),
                                  card("Rebirth", "Beast", 2, 2, {{"reborn", true}}),
                                  card("Wall", "Beast", 1, 100)}),
                     [] {
                       // The documents are built in a lambda that is called on the spot, since soc
                       // has to be assigned before the object can be passed as an argument.
                       CombatKnowledge::Documents d;
                       d.soc = {{"Stitched Salvager", {{"effect_type", "summon"}}}};
                       return d;
                     }());
  // The draw decides which side attacks first, so the order of events is checked under several
  // seeds.
  for (uint64_t seed : {1, 2, 3, 4}) {
    Rng rng(seed);
    // Rebirth stands directly left of the Salvager and is eaten at start of combat. The Wall's
    // single point of attack would leave a 2-health unit alive, so a reborn line this early must
    // come from the eating and not from damage. The Salvager's 50 health and the Wall's 100 keep
    // the fight going past the first round.
    auto r = simulate_combat(k, {"Rebirth", "Stitched Salvager"}, {"Wall"}, nullptr, nullptr, rng);
    auto round1 = std::find(r.replay.begin(), r.replay.end(), "-- Round 1 --");
    auto reborn = std::find(r.replay.begin(), r.replay.end(), "  Reborn: Rebirth at 1 hp.");
    auto round2 = std::find(r.replay.begin(), r.replay.end(), "-- Round 2 --");
    // Checked first because a missing line would give end(), which lies after round 1 and would
    // slip through the next comparison.
    ASSERT_NE(reborn, r.replay.end());
    EXPECT_LT(round1, reborn);
    EXPECT_LT(reborn, round2);
  }
}

}  // namespace
}  // namespace combat_engine::test
