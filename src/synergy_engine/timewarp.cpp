// Timewarp picks and advice lines.
#include "synergy_engine/timewarp.h"

#include <algorithm>
#include <fstream>

#include "common/console.h"
#include "common/data_file.h"
#include "common/text.h"
#include "synergy_engine/scoring.h"

namespace synergy_engine {

namespace {

using oj = nlohmann::ordered_json;

// Turns a table of Timewarped cards into short advice lines for one game state.
// get_timewarp_advice first settles whether a visit is active or close enough to mention, from a
// state flag or from the two heroes listed here with their visit turns. It then takes the best
// composition from build_comp_scores and asks get_timewarped_picks_for_comp for minions, spells
// and trinkets in turn. The table is filled when the object is built, and the advice methods only
// read it.
struct TimewarpHero {
  const char* name;
  int visit_turn;
  const char* scope;
};
constexpr TimewarpHero kTimewarpHeroes[] = {{"Morchie", 5, "Minor"},
                                            {"Murozond, Unbounded", 8, "Major"}};

// A float such as 3.0, a numeric string or a null counts as missing here and gives the fallback,
// so a badly typed field never throws.
int int_or(const oj& rec, const char* key, int fallback) {
  auto it = rec.find(key);
  return (it != rec.end() && it->is_number_integer()) ? it->get<int>() : fallback;
}

}  // namespace

TimewarpAdvice TimewarpAdvice::load(const common::Folders& folders) {
  auto doc = common::load_shared_data_file<oj>(
      folders, "timewarped_db.json", common::JsonShape::kObject, "Timewarp advice uses no data");
  // Without a file the table is an empty object, which get_timewarp_advice takes as the signal to
  // return no lines at all.
  if (!doc) return TimewarpAdvice(oj::object());
  common::check_data_entries(*doc, "timewarped_db.json", common::JsonKind::kObject,
                             "those cards are passed over");
  return TimewarpAdvice(std::move(*doc));
}

std::vector<TimewarpPick> TimewarpAdvice::get_timewarped_picks_for_comp(const std::string& comp,
                                                                        std::optional<int> type,
                                                                        int top_n) const {
  std::vector<TimewarpPick> picks;
  if (comp.empty() || !timewarped_db.is_object()) return picks;
  for (const auto& [name, rec] : timewarped_db.items()) {
    if (!rec.is_object()) continue;
    auto fc = rec.find("favored_comps");
    // The composition name must match an array element exactly, case included; an element that is
    // not a string simply compares unequal.
    bool favours = fc != rec.end() && fc->is_array() &&
                   std::any_of(fc->begin(), fc->end(), [&](const oj& v) { return v == comp; });
    if (!favours) continue;
    // A card without a usable type reads as 0, which is none of the three known types: it is
    // labelled "?" and left out when the caller filters by one of them.
    int card_type = int_or(rec, "card_type", 0);
    if (type && card_type != *type) continue;
    TimewarpPick p;
    p.name = name;
    p.atk = int_or(rec, "atk", 0);
    p.health = int_or(rec, "health", 0);
    auto text = rec.find("text");
    p.text = common::utf8_prefix(
        text != rec.end() && text->is_string() ? text->get<std::string>() : "", 90);
    p.type_label = card_type == card_type_minion    ? "minion"
                   : card_type == card_type_spell   ? "spell"
                   : card_type == card_type_trinket ? "trinket"
                                                    : "?";
    p._score = p.atk + p.health;
    picks.push_back(std::move(p));
  }
  // The sort is stable, so equal sums keep the table's order: a 4/6 card and a 7/3 card both score
  // 10, and the one listed first stays first.
  std::stable_sort(picks.begin(), picks.end(), [](const TimewarpPick& a, const TimewarpPick& b) {
    return a._score > b._score;
  });
  // The comparison is done in int so that a negative top_n gives an empty result; compared as
  // unsigned, -1 would be huge and nothing would be cut.
  if (static_cast<int>(picks.size()) > top_n) picks.resize(std::max(0, top_n));
  return picks;
}

std::vector<std::string> TimewarpAdvice::get_timewarp_advice(const Engine& e,
                                                             const nlohmann::json& state) const {
  if (timewarped_db.empty()) return {};
  auto h = state.find("hero");
  std::string hero = (h != state.end() && h->is_string()) ? h->get<std::string>() : "";
  auto t = state.find("turn");
  // A missing turn becomes 0, which the range check below rejects unless the visit is already
  // active.
  int turn = (t != state.end() && t->is_number_integer()) ? t->get<int>() : 0;
  auto a = state.find("timewarp_active");
  bool active = a != state.end() && a->is_boolean() && a->get<bool>();
  std::string label;
  if (active) {
    label = "Timewarp ACTIVE";
  } else {
    const TimewarpHero* th = nullptr;
    for (const auto& x : kTimewarpHeroes) {
      if (hero == x.name) th = &x;
    }
    // Advice runs from turn 1 to one turn after the visit. For a visit on turn 5, turn 1 says "in
    // 4 turn(s)", turn 5 "THIS TURN", turn 6 "visited", and turn 7 gives nothing.
    if (!th || turn < 1 || turn > th->visit_turn + 1) return {};
    std::string scope = th->scope;
    if (turn == th->visit_turn) {
      label = scope + " Timewarp THIS TURN";
    } else if (turn < th->visit_turn) {
      label = scope + " Timewarp in " + std::to_string(th->visit_turn - turn) + " turn(s)";
    } else {
      label = scope + " Timewarp visited";
    }
  }
  // The hero can be unset only on the active path, since the other path needs a match in
  // kTimewarpHeroes.
  std::vector<std::string> lines = {"[" + label + "] hero=" + (hero.empty() ? "(unset)" : hero)};
  std::optional<std::string> best;
  try {
    // Taking the first row not ruled out by tribes relies on build_comp_scores returning its rows
    // best first. An exception leaves `best` unset, so the caller still gets the heading and the
    // general hint.
    for (const auto& row : build_comp_scores(e, state)) {
      if (!row.filtered_by_tribes) {
        best = row.name;
        break;
      }
    }
  } catch (const std::exception& ex) {
    common::console_tagged("synergy_engine",
                           std::string("Timewarp advice without a best composition: ") + ex.what());
  }
  if (!best) {
    lines.push_back("  Cannot determine best comp - pick generally strong Timewarped cards.");
    return lines;
  }
  auto minions = get_timewarped_picks_for_comp(*best, card_type_minion, 3);
  auto spells = get_timewarped_picks_for_comp(*best, card_type_spell, 2);
  auto trinkets = get_timewarped_picks_for_comp(*best, card_type_trinket, 2);
  if (!minions.empty()) {
    lines.push_back("  Top Timewarped MINIONS for " + *best + ":");
    for (const auto& p : minions) {
      lines.push_back("    " + p.name + " (" + std::to_string(p.atk) + "/" +
                      std::to_string(p.health) + ")  -  " + p.text);
    }
  }
  // The pairs hold pointers, so the two pick lists are not copied; spells come before trinkets,
  // and neither shows attack and health.
  for (const auto& [group, title] :
       {std::pair{&spells, "SPELLS"}, std::pair{&trinkets, "TRINKETS"}}) {
    if (group->empty()) continue;
    lines.push_back(std::string("  Top Timewarped ") + title + " for " + *best + ":");
    for (const auto& p : *group) lines.push_back("    " + p.name + "  -  " + p.text);
  }
  if (minions.empty() && spells.empty() && trinkets.empty()) {
    lines.push_back("  No Timewarped cards specifically favor " + *best + ".");
  }
  return lines;
}

}  // namespace synergy_engine
