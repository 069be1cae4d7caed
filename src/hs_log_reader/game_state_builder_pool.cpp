// Pool tracking: copies held by the players, and minions taken through discover-style picks.
#include <algorithm>
#include <unordered_map>

#include "common/diag.h"
#include "common/text.h"
#include "hs_log_reader/card_identity.h"
#include "hs_log_reader/diag_format.h"
#include "hs_log_reader/game_state_builder.h"
#include "hs_log_reader/tag_math.h"

namespace hs_log_reader {

namespace df = diag_format;

namespace {

// An enchantment's id ends in "e" and nothing but digits after it.
bool enchantment_cardid(std::string_view c) {
  // Trailing digits are dropped and the character left at the end is judged: "X_12e3" shrinks to
  // "X_12e" and matches, while "X_12" shrinks to "X_" and does not. An empty or all-digit id runs
  // i down to 0 and gives false.
  size_t i = c.size();
  while (i > 0 && c[i - 1] >= '0' && c[i - 1] <= '9') --i;
  return i > 0 && c[i - 1] == 'e';
}

bool not_a_pool_minion(std::string_view c) {
  // The id must pass the minion test and not be an enchantment's; the loop below then refuses ids
  // that carry one of the marker parts anywhere in them.
  if (!_is_bg_minion_cardid(c) || enchantment_cardid(c)) return true;
  for (std::string_view part :
       {"_HERO_", "_Trinket_", "_Button_", "_MagicItem_", "_MidGameEffect_"}) {
    if (c.find(part) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

std::vector<PoolPull> GameStateBuilder::_scan_discover_pool_pulls(int64_t friendly_pid) {
  for (const auto& e : registry.entities()) {
    // The cheap tests first; the memory of pulls already counted is a tree.
    if (!in_zone(e, "HAND") || !e.player || *e.player != friendly_pid) continue;
    // Either tag is enough. When both are set, the pull is recorded as "dark_gift".
    bool dark_gift = e.tags.value(kHAS_DARK_GIFT) == "1";
    if (!dark_gift && e.tags.value(kWAS_DISCOVER_OPTION) != "1") continue;
    // A picked card can stay in hand through many scans, so its entity id is remembered and it is
    // recorded once. A second copy of the same card has another entity id and counts as another
    // pull.
    if (_discover_pull_seen_ids.contains(e.id)) continue;
    _discover_pull_seen_ids.insert(e.id);
    _discover_pool_pulls.push_back({_resolve_card_name(ref(), e, &registry), e.card_id.value_or(""),
                                    e.id, dark_gift ? "dark_gift" : "discover"});
  }
  // Returns a copy of the pulls gathered over all scans so far, not just those this call found.
  return _discover_pool_pulls;
}

OrderedTextMap<int64_t> GameStateBuilder::_scan_pool_depletion() {
  EntityRegistry& r = registry;
  const std::optional<int64_t> b = r.cached_bartender_pid;
  OrderedTextMap<int64_t> out;
  // Maps a name to its position in out, so a repeat is found without searching the list and out
  // keeps the order in which names first appeared.
  std::unordered_map<std::string, size_t> index;
  // Each entity ends in exactly one of the last four counters, so together they add up to total. A
  // new filter needs its own counter to keep that true.
  int64_t total = 0, wrong_zone = 0, bartender = 0, not_minion = 0, counted = 0;
  const bool trace = tracer_->traces_depletion();
  std::vector<std::string> samples;
  for (const auto& e : r.entities()) {
    ++total;
    if (!in_zone(e, "HAND") && !in_zone(e, "PLAY")) {
      ++wrong_zone;
      continue;
    }
    // With no bartender id cached, this filter does nothing and the tavern's minions are counted
    // with the players'.
    if (b && e.player && *e.player == *b) {
      ++bartender;
      continue;
    }
    std::string_view c = e.card_id ? std::string_view(*e.card_id) : std::string_view();
    if (not_a_pool_minion(c)) {
      ++not_minion;
      continue;
    }
    const std::string& name = _resolve_card_name_ref(ref(), e, &r);
    // out.size() is the position the name will take if it is new, so the append must follow at
    // once. Three entities named A, B, A give A the index 0 and a count of 2. Different card ids
    // that resolve to one name share a count.
    auto [it, fresh] = index.try_emplace(name, out.size());
    if (fresh) {
      out.emplace_back(name, 1);
    } else {
      ++out[it->second].second;
    }
    ++counted;
    // At most 15 samples are kept, and they are built only when tracing is on.
    if (trace && samples.size() < 15) {
      samples.push_back("  counted: " + df::q(name) + " cid=" + std::string(c) + " zone=" +
                        *e.zone + " pid=" + df::opt_int(e.player) + " eid=" + std::to_string(e.id));
    }
  }
  if (trace) {
    tracer_->pool_depletion(
        r, {total, wrong_zone, bartender, not_minion, counted, b, out.size(), std::move(samples)});
  }
  return out;
}

std::optional<ActiveDiscover> detect_active_discover(const EntityRegistry& r,
                                                     const ReferenceData& ref) {
  // Both ways of finding a discover depend on knowing the friendly player.
  if (!r.friendly_player_id) return std::nullopt;
  ActiveDiscover out;
  // The game's own announcement of an open choice comes first: the offered cards often sit at
  // position 0 until one is picked. The hero pick (MULLIGAN) is not a discover.
  if (r.open_choice && r.open_choice->choice_type == "GENERAL" && r.friendly_name &&
      r.open_choice->player == *r.friendly_name) {
    int64_t pos = 0;
    for (int64_t eid : r.open_choice->entity_ids) {
      // The position advances before an offer can be skipped, so it matches the announced order:
      // if the second of three ids is unknown, the others keep positions 1 and 3.
      ++pos;
      const EntityRecord* e = r.get_entity_by_id(eid);
      if (!e) continue;
      std::string name = _resolve_card_name(ref, *e, &r);
      if (name.empty()) continue;
      out.choices.push_back({name, e->card_id.value_or(""), e->id, pos});
    }
  }
  // The fallback runs when there was no fitting announcement, and also when none of its entities
  // could be named.
  if (out.choices.empty()) {
    for (const auto& e : r.entities()) {
      if (!e.player || *e.player != *r.friendly_player_id || !in_zone(e, "SETASIDE")) {
        continue;
      }
      if (!e.zone_pos || *e.zone_pos < 1 || *e.zone_pos > 4) continue;
      std::string_view c = e.card_id ? std::string_view(*e.card_id) : std::string_view();
      if (c.empty() || _is_ui_card(c) || _is_hero_card(ref, c) || is_pending_reward_cardid(c)) {
        continue;
      }
      std::string name = _resolve_card_name(ref, e, &r);
      if (name.empty()) continue;
      out.choices.push_back({name, std::string(c), e.id, *e.zone_pos});
    }
    // Guessing from set-aside cards needs two to four candidates to count as a discover. An
    // announced choice skips this check, so even a single named offer is accepted there.
    if (out.choices.size() < 2 || out.choices.size() > 4) return std::nullopt;
    // The registry's order is not the offer order, so the cards are sorted by position; equal
    // positions keep the registry's order.
    std::stable_sort(out.choices.begin(), out.choices.end(),
                     [](const auto& a, const auto& b) { return a.zone_pos < b.zone_pos; });
  }
  int64_t turn_tag = 0;
  if (const std::string* t = r.game_tags.get(kTURN)) turn_tag = common::read_int_or(*t, 0);
  // The higher of the tag and the high-water mark is used, so a missing or unreadable tag cannot
  // pull the turn below one already reached. With neither above 0 the turn is 0.
  int64_t g = std::max(turn_tag, r.turn_high_water);
  out.turn = g > 0 ? tag_math::half_up(g) : 0;
  return out;
}

std::vector<PendingReward> detect_pending_discover(const EntityRegistry& r, const ReferenceData&) {
  std::vector<PendingReward> out;
  if (!r.friendly_player_id) return out;
  for (const auto& e : r.entities()) {
    if (!e.player || *e.player != *r.friendly_player_id || !in_zone(e, "HAND")) continue;
    if (!e.card_id || e.card_id->empty() || !is_pending_reward_cardid(*e.card_id)) continue;
    // A reward whose entity has no name yet is still listed, under a fixed label.
    out.push_back({e.name && !e.name->empty() ? *e.name : "Triple Reward", *e.card_id, e.zone_pos});
  }
  return out;
}

DiscoverEvent detect_discover_event(const EntityRegistry& r, const ReferenceData& ref) {
  DiscoverEvent ev;
  // An open choice hides any rewards waiting in hand: those are looked for only when no choice is
  // active. With neither, the event keeps its default status.
  if (auto active = detect_active_discover(r, ref)) {
    ev.status = "active";
    ev.choices = std::move(active->choices);
    ev.turn = active->turn;
    return ev;
  }
  auto pending = detect_pending_discover(r, ref);
  if (!pending.empty()) {
    ev.status = "pending";
    ev.pending = std::move(pending);
  }
  return ev;
}

}  // namespace hs_log_reader
