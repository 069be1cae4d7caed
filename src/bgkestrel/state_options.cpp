// Building the state map from the shared options.
#include "bgkestrel/state_options.h"

#include <iostream>

#include "bgkestrel/arg_checks.h"
#include "bgkestrel/commands.h"
#include "common/game_types.h"
#include "common/json_read.h"
#include "common/os_text.h"
#include "synergy_engine/scoring.h"

namespace bgkestrel {

std::vector<std::string> split_list(const std::string& text) {
  std::vector<std::string> out;
  if (text.empty()) return out;
  size_t start = 0;
  while (true) {
    size_t at = text.find('|', start);
    std::string part = text.substr(start, at == std::string::npos ? std::string::npos : at - start);
    size_t b = part.find_first_not_of(' '), e = part.find_last_not_of(' ');
    if (b != std::string::npos) out.push_back(repaired_name(part.substr(b, e - b + 1)));
    if (at == std::string::npos) return out;
    start = at + 1;
  }
}

std::vector<std::string> names_of(const nlohmann::json& state, const char* key) {
  auto it = state.find(key);
  return it == state.end() ? std::vector<std::string>() : synergy_engine::card_names(*it);
}

void StateOptions::add_to(CLI::App& sub) {
  sub.add_option("--board", board, "board card names, separated by |");
  sub.add_option("--shop", shop, "shop card names, separated by |");
  sub.add_option("--hand", hand, "hand card names, separated by |");
  sub.add_option("--tribes", tribes, "the lobby's tribes, separated by |");
  sub.add_option("--hero", hero, "the hero's name");
  sub.add_option("--mode", mode, "solo or duos")
      ->check(CLI::IsMember(std::vector<std::string>{std::string(common::kSoloMode),
                                                     std::string(common::kDuosMode)}));
  sub.add_option("--tier", tier, "tavern tier");
  sub.add_option("--gold", gold, "gold");
  sub.add_option("--health", health, "health");
  sub.add_option("--turn", turn, "turn");
  sub.add_option("--comp", comp, "the composition to grade or rank for");
  sub.add_option("--state", state_file, "a JSON state map (- for standard input)");
}

nlohmann::json StateOptions::build() const {
  nlohmann::json s = nlohmann::json::object();
  if (state_file) {
    // A state map is small: a device, a folder or a huge file is refused instead of read.
    std::string problem;
    std::optional<std::string> text;
    if (*state_file == "-") {
      text = common::read_text_stream(std::cin, &problem);
      if (!text) throw UsageError("cannot read the state from standard input: it " + problem);
    } else {
      text = common::read_text_file(common::path_from_utf8(*state_file), &problem);
      if (!text) {
        throw UsageError("cannot read state file: " + repaired_name(*state_file) + " " + problem);
      }
    }
    s = nlohmann::json::parse(*text, nullptr, false);
    // The parser also refuses text that is not UTF-8, so every name in the state can be shown.
    if (s.is_discarded()) {
      throw UsageError("the state is not valid UTF-8 JSON: " + repaired_name(*state_file));
    }
    if (!s.is_object()) {
      throw UsageError("the state is not a JSON object: " + repaired_name(*state_file));
    }
  }
  if (board) s["board"] = split_list(*board);
  if (shop) s["shop"] = split_list(*shop);
  if (hand) s["hand"] = split_list(*hand);
  if (tribes) s["active_tribes"] = split_list(*tribes);
  if (hero) s["hero"] = repaired_name(*hero);
  if (mode) s["mode"] = *mode;
  if (tier) s["tavern_tier"] = *tier, s["tier"] = *tier;
  if (gold) s["gold"] = *gold;
  if (health) s["health"] = *health;
  if (turn) s["turn"] = *turn;
  if (comp) s["comp"] = repaired_name(*comp);
  // The engine's functions need a board and a shop; a command line without them means none.
  if (!s.contains("board")) s["board"] = nlohmann::json::array();
  if (!s.contains("shop")) s["shop"] = nlohmann::json::array();
  return s;
}

}  // namespace bgkestrel
