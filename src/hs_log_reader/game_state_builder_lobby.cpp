// The rest of the lobby: tribes in play, every player's tier and health, the next opponent.
#include <algorithm>
#include <array>
#include <map>
#include <unordered_map>

#include "common/console.h"
#include "common/diag.h"
#include "common/text.h"
#include "hs_log_reader/card_identity.h"
#include "hs_log_reader/diag_format.h"
#include "hs_log_reader/game_state_builder.h"
#include "hs_log_reader/tag_math.h"

namespace hs_log_reader {

namespace df = diag_format;
namespace tmath = tag_math;

namespace {

const TagMap kNoTags;

struct TribeTag {
  TagId tag;
  const char* tag_name;
  const char* tribe;
};
constexpr std::array<TribeTag, 11> kTribeTags{{
    {kBACON_SUBSET_BEAST, "BACON_SUBSET_BEAST", "Beast"},
    {kBACON_SUBSET_DEMON, "BACON_SUBSET_DEMON", "Demon"},
    {kBACON_SUBSET_DRAGON, "BACON_SUBSET_DRAGON", "Dragon"},
    {kBACON_SUBSET_ELEMENTALS, "BACON_SUBSET_ELEMENTALS", "Elemental"},
    {kBACON_SUBSET_MECH, "BACON_SUBSET_MECH", "Mech"},
    {kBACON_SUBSET_MURLOC, "BACON_SUBSET_MURLOC", "Murloc"},
    {kBACON_SUBSET_NAGA, "BACON_SUBSET_NAGA", "Naga"},
    {kBACON_SUBSET_PIRATE, "BACON_SUBSET_PIRATE", "Pirate"},
    {kBACON_SUBSET_QUILBOAR, "BACON_SUBSET_QUILBOAR", "Quilboar"},
    // The game itself spells this one with two l's.
    {kBACON_SUBSET_QUILLBOAR, "BACON_SUBSET_QUILLBOAR", "Quilboar"},
    {kBACON_SUBSET_UNDEAD, "BACON_SUBSET_UNDEAD", "Undead"},
}};

// The tribe tags' ids are consecutive, in the table's order.
static_assert([] {
  for (size_t k = 0; k < kTribeTags.size(); ++k) {
    if (kTribeTags[k].tag != kBACON_SUBSET_BEAST + k) return false;
  }
  return kTribeTags.back().tag == kBACON_SUBSET_UNDEAD;
}());

constexpr std::array<std::string_view, 10> kTribes{"Beast",    "Demon",  "Dragon", "Elemental",
                                                   "Mech",     "Murloc", "Naga",   "Pirate",
                                                   "Quilboar", "Undead"};
// Every tribe tag names one of the tribes.
static_assert([] {
  for (const auto& tt : kTribeTags) {
    if (std::find(kTribes.begin(), kTribes.end(), tt.tribe) == kTribes.end()) return false;
  }
  return true;
}());

std::string_view cid_of(const EntityRecord& e) {
  return e.card_id ? std::string_view(*e.card_id) : std::string_view();
}

int64_t int_or(const TagMap& t, TagId id, int64_t d) {
  const std::string* v = t.get(id);
  return v ? common::read_int_or(*v, d) : d;
}

// A non-empty tag that reads as an integer.
std::optional<int64_t> int_present(const TagMap& t, TagId id) {
  const std::string* v = t.get(id);
  if (!v || v->empty()) return std::nullopt;
  return common::read_int(*v);
}

bool hero_like(std::string_view cid) {
  return cid.find("HERO") != std::string_view::npos && cid.find("PH") == std::string_view::npos &&
         cid.find("Bob") == std::string_view::npos;
}

// The names of the players the game marks as dummy players (the bartender's side).
std::vector<std::string> dummy_player_names(const EntityRegistry& r) {
  std::vector<std::string> out;
  for (const auto& [eid, pid] : r.player_entity_pids) {
    const EntityRecord* e = r.get_entity_by_id(eid);
    if (!e || e->tags.value(kBACON_DUMMY_PLAYER) != "1") continue;
    if (auto n = r.player_names_by_id.find(pid); n != r.player_names_by_id.end()) {
      out.push_back(n->second);
    }
  }
  return out;
}

// Player rows: named players in first-seen order, never a name made only of digits, and never
// the bartender's dummy player, whose hero is the tavern and not a lobby player.
std::vector<const PlayerRow*> player_rows(const EntityRegistry& r) {
  auto dummies = dummy_player_names(r);
  std::vector<const PlayerRow*> rows;
  for (const auto& row : r.player_tags) {
    if (row.name.empty() || common::all_digits(row.name)) continue;
    if (std::find(dummies.begin(), dummies.end(), row.name) != dummies.end()) continue;
    rows.push_back(&row);
  }
  return rows;
}

// One hero per player id for the lobby maps: heroes that carry a leaderboard place (never the
// placeholder, the bartender or a ghost), the newest entity winning.
std::vector<std::pair<int64_t, const EntityRecord*>> lobby_heroes(const EntityRegistry& r,
                                                                  const ReferenceData& ref) {
  std::vector<std::pair<int64_t, const EntityRecord*>> out;
  for (const auto& e : r.entities()) {
    // The tags first: few entities carry a place, and the hero test looks the card up.
    const std::string* place = e.tags.get(kPLAYER_LEADERBOARD_PLACE);
    if (!place || place->empty()) continue;
    auto pid = int_present(e.tags, kPLAYER_ID);
    if (!pid || *pid <= 0) continue;
    std::string_view c = cid_of(e);
    if (!_is_hero_card(ref, c) || c.starts_with("TB_BaconShop_HERO_PH") || is_bartender_cardid(c) ||
        c.find("KelThuzad") != std::string_view::npos) {
      continue;
    }
    auto it = std::find_if(out.begin(), out.end(), [&](const auto& x) { return x.first == *pid; });
    if (it == out.end()) {
      out.emplace_back(*pid, &e);
    } else {
      it->second = &e;
    }
  }
  return out;
}

template <typename V>
bool has_key(const OrderedTextMap<V>& m, const std::string& k) {
  return std::any_of(m.begin(), m.end(), [&](const auto& kv) { return kv.first == k; });
}

// Player id to name: rows' own PLAYER_ID tags, and the friendly hero's id for the friendly name.
std::map<int64_t, std::string> names_by_pid(const std::vector<const PlayerRow*>& rows) {
  std::map<int64_t, std::string> names;
  for (const PlayerRow* row : rows) {
    if (auto pid = int_present(row->tags, kPLAYER_ID)) names[*pid] = row->name;
  }
  return names;
}

std::optional<int64_t> friendly_lobby_pid(const EntityRegistry& r) {
  if (!r.friendly_hero_entity_id) return std::nullopt;
  const EntityRecord* hero = r.get_entity_by_id(*r.friendly_hero_entity_id);
  return hero ? int_present(hero->tags, kPLAYER_ID) : std::nullopt;
}

// The lobby as both player maps see it: the named player rows, the names their PLAYER_ID tags
// give, and one hero per player id with the key it is listed under (the player's name when a row
// or the friendly hero gives it, else the hero's card name).
struct Lobby {
  std::vector<const PlayerRow*> rows;
  std::map<int64_t, std::string> row_names;
  struct Hero {
    int64_t pid;
    std::string key;
    const EntityRecord* entity;
  };
  std::vector<Hero> heroes;
};

Lobby lobby_of(const EntityRegistry& r, const ReferenceData& ref) {
  Lobby l;
  l.rows = player_rows(r);
  l.row_names = names_by_pid(l.rows);
  auto names = l.row_names;
  if (auto fpid = friendly_lobby_pid(r); fpid && r.friendly_name) names[*fpid] = *r.friendly_name;
  for (const auto& [pid, hero] : lobby_heroes(r, ref)) {
    auto n = names.find(pid);
    l.heroes.push_back(
        {pid, n != names.end() ? n->second : _resolve_lobby_hero_name(ref, *hero, &r), hero});
  }
  return l;
}

OrderedTextMap<int64_t> player_tiers(const EntityRegistry& r, const Lobby& lobby) {
  // 1. The highest tech level per player id seen on any entity.
  std::vector<std::pair<int64_t, int64_t>> entity_tier;
  for (const auto& e : r.entities()) {
    auto pid = int_present(e.tags, kPLAYER_ID);
    auto tl = int_present(e.tags, kPLAYER_TECH_LEVEL);
    if (!pid || !tl || *tl < 1) continue;
    auto it = std::find_if(entity_tier.begin(), entity_tier.end(),
                           [&](const auto& x) { return x.first == *pid; });
    if (it == entity_tier.end()) {
      entity_tier.emplace_back(*pid, *tl);
    } else {
      it->second = std::max(it->second, *tl);
    }
  }
  auto tier_of = [&](int64_t pid) -> int64_t {
    for (const auto& [k, v] : entity_tier) {
      if (k == pid) return v;
    }
    return 0;
  };
  // 2-3. Each player row.
  OrderedTextMap<int64_t> out;
  for (const PlayerRow* row : lobby.rows) {
    std::optional<std::string> tier_text;
    if (const std::string* t = row->tags.get(kPLAYER_TECH_LEVEL)) {
      tier_text = *t;
    } else if (auto pid = int_present(row->tags, kPLAYER_ID); pid && tier_of(*pid) != 0) {
      tier_text = std::to_string(tier_of(*pid));
    } else if (auto hid = int_present(row->tags, kHERO_ENTITY)) {
      if (const EntityRecord* h = r.get_entity_by_id(*hid)) {
        if (const std::string* t = h->tags.get(kPLAYER_TECH_LEVEL)) tier_text = *t;
      }
    }
    if (!tier_text) continue;
    auto tier = common::read_int(*tier_text);
    if (!tier || *tier < 1 || has_key(out, row->name)) continue;
    out.emplace_back(row->name, *tier);
  }
  // 4. Entity tiers of players named by a row.
  for (const auto& [pid, tier] : entity_tier) {
    auto n = lobby.row_names.find(pid);
    if (n != lobby.row_names.end() && !has_key(out, n->second)) out.emplace_back(n->second, tier);
  }
  // 5. The rest of the lobby, known only through their heroes.
  for (const auto& h : lobby.heroes) {
    int64_t tier = tier_of(h.pid);
    if (tier >= 1 && !has_key(out, h.key)) out.emplace_back(h.key, tier);
  }
  return out;
}

OrderedTextMap<int64_t> player_hps(const EntityRegistry& r, const Lobby& lobby) {
  auto hp = [](const TagMap& t) {
    return tmath::add(tmath::sub(int_or(t, kHEALTH, 0), int_or(t, kDAMAGE, 0)),
                      int_or(t, kARMOR, 0));
  };
  OrderedTextMap<int64_t> out;
  for (const PlayerRow* row : lobby.rows) {
    auto hid = int_present(row->tags, kHERO_ENTITY);
    if (!hid) continue;
    const EntityRecord* h = r.get_entity_by_id(*hid);
    if (!h || !h->tags.has(kHEALTH) || has_key(out, row->name)) continue;
    out.emplace_back(row->name, hp(h->tags));
  }
  for (const auto& h : lobby.heroes) {
    if (h.entity->tags.has(kHEALTH) && !has_key(out, h.key)) {
      out.emplace_back(h.key, hp(h.entity->tags));
    }
  }
  return out;
}

}  // namespace

OrderedTextMap<int64_t> GameStateBuilder::_build_all_player_tiers() const {
  return player_tiers(registry, lobby_of(registry, ref()));
}

void GameStateBuilder::_lobby_maps(MatchSnapshot& s) const {
  Lobby lobby = lobby_of(registry, ref());
  s.all_player_tiers = player_tiers(registry, lobby);
  s.all_player_hps = player_hps(registry, lobby);
}

void GameStateBuilder::_active_tribes(MatchSnapshot& s, const Pass& p) {
  EntityRegistry& r = registry;
  std::vector<std::string> found;
  uint32_t found_bits = 0;  // by place in kTribes
  auto add = [&](size_t tribe, const EntityRecord& e, const char* via_tag) {
    // A tribe found before in this call was also logged then: nothing more to do.
    if (found_bits & (1u << tribe)) return;
    found_bits |= 1u << tribe;
    std::string t(kTribes[tribe]);
    found.push_back(t);
    tracer_->tribe_found(t, e, via_tag, _trace(s, p));
  };
  constexpr int kNoTribe = -1;
  auto tribe_index = [](std::string_view race) {
    auto it = std::find(kTribes.begin(), kTribes.end(), race);
    return it == kTribes.end() ? kNoTribe : static_cast<int>(it - kTribes.begin());
  };
  // A card id named by the tables has the same tribe on every entity: found once per call.
  std::unordered_map<std::string_view, int> tribe_of_cid;
  for (const auto& e : r.entities()) {
    std::string_view cid = cid_of(e);
    if (!_is_bg_minion_cardid(cid)) continue;
    int tribe;
    if (auto known = tribe_of_cid.find(cid); known != tribe_of_cid.end()) {
      tribe = known->second;
    } else {
      const std::string* table_name = _card_name_from_tables(ref(), cid, &r);
      const std::string& name = table_name ? *table_name : _resolve_card_name_ref(ref(), e, &r);
      auto it = ref().name_to_race.find(name);
      tribe = it == ref().name_to_race.end() ? kNoTribe : tribe_index(it->second);
      if (table_name) tribe_of_cid.emplace(cid, tribe);
    }
    if (tribe != kNoTribe) add(static_cast<size_t>(tribe), e, nullptr);
  }
  // The tribe tags' bits, to pass over at once the many entities without any.
  constexpr uint64_t kTribeBits =
      (TagMap::bit(kBACON_SUBSET_UNDEAD) << 1) - TagMap::bit(kBACON_SUBSET_BEAST);
  for (const auto& e : r.entities()) {
    if (!e.tags.has_any(kTribeBits)) continue;
    for (const auto& tt : kTribeTags) {
      const std::string* v = e.tags.get(tt.tag);
      if (!v) continue;
      if (*v == "1") {
        add(static_cast<size_t>(tribe_index(tt.tribe)), e, tt.tag_name);
      } else if (*v != "0") {
        common::console_line(std::string("[TRIBE_DETECT_DEBUG] ") + tt.tag_name +
                             " had unexpected value " + df::q(*v) +
                             " (type str), expected exact string '1'");
      }
    }
  }
  std::sort(found.begin(), found.end());
  s.active_tribes = std::move(found);
}

void GameStateBuilder::_next_opponent(MatchSnapshot& s, const Pass& p) {
  EntityRegistry& r = registry;
  // 1. The id: the friendly player's tag, unless its hero names another number.
  std::optional<std::string> id_text;
  if (p.friendly_row) {
    if (const std::string* v = p.friendly_row->get(kNEXT_OPPONENT_PLAYER_ID)) id_text = *v;
  }
  const EntityRecord* own_hero = nullptr;
  if (p.friendly_row) {
    if (auto hid = int_present(*p.friendly_row, kHERO_ENTITY)) own_hero = r.get_entity_by_id(*hid);
  }
  if (own_hero) {
    std::string_view hv = own_hero->tags.value(kNEXT_OPPONENT_PLAYER_ID);
    if (common::all_digits(hv)) {
      bool empty = !id_text || id_text->empty();
      auto cur = id_text ? common::read_int(*id_text) : std::nullopt;
      auto hero_n = common::read_int(hv);
      if (hero_n && (empty || (cur && *cur != *hero_n))) id_text = std::string(hv);
    }
  }
  s._meta.next_opp_pid = id_text;
  // 2. Without an id of digits there is no next opponent.
  if (!id_text || !common::all_digits(*id_text)) return;
  auto n_opt = common::read_int(*id_text);
  if (!n_opt) return;
  int64_t n = *n_opt;
  std::string n_text = std::to_string(n);

  EnemyInfo info;
  info.player_id = n;
  // 3. The opponent's player row, matched by player id.
  const PlayerRow* opp_row = nullptr;
  for (const PlayerRow* row : player_rows(r)) {
    if (r.friendly_name && row->name == *r.friendly_name) continue;
    auto pid = common::read_int(row->tags.value(kPLAYER_ID));
    if (pid && *pid == n) {
      opp_row = row;
      break;
    }
  }
  if (opp_row) info.player_name = opp_row->name;
  // 4. The opponent's hero, matched by player id: the most advanced copy set aside.
  const EntityRecord* hero = nullptr;
  std::pair<int64_t, int64_t> best{0, 0};
  for (const auto& e : r.entities()) {
    if (!in_zone(e, "SETASIDE")) continue;
    auto pid = common::read_int(e.tags.value(kPLAYER_ID));
    if (!pid || *pid != n || !hero_like(cid_of(e))) continue;
    std::pair<int64_t, int64_t> key{int_or(e.tags, kPLAYER_TECH_LEVEL, 0),
                                    int_or(e.tags, kDAMAGE, 0)};
    if (!hero || key > best) {
      hero = &e;
      best = key;
    }
  }
  const TagMap& ht = hero ? hero->tags : kNoTags;
  // 5-6. Health.
  bool signal = ht.has(kHEALTH) || ht.has(kDAMAGE);
  int64_t display =
      tmath::add(tmath::sub(ht.has(kHEALTH) ? int_or(ht, kHEALTH, 0) : 30, int_or(ht, kDAMAGE, 0)),
                 int_or(ht, kARMOR, 0));
  int64_t raw =
      tmath::add(tmath::sub(int_or(ht, kHEALTH, 0), int_or(ht, kDAMAGE, 0)), int_or(ht, kARMOR, 0));
  info.health = signal ? display : 0;
  if (signal) info.health_raw = raw;
  info.damage = int_or(ht, kDAMAGE, 0);
  bool dead_now = signal && raw <= 0;
  // 7. The lethal latch holds for the rest of the shown turn.
  if (!r._lethal_latch_turn || *r._lethal_latch_turn != s.turn) {
    r._lethal_latch_turn = s.turn;
    r._lethal_latch_active = false;
  }
  if (dead_now) r._lethal_latch_active = true;
  info.dead = dead_now || r._lethal_latch_active;
  info.lethal = info.dead;
  // 8. Tier.
  std::optional<int64_t> tier;
  if (opp_row) {
    auto t = common::read_int(opp_row->tags.value(kPLAYER_TECH_LEVEL));
    if (t && *t >= 1) tier = t;
  }
  if (!tier) tier = common::read_int(ht.value(kPLAYER_TECH_LEVEL));
  info.tavern_tier = std::max<int64_t>(1, tier.value_or(1));
  // 9. Name.
  std::string_view hcid = hero ? cid_of(*hero) : std::string_view();
  if (hero &&
      (hcid.find("PH") != std::string_view::npos || hcid.find("Bob") != std::string_view::npos)) {
    info.name = info.player_name.value_or("Opponent");
  } else if (hero) {
    info.name = _resolve_lobby_hero_name(ref(), *hero, &r);
  } else {
    info.name = "?";
  }
  // 10. The Duos teammate shares the opponent's place.
  if (const std::string* place = ht.get(kPLAYER_LEADERBOARD_PLACE)) {
    info.teammate = _teammate_at(*place, n_text, -1);
  }
  // 11. Remembered boards (nothing fills them yet).
  if (auto b = r.last_seen_boards.find(n); b != r.last_seen_boards.end() && !b->second.empty()) {
    s.enemy_board = b->second;
  }
  s.enemy_info = std::move(info);
}

// The hero sharing `place` whose PLAYER_ID is not `other_than_pid` (nor the entity
// `other_than_entity`), the highest entity id first: in Duos, a team shares its place.
std::optional<Teammate> GameStateBuilder::_teammate_at(const std::string& place,
                                                       std::string_view other_than_pid,
                                                       int64_t other_than_entity) const {
  const EntityRegistry& r = registry;
  const EntityRecord* mate = nullptr;
  for (const auto& e : r.entities()) {
    const std::string* ep = e.tags.get(kPLAYER_LEADERBOARD_PLACE);
    if (!ep || *ep != place || e.tags.value(kPLAYER_ID) == other_than_pid) continue;
    if (e.id == other_than_entity || !hero_like(cid_of(e))) continue;
    if (!mate || e.id > mate->id) mate = &e;
  }
  if (!mate) return std::nullopt;
  Teammate t;
  t.name = _resolve_lobby_hero_name(ref(), *mate, &r);
  if (const std::string* pid = mate->tags.get(kPLAYER_ID)) t.player_id = *pid;
  int64_t h = int_or(mate->tags, kHEALTH, 0);
  int64_t th =
      tmath::add(tmath::sub(h, int_or(mate->tags, kDAMAGE, 0)), int_or(mate->tags, kARMOR, 0));
  t.health = h != 0 ? th : 0;
  if (h != 0) t.health_raw = th;
  t.dead = h != 0 && th <= 0;
  return t;
}

// In Duos, the player's own teammate: the other hero at the friendly hero's place.
void GameStateBuilder::_own_teammate(MatchSnapshot& s, const Pass& p) const {
  if (s.mode != "duos" || !p.hero) return;
  const std::string* place = p.hero_tags->get(kPLAYER_LEADERBOARD_PLACE);
  if (!place || place->empty()) return;
  s.teammate = _teammate_at(*place, p.hero_tags->value(kPLAYER_ID), p.hero->id);
}

}  // namespace hs_log_reader
