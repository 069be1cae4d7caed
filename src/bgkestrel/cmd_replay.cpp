// `bgkestrel replay LOG [--each-turn]`: the match snapshot at the end of a log, or one per
// recruit turn, taken at the last line before that turn's combat begins.
#include <filesystem>
#include <iostream>

#include "bgkestrel/arg_checks.h"
#include "bgkestrel/commands.h"
#include "bgkestrel/turn_walk.h"
#include "common/folders.h"
#include "common/json_read.h"
#include "common/os_text.h"
#include "hs_log_reader/log_reader.h"

namespace bgkestrel {

namespace {

// The setup lambda binds these fields to the command's options and returns an action, which later
// hands them to run_replay. That builds a LogReader on the file and either replays it to its end
// for one snapshot or lets replay_each_turn drive the reader while a callback fills an array. In
// both cases a log that leaves no snapshot ends in a UsageError before anything is printed.
struct ReplayArgs {
  std::string log;
  bool each_turn = false;
};

int run_replay(const ReplayArgs& a) {
  namespace hs = hs_log_reader;
  require_log_file(a.log);
  const std::filesystem::path log = common::path_from_utf8(a.log);
  hs::LogReaderOptions o;
  o.path = log;
  o.start_at_end = false;
  o.places = hs::LogPlaces{};
  hs::LogReader reader(o);
  if (!a.each_turn) {
    auto snap = reader.replay_file();
    if (!snap) throw UsageError(no_game_message(a.log));
    std::cout << common::json_dump(snap->to_json(), 2) << "\n";
    return 0;
  }
  nlohmann::ordered_json turns = nlohmann::ordered_json::array();
  replay_each_turn(reader, log, [&] {
    // A turn for which the reader holds no snapshot adds no entry, so the array never contains
    // nulls.
    if (auto s = reader.replayed_snapshot()) turns.push_back(s->to_json());
  });
  if (!reader.replayed_snapshot()) throw UsageError(no_game_message(a.log));
  std::cout << common::json_dump(turns, 2) << "\n";
  return 0;
}

}  // namespace

Command replay_command() {
  return {"replay", "The final match snapshot of a log, or one per recruit turn",
          [](CLI::App& sub) {
            // Parsing writes into these fields after this lambda has returned, so they live on the
            // heap, kept alive by the action's copy of the pointer.
            auto args = std::make_shared<ReplayArgs>();
            sub.add_option("LOG", args->log, "the Power.log to replay")->required();
            sub.add_flag("--each-turn", args->each_turn,
                         "one snapshot per recruit turn, just before its combat");
            return std::function<int()>([args] { return run_replay(*args); });
          }};
}

}  // namespace bgkestrel
