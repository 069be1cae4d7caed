// Everything the state builders read: the loaded knowledge (read-only), the advisor seams, the
// two values the player sets on the pages, and the shop-tribe trace's memory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "bg_overlay/forecast_prediction.h"
#include "bg_overlay/hooks.h"
#include "bg_overlay/tables.h"
#include "common/mutex.h"
#include "synergy_engine/engine.h"
#include "synergy_engine/grading.h"
#include "synergy_engine/scoring.h"

namespace bg_overlay {

// The user composition lock and the selected tribe: written by page commands on toolkit
// threads, read by the pump. Each value is replaced whole under the one mutex.
class UserChoices {
 public:
  std::optional<std::string> comp_lock() const {
    std::lock_guard l(mu_);
    return comp_lock_;
  }
  std::optional<std::string> selected_tribe() const {
    std::lock_guard l(mu_);
    return selected_tribe_;
  }
  // An empty name clears, like an absent one.
  void set_comp_lock(std::optional<std::string> name) {
    std::lock_guard l(mu_);
    comp_lock_ = (name && !name->empty()) ? name : std::nullopt;
  }
  void set_selected_tribe(std::optional<std::string> name) {
    std::lock_guard l(mu_);
    selected_tribe_ = (name && !name->empty()) ? name : std::nullopt;
  }

 private:
  mutable common::Mutex mu_;
  std::optional<std::string> comp_lock_ GUARDED_BY(mu_);       // _cc_locked_comp_target
  std::optional<std::string> selected_tribe_ GUARDED_BY(mu_);  // _selected_tribe_target
};

// The signature of the last shop-tribe trace and where the trace goes. Touched only by the
// pump thread; the mutex keeps a second caller (a test, a replay) safe all the same.
struct ShopTrace {
  std::filesystem::path file;  // empty: no trace is written
  common::Mutex mu;
  std::optional<std::string> _last_tu_debug_sig GUARDED_BY(mu);
};

struct OverlayContext {
  OverlayContext(const synergy_engine::Engine& e, const synergy_engine::Grader& g,
                 const OverlayTables& t)
      : engine(e), grader(g), tables(t) {}

  const synergy_engine::Engine& engine;
  const synergy_engine::Grader& grader;
  const OverlayTables& tables;
  AdvisorHooks advisors;
  MatchupForecaster forecaster;
  // The next combat's forecast, refined in the background while the pump runs.
  mutable PredictionRefiner prediction;
  UserChoices user;
  mutable ShopTrace trace;
  // Whole seconds since the Unix epoch; replaceable so a replay can be compared.
  std::function<int64_t()> now;
  // Composition scoring; build_comp_scores unless replaced (a test injecting a failure).
  std::function<std::vector<synergy_engine::CompScoreRow>(
      const synergy_engine::ScoringState& state)>
      score;
};

// Wall-clock seconds since the epoch, the fraction cut off.
int64_t unix_seconds();

}  // namespace bg_overlay
