// The overlay's commands: `state --replay LOG [--each-turn]` (the overlay state at the end of a
// log, or one per committed turn) and `--headless [--log PATH]` (the reader and the pump
// without windows, printing the "[diag]" lines).
#include <atomic>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <memory>

#include "bg_overlay/config.h"
#include "bg_overlay/overlay_api.h"
#include "bg_overlay/startup.h"
#include "bg_overlay/state.h"
#include "bgkestrel/arg_checks.h"
#include "bgkestrel/commands.h"
#include "bgkestrel/turn_walk.h"
#include "common/console.h"
#include "common/json_read.h"
#include "common/os_text.h"
#include "hs_log_reader/learned_cards.h"
#include "hs_log_reader/log_reader.h"
#include "platform/headless_toolkit.h"

namespace bgkestrel {

namespace {

namespace bo = bg_overlay;
namespace hs = hs_log_reader;

std::unique_ptr<bo::Subsystems> load_overlay(
    std::optional<uint64_t> forecast_seed = {},
    const std::optional<std::filesystem::path>& learned_cards = std::nullopt) {
  try {
    return bo::load_subsystems(common::Folders::from_process(), forecast_seed, learned_cards);
  } catch (const std::exception& e) {
    throw UsageError(e.what());
  }
}

struct StateArgs {
  std::string log;
  bool each_turn = false;
  std::optional<uint64_t> seed;
};

int run_state(const StateArgs& a) {
  if (a.log.empty()) throw UsageError("state needs --replay LOG");
  require_log_file(a.log);
  const std::filesystem::path log = common::path_from_utf8(a.log);
  auto sub = load_overlay(a.seed);
  hs::LogReaderOptions o;
  o.path = log;
  o.start_at_end = false;
  o.places = hs::LogPlaces{};
  o.reference = sub->reference;
  hs::LogReader reader(o);
  if (!a.each_turn) {
    auto snap = reader.replay_file();
    if (!snap) throw UsageError(no_game_message(a.log));
    std::cout << common::json_dump(bo::build_state(*sub->context, snap), 2) << "\n";
    return 0;
  }
  // One state per committed turn: taken where the recruit half-turn hands over to its combat.
  nlohmann::ordered_json turns = nlohmann::ordered_json::array();
  replay_each_turn(reader, log, [&] {
    turns.push_back(bo::build_state(*sub->context, reader.replayed_snapshot()));
  });
  if (!reader.replayed_snapshot()) throw UsageError(no_game_message(a.log));
  std::cout << common::json_dump(turns, 2) << "\n";
  return 0;
}

std::atomic<bool> g_interrupted{false};
extern "C" void on_interrupt(int) { g_interrupted.store(true); }

}  // namespace

PlayerFiles player_files() {
  const auto config = bo::choose_config_path(common::Folders::from_process().resource);
  return {config, config.parent_path() / hs::kLearnedCardsFile};
}

std::unique_ptr<bo::OverlayAPI> make_bridge(bo::Subsystems& sub, platform::WindowToolkit& toolkit,
                                            const PlayerFiles& files,
                                            const std::optional<std::filesystem::path>& log) {
  bo::ApiOptions opts;
  opts.config_path = files.config;
  opts.make_reader = bo::log_reader_factory(log, sub.reference, files.learned_cards);
  try {
    return std::make_unique<bo::OverlayAPI>(*sub.context, toolkit, opts);
  } catch (const std::exception& e) {
    std::cerr << "bgkestrel: overlay_config.json: " << e.what() << "\n";
    return nullptr;
  }
}

int run_headless(const std::optional<std::string>& log) {
  // The overlay runs in its program folder, as it does with windows; a relative --log is taken
  // from where the command was given.
  std::optional<std::filesystem::path> log_path;
  if (log) log_path = std::filesystem::absolute(common::path_from_utf8(*log));
  std::error_code ec;
  std::filesystem::current_path(common::program_folder(), ec);
  const auto files = player_files();
  auto sub = load_overlay({}, files.learned_cards);
  platform::HeadlessToolkit toolkit;
  // The screen is measured as the windowed start-up does; without windows it is only reported.
  bo::ScreenSize screen = bo::measure_screen(nullptr);
  common::console_tagged("overlay", "headless: no windows (screen taken as " +
                                        std::to_string(screen.width) + "x" +
                                        std::to_string(screen.height) + ")");
  auto api = make_bridge(*sub, toolkit, files, log_path);
  if (!api) return 1;
  common::console_tagged("overlay", "headless: starting hs_log_reader\xE2\x80\xA6");
  auto answer = api->start_reader();
  common::console_tagged("overlay", "reader start result: " + common::json_dump(answer));
  if (!answer.value("ok", false)) return 1;
  std::signal(SIGINT, on_interrupt);
  std::signal(SIGTERM, on_interrupt);
  // The pump runs on its own thread; this one only waits for Ctrl+C or a stop signal.
  while (!g_interrupted.load()) {
    struct timespec ts {
      0, 200 * 1000 * 1000
    };
    nanosleep(&ts, nullptr);
  }
  api->stop_reader();
  return 0;
}

std::vector<Command> overlay_commands() {
  std::vector<Command> out;
  out.push_back({"state", "The overlay state at the end of a log, or one per committed turn",
                 [](CLI::App& sub) {
                   auto args = std::make_shared<StateArgs>();
                   sub.add_option("--replay", args->log, "the Power.log to replay")->required();
                   sub.add_flag("--each-turn", args->each_turn,
                                "one state per committed turn, just before its combat");
                   sub.add_option("--seed", args->seed,
                                  "seed the matchup forecasts, for the same answers every run");
                   return std::function<int()>([args] { return run_state(*args); });
                 }});
  return out;
}

}  // namespace bgkestrel
