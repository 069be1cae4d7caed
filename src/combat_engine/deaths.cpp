// After an attack: death processing with its avenge checks, reborn and deathrattles, the 7-unit
// limit with blocked summons, rest-of-combat buffs and the Stalwart Kodo grant.
#include "combat_engine/combat.h"

namespace combat_engine {

namespace {

// Room for one batch of deaths and for its new units: reborn copies (one per dead unit) and
// summons (never past 7 living). A batch holds the units that died since the board was last
// processed, a handful in practice; units beyond the room wait for the next processing, and new
// units beyond it are dropped like blocked summons.
constexpr int kStage = 32;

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

void Combat::process_recorded_deaths(int side) {
  const Board& b = boards_[side];
  scan_deaths(side, low_dead_[side] > b.first ? low_dead_[side] : b.first);
}

void Combat::scan_deaths(int side, int from) {
  Board& b = boards_[side];
  dirty_[side] = false;  // deaths from here on (an avenge attack's counter) wait for the next call
  Unit* batch[kStage + 1];
  int nb = 0;
  int last = -1;
  for (int i = from; i < b.size; ++i) {
    // Branch-free: most units are either living or long processed.
    Unit& u = b.units[i];
    const bool pending = u.dead && !u.processed && nb < kStage;
    batch[nb] = &u;
    nb += pending ? 1 : 0;
    last = pending ? i : last;
    u.processed = u.processed || pending;
  }
  // Deaths left beyond a full batch start after its last unit; deaths recorded from here on
  // lower the mark again.
  low_dead_[side] = nb == kStage ? last + 1 : b.size;
  while (b.first < b.size && b.units[b.first].dead && b.units[b.first].processed) ++b.first;
  if (nb == 0) return;
  if (nb == kStage) dirty_[side] = true;  // more may be waiting
  // Counted with the batch already dead, so a Titus dying in it does not repeat anything.
  const int titus = _titus_dr_triggers(side);
  Unit* first[kStage];
  Unit* second[kStage];
  int nf = 0, ns = 0;
  for (int i = 0; i < nb; ++i) {
    if (batch[i]->reborn_used) {
      second[ns++] = batch[i];
    } else {
      first[nf++] = batch[i];
    }
  }
  // Every avenge check of the batch comes before any deathrattle of it.
  for (int i = 0; i < nb; ++i) trigger_avenge(side, ++deaths_[side]);

  Unit staged[kStage];
  int made = nf > 0 ? resolve_deathrattles(side, first, nf, titus, false, staged, kStage) : 0;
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
  place(side, staged, fit);

  if (ns == 0) return;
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
  if (b.avengers == 0) return;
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

int Combat::resolve_deathrattles(int side, Unit* const* newly_dead, int n, int titus_triggers,
                                 bool is_reborn_death, Unit* out, int cap) {
  Board& own = boards_[side];
  Board& opp = boards_[1 - side];
  int made = 0;
  // Summons need the living units plus this batch's new units to stay below 7. Resolving never
  // changes how many units of the own board live, so they are counted once.
  const int living = own.living_count();
  auto room = [&] { return living + made < kMaxLiving && made < cap; };
  auto summon = [&](const Unit& u) {
    if (!room()) return false;
    out[made++] = u;
    return true;
  };
  auto skeleton = [&] {
    Unit s = make_unit(k_.skeleton());
    s.atk = s.health = s.max_health = 1;
    return s;
  };

  for (int d = 0; d < n; ++d) {
    Unit& u = *newly_dead[d];
    const CardProfile& card = *u.card;
    if (is_reborn_death && !card.refires_on_reborn) continue;
    if (!is_reborn_death && u.reborn && !u.reborn_used && made < cap) {
      Unit copy = make_unit(card, *u.name);
      copy.health = copy.max_health = 1;
      copy.reborn = false;
      copy.reborn_used = true;
      copy.divine_shield = false;
      out[made++] = copy;
      say("  Reborn: {} at 1 hp.", *u.name);
    }
    for (int r = 0; r < titus_triggers; ++r) {
      const std::string suffix =
          (r == 0 || !log_) ? std::string() : fmt::format(" (Titus x{})", titus_triggers);
      switch (card.code) {
        case CardCode::kLeeroy:
          if (r == 0 && u.killed_by && !u.killed_by->dead) {
            u.killed_by->dead = true;
            record_death(1 - side, *u.killed_by);
            say("  Leeroy revenge: destroyed {}.", *u.killed_by->name);
          }
          break;
        case CardCode::kGoldrinn: {
          if (!card.dr_gate) break;
          const int a = u.golden ? 12 : 6;
          _register_rocb(side, kBeast, a, a, "Goldrinn");
          _apply_rest_of_combat_buffs(side, false);
          int beasts = 0;
          for (int i = own.first; i < own.size; ++i) {
            const Unit& q = own.units[i];
            beasts += (!q.dead && in_tribe(q.card->tribes, kBeast)) ? 1 : 0;
          }
          say("  Goldrinn DR: +{}/+{} to {} Beasts (rest of combat){}.", a, a, beasts, suffix);
          break;
        }
        case CardCode::kEudora: {
          if (!card.dr_gate) break;
          const int a = u.golden ? 16 : 8;
          int buffed = 0;
          for (int i = own.first; i < own.size; ++i) {
            if (own.units[i].dead) continue;
            buff(own.units[i], a, a);
            ++buffed;
          }
          say("  Eudora DR: +{}/+{} to {} minions{}.", a, a, buffed, suffix);
          break;
        }
        case CardCode::kEternalSummoner:
          if (!card.dr_gate) break;
          if (summon(make_unit(k_.eternal_knight()))) {
            say("  Eternal Summoner DR: summon Eternal Knight{}.", suffix);
          }
          break;
        case CardCode::kTunnelBlaster: {
          const int dmg = u.golden ? 6 : 3;
          for (int i = opp.first; i < opp.size; ++i) {
            Unit& t = opp.units[i];
            if (t.dead) continue;
            say_damage("  TB blast: ", t, hit(t, 1 - side, dmg, false, &u), dmg);
          }
          break;
        }
        case CardCode::kScarletSkull:
          for (int i = own.first; i < own.size; ++i) {
            Unit& q = own.units[i];
            if (!q.dead && in_tribe(q.card->tribes, kUndead)) buff(q, 1, 2);
          }
          say("  Scarlet Skull DR: +1/+2 to Undead{}.", suffix);
          break;
        case CardCode::kHarmlessBonehead:
          for (int i = 0; i < 2; ++i) summon(skeleton());
          say("  Bonehead: summon 2 skeletons{}.", suffix);
          break;
        case CardCode::kCadaverCaretaker:
          for (int i = 0; i < 3; ++i) summon(skeleton());
          say("  Caretaker: summon 3 skeletons{}.", suffix);
          break;
        case CardCode::kKangorsApprentice: {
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
          say("  Kangor's: summon {} mech copies{}.", chosen, suffix);
          break;
        }
        case CardCode::kStitchedSalvager:
          if (u.stitched_copy >= 0) {
            const Unit& victim = own.units[u.stitched_copy];
            if (summon(make_unit(*victim.card, *victim.name))) {
              say("  Stitched Salvager DR: summon copy of {}{}.", *victim.name, suffix);
            }
          }
          break;
        default:
          break;
      }
    }
  }
  return made;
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
