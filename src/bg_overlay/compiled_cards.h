// Every card name the overlay's compiled tables name (the sample boards of the matchup
// forecast), for the data check that holds them against the card data.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace bg_overlay {

std::vector<std::string> compiled_card_names();

}  // namespace bg_overlay
