// Ranking the cards of a discover offer against the composition the player is committed to.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "synergy_engine/grading.h"

namespace synergy_engine {

struct RankedChoice {
  std::string name;
  std::string tag;  // "core", "support", "fill" or "none"
  double score = 0;
  std::string reason;
  int rank = 0;
};

std::vector<RankedChoice> classify_discover_choices(const Grader& g,
                                                    const std::vector<std::string>& choices,
                                                    const std::string& locked_comp,
                                                    std::optional<int> current_tier = std::nullopt);
// "Pick {name} — {reason}", "Pick {name}" without a reason, empty for an empty list.
std::string discover_headline(const std::vector<RankedChoice>& ranked);

}  // namespace synergy_engine
