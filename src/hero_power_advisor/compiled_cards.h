// The card names the advisor's compiled tables name, for the data check against the card data.
#pragma once

#include <string>
#include <vector>

namespace hero_power_advisor {

// Every minion named by a compiled table of this library. The hero power tables name heroes
// and hero powers only, so today the list is empty; a table that names a minion adds it here.
std::vector<std::string> compiled_card_names();

}  // namespace hero_power_advisor
