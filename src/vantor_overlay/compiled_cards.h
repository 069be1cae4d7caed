// The card names the guide module's compiled tables name, for the data check against the card
// data.
#pragma once

#include <string>
#include <vector>

namespace vantor_overlay {

// Every minion named by a compiled table of this library (today the capstone cards).
std::vector<std::string> compiled_card_names();

}  // namespace vantor_overlay
