// Start of combat: each carrier's effect in board order, and the opening of the Kodo budget.
#include "combat_engine/combat.h"

namespace combat_engine {

// Carries out one side's start-of-combat effects in two passes. The first collects the board
// positions of living units flagged as carriers and notes whether a Stalwart Kodo is among them.
// The second visits those positions from left to right and applies each card's effect directly to
// the board, so later carriers act on what earlier ones changed. Hand totals feed just one effect,
// and a unit destroyed here is marked dead and recorded without its death being resolved.
void Combat::resolve_start_of_combat(int side, const HandTotals& hand) {
  Board& b = boards_[side];
  // Filled without a bounds check, so the board must not hold more than kMaxStart living carriers
  // at this point.
  int carriers[Board::kMaxStart];
  int nc = 0;
  bool kodo = false;
  for (int i = 0; i < b.size; ++i) {
    const Unit& u = b.units[i];
    if (u.dead || !u.start_of_combat) [[likely]]
      continue;
    kodo = kodo || u.card->code == CardCode::kStalwartKodo;
    carriers[nc++] = i;
  }
  // Set to 3 once, however many Kodos there are, and before any effect runs, so destroying a Kodo
  // below does not take the budget away.
  if (kodo) kodo_registry_[side] = 3;
  if (nc == 0) return;
  say("-- Start of Combat --");
  for (int c = 0; c < nc; ++c) {
    const int pos = carriers[c];
    Unit& u = b.units[pos];
    if (u.dead) continue;
    const CardProfile& card = *u.card;
    switch (card.soc) {
      case SocType::kBuffDragons: {
        const bool self_too = card.code == CardCode::kPrizedPromoDrake;
        const bool first_only = card.code == CardCode::kAmberGuardian;
        int found = 0;
        for (int i = 0; i < b.size; ++i) {
          Unit& t = b.units[i];
          if (t.dead || !in_tribe(t.card->tribes, kDragon) || (i == pos && !self_too)) continue;
          // With first_only, just the leftmost living Dragon other than the carrier gets the buff
          // and the shield. With Dragons at 0, 1 and 2 and the carrier at 1, position 0 is buffed
          // and position 2 is passed over.
          if (!first_only || found == 0) {
            buff(t, card.soc_atk, card.soc_hp);
            if (first_only) t.divine_shield = true;
          }
          ++found;
        }
        say("  SoC: {} +{}/+{} to {} Dragon(s)", *u.name, card.soc_atk, card.soc_hp, found);
        break;
      }
      case SocType::kBuffElementals: {
        int found = 0;
        for (int i = 0; i < b.size; ++i) {
          Unit& t = b.units[i];
          if (t.dead || i == pos || !in_tribe(t.card->tribes, kElemental)) continue;
          buff(t, card.soc_atk, card.soc_hp);
          ++found;
        }
        say("  SoC: {} +{}/+{} to {} other Elemental(s)", *u.name, card.soc_atk, card.soc_hp,
            found);
        break;
      }
      case SocType::kBuffBeasts: {
        int found = 0;
        for (int i = 0; i < b.size; ++i) {
          Unit& t = b.units[i];
          if (t.dead || !in_tribe(t.card->tribes, kBeast)) continue;
          // A fixed +1 written directly to the attack, without buff or the card's own values. The
          // carrier is included if it is a Beast.
          t.atk += 1;
          ++found;
        }
        say("  SoC: {} +1 Atk to {} Beast(s)", *u.name, found);
        break;
      }
      case SocType::kBuffGeneric:
        if (card.code == CardCode::kChoralMrrrglr) {
          buff(u, hand.atk, hand.hp);
          say("  SoC: {} gained +{}/+{} from {} hand minion(s)", *u.name, hand.atk, hand.hp,
              hand.count);
        }
        break;
      case SocType::kSummon:
        if (card.code == CardCode::kStitchedSalvager) {
          int victim = -1;
          // Finds the nearest living unit to the left that is not another Salvager. From position
          // 3, with a Salvager at 2, the victim is a living unit at 1. Being to the left, a victim
          // that is itself a carrier has already had its turn.
          for (int i = pos - 1; i >= 0 && victim < 0; --i) {
            const Unit& t = b.units[i];
            if (!t.dead && t.card->code != CardCode::kStitchedSalvager) victim = i;
          }
          if (victim < 0) {
            say("  SoC: {} - no left neighbor to consume", *u.name);
            break;
          }
          // Destroyed outright; its death is processed after the first attack.
          b.units[victim].dead = true;
          record_death(side, b.units[victim]);
          // Stores the victim's board position, not the unit itself.
          u.stitched_copy = static_cast<int16_t>(victim);
          say("  SoC: {} destroyed {} (will summon copy on death)", *u.name, *b.units[victim].name);
        } else if (card.code == CardCode::kFlightyScout) {
          say("  SoC: {} on board - no effect (Flighty needs hand position)", *u.name);
        }
        break;
      case SocType::kTransform:
        say("  SoC: {} - Duos transform effect (manual handling needed)", *u.name);
        break;
      default:
        break;
    }
  }
}

}  // namespace combat_engine
