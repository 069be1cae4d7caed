// Units, target choice, cleave neighbours and damage.
#include "combat_engine/unit.h"

#include <fmt/format.h>

#include "combat_engine/knowledge.h"

namespace combat_engine {

Unit create_unit(const CombatKnowledge& k, const std::string& name, bool golden) {
  const CardProfile* p = k.find(name);
  return p ? make_unit(*p, golden) : make_unit(k.plain(), name, golden);
}

Unit create_unit(const CombatKnowledge& k, const BoardEntry& e) {
  const CardProfile* p = k.find(e.name);
  Unit u = p ? make_unit(*p, e.golden) : make_unit(k.plain(), e.name, e.golden);
  u.atk = e.atk;
  u.health = u.max_health = e.health;
  u.divine_shield = e.divine_shield;
  u.taunt = e.taunt;
  u.reborn = e.reborn;
  u.windfury = e.windfury;
  u.attacks_left = e.windfury ? 2 : 1;
  // The venomous cards the simulator knows by name stay venomous, whatever the entry says.
  u.venomous = e.venomous || (p && p->venomous && !p->table_venomous);
  u.cleave = u.cleave || e.cleave;
  return u;
}

void create_board(const CombatKnowledge& k, const std::vector<std::string>& names, Board& out) {
  for (const auto& n : names) out.append(create_unit(k, n));
}

std::vector<Unit*> alive(Board& board) {
  std::vector<Unit*> out;
  for (int i = 0; i < board.size; ++i) {
    if (!board.units[i].dead) out.push_back(&board.units[i]);
  }
  return out;
}

Unit* choose_target(Board& board, Rng& rng) {
  // One pass gathers the living units in board order (branch-free: each slot is written and
  // kept only when it counts) and counts the living taunt units; then one draw picks among the
  // taunt units when there are any, else among all.
  Unit* living[Board::kCapacity + 1];
  Unit** o = living;
  int nt = 0;
  for (Unit *u = board.units + board.first, *end = board.units + board.size; u != end; ++u) {
    *o = u;
    const int alive = u->dead ? 0 : 1;
    o += alive;
    nt += alive & (u->taunt ? 1 : 0);
  }
  const int nl = static_cast<int>(o - living);
  if (nl == 0) return nullptr;
  if (nt == 0) [[likely]]
    return living[rng.below(static_cast<uint32_t>(nl))];
  uint32_t pick = rng.below(static_cast<uint32_t>(nt));
  for (int i = 0;; ++i) {
    if (living[i]->taunt && pick-- == 0) return living[i];
  }
}

CleaveTargets get_cleave_targets(Board& board, const Unit& primary) {
  CleaveTargets out;
  if (primary.dead) return out;
  const int at = board.index_of(&primary);
  if (at < 0 || at >= board.size) return out;
  for (int i = at - 1; i >= 0; --i) {
    if (!board.units[i].dead) {
      out.left = &board.units[i];
      break;
    }
  }
  for (int i = at + 1; i < board.size; ++i) {
    if (!board.units[i].dead) {
      out.right = &board.units[i];
      break;
    }
  }
  return out;
}

std::string damage_text(const Unit& unit, DamageOutcome outcome, int amount) {
  switch (outcome) {
    case DamageOutcome::kNothing:
      return {};
    case DamageOutcome::kShieldPopped:
      return *unit.name + " divine shield popped.";
    case DamageOutcome::kDied:
      return *unit.name + " died.";
    case DamageOutcome::kTook:
      return fmt::format("{} took {} ({} hp left).", *unit.name, amount, unit.health);
  }
  return {};
}

}  // namespace combat_engine
