// The advisors' speed over the shipped data: ranking a hero offer, ranking a discover, and the
// guide's commitment, recommendation and advice lines for one board.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "hero_power_advisor/discover_advice.h"
#include "hero_power_advisor/hero_pick.h"
#include "synergy_engine/engine.h"
#include "vantor_overlay/guide_library.h"

namespace {

namespace hpa = hero_power_advisor;
namespace se = synergy_engine;

struct AdviceFixture {
  std::filesystem::path data = std::filesystem::path(BGK_SOURCE_DIR) / "data";
  common::Folders folders{data, data, std::nullopt};
  hpa::HeroPickKnowledge heroes = hpa::HeroPickKnowledge::load(folders);
  se::CardKnowledge cards = se::CardKnowledge::load(folders);
  se::Grader grader{cards, se::_load_tribe_lookup(folders)};
  vantor_overlay::GuideLibrary guide = vantor_overlay::GuideLibrary::load(folders);
  std::vector<std::string> tribes = {"Beast", "Dragon", "Mech", "Naga", "Undead"};
  std::vector<std::string> board = {"Lurking Leviathan", "Banana Slamma",   "Rat Pack",
                                    "Leapfrogger",       "Titus Rivendare", "Monstrous Macaw",
                                    "Tabbycat"};
  nlohmann::json state = {{"board", board},
                          {"active_tribes", tribes},
                          {"best_comp", "Beast Scaling"},
                          {"tavern_tier", 4}};
};

AdviceFixture& fixture() {
  static AdviceFixture f;
  return f;
}

void BM_AdviseHeroPick(benchmark::State& st) {
  auto& f = fixture();
  std::vector<std::string> offer = {"Alexstrasza", "Patchwerk", "Lich Baz'hial", "Not A Hero"};
  for (auto _ : st) benchmark::DoNotOptimize(hpa::advise_hero_pick(f.heroes, offer, f.tribes));
}
BENCHMARK(BM_AdviseHeroPick);

void BM_AdviseDiscover(benchmark::State& st) {
  auto& f = fixture();
  std::vector<std::string> offer = {"Goldrinn, the Great Wolf", "Kalecgos, Arcane Aspect",
                                    "Charlga"};
  for (auto _ : st) benchmark::DoNotOptimize(hpa::advise_discover(f.grader, f.state, offer));
}
BENCHMARK(BM_AdviseDiscover);

void BM_GuideForBoard(benchmark::State& st) {
  auto& f = fixture();
  for (auto _ : st) {
    benchmark::DoNotOptimize(f.guide.detect_committed_comp(f.board));
    benchmark::DoNotOptimize(f.guide.recommend_vantor_comps(f.board, f.tribes));
    benchmark::DoNotOptimize(f.guide.get_comp_advice(f.state));
  }
}
BENCHMARK(BM_GuideForBoard);

}  // namespace
