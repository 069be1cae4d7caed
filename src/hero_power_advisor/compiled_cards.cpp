// The minions named by the advisor's compiled tables.
#include "hero_power_advisor/compiled_cards.h"

namespace hero_power_advisor {

std::vector<std::string> compiled_card_names() { return {}; }

}  // namespace hero_power_advisor
