// The combat loop: building the boards, choosing attackers by the attack pointer, one attack with
// its cleave and counter-attack, and the end of a combat.
#include "combat_engine/combat.h"

#include <algorithm>

namespace combat_engine {

HandTotals _hand_stat_total(const CombatKnowledge& k, const std::vector<std::string>* hand) {
  HandTotals t;
  if (!hand) return t;
  for (const auto& name : *hand) {
    auto [a, h] = k._get_stats(name);
    t.atk += a;
    t.hp += h;
    ++t.count;
  }
  return t;
}

Lineup::Lineup(const CombatKnowledge& k, const std::vector<std::string>& names,
               const std::vector<std::string>* hand)
    : names_(names), hand_(_hand_stat_total(k, hand)) {
  // Callers pass at most 7 names; a longer list is cut to what a board can start with.
  const size_t n = std::min<size_t>(names_.size(), Board::kMaxStart);
  units_.reserve(n);
  for (size_t i = 0; i < n; ++i) units_.push_back(create_unit(k, names_[i]));
  count_units();
}

Lineup::Lineup(const CombatKnowledge& k, std::vector<BoardEntry> entries, const HandTotals& hand)
    : entries_(std::move(entries)), hand_(hand) {
  if (entries_.size() > static_cast<size_t>(Board::kMaxStart)) entries_.resize(Board::kMaxStart);
  units_.reserve(entries_.size());
  for (const BoardEntry& e : entries_) units_.push_back(create_unit(k, e));
  count_units();
}

void Lineup::count_units() {
  for (const Unit& u : units_) tally_.add(u);
}

const char* winner_text(Winner w) {
  switch (w) {
    case Winner::kFriendly:
      return "friendly";
    case Winner::kEnemy:
      return "enemy";
    case Winner::kDraw:
      return "draw";
  }
  return "draw";
}

void Combat::_reset_combat_state() {
  for (int s = 0; s < 2; ++s) {
    boards_[s].clear();
    pointer_[s] = 0;
    deaths_[s] = 0;
    kodo_registry_[s] = 0;
    buff_count_[s] = 0;
    dirty_[s] = false;
    low_dead_[s] = 0;
  }
  rounds_ = 0;
}

void Combat::load(const Lineup& friendly, const Lineup& enemy) {
  _reset_combat_state();
  const Lineup* sides[2] = {&friendly, &enemy};
  for (int s = 0; s < 2; ++s) {
    const auto& units = sides[s]->units();
    boards_[s].assign(units.data(), static_cast<int>(units.size()), sides[s]->tally());
  }
}

void Combat::take_start(const Lineup& friendly, const Lineup& enemy, Start& out) {
  std::vector<std::string>* log = log_;
  log_ = nullptr;
  load(friendly, enemy);
  resolve_start_of_combat(kFriendly, friendly.hand());
  resolve_start_of_combat(kEnemy, enemy.hand());
  log_ = log;
  for (int s = 0; s < 2; ++s) {
    const Board& b = boards_[s];
    // Start of combat places no unit, so the boards hold the lineups' units, at most kMaxStart.
    out.size[s] = b.size;
    std::copy(b.units, b.units + b.size, out.units[s]);
    out.tally[s] = Board::Tally{b.avengers, b.tituses, b.avenge_counts};
    out.kodo_registry[s] = kodo_registry_[s];
    out.dirty[s] = dirty_[s];
    out.low_dead[s] = low_dead_[s];
  }
}

void Combat::load_start(const Start& st) {
  _reset_combat_state();
  for (int s = 0; s < 2; ++s) {
    boards_[s].assign(st.units[s], st.size[s], st.tally[s]);
    kodo_registry_[s] = st.kodo_registry[s];
    dirty_[s] = st.dirty[s];
    low_dead_[s] = st.low_dead[s];
  }
}

Winner Combat::run(const HandTotals& friendly_hand, const HandTotals& enemy_hand) {
  resolve_start_of_combat(kFriendly, friendly_hand);
  resolve_start_of_combat(kEnemy, enemy_hand);
  return fight();
}

namespace {

bool can_attack(const Board& b) {
  for (int i = b.first; i < b.size; ++i) {
    if (!b.units[i].dead && b.units[i].atk > 0) return true;
  }
  return false;
}

}  // namespace

[[gnu::always_inline]] inline void Combat::attack(Unit& attacker, Unit& defender,
                                                  int attacker_side) {
  say("{} ({}/{}) -> {} ({}/{})", *attacker.name, attacker.atk, attacker.health, *defender.name,
      defender.atk, defender.health);
  Board& defenders = boards_[1 - attacker_side];
  const int defender_side = 1 - attacker_side;
  say_damage("  ", defender,
             hit(defender, defender_side, attacker.atk, attacker.venomous, &attacker),
             attacker.atk);
  if (attacker.cleave) {
    // Taken after the main hit: a defender it killed has no living neighbours to report.
    CleaveTargets t = get_cleave_targets(defenders, defender);
    for (Unit* n : {t.left, t.right}) {
      if (n && !n->dead) {
        say_damage("  Cleave: ", *n,
                   hit(*n, defender_side, attacker.atk, attacker.venomous, &attacker),
                   attacker.atk);
      }
    }
  }
  // The struck defender hits back at the same moment, even when the attacker's hit killed it:
  // both may die, and the loop processes them in one pass (the defending board first).
  // Cleave neighbours never hit back.
  say_damage("  Counter: ", attacker,
             hit(attacker, attacker_side, defender.atk, defender.venomous, &defender),
             defender.atk);
  if (attacker.attacks_left > 0) --attacker.attacks_left;
  if (!attacker.dead && attacker.card->rally) resolve_rally_on_attack(attacker, attacker_side);
}

void Combat::do_attack(Unit& attacker, Unit& defender, int attacker_side) {
  attack(attacker, defender, attacker_side);
}

Winner Combat::fight() {
  int side = rng_->uniform01() < 0.5 ? kFriendly : kEnemy;
  Unit* living[Board::kMaxStart + 1];
  while (rounds_ < kMaxRounds) {
    const int other = 1 - side;
    const int n = boards_[side].alive(living);
    if (n == 0 || !boards_[other].any_living()) break;
    Unit* attacker = nullptr;
    const int p = pointer_[side];
    int pos = p < n ? p : p % n;
    for (int i = 0; i < n; ++i, pos = (pos + 1 == n) ? 0 : pos + 1) {
      Unit* u = living[pos];
      if (u->attacks_left > 0 && u->atk > 0) {
        attacker = u;
        break;
      }
      ++pointer_[side];
    }
    if (!attacker) {
      // A new attack cycle for this side.
      for (int i = 0; i < n; ++i) {
        Unit* u = living[i];
        if (u->atk <= 0) continue;
        u->attacks_left = u->windfury ? 2 : 1;
        if (!attacker) attacker = u;
      }
      pointer_[side] = 0;
      if (!attacker) {
        if (!can_attack(boards_[other])) break;  // nobody can ever attack again
        side = other;
        continue;
      }
    }
    Unit* defender = choose_target(boards_[other], *rng_);
    if (!defender) break;
    ++rounds_;
    say("-- Round {} --", rounds_);
    attack(*attacker, *defender, side);
    if (dirty_[other]) process_recorded_deaths(other);
    if (dirty_[side]) process_recorded_deaths(side);
    if (attacker->attacks_left == 0) {
      ++pointer_[side];
      side = other;
    }
  }
  const bool f = boards_[kFriendly].any_living(), e = boards_[kEnemy].any_living();
  if (f && !e) return Winner::kFriendly;
  if (e && !f) return Winner::kEnemy;
  return Winner::kDraw;
}

void Combat::log_damage(const char* prefix, const Unit& u, DamageOutcome o, int amount) {
  log_->push_back(prefix + damage_text(u, o, amount));
}

}  // namespace combat_engine
