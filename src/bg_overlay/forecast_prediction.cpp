// The next combat's forecast with its background refinement, and the threat list.
#include "bg_overlay/forecast_prediction.h"

#include <algorithm>
#include <random>

#include "bg_overlay/json_util.h"

namespace bg_overlay {

namespace ce = combat_engine;

namespace {

uint64_t fresh_seed() {
  static std::atomic<uint64_t> counter{std::random_device{}()};
  return counter.fetch_add(0x9E3779B97F4A7C15ull);
}

// A seed per chunk: repeatable from the forecaster's seed, else fresh.
uint64_t chunk_seed(const MatchupForecaster& f, uint64_t index) {
  return f.seed ? *f.seed * 1000003ull + index : fresh_seed();
}

int64_t int_or(const Json& j, const char* key, int64_t fallback) {
  const Json& v = member(j, key);
  return v.is_number() ? v.get<int64_t>() : fallback;
}

const Json* opponent_board(const Json& snap, int64_t pid) {
  const Json& boards = member(snap, "opponent_boards");
  if (!boards.is_array()) return nullptr;
  for (const auto& b : boards) {
    if (int_or(b, "player_id", -1) == pid) return &b;
  }
  return nullptr;
}

int strength_of(const Json& board) {
  int s = 0;
  if (!board.is_array()) return s;
  for (const auto& m : board) {
    s += static_cast<int>(int_or(m, "atk", 0) + int_or(m, "hp", 0));
  }
  return s;
}

}  // namespace

void PredictionRefiner::set_background(bool on) {
  std::lock_guard c(control_);
  {
    std::lock_guard l(mu_);
    background_ = on;
  }
  if (!on) stop_locked();
}

void PredictionRefiner::stop() {
  std::lock_guard c(control_);
  stop_locked();
}

void PredictionRefiner::stop_locked() {
  if (worker_.joinable()) {
    worker_.request_stop();
    worker_.join();
  }
  working_.store(false);
}

ce::BoardForecast PredictionRefiner::update(const MatchupForecaster& f, const std::string& key,
                                            const Json& friendly, const Json& enemy,
                                            const ce::CombatSetting& setting, bool recruit) {
  std::lock_guard c(control_);
  bool fresh;
  {
    std::lock_guard l(mu_);
    fresh = key != key_;
  }
  if (fresh || !recruit) stop_locked();
  if (fresh) {
    ce::BoardForecast first =
        f.forecast_boards(friendly, enemy, setting, kFirstCombats, chunk_seed(f, 0), 1);
    std::lock_guard l(mu_);
    key_ = key;
    latest_ = first;
  }
  bool start = false;
  {
    std::lock_guard l(mu_);
    start = recruit && background_ && !worker_.joinable() && latest_.iterations < kMaxCombats;
  }
  if (start) start_worker(f, key, friendly, enemy, setting);
  std::lock_guard l(mu_);
  return latest_;
}

void PredictionRefiner::start_worker(const MatchupForecaster& f, const std::string& key,
                                     const Json& friendly, const Json& enemy,
                                     const ce::CombatSetting& setting) {
  working_.store(true);
  worker_ = std::jthread([this, f, key, friendly, enemy, setting](std::stop_token st) {
    uint64_t chunk = 1;
    while (!st.stop_requested()) {
      {
        std::lock_guard l(mu_);
        if (key_ != key || latest_.iterations >= kMaxCombats) break;
      }
      ce::BoardForecast part =
          f.forecast_boards(friendly, enemy, setting, kRefineChunk, chunk_seed(f, chunk++), 1);
      std::lock_guard l(mu_);
      if (key_ != key) break;
      latest_.merge(part);
    }
    working_.store(false);
  });
}

Json _forecast_entries(const Json& board) {
  Json out = Json::array();
  if (!board.is_array()) return out;
  for (const auto& e : board) {
    if (e.is_string()) {
      if (!e.get_ref<const std::string&>().empty()) out.push_back(e);
      continue;
    }
    if (!e.is_object() || e.empty()) continue;
    const std::string name = entry_name(e);
    if (int_or(e, "hp", 0) <= 0) {
      out.push_back(name);
      continue;
    }
    Json m{{"name", name}};
    for (const char* k : {"atk", "hp", "golden", "divine_shield", "taunt", "reborn", "windfury",
                          "venomous", "poisonous", "cleave"}) {
      if (e.contains(k)) m[k] = e[k];
    }
    out.push_back(std::move(m));
  }
  return out;
}

Json _build_combat_prediction(const MatchupForecaster& f, PredictionRefiner& refiner,
                              const Json& snap) {
  if (!f.forecast_boards) return Json::object();
  const Json& info = member(snap, "enemy_info");
  if (!info.is_object()) return Json::object();
  const int64_t pid = int_or(info, "player_id", 0);
  const Json* seen = opponent_board(snap, pid);
  if (!seen) return Json::object();
  const Json friendly = _forecast_entries(member(snap, "board"));
  const Json enemy = _forecast_entries(member(*seen, "board"));
  ce::CombatSetting s;
  s.friendly_tier = static_cast<int>(int_or(snap, "tavern_tier", 1));
  s.enemy_tier =
      static_cast<int>(std::max(int_or(info, "tavern_tier", 1), int_or(*seen, "tier", 1)));
  s.friendly_health = static_cast<int>(int_or(snap, "health", 0));
  s.enemy_health = static_cast<int>(int_or(info, "health", 0));
  const int64_t board_turn = int_or(*seen, "turn", 0);
  const std::string key = friendly.dump() + "|" + enemy.dump() + "|" +
                          std::to_string(s.friendly_tier) + "," + std::to_string(s.enemy_tier) +
                          "," + std::to_string(s.friendly_health) + "," +
                          std::to_string(s.enemy_health);
  const Json& phase = member(snap, "phase");
  const bool recruit = phase.is_string() && phase.get<std::string>() == "recruit";
  ce::BoardForecast r;
  try {
    r = refiner.update(f, key, friendly, enemy, s, recruit);
  } catch (...) {
    return Json::object();  // a failing simulation leaves the prediction out
  }
  const Json& name = member(info, "name");
  Json out{{"opponent", name.is_string() ? name : member(*seen, "hero")},
           {"player_id", pid},
           {"board_turn", board_turn},
           {"stale", int_or(snap, "turn", board_turn) - board_turn > 1}};
  const Json summary = r.summary_json();
  for (auto it = summary.begin(); it != summary.end(); ++it) out[it.key()] = it.value();
  return out;
}

Json _build_threats(const MatchupForecaster& f, const Json& snap) {
  Json out = Json::array();
  const Json& boards = member(snap, "opponent_boards");
  if (!f.forecast_boards || !boards.is_array()) return out;
  const Json friendly = _forecast_entries(member(snap, "board"));
  const Json& hps = member(snap, "all_player_hps");
  const int64_t turn = int_or(snap, "turn", 0);
  struct Row {
    Json json;
    double winrate;
    int strength;
  };
  std::vector<Row> rows;
  for (const auto& b : boards) {
    const Json& hero = member(b, "hero");
    if (hero.is_string() && hps.is_object()) {
      const Json& hp = member(hps, hero.get<std::string>().c_str());
      if (hp.is_number() && hp.get<double>() <= 0) continue;  // out of the game
    }
    const int64_t pid = int_or(b, "player_id", 0);
    const int64_t board_turn = int_or(b, "turn", 0);
    const int strength = strength_of(member(b, "board"));
    double winrate = 0;
    try {
      ce::CombatSetting s;
      winrate = f.forecast_boards(friendly, _forecast_entries(member(b, "board")), s,
                                  kThreatCombats, chunk_seed(f, 1000 + pid), 1)
                    .win_pct();
    } catch (...) {
      continue;
    }
    rows.push_back({Json{{"name", hero},
                         {"player_id", pid},
                         {"board_turn", board_turn},
                         {"stale", turn - board_turn > 1},
                         {"strength", strength},
                         {"winrate", winrate}},
                    winrate, strength});
  }
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    if (a.winrate != b.winrate) return a.winrate < b.winrate;
    return a.strength > b.strength;
  });
  for (auto& r : rows) out.push_back(std::move(r.json));
  return out;
}

}  // namespace bg_overlay
