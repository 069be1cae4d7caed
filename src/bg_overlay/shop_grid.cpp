// Filling, scoring and ranking the eight shop slots, and the shop-tribe trace.
#include "bg_overlay/shop_grid.h"

#include <algorithm>
#include <map>
#include <set>

#include "bg_overlay/cards.h"
#include "bg_overlay/contained.h"
#include "common/diag.h"
#include "common/json_read.h"

namespace bg_overlay {

namespace {

namespace se = synergy_engine;

// Points per unit of tag density: a matching tag with density 0.5 adds 4.
constexpr double bp_density_weight = 8.0;  // _BP_DENSITY_WEIGHT
// Raises the density of a tribe whose paired system is active on the board; see type_b_systems.
constexpr double bp_type_b_mult = 1.5;     // _BP_TYPE_B_MULT
constexpr double bp_type_b_bonus = 20;     // _BP_TYPE_B_BONUS
constexpr double bp_payoff_magnetic = 15;  // _BP_PAYOFF_MAGNETIC
constexpr double bp_payoff_scaling = 10;   // _BP_PAYOFF_SCALING
// Used for a gap of five tiers or more, where the penalty table has no entry.
constexpr int bp_tier_cap = -45;           // _BP_TIER_CAP

// The starting points of the score. Any grade other than "core" and "support", "fill" included,
// starts at 20.
double grade_base(const std::string& grade) {
  if (grade == "core") return 100;
  if (grade == "support") return 60;
  return 20;
}

// "core" 0, "support" 1; other grades are not ranked.
std::optional<int> grade_tier_order(const std::string& grade) {  // _GRADE_TIER_ORDER
  if (grade == "core") return 0;
  if (grade == "support") return 1;
  return std::nullopt;
}

// The pointer refers into the card database itself, or is null for an unknown name. Callers must
// test it and must not keep it beyond the database.
const nlohmann::json* card_record(const OverlayContext& ctx, const std::string& name) {
  const auto& db = ctx.engine.cards.card_db;
  auto it = db.find(name);
  return it == db.end() ? nullptr : &it->second;
}

// The first of tier, techlevel, Tier that holds a whole number from 1 to 7.
std::optional<long long> record_tier(const nlohmann::json& rec) {
  // A key whose value is not a whole number or lies outside 1 to 7 is passed over, and the next
  // key is tried. A "tier" of 0 with a "techlevel" of 3 gives 3.
  for (const char* key : {"tier", "techlevel", "Tier"}) {
    auto it = rec.find(key);
    if (it == rec.end()) continue;
    auto w = whole_number(Json(*it));
    if (w && *w >= 1 && *w <= 7) return w;
  }
  return std::nullopt;
}

const std::vector<std::string>& card_tags(const OverlayContext& ctx, const std::string& name) {
  // A static empty list, so that a reference can be returned for cards without tags.
  static const std::vector<std::string> kNone;
  const auto& tags = ctx.engine.cards.CARD_TAGS;
  auto it = tags.find(name);
  return it == tags.end() ? kNone : it->second;
}

// Also used to look up a system in the list of active systems, since both are plain lists of
// names.
bool has_tag(const std::vector<std::string>& tags, const char* tag) {
  return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

// Prefers the "races" list and falls back to the single "race" text when the list is missing,
// empty or holds no text. A null record gives no races.
std::vector<std::string> record_races(const nlohmann::json* rec) {
  std::vector<std::string> out;
  if (!rec) return out;
  if (auto r = rec->find("races"); r != rec->end() && r->is_array() && !r->empty()) {
    for (const auto& w : *r) {
      if (w.is_string()) out.push_back(w);
    }
    if (!out.empty()) return out;
  }
  if (auto r = rec->find("race");
      r != rec->end() && r->is_string() && !r->get_ref<const std::string&>().empty()) {
    out.push_back(*r);
  }
  return out;
}

double win_impact(const std::unordered_map<std::string, double>& table, const std::string& n) {
  auto it = table.find(n);
  // A name missing from the table counts as 0, which for a spell means the grade "bad".
  return it == table.end() ? 0.0 : it->second;
}

}  // namespace

// Each key is present for every slot, and values that are not set become null, so an empty slot
// has the same shape as a filled one.
Json ShopSlot::to_json() const {
  auto opt_text = [](const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); };
  return Json{{"slot", slot},
              {"name", opt_text(name)},
              {"grade", opt_text(grade)},
              {"rank", rank ? Json(*rank) : Json(nullptr)},
              {"is_spell", is_spell},
              {"triple_ready", triple_ready},
              {"score", score ? Json(*score) : Json(nullptr)},
              {"cc_target", cc_target},
              {"races", names_json(races)},
              {"total_copies", total_copies ? Json(*total_copies) : Json(nullptr)},
              {"held_copies", held_copies},
              {"remaining_copies", remaining_copies ? Json(*remaining_copies) : Json(nullptr)}};
}

// Pairs a system's tag with the tribe it strengthens. The first name is looked for among card
// tags, the second among the density's keys.
const std::vector<std::pair<std::string, std::string>>& type_b_systems() {
  static const std::vector<std::pair<std::string, std::string>> t = {
      {"blood_gems", "quilboar"}, {"spellcraft", "naga"}, {"demon_fodder", "demon"}};
  return t;
}

// `gap` is the tavern tier minus the card's tier. Cards at or above the tavern tier lose nothing;
// a gap of 3 costs 30 and a gap of 5 or more costs 45. The two checks also keep the table index
// within 1 to 4.
int _bp_tier_penalty(long long gap) {
  static const int kPenalty[] = {0, -5, -15, -30, -40};  // _BP_TIER_PENALTY
  if (gap <= 0) return 0;
  if (gap >= 5) return bp_tier_cap;
  return kPenalty[gap];
}

// A name in both tables counts as a minion, and so does a name in neither, so unknown cards take
// the minion path in build_shop_grid.
bool _is_spell_name(const OverlayTables& t, const std::string& name) {
  return t.meta_spells.count(name) > 0 && t.meta_minions.count(name) == 0;
}

// Adds points to the grade's base. Take a core card (100) of tier 2 at tavern tier 5 (-30), tagged
// quilboar and blood_gems, with blood_gems active and only quilboar in the density, at 0.5. The
// density rises to 0.75 and adds 6, the active system adds 20, and the score is 96.
std::pair<std::string, double> _compute_bp_score(const OverlayContext& ctx,
                                                 const std::string& card_name,
                                                 const std::optional<std::string>& best_comp_name,
                                                 const hs_log_reader::MatchSnapshot& snapshot,
                                                 const std::vector<std::string>& /*board_names*/,
                                                 const se::Density& density,
                                                 const std::vector<std::string>& active_type_b) {
  std::string grade =
      best_comp_name ? ctx.grader.classify_card_for_comp(card_name, *best_comp_name) : "fill";
  double score = grade_base(grade);

  const int64_t tavern = snapshot.tavern_tier;
  // A tavern tier of 0 applies no penalty, and neither does a card without a record or a usable
  // tier.
  if (tavern != 0) {
    if (const auto* rec = card_record(ctx, card_name)) {
      if (auto tier = record_tier(*rec)) score += _bp_tier_penalty(tavern - *tier);
    }
  }

  // The boost is applied to a copy, because the payoff checks further down read the density as it
  // was given.
  se::Density adjusted = density;
  for (const auto& [system, tribe] : type_b_systems()) {
    if (!has_tag(active_type_b, system.c_str())) continue;
    auto it = adjusted.find(tribe);
    if (it != adjusted.end()) it->second *= bp_type_b_mult;
  }

  const auto& tags = card_tags(ctx, card_name);
  for (const auto& tag : tags) {
    auto it = adjusted.find(tag);
    // Each tag of the card found in the density adds its own share, so a card with several
    // matching tags collects several times.
    if (it != adjusted.end()) score += bp_density_weight * it->second;
  }
  for (const auto& tag : tags) {
    bool system = std::any_of(type_b_systems().begin(), type_b_systems().end(),
                              [&](const auto& s) { return s.first == tag; });
    // Separate from the density boost above: this goes to cards that carry the active system's own
    // tag, whatever their tribe.
    if (system && has_tag(active_type_b, tag.c_str())) score += bp_type_b_bonus;
  }
  // It is enough that the density has a "magnetic" entry; its size does not matter here.
  if (has_tag(tags, "magnetic") && density.count("magnetic")) score += bp_payoff_magnetic;
  if (has_tag(tags, "scaling") || has_tag(tags, "engine")) {
    auto it = density.find("scaling");
    // Needs a scaling density strictly above 0.5; exactly 0.5 earns nothing. A card with both tags
    // gets the bonus once.
    if (it != density.end() && it->second > 0.5) score += bp_payoff_scaling;
  }
  return {grade, score};
}

std::string _trace_quote(const std::string& text) {
  if (text.find('\'') != std::string::npos && text.find('"') == std::string::npos) {
    return "\"" + text + "\"";
  }
  std::string out = "'";
  for (char c : text) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + "'";
}

// One heading with the selected tribe, then a line for each named slot showing its races and
// whether the card database has it. A card that is neither in the database nor a spell gets an
// extra line, since its empty races then come from a missing record.
std::vector<std::string> _tribe_trace_lines(const OverlayContext& ctx,
                                            const std::vector<ShopSlot>& slots,
                                            const std::optional<std::string>& selected_tribe) {
  std::vector<std::string> lines;
  lines.push_back("===== TU snapshot selected_tribe=" +
                  (selected_tribe ? _trace_quote(*selected_tribe) : std::string("None")) +
                  " =====");
  for (const auto& s : slots) {
    if (!s.name) continue;
    std::string races = "[";
    for (size_t i = 0; i < s.races.size(); ++i) {
      if (i) races += ", ";
      races += _trace_quote(s.races[i]);
    }
    races += "]";
    bool found = card_record(ctx, *s.name) != nullptr;
    lines.push_back("  shop card " + _trace_quote(*s.name) + " -> races=" + races +
                    " (found_in_CARD_DB=" + (found ? "True" : "False") +
                    ", is_spell=" + (s.is_spell ? "True" : "False") + ")");
    if (!found && !s.is_spell) {
      lines.push_back(
          "    ^ not found, and not classified as a spell either \xE2\x80\x94 genuinely missing "
          "from bg_card_data.json");
    }
  }
  return lines;
}

namespace {

// Writes the trace only when the set of shop cards, their races or the selected tribe differ from
// the last time, so repeated builds of the same shop add nothing to the file.
void write_trace(const OverlayContext& ctx, const std::vector<ShopSlot>& slots) {
  try {
    auto selected = ctx.user.selected_tribe();
    std::vector<std::pair<std::string, std::vector<std::string>>> pairs;
    for (const auto& s : slots) {
      if (s.name) pairs.emplace_back(*s.name, s.races);
    }
    // Sorting makes the signature independent of slot order: the same cards in other slots count
    // as unchanged.
    std::sort(pairs.begin(), pairs.end());
    Json sig_doc{{"cards", pairs}, {"tribe", selected ? Json(*selected) : Json()}};
    std::string sig = common::json_dump(sig_doc);
    // Held through comparison, update and writing, so two builds at once cannot both write the
    // same snapshot.
    std::lock_guard lock(ctx.trace.mu);
    if (ctx.trace._last_tu_debug_sig == sig) return;
    ctx.trace._last_tu_debug_sig = sig;
    // With no file set, the signature is still remembered but nothing is written.
    if (ctx.trace.file.empty()) return;
    common::append_diag_lines(ctx.trace.file, _tribe_trace_lines(ctx, slots, selected),
                              common::kDiagFileCap);
  } catch (const std::exception& e) {
    // The trace is a diagnosis aid; it never affects the grid.
    report_contained("the shop-tribe trace", e);
  }
}

}  // namespace

// Fills the slots in the order of the shop names, then ranks them, then marks those that would
// complete a triple. Board-wide facts such as density, active systems and lock targets are worked
// out once, before the slots.
std::vector<ShopSlot> build_shop_grid(const OverlayContext& ctx,
                                      const std::vector<std::string>& shop_names,
                                      const std::optional<std::string>& best_comp_name,
                                      const hs_log_reader::MatchSnapshot& snapshot) {
  std::vector<ShopSlot> slots(kShopSlots);
  // Slots beyond the shop's cards keep only their index, so the result has kShopSlots entries
  // whatever the shop holds.
  for (int i = 0; i < kShopSlots; ++i) slots[i].slot = i;

  const std::vector<CardRef> board = board_refs(snapshot);
  std::vector<std::string> board_names;
  for (const auto& c : board) {
    // A card named alone counts as written, an empty name only then.
    if (!c.live || !c.name.empty()) board_names.push_back(c.name);
  }
  se::Density density;
  try {
    density = se::calculate_density(ctx.engine, board_names);
  } catch (const std::exception& e) {
    report_contained("the board's tag density", e);
    // An empty density only removes the tag points and payoffs, so the cards can still be scored.
    density.clear();
  }
  std::vector<std::string> active_type_b;
  for (const auto& [system, tribe] : type_b_systems()) {
    for (const auto& n : board_names) {
      if (has_tag(card_tags(ctx, n), system.c_str())) {
        active_type_b.push_back(system);
        // One board card with the tag is enough, and stopping there keeps each system in the list
        // once.
        break;
      }
    }
  }

  // Names beyond the last slot are ignored.
  const size_t n_shop = std::min<size_t>(shop_names.size(), kShopSlots);
  std::set<std::string> lock_targets;
  if (auto lock = ctx.user.comp_lock()) {
    const auto& crit = se::CRITICAL_SUPPORT_BY_COMP();
    // Copied, because the core cards of this shop are added to the set below and the shared table
    // must stay as it is.
    if (auto it = crit.find(*lock); it != crit.end()) lock_targets = it->second;
    for (size_t i = 0; i < n_shop; ++i) {
      try {
        // Graded against the locked composition, which can differ from the best one used for the
        // score. A card that cannot be graded is reported and the others go on.
        if (ctx.grader.classify_card_for_comp(shop_names[i], *lock) == "core") {
          lock_targets.insert(shop_names[i]);
        }
      } catch (const std::exception& e) {
        report_contained("grading a shop card for the locked composition", e);
      }
    }
  }

  const auto& depletion = snapshot.pool_depletion;
  const Json& copies = member(ctx.tables.shop_prob_db, "copies_per_card");
  for (size_t i = 0; i < n_shop; ++i) {
    const std::string& name = shop_names[i];
    ShopSlot& s = slots[i];
    if (_is_spell_name(ctx.tables, name)) {
      double wi = win_impact(ctx.tables.meta_spells, name);
      // An impact of exactly 0, which includes a table entry of 0, is "bad".
      s.grade = wi > 0 ? "good" : "bad";
      s.is_spell = true;
      s.score = wi;
    } else {
      try {
        auto [g, sc] = _compute_bp_score(ctx, name, best_comp_name, snapshot, board_names, density,
                                         active_type_b);
        s.grade = g;
        s.score = sc;
      } catch (const std::exception& e) {
        report_contained("the buy score", e);
        s.grade = best_comp_name ? ctx.grader.classify_card_for_comp(name, *best_comp_name)
                                 : std::string("fill");
        // The fallback score is the card's win impact, which is on a different scale from the
        // points of _compute_bp_score.
        s.score = win_impact(ctx.tables.meta_minions, name);
      }
    }
    s.name = name;
    s.cc_target = lock_targets.count(name) > 0;
    const nlohmann::json* rec = card_record(ctx, name);
    s.races = record_races(rec);
    if (rec) {
      auto t = rec->find("tier");
      std::optional<long long> tier = t == rec->end() ? std::nullopt : whole_number(Json(*t));
      if (tier) {
        // The copy table is keyed by the tier as text, such as "3". Without a whole number there,
        // total_copies stays unset and so does remaining_copies.
        const Json& c = member(copies, std::to_string(*tier).c_str());
        if (auto w = whole_number(c)) s.total_copies = *w;
      }
    }
    for (const auto& [card, held] : depletion) {
      if (card == name) s.held_copies = held;  // a name given twice: the last count holds
    }
    if (s.total_copies)
      s.remaining_copies = std::max<long long>(0, *s.total_copies - s.held_copies);
  }

  // Runs after names, races and spell flags are set. The ranks are not part of the trace, so they
  // can follow.
  write_trace(ctx, slots);

  std::vector<ShopSlot*> ranked;
  for (auto& s : slots) {
    // Spells and "fill" cards get no rank. This filter also guarantees that the comparison below
    // finds an order for both grades.
    if (!s.is_spell && s.grade && grade_tier_order(*s.grade)) ranked.push_back(&s);
  }
  // Grade comes before score: a core card at 70 ranks ahead of a support card at 90. Equal scores
  // go by the lower slot, so the ranks do not shift between builds of the same shop.
  std::stable_sort(ranked.begin(), ranked.end(), [](const ShopSlot* a, const ShopSlot* b) {
    int ga = *grade_tier_order(*a->grade), gb = *grade_tier_order(*b->grade);
    if (ga != gb) return ga < gb;
    double sa = a->score.value_or(0), sb = b->score.value_or(0);
    if (sa != sb) return sa > sb;
    return a->slot < b->slot;
  });
  // Ranks start at 1 and run without gaps. The pointers refer into `slots`, which must not be
  // resized while they are in use.
  for (size_t i = 0; i < ranked.size(); ++i) ranked[i]->rank = static_cast<int>(i) + 1;

  // Copies a triple needs: live cards (a card named alone says nothing of being golden) that are
  // not golden.
  std::map<std::string, int> plain_copies;
  const std::vector<CardRef> hand = hand_refs(snapshot);
  for (const auto* zone : {&board, &hand}) {
    for (const auto& c : *zone) {
      // A live card that does not say whether it is golden counts as a plain copy.
      if (!c.live || c.name.empty() || c.live->golden.value_or(false)) continue;
      ++plain_copies[c.name];
    }
  }
  for (auto& s : slots) {
    if (s.name && !s.is_spell) {
      auto it = plain_copies.find(*s.name);
      // Exactly two plain copies on board and in hand together, so that buying this one makes
      // three. One copy or three leaves the flag false.
      s.triple_ready = it != plain_copies.end() && it->second == 2;
    }
  }
  return slots;
}

}  // namespace bg_overlay
