// Command-line argument checks shared by the subcommands.
#include "bgkestrel/arg_checks.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <set>
#include <unordered_set>

#include "bgkestrel/commands.h"
#include "combat_engine/compiled_cards.h"
#include "common/os_text.h"
#include "common/text.h"
#include "synergy_engine/scoring.h"

namespace bgkestrel {

// Works on a copy, for messages only; the caller's original bytes are still the ones used to open
// the file.
std::string repaired_name(std::string text) {
  common::repair_utf8(text);
  return text;
}

void require_log_file(const std::string& log) {
  std::error_code ec;
  // A failed lookup comes back as a status for the tests below instead of an exception. Links are
  // followed, so a link to a regular file passes.
  auto st = std::filesystem::status(common::path_from_utf8(log), ec);
  if (!std::filesystem::exists(st)) throw UsageError("no such log file: " + repaired_name(log));
  if (std::filesystem::is_directory(st)) {
    throw UsageError(repaired_name(log) + " is a directory, not a log file");
  }
  if (!std::filesystem::is_regular_file(st)) {
    throw UsageError(repaired_name(log) + " is not a regular file");
  }
}

std::string no_game_message(const std::string& log) {
  return "no Battlegrounds game in " + repaired_name(log);
}

// The validator follows the CLI11 convention: an empty return accepts the value, any other text is
// the error. It may also rewrite the value in place, which is how a number that is too large gets
// lowered.
CLI::Validator iterations_range() {
  return CLI::Validator(
      [](std::string& value) -> std::string {
        const std::string range = "a whole number from 1 to " + std::to_string(kMaxIterations);
        auto n = common::read_int(value);
        // Unreadable text, 0 and negative numbers are refused, while a number above the maximum is
        // only lowered, with a warning, so the run still goes ahead.
        if (!n || *n < 1) {
          std::string shown = repaired_name(value);
          if (shown.size() > 40) shown = common::utf8_prefix(shown, 40) + "...";
          return "must be " + range + ", not '" + shown + "'";
        }
        if (*n > kMaxIterations) {
          std::cerr << "bgkestrel: --iterations " << *n << " is above the maximum of "
                    << kMaxIterations << "; running " << kMaxIterations << "\n";
          value = std::to_string(kMaxIterations);
        } else {
          // Writes the number back in plain decimal form, so later parsing sees exactly what was
          // checked here.
          value = std::to_string(*n);
        }
        return "";
      },
      "1.." + std::to_string(kMaxIterations));
}

const CLI::Validator kIterationRange = iterations_range();

// Edit distance to each known name, keeping two rows of the table instead of all of it. There is
// no upper limit on the distance, so a non-empty list yields a suggestion however far off it is;
// an empty list gives "".
std::string closest_name(std::string_view name, const std::vector<std::string>& known) {
  std::string best;
  size_t best_d = SIZE_MAX;
  const std::string a = common::to_lower_ascii(name);
  std::vector<size_t> prev, cur;
  for (const auto& k : known) {
    // Case does not count towards the distance, so "murloc tidehunter" finds its card.
    const std::string b = common::to_lower_ascii(k);
    prev.assign(b.size() + 1, 0);
    cur.assign(b.size() + 1, 0);
    // Row zero: reaching the first j letters from nothing takes j insertions.
    for (size_t j = 0; j <= b.size(); ++j) prev[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
      cur[0] = i;
      for (size_t j = 1; j <= b.size(); ++j) {
        size_t sub = prev[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
        // The cheapest of dropping a letter, adding one, or matching or replacing one. For "cat"
        // against "cart" the last row is 3 2 1 1 1, so the distance is 1.
        cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, sub});
      }
      // The finished row moves to `prev`, so the result is read from there; for an empty `name`
      // that is still row zero.
      std::swap(prev, cur);
    }
    // Strictly less, so the earliest name in `known` wins a tie.
    if (prev[b.size()] < best_d) {
      best_d = prev[b.size()];
      best = k;
    }
  }
  return best;
}

void warn_unknown_names(const std::vector<std::string>& names,
                        const std::vector<std::string>& known, std::string_view what,
                        std::string_view consequence) {
  const std::unordered_set<std::string> known_set(known.begin(), known.end());
  std::set<std::string> said;
  for (const auto& n : names) {
    // Known names match exactly, case included: "murloc tidehunter" is still warned about, though
    // its suggestion has distance 0. The set limits a repeated name to one line.
    if (known_set.count(n) || !said.insert(n).second) continue;
    std::string line = "bgkestrel: unknown " + std::string(what) + " '" + n + "'";
    std::string near = closest_name(n, known);
    if (!near.empty()) line += " (closest known: '" + near + "')";
    if (!consequence.empty()) line += "; " + std::string(consequence);
    // Repaired as a whole line, since the typed name may carry broken UTF-8 into it.
    common::repair_utf8(line);
    std::cerr << line << "\n";
  }
}

// Names come out in the order of the keys below, repeats included; missing members add nothing.
std::vector<std::string> state_card_names(const nlohmann::json& state) {
  std::vector<std::string> out;
  for (const char* key : {"board", "shop", "hand", "enemy_board", "discover_options"}) {
    auto it = state.find(key);
    if (it == state.end()) continue;
    for (auto& n : synergy_engine::card_names(*it)) out.push_back(std::move(n));
  }
  return out;
}

std::vector<std::string> simulate_card_names(
    const std::vector<std::string>& friendly, const std::vector<std::string>& enemy,
    const std::optional<std::vector<std::string>>& friendly_hand,
    const std::optional<std::vector<std::string>>& enemy_hand) {
  std::vector<std::string> out = friendly;
  out.insert(out.end(), enemy.begin(), enemy.end());
  if (friendly_hand) out.insert(out.end(), friendly_hand->begin(), friendly_hand->end());
  if (enemy_hand) out.insert(out.end(), enemy_hand->begin(), enemy_hand->end());
  return out;
}

namespace {
// Sorting makes tied suggestions independent of the map's own iteration order.
template <typename Map>
std::vector<std::string> sorted_keys(const Map& m) {
  std::vector<std::string> out;
  out.reserve(m.size());
  for (const auto& [k, v] : m) out.push_back(k);
  std::sort(out.begin(), out.end());
  return out;
}
}  // namespace

void warn_unknown_cards(const synergy_engine::CardKnowledge& cards,
                        const std::vector<std::string>& names) {
  warn_unknown_names(names, sorted_keys(cards.card_db), "card",
                     "it is scored as a card with no tribe, tier or role");
}

void warn_unknown_combat_cards(const combat_engine::CombatKnowledge& k,
                               const std::vector<std::string>& names) {
  // A name counts as known if either the card table or the compiled cards have it. Table names
  // come first, so they win a tie for the suggestion.
  auto known = sorted_keys(k.card_db);
  for (auto& n : combat_engine::compiled_card_names()) known.push_back(std::move(n));
  warn_unknown_names(names, known, "card", "it plays with default stats and no effect");
}

}  // namespace bgkestrel
