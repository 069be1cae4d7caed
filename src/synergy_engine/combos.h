// Combos (an anchor and the pieces it multiplies) and combo pairs (exact card groups) on the
// board and in the shop, with short notes for the player.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "synergy_engine/card_knowledge.h"

namespace synergy_engine {

struct DetectedCombo {
  nlohmann::json id;
  std::string name;
  std::string anchor;
  bool anchor_present = false;
  std::string level;  // "ACTIVE", "NEAR_1", "NEAR_2" or "POTENTIAL"
  std::vector<std::string> have, missing, shop_has;
  int missing_count = 0;
  bool tribe_gated = false;
  std::string notes;
};

struct DetectedPair {
  std::vector<std::string> cards;
  std::string condition, slot_note, note;
  double score_bonus = 0;
  std::string category;
  std::string level;  // "ACTIVE", "NEAR_1" or "POTENTIAL"
  std::vector<std::string> have, missing, shop_has;
};

class ComboAdvice {
 public:
  // `cards` must outlive the advisor (combo pieces count only where they name a known card).
  ComboAdvice(const CardKnowledge& cards, std::optional<nlohmann::json> combo_db,
              nlohmann::json pairs)
      : cards_(&cards), combo_db_(std::move(combo_db)), pairs_(std::move(pairs)) {}
  static ComboAdvice load(const CardKnowledge& cards, const common::Folders& folders);

  std::vector<DetectedCombo> detect_combos(
      const std::vector<std::string>& board, const std::vector<std::string>& shop = {},
      const std::vector<std::string>& active_tribes = {}) const;
  std::vector<std::string> get_combo_notes(const std::vector<std::string>& board,
                                           const std::vector<std::string>& shop = {},
                                           const std::vector<std::string>& active_tribes = {},
                                           int max_notes = 5) const;
  std::vector<DetectedPair> detect_combo_pairs(const std::vector<std::string>& board,
                                               const std::vector<std::string>& shop = {}) const;
  std::vector<std::string> get_combo_pairs_advice(const std::vector<std::string>& board,
                                                  const std::vector<std::string>& shop = {},
                                                  int max_notes = 6) const;

  // The known cards a combo's `cards` entry names.
  std::vector<std::string> _names_in_entry(const std::string& entry) const;

 private:
  const CardKnowledge* cards_;
  std::optional<nlohmann::json> combo_db_;
  nlohmann::json pairs_;
};

}  // namespace synergy_engine
