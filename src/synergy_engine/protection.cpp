// Critical engines on a board, the protected set and the hero warnings.
#include "synergy_engine/protection.h"

#include <algorithm>

#include "common/console.h"
#include "common/text.h"
#include "synergy_engine/comp_library.h"
#include "synergy_engine/scoring.h"

namespace synergy_engine {

bool is_critical_support(const std::string& card) {
  return CRITICAL_SUPPORT_CARDS().contains(card);
}

bool is_critical_for_comp(const std::string& card, const std::string& comp) {
  if (is_critical_support(card)) return true;
  auto it = CRITICAL_SUPPORT_BY_COMP().find(comp);
  return it != CRITICAL_SUPPORT_BY_COMP().end() && it->second.contains(card);
}

std::vector<CriticalFinding> get_critical_on_board(const std::vector<std::string>& board,
                                                   const std::vector<std::string>& comps) {
  std::vector<CriticalFinding> out;
  std::set<std::string> seen;
  for (const auto& card : board) {
    if (!seen.insert(card).second) continue;
    if (is_critical_support(card)) {
      out.push_back({card, "universal engine"});
      continue;
    }
    for (const auto& comp : comps) {
      auto it = CRITICAL_SUPPORT_BY_COMP().find(comp);
      if (it != CRITICAL_SUPPORT_BY_COMP().end() && it->second.contains(card)) {
        out.push_back({card, comp + " core"});
        break;
      }
    }
  }
  return out;
}

std::set<std::string> get_critical_set_for_state(const Engine& e, const nlohmann::json& state,
                                                 int top_n) {
  std::set<std::string> out = CRITICAL_SUPPORT_CARDS();
  std::vector<CompScoreRow> rows;
  try {
    rows = build_comp_scores(e, state);
  } catch (const std::exception& ex) {
    common::console_tagged("synergy_engine", std::string("critical set: ") + ex.what() +
                                                 "; only the universal engines are protected");
    return out;
  }
  int taken = 0;
  for (const auto& r : rows) {
    if (taken >= top_n) break;
    if (r.filtered_by_tribes) continue;
    ++taken;
    if (auto it = CRITICAL_SUPPORT_BY_COMP().find(r.name); it != CRITICAL_SUPPORT_BY_COMP().end()) {
      out.insert(it->second.begin(), it->second.end());
    }
  }
  return out;
}

std::vector<std::string> get_protection_warnings(const nlohmann::json& state,
                                                 const std::vector<std::string>& best_comp) {
  std::vector<std::string> board;
  if (auto b = state.find("board"); b != state.end()) board = card_names(*b);
  auto findings = get_critical_on_board(board, best_comp);
  if (findings.empty()) return {};
  std::string hero;
  if (auto h = state.find("hero"); h != state.end() && h->is_string()) {
    hero = common::to_lower_ascii(h->get<std::string>());
  }
  auto has = [&](const char* w) { return hero.find(w) != std::string::npos; };
  struct Block {
    bool applies;
    const char* header;
    const char* marker;
  };
  const Block blocks[] = {
      {has("cookie"), "[COOKIE WARNING] Critical engines on board - DO NOT throw these in the Pot:",
       "NEVER THROW: "},
      {has("teron") || has("gorefiend"),
       "[TERON WARNING] Critical engines on board - DO NOT choose these as destroy target:",
       "NEVER DESTROY: "},
      {has("mutanus") || has("devourer"),
       "[MUTANUS WARNING] Critical engines on board - DO NOT sacrifice these to Devour:",
       "NEVER SACRIFICE: "},
      {has("nathanos"),
       "[NATHANOS WARNING] Critical engines on board - DO NOT sell to split stats:",
       "NEVER SELL: "},
  };
  std::vector<std::string> lines;
  for (const auto& b : blocks) {
    if (!b.applies) continue;
    lines.push_back(b.header);
    for (const auto& f : findings)
      lines.push_back("    " + std::string(b.marker) + f.card + "  (" + f.reason + ")");
  }
  if (lines.empty()) {
    lines.push_back("[PROTECTED ENGINES] Do not sell, transform, or sacrifice:");
    for (const auto& f : findings) lines.push_back("    " + f.card + "  (" + f.reason + ")");
  }
  return lines;
}

}  // namespace synergy_engine
