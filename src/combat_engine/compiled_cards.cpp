// The card names of every compiled table, deduplicated, in first-mention order.
#include "combat_engine/compiled_cards.h"

#include <algorithm>

#include "combat_engine/analysis.h"
#include "combat_engine/knowledge.h"

namespace combat_engine {

// Gathers names from the engine's own tables and the analysis tables, then keeps the first
// occurrence of each; the linear search preserves order, which a hash set would not.
std::vector<std::string> compiled_card_names() {
  std::vector<std::string> all = _engine_table_names();
  for (const auto& [n, p] : scaling_points()) all.emplace_back(n);
  for (const auto& [n, p] : discover_priority()) all.emplace_back(n);
  // The name is the second member of these pairs, not the first.
  for (const auto& [c, n] : buy_priority()) all.emplace_back(n);
  for (auto* n : back_row_cards()) all.emplace_back(n);
  for (auto* n : demon_fodder_generators()) all.emplace_back(n);
  std::vector<std::string> out;
  for (auto& n : all) {
    if (std::find(out.begin(), out.end(), n) == out.end()) out.push_back(std::move(n));
  }
  return out;
}

}  // namespace combat_engine
