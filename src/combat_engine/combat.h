// One combat between two boards: the state it owns (boards, attack pointers, death counters, the
// rest-of-combat and Stalwart Kodo registries, the optional log) and every step of it. A Combat
// object is reusable: `load` starts the next combat without allocating, so a forecast runs many
// combats on one object, and objects on different threads share nothing but the knowledge.
#pragma once

#include <fmt/format.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "combat_engine/knowledge.h"
#include "combat_engine/rng.h"
#include "combat_engine/unit.h"

namespace combat_engine {

inline constexpr int kFriendly = 0;
inline constexpr int kEnemy = 1;
inline constexpr int kMaxLiving = 7;
inline constexpr int kMaxRounds = 80;
// Room for one batch of deaths: the units that died since the board was last processed, a
// handful in practice; units beyond it wait for the next processing.
inline constexpr int kDeathBatch = 32;

// What start of combat reads from a hand: its size and summed stats.
struct HandTotals {
  int atk = 0, hp = 0, count = 0;
};
HandTotals _hand_stat_total(const CombatKnowledge& k, const std::vector<std::string>* hand);

// A board's names resolved once into fresh units, and its hand's totals. The units refer to the
// names held here, so a lineup is moved, never copied.
class Lineup {
 public:
  Lineup(const CombatKnowledge& k, const std::vector<std::string>& names,
         const std::vector<std::string>* hand = nullptr);
  // A board given with live stats: every unit from its entry (see create_unit), with a hand's
  // totals already summed.
  Lineup(const CombatKnowledge& k, std::vector<BoardEntry> entries, const HandTotals& hand = {});
  Lineup(Lineup&&) = default;
  Lineup(const Lineup&) = delete;
  Lineup& operator=(const Lineup&) = delete;

  const std::vector<Unit>& units() const { return units_; }
  const HandTotals& hand() const { return hand_; }
  const Board::Tally& tally() const { return tally_; }

 private:
  void count_units();

  std::vector<std::string> names_;
  std::vector<BoardEntry> entries_;  // the units of an entry board refer to these names
  std::vector<Unit> units_;
  HandTotals hand_;
  Board::Tally tally_;
};

enum class Winner { kFriendly, kEnemy, kDraw };
const char* winner_text(Winner w);

class Combat {
 public:
  Combat(const CombatKnowledge& k, Rng& rng) : k_(k), rng_(&rng) {}
  Combat(const Combat&) = delete;
  Combat& operator=(const Combat&) = delete;

  // Lines are appended here while set; null (the default) builds no log at all.
  void set_log(std::vector<std::string>* log) { log_ = log; }
  void set_rng(Rng& rng) { rng_ = &rng; }

  // Clears everything a previous combat left: boards, pointers, counters and both registries.
  void _reset_combat_state();
  // Resets and places fresh copies of both lineups.
  void load(const Lineup& friendly, const Lineup& enemy);

  // Everything start of combat leaves for the attacks of two lineups: start of combat draws
  // nothing from the generator and reads only the lineups and their hands, so one match-up's is
  // the same for every combat and is taken once.
  struct Start {
    Unit units[2][Board::kMaxStart];
    int size[2] = {0, 0};
    Board::Tally tally[2];
    int kodo_registry[2] = {0, 0};
    bool dirty[2] = {false, false};
    int low_dead[2] = {0, 0};
  };
  // Loads both lineups and resolves start of combat without a log, into `out`.
  void take_start(const Lineup& friendly, const Lineup& enemy, Start& out);
  // Resets and places what `take_start` took, ready for `fight`.
  void load_start(const Start& s);
  // Start of combat for both sides, then the attacks; returns who won.
  Winner run(const HandTotals& friendly_hand, const HandTotals& enemy_hand);
  // The attacks only (start of combat already done).
  Winner fight();

  Board& board(int side) { return boards_[side]; }
  const Board& board(int side) const { return boards_[side]; }
  int rounds() const { return rounds_; }
  int death_count(int side) const { return deaths_[side]; }
  int kodo_budget(int side) const { return kodo_registry_[side]; }
  int buff_count(int side) const { return buff_count_[side]; }

  // The steps, callable one by one for tests.
  void resolve_start_of_combat(int side, const HandTotals& hand);
  void do_attack(Unit& attacker, Unit& defender, int attacker_side);
  // Every unit of that side found dead and not yet processed, wherever it is on the board.
  void process_deaths(int side);
  // The same for the units the combat itself killed: the scan starts at the lowest board index
  // a death was recorded at since the last processing (the attack loop's call).
  void process_recorded_deaths(int side) {
    const int first = boards_[side].first;
    scan_deaths(side, low_dead_[side] > first ? low_dead_[side] : first);
  }
  void trigger_avenge(int side, int death_count);
  // Reborn and deathrattles of `n` units of `side`; writes the new units, in creation order, to
  // `out` (room for `cap`) and returns how many there are.
  int resolve_deathrattles(int side, Unit* const* newly_dead, int n, int titus_triggers,
                           bool is_reborn_death, Unit* out, int cap);
  void resolve_rally_on_attack(Unit& attacker, int attacker_side);
  int _titus_dr_triggers(int side) const;
  void _register_rocb(int side, TribeMask tribe, int atk, int hp, const char* source);
  void _apply_rest_of_combat_buffs(int side, bool with_log);
  void _maybe_kodo_grant(int side, Unit& placed);

 private:
  static constexpr int kMaxBuffs = 64;
  struct Buff {
    TribeMask tribe;  // kAllTribes for every unit
    int atk, hp;
    const char* source;
  };

  // The check inline, the formatting out of the way of the loop that has no log.
  template <typename... Args>
  void say(fmt::format_string<Args...> f, Args&&... args) {
    if (log_) [[unlikely]]
      log_line(f, std::forward<Args>(args)...);
  }
  template <typename... Args>
  [[gnu::noinline, gnu::cold]] void log_line(fmt::format_string<Args...> f, Args&&... args) {
    log_->push_back(fmt::format(f, std::forward<Args>(args)...));
  }
  void say_damage(const char* prefix, const Unit& u, DamageOutcome o, int amount) {
    if (log_ && o != DamageOutcome::kNothing) log_damage(prefix, u, o, amount);
  }
  void log_damage(const char* prefix, const Unit& u, DamageOutcome o, int amount);
  // Damage to a unit of `side`, remembering a kill so the loop knows that board needs processing.
  DamageOutcome hit(Unit& u, int side, int amount, bool venomous, Unit* source) {
    DamageOutcome o = damage(u, amount, venomous, source);
    if (o == DamageOutcome::kDied) record_death(side, u);
    return o;
  }
  // A unit of `side` died outside death processing: that board needs processing from it on.
  void record_death(int side, const Unit& u) {
    dirty_[side] = true;
    const int at = boards_[side].index_of(&u);
    if (at < low_dead_[side]) low_dead_[side] = at;
  }
  // Death processing of the units found dead and not yet processed from board index `from` on:
  // the scan here, the rest in resolve_batch, which a batch with no reborn, no deathrattle card
  // and no avenging unit on the board does not need.
  void scan_deaths(int side, int from) {
    Board& b = boards_[side];
    dirty_[side] =
        false;  // deaths from here on (an avenge attack's counter) wait for the next call
    Unit* batch[kDeathBatch];
    int nb = 0;
    int last = -1;
    const int size = b.size;
    Unit* const units = b.units;
    bool acts = false;
    for (int i = from; i < size; ++i) {
      Unit& u = units[i];
      if (!u.dead || u.processed) [[likely]]
        continue;
      u.processed = true;
      batch[nb++] = &u;
      acts |= u.reborn | has_deathrattle_code(u.card->code);
      last = i;
      if (nb == kDeathBatch) break;
    }
    // Deaths left beyond a full batch start after its last unit; deaths recorded from here on
    // lower the mark again.
    low_dead_[side] = nb == kDeathBatch ? last + 1 : size;
    int f = b.first;
    while (f < size && units[f].dead && units[f].processed) ++f;
    b.first = f;
    if (nb == 0) return;
    if (nb == kDeathBatch) dirty_[side] = true;  // more may be waiting
    if (!acts && b.avenge_counts == 0) {
      deaths_[side] += nb;
      return;
    }
    resolve_batch(side, batch, nb);
  }
  // Avenge checks, reborn, deathrattles and the placing of new units for one batch.
  void resolve_batch(int side, Unit* const* batch, int nb);
  // do_attack's body, inline in the attack loop.
  void attack(Unit& attacker, Unit& defender, int attacker_side);
  // The state of one resolve_deathrattles call and its function per deathrattle card.
  struct DeathrattleBatch;
  void buff(Unit& u, int atk, int hp) {
    u.atk += atk;
    u.health += hp;
    u.max_health += hp;
  }
  // Places staged units at the right end, with the rest-of-combat buffs and the Kodo grant
  // after each one.
  void place(int side, const Unit* staged, int n);

  const CombatKnowledge& k_;
  Rng* rng_;
  std::vector<std::string>* log_ = nullptr;
  Board boards_[2];
  int pointer_[2] = {0, 0};
  int deaths_[2] = {0, 0};
  int rounds_ = 0;
  int kodo_registry_[2] = {0, 0};
  Buff rocb_registry_[2][kMaxBuffs];
  int buff_count_[2] = {0, 0};
  // A unit of that side may have died since its board was last processed; the loop skips the
  // processing of a board where nothing died.
  bool dirty_[2] = {false, false};
  // The lowest board index a death was recorded at since that board was last processed.
  int low_dead_[2] = {0, 0};
};

}  // namespace combat_engine
