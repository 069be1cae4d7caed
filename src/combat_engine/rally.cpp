// Rally: the effect a unit's attack sets off when the unit survives it.
#include "combat_engine/combat.h"

namespace combat_engine {

// Applies the rally effect of the attacker's card to the attacker's own board, choosing the branch
// by the entry's type. The attacker's golden flag becomes index 0 or 1 into the entry's attack,
// health and trigger-count pairs. Random effects first count the living candidates, then draw an
// index and walk the board again to reach that candidate. The deathrattle branch hands its target
// to resolve_deathrattles and appends what comes back while there is room. The card's rally
// pointer is dereferenced unchecked, so callers must pass a unit whose card has one.
void Combat::resolve_rally_on_attack(Unit& attacker, int attacker_side) {
  const RallyEntry& r = *attacker.card->rally;
  Board& own = boards_[attacker_side];
  const int g = attacker.golden ? 1 : 0;
  const int atk = r.atk[g], hp = r.hp[g];
  switch (r.type) {
    case RallyType::kBuffSelf:
      if (atk == 0 && hp == 0) return;
      buff(attacker, atk, hp);
      say("  \u2605 Rally: {} +{}/+{} to self", *attacker.name, atk, hp);
      return;
    case RallyType::kBuffRandomFriendly: {
      int n = 0;
      for (int i = own.first; i < own.size; ++i) {
        n += (!own.units[i].dead && &own.units[i] != &attacker) ? 1 : 0;
      }
      if (n == 0) {
        say("  \u2605 Rally: {} - no friendlies to buff", *attacker.name);
        return;
      }
      int pick = static_cast<int>(rng_->below(static_cast<uint32_t>(n)));
      for (int i = own.first; i < own.size; ++i) {
        Unit& u = own.units[i];
        // The short-circuit order matters: pick drops only on real candidates. A draw of 1 skips
        // the first living friend, leaving pick at 0, and buffs the second.
        if (u.dead || &u == &attacker || pick-- != 0) continue;
        buff(u, atk, hp);
        say("  \u2605 Rally: {} +{}/+{} to {}", *attacker.name, atk, hp, *u.name);
        break;
      }
      return;
    }
    case RallyType::kBuffTribe: {
      if (r.tribe_word.empty()) return;
      int n = 0;
      for (int i = own.first; i < own.size; ++i) {
        Unit& u = own.units[i];
        // The attacker is not excluded here, so it buffs itself too when it belongs to the tribe.
        if (u.dead || !in_tribe(u.card->tribes, r.tribe)) continue;
        buff(u, atk, hp);
        ++n;
      }
      say("  \u2605 Rally: {} +{}/+{} to {} {}(s)", *attacker.name, atk, hp, n, r.tribe_word);
      return;
    }
    case RallyType::kTriggerRandomFriendlyDr: {
      auto eligible = [&](const Unit& u) {
        return !u.dead && &u != &attacker && u.card->has_deathrattle;
      };
      auto count_eligible = [&] {
        int n = 0;
        for (int i = own.first; i < own.size; ++i) n += eligible(own.units[i]) ? 1 : 0;
        return n;
      };
      if (count_eligible() == 0) {
        say("  \u2605 Rally: {} - no friendly DR to trigger", *attacker.name);
        return;
      }
      for (int t = 0; t < r.trigger_count[g]; ++t) {
        // Counted afresh for each trigger, because the previous deathrattle may have changed the
        // board. A target stands again afterwards, so it can be drawn twice.
        const int n = count_eligible();
        if (n == 0) break;
        int pick = static_cast<int>(rng_->below(static_cast<uint32_t>(n)));
        Unit* target = nullptr;
        for (int i = own.first; i < own.size && !target; ++i) {
          if (eligible(own.units[i]) && pick-- == 0) target = &own.units[i];
        }
        say("  \u2605 Rally: {} fires {}'s deathrattle", *attacker.name, *target->name);
        // The target goes through the first-death rules as if it had died, then stands again.
        target->dead = true;
        Unit staged[16];
        const int made = resolve_deathrattles(attacker_side, &target, 1,
                                              _titus_dr_triggers(attacker_side), false, staged, 16);
        // Revived before the appends so that living_count includes it; otherwise a full board
        // would appear to have a free slot. Staged units that no longer fit are dropped.
        target->dead = false;
        for (int i = 0; i < made && own.living_count() < kMaxLiving; ++i) own.append(staged[i]);
      }
      return;
    }
    case RallyType::kSummonToken: {
      if (r.token.empty()) return;
      if (own.living_count() >= kMaxLiving) {
        say("  \u2605 Rally: {} - board full, no summon", *attacker.name);
        return;
      }
      // A token without a card of its own gets the plain profile but keeps its own name.
      const CardProfile& token = r.token_card ? *r.token_card : k_.plain();
      if (own.append(make_unit(token, r.token))) {
        say("  \u2605 Rally: {} summons {}", *attacker.name, r.token);
      }
      return;
    }
    case RallyType::kUnhandled:
      say("  \u2605 Rally: {} - unhandled effect_type '{}'", *attacker.name, r.effect_type);
      return;
  }
}

}  // namespace combat_engine
