// Building the composition coach and the hero brain.
#include "bg_overlay/coach.h"

#include <algorithm>
#include <set>

#include "bg_overlay/contained.h"
#include "common/text.h"

namespace bg_overlay {

namespace {

// Upper case and singular, the form both sides of a tribe comparison are brought to. The order
// matters when a name holds two keywords: the earlier entry wins.
const char* const kTribeKeywords[] = {"BEAST",  "DEMON", "DRAGON", "ELEMENTAL", "MECH",
                                      "MURLOC", "NAGA",  "PIRATE", "QUILBOAR",  "UNDEAD"};

// Removes the whole run of trailing capital S, so the text must be upper case already. No keyword
// ends in S, so stripping one leaves it unchanged.
std::string strip_trailing_s(std::string s) {
  while (!s.empty() && s.back() == 'S') s.pop_back();
  return s;
}

// A number, list or null under the key also gives the fallback, so callers can rely on getting
// text.
std::string text_or(const Json& rec, const char* key, const std::string& fallback) {
  const Json& v = member(rec, key);
  return v.is_string() ? v.get<std::string>() : fallback;
}

// A member that may be text or another value; absent gives the fallback.
Json value_or(const Json& rec, const char* key, const Json& fallback) {
  const Json& v = member(rec, key);
  return v.is_null() ? fallback : v;
}

// Keeps the guide's core order, so cutting the list at the limit drops the later cores first.
std::vector<std::string> missing_cores(const std::vector<std::string>& core,
                                       const std::set<std::string>& board, size_t limit) {
  std::vector<std::string> out;
  for (const auto& c : core) {
    if (out.size() >= limit) break;
    if (!board.count(c)) out.push_back(c);
  }
  return out;
}

std::vector<std::string> first_n(const std::vector<std::string>& v, size_t n) {
  return {v.begin(), v.begin() + static_cast<long>(std::min(n, v.size()))};
}

Json unavailable() {
  return Json{
      {"mode", "none"}, {"committed", nullptr}, {"options", Json::array()}, {"available", false}};
}

}  // namespace

// Tries tribe_required as a whole word first: "Beasts" becomes "BEASTS", then "BEAST", and
// matches. Anything unrecognised there falls through to a substring search of the name, where
// "Murloc Dragons" gives "DRAGON" because that keyword stands earlier in the table.
std::string _coach_comp_tribe(const Json& comp) {
  const Json& req = member(comp, "tribe_required");
  if (req.is_string()) {
    std::string t = strip_trailing_s(common::to_upper_ascii(req.get<std::string>()));
    for (const char* k : kTribeKeywords) {
      if (t == k) return t;
    }
  }
  std::string name = common::to_upper_ascii(text_or(comp, "name", ""));
  for (const char* k : kTribeKeywords) {
    if (name.find(k) != std::string::npos) return k;
  }
  return "";
}

// Checks the guide first, then looks for a committed composition, and only without one collects
// options. Each advisor call is contained, so a throwing advisor costs its own part of the answer
// and not the whole state.
Json _build_coach(const OverlayContext& ctx, const GradedBoard& board,
                  const std::vector<std::string>& active_tribes,
                  const std::optional<std::string>& /*best_comp_name*/) {
  const AdvisorHooks& h = ctx.advisors;
  if (!h.guide_available()) return unavailable();
  try {
    if (h.guide_library_size() == 0) return unavailable();
  } catch (const std::exception& e) {
    report_contained("the guide compositions' size", e);
    return unavailable();
  }
  std::vector<std::string> names;
  for (const auto& e : board) {
    if (!e.card.name.empty()) names.push_back(e.card.name);
  }
  // Card lookups use this set, while the advisors get the list, which keeps board order and
  // duplicate copies.
  std::set<std::string> on_board(names.begin(), names.end());
  std::set<std::string> tribes;
  // Brought to the same form as _coach_comp_tribe's result, since the option filter compares the
  // two exactly.
  for (const auto& t : active_tribes) tribes.insert(strip_trailing_s(common::to_upper_ascii(t)));

  std::optional<GuideMatch> committed;
  try {
    committed = h.detect_committed_comp(names, 3);
  } catch (const std::exception& e) {
    // A failed detection counts as no commitment, so the options are still tried.
    report_contained("commitment detection", e);
    committed.reset();
  }
  // Stands in for an absent composition record, so the field lookups fall back to their defaults
  // instead of dereferencing nothing. It is static so that references to it stay valid.
  static const Json kNoRecord;
  if (committed) {
    const Json& comp = committed->comp ? *committed->comp : kNoRecord;
    std::vector<std::string> core = text_list(member(comp, "core_minions"));
    std::vector<std::string> have;
    for (const auto& c : core) {
      if (on_board.count(c)) have.push_back(c);
    }
    // With six cores and one on the board, have lists one, need the first four missing, and
    // target_cards the first three of those.
    std::vector<std::string> need = missing_cores(core, on_board, 4);
    std::string concept_text = text_or(comp, "description", "");
    // The concept field is used only when description is absent, empty or not text.
    if (concept_text.empty()) concept_text = text_or(comp, "concept", "");
    Json c{{"name", value_or(comp, "name", "?")},
           {"tier", value_or(comp, "tier", "C")},
           {"difficulty", value_or(comp, "difficulty", "")},
           {"concept", concept_text},
           {"have", names_json(have)},
           {"need", names_json(need)},
           {"target_cards", names_json(first_n(need, 3))}};
    return Json{
        {"mode", "committed"}, {"committed", c}, {"options", Json::array()}, {"available", true}};
  }

  Json options = Json::array();
  try {
    for (const auto& rec : h.recommend_vantor_comps(names, active_tribes, 8)) {
      const Json& comp = rec.comp ? *rec.comp : kNoRecord;
      std::string tribe = _coach_comp_tribe(comp);
      // A composition is dropped only when its tribe and the lobby's tribes are both known; with
      // either unknown it stays in.
      if (!tribe.empty() && !tribes.empty() && !tribes.count(strip_trailing_s(tribe))) continue;
      std::vector<std::string> core = text_list(member(comp, "core_minions"));
      options.push_back(Json{{"name", value_or(comp, "name", "?")},
                             {"tier", value_or(comp, "tier", "C")},
                             {"difficulty", value_or(comp, "difficulty", "")},
                             {"matched", names_json(rec.matched)},
                             {"core", names_json(core)},
                             {"support", names_json(text_list(member(comp, "supporting_minions")))},
                             {"target_cards", names_json(missing_cores(core, on_board, 3))}});
      // Counted after the tribe filter, so skipped compositions do not use up one of the four
      // places.
      if (options.size() >= 4) break;
    }
  } catch (const std::exception& e) {
    report_contained("the guide recommendations", e);
    // Options gathered before the throw are discarded too, so the page gets mode "none" and not a
    // partial list.
    options = Json::array();
  }
  bool any = !options.empty();
  return Json{{"mode", any ? "options" : "none"},
              {"committed", nullptr},
              {"options", options},
              {"available", any}};
}

// Quilboar and Undead map to themselves because their names take no plural s; the others gain one.
const std::vector<std::pair<std::string, std::string>>& tribe_to_comp_fragment() {
  static const std::vector<std::pair<std::string, std::string>> t = {
      {"Beast", "Beasts"},        {"Dragon", "Dragons"},    {"Murloc", "Murlocs"},
      {"Naga", "Nagas"},          {"Demon", "Demons"},      {"Mech", "Mechs"},
      {"Pirate", "Pirates"},      {"Quilboar", "Quilboar"}, {"Undead", "Undead"},
      {"Elemental", "Elementals"}};
  return t;
}

// Returns known=false with a reason when the table is empty, the hero is undetected or no record
// fits. Otherwise it gives the record's facts and sorts the favoured compositions by the lobby's
// tribes.
Json _build_hero_brain(const OverlayContext& ctx, const std::optional<std::string>& hero_name,
                       const std::vector<std::string>& active_tribes,
                       const std::optional<std::string>& hero_skin) {
  const Json& db = ctx.tables.hero_db;
  std::string shown = hero_name.value_or("?");
  if (!db.is_object() || db.empty()) {
    return Json{{"known", false}, {"hero", shown}, {"reason", "hero_db_full.json not loaded"}};
  }
  if (!hero_name || hero_name->empty() || *hero_name == "?" || *hero_name == "Unknown") {
    return Json{{"known", false},
                {"hero", hero_name && !hero_name->empty() ? *hero_name : "?"},
                {"reason", "hero not detected yet"}};
  }
  const std::string& given = *hero_name;
  std::string found;
  const Json* rec = nullptr;
  // An exact name wins outright; the prefix search runs only when there is none.
  if (auto it = db.find(given); it != db.end()) {
    found = given;
    rec = &*it;
  } else {
    size_t best = std::string::npos;
    for (const auto& [name, r] : db.items()) {
      // Either name may be the longer one, so a shortened name finds the full one and a name with
      // a suffix finds its base.
      bool related = name.rfind(given, 0) == 0 || given.rfind(name, 0) == 0;
      if (!related) continue;
      size_t dist =
          name.size() > given.size() ? name.size() - given.size() : given.size() - name.size();
      // The smallest length difference wins: for "Abc", the record "Abc De" (3) beats "Abc Defg"
      // (5). On a tie the first one visited stays. npos marks that nothing has been found yet.
      if (best == std::string::npos || dist < best) {
        best = dist;
        found = name;
        // Points into the loaded table, which outlives this call; the record is not copied.
        rec = &r;
      }
    }
  }
  if (!rec) {
    return Json{{"known", false}, {"hero", given}, {"reason", "hero not in DB (new release?)"}};
  }
  std::vector<std::string> favored = text_list(member(*rec, "favored_comps"));
  bool flexible = false;
  std::vector<std::string> live;
  for (const auto& comp : favored) {
    if (comp == "Any") {
      // "Any" names no composition to look for, so it only sets the flag; it still appears in
      // favored.
      flexible = true;
      continue;
    }
    std::string lc = common::to_lower_ascii(comp);
    for (const auto& tribe : active_tribes) {
      // A tribe without an entry in the table is searched for under its own name.
      std::string frag = tribe;
      for (const auto& [t, f] : tribe_to_comp_fragment()) {
        if (t == tribe) frag = f;
      }
      if (lc.find(common::to_lower_ascii(frag)) != std::string::npos ||
          lc.find(common::to_lower_ascii(tribe)) != std::string::npos) {
        // One matching tribe is enough, hence the break; the find keeps a composition favoured
        // twice from being listed twice.
        if (std::find(live.begin(), live.end(), comp) == live.end()) live.push_back(comp);
        break;
      }
    }
  }
  auto text = [&](const char* k) { return text_or(*rec, k, ""); };
  // Cost and armor keep their JSON type, so a zero stays 0 and a missing value becomes null, not
  // empty text.
  return Json{{"known", true},
              {"hero", found},
              {"skin", hero_skin ? Json(*hero_skin) : Json(nullptr)},
              {"power", text("hp_text")},
              {"cost", value_or(*rec, "cost", nullptr)},
              {"armor", value_or(*rec, "armor", nullptr)},
              {"power_type", text("power_type")},
              {"tip", text("sequencing_note")},
              {"favored", names_json(favored)},
              {"live", names_json(live)},
              {"flexible", flexible}};
}

}  // namespace bg_overlay
