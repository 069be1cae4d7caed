// The offer alerts: trinkets, Timewarped minions, the hero's buddy and tavern spells worth the
// player's attention, why, and whether the player can pay for them now.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "bg_overlay/cards.h"
#include "bg_overlay/context.h"
#include "bg_overlay/json_util.h"

namespace bg_overlay {

struct OfferItem {
  std::string kind;  // "trinket", "timewarp", "buddy" or "spell"
  std::string name;
  std::string detail;
  std::string impact;
  bool favored = false;
  std::string why;
  Json tier = "";  // a trinket's own tier value; empty text for the other kinds
  Json cost;       // a number, or null
  bool affordable = false;

  Json to_json() const;
};

struct Offers {
  std::vector<OfferItem> items;
  bool alert = false;

  Json to_json() const;
};

Offers _build_stt(const OverlayContext& ctx, const hs_log_reader::MatchSnapshot& snapshot,
                  const std::vector<std::string>& shop_names,
                  const std::optional<std::string>& best_comp_name,
                  const std::vector<std::string>& active_tribes, const GradedBoard& board);

}  // namespace bg_overlay
