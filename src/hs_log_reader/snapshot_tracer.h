// What the snapshot builder shows of its work to a tracer: the diagnostic files and console
// traces hang here, so that building a snapshot itself writes nothing. The base class does
// nothing at every step; `DiagnosticTracer` writes what the diagnostic switches ask for.
//
// Not thread-safe: called from `GameStateBuilder::snapshot`, under the caller's reader lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hs_log_reader/entity_registry.h"
#include "hs_log_reader/reference_data.h"
#include "hs_log_reader/snapshot.h"

namespace hs_log_reader {

class GameStateBuilder;

// The values one snapshot computes early and later steps read.
struct SnapshotPass {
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

// One step of a snapshot as a tracer sees it: the snapshot as built so far.
struct TraceContext {
  const GameStateBuilder& builder;
  const EntityRegistry& registry;
  const ReferenceData& ref;
  const MatchSnapshot& snapshot;
  const SnapshotPass& pass;
};

// The counts of one pool-depletion scan, with the first counted entities described.
struct DepletionScan {
  int64_t total = 0;
  int64_t wrong_zone = 0;
  int64_t bartender = 0;
  int64_t not_minion = 0;
  int64_t counted = 0;
  std::optional<int64_t> bartender_pid;
  size_t distinct = 0;
  std::vector<std::string> samples;
};

class SnapshotTracer {
 public:
  virtual ~SnapshotTracer() = default;

  // After the turn is settled.
  virtual void turn(const TraceContext&) {}
  // After the board and hand of a Duos game.
  virtual void duos_board(const TraceContext&) {}
  // Before the shop is scanned, with the bartender known.
  virtual void shop_capture(const TraceContext&) {}
  // Whether the shop scan reports to `shop_scan`, `shop_best` and `hand_by_pid`.
  virtual bool traces_shop() const { return false; }
  virtual void shop_scan(int64_t /*pid*/, int64_t /*seen*/, size_t /*latch_total*/, int64_t /*cap*/,
                         const std::vector<std::string>& /*kept*/) {}
  virtual void shop_best(int64_t /*best_pid*/, size_t /*best_count*/,
                         std::optional<int64_t> /*bartender_pid*/, size_t /*bartender_count*/) {}
  virtual void hand_by_pid(const EntityRegistry&) {}
  // A tribe found in the lobby by this snapshot, on `entity` (through the tag `via_tag`, or by
  // the card itself when null).
  virtual void tribe_found(const std::string& /*tribe*/, const EntityRecord& /*entity*/,
                           const char* /*via_tag*/, const TraceContext&) {}
  // After the next opponent is resolved.
  virtual void next_opponent(const TraceContext&) {}
  // After health and elimination are settled.
  virtual void elimination(const TraceContext&) {}
  // Whether the pool-depletion scan describes what it counted, for `pool_depletion`.
  virtual bool traces_depletion() const { return false; }
  virtual void pool_depletion(const EntityRegistry&, const DepletionScan&) {}
};

}  // namespace hs_log_reader
