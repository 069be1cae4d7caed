// The composition coach (the board against the guide compositions) and the hero brain (the
// hero power's facts and which favoured compositions the lobby allows).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "bg_overlay/cards.h"
#include "bg_overlay/context.h"
#include "bg_overlay/json_util.h"

namespace bg_overlay {

Json _build_coach(const OverlayContext& ctx, const GradedBoard& board,
                  const std::vector<std::string>& active_tribes,
                  const std::optional<std::string>& best_comp_name);

// A guide composition's tribe keyword ("BEAST" ...), or empty when it has none.
std::string _coach_comp_tribe(const Json& comp);

Json _build_hero_brain(const OverlayContext& ctx, const std::optional<std::string>& hero_name,
                       const std::vector<std::string>& active_tribes,
                       const std::optional<std::string>& hero_skin = std::nullopt);

// The word under which a tribe stands in composition names ("Beasts" for Beast).
const std::vector<std::pair<std::string, std::string>>&
tribe_to_comp_fragment();  // _TRIBE_TO_COMP_FRAGMENT

}  // namespace bg_overlay
