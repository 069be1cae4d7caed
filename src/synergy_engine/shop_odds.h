// How likely the player is to see one minion when refreshing the tavern, from shop_prob_db.json.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "synergy_engine/card_knowledge.h"

namespace synergy_engine {

class ShopOdds {
 public:
  ShopOdds(const CardKnowledge& cards, std::optional<nlohmann::json> table)  // cards outlive it
      : cards_(&cards), shop_prob_db(std::move(table)) {}

  // Percent per refresh; absent when the table or the card's tier is unknown.
  std::optional<double> prob_per_roll(const std::string& card, int tavern_tier) const;
  std::optional<double> expected_rolls_to_find(const std::string& card, int tavern_tier) const;
  std::optional<double> prob_find_in_n_rolls(const std::string& card, int tavern_tier, int n) const;
  std::optional<double> expected_rolls_for_triple(const std::string& card, int tavern_tier) const;
  // Advice lines for the state's `target_card` (`tavern_tier` 4 and `gold` 0 when absent).
  std::vector<std::string> get_target_probability(const nlohmann::json& state) const;

  const std::optional<nlohmann::json>& table() const { return shop_prob_db; }

 private:
  const CardKnowledge* cards_;
  std::optional<nlohmann::json> shop_prob_db;  // _SHOP_PROB_DB
};

// Reads shop_prob_db.json: the first copy that is a JSON map in the shared data-file places, or
// absent (a broken copy is named in one line).
std::optional<nlohmann::json> _load_shop_prob_db(const common::Folders& folders);

}  // namespace synergy_engine
