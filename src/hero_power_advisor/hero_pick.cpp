// Scoring one offered hero and ranking the offer.
#include "hero_power_advisor/hero_pick.h"

#include <algorithm>
#include <cstdio>

#include "common/json_read.h"
#include "synergy_engine/comp_library.h"

namespace hero_power_advisor {

namespace {

using oj = nlohmann::ordered_json;

std::string join(const std::vector<std::string>& items, const std::string& sep) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += sep;
    out += items[i];
  }
  return out;
}

// Gives no value when the member is absent or is not a JSON integer; 3.0 or "3" counts as missing.
// That keeps "no cost known" apart from a cost of 0.
std::optional<int> int_member(const oj& rec, const char* key) {
  auto it = rec.find(key);
  if (it == rec.end() || !it->is_number_integer()) return std::nullopt;
  return it->get<int>();
}

// Rounded towards minus infinity, so a negative armour never rounds up.
int floor_div4(int v) { return v >= 0 ? v / 4 : -((-v + 3) / 4); }

// The placement entry of a hero, or null when there is none to use.
const oj* meta_entry(const HeroPickKnowledge& k, const std::string& hero) {
  // The pointer leads into `k.meta_data`, so it is usable only while that table lives unchanged.
  // An entry that is not an object is treated as absent.
  auto it = k.meta_data.find(hero);
  if (it == k.meta_data.end() || !it->is_object()) return nullptr;
  return &*it;
}

}  // namespace

const std::map<std::string, int>& power_type_bonus() {
  static const std::map<std::string, int> table = {
      {"activated", 10}, {"start_of_combat", 9}, {"start_of_turn", 8}, {"triggered", 7},
      {"on_buy", 6},     {"passive", 5},         {"on_sell", 4},       {"start_of_game", 3},
  };
  return table;
}

int _power_type_bonus(const std::string& power_type) {
  auto it = power_type_bonus().find(power_type);
  // An unlisted type earns 5, the same as "passive".
  return it == power_type_bonus().end() ? 5 : it->second;
}

int _meta_placement_bonus(double avg_place) {
  if (avg_place < 3.85) return 20;
  if (avg_place < 4.0) return 10;
  if (avg_place < 4.15) return 5;
  if (avg_place < 4.3) return 0;
  return -10;
}

// Lower bounds are inclusive, so 60 is "STRONG" and 59 is "OK"; anything under 20, negative totals
// included, is "OFF_TRIBE". `advise_hero_pick` compares these exact strings to choose its
// headline, so a renamed tag must be changed there too.
std::string _tag_for_score(int score) {
  if (score >= 60) return "STRONG";
  if (score >= 40) return "OK";
  if (score >= 20) return "WEAK";
  return "OFF_TRIBE";
}

// The result is a union over the compositions, so a tribe needed by several appears once, in
// sorted order.
std::set<std::string> _tribes_required_for_comps(const std::vector<std::string>& comp_names) {
  std::set<std::string> out;
  for (const auto& name : comp_names) {
    if (name == "Any") continue;
    if (const auto* comp = synergy_engine::find_comp(name)) {
      out.insert(comp->tribes_required.begin(), comp->tribes_required.end());
    }
  }
  return out;
}

oj ScoreComponents::to_json() const {
  return {{"tribe_match_bonus", tribe_match_bonus},
          {"power_type_bonus", power_type_bonus},
          {"cost_penalty", cost_penalty},
          {"armor_signal", armor_signal},
          {"tribeless_floor", tribeless_floor},
          {"buddy_bonus", buddy_bonus},
          {"meta_placement_bonus", meta_placement_bonus}};
}

// Reads the hero's record, matches its favoured compositions against the lobby, fills the score
// components, then derives total, tag and reason in that order. The anomaly parameter is unnamed
// because nothing here uses it.
HeroScore _score_one_hero(const HeroPickKnowledge& k, const std::string& hero_name,
                          const std::set<std::string>& active_tribes,
                          const std::optional<std::string>& /*anomaly*/) {
  HeroScore s;
  s.hero = hero_name;
  auto rec_it = k.hero_db.find(hero_name);
  // An empty record is handled like a missing one.
  if (rec_it == k.hero_db.end() || !rec_it->is_object() || rec_it->empty()) {
    // The total is set by hand while the components stay zero, so here `total` differs from
    // `components.total()`. "WEAK" agrees with what `_tag_for_score` gives for 30. Placement data
    // is not consulted for such a hero.
    s.total = 30;
    s.tag = "WEAK";
    s.power_type = "unknown";
    s.reason = hero_name + " not in hero_db_full.json \u2014 score is a placeholder.";
    return s;
  }
  const oj& rec = *rec_it;
  s.in_db = true;
  s.favored_comps_all = common::json_texts(rec, "favored_comps");
  // A record without a power type counts as "passive" and so earns 5 points.
  s.power_type = common::json_text(rec, "power_type", "passive");
  s.cost = int_member(rec, "cost");
  s.armor = int_member(rec, "armor");
  s.hp_text = common::json_text(rec, "hp_text");
  s.sequencing_note = common::json_text(rec, "sequencing_note");
  if (auto b = rec.find("buddy"); b != rec.end() && b->is_string()) s.buddy = b->get<std::string>();
  s.buddy_text = common::json_text(rec, "buddy_text");

  for (const auto& t : _tribes_required_for_comps(s.favored_comps_all)) {
    // Holds single tribes found in the lobby, even when the composition needing them is
    // incomplete; the bonus below asks for the full set.
    if (active_tribes.contains(t)) s.tribe_match.push_back(t);  // the set keeps them sorted
  }
  bool any = false;
  for (const auto& name : s.favored_comps_all) {
    if (name == "Any") {
      any = true;
      continue;
    }
    const auto* comp = synergy_engine::find_comp(name);
    // A composition that requires no tribes must be skipped, since `all_of` over an empty range is
    // true and would grant the 50 points in any lobby.
    if (!comp || comp->tribes_required.empty()) continue;
    bool all_in = std::all_of(comp->tribes_required.begin(), comp->tribes_required.end(),
                              [&](const std::string& t) { return active_tribes.contains(t); });
    if (all_in) {
      s.favored_comps_hit.push_back(name);
      // Adds up per hit: two matching compositions give 100, and a name repeated in the record
      // counts again.
      s.components.tribe_match_bonus += 50;
    }
  }

  auto& c = s.components;
  c.power_type_bonus = _power_type_bonus(s.power_type);
  // Three points per unit of cost, so a cost of 2 gives -6; a missing, zero or negative cost gives
  // 0.
  c.cost_penalty = (s.cost && *s.cost > 0) ? -3 * *s.cost : 0;
  // Armour 18 gives 4 and armour -5 gives -2; missing armour counts as 0.
  c.armor_signal = floor_div4(s.armor.value_or(0));
  // Granted once, however often "Any" is listed, and on top of any composition hits.
  c.tribeless_floor = any ? 30 : 0;
  c.buddy_bonus = (s.buddy && !s.buddy->empty()) ? 5 : 0;

  std::string phrase;
  if (const oj* meta = meta_entry(k, hero_name)) {
    // Copied before the average is checked, so an entry without a usable `avg_place` still
    // supplies its tier to the headline.
    s.meta_data = *meta;
    auto avg = meta->find("avg_place");
    if (avg != meta->end() && avg->is_number()) {
      double a = avg->get<double>();
      c.meta_placement_bonus = _meta_placement_bonus(a);
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.2f", a);
      // Starts with a space because it is appended to a finished sentence; it stays empty when
      // there is no numeric average.
      phrase = " Meta: " + common::json_text(*meta, "tier", "?") + "-tier (avg " + buf + ").";
    }
  }
  // Needs all components in place. One hit (50), "activated" (10), cost 1 (-3) and armour 10 (2)
  // make 59, an "OK"; a buddy's 5 points lift it to 64, "STRONG".
  s.total = c.total();
  s.tag = _tag_for_score(s.total);

  // The most specific reason wins: a real hit is named even when the hero also lists "Any".
  if (!s.favored_comps_hit.empty()) {
    s.reason = join(s.favored_comps_hit, ", ") + " in lobby; HP is " + s.power_type + "." + phrase;
  } else if (any) {
    s.reason = "Flexes into any lobby; HP is " + s.power_type + "." + phrase;
  } else if (!s.favored_comps_all.empty()) {
    s.reason = "Favors " + join(s.favored_comps_all, ", ") + " \u2014 not in this lobby." + phrase;
  } else {
    s.reason = "HP is " + s.power_type + " (no comp data)." + phrase;
  }
  return s;
}

oj HeroScore::to_json() const {
  // Members without a value (a hero without a record, or a record without them) are left out.
  oj j = {{"hero", hero},
          {"total", total},
          {"tag", tag},
          {"tribe_match", tribe_match},
          {"favored_comps_hit", favored_comps_hit},
          {"power_type", power_type},
          {"reason", reason},
          {"hp_text", hp_text},
          {"sequencing_note", sequencing_note}};
  if (buddy) j["buddy"] = *buddy;
  // The JSON type keeps insertion order, so moving these lines changes the order of the output.
  j["components"] = components.to_json();
  j["meta_data"] = meta_data;
  j["favored_comps_all"] = favored_comps_all;
  if (cost) j["cost"] = *cost;
  if (armor) j["armor"] = *armor;
  j["buddy_text"] = buddy_text;
  j["in_db"] = in_db;
  return j;
}

// A shorter form than `HeroScore::to_json`: it adds the rank, writes the total as "score", and
// leaves out cost, armour, buddy text, the full favoured list and `in_db`.
oj RankedHero::to_json() const {
  oj j = {{"rank", rank},
          {"hero", score.hero},
          {"score", score.total},
          {"tag", score.tag},
          {"tribe_match", score.tribe_match},
          {"favored_comps_hit", score.favored_comps_hit},
          {"power_type", score.power_type},
          {"reason", score.reason},
          {"hp_text", score.hp_text},
          {"sequencing_note", score.sequencing_note}};
  if (score.buddy) j["buddy"] = *score.buddy;
  j["components"] = score.components.to_json();
  j["meta_data"] = score.meta_data;
  return j;
}

oj HeroPickAdvice::to_json() const {
  oj list = oj::array();
  for (const auto& r : ranked) list.push_back(r.to_json());
  return {{"ranked", list}, {"headline", headline}, {"tribes_known", tribes_known}};
}

HeroPickAdvice advise_hero_pick(const HeroPickKnowledge& k,
                                const std::vector<std::string>& offered_heroes,
                                const std::optional<std::vector<std::string>>& active_tribes,
                                const std::optional<std::string>& anomaly) {
  HeroPickAdvice out;
  std::set<std::string> lobby;
  if (active_tribes) lobby.insert(active_tribes->begin(), active_tribes->end());
  // An absent tribe list and an empty one both count as not yet revealed.
  out.tribes_known = !lobby.empty();
  // This return also protects `ranked.front()` below, which needs at least one hero.
  if (offered_heroes.empty()) {
    out.headline = "No heroes offered.";
    return out;
  }
  std::vector<HeroScore> scores;
  scores.reserve(offered_heroes.size());
  for (const auto& h : offered_heroes) scores.push_back(_score_one_hero(k, h, lobby, anomaly));
  // Equal totals go to the higher hero power bonus, and after that the stable sort keeps the
  // offered order. A hero without a record has a bonus of 0, so it loses a tie at 30 to one with a
  // known power.
  std::stable_sort(scores.begin(), scores.end(), [](const HeroScore& a, const HeroScore& b) {
    if (a.total != b.total) return a.total > b.total;
    return a.components.power_type_bonus > b.components.power_type_bonus;
  });
  for (size_t i = 0; i < scores.size(); ++i) {
    // The scores are moved out, so `scores` must not be read after this loop.
    out.ranked.push_back({static_cast<int>(i) + 1, std::move(scores[i])});
  }

  const HeroScore& top = out.ranked.front().score;
  std::string tier = common::json_text(top.meta_data, "tier");
  std::string suffix = tier.empty() ? "" : " (" + tier + "-tier this patch)";
  // Tested before the tags: with no tribes known, no composition can score a hit, so the tag would
  // say little about the lobby.
  if (!out.tribes_known) {
    out.headline = "Tribes not yet revealed \u2014 leaning " + top.hero + " (" + top.power_type +
                   " HP)" + suffix + ".";
  } else if (top.tag == "STRONG") {
    // "STRONG" is possible without any tribe: "Any" (30), "activated" (10) and an average under
    // 3.85 (20) reach 60, which reads as "flex".
    std::string tribes = top.tribe_match.empty() ? "flex" : join(top.tribe_match, "/");
    out.headline = "Pick " + top.hero + " \u2014 strong " + tribes + " lobby" + suffix + ".";
  } else if (top.tag == "OK") {
    out.headline = "Lean " + top.hero + " \u2014 OK fit, no clear standout" + suffix + ".";
  } else if (top.tag == "WEAK") {
    out.headline = "All offers are weak in this lobby. Best-of-bad: " + top.hero + suffix + ".";
  } else {
    out.headline = "No hero matches this lobby's tribes. Default to " + top.hero +
                   " (highest score)" + suffix + ".";
  }
  return out;
}

}  // namespace hero_power_advisor
