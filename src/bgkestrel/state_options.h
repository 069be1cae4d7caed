// The options every advice subcommand shares, turned into the state map the engine reads.
#pragma once

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace bgkestrel {

struct StateOptions {
  std::optional<std::string> board, shop, hand, tribes, hero, mode, comp, state_file;
  std::optional<int> tier, gold, health, turn;

  void add_to(CLI::App& sub);
  // The state: the --state document (a file or "-" for standard input), then each given option
  // over it. Throws UsageError for an unreadable state file.
  nlohmann::json build() const;
};

// "A|B|C" into its card names; empty text gives an empty list.
std::vector<std::string> split_list(const std::string& text);
// Card names of a state member (names or maps with `name`); empty when absent.
std::vector<std::string> names_of(const nlohmann::json& state, const char* key);

}  // namespace bgkestrel
