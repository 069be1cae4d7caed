// The next combat's forecast with its background refinement, and the threat list.
#include "bg_overlay/forecast_prediction.h"

#include <algorithm>
#include <random>

#include "bg_overlay/cards.h"
#include "bg_overlay/contained.h"
#include "bg_overlay/json_util.h"

namespace bg_overlay {

namespace ce = combat_engine;

namespace {

// Forecasts the next combat against the opponent's last seen board, and ranks the living opponents
// by how badly the player fares against them. For the next combat, the snapshot becomes two entry
// lists and a text key; the refiner answers from its stored result, or runs a first batch when the
// key is new, and may leave a worker adding chunks. Callers take control_ first and mu_ inside it,
// while the worker takes only mu_, so it can be joined under control_. Threats are simulated
// directly, without the refiner.
uint64_t fresh_seed() {
  // The counter is atomic because the worker and callers may draw seeds at the same time. The step
  // is odd, so the sequence modulo 2^64 doesn't repeat a value until it has gone through them all.
  static std::atomic<uint64_t> counter{std::random_device{}()};
  return counter.fetch_add(0x9E3779B97F4A7C15ull);
}

// A seed per chunk: repeatable from the forecaster's seed, else fresh.
uint64_t chunk_seed(const MatchupForecaster& f, uint64_t index) {
  // With seed 7, index 0 gives 7000021 and index 1 gives 7000022. Unsigned arithmetic wraps for
  // large seeds, which is well defined.
  return f.seed ? *f.seed * 1000003ull + index : fresh_seed();
}

const hs_log_reader::OpponentBoard* opponent_board(const hs_log_reader::MatchSnapshot& snap,
                                                   int64_t pid) {
  for (const auto& b : snap.combat_boards.opponents) {
    if (b.player_id == pid) return &b;
  }
  return nullptr;
}

// Attack plus health over the whole board: a 3/4 and a 5/5 give 17. It breaks ties between equal
// win rates in the threat list.
int strength_of(const std::vector<hs_log_reader::BoardMinion>& board) {
  int s = 0;
  for (const auto& m : board) s += static_cast<int>(m.atk + m.hp);
  return s;
}

// A seen board's minions as the simulator takes them.
std::vector<CardRef> seen_cards(const std::vector<hs_log_reader::BoardMinion>& board) {
  std::vector<CardRef> out;
  out.reserve(board.size());
  for (const auto& m : board) {
    hs_log_reader::LiveCard live;
    live.stats.atk = m.atk;
    live.stats.hp = m.hp;
    live.stats.divine_shield = m.divine_shield;
    live.stats.taunt = m.taunt;
    live.stats.poisonous = m.poisonous;
    live.stats.venomous = m.venomous;
    live.stats.reborn = m.reborn;
    live.stats.windfury = m.windfury;
    live.golden = m.golden;
    out.push_back({m.name, std::move(live)});
  }
  return _forecast_entries(out);
}

// The identity of a board for the refiner: every entry with what the simulator reads of it.
std::string board_key(const std::vector<CardRef>& board) {
  std::string k;
  for (const auto& c : board) {
    k += c.name;
    if (c.live) {
      const auto& l = *c.live;
      const auto& s = l.stats;
      k += ":" + std::to_string(s.atk) + "/" + std::to_string(s.hp);
      for (bool b : {l.golden.value_or(false), s.divine_shield, s.taunt, s.reborn, s.windfury,
                     s.venomous, s.poisonous, l.cleave}) {
        k += b ? '1' : '0';
      }
    }
    k += '\x1f';
  }
  return k;
}

}  // namespace

void PredictionRefiner::set_background(bool on) {
  std::lock_guard c(control_);
  {
    // mu_ is released before the worker is joined, since the worker needs it to finish its chunk;
    // holding it across the join would deadlock.
    std::lock_guard l(mu_);
    background_ = on;
  }
  if (!on) stop_locked();
}

void PredictionRefiner::stop() {
  std::lock_guard c(control_);
  stop_locked();
}

// The caller must hold control_. A stop request is seen between chunks, so the join can last as
// long as one running chunk.
void PredictionRefiner::stop_locked() {
  if (worker_.joinable()) {
    worker_.request_stop();
    worker_.join();
  }
  working_.store(false);
}

ce::BoardForecast PredictionRefiner::update(const MatchupForecaster& f, const std::string& key,
                                            const std::vector<CardRef>& friendly,
                                            const std::vector<CardRef>& enemy,
                                            const ce::CombatSetting& setting, bool recruit) {
  std::lock_guard c(control_);
  bool fresh;
  {
    std::lock_guard l(mu_);
    fresh = key != key_;
  }
  // The old worker has to be gone before the key changes and before a new thread is assigned.
  // Outside the recruit phase it is stopped even for an unchanged key.
  if (fresh || !recruit) stop_locked();
  if (fresh) {
    // The combats run without mu_. If they throw, key_ and latest_ are still the old pair, so the
    // next call with this key tries again.
    ce::BoardForecast first =
        f.forecast_boards(friendly, enemy, setting, kFirstCombats, chunk_seed(f, 0), 1);
    std::lock_guard l(mu_);
    key_ = key;
    latest_ = first;
  }
  // The answer is the one standing before the worker starts, so a fresh board's first answer is
  // always its first combats; what the worker adds shows at the next call.
  bool start = false;
  ce::BoardForecast answer;
  {
    std::lock_guard l(mu_);
    // A worker that reached the limit stays joinable until it is stopped, so it isn't started
    // again for the same board.
    start = recruit && background_ && !worker_.joinable() && latest_.iterations < kMaxCombats;
    answer = latest_;
  }
  if (start) start_worker(f, key, friendly, enemy, setting);
  return answer;
}

void PredictionRefiner::start_worker(const MatchupForecaster& f, const std::string& key,
                                     const std::vector<CardRef>& friendly,
                                     const std::vector<CardRef>& enemy,
                                     const ce::CombatSetting& setting) {
  // Set before the thread exists, so that working() is already true when the start returns and the
  // worker's own reset comes later.
  working_.store(true);
  // Everything but this is captured by value, because the worker outlives the caller's references.
  // The destructor's stop keeps this valid for the thread.
  worker_ = std::jthread([this, f, key, friendly, enemy, setting](const std::stop_token& st) {
    uint64_t chunk = 1;
    while (!st.stop_requested()) {
      {
        std::lock_guard l(mu_);
        // Starting from 1000 combats and adding 1000 at a time, nine chunks reach the limit of
        // 10000.
        if (key_ != key || latest_.iterations >= kMaxCombats) break;
      }
      // Simulated without mu_, so callers can read the latest result meanwhile; the lock is held
      // just for the merge.
      ce::BoardForecast part =
          f.forecast_boards(friendly, enemy, setting, kRefineChunk, chunk_seed(f, chunk++), 1);
      std::lock_guard l(mu_);
      if (key_ != key) break;
      latest_.merge(part);
    }
    working_.store(false);
  });
}

std::vector<CardRef> _forecast_entries(const std::vector<CardRef>& board) {
  std::vector<CardRef> out;
  out.reserve(board.size());
  for (const auto& c : board) {
    if (!c.live) {
      if (!c.name.empty()) out.push_back(c);
    } else if (c.live->stats.hp <= 0) {
      // Dropping the live part makes the card play at its base stats instead of entering combat
      // with no health.
      out.push_back({c.name, std::nullopt});
    } else {
      out.push_back(c);  // a live card without a name is refused by the simulator's seam
    }
  }
  return out;
}

Json _build_combat_prediction(const MatchupForecaster& f, PredictionRefiner& refiner,
                              const hs_log_reader::MatchSnapshot& snap) {
  if (!f.forecast_boards || !snap.enemy_info) return Json::object();
  const hs_log_reader::EnemyInfo& info = *snap.enemy_info;
  const int64_t pid = info.player_id;
  const hs_log_reader::OpponentBoard* seen = opponent_board(snap, pid);
  if (!seen) return Json::object();
  const std::vector<CardRef> friendly = _forecast_entries(board_refs(snap));
  const std::vector<CardRef> enemy = seen_cards(seen->board);
  ce::CombatSetting s;
  s.friendly_tier = static_cast<int>(snap.tavern_tier);
  // Two sources may know the opponent's tier, and the higher one is used: 4 and 5 give 5.
  s.enemy_tier = static_cast<int>(std::max(info.tavern_tier, seen->tier));
  s.friendly_health = static_cast<int>(snap.health);
  s.enemy_health = static_cast<int>(info.health);
  const int64_t board_turn = seen->turn;
  // Tiers and health are part of the key, so a change in one of them starts a new forecast even
  // when both boards are the same.
  const std::string key = board_key(friendly) + "|" + board_key(enemy) + "|" +
                          std::to_string(s.friendly_tier) + "," + std::to_string(s.enemy_tier) +
                          "," + std::to_string(s.friendly_health) + "," +
                          std::to_string(s.enemy_health);
  const bool recruit = snap.phase == "recruit";
  ce::BoardForecast r;
  try {
    r = refiner.update(f, key, friendly, enemy, s, recruit);
  } catch (const std::exception& e) {
    report_contained("the next combat's forecast", e);
    return Json::object();  // a failing simulation leaves the prediction out
  }
  // Without a turn in the document the difference is 0 and the board isn't stale. Otherwise a
  // board from turn 8 is fresh on turn 9 and stale on turn 10.
  const int64_t turn = snap.document.no_turn ? board_turn : snap.turn;
  Json out{{"opponent", info.name},
           {"player_id", pid},
           {"board_turn", board_turn},
           {"stale", turn - board_turn > 1}};
  const Json summary = r.summary_json();
  for (auto it = summary.begin(); it != summary.end(); ++it) out[it.key()] = it.value();
  return out;
}

Json _build_threats(const MatchupForecaster& f, const hs_log_reader::MatchSnapshot& snap) {
  Json out = Json::array();
  const auto& boards = snap.combat_boards.opponents;
  if (!f.forecast_boards || boards.empty()) return out;
  const std::vector<CardRef> friendly = _forecast_entries(board_refs(snap));
  const int64_t turn = snap.document.no_turn ? 0 : snap.turn;
  struct Row {
    Json json;
    double winrate;
    int strength;
  };
  std::vector<Row> rows;
  for (const auto& b : boards) {
    // A hero missing from the health list counts as still playing.
    bool out_of_game = false;
    for (const auto& [hero, hp] : snap.all_player_hps) {
      if (hero == b.hero) out_of_game = hp <= 0;  // a name given twice: the last health holds
    }
    if (out_of_game) continue;
    const int64_t pid = b.player_id;
    const int64_t board_turn = b.turn;
    const int strength = strength_of(b.board);
    double winrate = 0;
    try {
      // The default setting is used here, not the snapshot's tiers and health.
      ce::CombatSetting s;
      winrate = f.forecast_boards(friendly, seen_cards(b.board), s, kThreatCombats,
                                  chunk_seed(f, 1000 + pid), 1)
                    .win_pct();
    } catch (const std::exception& e) {
      report_contained("a threat's forecast", e);
      continue;
    }
    rows.push_back({Json{{"name", b.hero},
                         {"player_id", pid},
                         {"board_turn", board_turn},
                         {"stale", turn - board_turn > 1},
                         {"strength", strength},
                         {"winrate", winrate}},
                    winrate, strength});
  }
  // Lowest win rate first, then the stronger board: 20% with strength 30 precedes 20% with
  // strength 12, and both precede 45%.
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    if (a.winrate != b.winrate) return a.winrate < b.winrate;
    return a.strength > b.strength;
  });
  for (auto& r : rows) out.push_back(std::move(r.json));
  return out;
}

}  // namespace bg_overlay
