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

oj to_json(const EnemyInfo& e) {
  oj teammate = nullptr;
  if (e.teammate) {
    const Teammate& t = *e.teammate;
    teammate = oj{{"name", t.name},
                  {"player_id", opt(t.player_id)},
                  {"health", t.health},
                  {"health_raw", opt(t.health_raw)},
                  {"dead", t.dead}};
  }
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
  return out;
}

}  // namespace hs_log_reader
