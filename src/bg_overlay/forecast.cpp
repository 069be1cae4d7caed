// Running the forecasts of the lobby's tribes (at once on the forecast pool's threads, when the
// simulator allows it).
#include "bg_overlay/forecast.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <random>
#include <thread>

#include "bg_overlay/contained.h"
#include "bg_overlay/forecast_prediction.h"
#include "bg_overlay/task_pool.h"
#include "common/text.h"

namespace bg_overlay {

// Plays the player's board against a fixed sample board for each active tribe and returns one row
// per forecast that succeeds, lowest win rate first. Lobby names are first mapped to keys of the
// table here, and unknown names drop out. Each key then goes through one shared routine, run on a
// process-wide thread pool if the forecaster allows threads and there are at least two keys, else
// in a plain loop. The table is built on first use and not changed afterwards, so pool threads
// read it without a lock.
const std::vector<std::pair<std::string, std::vector<std::string>>>& tribe_sample_boards() {
  static const std::vector<std::pair<std::string, std::vector<std::string>>> t = {
      {"Mech", {"Annoy-o-Module", "Deflect-o-Bot", "Kangor's Apprentice", "Junkbot"}},
      {"Murloc", {"Bream Counter", "Mama Mrrglton", "Primalfin Lookout", "Coldlight Seer"}},
      {"Beast", {"Savannah Highmane", "Mama Bear", "Goldgrubber", "Sly Raptor"}},
      {"Dragon",
       {"Kalecgos, Arcane Aspect", "Murozond", "Razorgore the Untamed", "Bronze Chromadrake"}},
      {"Elemental",
       {"Crackling Cyclone", "Wildfire Elemental", "Nomi, Kitchen Nightmare", "Glowing Cinder"}},
      {"Demon", {"Imp Gang Boss", "Floating Watcher", "Leeching Felhound", "Felhorn"}},
      {"Pirate", {"Peggy Sturdybone", "Deck Swabbie", "Hooktusk", "Gunpowder Courier"}},
      {"Undead",
       {"Cadaver Caretaker", "Skeletal Strafer", "Nerubian Deathswarmer", "Handless Forsaken"}},
      {"Naga", {"Briny Bootlegger", "Tidemistress Athissa", "Ozumat", "Deep Blue Crooner"}},
      {"Quilboar", {"Bristlemane Scrapsmith", "Mordresh Fire Eye", "Charlga", "Briarback Drummer"}},
  };
  return t;
}

namespace {

// First letter of each word in capitals, the rest in lower case.
std::string title_case(const std::string& s) {
  // A non-letter starts a new word, so "mURLOC" gives "Murloc" and "a-b" gives "A-B". The cast to
  // unsigned char is needed because the cctype functions are undefined for negative char values.
  std::string out = s;
  bool start = true;
  for (char& c : out) {
    unsigned char u = static_cast<unsigned char>(c);
    if (std::isalpha(u)) {
      c = static_cast<char>(start ? std::toupper(u) : std::tolower(u));
      start = false;
    } else {
      start = true;
    }
  }
  return out;
}

// The pointer leads into the static table, so it stays valid for the life of the process; null
// means the exact key is absent.
const std::vector<std::string>* sample_board(const std::string& key) {
  for (const auto& [k, b] : tribe_sample_boards()) {
    if (k == key) return &b;
  }
  return nullptr;
}

double one_decimal(double v) { return std::round(v * 10.0) / 10.0; }

// The matchup forecasts' threads: one per core, up to one per tribe with a sample board (no
// more forecasts run at once). Never destroyed: a forecast still running while the process
// exits keeps its threads and the tables they read.
TaskPool& forecast_pool() {
  static TaskPool* pool = [] {
    // hardware_concurrency may return 0 when the count is unknown, so at least one thread is kept.
    // With ten tribes in the table, 16 cores give 10 threads and 4 cores give 4.
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return new TaskPool(static_cast<int>(std::min(cores, tribe_sample_boards().size())));
  }();
  return *pool;
}

}  // namespace

// Tries the exact spelling, then title case, then a scan that ignores ASCII case, and returns the
// table's own spelling so that a later exact lookup succeeds. "MURLOC" fails the first test and
// matches as "Murloc".
std::string _sample_board_key(const std::string& tribe) {
  if (sample_board(tribe)) return tribe;
  std::string titled = title_case(tribe);
  if (sample_board(titled)) return titled;
  std::string lower = common::to_lower_ascii(tribe);
  for (const auto& [k, b] : tribe_sample_boards()) {
    if (common::to_lower_ascii(k) == lower) return k;
  }
  return "";
}

Json MatchupRow::to_json() const {
  return Json{
      {"tribe", tribe}, {"winrate", winrate}, {"heatmap", heatmap}, {"is_threat", is_threat}};
}

std::vector<MatchupRow> _build_matchup_forecast(const OverlayContext& ctx, const GradedBoard& board,
                                                const std::vector<std::string>& active_tribes) {
  const MatchupForecaster& f = ctx.forecaster;
  // Boards of fewer than two cards get no forecast.
  if (!f.available() || board.size() < 2) return {};
  std::vector<CardRef> cards;
  cards.reserve(board.size());
  for (const auto& e : board) cards.push_back(e.card);
  const std::vector<std::string> friendly = names_of(cards);
  std::vector<std::string> keys;
  for (const auto& t : active_tribes) {
    std::string k = _sample_board_key(t);
    // Only keys found in the table get in, which is why sample_board can be dereferenced below
    // without a null test. Two lobby names with the same key give two rows.
    if (!k.empty()) keys.push_back(k);
  }

  // The board as it stands, live stats and keywords, when the simulator takes entries.
  const std::vector<CardRef> live = _forecast_entries(cards);
  auto run_one = [&](const std::string& key) -> std::optional<MatchupRow> {
    try {
      // Full boards with live stats are preferred; without that entry point the names alone are
      // simulated.
      if (f.forecast_boards) {
        std::vector<CardRef> enemy;
        for (const auto& n : *sample_board(key)) enemy.push_back({n, std::nullopt});
        const uint64_t seed = f.seed ? *f.seed : std::random_device{}();
        auto r = f.forecast_boards(live, enemy, combat_engine::CombatSetting{}, kForecastIterations,
                                   seed, 1);
        combat_engine::Forecast monte;
        monte.friendly_winrate = r.win_pct();
        monte.enemy_winrate = r.loss_pct();
        monte.draw_rate = r.tie_pct();
        monte.iterations = r.iterations;
        // The threat test uses the rounded value: 49.96 becomes 50.0 and is no threat, while 49.94
        // becomes 49.9 and is one.
        double pct = one_decimal(r.win_pct());
        return MatchupRow{key, pct, f.combat_heatmap(monte), pct < 50};
      }
      const combat_engine::Forecast monte =
          f.monte_carlo(friendly, *sample_board(key), kForecastIterations);
      double pct = one_decimal(monte.friendly_winrate);
      return MatchupRow{key, pct, f.combat_heatmap(monte), pct < 50};
    } catch (const std::exception& e) {
      report_contained("a matchup forecast", e);
      return std::nullopt;  // a failing simulation leaves that tribe out
    }
  };

  // The slots exist before any job starts, so each job writes its own element without a lock and
  // the order stays that of the keys.
  std::vector<std::optional<MatchupRow>> results(keys.size());
  if (f.thread_safe && keys.size() > 1) {
    std::vector<std::function<void()>> jobs;
    jobs.reserve(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
      // The index is copied because the loop variable moves on; the rest is captured by reference,
      // so these locals must outlive the jobs.
      jobs.emplace_back([&, i] { results[i] = run_one(keys[i]); });
    }
    forecast_pool().run_all(std::move(jobs));
  } else {
    for (size_t i = 0; i < keys.size(); ++i) results[i] = run_one(keys[i]);
  }
  std::vector<MatchupRow> rows;
  for (auto& r : results) {
    if (r) rows.push_back(std::move(*r));
  }
  // Equal win rates keep the order of the active tribes.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const MatchupRow& a, const MatchupRow& b) { return a.winrate < b.winrate; });
  return rows;
}

}  // namespace bg_overlay
