// Sell order, lock detection and the pivot summary.
#include "synergy_engine/sell_lock_pivot.h"

#include <algorithm>
#include <cmath>

#include "common/json_read.h"
#include "common/text.h"
#include "synergy_engine/comp_library.h"

namespace synergy_engine {

namespace {

using json = nlohmann::json;

// A number, or text that reads as one.
std::optional<double> as_number(const json& entry, const char* key) {
  auto it = entry.find(key);
  if (it == entry.end()) return 0.0;  // missing stats count as 0
  if (it->is_number() && !it->is_boolean()) return it->get<double>();
  if (it->is_string()) {
    const std::string s = it->get<std::string>();
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (!s.empty() && end && *end == '\0' && std::isfinite(v)) return v;
  }
  return std::nullopt;
}

constexpr double kTierPremium[] = {0, 1.0, 1.3, 1.7, 2.2, 3.0, 4.0, 5.5};

}  // namespace

double _sell_score_for_entry(const Grader& g, const json& entry) {
  if (!entry.is_object()) return 0.0;
  auto atk = as_number(entry, "atk");
  auto hp = as_number(entry, "hp");
  if (!atk || !hp) return 0.0;
  double worth = *atk + 0.7 * *hp;
  if (common::json_flag(entry, "divine_shield")) worth *= 1.5;
  if (common::json_flag(entry, "taunt")) worth *= 1.1;
  if (common::json_flag(entry, "poisonous") || common::json_flag(entry, "venomous"))
    worth += 2 * *atk;
  if (common::json_flag(entry, "reborn")) worth *= 1.2;
  if (common::json_flag(entry, "windfury")) worth += 0.5 * *atk;
  if (auto name = entry.find("name"); name != entry.end() && name->is_string()) {
    if (auto tier = g.cards().get_card_tier(name->get<std::string>())) worth *= kTierPremium[*tier];
  }
  return worth;
}

std::vector<SellEntry> sell_order(const Grader& g, const json& board, const std::string& comp,
                                  std::optional<int> current_tier) {
  struct Item {
    std::string name;
    std::string grade;
    double worth;
  };
  std::vector<Item> fill, support;
  if (board.is_array()) {
    for (const auto& el : board) {
      std::string name;
      double worth = 0.0;
      if (el.is_object()) {
        auto n = el.find("name");
        name = (n != el.end() && n->is_string()) ? n->get<std::string>() : "?";
        worth = _sell_score_for_entry(g, el);
      } else {
        name = el.is_string() ? el.get<std::string>() : common::json_dump(el);
      }
      std::string grade = g.classify_card_for_comp(name, comp, current_tier);
      if (grade == CORE) continue;
      (grade == FILL ? fill : support).push_back({name, grade, worth});
    }
  }
  auto by_worth = [](const Item& a, const Item& b) { return a.worth < b.worth; };
  std::stable_sort(fill.begin(), fill.end(), by_worth);
  std::stable_sort(support.begin(), support.end(), by_worth);
  std::vector<SellEntry> out;
  for (const auto* group : {&fill, &support}) {
    for (const auto& it : *group)
      out.push_back({it.name, it.grade, static_cast<int>(out.size()) + 1});
  }
  return out;
}

std::optional<std::string> detect_locked_comp(const Grader& g,
                                              const std::vector<std::string>& board,
                                              const std::vector<CompScoreRow>& rows) {
  if (rows.empty() || board.empty()) return std::nullopt;
  std::vector<const CompScoreRow*> playable;
  for (const auto& r : rows) {
    if (!r.filtered_by_tribes) playable.push_back(&r);
  }
  if (playable.empty()) return std::nullopt;
  const CompScoreRow& top = *playable[0];
  int fitting = 0;
  for (const auto& card : board) {
    std::string grade = g.classify_card_for_comp(card, top.name);
    if (grade == CORE || grade == SUPPORT) ++fitting;
  }
  if (fitting < 3) return std::nullopt;
  if (playable.size() > 1 && playable[1]->score > 0) {
    double gap = (top.score - playable[1]->score) / playable[1]->score;
    if (gap < 0.2) return std::nullopt;
  }
  return top.name;
}

PivotSummary get_pivot_summary(const Grader& g, const std::vector<std::string>& board,
                               const std::string& current, const std::string& alt,
                               std::optional<int> current_tier) {
  PivotSummary s;
  if (current.empty() || alt.empty()) {
    s.reason = "no alt comp specified";
    return s;
  }
  for (const auto& card : board) {
    PivotItem item{card, g.classify_card_for_comp(card, current, current_tier),
                   g.classify_card_for_comp(card, alt, current_tier)};
    (item.new_tag == CORE || item.new_tag == SUPPORT ? s.cards_kept : s.cards_lost).push_back(item);
  }
  if (auto it = CRITICAL_SUPPORT_BY_COMP().find(alt); it != CRITICAL_SUPPORT_BY_COMP().end()) {
    for (const auto& card : it->second) {  // a sorted set: alphabetical order
      if (std::find(board.begin(), board.end(), card) == board.end())
        s.cores_needed.push_back(card);
    }
  }
  double size = board.empty() ? 1.0 : static_cast<double>(board.size());
  s.cost_pct = 100.0 * static_cast<double>(s.cards_lost.size()) / size;
  size_t n = s.cores_needed.size();
  std::string pct = std::to_string(static_cast<int64_t>(std::trunc(s.cost_pct)));
  std::string needed = std::to_string(n);
  if (s.cost_pct <= 30 && n <= 2) {
    s.recommend = true;
    s.reason = "low cost pivot (" + pct + "% lost, " + needed + " cores to find)";
  } else if (s.cost_pct <= 50 && n <= 1) {
    s.recommend = true;
    s.reason = "viable pivot (" + pct + "% lost, " + needed + " core to find)";
  } else {
    s.reason = "expensive pivot (" + pct + "% lost, " + needed + " cores to find)";
  }
  return s;
}

nlohmann::ordered_json PivotSummary::to_json() const {
  auto items = [](const std::vector<PivotItem>& v) {
    nlohmann::ordered_json a = nlohmann::ordered_json::array();
    for (const auto& i : v)
      a.push_back({{"card", i.card}, {"old_tag", i.old_tag}, {"new_tag", i.new_tag}});
    return a;
  };
  return {{"cards_kept", items(cards_kept)}, {"cards_lost", items(cards_lost)},
          {"cores_needed", cores_needed},    {"cost_pct", cost_pct},
          {"recommend", recommend},          {"reason", reason}};
}

}  // namespace synergy_engine
