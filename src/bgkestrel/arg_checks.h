// Checks of what users type on the command line: names repaired to UTF-8 at the edge, the
// range of --iterations, and the warning lines for card names the knowledge does not hold.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "combat_engine/knowledge.h"
#include "synergy_engine/card_knowledge.h"

namespace bgkestrel {

// Refuses (UsageError) a log path that is missing, a directory or not a regular file, naming
// which.
void require_log_file(const std::string& log);

// The line for a replayed log that held no Battlegrounds game (no snapshot at its end).
std::string no_game_message(const std::string& log);

// The most combats one `--iterations` may ask for; more is capped to it with one line.
inline constexpr long long kMaxIterations = 10'000'000;

// A name as given, with each sequence that is not UTF-8 replaced by U+FFFD (as the log reader
// repairs log lines), so every document that shows it can be written.
std::string repaired_name(std::string text);

// The CLI11 transform of `--iterations`: a whole number from 1 to kMaxIterations; a larger one
// becomes kMaxIterations with one line on standard error; anything else is refused with the
// range.
CLI::Validator iterations_range();
// The same validator as one shared object, for the option's declaration.
extern const CLI::Validator kIterationRange;

// The known name nearest to `name` by edit distance (ties: the first in `known`), or empty
// when `known` is empty.
std::string closest_name(std::string_view name, const std::vector<std::string>& known);

// One line on standard error per name of `names` not in `known` (exact comparison), with the
// closest known name: "unknown card 'Foo' (closest known: 'Food'); CONSEQUENCE". `what` is
// the kind of name ("card", "hero", "trinket"). Each name is named once per call.
void warn_unknown_names(const std::vector<std::string>& names,
                        const std::vector<std::string>& known, std::string_view what,
                        std::string_view consequence);

// The card names of a state (board, shop, hand, enemy board, discover options), in order.
std::vector<std::string> state_card_names(const nlohmann::json& state);

// Every card name of simulate's boards and hands, in order.
std::vector<std::string> simulate_card_names(
    const std::vector<std::string>& friendly, const std::vector<std::string>& enemy,
    const std::optional<std::vector<std::string>>& friendly_hand,
    const std::optional<std::vector<std::string>>& enemy_hand);

// The warnings for the composition engine's card knowledge: an unknown card is scored as a
// card with no tags, tier or priority.
void warn_unknown_cards(const synergy_engine::CardKnowledge& cards,
                        const std::vector<std::string>& names);
// The same for the combat simulator: an unknown card plays with default stats, no keywords and
// no effect.
void warn_unknown_combat_cards(const combat_engine::CombatKnowledge& k,
                               const std::vector<std::string>& names);

}  // namespace bgkestrel
