// Every card name that the composition engine's compiled tables name, for the data check that
// holds them against the card data (a misspelt name in a table silently never matches).
#pragma once

#include <set>
#include <string>

namespace synergy_engine {

std::set<std::string> compiled_card_names();

// Each table's own file adds its names.
void _grading_table_cards(std::set<std::string>& out);
void _scoring_table_cards(std::set<std::string>& out);

}  // namespace synergy_engine
