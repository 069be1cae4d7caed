// The match snapshot: everything the advisors need about the current match at one moment.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hs_log_reader/card_identity.h"
#include "hs_log_reader/combat_boards.h"

namespace hs_log_reader {

// An insertion-ordered map from text; the order is the order of first insertion.
template <typename V>
using OrderedTextMap = std::vector<std::pair<std::string, V>>;

struct CardEntry {
  std::string name;
  MinionStats stats;
};

struct Teammate {
  std::string name;
  std::optional<std::string> player_id;
  int64_t health = 0;
  std::optional<int64_t> health_raw;
  bool dead = false;
};

struct EnemyInfo {
  std::string name;
  std::optional<std::string> player_name;
  int64_t player_id = 0;
  int64_t health = 0;
  std::optional<int64_t> health_raw;
  int64_t damage = 0;
  bool dead = false;
  bool lethal = false;
  std::optional<Teammate> teammate;
  int64_t tavern_tier = 1;
};

struct DiscoverChoice {
  std::string name;
  std::string card_id;
  int64_t entity_id = 0;
  int64_t zone_pos = 0;
};

struct PendingReward {
  std::string name;
  std::string card_id;
  std::optional<int64_t> zone_pos;
};

struct ActiveDiscover {
  std::vector<DiscoverChoice> choices;
  int64_t turn = 0;
};

// "active" (choices, turn), "pending" (pending) or "none".
struct DiscoverEvent {
  std::string status = "none";
  std::vector<DiscoverChoice> choices;
  int64_t turn = 0;
  std::vector<PendingReward> pending;
};

struct PoolPull {
  std::string name;
  std::string cid;
  int64_t entity_id = 0;
  std::string source;  // "dark_gift" or "discover"
};

struct Anomaly {
  std::string name;
  std::string card_id;
  std::string text;
  std::string scope;
  std::string effect;
};

struct SnapshotMeta {
  std::string friendly_name;
  int64_t friendly_pid = 0;
  int64_t game_turn_raw = 0;
  int64_t turn_high_water = 0;
  std::optional<std::string> current_step;
  bool game_over = false;
  int64_t armor = 0;
  int64_t raw_health = 0;
  std::optional<std::string> next_opp_pid;
  int64_t entity_count = 0;
  int64_t game_number = 0;
};

struct MatchSnapshot {
  std::string mode = "solo";
  std::string hero = "Unknown";
  std::optional<std::string> hero_skin;
  int64_t health = 0;
  int64_t total_hp_raw = 0;
  int64_t gold = 0;
  int64_t tavern_tier = 1;
  int64_t turn = 1;
  std::vector<std::string> active_tribes;
  std::vector<CardEntry> board;
  std::vector<CardEntry> hand;
  std::vector<std::string> shop;
  std::vector<std::string> enemy_board;
  std::optional<EnemyInfo> enemy_info;
  bool player_eliminated = false;
  std::optional<int64_t> leaderboard_place;
  OrderedTextMap<int64_t> all_player_tiers;
  OrderedTextMap<int64_t> all_player_hps;
  int64_t friendly_pid = 0;
  std::string friendly_name;
  DiscoverEvent discover_event;
  std::vector<PoolPull> discover_pool_pulls;
  OrderedTextMap<int64_t> pool_depletion;
  std::string phase = "unknown";
  int64_t game_type = -1;
  bool is_battlegrounds = false;
  std::string mmr_bracket = "Top 25%";
  std::vector<std::string> trinkets;
  std::vector<std::string> active_trinkets;
  std::vector<std::string> buddy_offer;
  // The tavern spells among the shop's offers, in shop order.
  std::vector<std::string> tavern_spells;
  // quest_rewards is always an empty list; enhanceo_result and target_card are always null.
  std::optional<Anomaly> anomaly;
  bool armor_confirmed = false;
  bool timewarp_active = false;
  std::vector<std::string> timewarp_offer;
  SnapshotMeta _meta;
  // The friendly player's resources tag: the gold the turn started with.
  int64_t max_gold = 0;
  // The friendly board as it entered the last combat and every opponent's last board seen.
  CombatBoards combat_boards;

  // Every member in its fixed order.
  nlohmann::ordered_json to_json() const;
};

nlohmann::ordered_json to_json(const CardEntry& e);
nlohmann::ordered_json to_json(const EnemyInfo& e);
nlohmann::ordered_json to_json(const DiscoverEvent& e);

}  // namespace hs_log_reader
