// Gathers the card names of the composition library, the override tables and the grading and
// scoring tables.
#include "synergy_engine/compiled_cards.h"

#include "synergy_engine/card_knowledge.h"
#include "synergy_engine/comp_library.h"
#include "synergy_engine/grading.h"

namespace synergy_engine {

std::set<std::string> compiled_card_names() {
  std::set<std::string> out;
  for (const auto& row : manual_tag_overrides()) out.insert(row.card);
  for (const auto& row : manual_role_overrides()) out.insert(row.card);
  for (const auto& row : manual_priority_overrides()) out.insert(row.card);
  for (const auto& [comp, variants] : SUBCOMP_VARIANTS())
    for (const auto& v : variants) out.insert(v.key_cards.begin(), v.key_cards.end());
  out.insert(CRITICAL_SUPPORT_CARDS().begin(), CRITICAL_SUPPORT_CARDS().end());
  for (const auto& [comp, cards] : CRITICAL_SUPPORT_BY_COMP())
    out.insert(cards.begin(), cards.end());
  out.insert(DUOS_TEAMMATE_CARDS().begin(), DUOS_TEAMMATE_CARDS().end());
  out.insert(VERIFIED_UNIVERSAL_CRITICAL().begin(), VERIFIED_UNIVERSAL_CRITICAL().end());
  out.insert(NEVER_BUY().begin(), NEVER_BUY().end());
  _grading_table_cards(out);
  _scoring_table_cards(out);
  return out;
}

}  // namespace synergy_engine
