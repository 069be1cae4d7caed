// The per-turn replay shared by `replay --each-turn` and `state --each-turn`.
#include "bgkestrel/turn_walk.h"

#include <algorithm>

#include "common/text.h"
#include "hs_log_reader/line_match.h"

namespace bgkestrel {

void replay_each_turn(hs_log_reader::LogReader& reader, const std::filesystem::path& log,
                      const std::function<void()>& at_turn) {
  namespace hs = hs_log_reader;
  auto game_turn = [&] {
    auto t = common::read_int(reader.replayed_registry().game_tags.value(hs::kTURN));
    return std::max(t.value_or(0), reader.replayed_registry().turn_high_water);
  };
  reader.replay_lines(log, [&](std::string_view line) {
    // The game moving from a recruit half-turn (odd) to its combat (the next even value).
    if (line.find("TAG_CHANGE Entity=GameEntity tag=TURN ") == std::string_view::npos) return;
    auto t = hs::line_match::tag_change_simple(line);
    if (!t || t->entity != "GameEntity" || t->tag != "TURN") return;
    auto next = common::read_int(t->value);
    int64_t g = game_turn();
    if (next && g % 2 == 1 && *next == g + 1) at_turn();
  });
  if (game_turn() % 2 == 1) at_turn();
}

}  // namespace bgkestrel
