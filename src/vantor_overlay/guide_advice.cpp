// The guide's advice lines: the committed composition, the guide counterparts of the engine's
// pick, or the best options for the lobby.
#include <algorithm>

#include "common/json_read.h"
#include "synergy_engine/scoring.h"
#include "vantor_overlay/guide_library.h"

namespace vantor_overlay {

namespace {

// Names of a state member whose elements are names or maps with `name`.
std::vector<std::string> names_of(const nlohmann::json& state, const char* key) {
  // find returns end both for a missing key and for a state that is not an object, so either gives
  // an empty list.
  auto it = state.find(key);
  return it == state.end() ? std::vector<std::string>() : synergy_engine::card_names(*it);
}

using oj = nlohmann::ordered_json;

std::string join(const std::vector<std::string>& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += ", ";
    out += items[i];
  }
  return out;
}

std::string name_of(const Record& r) { return common::json_text(r, "name"); }

// Needs a commitment whose `comp` is set, as it is dereferenced unchecked; detect_committed_comp
// always fills it.
void committed_lines(const Commitment& c, std::vector<std::string>& lines) {
  const Record& r = *c.comp;
  lines.push_back("[Vantor] COMMITTED: [" + _tier_of(r) + "-tier] " + name_of(r) + " (" +
                  _difficulty_of(r) + ")");
  // The description stands in only when the record has no `concept` key at all.
  std::string concept_text =
      r.contains("concept") ? common::json_text(r, "concept") : common::json_text(r, "description");
  lines.push_back("  Concept: " + concept_text);
  size_t total = common::json_texts(r, "core_minions").size();
  lines.push_back("  Core cards owned: " + join(c.matched) + " (" + std::to_string(c.count) + "/" +
                  std::to_string(total) + ")");
  // One capstone at most is named: the first in the record's own order, not in the order of
  // capstone_cards().
  for (const auto& s : common::json_texts(r, "supporting_minions")) {
    const auto& caps = capstone_cards();
    if (std::find(caps.begin(), caps.end(), s) != caps.end()) {
      lines.push_back("  T7 capstone target: " + s);
      break;
    }
  }
}

// `variants` must not be empty, since the first entry is taken as the primary; get_comp_advice
// checks that before calling.
void mapped_lines(const std::string& engine_name, const std::vector<const Record*>& variants,
                  const std::vector<std::string>& board, std::vector<std::string>& lines) {
  const Record& primary = *variants.front();
  lines.push_back("[Vantor] Synergy pick '" + engine_name + "' maps to: [" + _tier_of(primary) +
                  "] " + name_of(primary) + " (" + _difficulty_of(primary) + ")");
  lines.push_back("  " + common::json_text(primary, "description"));
  if (variants.size() > 1) {
    std::vector<std::string> alts;
    for (size_t i = 1; i < variants.size(); ++i) {
      alts.push_back(name_of(*variants[i]) + " [" + _tier_of(*variants[i]) + "]");
    }
    lines.push_back("  Alt variants: " + join(alts));
  }
  std::vector<std::string> missing;
  // Only the primary variant's core cards are compared with the board; the alternatives are listed
  // by name alone.
  for (const auto& c : common::json_texts(primary, "core_minions")) {
    if (std::find(board.begin(), board.end(), c) == board.end()) missing.push_back(c);
  }
  if (!missing.empty()) {
    // The cut comes after owned cards are removed, so all the names shown are still needed: with
    // seven core cards and two owned, four of the missing five are listed.
    if (missing.size() > 4) missing.resize(4);
    lines.push_back("  Look for: " + join(missing));
  }
}

}  // namespace

// Three sources are tried in order, and the first that applies supplies all the lines: a
// composition the board is committed to, the guide records for the engine's pick, then the best
// options for the lobby. Nothing is returned when none applies.
std::vector<std::string> GuideLibrary::get_comp_advice(const nlohmann::json& state) const {
  std::vector<std::string> lines;
  if (comps.empty()) return lines;
  auto board = names_of(state, "board");
  if (auto c = detect_committed_comp(board, 3)) {
    committed_lines(*c, lines);
    return lines;
  }
  std::string engine_name = common::json_text(state, "best_comp");
  if (!engine_name.empty()) {
    auto variants = get_all_vantor_variants(engine_name);
    // An engine pick with no guide record, because its row is empty or its names are not in the
    // file, falls through to the general options.
    if (!variants.empty()) {
      mapped_lines(engine_name, variants, board, lines);
      return lines;
    }
  }
  // These options can still include owned core cards, because a board with one or two matches is
  // below the commitment threshold of 3.
  auto recs = recommend_vantor_comps(board, names_of(state, "active_tribes"), 3);
  if (recs.empty()) return lines;
  lines.push_back("[Vantor] Top comp options for this lobby:");
  for (const auto& r : recs) {
    std::string line =
        "  [" + _tier_of(*r.comp) + "] " + name_of(*r.comp) + " (" + _difficulty_of(*r.comp) + ")";
    if (!r.matched.empty()) line += " - own " + std::to_string(r.matched.size()) + " core";
    lines.push_back(line);
  }
  return lines;
}

}  // namespace vantor_overlay
