// Shop odds: chance per refresh, expected refreshes, and the advice lines.
#include "synergy_engine/shop_odds.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "common/data_file.h"
#include "common/json_read.h"

namespace synergy_engine {

namespace {

std::string one_decimal(double v) {
  if (std::isinf(v)) return "inf";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

int int_or(const nlohmann::json& state, const char* key, int fallback) {
  auto it = state.find(key);
  return (it != state.end() && it->is_number_integer()) ? it->get<int>() : fallback;
}

}  // namespace

std::optional<nlohmann::json> _load_shop_prob_db(const common::Folders& folders) {
  constexpr const char* kUnknown = "shop odds are unknown";
  auto doc = common::load_shared_data_file(folders, "shop_prob_db.json", common::JsonShape::kObject,
                                           kUnknown);
  if (doc) {
    common::check_data_members(*doc, "shop_prob_db.json",
                               {{"copies_per_card", common::JsonKind::kObject},
                                {"shop_size", common::JsonKind::kObject},
                                {"prob_per_roll", common::JsonKind::kObject}},
                               kUnknown);
  }
  return doc;
}

std::optional<double> ShopOdds::prob_per_roll(const std::string& card, int tavern_tier) const {
  if (!shop_prob_db) return std::nullopt;
  auto tier = cards_->get_card_tier(card);
  if (!tier) return std::nullopt;
  if (*tier > tavern_tier) return 0.0;
  const auto& db = *shop_prob_db;
  if (!db.is_object() || !db.contains("prob_per_roll") || !db["prob_per_roll"].is_object())
    return 0.0;
  const auto& by_tavern = db["prob_per_roll"];
  auto row = by_tavern.find(std::to_string(tavern_tier));
  if (row == by_tavern.end() || !row->is_object()) return 0.0;
  auto cell = row->find(std::to_string(*tier));
  if (cell == row->end() || !cell->is_number()) return 0.0;
  return cell->get<double>();
}

std::optional<double> ShopOdds::expected_rolls_to_find(const std::string& card, int t) const {
  auto p = prob_per_roll(card, t);
  if (!p) return std::nullopt;
  return *p <= 0 ? std::numeric_limits<double>::infinity() : 1.0 / (*p / 100.0);
}

std::optional<double> ShopOdds::prob_find_in_n_rolls(const std::string& card, int t, int n) const {
  auto p = prob_per_roll(card, t);
  if (!p) return std::nullopt;
  double f = *p / 100.0;
  if (f <= 0) return 0.0;
  return 1.0 - std::pow(1.0 - f, n);
}

std::optional<double> ShopOdds::expected_rolls_for_triple(const std::string& card, int t) const {
  auto p = prob_per_roll(card, t);
  if (!p) return std::nullopt;
  return *p <= 0 ? std::numeric_limits<double>::infinity() : 3.0 / (*p / 100.0);
}

std::vector<std::string> ShopOdds::get_target_probability(const nlohmann::json& state) const {
  auto target_it = state.find("target_card");
  if (target_it == state.end() || !target_it->is_string() ||
      target_it->get<std::string>().empty()) {
    return {};
  }
  const std::string target = target_it->get<std::string>();
  const std::string head = "[Target: " + target + "] ";
  int tavern = int_or(state, "tavern_tier", 4);
  int gold = int_or(state, "gold", 0);
  if (!shop_prob_db) return {head + "shop_prob_db.json not loaded."};
  auto tier = cards_->get_card_tier(target);
  if (!tier) return {head + "tier unknown - cannot compute probability."};
  if (*tier > tavern) {
    return {head + "Tier " + std::to_string(*tier) + " card - upgrade tavern from " +
            std::to_string(tavern) + " to " + std::to_string(*tier) + " to see it."};
  }
  if (*tier == 7) {
    return {head +
            "Tier 7 - does NOT appear via standard rolls. Acquire via Discover, Timewarp "
            "(Murozond), or Pagle's Fishing Rod."};
  }
  double p = *prob_per_roll(target, tavern);
  std::vector<std::string> lines = {
      head + "tier " + std::to_string(*tier) + " | per-roll: " + one_decimal(p) + "%",
      "  Expected rolls to first hit: ~" + one_decimal(*expected_rolls_to_find(target, tavern)),
      "  Expected rolls to triple (golden): ~" +
          one_decimal(*expected_rolls_for_triple(target, tavern))};
  int affordable = std::max(0, gold);
  if (affordable >= 1) {
    lines.push_back("  With " + std::to_string(affordable) + "g this turn: " +
                    one_decimal(*prob_find_in_n_rolls(target, tavern, affordable) * 100.0) +
                    "% chance to see at least one");
  }
  return lines;
}

}  // namespace synergy_engine
