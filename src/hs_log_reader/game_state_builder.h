// Derives the match snapshot from the entity registry. Recomputes everything on each call
// except the few latches that keep shown values steady between log events (committed turn,
// armour confirmation, elimination, the shop latch, the lethal latch).
//
// Not thread-safe: `snapshot` runs only while the caller holds the reader lock.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "hs_log_reader/entity_registry.h"
#include "hs_log_reader/reference_data.h"
#include "hs_log_reader/snapshot.h"

namespace hs_log_reader {

// Where the diagnostic files go: some in the working folder, some in the resource folder.
struct DiagFolders {
  std::filesystem::path working;
  std::filesystem::path resource;
};

class GameStateBuilder {
 public:
  GameStateBuilder(EntityRegistry& registry, std::shared_ptr<const ReferenceData> ref,
                   DiagFolders diag);

  // The snapshot, or absent while no friendly player is known in this game.
  std::optional<MatchSnapshot> snapshot();

  EntityRegistry& registry;
  const ReferenceData& ref() const { return *ref_; }

 private:
  // The values one call computes early and later steps read.
  struct Pass {
    int64_t friendly_pid = 0;
    const EntityRecord* hero = nullptr;
    const TagMap* hero_tags = nullptr;
    const TagMap* friendly_row = nullptr;
    int64_t raw_health = 0;
    int64_t armor = 0;
    int64_t tier = 1;
    int64_t g = 0;  // game turn
    int64_t raw_turn = 1;
    bool combat_half = false;
    bool recruit_live = false;
    std::optional<int64_t> bartender_pid;
  };

  void _turn(MatchSnapshot& s, Pass& p);
  void _turn_debug(const MatchSnapshot& s, const Pass& p);
  void _game_type_and_anomaly(MatchSnapshot& s);
  void _phase(MatchSnapshot& s, const Pass& p);
  void _board_and_hand(MatchSnapshot& s, const Pass& p);
  void _bartender(Pass& p);
  void _shop(MatchSnapshot& s, const Pass& p);
  struct ShopScan {
    std::vector<std::string> names;
    std::vector<std::string> spells;
  };
  ShopScan _scan_shop_for_pid(int64_t pid, const Pass& p, bool trace);
  bool _passes_shop_filters(const EntityRecord& e) const;
  bool _is_tavern_spell(const EntityRecord& e) const;
  void _duos_trace(const MatchSnapshot& s, const Pass& p);
  void _hand_by_pid_trace(int64_t friendly_pid);
  void _shop_debug_capture(const MatchSnapshot& s, const Pass& p);
  void _active_tribes(MatchSnapshot& s);
  void _next_opponent(MatchSnapshot& s, const Pass& p);
  void _next_opponent_debug(const MatchSnapshot& s);
  void _elimination(MatchSnapshot& s, const Pass& p);
  void _cr_debug(const MatchSnapshot& s, const Pass& p);
  void _offers(MatchSnapshot& s, const Pass& p);
  OrderedTextMap<int64_t> _build_all_player_tiers() const;
  // Both player maps from one look at the lobby.
  void _lobby_maps(MatchSnapshot& s) const;
  std::vector<PoolPull> _scan_discover_pool_pulls(int64_t friendly_pid);
  OrderedTextMap<int64_t> _scan_pool_depletion();

  std::shared_ptr<const ReferenceData> ref_;
  DiagFolders diag_;
  std::set<std::string> _tribe_debug_logged;
  std::set<int64_t> _discover_pull_seen_ids;
  std::vector<PoolPull> _discover_pool_pulls;
  std::optional<int64_t> _dbg_last_game_num;
  // The board position at which each latched offer was last seen (0 for an offer in a hand),
  // so that a bought offer keeps its place in the shop until the latch is emptied.
  std::map<int64_t, int64_t> _offer_pos;
};

// Discover detection over the registry (read only).
std::optional<ActiveDiscover> detect_active_discover(const EntityRegistry& registry,
                                                     const ReferenceData& ref);
std::vector<PendingReward> detect_pending_discover(const EntityRegistry& registry,
                                                   const ReferenceData& ref);
DiscoverEvent detect_discover_event(const EntityRegistry& registry, const ReferenceData& ref);

// The shop size of a tavern tier: 3, 4, 4, 5, 5, 6 for tiers 1 to 6, else 7.
int64_t shop_size(int64_t tier);

}  // namespace hs_log_reader
