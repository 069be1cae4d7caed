// The card names of every compiled table, deduplicated, in first-mention order.
#include "combat_engine/compiled_cards.h"

#include <algorithm>

#include "combat_engine/analysis.h"
#include "combat_engine/knowledge.h"

namespace combat_engine {

std::vector<std::string> compiled_card_names() {
  std::vector<std::string> all = _engine_table_names();
  for (const auto& [n, p] : _SCALING_POINTS()) all.emplace_back(n);
  for (const auto& [n, p] : _DISCOVER_PRIORITY()) all.emplace_back(n);
  for (const auto& [c, n] : _BUY_PRIORITY()) all.emplace_back(n);
  for (auto* n : _BACK_ROW_CARDS()) all.emplace_back(n);
  for (auto* n : _DEMON_FODDER_GENERATORS()) all.emplace_back(n);
  std::vector<std::string> out;
  for (auto& n : all) {
    if (std::find(out.begin(), out.end(), n) == out.end()) out.push_back(std::move(n));
  }
  return out;
}

}  // namespace combat_engine
