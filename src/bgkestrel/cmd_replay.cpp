// `bgkestrel replay LOG [--each-turn]`: the match snapshot at the end of a log, or one per
// recruit turn, taken at the last line before that turn's combat begins.
#include <filesystem>
#include <iostream>

#include "bgkestrel/commands.h"
#include "common/folders.h"
#include "common/text.h"
#include "hs_log_reader/line_match.h"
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
  if (!std::filesystem::is_regular_file(a.log, ec)) throw UsageError{"no such log file: " + a.log};
  hs::LogReaderOptions o;
  o.path = a.log;
  o.start_at_end = false;
  o.places = hs::LogPlaces{};
  hs::LogReader reader(o);
  if (!a.each_turn) {
    auto snap = reader.replay_file();
    std::cout << (snap ? snap->to_json().dump(2) : std::string("null")) << "\n";
    return 0;
  }
  nlohmann::ordered_json turns = nlohmann::ordered_json::array();
  auto game_turn = [&] {
    auto t = common::read_int(reader.registry.game_tags.value(hs::kTURN));
    return std::max(t.value_or(0), reader.registry.turn_high_water);
  };
  auto capture = [&] {
    if (auto s = reader.builder->snapshot()) turns.push_back(s->to_json());
  };
  reader.replay_lines(a.log, [&](std::string_view line) {
    // The game moving from a recruit half-turn (odd) to its combat (the next even value).
    if (line.find("TAG_CHANGE Entity=GameEntity tag=TURN ") == std::string_view::npos) return;
    auto t = hs::line_match::tag_change_simple(line);
    if (!t || t->entity != "GameEntity" || t->tag != "TURN") return;
    auto next = common::read_int(t->value);
    int64_t g = game_turn();
    if (next && g % 2 == 1 && *next == g + 1) capture();
  });
  // A game that ends during a recruit half-turn gives that turn too.
  if (game_turn() % 2 == 1) capture();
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
