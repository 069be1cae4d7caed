// The composition engine's speed: scoring every composition for a 7-card board and a 6-card
// shop, grading that board and shop for one composition, and the lobby-availability test of
// every known card.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>

#include "synergy_engine/grading.h"
#include "synergy_engine/scoring.h"

namespace {

namespace se = synergy_engine;

struct EngineFixture {
  std::filesystem::path data = std::filesystem::path(BGK_SOURCE_DIR) / "data";
  common::Folders folders{data, data, std::nullopt};
  se::Engine engine = se::Engine::load(folders);
  se::Grader grader{engine.cards,
                    se::_load_tribe_lookup(common::Folders{data, data, std::nullopt})};
  nlohmann::json state = {
      {"board",
       {"Brann Bronzebeard", "Titus Rivendare", "Whelp Smuggler", "Tavern Tempest",
        "Party Elemental", "Kalecgos, Arcane Aspect", "Foe Reaper 4000"}},
      {"shop",
       {"Wrath Weaver", "Sellemental", "Lava Lurker", "Scallywag", "Goldrinn, the Great Wolf",
        "Charlga"}},
      {"active_tribes", {"Dragon", "Elemental", "Mech", "Naga", "Quilboar"}},
      {"hero", "Lich Baz'hial"},
      {"health", 25},
      {"mode", "solo"}};
};

EngineFixture& fixture() {
  static EngineFixture f;
  return f;
}

void BM_BuildCompScores(benchmark::State& st) {
  auto& f = fixture();
  for (auto _ : st) benchmark::DoNotOptimize(se::build_comp_scores(f.engine, f.state));
}
BENCHMARK(BM_BuildCompScores);

void BM_GradeBoardAndShop(benchmark::State& st) {
  auto& f = fixture();
  std::vector<std::string> shop = se::card_names(f.state["shop"]);
  for (auto _ : st) {
    benchmark::DoNotOptimize(f.grader.classify_board(f.state["board"], "Elemental Scaling"));
    benchmark::DoNotOptimize(f.grader.classify_shop(shop, "Elemental Scaling"));
  }
}
BENCHMARK(BM_GradeBoardAndShop);

// Every card of the shipped data (sorted, so both runs check the same sequence) against a
// five-tribe lobby, as the pool odds ask for each card.
void BM_CardAvailability(benchmark::State& st) {
  auto& f = fixture();
  static const std::vector<std::string> names = [&] {
    std::vector<std::string> v;
    for (const auto& [name, tags] : f.engine.cards.CARD_TAGS) v.push_back(name);
    std::sort(v.begin(), v.end());
    return v;
  }();
  const std::vector<std::string> lobby = {"Dragon", "Elemental", "Mech", "Naga", "Quilboar"};
  for (auto _ : st) {
    int available = 0;
    for (const auto& name : names) available += se::is_card_available(f.engine, name, lobby);
    benchmark::DoNotOptimize(available);
  }
  st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(names.size()));
}
BENCHMARK(BM_CardAvailability);

}  // namespace
