// The overlay's card entries: the snapshot's board and hand as card references, and the graded
// board the state shows and the member builders read.
#pragma once

#include <string>
#include <vector>

#include "bg_overlay/hooks.h"
#include "bg_overlay/json_util.h"
#include "hs_log_reader/snapshot.h"

namespace bg_overlay {

// A board entry with its grade for the chosen composition.
struct GradedCard {
  CardRef card;
  std::string grade;

  // The entry as the state shows it: `name`, `atk`, `hp`, the seven keyword flags (zero and
  // false for a card named alone), `golden` when the snapshot gave it, and `grade`.
  Json to_json() const;
};
using GradedBoard = std::vector<GradedCard>;

// The board's entries: the document's own when a snapshot document gave them, else the
// reader's cards with their live stats.
std::vector<CardRef> board_refs(const hs_log_reader::MatchSnapshot& s);
std::vector<CardRef> hand_refs(const hs_log_reader::MatchSnapshot& s);

std::vector<std::string> names_of(const std::vector<CardRef>& cards);

// The entries of a JSON list (names or maps with `name`); empty when it is not a list.
std::vector<CardRef> card_refs_from_json(const Json& list);

}  // namespace bg_overlay
