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
#include "combat_engine/board_forecast.h"
#include "combat_engine/simulator.h"
#include "common/folders.h"
#include "common/json_read.h"
#include "synergy_engine/engine.h"

namespace bgkestrel {

namespace {

namespace ce = combat_engine;
using oj = nlohmann::ordered_json;

// Turns command-line boards and state files into calls on the combat engine. simulate gathers two
// boards, each from its flag or else from the state, builds a Lineup per side and forecasts from
// those; analyze edits the state JSON and passes it on whole; bench takes no options. simulate and
// analyze choose their random generator the same way, a local one for --seed and the shared
// default otherwise. Options live behind shared pointers because CLI11 fills them after
// registration and the callback reads them later.
void print(const oj& doc) { std::cout << common::json_dump(doc, 2) << "\n"; }

// The optional members record whether a flag was given, so that a value from the state can take
// its place. iterations, threads, damage_cap and log have fixed defaults and are not looked up in
// the state.
struct SimulateOptions {
  std::optional<std::string> friendly, enemy, state_file;
  std::optional<std::string> friendly_hand, enemy_hand;
  int iterations = 200;
  int threads = 1;
  std::optional<int> friendly_tier, enemy_tier, friendly_health, enemy_health;
  int damage_cap = 0;
  std::optional<uint64_t> seed;
  bool log = false;
};

// A board from the compact text; a bad stat or keyword is a usage error.
std::vector<ce::BoardEntry> board_of(const ce::CombatKnowledge& k, const std::string& text) {
  // The whole text is repaired before parsing, so each entry's name is already UTF-8 when it is
  // looked up or quoted in an error.
  try {
    return ce::parse_board_text(k, repaired_name(text));
  } catch (const std::invalid_argument& e) {
    throw UsageError(e.what());
  }
}

// A board from a state member: a list of card names or snapshot-style entries.
std::vector<ce::BoardEntry> board_of(const ce::CombatKnowledge& k, const nlohmann::json& state,
                                     const char* key) {
  std::vector<ce::BoardEntry> out;
  auto it = state.find(key);
  // An absent or null member gives an empty board. The caller decides whether a missing key is
  // acceptable.
  if (it == state.end() || it->is_null()) return out;
  if (!it->is_array()) throw UsageError(std::string("the state's ") + key + " is not a list");
  try {
    // One bad entry refuses the whole board, and the message names the state key so the user knows
    // which list to mend.
    for (const auto& e : *it) out.push_back(ce::entry_from_json(k, e));
  } catch (const std::invalid_argument& e) {
    throw UsageError(std::string("the state's ") + key + ": " + e.what());
  }
  return out;
}

// Anything but a number counts as absent, so the text "5" gives nullopt and the caller's default
// applies. Fractions are cut toward zero: 30.9 becomes 30.
std::optional<int> int_member(const nlohmann::json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_number()) return std::nullopt;
  return static_cast<int>(it->get<double>());
}

Command simulate_command() {
  return {
      "simulate", "Forecast a combat between two boards", [](CLI::App& sub) {
        auto o = std::make_shared<SimulateOptions>();
        sub.add_option("--friendly", o->friendly,
                       "friendly board: entries separated by |, each a card name, optionally "
                       "followed by attack/health and keywords");
        sub.add_option("--enemy", o->enemy, "enemy board, in the same form");
        sub.add_option("--state", o->state_file,
                       "a JSON map with board and enemy_board (names or entries), tavern_tier, "
                       "health and enemy_info (a snapshot)");
        // A transform may rewrite the text where a check can only accept or refuse it. The cap
        // needs that: 20000000 is stored as 10000000.
        sub.add_option("--iterations", o->iterations, "combats to run")->transform(kIterationRange);
        sub.add_option("--threads", o->threads, "threads to run them on")->check(CLI::Range(1, 64));
        sub.add_option("--friendly-tier", o->friendly_tier, "friendly tavern tier")
            ->check(CLI::Range(1, 7));
        sub.add_option("--enemy-tier", o->enemy_tier, "enemy tavern tier")->check(CLI::Range(1, 7));
        sub.add_option("--friendly-health", o->friendly_health, "friendly hero health")
            ->check(CLI::Range(0, 1000));
        sub.add_option("--enemy-health", o->enemy_health, "enemy hero health")
            ->check(CLI::Range(0, 1000));
        sub.add_option("--damage-cap", o->damage_cap, "most damage one combat deals (0: none)")
            ->check(CLI::Range(0, 1000));
        sub.add_option("--seed", o->seed, "seed for a repeatable forecast");
        sub.add_flag("--log", o->log, "also play one combat and print its log");
        sub.add_option("--friendly-hand", o->friendly_hand, "friendly hand, separated by |");
        sub.add_option("--enemy-hand", o->enemy_hand, "enemy hand, separated by |");
        return std::function<int()>([o] {
          const auto k = ce::CombatKnowledge::load(common::Folders::from_process());
          nlohmann::json state = nlohmann::json::object();
          // Only state_file is set on this temporary, so simulate reuses the shared state reader
          // without offering the other state flags.
          if (o->state_file) {
            StateOptions so;
            so.state_file = o->state_file;
            state = so.build();
          }
          // The state's boards are parsed first and then replaced by the flags, so a malformed
          // list in the state is refused even when a flag would replace it.
          std::vector<ce::BoardEntry> friendly = board_of(k, state, "board");
          std::vector<ce::BoardEntry> enemy = board_of(k, state, "enemy_board");
          if (o->friendly) friendly = board_of(k, *o->friendly);
          if (o->enemy) enemy = board_of(k, *o->enemy);
          // The test is for the key, not its content: a state with an empty board list is accepted
          // and that side fights with no minions.
          if (!o->friendly && !state.contains("board"))
            throw UsageError("simulate needs --friendly or a --state with board");
          if (!o->enemy && !state.contains("enemy_board"))
            throw UsageError("simulate needs --enemy or a --state with enemy_board");
          ce::CombatSetting setting;
          // An enemy_info that is missing or not an object becomes an empty one, so the lookups
          // below find nothing and fall back to their defaults.
          const nlohmann::json enemy_info =
              state.contains("enemy_info") && state["enemy_info"].is_object()
                  ? state["enemy_info"]
                  : nlohmann::json::object();
          // The flag wins, then the state, then 1. With tavern_tier 5 in the state,
          // --friendly-tier 3 gives 3 and no flag gives 5. The three settings after this follow
          // the same order, the health values ending at 0.
          setting.friendly_tier =
              o->friendly_tier.value_or(int_member(state, "tavern_tier").value_or(1));
          setting.enemy_tier =
              o->enemy_tier.value_or(int_member(enemy_info, "tavern_tier").value_or(1));
          setting.friendly_health =
              o->friendly_health.value_or(int_member(state, "health").value_or(0));
          setting.enemy_health =
              o->enemy_health.value_or(int_member(enemy_info, "health").value_or(0));
          setting.damage_cap = o->damage_cap;
          // The optional owns the seeded generator and must outlive the rng reference bound to it.
          // The test is whether a seed was given, so --seed 0 also gives a repeatable run.
          std::optional<ce::Rng> seeded;
          if (o->seed) seeded.emplace(*o->seed);
          ce::Rng& rng = seeded ? *seeded : ce::default_rng();
          std::optional<std::vector<std::string>> fh, eh;
          if (o->friendly_hand) fh = split_list(*o->friendly_hand);
          if (o->enemy_hand) eh = split_list(*o->enemy_hand);
          // The unknown-card check does not care about sides, so the names of both boards go in
          // one list and the enemy argument below stays empty.
          std::vector<std::string> names;
          for (const auto* board : {&friendly, &enemy}) {
            for (const auto& e : *board) names.push_back(e.name);
          }
          warn_unknown_combat_cards(k, simulate_card_names(names, {}, fh, eh));
          // A hand that was not given is passed as a null pointer, which keeps it distinct from
          // one that was given but holds no cards.
          ce::Lineup f(k, friendly, ce::_hand_stat_total(k, fh ? &*fh : nullptr));
          ce::Lineup e(k, enemy, ce::_hand_stat_total(k, eh ? &*eh : nullptr));
          auto result = ce::forecast_boards(k, f, e, setting, o->iterations, rng, o->threads);
          // Repackages the percentages of the run above, so the heatmap, the recommendation and
          // the forecast describe the same combats and nothing is simulated again for them.
          ce::Forecast monte{result.win_pct(), result.loss_pct(), result.tie_pct(),
                             result.iterations};
          oj doc = {{"monte_carlo", monte.to_json()},
                    {"combat_heatmap", ce::combat_heatmap(monte)},
                    {"recommendation", ce::recommendation(monte)},
                    {"forecast", result.summary_json()},
                    {"damage_distribution", result.distribution_json()}};
          // This extra combat is played after the forecast with the same generator. In that order,
          // adding --log to a seeded run cannot change the forecast's numbers.
          if (o->log) doc["simulate_combat"] = ce::simulate_combat(k, f, e, rng).to_json();
          print(doc);
          return 0;
        });
      }};
}

// enemy and discover are optional so that an absent flag leaves the state's own list untouched.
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
          // The list replaces the state's enemy board entirely. These are plain names split at the
          // separator, without the stats and keywords that simulate's --enemy accepts.
          if (o->enemy) state["enemy_board"] = split_list(*o->enemy);
          if (o->discover) state["discover_options"] = split_list(*o->discover);
          const auto folders = common::Folders::from_process();
          const auto k = ce::CombatKnowledge::load(folders);
          warn_unknown_combat_cards(k, state_card_names(state));
          // The sell advice protects the state's critical cards when the composition engine
          // loads; without it only the universal engines are protected.
          std::unique_ptr<synergy_engine::Engine> engine;
          // On failure engine stays null, and engine.get() passes that null to the analysis, which
          // still runs.
          try {
            engine =
                std::make_unique<synergy_engine::Engine>(synergy_engine::Engine::load(folders));
          } catch (const std::exception& e) {
            std::cerr << "bgkestrel: the composition engine did not load (" << e.what()
                      << "); the sell advice protects only the universal engines\n";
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
              // steady_clock never runs backwards, so an adjustment of the system time cannot
              // distort the measured rate.
              auto start = std::chrono::steady_clock::now();
              auto t = ce::run_bench(ce::kBenchCombatsPerMatchup);
              std::chrono::duration<double> secs = std::chrono::steady_clock::now() - start;
              // Room for sixteen hexadecimal digits and the terminating zero. The leading zeros
              // are kept, so 255 is shown as 00000000000000ff.
              char hex[17];
              std::snprintf(hex, sizeof hex, "%016llx",
                            static_cast<unsigned long long>(t.checksum));
              // The checksum is written as text because many JSON readers hold numbers as doubles,
              // which cannot represent every 64-bit value exactly.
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
