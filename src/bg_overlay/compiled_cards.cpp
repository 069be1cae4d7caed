// Gathering the card names of the sample boards.
#include "bg_overlay/compiled_cards.h"

#include "bg_overlay/forecast.h"

namespace bg_overlay {

std::vector<std::string> compiled_card_names() {
  std::set<std::string> names;
  for (const auto& [tribe, board] : tribe_sample_boards()) names.insert(board.begin(), board.end());
  return {names.begin(), names.end()};
}

}  // namespace bg_overlay
