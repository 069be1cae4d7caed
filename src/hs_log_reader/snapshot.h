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

// A card named by a snapshot document: a bare name, or a map with `name` (a map without one
// names "?") and, optionally, the live stats and keywords of the card as it stands.
struct LiveCard {
  MinionStats stats;
  std::optional<bool> golden;  // given as `golden` or `is_golden`: any value but false or null
  bool cleave = false;
  bool battlecry = false;
  bool deathrattle = false;
  std::vector<std::string> tribes;  // `tribes` and then `tribe`, as written
};

struct CardRef {
  std::string name;
  std::optional<LiveCard> live;  // absent: the card was named alone

  // A name, or a map with `name`; anything else names "?".
  static CardRef from_json(const nlohmann::ordered_json& j);
};

// What a snapshot document (a test's fixture, a state file) may give beyond what the reader
// writes. from_json fills it; the reader's snapshots leave it empty and to_json writes none of it.
struct SnapshotDocument {
  // The board and hand entries as the document gave them (names, or maps with more than the
  // reader's stats); absent when the document had no such list.
  std::optional<std::vector<CardRef>> board, hand;
  // Precomputed members the overlay passes through instead of computing its own.
  std::optional<nlohmann::ordered_json> threats;            // any value but null
  std::optional<nlohmann::ordered_json> combat_prediction;  // a non-empty map
  std::optional<std::string> discover_source;               // the discover event's `source`
  // Members the document left out (or gave as null or of another type), which the overlay
  // shows as null, or as its own default, instead of the struct's default.
  bool no_turn = false, no_gold = false, no_hero = false, no_health = false;
  bool no_total_hp_raw = false, no_friendly_pid = false, no_friendly_name = false;
  bool no_game_number = false;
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
  // In Duos, the friendly player's own teammate: the hero that shares the player's place.
  std::optional<Teammate> teammate;
  // The friendly board as it entered the last combat and every opponent's last board seen.
  CombatBoards combat_boards;
  // Only a snapshot document read by from_json fills this.
  SnapshotDocument document;

  // Every member in its fixed order (`document` is not written).
  nlohmann::ordered_json to_json() const;
};

// A snapshot document as `replay` writes it, or as a test or a state file gives it: members
// absent, null or of another type keep the struct's defaults (noted in `document` where the
// overlay tells them apart); board, hand, shop and discover choices may be names or maps with
// `name`. Throws std::invalid_argument when the document is not a map.
MatchSnapshot from_json(const nlohmann::ordered_json& doc);

nlohmann::ordered_json to_json(const CardEntry& e);
nlohmann::ordered_json to_json(const EnemyInfo& e);
nlohmann::ordered_json to_json(const std::optional<Teammate>& mate);
nlohmann::ordered_json to_json(const DiscoverEvent& e);

}  // namespace hs_log_reader
