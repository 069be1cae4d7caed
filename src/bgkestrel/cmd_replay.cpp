// `bgkestrel replay LOG [--each-turn]`: the match snapshot at the end of a log, or one per
// recruit turn, taken at the last line before that turn's combat begins.
#include <filesystem>
#include <iostream>

#include "bgkestrel/commands.h"
#include "bgkestrel/turn_walk.h"
#include "common/folders.h"
#include "common/os_text.h"
#include "hs_log_reader/log_reader.h"

namespace bgkestrel {

namespace {

struct ReplayArgs {
  std::string log;
  bool each_turn = false;
};

int run_replay(const ReplayArgs& a) {
  namespace hs = hs_log_reader;
  std::error_code ec;
  const std::filesystem::path log = common::path_from_utf8(a.log);
  if (!std::filesystem::is_regular_file(log, ec)) throw UsageError{"no such log file: " + a.log};
  hs::LogReaderOptions o;
  o.path = log;
  o.start_at_end = false;
  o.places = hs::LogPlaces{};
  hs::LogReader reader(o);
  if (!a.each_turn) {
    auto snap = reader.replay_file();
    std::cout << (snap ? snap->to_json().dump(2) : std::string("null")) << "\n";
    return 0;
  }
  nlohmann::ordered_json turns = nlohmann::ordered_json::array();
  replay_each_turn(reader, log, [&] {
    if (auto s = reader.builder->snapshot()) turns.push_back(s->to_json());
  });
  std::cout << turns.dump(2) << "\n";
  return 0;
}

}  // namespace

Command replay_command() {
  return {"replay", "The final match snapshot of a log, or one per recruit turn",
          [](CLI::App& sub) {
            auto args = std::make_shared<ReplayArgs>();
            sub.add_option("LOG", args->log, "the Power.log to replay")->required();
            sub.add_flag("--each-turn", args->each_turn,
                         "one snapshot per recruit turn, just before its combat");
            return std::function<int()>([args] { return run_replay(*args); });
          }};
}

}  // namespace bgkestrel
