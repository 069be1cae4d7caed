// Writing the match snapshot as JSON, members in their fixed order.
#include "hs_log_reader/snapshot.h"

namespace hs_log_reader {

namespace {

using oj = nlohmann::ordered_json;

template <typename T>
oj opt(const std::optional<T>& v) {
  return v ? oj(*v) : oj(nullptr);
}

template <typename V>
oj ordered_map(const OrderedTextMap<V>& m) {
  oj out = oj::object();
  for (const auto& [k, v] : m) out[k] = v;
  return out;
}

oj choice_json(const DiscoverChoice& c) {
  return oj{{"name", c.name},
            {"card_id", c.card_id},
            {"entity_id", c.entity_id},
            {"zone_pos", c.zone_pos}};
}

}  // namespace

oj to_json(const CardEntry& e) {
  const MinionStats& s = e.stats;
  return oj{{"name", e.name},
            {"atk", s.atk},
            {"hp", s.hp},
            {"divine_shield", s.divine_shield},
            {"taunt", s.taunt},
            {"poisonous", s.poisonous},
            {"venomous", s.venomous},
            {"reborn", s.reborn},
            {"magnetic", s.magnetic},
            {"windfury", s.windfury}};
}

oj to_json(const std::optional<Teammate>& mate) {
  if (!mate) return nullptr;
  const Teammate& t = *mate;
  return oj{{"name", t.name},
            {"player_id", opt(t.player_id)},
            {"health", t.health},
            {"health_raw", opt(t.health_raw)},
            {"dead", t.dead}};
}

oj to_json(const EnemyInfo& e) {
  oj teammate = to_json(e.teammate);
  return oj{{"name", e.name},
            {"player_name", opt(e.player_name)},
            {"player_id", e.player_id},
            {"health", e.health},
            {"health_raw", opt(e.health_raw)},
            {"damage", e.damage},
            {"dead", e.dead},
            {"lethal", e.lethal},
            {"teammate", teammate},
            {"tavern_tier", e.tavern_tier}};
}

oj to_json(const DiscoverEvent& e) {
  oj out = oj{{"status", e.status}};
  if (e.status == "active") {
    oj choices = oj::array();
    for (const auto& c : e.choices) choices.push_back(choice_json(c));
    out["choices"] = choices;
    out["turn"] = e.turn;
  } else if (e.status == "pending") {
    oj pending = oj::array();
    for (const auto& p : e.pending) {
      pending.push_back(
          oj{{"name", p.name}, {"card_id", p.card_id}, {"zone_pos", opt(p.zone_pos)}});
    }
    out["pending"] = pending;
  }
  return out;
}

oj MatchSnapshot::to_json() const {
  oj cards_board = oj::array(), cards_hand = oj::array();
  for (const auto& e : board) cards_board.push_back(hs_log_reader::to_json(e));
  for (const auto& e : hand) cards_hand.push_back(hs_log_reader::to_json(e));
  oj pulls = oj::array();
  for (const auto& p : discover_pool_pulls) {
    pulls.push_back(
        oj{{"name", p.name}, {"cid", p.cid}, {"entity_id", p.entity_id}, {"source", p.source}});
  }
  oj anomaly_json = nullptr;
  if (anomaly) {
    anomaly_json = oj{{"name", anomaly->name},
                      {"card_id", anomaly->card_id},
                      {"text", anomaly->text},
                      {"scope", anomaly->scope},
                      {"effect", anomaly->effect}};
  }
  oj meta = oj{{"friendly_name", _meta.friendly_name},
               {"friendly_pid", _meta.friendly_pid},
               {"game_turn_raw", _meta.game_turn_raw},
               {"turn_high_water", _meta.turn_high_water},
               {"current_step", opt(_meta.current_step)},
               {"game_over", _meta.game_over},
               {"armor", _meta.armor},
               {"raw_health", _meta.raw_health},
               {"next_opp_pid", opt(_meta.next_opp_pid)},
               {"entity_count", _meta.entity_count},
               {"game_number", _meta.game_number}};
  oj out = oj::object();
  out["mode"] = mode;
  out["hero"] = hero;
  out["hero_skin"] = opt(hero_skin);
  out["health"] = health;
  out["total_hp_raw"] = total_hp_raw;
  out["gold"] = gold;
  out["tavern_tier"] = tavern_tier;
  out["turn"] = turn;
  out["active_tribes"] = active_tribes;
  out["board"] = cards_board;
  out["hand"] = cards_hand;
  out["shop"] = shop;
  out["enemy_board"] = enemy_board;
  out["enemy_info"] = enemy_info ? hs_log_reader::to_json(*enemy_info) : oj(nullptr);
  out["player_eliminated"] = player_eliminated;
  out["leaderboard_place"] = opt(leaderboard_place);
  out["all_player_tiers"] = ordered_map(all_player_tiers);
  out["all_player_hps"] = ordered_map(all_player_hps);
  out["friendly_pid"] = friendly_pid;
  out["friendly_name"] = friendly_name;
  out["discover_event"] = hs_log_reader::to_json(discover_event);
  out["discover_pool_pulls"] = pulls;
  out["pool_depletion"] = ordered_map(pool_depletion);
  out["phase"] = phase;
  out["game_type"] = game_type;
  out["is_battlegrounds"] = is_battlegrounds;
  out["mmr_bracket"] = mmr_bracket;
  out["trinkets"] = trinkets;
  out["active_trinkets"] = active_trinkets;
  out["buddy_offer"] = buddy_offer;
  out["tavern_spells"] = tavern_spells;
  out["anomaly"] = anomaly_json;
  out["armor_confirmed"] = armor_confirmed;
  out["quest_rewards"] = oj::array();
  out["enhanceo_result"] = nullptr;
  out["target_card"] = nullptr;
  out["timewarp_active"] = timewarp_active;
  out["timewarp_offer"] = timewarp_offer;
  out["_meta"] = meta;
  out["max_gold"] = max_gold;
  oj own = oj::array();
  for (const auto& m : combat_boards.friendly) own.push_back(hs_log_reader::to_json(m));
  out["combat_board"] = oj{{"turn", opt(combat_boards.friendly_turn)}, {"board", own}};
  oj opponents = oj::array();
  for (const auto& b : combat_boards.opponents) opponents.push_back(hs_log_reader::to_json(b));
  out["opponent_boards"] = opponents;
  out["teammate"] = hs_log_reader::to_json(teammate);
  return out;
}

}  // namespace hs_log_reader

// Reading a snapshot document back: what `replay` writes, and the smaller documents tests and
// state files give.
namespace hs_log_reader {

namespace {

const oj& field(const oj& obj, const char* key) {
  static const oj kNull;
  if (!obj.is_object()) return kNull;
  auto it = obj.find(key);
  return it == obj.end() ? kNull : *it;
}

// An integer, or a number without fraction; anything else is absent.
std::optional<int64_t> whole(const oj& v) {
  if (v.is_number_integer()) return v.get<int64_t>();
  if (v.is_number_float()) {
    double d = v.get<double>();
    if (d == static_cast<double>(static_cast<int64_t>(d)) && d > -9e15 && d < 9e15) {
      return static_cast<int64_t>(d);
    }
  }
  return std::nullopt;
}

std::optional<std::string> text(const oj& v) {
  if (v.is_string()) return v.get<std::string>();
  return std::nullopt;
}

void read_int(const oj& obj, const char* key, int64_t& out) {
  if (auto w = whole(field(obj, key))) out = *w;
}

void read_text(const oj& obj, const char* key, std::string& out) {
  if (auto t = text(field(obj, key))) out = *t;
}

void read_flag(const oj& obj, const char* key, bool& out) {
  const oj& v = field(obj, key);
  if (v.is_boolean()) out = v.get<bool>();
}

bool flag_true(const oj& obj, const char* key) {
  const oj& v = field(obj, key);
  return v.is_boolean() && v.get<bool>();
}

std::optional<int64_t> opt_int(const oj& obj, const char* key) { return whole(field(obj, key)); }
std::optional<std::string> opt_text(const oj& obj, const char* key) {
  return text(field(obj, key));
}

std::vector<std::string> texts(const oj& obj, const char* key) {
  std::vector<std::string> out;
  const oj& v = field(obj, key);
  if (!v.is_array()) return out;
  for (const auto& e : v) {
    if (e.is_string()) out.push_back(e.get<std::string>());
  }
  return out;
}

// The card name of a list entry: a name, or a map's `name` ("?" without one).
std::string entry_name(const oj& e) {
  if (e.is_string()) return e.get<std::string>();
  return text(field(e, "name")).value_or("?");
}

std::vector<std::string> entry_names(const oj& obj, const char* key) {
  std::vector<std::string> out;
  const oj& v = field(obj, key);
  if (!v.is_array()) return out;
  for (const auto& e : v) out.push_back(entry_name(e));
  return out;
}

MinionStats stats_of(const oj& e) {
  MinionStats s;
  read_int(e, "atk", s.atk);
  read_int(e, "hp", s.hp);
  read_flag(e, "divine_shield", s.divine_shield);
  read_flag(e, "taunt", s.taunt);
  read_flag(e, "poisonous", s.poisonous);
  read_flag(e, "venomous", s.venomous);
  read_flag(e, "reborn", s.reborn);
  read_flag(e, "magnetic", s.magnetic);
  read_flag(e, "windfury", s.windfury);
  return s;
}

template <typename V, typename Read>
OrderedTextMap<V> text_map(const oj& obj, const char* key, Read read) {
  OrderedTextMap<V> out;
  const oj& v = field(obj, key);
  if (!v.is_object()) return out;
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (auto x = read(it.value())) out.emplace_back(it.key(), *x);
  }
  return out;
}

BoardMinion board_minion(const oj& e) {
  BoardMinion m;
  m.name = entry_name(e);
  read_int(e, "atk", m.atk);
  read_int(e, "hp", m.hp);
  read_flag(e, "golden", m.golden);
  read_flag(e, "divine_shield", m.divine_shield);
  read_flag(e, "taunt", m.taunt);
  read_flag(e, "poisonous", m.poisonous);
  read_flag(e, "venomous", m.venomous);
  read_flag(e, "reborn", m.reborn);
  read_flag(e, "windfury", m.windfury);
  return m;
}

std::vector<BoardMinion> board_minions(const oj& list) {
  std::vector<BoardMinion> out;
  if (!list.is_array()) return out;
  for (const auto& e : list) out.push_back(board_minion(e));
  return out;
}

std::optional<Teammate> teammate_from(const oj& t) {
  if (!t.is_object()) return std::nullopt;
  Teammate m;
  read_text(t, "name", m.name);
  m.player_id = opt_text(t, "player_id");
  read_int(t, "health", m.health);
  m.health_raw = opt_int(t, "health_raw");
  read_flag(t, "dead", m.dead);
  return m;
}

std::optional<EnemyInfo> enemy_info_of(const oj& v) {
  if (!v.is_object()) return std::nullopt;
  EnemyInfo e;
  read_text(v, "name", e.name);
  e.player_name = opt_text(v, "player_name");
  read_int(v, "player_id", e.player_id);
  read_int(v, "health", e.health);
  e.health_raw = opt_int(v, "health_raw");
  read_int(v, "damage", e.damage);
  read_flag(v, "dead", e.dead);
  read_flag(v, "lethal", e.lethal);
  e.teammate = teammate_from(field(v, "teammate"));
  read_int(v, "tavern_tier", e.tavern_tier);
  return e;
}

DiscoverChoice choice_of(const oj& e) {
  DiscoverChoice c;
  c.name = entry_name(e);
  read_text(e, "card_id", c.card_id);
  read_int(e, "entity_id", c.entity_id);
  read_int(e, "zone_pos", c.zone_pos);
  return c;
}

DiscoverEvent discover_of(const oj& v, SnapshotDocument& doc) {
  DiscoverEvent ev;
  // An event that is not a map, is empty or has no status text counts as none.
  if (!v.is_object() || v.empty()) return ev;
  auto status = opt_text(v, "status");
  if (!status) return ev;
  ev.status = *status;
  if (const oj& c = field(v, "choices"); c.is_array()) {
    for (const auto& e : c) ev.choices.push_back(choice_of(e));
  }
  read_int(v, "turn", ev.turn);
  if (const oj& p = field(v, "pending"); p.is_array()) {
    for (const auto& e : p) {
      PendingReward r;
      r.name = entry_name(e);
      read_text(e, "card_id", r.card_id);
      r.zone_pos = opt_int(e, "zone_pos");
      ev.pending.push_back(r);
    }
  }
  doc.discover_source = opt_text(v, "source");
  return ev;
}

std::vector<CardEntry> card_entries(const std::vector<CardRef>& refs) {
  std::vector<CardEntry> out;
  out.reserve(refs.size());
  for (const auto& r : refs) out.push_back({r.name, r.live ? r.live->stats : MinionStats{}});
  return out;
}

std::optional<std::vector<CardRef>> card_refs(const oj& list) {
  if (!list.is_array()) return std::nullopt;
  std::vector<CardRef> out;
  out.reserve(list.size());
  for (const auto& e : list) out.push_back(CardRef::from_json(e));
  return out;
}

}  // namespace

CardRef CardRef::from_json(const oj& j) {
  CardRef r;
  r.name = entry_name(j);
  if (!j.is_object()) return r;
  LiveCard live;
  live.stats = stats_of(j);
  for (const char* key : {"golden", "is_golden"}) {
    const oj& v = field(j, key);
    if (v.is_null()) continue;
    const bool on = !(v.is_boolean() && !v.get<bool>());
    live.golden = live.golden.value_or(false) || on;
  }
  live.cleave = flag_true(j, "cleave");
  live.battlecry = flag_true(j, "battlecry");
  live.deathrattle = flag_true(j, "deathrattle");
  live.tribes = texts(j, "tribes");
  if (auto one = opt_text(j, "tribe")) live.tribes.push_back(*one);
  r.live = std::move(live);
  return r;
}

MatchSnapshot from_json(const oj& doc) {
  if (!doc.is_object()) throw std::invalid_argument("a snapshot document must be a JSON map");
  MatchSnapshot s;
  SnapshotDocument& d = s.document;
  read_text(doc, "mode", s.mode);
  d.no_hero = !text(field(doc, "hero"));
  read_text(doc, "hero", s.hero);
  s.hero_skin = opt_text(doc, "hero_skin");
  d.no_health = !whole(field(doc, "health"));
  read_int(doc, "health", s.health);
  d.no_total_hp_raw = !whole(field(doc, "total_hp_raw"));
  read_int(doc, "total_hp_raw", s.total_hp_raw);
  d.no_gold = !whole(field(doc, "gold"));
  read_int(doc, "gold", s.gold);
  read_int(doc, "tavern_tier", s.tavern_tier);
  d.no_turn = !whole(field(doc, "turn"));
  read_int(doc, "turn", s.turn);
  s.active_tribes = texts(doc, "active_tribes");
  d.board = card_refs(field(doc, "board"));
  d.hand = card_refs(field(doc, "hand"));
  if (d.board) s.board = card_entries(*d.board);
  if (d.hand) s.hand = card_entries(*d.hand);
  s.shop = entry_names(doc, "shop");
  s.enemy_board = texts(doc, "enemy_board");
  s.enemy_info = enemy_info_of(field(doc, "enemy_info"));
  read_flag(doc, "player_eliminated", s.player_eliminated);
  s.leaderboard_place = opt_int(doc, "leaderboard_place");
  s.all_player_tiers = text_map<int64_t>(doc, "all_player_tiers", whole);
  s.all_player_hps = text_map<int64_t>(doc, "all_player_hps", whole);
  d.no_friendly_pid = !whole(field(doc, "friendly_pid"));
  read_int(doc, "friendly_pid", s.friendly_pid);
  d.no_friendly_name = !text(field(doc, "friendly_name"));
  read_text(doc, "friendly_name", s.friendly_name);
  s.discover_event = discover_of(field(doc, "discover_event"), d);
  if (const oj& pulls = field(doc, "discover_pool_pulls"); pulls.is_array()) {
    for (const auto& p : pulls) {
      PoolPull pull;
      pull.name = entry_name(p);
      read_text(p, "cid", pull.cid);
      read_int(p, "entity_id", pull.entity_id);
      read_text(p, "source", pull.source);
      s.discover_pool_pulls.push_back(pull);
    }
  }
  // A held count may be written as any number; it counts whole copies.
  s.pool_depletion = text_map<int64_t>(doc, "pool_depletion", [](const oj& v) {
    return v.is_number() ? std::optional<int64_t>(static_cast<int64_t>(v.get<double>()))
                         : std::nullopt;
  });
  read_text(doc, "phase", s.phase);
  read_int(doc, "game_type", s.game_type);
  read_flag(doc, "is_battlegrounds", s.is_battlegrounds);
  read_text(doc, "mmr_bracket", s.mmr_bracket);
  s.trinkets = texts(doc, "trinkets");
  s.active_trinkets = texts(doc, "active_trinkets");
  s.buddy_offer = texts(doc, "buddy_offer");
  s.tavern_spells = texts(doc, "tavern_spells");
  if (const oj& a = field(doc, "anomaly"); a.is_object()) {
    Anomaly an;
    read_text(a, "name", an.name);
    read_text(a, "card_id", an.card_id);
    read_text(a, "text", an.text);
    read_text(a, "scope", an.scope);
    read_text(a, "effect", an.effect);
    s.anomaly = an;
  }
  read_flag(doc, "armor_confirmed", s.armor_confirmed);
  read_flag(doc, "timewarp_active", s.timewarp_active);
  s.timewarp_offer = texts(doc, "timewarp_offer");
  const oj& m = field(doc, "_meta");
  SnapshotMeta& meta = s._meta;
  read_text(m, "friendly_name", meta.friendly_name);
  read_int(m, "friendly_pid", meta.friendly_pid);
  read_int(m, "game_turn_raw", meta.game_turn_raw);
  read_int(m, "turn_high_water", meta.turn_high_water);
  meta.current_step = opt_text(m, "current_step");
  read_flag(m, "game_over", meta.game_over);
  read_int(m, "armor", meta.armor);
  read_int(m, "raw_health", meta.raw_health);
  meta.next_opp_pid = opt_text(m, "next_opp_pid");
  read_int(m, "entity_count", meta.entity_count);
  d.no_game_number = !whole(field(m, "game_number"));
  read_int(m, "game_number", meta.game_number);
  read_int(doc, "max_gold", s.max_gold);
  if (const oj& own = field(doc, "combat_board"); own.is_object()) {
    s.combat_boards.friendly_turn = opt_int(own, "turn");
    s.combat_boards.friendly = board_minions(field(own, "board"));
  }
  if (const oj& opp = field(doc, "opponent_boards"); opp.is_array()) {
    for (const auto& b : opp) {
      OpponentBoard ob;
      read_int(b, "player_id", ob.player_id);
      read_text(b, "hero", ob.hero);
      read_int(b, "tier", ob.tier);
      read_int(b, "turn", ob.turn);
      ob.board = board_minions(field(b, "board"));
      s.combat_boards.opponents.push_back(std::move(ob));
    }
  }
  s.teammate = teammate_from(field(doc, "teammate"));
  if (const oj& t = field(doc, "threats"); !t.is_null()) d.threats = t;
  if (const oj& p = field(doc, "combat_prediction"); p.is_object() && !p.empty()) {
    d.combat_prediction = p;
  }
  return s;
}

}  // namespace hs_log_reader
