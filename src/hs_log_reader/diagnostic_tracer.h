// The tracer that writes the diagnostic files and console traces the switches ask for, in their
// fixed shapes, each written only when what it shows has changed.
//
// Not thread-safe: one builder's tracer, called under that builder's reader lock.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/diag.h"
#include "common/env.h"
#include "hs_log_reader/snapshot_tracer.h"

namespace hs_log_reader {

// Where the diagnostic files go: some in the working folder, some in the resource folder.
struct DiagFolders {
  std::filesystem::path working;
  std::filesystem::path resource;
};

class DiagnosticTracer : public SnapshotTracer {
 public:
  DiagnosticTracer(common::DiagSwitches switches, DiagFolders folders,
                   common::Env& env = common::Env::real());

  void turn(const TraceContext& c) override;
  void duos_board(const TraceContext& c) override;
  void shop_capture(const TraceContext& c) override;
  bool traces_shop() const override { return on_.shop_debug; }
  void shop_scan(int64_t pid, int64_t seen, size_t latch_total, int64_t cap,
                 const std::vector<std::string>& kept) override;
  void shop_best(int64_t best_pid, size_t best_count, std::optional<int64_t> bartender_pid,
                 size_t bartender_count) override;
  void hand_by_pid(const EntityRegistry& r) override;
  void tribe_found(const std::string& tribe, const EntityRecord& entity, const char* via_tag,
                   const TraceContext& c) override;
  void next_opponent(const TraceContext& c) override;
  void elimination(const TraceContext& c) override;
  bool traces_depletion() const override { return on_.depletion_debug; }
  void pool_depletion(const EntityRegistry& r, const DepletionScan& scan) override;

 private:
  // The shop capture's steps, in the order they are written; each adds its lines to `out`.
  // 1. The entities in play and the Battlegrounds minions, with the turn probe.
  void _capture_entities(const TraceContext& c, std::vector<std::string>& out);
  // 2. Every player's tier as the rows and the heroes hold it.
  void _capture_tiers(const TraceContext& c, std::vector<std::string>& out);
  // 3. The bartender's hand, every tag of every card.
  void _capture_bartender_hand(const TraceContext& c, std::vector<std::string>& out);
  // 4. Anomalies and trinkets, then the next opponent as the rows name it.
  void _capture_next_opponent(const TraceContext& c, std::vector<std::string>& out);
  // 5. The heroes' teams and places, and every entity that could be lethal.
  void _capture_duos_team(const TraceContext& c, const std::string& next_opp_quoted,
                          std::vector<std::string>& out);

  common::DiagSwitches on_;
  DiagFolders folders_;
  common::Env& env_;

  // What each trace last showed, so that it writes only on a change.
  std::optional<std::string> last_turn_state_;
  std::optional<std::string> last_cr_state_;
  std::optional<std::string> last_no_state_;
  std::optional<std::string> capture_turn_;  // the game TURN text at the last capture
  int64_t capture_combat_writes_ = 0;
  std::vector<std::string> next_opp_history_;
  std::set<std::string> tribes_logged_;
  std::optional<int64_t> depletion_game_;  // the game the depletion file was emptied for
};

}  // namespace hs_log_reader
