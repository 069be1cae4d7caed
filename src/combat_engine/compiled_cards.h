// Every card name that the simulator's compiled tables name, so a data check can verify them
// against the card data.
#pragma once

#include <string>
#include <vector>

namespace combat_engine {

std::vector<std::string> compiled_card_names();

}  // namespace combat_engine
