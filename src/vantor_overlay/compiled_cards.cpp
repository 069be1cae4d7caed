// The minions named by the guide module's compiled tables.
#include "vantor_overlay/compiled_cards.h"

#include "vantor_overlay/guide_library.h"

namespace vantor_overlay {

std::vector<std::string> compiled_card_names() { return capstone_cards(); }

}  // namespace vantor_overlay
