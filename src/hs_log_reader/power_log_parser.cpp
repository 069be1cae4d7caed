// The parser's rules, tried in order; the first that applies handles the line.
#include "hs_log_reader/power_log_parser.h"

#include <array>
#include <string>

#include "common/game_types.h"
#include "common/text.h"
#include "hs_log_reader/card_identity.h"
#include "hs_log_reader/line_match.h"

namespace hs_log_reader {

namespace lm = line_match;

// The steps of parse_line are its body cut in named parts: inlined back into it, so the split
// costs the hot path nothing.
#if defined(__GNUC__)
#define BGK_PARSER_STEP [[gnu::always_inline]] inline
#else
#define BGK_PARSER_STEP inline
#endif

namespace {

bool is_power_printer(std::string_view printer) {
  return printer == "GameState.DebugPrintPower()" || printer == "PowerTaskList.DebugPrintPower()";
}

std::string_view trim_left(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return s.substr(i);
}

// A descriptor name the game prints for a card it does not reveal is no name at all.
std::optional<std::string_view> real_name(std::string_view name) {
  if (name.starts_with("UNKNOWN ENTITY")) return std::nullopt;
  return name;
}

// "key=" followed by digits somewhere in `text`.
std::optional<int64_t> number_after(std::string_view text, std::string_view key) {
  size_t at = text.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  return lm::leading_number(text.substr(at + key.size()));
}

}  // namespace

std::optional<int> game_type_number(std::string_view name) {
  if (const common::GameType* g = common::find_game_type(name)) return g->number;
  return std::nullopt;
}

bool is_bg_game_type(int64_t t) { return common::find_game_type(t) != nullptr; }
bool is_bg_duo_game_type(int64_t t) {
  const common::GameType* g = common::find_game_type(t);
  return g && g->duos;
}

// 1. A new game.
BGK_PARSER_STEP bool PowerLogParser::_new_game(const lm::LiteralHits& hits) {
  if (hits.create_game == lm::LiteralHits::npos) return false;
  registry.reset_game();
  _current_entity_id.reset();
  _game_entity_id.reset();
  return true;
}

// 2. The game type.
BGK_PARSER_STEP bool PowerLogParser::_game_type(std::string_view line,
                                                const lm::LiteralHits& hits) {
  if (hits.debug_game == lm::LiteralHits::npos) return false;
  auto gt = lm::debug_game_type(line, hits.debug_game);
  if (!gt) return false;
  if (auto n = game_type_number(*gt)) registry.game_tags.set(kGAMETYPE, std::to_string(*n));
  return true;
}

// The game's player-name lines.
BGK_PARSER_STEP bool PowerLogParser::_player_name(std::string_view printer, std::string_view body) {
  if (printer != "GameState.DebugPrintGame()" || !body.starts_with("PlayerID=")) return false;
  size_t used = 0;
  auto pid = lm::leading_number(body.substr(9), &used);
  std::string_view rest = body.substr(9 + used);
  if (pid && rest.starts_with(", PlayerName=")) {
    std::string_view name = rest.substr(13);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
    registry.player_names_by_id[*pid] = std::string(name);
    // The player's creation block holds its tags as the game began (or, on a rejoin, as they
    // stand now); what the game has set on the name since is newer and stays.
    for (const auto& [eid, block_pid] : registry.player_entity_pids) {
      if (block_pid != *pid) continue;
      if (const EntityRecord* player = registry.get_entity_by_id(eid)) {
        registry.adopt_player_tags(name, player->tags);
      }
    }
    _try_latch_from_player_blocks();
  }
  return true;
}

// 3. An entity created.
BGK_PARSER_STEP bool PowerLogParser::_entity_created(std::string_view line,
                                                     const lm::LiteralHits& hits) {
  if (hits.full_create == lm::LiteralHits::npos) return false;
  auto c = lm::full_entity_create(line, hits.full_create);
  if (!c) return false;
  EntityFields f;
  f.card_id = c->card_id;
  registry.upsert_entity(c->id, f);
  _current_entity_id = c->id;
  return true;
}

// 4. An entity updated: its card id always, the other fields only when not yet known.
BGK_PARSER_STEP bool PowerLogParser::_entity_updated(std::string_view line,
                                                     const lm::LiteralHits& hits) {
  if (hits.full_update == lm::LiteralHits::npos) return false;
  auto u = lm::full_entity_update(line, hits.full_update);
  if (!u) return false;
  const EntityRecord* known = registry.get_entity_by_id(u->d.id);
  EntityFields f;
  f.card_id = u->card_id;
  if (!known || !known->name) f.name = real_name(u->d.name);
  if (!known || !known->player) f.player = u->d.player;
  if (!known || !known->zone) f.zone = u->d.zone;
  if (!known || !known->zone_pos) f.zone_pos = u->d.zone_pos;
  registry.upsert_entity(u->d.id, f);
  _current_entity_id = u->d.id;
  return true;
}

// 5. A tag change on a described entity; the descriptor shows the entity as it was before.
BGK_PARSER_STEP bool PowerLogParser::_described_tag_change(std::string_view line,
                                                           const lm::LiteralHits& hits,
                                                           std::string_view printer) {
  if (hits.tag_change_full == lm::LiteralHits::npos) return false;
  auto t = lm::tag_change_full(line, hits.tag_change_full);
  if (!t) return false;
  const EntityRecord* known = registry.get_entity_by_id(t->d.id);
  EntityFields f;
  if (!known || !known->name) f.name = real_name(t->d.name);
  if (!known || !known->card_id) f.card_id = t->d.card_id;
  if (!known || !known->player) f.player = t->d.player;
  if (!known || !known->zone) f.zone = t->d.zone;
  if (!known || !known->zone_pos) f.zone_pos = t->d.zone_pos;
  registry.upsert_entity(t->d.id, f);
  TagId tag = registry.tag_names.intern(t->tag);
  registry.set_tag(t->d.id, tag, t->value);
  _handle_special_tag(t->d.id, tag, t->value);
  if (is_power_printer(printer)) _current_entity_id.reset();
  return true;
}

// 6. A tag change on an entity id, the game or a player by name.
BGK_PARSER_STEP bool PowerLogParser::_tag_change(std::string_view line, const lm::LiteralHits& hits,
                                                 std::string_view printer) {
  if (hits.tag_change == lm::LiteralHits::npos) return false;
  auto t = lm::tag_change_simple(line, hits.tag_change);
  if (!t) return false;
  if (common::all_digits(t->entity)) {
    if (auto eid = lm::leading_number(t->entity)) registry.set_tag(*eid, t->tag, t->value);
  } else if (t->entity == "GameEntity") {
    _set_game_tag(t->tag, t->value);
  } else {
    _set_player_tag(t->entity, t->tag, t->value);
  }
  if (is_power_printer(printer)) _current_entity_id.reset();
  return true;
}

// 7. A block tag line: after the prefix (or at the very start) it begins with white space.
BGK_PARSER_STEP bool PowerLogParser::_block_tag(std::string_view body) {
  auto it = lm::indent_tag(body);
  if (!it) return false;
  if (_current_entity_id) {
    TagId tag = registry.tag_names.intern(it->tag);
    int64_t eid = *_current_entity_id;
    registry.set_tag(eid, tag, it->value);
    _handle_special_tag(eid, tag, it->value);
    if (_game_entity_id && eid == *_game_entity_id) _set_game_tag_from_block(it->tag, it->value);
    if (tag == kHERO_ENTITY && registry.player_entity_pids.contains(eid)) {
      _try_latch_from_player_blocks();
    }
  }
  return true;
}

// The other headers that open a tag block; any other power line closes the open block.
BGK_PARSER_STEP void PowerLogParser::_other_power_line(std::string_view printer,
                                                       std::string_view body) {
  if (!is_power_printer(printer) && !printer.empty()) return;
  if (_handle_block_header(trim_left(body))) return;
  if (!printer.empty()) _current_entity_id.reset();
  watch_combat_block(registry, trim_left(body));
}

void PowerLogParser::parse_line(std::string_view line) {
  // One walk over the line tells which of the searching rules can apply at all, and where.
  const lm::LiteralHits hits = lm::find_literals(line);
  if (_new_game(hits)) return;         // 1
  if (_game_type(line, hits)) return;  // 2
  const lm::Prefixed pre = lm::split_prefix(line);
  if (_player_name(pre.printer, pre.body)) return;
  if (_handle_choice_line(pre.printer, pre.body)) return;
  if (_entity_created(line, hits)) return;                     // 3
  if (_entity_updated(line, hits)) return;                     // 4
  if (_described_tag_change(line, hits, pre.printer)) return;  // 5
  if (_tag_change(line, hits, pre.printer)) return;            // 6
  if (_block_tag(pre.body)) return;                            // 7
  _other_power_line(pre.printer, pre.body);
}

bool PowerLogParser::_handle_block_header(std::string_view body) {
  // "SHOW_ENTITY - Updating Entity=[...] CardID=X" and the CHANGE_ENTITY form of it.
  std::string_view rest;
  if (body.starts_with("SHOW_ENTITY - Updating Entity=")) {
    rest = body.substr(30);
  } else if (body.starts_with("CHANGE_ENTITY - Updating Entity=")) {
    rest = body.substr(32);
  }
  if (!rest.empty()) {
    std::optional<int64_t> eid;
    if (rest.front() == '[') {
      // The descriptor's end is the "] CardID=" that follows it.
      size_t at = rest.find("] CardID=");
      while (at != std::string_view::npos && !eid) {
        if (auto d = lm::descriptor_at(rest.substr(0, at + 1), true)) eid = d->id;
        if (!eid) at = rest.find("] CardID=", at + 1);
      }
      if (eid) rest = rest.substr(at + 1);
    } else {
      size_t used = 0;
      eid = lm::leading_number(rest, &used);
      if (eid) rest = rest.substr(used);
    }
    if (!eid || !rest.starts_with(" CardID=")) return false;
    std::string_view cid = rest.substr(8);
    size_t e = 0;
    while (e < cid.size() && cid[e] != ' ' && cid[e] != '\t') ++e;
    cid = cid.substr(0, e);
    EntityFields f;
    if (!cid.empty()) f.card_id = cid;
    registry.upsert_entity(*eid, f);
    _current_entity_id = *eid;
    return true;
  }
  // "GameEntity EntityID=N" and "Player EntityID=N PlayerID=M GameAccountId=[...]".
  if (body.starts_with("GameEntity EntityID=")) {
    auto eid = lm::leading_number(body.substr(20));
    if (!eid) return false;
    registry.upsert_entity(*eid, {});
    _current_entity_id = *eid;
    _game_entity_id = *eid;
    return true;
  }
  if (body.starts_with("Player EntityID=")) {
    size_t used = 0;
    auto eid = lm::leading_number(body.substr(16), &used);
    if (!eid) return false;
    registry.upsert_entity(*eid, {});
    if (auto pid = number_after(body.substr(16 + used), " PlayerID=")) {
      registry.player_entity_pids[*eid] = *pid;
    }
    _current_entity_id = *eid;
    return true;
  }
  return false;
}

bool PowerLogParser::_handle_choice_line(std::string_view printer, std::string_view body) {
  if (printer == "GameState.DebugPrintEntityChoices()") {
    if (body.starts_with("id=")) {
      // "id=3 Player=NAME TaskList=64 ChoiceType=GENERAL CountMin=1 CountMax=1"
      size_t used = 0;
      auto id = lm::leading_number(body.substr(3), &used);
      std::string_view rest = body.substr(3 + used);
      if (!id || !rest.starts_with(" Player=")) return true;
      rest = rest.substr(8);
      size_t task = rest.find(" TaskList=");
      size_t type_at = rest.find(" ChoiceType=");
      if (type_at == std::string_view::npos) return true;
      OpenChoice c;
      c.id = *id;
      c.player = std::string(rest.substr(0, std::min(task, type_at)));
      std::string_view type = rest.substr(type_at + 12);
      c.choice_type = std::string(type.substr(0, type.find(' ')));
      registry.open_choice = std::move(c);
      return true;
    }
    std::string_view item = trim_left(body);
    if (item.starts_with("Entities[") && registry.open_choice) {
      size_t eq = item.find("]=");
      if (eq != std::string_view::npos) {
        if (auto d = lm::descriptor_at(item.substr(eq + 2), true)) {
          registry.open_choice->entity_ids.push_back(d->id);
          // Like any descriptor, it names what the record does not know yet.
          const EntityRecord* known = registry.get_entity_by_id(d->id);
          EntityFields f;
          if (!known || !known->name) f.name = real_name(d->name);
          if ((!known || !known->card_id) && !d->card_id.empty()) f.card_id = d->card_id;
          registry.upsert_entity(d->id, f);
        }
      }
    }
    return true;
  }
  if (printer == "GameState.SendChoices()" || printer == "GameState.DebugPrintEntitiesChosen()") {
    if (body.starts_with("id=") && registry.open_choice) {
      auto id = lm::leading_number(body.substr(3));
      if (id && *id == registry.open_choice->id) registry.open_choice.reset();
    }
    return true;
  }
  return false;
}

void PowerLogParser::_handle_special_tag(int64_t eid, TagId tag, std::string_view val) {
  EntityRecord* rec = registry.get_entity_by_id(eid);
  if (rec == nullptr) return;
  if (tag == kZONE) {
    rec->zone.emplace(val);
  } else if (tag == kZONE_POSITION) {
    if (auto v = common::read_int(val)) rec->zone_pos = *v;
  } else if (tag == kCONTROLLER) {
    if (auto v = common::read_int(val)) rec->player = *v;
  }
}

void PowerLogParser::_set_game_tag(std::string_view tag_name, std::string_view val) {
  EntityRegistry& r = registry;
  TagId tag = r.tag_names.intern(tag_name);
  r.game_tags.set(tag, val);
  if (tag == kTURN) {
    auto v = common::read_int(val);
    if (v && *v > r.turn_high_water) {
      r.turn_high_water = *v;
      r.shop_latch_seen.clear();
      r.saw_main_ready_since_turn_advance = false;
      r.saw_main_action_since_turn_advance = false;
    }
  } else if (tag == kSTEP) {
    r.current_step.emplace(val);
    if (val == "MAIN_READY") {
      r.saw_main_ready_since_turn_advance = true;
    } else if (val == "MAIN_ACTION") {
      r.saw_main_action_since_turn_advance = true;
      r.main_action_at_turn = r.turn_high_water;
    } else if (val == "MAIN_START") {
      r.main_start_at_turn = r.turn_high_water;
    }
  } else if (tag == kBOARD_VISUAL_STATE) {
    if (val == "2") {
      r.board_visual_combat_at_turn = r.turn_high_water;
    } else if (val == "1") {
      r.board_visual_recruit_at_turn = r.turn_high_water;
    }
  }
}

void PowerLogParser::_set_game_tag_from_block(std::string_view tag_name, std::string_view val) {
  // A rejoined game's creation block carries the game's tags as they stand, TURN and STEP
  // among them, in no fixed order: the turn's markers are set again once the turn is known.
  EntityRegistry& r = registry;
  _set_game_tag(tag_name, val);
  TagId tag = r.tag_names.find(tag_name);
  if (tag != kTURN && tag != kSTEP && tag != kBOARD_VISUAL_STATE) return;
  if (tag == kTURN) {
    for (TagId marker : {kSTEP, kBOARD_VISUAL_STATE}) {
      if (const std::string* v = r.game_tags.get(marker)) {
        std::string value = *v;
        _set_game_tag(r.tag_names.name(marker), value);
      }
    }
  }
  // Caught in its main action, the turn's main start lies before the rejoin.
  if (r.current_step && *r.current_step == "MAIN_ACTION") {
    r.main_start_at_turn = r.turn_high_water;
  }
}

void PowerLogParser::_set_player_tag(std::string_view name, std::string_view tag_name,
                                     std::string_view val) {
  EntityRegistry& r = registry;
  TagId tag = r.tag_names.intern(tag_name);
  r.set_player_tag(name, tag, val);
  if (tag != kHERO_ENTITY) return;
  auto hero = common::read_int(val);
  if (!hero) return;
  if (!r.friendly_hero_entity_id) {
    r.friendly_name.emplace(name);
    r.friendly_hero_entity_id = *hero;
    const EntityRecord* rec = r.get_entity_by_id(*hero);
    if (rec && rec->player) r.friendly_player_id = *rec->player;
  } else if (r.friendly_name && *r.friendly_name == name) {
    // A hero that transforms is replaced by a new entity; only the friendly player's own
    // changes move the latch.
    r.friendly_hero_entity_id = *hero;
  }
}

void PowerLogParser::_try_latch_from_player_blocks() {
  // After a reconnect the creation blocks already name the chosen hero and no later change does.
  EntityRegistry& r = registry;
  if (r.friendly_hero_entity_id) return;
  for (const auto& [eid, pid] : r.player_entity_pids) {
    const EntityRecord* player = r.get_entity_by_id(eid);
    if (!player) continue;
    auto hero_id = common::read_int(player->tags.value(kHERO_ENTITY));
    if (!hero_id) continue;
    const EntityRecord* hero = r.get_entity_by_id(*hero_id);
    if (!hero || !hero->card_id || hero->card_id->empty()) continue;
    const std::string& cid = *hero->card_id;
    if (is_bartender_cardid(cid) || cid == "TB_BaconShop_HERO_PH") continue;
    auto name = r.player_names_by_id.find(pid);
    if (name == r.player_names_by_id.end()) continue;
    r.friendly_name = name->second;
    r.friendly_hero_entity_id = *hero_id;
    if (hero->player) r.friendly_player_id = *hero->player;
    return;
  }
}

}  // namespace hs_log_reader
