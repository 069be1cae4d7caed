// The friendly board and hand, the bartender and the shop latch, trinkets, buddies and
// Timewarp offers.
#include <algorithm>
#include <map>

#include "common/console.h"
#include "common/diag.h"
#include "common/text.h"
#include "hs_log_reader/card_identity.h"
#include "hs_log_reader/diag_format.h"
#include "hs_log_reader/game_state_builder.h"

namespace hs_log_reader {

namespace df = diag_format;

namespace {

// Gives the name lookup in _offers an lvalue for its last case, so that all three choices are
// strings that outlive the expression and the reference binds without a copy.
const std::string kNoText;

bool zone_is(const EntityRecord& e, std::string_view z) { return in_zone(e, z); }
// The view borrows the record's own string and must not outlive it; a record without a card id
// gives an empty view, so callers can test prefixes and substrings without a null check.
std::string_view cid_of(const EntityRecord& e) {
  return e.card_id ? std::string_view(*e.card_id) : std::string_view();
}
// The bartender keeps the tavern's offers on its board and, in older games, in its hand.
bool offer_zone(const EntityRecord& e) {
  // A card in play with no position, or at 0, is not an offer. Passing this test while in PLAY
  // therefore guarantees that zone_pos holds a value, which _scan_shop_for_pid relies on when it
  // dereferences it.
  return zone_is(e, "HAND") || (zone_is(e, "PLAY") && e.zone_pos && *e.zone_pos > 0);
}

}  // namespace

// Needs s.mode, so the game type must be settled first. Position 0 disqualifies a card from the
// board but not from the hand.
void GameStateBuilder::_board_and_hand(MatchSnapshot& s, const Pass& p) {
  EntityRegistry& r = registry;
  std::vector<const EntityRecord*> board;
  for (const EntityRecord* e : r.all_in_zone_for_player("PLAY", p.friendly_pid)) {
    if (!e->zone_pos || *e->zone_pos == 0) continue;  // before the card tests: most are at 0
    std::string_view c = cid_of(*e);
    if (_is_ui_entity(*e) || _is_hero_card(ref(), c)) continue;
    board.push_back(e);
  }
  // The filter above leaves only records with a position, so the comparison may dereference both.
  // Cards at equal positions keep the order in which the registry listed them.
  std::stable_sort(board.begin(), board.end(), [](const EntityRecord* a, const EntityRecord* b) {
    return *a->zone_pos < *b->zone_pos;
  });
  for (const EntityRecord* e : board) {
    s.board.push_back({_resolve_card_name(ref(), *e, &r), _extract_minion_stats(*e)});
  }
  for (const EntityRecord* e : r.all_in_zone_for_player("HAND", p.friendly_pid)) {
    std::string_view c = cid_of(*e);
    if (_is_ui_entity(*e) || _is_hero_card(ref(), c) || is_pending_reward_cardid(c)) continue;
    s.hand.push_back({_resolve_card_name(ref(), *e, &r), _extract_minion_stats(*e)});
  }
  if (s.mode == "duos") tracer_->duos_board(_trace(s, p));
}

// Must run before _shop, which scans the player id found here. With no bartender in play the last
// one seen is used again; if none was ever seen the id stays empty and _shop has only its
// fallback.
void GameStateBuilder::_bartender(Pass& p) {
  EntityRegistry& r = registry;
  for (const auto& e : r.entities()) {
    if (is_bartender_cardid(cid_of(e)) && zone_is(e, "PLAY")) {
      r.cached_bartender_pid = e.player;
      p.bartender_pid = e.player;
      return;
    }
  }
  p.bartender_pid = r.cached_bartender_pid;
}

bool GameStateBuilder::_passes_shop_filters(const EntityRecord& e) const {
  std::string_view c = cid_of(e);
  if (_is_ui_card(c) || _is_hero_card(ref(), c) || is_bartender_cardid(c)) return false;
  const TagMap& t = e.tags;
  if (t.value(kCOIN_CARD) == "1") return false;
  bool passable = t.value(kBACON_DUO_PASSABLE) == "1";
  // A spell school without an attack tag marks a spell, which _is_tavern_spell handles instead. A
  // passable Duos card is let through here and accepted further down even without attack.
  if (t.has(kSPELL_SCHOOL) && !t.has(kATK) && !passable) return false;
  if (c.starts_with("BG28_8")) return false;
  if (t.has(kATK)) return true;
  if (passable) return true;
  return t.has(kBACON_TRIPLED_BASE_MINION_ID) || t.has(kBACON_TRIPLE_UPGRADE_MINION_ID);
}

// Decides both whether a board card that fails the shop filters is latched and which latched names
// are listed as spells too. The card type is tested before the passable tag, so a passable
// BATTLEGROUND_SPELL still counts as a spell.
bool GameStateBuilder::_is_tavern_spell(const EntityRecord& e) const {
  std::string_view c = cid_of(e);
  if (_is_ui_card(c) || _is_hero_card(ref(), c) || is_bartender_cardid(c)) return false;
  const TagMap& t = e.tags;
  if (t.value(kCOIN_CARD) == "1" || c.starts_with("BG28_8")) return false;
  if (t.value(kCARDTYPE) == "BATTLEGROUND_SPELL") return true;
  return t.has(kSPELL_SCHOOL) && !t.has(kATK) && t.value(kBACON_DUO_PASSABLE) != "1";
}

// Works in two steps: offers visible now are added to the latch, then the result is rebuilt from
// the whole latch, which is how a bought card stays listed after leaving the bartender.
GameStateBuilder::ShopScan GameStateBuilder::_scan_shop_for_pid(int64_t pid, const Pass& p,
                                                                bool trace) {
  EntityRegistry& r = registry;
  // Limits only the offers in a hand. At tier 3 the cap is 4, so hand ids 10 to 15 lose 10 and 11
  // and keep 12 to 15.
  int64_t cap = p.tier != 0 ? shop_size(p.tier) : 7;
  int64_t seen = 0;
  for (const auto& e : r.entities()) {
    if (!e.player || *e.player != pid || !offer_zone(e)) continue;
    bool on_board = zone_is(e, "PLAY");
    // Spells are offered on the bartender's board only; its hand holds minions in older games.
    if (!_passes_shop_filters(e) && !(on_board && _is_tavern_spell(e))) continue;
    r.shop_latch_seen[e.id] = _resolve_card_name(ref(), e, &r);
    _offer_pos[e.id] = on_board ? *e.zone_pos : 0;
    ++seen;
  }
  // The board's offers, every one of them, by position, with the bought ones where they stood;
  // offers in a hand by entity id, the newest up to the tier's shop size, since the log leaves
  // offers of earlier rolls behind in the bartender's hand. A board offer that went anywhere
  // but to the friendly player was rolled away.
  std::vector<std::pair<int64_t, int64_t>> board;  // position, id
  std::vector<int64_t> hand;                       // ids, ascending
  for (const auto& [id, name] : r.shop_latch_seen) {
    // Looks before indexing, because indexing alone would insert a 0 entry for an unknown id.
    int64_t pos = _offer_pos.contains(id) ? _offer_pos[id] : 0;
    const EntityRecord* e = r.get_entity_by_id(id);
    bool offered = e && e->player && *e->player == pid && zone_is(*e, "PLAY") && e->zone_pos &&
                   *e->zone_pos > 0;
    bool bought = e && e->player && *e->player == p.friendly_pid;
    if (offered) {
      board.emplace_back(*e->zone_pos, id);
    } else if (pos > 0) {
      if (bought) board.emplace_back(pos, id);
    } else {
      hand.push_back(id);
    }
  }
  // Pairs compare by position, then id. If id 40 was bought from position 2 and id 41 has since
  // moved to 2, both are listed, 40 first.
  std::stable_sort(board.begin(), board.end());
  if (static_cast<int64_t>(hand.size()) > cap) {
    hand.erase(hand.begin(), hand.end() - cap);
  }
  ShopScan out;
  auto add = [&](int64_t id) {
    const std::string& name = r.shop_latch_seen[id];
    out.names.push_back(name);
    const EntityRecord* e = r.get_entity_by_id(id);
    // Spell names go into both lists. A latched id whose entity is gone keeps its name but is not
    // listed as a spell.
    if (e && _is_tavern_spell(*e)) out.spells.push_back(name);
  };
  for (const auto& [pos, id] : board) add(id);
  for (int64_t id : hand) add(id);
  // Positions are kept only for what the latch still holds.
  std::erase_if(_offer_pos, [&](const auto& kv) { return !r.shop_latch_seen.contains(kv.first); });
  if (trace) tracer_->shop_scan(pid, seen, r.shop_latch_seen.size(), cap, out.names);
  return out;
}

// The fallback scan runs even when the bartender's scan found offers, and so also updates the
// latch; its result is used only if the first one is empty.
void GameStateBuilder::_shop(MatchSnapshot& s, const Pass& p) {
  EntityRegistry& r = registry;
  bool trace = tracer_->traces_shop();
  ShopScan shop;
  if (p.bartender_pid) shop = _scan_shop_for_pid(*p.bartender_pid, p, trace);
  // Fallback: the other player holding the most offer-like cards.
  std::vector<std::pair<int64_t, int64_t>> counts;  // pid, count; first-counted order
  for (const auto& e : r.entities()) {
    if (!e.player || *e.player == p.friendly_pid || !offer_zone(e) || !_passes_shop_filters(e)) {
      continue;
    }
    auto it = std::find_if(counts.begin(), counts.end(),
                           [&](const auto& c) { return c.first == *e.player; });
    if (it == counts.end()) {
      counts.emplace_back(*e.player, 1);
    } else {
      ++it->second;
    }
  }
  if (!counts.empty()) {
    auto best = counts.begin();
    for (auto it = counts.begin(); it != counts.end(); ++it) {
      // The strict comparison lets the player counted first win a tie: with counts of 3 for player
      // 5 and then 3 for player 9, player 5 is scanned.
      if (it->second > best->second) best = it;
    }
    auto other = _scan_shop_for_pid(best->first, p, trace);
    if (trace)
      tracer_->shop_best(best->first, other.names.size(), p.bartender_pid, shop.names.size());
    if (shop.names.empty() && !other.names.empty()) shop = std::move(other);
  }
  s.shop = std::move(shop.names);
  s.tavern_spells = std::move(shop.spells);
  if (trace) tracer_->hand_by_pid(r);
}

// Names are added once per list, so two entities with the same name show as one offer.
void GameStateBuilder::_offers(MatchSnapshot& s, const Pass& p) {
  auto add = [](std::vector<std::string>& list, const std::string& name) {
    if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
  };
  for (const auto& e : registry.entities()) {
    std::string_view c = cid_of(e);
    const std::string& name = e.name ? *e.name : e.card_id ? *e.card_id : kNoText;
    bool friendly = e.player && *e.player == p.friendly_pid;
    if (c.find("MagicItem_") != std::string_view::npos &&
        (c.find("BG30_MagicItem_") != std::string_view::npos ||
         c.find("BG34_MagicItem_") != std::string_view::npos) &&
        !c.ends_with("e")) {
      if (friendly && zone_is(e, "PLAY")) add(s.active_trinkets, name);
      if (friendly && zone_is(e, "SETASIDE")) add(s.trinkets, name);
    }
    if (e.tags.value(kBACON_BUDDY) == "1" && friendly && zone_is(e, "PLAY") &&
        c.find("_Buddy") != std::string_view::npos) {
      add(s.buddy_offer, name);
    }
    // Unlike the trinket and buddy tests, this one accepts a card in any player's hand. The flag
    // is set even when the card has no name to list.
    if (zone_is(e, "HAND") && e.tags.value(kBACON_TIMEWARPED) == "1") {
      s.timewarp_active = true;
      if (!name.empty()) add(s.timewarp_offer, name);
    }
  }
}

}  // namespace hs_log_reader
