// The buy-priority grid: one slot per shop position with a grade for the chosen composition, a
// buy score and a rank among the worthwhile minions; tavern spells marked good or bad.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bg_overlay/context.h"
#include "bg_overlay/json_util.h"
#include "hs_log_reader/snapshot.h"
#include "synergy_engine/scoring.h"

namespace bg_overlay {

struct ShopSlot {
  int slot = 0;
  std::optional<std::string> name;
  std::optional<std::string> grade;
  std::optional<int> rank;
  bool is_spell = false;
  bool triple_ready = false;
  std::optional<double> score;
  bool cc_target = false;
  std::vector<std::string> races;
  std::optional<long long> total_copies;
  long long held_copies = 0;
  std::optional<long long> remaining_copies;

  Json to_json() const;
};

inline constexpr int kShopSlots = 8;

// The three resource systems: a card tag to the tribe tag whose density it strengthens.
const std::vector<std::pair<std::string, std::string>>& type_b_systems();  // _TYPE_B_SYSTEMS

std::vector<ShopSlot> build_shop_grid(const OverlayContext& ctx,
                                      const std::vector<std::string>& shop_names,
                                      const std::optional<std::string>& best_comp_name,
                                      const hs_log_reader::MatchSnapshot& snapshot);

// (base grade, buy score) of one minion.
std::pair<std::string, double> _compute_bp_score(const OverlayContext& ctx,
                                                 const std::string& card_name,
                                                 const std::optional<std::string>& best_comp_name,
                                                 const hs_log_reader::MatchSnapshot& snapshot,
                                                 const std::vector<std::string>& board_names,
                                                 const synergy_engine::Density& density,
                                                 const std::vector<std::string>& active_type_b);

bool _is_spell_name(const OverlayTables& t, const std::string& name);

// The penalty for a card `gap` tiers below the tavern.
int _bp_tier_penalty(long long gap);

// The shop-tribe trace's lines for the named slots (first line included).
std::vector<std::string> _tribe_trace_lines(const OverlayContext& ctx,
                                            const std::vector<ShopSlot>& slots,
                                            const std::optional<std::string>& selected_tribe);

// Text quoted as the trace writes it: single quotes, double when the text holds a single one.
std::string _trace_quote(const std::string& text);

}  // namespace bg_overlay
