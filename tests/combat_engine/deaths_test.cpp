// Death processing: Titus repeats, reborn, each built-in deathrattle, the 7-unit limit with
// blocked summons, avenge, rest-of-combat buffs and the Stalwart Kodo grant.
#include <gtest/gtest.h>

#include "combat_fixture.h"

namespace combat_engine::test {
namespace {

// Shared card records for most tests below. The stats matter: expected values such as Cub's 7 (1 +
// 6) or Crasher's 4 remaining health (10 - 6) are worked out from them, so changing a record here
// shifts assertions in several tests. Avenge thresholds and the three gates are not here; they
// come from with_gates().
json death_cards() {
  return json::array({
      card("Leeroy the Reckless", "Neutral", 6, 2, {{"deathrattle", true}}),
      card("Titus Rivendare", "Neutral", 1, 7),
      card("Cadaver Caretaker", "Undead", 3, 3, {{"deathrattle", true}}),
      card("Harmless Bonehead", "Undead", 1, 2, {{"deathrattle", true}}),
      card("Skeleton", "Undead", 5, 5, {{"taunt", true}}),
      card("Scarlet Skull", "Undead", 2, 1, {{"deathrattle", true}, {"reborn", true}}),
      card("Tunnel Blaster", "Neutral", 3, 7, {{"deathrattle", true}}),
      card("Kangor's Apprentice", "Mech", 3, 6, {{"deathrattle", true}}),
      card("Shield Bot", "Mech", 2, 2, {{"divine_shield", true}}),
      card("Plain Bot", "Mech", 1, 1),
      card("Goldrinn, the Great Wolf", "Beast", 4, 4, {{"deathrattle", true}}),
      card("Ship Master Eudora", "Pirate", 10, 5, {{"deathrattle", true}}),
      card("Eternal Summoner", "Undead", 8, 1, {{"deathrattle", true}}),
      card("Eternal Knight", "Undead", 4, 1),
      card("Cub", "Beast", 1, 1),
      card("Rebirth", "Beast", 4, 4, {{"reborn", true}, {"divine_shield", true}}),
      card("Filler", "Murloc", 1, 1),
      card("Catacomb Crasher", "Undead", 4, 10),
      card("Stalwart Kodo", "Beast", 16, 32),
      card("Bristlebach", "Quilboar", 5, 5),
      card("Boar", "Quilboar", 1, 1),
      card("Skeletal Strafer", "Undead", 4, 3),
      card("P-0UL-TR-0N", "Mech", 4, 4),
      card("Grave Narrator", "Undead", 2, 2),
      card("Stitched Salvager", "Undead", 3, 4, {{"deathrattle", true}}),
  });
}

// Adds the documents the bare card list lacks: the three deathrattle gates and the avenge
// thresholds. Tests take this as a base and add their own entries on top. It may name cards that a
// test's smaller card list leaves out, as the two tests with their own short lists do.
CombatKnowledge::Documents with_gates() {
  CombatKnowledge::Documents d;
  d.stat_overrides = gates();
  // A threshold is the number of friendly deaths at which the effect fires. Zero is a special
  // case: Catacomb Crasher then has no avenge at all, and it reacts to blocked summons instead.
  d.avenge = {{"Bristlebach", {{"threshold", 2}}},
              {"Skeletal Strafer", {{"threshold", 3}}},
              {"P-0UL-TR-0N", {{"threshold", 1}}},
              {"Grave Narrator", {{"threshold", 1}}},
              {"Catacomb Crasher", {{"threshold", 0}}}};
  return d;
}

// Built once on first use and kept for the whole run. Arena stores only a reference to its
// knowledge, so the object has to outlive each Arena made from it; a static local ensures that.
const CombatKnowledge& gated() {
  static const CombatKnowledge k = knowledge(death_cards(), with_gates());
  return k;
}
// The same cards with no documents, so the data-gated deathrattles stay off even where the card
// record itself says deathrattle.
const CombatKnowledge& ungated() {
  static const CombatKnowledge k = knowledge(death_cards());
  return k;
}

// Only marks the unit dead. Its health is left alone and nothing is triggered until process_deaths
// runs for that side, so several units killed before one call die as a single batch.
void kill(Unit& u) { u.dead = true; }

TEST(Deaths, LeeroyDestroysItsLivingKillerThroughAShieldAndOnlyOnce) {
  Arena a(gated());
  // With a living Titus the revenge runs twice. The second run finds the killer already dead,
  // which is why the log line is expected exactly once.
  a.add(kFriendly, "Titus Rivendare");
  Unit& leeroy = a.add(kFriendly, "Leeroy the Reckless");
  Unit& killer = a.add(kEnemy, "Shield Bot");
  // The revenge needs to know who struck the blow. A real attack would record it, but here no
  // attack happens, so the test sets it before the deaths are processed.
  leeroy.killed_by = &killer;
  kill(leeroy);
  a.combat().process_deaths(kFriendly);
  EXPECT_TRUE(killer.dead);
  EXPECT_EQ(a.count_logged("  Leeroy revenge: destroyed Shield Bot."), 1);

  Arena b(gated());
  Unit& l2 = b.add(kFriendly, "Leeroy the Reckless");
  Unit& k2 = b.add(kEnemy, "Plain Bot");
  l2.killed_by = &k2;
  kill(l2);
  kill(k2);  // died in the same exchange
  b.combat().process_deaths(kFriendly);
  EXPECT_FALSE(b.logged("  Leeroy revenge: destroyed Plain Bot."));
}

TEST(Deaths, TitusRepeatsDeathrattlesUpToThreeTimes) {
  // The expected count is 1 plus 1 for each plain Titus and 2 for each golden one, capped at 3.
  // One golden Titus gives 1 + 2 = 3, and three plain ones would give 4 but stop at 3.
  struct Case {
    int titus, golden_titus, count;
  } cases[] = {{0, 0, 1}, {1, 0, 2}, {2, 0, 3}, {0, 1, 3}, {3, 0, 3}};
  for (const auto& c : cases) {
    Arena a(gated());
    for (int i = 0; i < c.titus; ++i) a.add(kFriendly, "Titus Rivendare");
    for (int i = 0; i < c.golden_titus; ++i) a.add(kFriendly, "Titus Rivendare", true);
    EXPECT_EQ(a.combat()._titus_dr_triggers(kFriendly), c.count);
  }
  Arena a(gated());
  a.add(kFriendly, "Titus Rivendare");
  kill(a.add(kFriendly, "Cadaver Caretaker"));
  a.combat().process_deaths(kFriendly);
  EXPECT_EQ(a.log, (std::vector<std::string>{"  Caretaker: summon 3 skeletons.",
                                             "  Caretaker: summon 3 skeletons (Titus x2)."}));
  // Titus and six Skeletons: the 7-unit limit.
  EXPECT_EQ(a.names(kFriendly).size(), 7u);
  // Dead units keep their slot on the board. Titus is at 0 and the dead Caretaker at 1, so the six
  // Skeletons fill 2 to 7: eight slots in use, but only seven living units, which is what the
  // limit counts.
  for (int i = 2; i < 8; ++i) {
    const Unit& s = a.board(kFriendly).units[i];
    EXPECT_EQ(*s.name, "Skeleton");
    EXPECT_EQ(s.atk, 1);  // forced to 1/1, keywords kept
    EXPECT_EQ(s.max_health, 1);
    EXPECT_TRUE(s.taunt);
  }
}

TEST(Deaths, TitusDyingInTheSameBatchDoesNotRepeat) {
  Arena a(gated());
  // Both units are already dead when processing starts, and only a living Titus adds repeats, so
  // Bonehead fires once although Titus stands before it on the board.
  kill(a.add(kFriendly, "Titus Rivendare"));
  kill(a.add(kFriendly, "Harmless Bonehead"));
  a.combat().process_deaths(kFriendly);
  EXPECT_EQ(a.log, (std::vector<std::string>{"  Bonehead: summon 2 skeletons."}));
}

TEST(Deaths, GoldrinnNeedsItsGateAndBuffsLaterBeasts) {
  Arena off(ungated());
  off.add(kFriendly, "Cub");
  kill(off.add(kFriendly, "Goldrinn, the Great Wolf"));
  off.combat().process_deaths(kFriendly);
  EXPECT_TRUE(off.log.empty());
  EXPECT_EQ(off.board(kFriendly).units[0].atk, 1);

  Arena on(gated());
  Unit& cub = on.add(kFriendly, "Cub");
  Unit& filler = on.add(kFriendly, "Filler");
  kill(on.add(kFriendly, "Goldrinn, the Great Wolf"));
  on.combat().process_deaths(kFriendly);
  // 1 + 6 = 7 for the Cub. The log speaks of one Beast because the dead Goldrinn, a Beast itself,
  // is not counted, and Filler is a Murloc.
  EXPECT_EQ(cub.atk, 7);
  EXPECT_EQ(cub.max_health, 7);
  EXPECT_EQ(filler.atk, 1);
  EXPECT_TRUE(on.logged("  Goldrinn DR: +6/+6 to 1 Beasts (rest of combat)."));
  // A Beast placed later by the death pipeline (a reborn copy) gets the buff; a Skeleton does not.
  kill(on.add(kFriendly, "Rebirth"));
  kill(on.add(kFriendly, "Harmless Bonehead"));
  on.combat().process_deaths(kFriendly);
  bool saw_copy = false;
  for (int i = 0; i < on.board(kFriendly).size; ++i) {
    const Unit& u = on.board(kFriendly).units[i];
    // The original Rebirth stays on the board as a dead unit with the same name as its copy.
    // Without this skip the stat checks would also run on the corpse.
    if (u.dead) continue;
    if (*u.name == "Rebirth") {
      saw_copy = true;
      EXPECT_EQ(u.atk, 10);
      // A reborn copy arrives at 1 health, and the buff then adds 6, giving 7. Its attack is the
      // base 4 plus 6. The buff must therefore come after the health is set to 1.
      EXPECT_EQ(u.health, 7);
    }
    if (*u.name == "Skeleton") {
      EXPECT_EQ(u.atk, 1);
    }
  }
  EXPECT_TRUE(saw_copy);
  EXPECT_TRUE(on.logged("  Goldrinn rest-of-combat buff applied to Rebirth: +6/+6"));
  // A golden Goldrinn gives +12/+12, and each Titus repeat registers one more buff.
  Arena g(gated());
  g.add(kFriendly, "Titus Rivendare");
  Unit& cub2 = g.add(kFriendly, "Cub");
  kill(g.add(kFriendly, "Goldrinn, the Great Wolf", true));
  g.combat().process_deaths(kFriendly);
  // Titus makes the deathrattle run twice at +12 each: 1 + 12 + 12 = 25. The two registered buffs
  // would both apply to a Beast placed later.
  EXPECT_EQ(cub2.atk, 25);
  EXPECT_EQ(g.combat().buff_count(kFriendly), 2);
}

TEST(Deaths, RestOfCombatBuffFollowsBeastsPlacedLater) {
  auto k = knowledge(json::array({card("Goldrinn, the Great Wolf", "Beast", 4, 4),
                                  card("Pup Maker", "Beast", 1, 1), card("Cub", "Beast", 1, 1)}),
                     with_gates());
  Arena a(k);
  kill(a.add(kFriendly, "Goldrinn, the Great Wolf"));
  a.combat().process_deaths(kFriendly);
  ASSERT_EQ(a.combat().buff_count(kFriendly), 1);
  // A unit that arrives afterwards (here a reborn-style append by hand) gets the buff on the
  // next application, once.
  Unit& cub = *a.board(kFriendly).append(make_unit(*k.find("Cub")));
  // Called twice on purpose: a unit must remember which buffs it already has. If the second call
  // applied the buff again, the attack would be 13 rather than 7.
  a.combat()._apply_rest_of_combat_buffs(kFriendly, true);
  a.combat()._apply_rest_of_combat_buffs(kFriendly, true);
  EXPECT_EQ(cub.atk, 7);
  EXPECT_EQ(a.count_logged("  Goldrinn rest-of-combat buff applied to Cub: +6/+6"), 1);
}

TEST(Deaths, RebornComesBackOnceAtOneHealthWithBaseStats) {
  Arena a(gated());
  Unit& r = a.add(kFriendly, "Rebirth", true);
  kill(r);
  a.combat().process_deaths(kFriendly);
  // Slot 0 holds the dead original and slot 1 the copy. The size is still 2 after the copy dies,
  // since the corpse stays and no second copy is made.
  ASSERT_EQ(a.board(kFriendly).size, 2);
  Unit& copy = a.board(kFriendly).units[1];
  EXPECT_EQ(copy.atk, 4);  // not golden
  EXPECT_FALSE(copy.golden);
  EXPECT_EQ(copy.health, 1);
  EXPECT_EQ(copy.max_health, 1);
  EXPECT_FALSE(copy.divine_shield);
  EXPECT_TRUE(copy.reborn_used);
  EXPECT_TRUE(a.logged("  Reborn: Rebirth at 1 hp."));
  kill(copy);
  a.combat().process_deaths(kFriendly);
  EXPECT_EQ(a.board(kFriendly).size, 2);

  // Scarlet Skull refires on its reborn copy's death; a plain deathrattle would not.
  Arena s(gated());
  // A living Undead that collects the buff from both deaths: attack 3 + 1 + 1 = 5 and maximum
  // health 3 + 2 + 2 = 7.
  Unit& undead = s.add(kFriendly, "Cadaver Caretaker");
  undead.dead = false;
  kill(s.add(kFriendly, "Scarlet Skull"));
  s.combat().process_deaths(kFriendly);
  // Slot 0 is the Caretaker, 1 the dead Skull and 2 its reborn copy. The reference must be taken
  // after the first processing, because the copy does not exist before it.
  Unit& skull_copy = s.board(kFriendly).units[2];
  kill(skull_copy);
  s.combat().process_deaths(kFriendly);
  EXPECT_EQ(s.count_logged("  Scarlet Skull DR: +1/+2 to Undead."), 2);
  EXPECT_EQ(undead.atk, 5);
  EXPECT_EQ(undead.max_health, 7);
}

TEST(Deaths, SecondDeathsRefireOnlyForTheListedCards) {
  auto k = knowledge(json::array({card("Cadaver Caretaker", "Undead", 1, 1),
                                  card("Harmless Bonehead", "Undead", 1, 1),
                                  card("Skeleton", "Undead", 1, 1), card("Other", "Beast", 1, 1)}));
  Arena a(k);
  Unit& c = a.add(kFriendly, "Cadaver Caretaker");
  // Setting the flag by hand makes this death count as that of a reborn copy, without first
  // running a whole reborn cycle.
  c.reborn_used = true;
  kill(c);
  a.combat().process_deaths(kFriendly);
  EXPECT_TRUE(a.logged("  Caretaker: summon 3 skeletons."));
}

TEST(Deaths, BlockedSummonsFeedCatacombCrasher) {
  // Five living units; two reborn units with a one-token deathrattle die together. The first's
  // reborn copy and token are placed, the second's token is never made (no room), and its reborn
  // copy is dropped as a blocked summon.
  auto k = knowledge(
      json::array({card("Eternal Summoner", "Undead", 8, 1, {{"reborn", true}}),
                   card("Eternal Knight", "Undead", 4, 1),
                   card("Catacomb Crasher", "Undead", 4, 10), card("Filler", "Murloc", 1, 1)}),
      with_gates());
  Arena a(k);
  a.add(kFriendly, "Catacomb Crasher");
  a.add(kFriendly, "Catacomb Crasher");
  for (int i = 0; i < 3; ++i) a.add(kFriendly, "Filler");
  kill(a.add(kFriendly, "Eternal Summoner"));
  kill(a.add(kFriendly, "Eternal Summoner"));
  a.combat().process_deaths(kFriendly);
  EXPECT_EQ(a.names(kFriendly),
            (std::vector<std::string>{"Catacomb Crasher", "Catacomb Crasher", "Filler", "Filler",
                                      "Filler", "Eternal Summoner", "Eternal Knight"}));
  EXPECT_EQ(a.count_logged("  Eternal Summoner DR: summon Eternal Knight."), 1);
  // One blocked summon feeds each living Crasher once, so two Crashers give two log lines, and
  // each goes from 4/10 to 5/11. A deathrattle that finds no room logs nothing and does not count
  // as a blocked summon here.
  EXPECT_EQ(a.count_logged("  Catacomb Crasher: +1/+1 (blocked summon)."), 2);
  EXPECT_EQ(a.board(kFriendly).units[0].atk, 5);
  EXPECT_EQ(a.board(kFriendly).units[0].max_health, 11);
}

TEST(Deaths, TunnelBlasterHitsTheWholeOtherBoard) {
  Arena a(gated());
  kill(a.add(kFriendly, "Tunnel Blaster", true));
  Unit& e1 = a.add(kEnemy, "Catacomb Crasher");
  Unit& e2 = a.add(kEnemy, "Shield Bot");
  a.combat().process_deaths(kFriendly);
  // The golden Blaster deals 6, so Crasher drops from 10 to 4. Shield Bot has only 2 health and
  // survives because its shield takes the whole hit.
  EXPECT_EQ(e1.health, 4);
  EXPECT_FALSE(e2.divine_shield);
  EXPECT_TRUE(a.logged("  TB blast: Catacomb Crasher took 6 (4 hp left)."));
  EXPECT_TRUE(a.logged("  TB blast: Shield Bot divine shield popped."));
  EXPECT_EQ(a.combat().death_count(kEnemy), 0);  // the other board waits for its own turn
}

TEST(Deaths, KangorsApprenticeCopiesTheFirstTwoDeadMechs) {
  Arena a(gated());
  kill(a.add(kFriendly, "Kangor's Apprentice"));
  a.combat().process_deaths(kFriendly);
  // Kangor's is a Mech and has just died, yet it does not count itself, so alone it has nothing to
  // copy.
  EXPECT_TRUE(a.logged("  Kangor's: summon 0 mech copies."));

  Arena b(gated());
  kill(b.add(kFriendly, "Shield Bot"));
  kill(b.add(kFriendly, "Kangor's Apprentice"));
  kill(b.add(kFriendly, "Plain Bot"));
  kill(b.add(kFriendly, "Plain Bot"));
  b.combat().process_deaths(kFriendly);
  // Of the four dead Mechs, Kangor's skips itself and takes the first two others. Plain Bot stands
  // after it on the board and is still copied, so the whole batch must be recorded before the
  // deathrattle resolves.
  EXPECT_EQ(b.names(kFriendly), (std::vector<std::string>{"Shield Bot", "Plain Bot"}));
  // The four corpses hold slots 0 to 3, so the Shield Bot copy is at 4. It comes back without its
  // card's shield.
  EXPECT_FALSE(b.board(kFriendly).units[4].divine_shield);
  EXPECT_TRUE(b.logged("  Kangor's: summon 2 mech copies."));
}

TEST(Deaths, EudoraBuffsEveryLivingFriend) {
  Arena a(gated());
  Unit& f = a.add(kFriendly, "Filler");
  kill(a.add(kFriendly, "Ship Master Eudora", true));
  a.combat().process_deaths(kFriendly);
  EXPECT_EQ(f.atk, 17);
  EXPECT_TRUE(a.logged("  Eudora DR: +16/+16 to 1 minions."));
}

TEST(Deaths, StitchedSalvagerBringsBackWhatItAte) {
  CombatKnowledge::Documents d = with_gates();
  d.soc = {{"Stitched Salvager", {{"effect_type", "summon"}}}};
  auto k = knowledge(death_cards(), d);
  Arena a(k);
  a.add(kFriendly, "Cub");
  Unit& s = a.add(kFriendly, "Stitched Salvager");
  // Start of combat must run before the Salvager dies, because that is when it eats the Cub and
  // remembers it. The Cub is only marked dead at this point and is counted by the next
  // process_deaths.
  a.combat().resolve_start_of_combat(kFriendly, {});
  EXPECT_TRUE(a.board(kFriendly).units[0].dead);
  a.combat().process_deaths(kFriendly);  // the eaten Cub counts as a death
  EXPECT_EQ(a.combat().death_count(kFriendly), 1);
  kill(s);
  a.combat().process_deaths(kFriendly);
  EXPECT_TRUE(a.logged("  Stitched Salvager DR: summon copy of Cub."));
  EXPECT_EQ(a.names(kFriendly), (std::vector<std::string>{"Cub"}));
}

TEST(Avenge, FiresOnceAtItsExactThreshold) {
  Arena a(gated());
  Unit& strafer = a.add(kFriendly, "Skeletal Strafer");
  Unit& f = a.add(kFriendly, "Filler");
  // One death per round: the effect fires in round three, when the count equals 3, and stays quiet
  // in round four. A "three or more" test would fire twice and leave Strafer at 6 attack instead
  // of 5.
  for (int round = 0; round < 4; ++round) {
    kill(a.add(kFriendly, "Cub"));
    a.combat().process_deaths(kFriendly);
  }
  EXPECT_EQ(a.count_logged("  \u2605 AVENGE(3) triggered: Skeletal Strafer!"), 1);
  EXPECT_EQ(a.count_logged("    Skeletal Strafer: +1/+1 to all minions."), 1);
  EXPECT_EQ(strafer.atk, 5);
  EXPECT_EQ(f.atk, 2);
}

TEST(Avenge, LogOnlyCardsAndThresholdZero) {
  CombatKnowledge::Documents d = with_gates();
  // This card is not in death_cards(), so add() can find it only if an avenge entry by itself is
  // enough to create a profile.
  d.avenge["Eternal Tycoon"] = {{"threshold", 1}};
  d.avenge["Filler"] = {{"threshold", 1}};  // an avenge entry without a built-in effect
  d.avenge["Catacomb Crasher"] = {{"threshold", 0}};
  auto k = knowledge(death_cards(), d);
  Arena a(k);
  a.add(kFriendly, "Grave Narrator");
  a.add(kFriendly, "Eternal Tycoon");
  a.add(kFriendly, "Filler");
  a.add(kFriendly, "Catacomb Crasher");
  kill(a.add(kFriendly, "Cub"));
  a.combat().process_deaths(kFriendly);
  // The full log is compared, so this also fixes the order, which follows the board from left to
  // right, and shows that Filler gets its trigger line with no effect after it.
  EXPECT_EQ(a.log, (std::vector<std::string>{
                       "  \u2605 AVENGE(1) triggered: Grave Narrator!",
                       "    Grave Narrator: teammate gets random minion.",
                       "  \u2605 AVENGE(1) triggered: Eternal Tycoon!",
                       "    Eternal Tycoon: summons Eternal Knight that attacks.",
                       "  \u2605 AVENGE(1) triggered: Filler!",
                   }));
  EXPECT_FALSE(k.find("Catacomb Crasher")->avenges);
}

TEST(Deaths, ClosedGatesLeaveEudoraAndSummonerSilent) {
  Arena a(ungated());
  Unit& f = a.add(kFriendly, "Filler");
  // Both cards carry the deathrattle flag in their records, so the silence comes from the missing
  // gates alone.
  kill(a.add(kFriendly, "Ship Master Eudora"));
  kill(a.add(kFriendly, "Eternal Summoner"));
  a.combat().process_deaths(kFriendly);
  EXPECT_TRUE(a.log.empty());
  EXPECT_EQ(f.atk, 1);
  EXPECT_EQ(a.names(kFriendly), (std::vector<std::string>{"Filler"}));
}

TEST(Avenge, BristlebachBuffsOnlyItsOwnQuilboars) {
  Arena a(gated());
  a.add(kFriendly, "Bristlebach");
  Unit& boar = a.add(kFriendly, "Boar");
  Unit& enemy_boar = a.add(kEnemy, "Boar");
  kill(a.add(kFriendly, "Cub"));
  kill(a.add(kFriendly, "Cub"));
  a.combat().process_deaths(kFriendly);
  // Two deaths in one batch reach the threshold of 2. Bristlebach is a Quilboar and counts among
  // the two that receive gems; the Boar goes from 1 to 3.
  EXPECT_EQ(boar.atk, 3);
  EXPECT_EQ(enemy_boar.atk, 1);
  EXPECT_TRUE(a.logged("    Bristlebach: 2 Blood Gems on 2 Quilboar(s) (+2/+2 each)."));
}

TEST(Avenge, PoultronShieldsItselfAndAttacks) {
  Arena a(gated());
  Unit& p = a.add(kFriendly, "P-0UL-TR-0N");
  // The only enemy, so the immediate attack has a certain target whatever the generator draws.
  Unit& target = a.add(kEnemy, "Plain Bot");
  kill(a.add(kFriendly, "Cub"));
  a.combat().process_deaths(kFriendly);
  EXPECT_TRUE(a.logged("    P-0UL-TR-0N: Divine Shield + immediate attack on Plain Bot!"));
  EXPECT_TRUE(a.logged("P-0UL-TR-0N (4/4) -> Plain Bot (1/1)"));
  EXPECT_TRUE(target.dead);
  // The new shield takes the killed target's counter.
  EXPECT_FALSE(p.divine_shield);
  // The 1-attack counter is absorbed by the shield, so health stays at 4. This holds only if the
  // shield is given before the attack starts.
  EXPECT_EQ(p.health, 4);
  EXPECT_TRUE(a.logged("  Counter: P-0UL-TR-0N divine shield popped."));
  EXPECT_FALSE(target.processed);  // its own board's processing deals with it
  EXPECT_TRUE(a.logged("    Grave Narrator: teammate gets random minion.") == false);

  Arena b(gated());
  b.add(kFriendly, "P-0UL-TR-0N");
  kill(b.add(kFriendly, "Cub"));
  b.combat().process_deaths(kFriendly);
  EXPECT_TRUE(b.logged("    P-0UL-TR-0N: Divine Shield (no targets to attack)"));
}

TEST(Kodo, GrantsThreePlacedUnitsWhileItLives) {
  auto k = knowledge(death_cards(), with_gates());
  Arena a(k);
  Unit& kodo = a.add(kFriendly, "Stalwart Kodo");
  // Raised above the card's 32 so that the source of the grant shows: the log's +40 comes from the
  // unit's current maximum health, not from the card or from its present health.
  kodo.max_health = 40;
  a.combat().resolve_start_of_combat(kFriendly, {});
  EXPECT_EQ(a.combat().kodo_budget(kFriendly), 3);
  EXPECT_EQ(a.log, (std::vector<std::string>{"-- Start of Combat --"}));
  // Three and two Skeletons with the Kodo make six living units, below the limit of seven, so no
  // summon is blocked and only the budget decides how many get the grant. A granted Skeleton has 1
  // + 16 = 17 attack.
  kill(a.add(kFriendly, "Cadaver Caretaker"));
  kill(a.add(kFriendly, "Harmless Bonehead"));
  a.combat().process_deaths(kFriendly);
  int granted = 0;
  for (int i = 0; i < a.board(kFriendly).size; ++i) {
    const Unit& u = a.board(kFriendly).units[i];
    if (*u.name == "Skeleton" && !u.dead) granted += u.atk == 17 ? 1 : 0;
  }
  EXPECT_EQ(granted, 3);  // five Skeletons, three grants
  EXPECT_TRUE(a.logged("  Stalwart Kodo grants Skeleton +16/+40 (budget left: 0)"));

  Arena b(k);
  Unit& k2 = b.add(kFriendly, "Stalwart Kodo");
  b.combat().resolve_start_of_combat(kFriendly, {});
  // The Kodo dies in the same batch as Bonehead, so it is already dead when the Skeletons are
  // placed. Its budget was set at the start of combat and stays at 3.
  kill(k2);
  kill(b.add(kFriendly, "Harmless Bonehead"));
  b.combat().process_deaths(kFriendly);
  EXPECT_EQ(b.combat().kodo_budget(kFriendly), 3);  // no living Kodo: nothing used
}

}  // namespace
}  // namespace combat_engine::test
