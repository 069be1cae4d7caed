// The combatant and the board it stands on. A board is a fixed-capacity arena: units are only
// ever appended at the right and dead ones stay listed, so a unit's index (and address) is its
// identity for the whole combat.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "combat_engine/card_profile.h"
#include "combat_engine/rng.h"

namespace combat_engine {

struct Unit {
  const CardProfile* card;  // stats, keywords, tribes and the card's rule codes
  const std::string* name;  // the card name; outlives the combat
  Unit* killed_by;          // the unit whose damage killed this one, or null
  uint64_t rocb_applied;    // bit i: the board's rest-of-combat buff i was applied
  int32_t atk, health, max_health;
  int16_t stitched_copy;  // board index of the unit a Stitched Salvager destroyed, or -1
  int8_t attacks_left;
  CardCode code;  // the card's rule code, kept here so board scans need not follow `card`
  bool avenges;   // the card avenges (non-zero threshold)
  bool dead, golden, taunt, reborn, reborn_used, divine_shield, windfury, venomous, cleave;
  bool processed;  // its death has gone through death processing
  // The card has a start-of-combat entry or is Stalwart Kodo: start of combat looks at it.
  bool start_of_combat;
};

// A fresh unit of a card; `name` is used for the unit's name and must outlive it.
inline Unit make_unit(const CardProfile& card, const std::string& name, bool golden = false) {
  Unit u;
  u.card = &card;
  u.name = &name;
  u.killed_by = nullptr;
  u.rocb_applied = 0;
  u.atk = golden ? card.atk * 2 : card.atk;
  u.health = golden ? card.health * 2 : card.health;
  u.max_health = u.health;
  u.stitched_copy = -1;
  u.code = card.code;
  u.avenges = card.avenges;
  u.dead = false;
  u.golden = golden;
  u.taunt = card.taunt;
  u.reborn = card.reborn;
  u.reborn_used = false;
  u.divine_shield = card.divine_shield;
  u.windfury = card.windfury;
  u.venomous = card.venomous;
  u.cleave = card.cleave;
  u.attacks_left = card.windfury ? 2 : 1;
  u.processed = false;
  u.start_of_combat = card.soc != SocType::kNone || card.code == CardCode::kStalwartKodo;
  return u;
}
inline Unit make_unit(const CardProfile& card, bool golden = false) {
  return make_unit(card, card.name, golden);
}

// Room for every unit one combat can place on one side. A board holds at most 7 living units,
// so appends come only from deaths; a combat of 80 attacks in practice lists a few dozen. When
// the arena is full, further units are dropped like blocked summons instead of overflowing.
struct Board {
  static constexpr int kCapacity = 512;
  // A board starts with at most this many units (callers pass 7; longer lists are cut), so no
  // more than this many are ever living at once.
  static constexpr int kMaxStart = 32;
  Unit units[kCapacity];
  int size = 0;
  // How many units ever placed (living or dead) avenge, and how many are Titus Rivendare: the
  // death processing skips its board scans for them while these are 0.
  int avengers = 0, tituses = 0;
  // Bit t (t < 63) set: a unit ever placed avenges at death count t; bit 63: at a larger one.
  // An avenge check for a count whose bit is clear has nothing to look for.
  uint64_t avenge_counts = 0;
  // Every unit below this index is dead and through death processing: such a unit never acts,
  // is never targeted and never lives again, so the scans for living units start here.
  int first = 0;

  // The counters above for a run of units.
  struct Tally {
    int avengers = 0, tituses = 0;
    uint64_t avenge_counts = 0;
    void add(const Unit& u) {
      if (u.avenges) {
        ++avengers;
        avenge_counts |= avenge_bit(u.card->avenge_threshold);
      }
      tituses += u.code == CardCode::kTitus ? 1 : 0;
    }
  };

  Unit* append(const Unit& u) {
    if (size >= kCapacity) return nullptr;
    units[size] = u;
    Tally t{avengers, tituses, avenge_counts};
    t.add(u);
    avengers = t.avengers;
    tituses = t.tituses;
    avenge_counts = t.avenge_counts;
    return &units[size++];
  }
  // Makes the board hold exactly `n` (at most kMaxStart) units copied from `src`, whose tally is
  // `t`: a combat's start boards placed in one copy.
  void assign(const Unit* src, int n, const Tally& t) {
    static_assert(std::is_trivially_copyable_v<Unit>);
    if (n > 0) std::memcpy(units, src, sizeof(Unit) * static_cast<size_t>(n));
    size = n;
    first = 0;
    avengers = t.avengers;
    tituses = t.tituses;
    avenge_counts = t.avenge_counts;
  }
  void clear() {
    size = avengers = tituses = first = 0;
    avenge_counts = 0;
  }
  static uint64_t avenge_bit(int death_count) {
    return death_count >= 0 && death_count < 63 ? 1ull << death_count : 1ull << 63;
  }
  int living_count() const {
    int n = 0;
    for (const Unit *u = units + first, *end = units + size; u != end; ++u) n += u->dead ? 0 : 1;
    return n;
  }
  bool any_living() const {
    for (int i = first; i < size; ++i) {
      if (!units[i].dead) return true;
    }
    return false;
  }
  // Writes the living units in board order to `out` (room for kMaxStart + 1: the branch-free
  // loop also writes one slot past the last living unit); returns how many.
  int alive(Unit** out) {
    Unit** o = out;
    for (Unit *u = units + first, *end = units + size; u != end; ++u) {
      *o = u;
      o += u->dead ? 0 : 1;
    }
    return static_cast<int>(o - out);
  }
  int index_of(const Unit* u) const { return static_cast<int>(u - units); }
};

class CombatKnowledge;

// One minion of a board as the game shows it: the card name, its live attack and health (every
// buff and every aura standing on the board already counted in), golden, and its keywords.
struct BoardEntry {
  std::string name;
  int atk = 0, health = 0;
  bool golden = false;
  bool divine_shield = false, taunt = false, reborn = false, windfury = false;
  bool venomous = false;  // venomous or poisonous
  bool cleave = false;    // added to the card's own cleave
};

// A unit that plays the named card's rules with the entry's stats and keywords (its `max_health`
// is the live health, nothing is doubled for golden: live stats already are). Auras are not
// applied again, and a unit keeps an aura's share when the aura's source dies. The unit's name
// refers to the card profile, or to `e.name` for a card no source knows, so `e` must outlive it.
Unit create_unit(const CombatKnowledge& k, const BoardEntry& e);

// `create_unit`: a fresh unit of the named card (stats by the stat precedence, doubled when
// golden); a name no source knows is a plain 3/3. `name` must outlive the unit.
Unit create_unit(const CombatKnowledge& k, const std::string& name, bool golden = false);
// `create_board`: appends fresh units of `names`, in order, never golden.
void create_board(const CombatKnowledge& k, const std::vector<std::string>& names, Board& out);
// The living units in board order.
std::vector<Unit*> alive(Board& board);

// The unit to attack: uniform among the living taunt units when there is one, else among all
// living units; null for a board without living units.
Unit* choose_target(Board& board, Rng& rng);

// The living left and right neighbours of `primary` among the living units (null when missing);
// both null when `primary` is not living.
struct CleaveTargets {
  Unit* left = nullptr;
  Unit* right = nullptr;
};
CleaveTargets get_cleave_targets(Board& board, const Unit& primary);

enum class DamageOutcome : uint8_t { kNothing, kShieldPopped, kDied, kTook };

// Damage to one unit, without any text.
inline DamageOutcome damage(Unit& unit, int amount, bool venomous, Unit* source) {
  if (unit.dead) return DamageOutcome::kNothing;
  if (unit.divine_shield && amount >= 1) {
    unit.divine_shield = false;
    return DamageOutcome::kShieldPopped;
  }
  if (amount <= 0) return DamageOutcome::kNothing;
  unit.health -= amount;
  if (venomous && unit.health > 0) unit.health = 0;
  if (unit.health <= 0) {
    unit.dead = true;
    if (source) unit.killed_by = source;
    return DamageOutcome::kDied;
  }
  return DamageOutcome::kTook;
}
// The log text of a damage outcome for `unit` after `amount`; empty for kNothing.
std::string damage_text(const Unit& unit, DamageOutcome outcome, int amount);
// Damage with its log text, empty when nothing happened.
inline std::string apply_damage(Unit& unit, int amount, bool venomous = false,
                                Unit* source = nullptr) {
  DamageOutcome o = damage(unit, amount, venomous, source);
  return damage_text(unit, o, amount);
}

}  // namespace combat_engine
