// The forecast of the next combat and the threat list: the player's board with its live stats
// against the boards the opponents last showed in combat.
//
// `combat_prediction` answers at once with a first forecast of kFirstCombats combats; while the
// recruit phase lasts and background refinement is on (the pump turns it on), a worker thread
// adds combats in chunks up to kMaxCombats and each state build shows the latest count. The
// worker stops when the phase ends, when the boards change (a new worker starts on the new
// boards) and when the refiner is destroyed.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "bg_overlay/hooks.h"
#include "combat_engine/board_forecast.h"
#include "hs_log_reader/snapshot.h"

namespace bg_overlay {

inline constexpr int kFirstCombats = 1000;
inline constexpr int kRefineChunk = 1000;
inline constexpr int kMaxCombats = 10000;
inline constexpr int kThreatCombats = 500;

class PredictionRefiner {
 public:
  PredictionRefiner() = default;
  PredictionRefiner(const PredictionRefiner&) = delete;
  PredictionRefiner& operator=(const PredictionRefiner&) = delete;
  ~PredictionRefiner() { stop(); }

  // Whether combats are added in the background after the first answer.
  void set_background(bool on);
  // The latest forecast of this match-up (`key` names it): a first answer when the key is new,
  // then what the worker has added. `recruit` false stops the worker and starts none.
  combat_engine::BoardForecast update(const MatchupForecaster& f, const std::string& key,
                                      const std::vector<CardRef>& friendly,
                                      const std::vector<CardRef>& enemy,
                                      const combat_engine::CombatSetting& setting, bool recruit);
  // Stops the worker and waits for it.
  void stop();
  // Whether a worker is still adding combats.
  bool working() const { return working_.load(); }

 private:
  void start_worker(const MatchupForecaster& f, const std::string& key,
                    const std::vector<CardRef>& friendly, const std::vector<CardRef>& enemy,
                    const combat_engine::CombatSetting& setting);

  void stop_locked();

  std::mutex control_;     // one caller at a time starts, stops or replaces the worker
  mutable std::mutex mu_;  // what the worker and the callers share
  std::string key_;
  combat_engine::BoardForecast latest_;
  bool background_ = false;
  std::atomic<bool> working_{false};
  std::jthread worker_;
};

// The board entries the simulator plays for a snapshot board: live cards with their stats as
// they stand, names (and live cards without health) as the card at its base stats; an empty
// name given alone is left out.
std::vector<CardRef> _forecast_entries(const std::vector<CardRef>& board);

// `combat_prediction` for a snapshot: {} when no next opponent board is known.
Json _build_combat_prediction(const MatchupForecaster& f, PredictionRefiner& refiner,
                              const hs_log_reader::MatchSnapshot& snap);
// `threats`: every living opponent with a seen board, most dangerous first.
Json _build_threats(const MatchupForecaster& f, const hs_log_reader::MatchSnapshot& snap);

}  // namespace bg_overlay
