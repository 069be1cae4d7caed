// Taking both boards at the start of each combat, and writing them out with names resolved.
#include "hs_log_reader/combat_boards.h"

#include <algorithm>

#include "common/text.h"
#include "hs_log_reader/card_identity.h"
#include "hs_log_reader/entity_registry.h"
#include "hs_log_reader/reference_data.h"

namespace hs_log_reader {

namespace {

int64_t int_tag(const TagMap& t, TagId id, int64_t fallback) {
  return common::read_int(t.value(id)).value_or(fallback);
}

// The value after `key` up to the next space or bracket, or empty.
std::string_view field(std::string_view body, std::string_view key) {
  size_t at = body.find(key);
  if (at == std::string_view::npos) return {};
  std::string_view v = body.substr(at + key.size());
  size_t end = 0;
  while (end < v.size() && v[end] != ' ' && v[end] != ']') ++end;
  return v.substr(0, end);
}

SeenEntity copy_of(const EntityRecord& e) { return SeenEntity{e.id, e.card_id, e.name, e.tags}; }

struct Tags {
  TagId cardtype, premium;
};

// The friendly player's next opponent: its player tag, else its hero's.
std::optional<int64_t> next_opponent(const EntityRegistry& r) {
  const TagMap* row = r.friendly_name ? r.player_row(*r.friendly_name) : nullptr;
  if (row) {
    if (auto n = common::read_int(row->value(kNEXT_OPPONENT_PLAYER_ID)); n && *n > 0) return n;
    if (auto hid = common::read_int(row->value(kHERO_ENTITY))) {
      if (const EntityRecord* h = r.get_entity_by_id(*hid)) {
        if (auto n = common::read_int(h->tags.value(kNEXT_OPPONENT_PLAYER_ID)); n && *n > 0) {
          return n;
        }
      }
    }
  }
  return std::nullopt;
}

// Takes both boards; false when no opponent's hero stands in play yet (the combat is still being
// set up) and `anyway` is not set.
bool take_boards(EntityRegistry& r, int64_t game_turn, const Tags& t, bool anyway) {
  const int64_t friendly = *r.friendly_player_id;
  SeenBoard own, opp;
  std::vector<const EntityRecord*> mine, theirs;
  const EntityRecord* opp_hero = nullptr;
  for (const auto& e : r.entities()) {
    if (!in_zone(e, "PLAY")) continue;
    const std::string_view type = e.tags.value(t.cardtype);
    const int64_t controller = int_tag(e.tags, kCONTROLLER, e.player.value_or(0));
    if (type == "MINION") {
      (controller == friendly ? mine : theirs).push_back(&e);
    } else if (type == "HERO" && controller != friendly &&
               !is_bartender_cardid(e.card_id ? std::string_view(*e.card_id) : "")) {
      opp_hero = &e;
    }
  }
  if (!opp_hero && !anyway) return false;
  if (mine.empty() && theirs.empty()) return false;
  auto by_pos = [](const EntityRecord* a, const EntityRecord* b) {
    return int_tag(a->tags, kZONE_POSITION, a->zone_pos.value_or(0)) <
           int_tag(b->tags, kZONE_POSITION, b->zone_pos.value_or(0));
  };
  std::stable_sort(mine.begin(), mine.end(), by_pos);
  std::stable_sort(theirs.begin(), theirs.end(), by_pos);
  const int64_t shown_turn = std::max<int64_t>(1, game_turn / 2);
  CombatBoardLog& log = r.combat_boards;
  log.captured_game_turn = game_turn;
  log.frozen = false;
  ++log.takes;
  own.player_id = friendly;
  own.turn = shown_turn;
  own.game_turn = game_turn;
  for (const auto* e : mine) own.minions.push_back(copy_of(*e));
  log.friendly = std::move(own);

  // The opponent by the friendly player's next-opponent tag, else by the fighting hero's card:
  // the hero set aside with that card and a player id.
  std::optional<int64_t> pid = next_opponent(r);
  const EntityRecord* home_hero = nullptr;
  for (const auto& e : r.entities()) {
    if (!in_zone(e, "SETASIDE") || e.tags.value(t.cardtype) != "HERO") continue;
    auto p = common::read_int(e.tags.value(kPLAYER_ID));
    if (!p || *p == friendly) continue;
    const bool same = pid ? *p == *pid : (opp_hero && e.card_id && e.card_id == opp_hero->card_id);
    if (!same) continue;
    if (!home_hero ||
        int_tag(e.tags, kPLAYER_TECH_LEVEL, 0) > int_tag(home_hero->tags, kPLAYER_TECH_LEVEL, 0)) {
      home_hero = &e;
    }
  }
  if (!pid && home_hero) pid = common::read_int(home_hero->tags.value(kPLAYER_ID));
  if (!pid) return true;
  opp.player_id = *pid;
  opp.turn = shown_turn;
  opp.game_turn = game_turn;
  int64_t tier = 0;
  if (home_hero) tier = int_tag(home_hero->tags, kPLAYER_TECH_LEVEL, 0);
  if (tier < 1 && opp_hero) tier = int_tag(opp_hero->tags, kPLAYER_TECH_LEVEL, 0);
  opp.tier = std::clamp<int64_t>(tier, 1, 7);
  if (opp_hero) {
    opp.hero = copy_of(*opp_hero);
  } else if (home_hero) {
    opp.hero = copy_of(*home_hero);
  }
  for (const auto* e : theirs) opp.minions.push_back(copy_of(*e));
  log.opponents[*pid] = std::move(opp);
  return true;
}

BoardMinion minion_of(const SeenEntity& s, const EntityRegistry& r, const ReferenceData& ref,
                      TagId premium) {
  EntityRecord rec;
  rec.id = s.id;
  rec.card_id = s.card_id;
  rec.name = s.name;
  rec.tags = s.tags;
  const MinionStats st = _extract_minion_stats(rec);
  BoardMinion m;
  m.name = _resolve_card_name(ref, rec, &r);
  m.atk = st.atk;
  m.hp = std::max<int64_t>(0, st.hp - int_tag(s.tags, kDAMAGE, 0));
  const std::string_view cid = s.card_id ? std::string_view(*s.card_id) : std::string_view();
  m.golden = (premium != TagNames::kNoTag && s.tags.value(premium) == "1") ||
             cid.starts_with("TB_BaconUps_") || (cid.size() > 2 && cid.ends_with("_G"));
  m.divine_shield = st.divine_shield;
  m.taunt = st.taunt;
  m.poisonous = st.poisonous;
  m.venomous = st.venomous;
  m.reborn = st.reborn;
  m.windfury = st.windfury;
  return m;
}

}  // namespace

void watch_combat_block(EntityRegistry& r, std::string_view body) {
  if (!body.starts_with("BLOCK_START") || !r.friendly_player_id) return;
  const int64_t g = int_tag(r.game_tags, kTURN, 0);
  CombatBoardLog& log = r.combat_boards;
  if (g <= 0 || g % 2 != 0 || (log.captured_game_turn == g && log.frozen)) return;
  const std::string_view type = field(body, "BlockType=");
  const Tags t{r.tag_names.intern("CARDTYPE"), r.tag_names.intern("PREMIUM")};
  bool action = type == "ATTACK";
  if (!action && (type == "TRIGGER" || type == "POWER")) {
    // A minion in play acting on its own: a start-of-combat effect.
    if (!field(body, "Entity=[").empty()) {
      if (auto id = common::read_int(field(body, " id="))) {
        const EntityRecord* e = r.get_entity_by_id(*id);
        action = e && in_zone(*e, "PLAY") && e->tags.value(t.cardtype) == "MINION";
      }
    }
  }
  const bool deaths = type == "DEATHS";
  const bool held = log.captured_game_turn == g;
  // At the first deaths the boards taken before stay; taken now they would show the damage.
  const bool taken = (deaths && held) || take_boards(r, g, t, action || deaths);
  if (taken && (action || deaths)) log.frozen = true;
}

CombatBoards resolve_combat_boards(const EntityRegistry& r, const ReferenceData& ref) {
  CombatBoards out;
  const TagId premium = r.tag_names.find("PREMIUM");
  const CombatBoardLog& log = r.combat_boards;
  if (log.friendly) {
    out.friendly_turn = log.friendly->turn;
    for (const auto& m : log.friendly->minions)
      out.friendly.push_back(minion_of(m, r, ref, premium));
  }
  for (const auto& [pid, b] : log.opponents) {
    OpponentBoard ob;
    ob.player_id = pid;
    ob.tier = b.tier;
    ob.turn = b.turn;
    if (b.hero) {
      EntityRecord rec;
      rec.id = b.hero->id;
      rec.card_id = b.hero->card_id;
      rec.name = b.hero->name;
      rec.tags = b.hero->tags;
      ob.hero = _resolve_card_name(ref, rec, &r);
    } else {
      ob.hero = "?";
    }
    for (const auto& m : b.minions) ob.board.push_back(minion_of(m, r, ref, premium));
    out.opponents.push_back(std::move(ob));
  }
  return out;
}

int64_t friendly_max_gold(const EntityRegistry& r) {
  const TagMap* row = r.friendly_name ? r.player_row(*r.friendly_name) : nullptr;
  return row ? std::max<int64_t>(0, int_tag(*row, kRESOURCES, 0)) : 0;
}

nlohmann::ordered_json to_json(const BoardMinion& m) {
  return {{"name", m.name},
          {"atk", m.atk},
          {"hp", m.hp},
          {"golden", m.golden},
          {"divine_shield", m.divine_shield},
          {"taunt", m.taunt},
          {"poisonous", m.poisonous},
          {"venomous", m.venomous},
          {"reborn", m.reborn},
          {"windfury", m.windfury}};
}

nlohmann::ordered_json to_json(const OpponentBoard& b) {
  nlohmann::ordered_json board = nlohmann::ordered_json::array();
  for (const auto& m : b.board) board.push_back(to_json(m));
  return {{"player_id", b.player_id},
          {"hero", b.hero},
          {"tier", b.tier},
          {"turn", b.turn},
          {"board", board}};
}

}  // namespace hs_log_reader
