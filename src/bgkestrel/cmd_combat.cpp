// The combat simulator's subcommands: simulate (a forecast, optionally with one logged combat),
// analyze (the combined analysis of a state) and bench (fixed seeded match-ups with a checksum).
#include <chrono>
#include <iostream>
#include <memory>
#include <optional>

#include "bgkestrel/arg_checks.h"
#include "bgkestrel/commands.h"
#include "bgkestrel/state_options.h"
#include "combat_engine/analysis.h"
#include "combat_engine/bench_matchups.h"
#include "combat_engine/simulator.h"
#include "common/folders.h"
#include "common/json_read.h"
#include "synergy_engine/engine.h"

namespace bgkestrel {

namespace {

namespace ce = combat_engine;
using oj = nlohmann::ordered_json;

void print(const oj& doc) { std::cout << common::json_dump(doc, 2) << "\n"; }

struct SimulateOptions {
  std::string friendly, enemy;
  std::optional<std::string> friendly_hand, enemy_hand;
  int iterations = 200;
  std::optional<uint64_t> seed;
  bool log = false;
};

Command simulate_command() {
  return {
      "simulate", "Forecast a combat between two boards", [](CLI::App& sub) {
        auto o = std::make_shared<SimulateOptions>();
        sub.add_option("--friendly", o->friendly, "friendly board, separated by |")->required();
        sub.add_option("--enemy", o->enemy, "enemy board, separated by |")->required();
        sub.add_option("--iterations", o->iterations, "combats to run")->transform(kIterationRange);
        sub.add_option("--seed", o->seed, "seed for a repeatable forecast");
        sub.add_flag("--log", o->log, "also play one combat and print its log");
        sub.add_option("--friendly-hand", o->friendly_hand, "friendly hand, separated by |");
        sub.add_option("--enemy-hand", o->enemy_hand, "enemy hand, separated by |");
        return std::function<int()>([o] {
          const auto k = ce::CombatKnowledge::load(common::Folders::from_process());
          std::optional<ce::Rng> seeded;
          if (o->seed) seeded.emplace(*o->seed);
          ce::Rng& rng = seeded ? *seeded : ce::default_rng();
          auto friendly = split_list(o->friendly), enemy = split_list(o->enemy);
          std::optional<std::vector<std::string>> fh, eh;
          if (o->friendly_hand) fh = split_list(*o->friendly_hand);
          if (o->enemy_hand) eh = split_list(*o->enemy_hand);
          warn_unknown_combat_cards(k, simulate_card_names(friendly, enemy, fh, eh));
          const auto* fhp = fh ? &*fh : nullptr;
          const auto* ehp = eh ? &*eh : nullptr;
          auto monte = ce::monte_carlo(k, friendly, enemy, o->iterations, fhp, ehp, rng);
          oj doc = {{"monte_carlo", monte.to_json()},
                    {"combat_heatmap", ce::combat_heatmap(monte)},
                    {"recommendation", ce::recommendation(monte)}};
          if (o->log) {
            doc["simulate_combat"] =
                ce::simulate_combat(k, friendly, enemy, fhp, ehp, rng).to_json();
          }
          print(doc);
          return 0;
        });
      }};
}

struct AnalyzeOptions {
  StateOptions state;
  std::optional<std::string> enemy, discover;
  std::optional<uint64_t> seed;
};

Command analyze_command() {
  return {
      "analyze", "The combined combat analysis of a state", [](CLI::App& sub) {
        auto o = std::make_shared<AnalyzeOptions>();
        o->state.add_to(sub);
        sub.add_option("--enemy", o->enemy, "enemy board, separated by |");
        sub.add_option("--discover", o->discover, "discover options, separated by |");
        sub.add_option("--seed", o->seed, "seed for a repeatable forecast");
        return std::function<int()>([o] {
          auto state = o->state.build();
          if (o->enemy) state["enemy_board"] = split_list(*o->enemy);
          if (o->discover) state["discover_options"] = split_list(*o->discover);
          const auto folders = common::Folders::from_process();
          const auto k = ce::CombatKnowledge::load(folders);
          warn_unknown_combat_cards(k, state_card_names(state));
          // The sell advice protects the state's critical cards when the composition engine
          // loads; without it only the universal engines are protected.
          std::unique_ptr<synergy_engine::Engine> engine;
          try {
            engine =
                std::make_unique<synergy_engine::Engine>(synergy_engine::Engine::load(folders));
          } catch (const std::exception&) {
          }
          std::optional<ce::Rng> seeded;
          if (o->seed) seeded.emplace(*o->seed);
          ce::Rng& rng = seeded ? *seeded : ce::default_rng();
          print({{"run_combat_analysis", ce::run_combat_analysis(k, state, engine.get(), rng)}});
          return 0;
        });
      }};
}

Command bench_command() {
  return {"bench", "Fixed seeded match-ups: combats per second and a checksum", [](CLI::App&) {
            return std::function<int()>([] {
              ce::bench_knowledge();  // built before the clock starts
              auto start = std::chrono::steady_clock::now();
              auto t = ce::run_bench(ce::kBenchCombatsPerMatchup);
              std::chrono::duration<double> secs = std::chrono::steady_clock::now() - start;
              char hex[17];
              std::snprintf(hex, sizeof hex, "%016llx",
                            static_cast<unsigned long long>(t.checksum));
              print({{"bench",
                      {{"matchups", ce::bench_matchups().size()},
                       {"combats", t.combats},
                       {"seconds", secs.count()},
                       {"combats_per_second", t.combats / secs.count()},
                       {"checksum", hex}}}});
              return 0;
            });
          }};
}

}  // namespace

std::vector<Command> combat_commands() {
  return {simulate_command(), analyze_command(), bench_command()};
}

}  // namespace bgkestrel
