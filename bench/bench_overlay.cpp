// The overlay's speed: one overlay state for a late-game snapshot (7-card board, 6-card shop,
// hand, open discover, pool counts), with and without a five-tribe matchup forecast, and the
// state-push script it becomes. The forecast runs the real combat simulator (200 combats for
// each of the lobby's five tribes, one after another or in parallel); a fake that answers at
// once shows what the rest of the state costs.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "bg_overlay/config.h"
#include "bg_overlay/overlay_api.h"
#include "bg_overlay/shop_grid.h"
#include "bg_overlay/startup.h"
#include "bg_overlay/state.h"

namespace {

namespace bo = bg_overlay;
using Json = bo::Json;

Json entry(const char* name, int atk, int hp) {
  return Json{{"name", name},           {"atk", atk},      {"hp", hp},
              {"divine_shield", false}, {"taunt", false},  {"poisonous", false},
              {"venomous", false},      {"reborn", false}, {"magnetic", false},
              {"windfury", false}};
}

Json late_snapshot() {
  Json board = Json::array();
  for (const char* n : {"Brann Bronzebeard", "Titus Rivendare", "Whelp Smuggler", "Tavern Tempest",
                        "Party Elemental", "Kalecgos, Arcane Aspect", "Foe Reaper 4000"}) {
    board.push_back(entry(n, 12, 14));
  }
  return Json{{"mode", "solo"},
              {"hero", "Lich Baz'hial"},
              {"health", 18},
              {"gold", 7},
              {"tavern_tier", 5},
              {"turn", 11},
              {"phase", "recruit"},
              {"active_tribes", {"Dragon", "Elemental", "Mech", "Naga", "Quilboar"}},
              {"board", board},
              {"hand", Json::array({entry("Party Elemental", 3, 2), entry("Sellemental", 2, 2)})},
              {"shop",
               {"Wrath Weaver", "Sellemental", "Lava Lurker", "Scallywag",
                "Goldrinn, the Great Wolf", "Charlga"}},
              {"discover_event",
               {{"status", "active"},
                {"choices",
                 {{{"name", "Tavern Tempest"}}, {{"name", "Charlga"}}, {{"name", "Scallywag"}}}}}},
              {"pool_depletion", {{"Party Elemental", 3}, {"Tavern Tempest", 2}}},
              {"armor_confirmed", true},
              {"_meta", {{"game_number", 1}, {"game_over", false}}}};
}

struct OverlayFixture {
  std::filesystem::path data = std::filesystem::path(BGK_SOURCE_DIR) / "data";
  std::unique_ptr<bo::Subsystems> subsystems =
      bo::load_subsystems(common::Folders{data, data, std::nullopt});
  hs_log_reader::MatchSnapshot snapshot = hs_log_reader::from_json(late_snapshot());

  enum Forecast { kNone, kFake, kReal };
  std::unique_ptr<bo::OverlayContext> context(Forecast forecast, bool parallel) {
    auto ctx = std::make_unique<bo::OverlayContext>(subsystems->engine, *subsystems->grader,
                                                    subsystems->tables);
    if (forecast == kReal) {
      bo::bind_advisors(*ctx, *subsystems->grader, subsystems->combat.get(),
                        subsystems->guide.get(), uint64_t{7});
      ctx->forecaster.thread_safe = parallel;
    } else if (forecast == kFake) {
      ctx->forecaster.thread_safe = parallel;
      ctx->forecaster.monte_carlo = [](const bo::Names&, const bo::Names& enemy, int) {
        combat_engine::Forecast monte;
        monte.friendly_winrate = 30.0 + 5.0 * static_cast<double>(enemy[0].size() % 9);
        return monte;
      };
      ctx->forecaster.combat_heatmap = [](const combat_engine::Forecast&) {
        return std::string("CONTESTED");
      };
    }
    return ctx;
  }
};

OverlayFixture& fixture() {
  static OverlayFixture f;
  return f;
}

void BM_BuildState(benchmark::State& st, OverlayFixture::Forecast forecast, bool parallel) {
  auto& f = fixture();
  auto ctx = f.context(forecast, parallel);
  for (auto _ : st) benchmark::DoNotOptimize(bo::build_state(*ctx, f.snapshot));
}
BENCHMARK_CAPTURE(BM_BuildState, five_tribe_forecast, OverlayFixture::kReal, false)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BuildState, five_tribe_forecast_parallel, OverlayFixture::kReal, true)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_BuildState, five_tribe_fake_forecast, OverlayFixture::kFake, false)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BuildState, no_forecaster, OverlayFixture::kNone, false)
    ->Unit(benchmark::kMicrosecond);

// The snapshot's JSON document, which the pump wrote and read back on every state until the
// snapshot reached build_state as it is.
void BM_SnapshotToJson(benchmark::State& st) {
  auto& f = fixture();
  for (auto _ : st) benchmark::DoNotOptimize(f.snapshot.to_json());
}
BENCHMARK(BM_SnapshotToJson)->Unit(benchmark::kMicrosecond);

void BM_ShopGrid(benchmark::State& st) {
  auto& f = fixture();
  auto ctx = f.context(OverlayFixture::kNone, false);
  const auto& shop = f.snapshot.shop;
  for (auto _ : st) {
    benchmark::DoNotOptimize(
        bo::build_shop_grid(*ctx, shop, std::string("Elemental Scaling"), f.snapshot));
  }
}
BENCHMARK(BM_ShopGrid)->Unit(benchmark::kMicrosecond);

void BM_StatePushScript(benchmark::State& st) {
  auto& f = fixture();
  auto ctx = f.context(OverlayFixture::kFake, false);
  Json state = bo::build_state(*ctx, f.snapshot);
  size_t bytes = 0;
  for (auto _ : st) {
    std::string s = bo::state_push_script(state);
    bytes = s.size();
    benchmark::DoNotOptimize(s);
  }
  st.counters["script_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_StatePushScript)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
