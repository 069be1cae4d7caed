// Building the offer alerts from the snapshot's offers and the overlay's offer tables.
#include "bg_overlay/offers.h"

#include <algorithm>
#include <set>

#include "common/text.h"

namespace bg_overlay {

namespace {

// Collects the offers worth pointing out from trinkets, timewarps, buddies and shop spells, in
// that order, each with a reason text. The board is first reduced to its tribes and keywords,
// which spells are matched against; trinkets and timewarps are matched against the best
// composition instead. Lookups go through readers that give null or empty text for missing
// members, so incomplete records need no special handling. A last pass compares costs with the
// player's gold and raises the alert if at least one item is affordable.
Json or_null(const Json& v) { return v.is_null() ? Json(nullptr) : v; }

std::string text_member(const Json& rec, const char* key) {
  const Json& v = member(rec, key);
  return v.is_string() ? v.get<std::string>() : std::string();
}

// Without a composition nothing is favoured, even if a record lists an empty name.
bool favours(const Json& rec, const std::string& comp) {
  if (comp.empty()) return false;
  auto fav = text_list(member(rec, "favored_comps"));
  return std::find(fav.begin(), fav.end(), comp) != fav.end();
}

// A missing or non-numeric cost counts as payable. With 3 gold, a cost of 3 passes and 4 doesn't.
bool can_pay(const Json& cost, long long gold) {
  if (cost.is_null()) return true;
  if (!cost.is_number()) return true;
  return static_cast<double>(gold) >= cost.get<double>();
}

}  // namespace

Json OfferItem::to_json() const {
  return Json{{"kind", kind},     {"name", name},       {"detail", detail},
              {"impact", impact}, {"favored", favored}, {"why", why},
              {"tier", tier},     {"cost", cost},       {"affordable", affordable}};
}

Json Offers::to_json() const {
  Json a = Json::array();
  for (const auto& i : items) a.push_back(i.to_json());
  return Json{{"items", a}, {"alert", alert}};
}

Offers _build_stt(const OverlayContext& ctx, const hs_log_reader::MatchSnapshot& snapshot,
                  const std::vector<std::string>& shop_names,
                  const std::optional<std::string>& best_comp_name,
                  const std::vector<std::string>& /*active_tribes*/, const GradedBoard& board) {
  const OverlayTables& t = ctx.tables;
  const long long gold = snapshot.gold;
  const std::string comp = best_comp_name.value_or("");

  // Board tribes keep the spelling they have on the board; matching is in lower case.
  std::vector<std::string> board_tribes;
  // Keeps first-seen order without duplicates; the order matters because the first tribe found in
  // a spell's text supplies its reason.
  auto add_tribe = [&](const std::string& w) {
    if (!w.empty() &&
        std::find(board_tribes.begin(), board_tribes.end(), w) == board_tribes.end()) {
      board_tribes.push_back(w);
    }
  };
  std::set<std::string> keywords;
  // Stands in for cards without live data and sets no keywords of its own. It is static so the
  // reference below stays valid without copying a card.
  static const hs_log_reader::LiveCard kNamedAlone;
  for (const auto& entry : board) {
    const hs_log_reader::LiveCard& live = entry.card.live ? *entry.card.live : kNamedAlone;
    auto it = t.name_to_tribes.find(entry.card.name);
    if (it != t.name_to_tribes.end()) {
      for (const auto& w : it->second) add_tribe(w);
    }
    for (const auto& w : live.tribes) add_tribe(w);
    if (live.stats.divine_shield) keywords.insert("divine_shield");
    if (live.stats.taunt) keywords.insert("taunt");
    // Reborn minions count towards the deathrattle keyword too.
    if (live.stats.reborn || live.deathrattle) keywords.insert("deathrattle");
    if (live.battlecry) keywords.insert("battlecry");
  }

  Offers out;
  // The active trinkets replace the other list when there are any; the two are not merged.
  const std::vector<std::string>& trinkets =
      snapshot.active_trinkets.empty() ? snapshot.trinkets : snapshot.active_trinkets;
  for (const auto& name : trinkets) {
    const Json& rec = member(t.trinket_db, name.c_str());
    if (!rec.is_object()) continue;
    std::string impact = common::to_upper_ascii(text_member(rec, "impact"));
    bool match = favours(rec, comp);
    // A trinket needs high impact or a favoured composition. With both, and a composition named X,
    // the reason reads "high impact, favors X".
    if (impact != "HIGH" && !match) continue;
    std::string why;
    if (impact == "HIGH") why = "high impact";
    if (match) why += (why.empty() ? "" : ", ") + std::string("favors ") + comp;
    Json tier = member(rec, "tier");
    out.items.push_back({"trinket", name, text_member(rec, "text"),
                         impact.empty() ? "MEDIUM" : impact, match, why,
                         tier.is_null() ? Json("") : tier, or_null(member(rec, "cost"))});
  }
  for (const auto& name : snapshot.timewarp_offer) {
    const Json& rec = member(t.timewarp_db, name.c_str());
    // Favouring the composition is required here, so no timewarp is listed while the composition
    // is unknown.
    if (!rec.is_object() || !favours(rec, comp)) continue;
    out.items.push_back({"timewarp", name, text_member(rec, "text"), "HIGH", true, "favors " + comp,
                         "", or_null(member(rec, "cost"))});
  }
  for (const auto& name : snapshot.buddy_offer) {
    const Json& rec = member(t.buddy_db, name.c_str());
    // A buddy is listed even without a table record; its detail text is then empty.
    out.items.push_back(
        {"buddy", name, text_member(rec, "text"), "HIGH", true, "your buddy", "", 0, true});
  }
  static const std::pair<const char*, const char*> kKeywordPhrases[] = {
      {"divine shield", "Divine Shield"},
      {"taunt", "Taunt"},
      {"deathrattle", "Deathrattle"},
      {"battlecry", "Battlecry"}};
  for (const auto& name : shop_names) {
    const Json& rec = member(t.tavern_spell_db, name.c_str());
    if (!rec.is_object()) continue;
    std::string text = common::to_lower_ascii(text_member(rec, "text"));
    std::string why;
    for (const auto& tribe : board_tribes) {
      // This is a substring test on lower-case text, so the tribe may also match inside a longer
      // word.
      if (text.find(common::to_lower_ascii(tribe)) != std::string::npos) {
        why = tribe + " synergy";
        break;
      }
    }
    // Keywords are consulted only when no tribe matched, so a spell naming both gets the tribe as
    // its reason.
    if (why.empty()) {
      for (const auto& [phrase, label] : kKeywordPhrases) {
        std::string key = phrase;
        // The text has spaces where the keyword set has underscores: "divine shield" is searched
        // in the text and "divine_shield" in the set.
        std::replace(key.begin(), key.end(), ' ', '_');
        if (text.find(phrase) != std::string::npos && keywords.count(key)) {
          why = std::string(label) + " synergy";
          break;
        }
      }
    }
    if (why.empty()) continue;
    out.items.push_back({"spell", name, text_member(rec, "text"), "MEDIUM", false, why, "",
                         or_null(member(rec, "cost"))});
  }
  for (auto& item : out.items) {
    // Buddies keep the affordable flag they were given, so one buddy on offer is enough to raise
    // the alert whatever the gold.
    if (item.kind != "buddy") item.affordable = can_pay(item.cost, gold);
    out.alert = out.alert || item.affordable;
  }
  return out;
}

}  // namespace bg_overlay
