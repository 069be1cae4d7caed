// Grading a card for a composition: "core" carries it, "support" fits it, "fill" goes first.
// Shop and discover listings add "none" for a card with no tie to the composition.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/card_records.h"
#include "common/folders.h"
#include "synergy_engine/card_knowledge.h"

namespace synergy_engine {

inline constexpr const char* CORE = "core";
inline constexpr const char* SUPPORT = "support";
inline constexpr const char* FILL = "fill";

// Card name to its tribes, from the audit copy of bg_cards_truth.json (pool minions only).
using TribeLookup = std::unordered_map<std::string, std::set<std::string>>;
// Reads the audit copy; prints the "[synergy_engine_extensions]" line and gives an empty map
// when it is missing or unreadable.
TribeLookup _load_tribe_lookup(const common::Folders& folders);
// The same from the audit copy read once with the card records.
TribeLookup _load_tribe_lookup(const common::AuditCopy& copy);

struct GradedEntry {
  std::string card;
  std::string tag;
};

// Grading over the card knowledge (which must outlive the grader) and the tribe truth map;
// pure, safe on any thread.
class Grader {
 public:
  Grader(const CardKnowledge& cards, TribeLookup tribes);

  std::string classify_card_for_comp(const std::string& card_name, const std::string& comp_name,
                                     std::optional<int> current_tier = std::nullopt) const;
  bool is_critical_for_comp_audited(const std::string& card_name,
                                    const std::string& comp_name) const;
  // Board elements are names or maps with `name` ("?" when missing).
  std::vector<GradedEntry> classify_board(const nlohmann::json& board, const std::string& comp_name,
                                          std::optional<int> current_tier = std::nullopt) const;
  std::vector<GradedEntry> classify_shop(const std::vector<std::string>& shop,
                                         const std::string& comp_name,
                                         std::optional<int> current_tier = std::nullopt) const;
  bool fits(const std::string& card_name, const std::string& comp_name) const;
  std::set<std::string> grading_tags(const std::string& card_name) const;
  const CardKnowledge& cards() const { return cards_; }

 private:
  std::set<std::string> compute_tags(const std::string& card_name) const;
  bool fits_uncached(const std::string& card_name, const std::string& comp_name) const;
  const char* grade_uncached(const std::string& card_name, const std::string& comp_name) const;
  // The grade of a card for a composition of the library and whether it fits it, worked out
  // once; null when the grader must work it out (a card or composition outside the tables).
  const std::pair<const char*, bool>* cached(const std::string& card_name,
                                             const std::string& comp_name) const;

  const CardKnowledge& cards_;
  TribeLookup tribes_;
  // Every known card's grading tags, worked out once: grading runs for every card every second.
  std::unordered_map<std::string, std::vector<std::string>> tags_;
  std::unordered_map<std::string, size_t> comp_index_;
  std::unordered_map<std::string, std::vector<std::pair<const char*, bool>>> grades_;
};

std::map<std::string, int> grade_counts(const std::vector<GradedEntry>& graded);

const std::set<std::string>& VERIFIED_UNIVERSAL_CRITICAL();
const std::set<std::string>& NEVER_BUY();
const std::map<std::string, std::string>& COMP_TO_TRIBE();
const std::map<std::string, std::vector<std::string>>& COMP_TO_KEYWORDS();

}  // namespace synergy_engine
