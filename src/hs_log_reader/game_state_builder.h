// Derives the match snapshot from the entity registry. Recomputes everything on each call
// except the few latches that keep shown values steady between log events (committed turn,
// armour confirmation, elimination, the shop latch, the lethal latch).
//
// Building a snapshot writes nothing: the diagnostic files and traces are its tracer's, and the
// default tracer does nothing.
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

#include "hs_log_reader/diagnostic_tracer.h"
#include "hs_log_reader/entity_registry.h"
#include "hs_log_reader/reference_data.h"
#include "hs_log_reader/snapshot.h"
#include "hs_log_reader/snapshot_tracer.h"

namespace hs_log_reader {

class GameStateBuilder {
 public:
  // Traced by `tracer`; by a tracer that does nothing when null.
  GameStateBuilder(EntityRegistry& registry, std::shared_ptr<const ReferenceData> ref,
                   std::shared_ptr<SnapshotTracer> tracer = nullptr);
  // Traced as the diagnostic switches of the environment ask, into `diag`'s folders.
  GameStateBuilder(EntityRegistry& registry, std::shared_ptr<const ReferenceData> ref,
                   DiagFolders diag);

  // The snapshot, or absent while no friendly player is known in this game.
  std::optional<MatchSnapshot> snapshot();

  EntityRegistry& registry;
  const ReferenceData& ref() const { return *ref_; }
  // Every player's tier, as the snapshot's lobby maps have it (for the traces).
  OrderedTextMap<int64_t> all_player_tiers() const { return _build_all_player_tiers(); }

 private:
  using Pass = SnapshotPass;

  TraceContext _trace(const MatchSnapshot& s, const Pass& p) const {
    return {*this, registry, ref(), s, p};
  }
  void _turn(MatchSnapshot& s, Pass& p);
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
  void _active_tribes(MatchSnapshot& s, const Pass& p);
  void _next_opponent(MatchSnapshot& s, const Pass& p);
  void _own_teammate(MatchSnapshot& s, const Pass& p) const;
  std::optional<Teammate> _teammate_at(const std::string& place, std::string_view other_than_pid,
                                       int64_t other_than_entity) const;
  void _elimination(MatchSnapshot& s, const Pass& p);
  void _offers(MatchSnapshot& s, const Pass& p);
  OrderedTextMap<int64_t> _build_all_player_tiers() const;
  // Both player maps from one look at the lobby.
  void _lobby_maps(MatchSnapshot& s) const;
  std::vector<PoolPull> _scan_discover_pool_pulls(int64_t friendly_pid);
  OrderedTextMap<int64_t> _scan_pool_depletion();

  std::shared_ptr<const ReferenceData> ref_;
  std::shared_ptr<SnapshotTracer> tracer_;
  std::set<int64_t> _discover_pull_seen_ids;
  std::vector<PoolPull> _discover_pool_pulls;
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
