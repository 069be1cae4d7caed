// After an attack: death processing with its avenge checks, reborn and deathrattles, the 7-unit
// limit with blocked summons, rest-of-combat buffs and the Stalwart Kodo grant.
#include <string_view>

#include "combat_engine/combat.h"

namespace combat_engine {

namespace {

// Room for the new units of one batch of deaths: reborn copies (one per dead unit) and summons
// (never past 7 living); new units beyond it are dropped like blocked summons.
constexpr int kStage = kDeathBatch;

bool has_deathrattle_code(const Unit& u) { return has_deathrattle_code(u.card->code); }

}  // namespace

int Combat::_titus_dr_triggers(int side) const {
  int count = 1;
  const Board& b = boards_[side];
  if (b.tituses == 0) return count;
  for (int i = b.first; i < b.size; ++i) {
    const Unit& u = b.units[i];
    if (!u.dead && u.code == CardCode::kTitus) count += u.golden ? 2 : 1;
  }
  return count < 3 ? count : 3;
}

void Combat::process_deaths(int side) { scan_deaths(side, boards_[side].first); }

void Combat::resolve_batch(int side, Unit* const* batch, int nb) {
  Board& b = boards_[side];
  Unit* first[kStage];
  Unit* second[kStage];
  int nf = 0, ns = 0;
  // Whether any unit of either group has something to resolve: a reborn to come back from or a
  // deathrattle (for a reborn copy, one that fires again).
  bool first_acts = false, second_acts = false;
  for (int i = 0; i < nb; ++i) {
    Unit& u = *batch[i];
    if (u.reborn_used) {
      second[ns++] = &u;
      second_acts = second_acts || (u.card->refires_on_reborn && has_deathrattle_code(u));
    } else {
      first[nf++] = &u;
      first_acts = first_acts || u.reborn || has_deathrattle_code(u);
    }
  }
  // Counted with the batch already dead, so a Titus dying in it does not repeat anything.
  const int titus = first_acts || second_acts ? _titus_dr_triggers(side) : 1;
  // Every avenge check of the batch comes before any deathrattle of it.
  if (b.avenge_counts == 0) {
    deaths_[side] += nb;  // nothing avenges, and only an avenge check could place a unit that does
  } else {
    for (int i = 0; i < nb; ++i) {
      const int count = ++deaths_[side];
      if ((b.avenge_counts & Board::avenge_bit(count)) != 0) trigger_avenge(side, count);
    }
  }

  Unit staged[kStage];
  int made = first_acts ? resolve_deathrattles(side, first, nf, titus, false, staged, kStage) : 0;
  int room = made > 0 ? kMaxLiving - b.living_count() : 0;
  if (room < 0) room = 0;
  int fit = made < room ? made : room;
  for (int blocked = fit; blocked < made; ++blocked) {
    for (int i = b.first; i < b.size; ++i) {
      Unit& u = b.units[i];
      if (u.dead || u.code != CardCode::kCatacombCrasher) continue;
      buff(u, 1, 1);
      say("  Catacomb Crasher: +1/+1 (blocked summon).");
    }
  }
  if (fit > 0) place(side, staged, fit);

  if (!second_acts) return;
  made = resolve_deathrattles(side, second, ns, titus, true, staged, kStage);
  if (made == 0) return;
  room = kMaxLiving - b.living_count();
  if (room < 0) room = 0;
  place(side, staged, made < room ? made : room);
}

void Combat::place(int side, const Unit* staged, int n) {
  for (int i = 0; i < n; ++i) {
    Unit* u = boards_[side].append(staged[i]);
    if (!u) return;
    _apply_rest_of_combat_buffs(side, true);
    _maybe_kodo_grant(side, *u);
  }
}

void Combat::trigger_avenge(int side, int death_count) {
  Board& b = boards_[side];
  if ((b.avenge_counts & Board::avenge_bit(death_count)) == 0) return;
  Board& opp = boards_[1 - side];
  const int size = b.size;
  for (int i = b.first; i < size; ++i) {
    Unit& u = b.units[i];
    if (u.dead || !u.avenges || u.card->avenge_threshold != death_count) continue;
    say("  \u2605 AVENGE({}) triggered: {}!", u.card->avenge_threshold, *u.name);
    switch (u.card->code) {
      case CardCode::kBristlebach: {
        int n = 0;
        for (int j = b.first; j < b.size; ++j) {
          Unit& q = b.units[j];
          if (q.dead || !in_tribe(q.card->tribes, kQuilboar)) continue;
          buff(q, 2, 2);
          ++n;
        }
        say("    Bristlebach: 2 Blood Gems on {} Quilboar(s) (+2/+2 each).", n);
        break;
      }
      case CardCode::kSkeletalStrafer:
        for (int j = b.first; j < b.size; ++j) {
          if (!b.units[j].dead) buff(b.units[j], 1, 1);
        }
        say("    Skeletal Strafer: +1/+1 to all minions.");
        break;
      case CardCode::kPoultron: {
        u.divine_shield = true;
        Unit* target = choose_target(opp, *rng_);
        if (!target) {
          say("    P-0UL-TR-0N: Divine Shield (no targets to attack)");
          break;
        }
        say("    P-0UL-TR-0N: Divine Shield + immediate attack on {}!", *target->name);
        do_attack(u, *target, side);
        break;
      }
      case CardCode::kGraveNarrator:
        say("    Grave Narrator: teammate gets random minion.");
        break;
      case CardCode::kEternalTycoon:
        say("    Eternal Tycoon: summons Eternal Knight that attacks.");
        break;
      default:
        break;
    }
  }
}

// One call of resolve_deathrattles: where its new units go, how many still fit, and one function
// per deathrattle card (or family of cards), chosen by the dead unit's card code.
struct Combat::DeathrattleBatch {
  Combat& c;
  const int side;
  Board& own;
  Board& opp;
  Unit* const out;
  const int cap;
  // Summons need the living units plus this batch's new units to stay below 7. Resolving never
  // changes how many units of the own board live, so they are counted once, at the first summon.
  int living = -1;
  int made = 0;

  bool summon(const Unit& u) {
    if (living < 0) living = own.living_count();
    if (living + made >= kMaxLiving || made >= cap) return false;
    out[made++] = u;
    return true;
  }
  Unit skeleton() const {
    Unit s = make_unit(c.k_.skeleton());
    s.atk = s.health = s.max_health = 1;
    return s;
  }

  void reborn(const Unit& u);
  // The `r`-th firing (Titus repeats it) of the deathrattle of `u`; `suffix` ends its log line.
  void fire(Unit& u, int r, std::string_view suffix) {
    switch (u.card->code) {
      case CardCode::kLeeroy:
        if (r == 0) leeroy(u);
        return;
      case CardCode::kGoldrinn:
        return goldrinn(u, suffix);
      case CardCode::kEudora:
        return eudora(u, suffix);
      case CardCode::kEternalSummoner:
        return eternal_summoner(u, suffix);
      case CardCode::kTunnelBlaster:
        return tunnel_blaster(u);
      case CardCode::kScarletSkull:
        return scarlet_skull(suffix);
      case CardCode::kHarmlessBonehead:
        return skeletons("Bonehead", 2, suffix);
      case CardCode::kCadaverCaretaker:
        return skeletons("Caretaker", 3, suffix);
      case CardCode::kKangorsApprentice:
        return kangors_apprentice(suffix);
      case CardCode::kStitchedSalvager:
        return stitched_salvager(u, suffix);
      default:
        return;
    }
  }

  void leeroy(const Unit& u);
  void goldrinn(const Unit& u, std::string_view suffix);
  void eudora(const Unit& u, std::string_view suffix);
  void eternal_summoner(const Unit& u, std::string_view suffix);
  void tunnel_blaster(Unit& u);
  void scarlet_skull(std::string_view suffix);
  void skeletons(const char* who, int count, std::string_view suffix);
  void kangors_apprentice(std::string_view suffix);
  void stitched_salvager(const Unit& u, std::string_view suffix);
};

void Combat::DeathrattleBatch::reborn(const Unit& u) {
  if (made >= cap) return;
  Unit copy = make_unit(*u.card, *u.name);
  copy.health = copy.max_health = 1;
  copy.reborn = false;
  copy.reborn_used = true;
  copy.divine_shield = false;
  out[made++] = copy;
  c.say("  Reborn: {} at 1 hp.", *u.name);
}

// Leeroy's revenge destroys its killer once, however often Titus repeats the deathrattle.
void Combat::DeathrattleBatch::leeroy(const Unit& u) {
  if (!u.killed_by || u.killed_by->dead) return;
  u.killed_by->dead = true;
  c.record_death(1 - side, *u.killed_by);
  c.say("  Leeroy revenge: destroyed {}.", *u.killed_by->name);
}

void Combat::DeathrattleBatch::goldrinn(const Unit& u, std::string_view suffix) {
  if (!u.card->dr_gate) return;
  const int a = u.golden ? 12 : 6;
  c._register_rocb(side, kBeast, a, a, "Goldrinn");
  c._apply_rest_of_combat_buffs(side, false);
  int beasts = 0;
  for (int i = own.first; i < own.size; ++i) {
    const Unit& q = own.units[i];
    beasts += (!q.dead && in_tribe(q.card->tribes, kBeast)) ? 1 : 0;
  }
  c.say("  Goldrinn DR: +{}/+{} to {} Beasts (rest of combat){}.", a, a, beasts, suffix);
}

void Combat::DeathrattleBatch::eudora(const Unit& u, std::string_view suffix) {
  if (!u.card->dr_gate) return;
  const int a = u.golden ? 16 : 8;
  int buffed = 0;
  for (int i = own.first; i < own.size; ++i) {
    if (own.units[i].dead) continue;
    c.buff(own.units[i], a, a);
    ++buffed;
  }
  c.say("  Eudora DR: +{}/+{} to {} minions{}.", a, a, buffed, suffix);
}

void Combat::DeathrattleBatch::eternal_summoner(const Unit& u, std::string_view suffix) {
  if (!u.card->dr_gate) return;
  if (summon(make_unit(c.k_.eternal_knight()))) {
    c.say("  Eternal Summoner DR: summon Eternal Knight{}.", suffix);
  }
}

void Combat::DeathrattleBatch::tunnel_blaster(Unit& u) {
  const int dmg = u.golden ? 6 : 3;
  for (int i = opp.first; i < opp.size; ++i) {
    Unit& t = opp.units[i];
    if (t.dead) continue;
    c.say_damage("  TB blast: ", t, c.hit(t, 1 - side, dmg, false, &u), dmg);
  }
}

void Combat::DeathrattleBatch::scarlet_skull(std::string_view suffix) {
  for (int i = own.first; i < own.size; ++i) {
    Unit& q = own.units[i];
    if (!q.dead && in_tribe(q.card->tribes, kUndead)) c.buff(q, 1, 2);
  }
  c.say("  Scarlet Skull DR: +1/+2 to Undead{}.", suffix);
}

// Harmless Bonehead and Cadaver Caretaker: 1/1 skeletons, as many as still fit.
void Combat::DeathrattleBatch::skeletons(const char* who, int count, std::string_view suffix) {
  for (int i = 0; i < count; ++i) summon(skeleton());
  c.say("  {}: summon {} skeletons{}.", who, count, suffix);
}

// Copies of the first two other Mechs that died this combat, in board order.
void Combat::DeathrattleBatch::kangors_apprentice(std::string_view suffix) {
  int chosen = 0;
  for (int i = 0; i < own.size && chosen < 2; ++i) {
    const Unit& m = own.units[i];
    if (!m.dead || !in_tribe(m.card->tribes, kMech) ||
        m.card->code == CardCode::kKangorsApprentice) {
      continue;
    }
    ++chosen;
    Unit copy = make_unit(*m.card, *m.name);
    copy.divine_shield = false;
    summon(copy);
  }
  c.say("  Kangor's: summon {} mech copies{}.", chosen, suffix);
}

void Combat::DeathrattleBatch::stitched_salvager(const Unit& u, std::string_view suffix) {
  if (u.stitched_copy < 0) return;
  const Unit& victim = own.units[u.stitched_copy];
  if (summon(make_unit(*victim.card, *victim.name))) {
    c.say("  Stitched Salvager DR: summon copy of {}{}.", *victim.name, suffix);
  }
}

int Combat::resolve_deathrattles(int side, Unit* const* newly_dead, int n, int titus_triggers,
                                 bool is_reborn_death, Unit* out, int cap) {
  Board& own = boards_[side];
  DeathrattleBatch batch{*this, side, own, boards_[1 - side], out, cap};
  std::string repeat;
  if (titus_triggers > 1 && log_) repeat = fmt::format(" (Titus x{})", titus_triggers);
  for (int d = 0; d < n; ++d) {
    Unit& u = *newly_dead[d];
    if (is_reborn_death && !u.card->refires_on_reborn) continue;
    if (!is_reborn_death && u.reborn && !u.reborn_used) batch.reborn(u);
    if (!has_deathrattle_code(u)) continue;
    for (int r = 0; r < titus_triggers; ++r) batch.fire(u, r, r == 0 ? std::string_view() : repeat);
  }
  return batch.made;
}

void Combat::_register_rocb(int side, TribeMask tribe, int atk, int hp, const char* source) {
  if (buff_count_[side] < kMaxBuffs) {
    rocb_registry_[side][buff_count_[side]++] = Buff{tribe, atk, hp, source};
    return;
  }
  // Out of buff slots (dozens of Goldrinn deaths in one combat): the living units get it at once
  // and later units go without, rather than overflowing the per-unit record.
  Board& b = boards_[side];
  for (int i = b.first; i < b.size; ++i) {
    Unit& u = b.units[i];
    if (!u.dead && (tribe == kAllTribes || in_tribe(u.card->tribes, tribe))) buff(u, atk, hp);
  }
}

void Combat::_apply_rest_of_combat_buffs(int side, bool with_log) {
  const int nb = buff_count_[side];
  if (nb == 0) return;
  Board& b = boards_[side];
  for (int i = b.first; i < b.size; ++i) {
    Unit& u = b.units[i];
    if (u.dead) continue;
    for (int j = 0; j < nb; ++j) {
      const uint64_t bit = 1ull << j;
      const Buff& f = rocb_registry_[side][j];
      if ((u.rocb_applied & bit) != 0) continue;
      if (f.tribe != kAllTribes && !in_tribe(u.card->tribes, f.tribe)) continue;
      buff(u, f.atk, f.hp);
      u.rocb_applied |= bit;
      if (with_log) {
        say("  {} rest-of-combat buff applied to {}: +{}/+{}", f.source, *u.name, f.atk, f.hp);
      }
    }
  }
}

void Combat::_maybe_kodo_grant(int side, Unit& placed) {
  if (kodo_registry_[side] <= 0) return;
  Board& b = boards_[side];
  const Unit* kodo = nullptr;
  for (int i = b.first; i < b.size && !kodo; ++i) {
    if (!b.units[i].dead && b.units[i].code == CardCode::kStalwartKodo) kodo = &b.units[i];
  }
  if (!kodo) return;
  const int hp = kodo->max_health;
  buff(placed, 16, hp);
  --kodo_registry_[side];
  say("  Stalwart Kodo grants {} +{}/+{} (budget left: {})", *placed.name, 16, hp,
      kodo_registry_[side]);
}

}  // namespace combat_engine
