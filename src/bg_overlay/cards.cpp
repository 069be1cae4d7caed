// Card references from the snapshot, and the graded board entry as the state writes it.
#include "bg_overlay/cards.h"

namespace bg_overlay {

namespace {

// Wraps each reader entry as a live card in the same order; only the stats are copied, and golden
// keeps its default.
std::vector<CardRef> refs_of(const std::vector<hs_log_reader::CardEntry>& entries) {
  std::vector<CardRef> out;
  out.reserve(entries.size());
  for (const auto& e : entries) {
    hs_log_reader::LiveCard live;
    live.stats = e.stats;
    out.push_back({e.name, std::move(live)});
  }
  return out;
}

}  // namespace

Json GradedCard::to_json() const {
  // A card with no live part gets a value-initialised stats block, so the stat keys below are
  // written either way.
  const hs_log_reader::MinionStats s = card.live ? card.live->stats : hs_log_reader::MinionStats{};
  Json out{{"name", card.name},
           {"atk", s.atk},
           {"hp", s.hp},
           {"divine_shield", s.divine_shield},
           {"taunt", s.taunt},
           {"poisonous", s.poisonous},
           {"venomous", s.venomous},
           {"reborn", s.reborn},
           {"magnetic", s.magnetic},
           {"windfury", s.windfury}};
  // An unknown golden state leaves the key out, which a consumer can tell apart from an explicit
  // false.
  if (card.live && card.live->golden) out["golden"] = *card.live->golden;
  out["grade"] = grade;
  return out;
}

std::vector<CardRef> board_refs(const hs_log_reader::MatchSnapshot& s) {
  // Presence decides, not size: an empty document board still wins over the reader's cards.
  return s.document.board ? *s.document.board : refs_of(s.board);
}

std::vector<CardRef> hand_refs(const hs_log_reader::MatchSnapshot& s) {
  return s.document.hand ? *s.document.hand : refs_of(s.hand);
}

std::vector<std::string> names_of(const std::vector<CardRef>& cards) {
  std::vector<std::string> out;
  out.reserve(cards.size());
  for (const auto& c : cards) out.push_back(c.name);
  return out;
}

std::vector<CardRef> card_refs_from_json(const Json& list) {
  std::vector<CardRef> out;
  // Without this check a scalar would be visited once as its own element, and an object by its
  // values.
  if (!list.is_array()) return out;
  for (const auto& e : list) out.push_back(CardRef::from_json(e));
  return out;
}

}  // namespace bg_overlay
