// The interning table of tag names.
#include "hs_log_reader/tags.h"

namespace hs_log_reader {

namespace {
constexpr const char* kKnownNames[] = {
    "ZONE",
    "ZONE_POSITION",
    "CONTROLLER",
    "HEALTH",
    "DAMAGE",
    "ARMOR",
    "ATK",
    "DIVINE_SHIELD",
    "TAUNT",
    "POISONOUS",
    "VENOMOUS",
    "REBORN",
    "MAGNETIC",
    "WINDFURY",
    "PLAYER_TECH_LEVEL",
    "PLAYER_LEADERBOARD_PLACE",
    "PLAYER_ID",
    "HERO_ENTITY",
    "RESOURCES",
    "RESOURCES_USED",
    "TURN",
    "STEP",
    "BOARD_VISUAL_STATE",
    "GAMETYPE",
    "NEXT_OPPONENT_PLAYER_ID",
    "COIN_CARD",
    "SPELL_SCHOOL",
    "BACON_DUO_PASSABLE",
    "BACON_TRIPLED_BASE_MINION_ID",
    "BACON_TRIPLE_UPGRADE_MINION_ID",
    "BACON_BUDDY",
    "BACON_TIMEWARPED",
    "WAS_DISCOVER_OPTION",
    "HAS_DARK_GIFT",
    "IS_BACON_POOL_MINION",
    "BACON_DUMMY_PLAYER",
    "BACON_SUBSET_BEAST",
    "BACON_SUBSET_DEMON",
    "BACON_SUBSET_DRAGON",
    "BACON_SUBSET_ELEMENTALS",
    "BACON_SUBSET_MECH",
    "BACON_SUBSET_MURLOC",
    "BACON_SUBSET_NAGA",
    "BACON_SUBSET_PIRATE",
    "BACON_SUBSET_QUILBOAR",
    "BACON_SUBSET_QUILLBOAR",
    "BACON_SUBSET_UNDEAD",
    "CARDTYPE",
};
static_assert(std::size(kKnownNames) == kKnownTagCount, "known tag table out of step");
}  // namespace

TagNames::TagNames() {
  cache_.fill(kNoTag);
  for (const char* n : kKnownNames) intern(n);
}

size_t TagNames::cache_slot(std::string_view name) {
  // Tag names differ mostly in length and in their first and last letters; cheap to mix.
  size_t h = name.size();
  if (!name.empty()) {
    h = h * 131 + static_cast<unsigned char>(name.front());
    h = h * 131 + static_cast<unsigned char>(name.back());
    h = h * 131 + static_cast<unsigned char>(name[name.size() / 2]);
  }
  return (h ^ (h >> 9)) % kCacheSlots;
}

TagId TagNames::intern(std::string_view name) {
  TagId& slot = cache_[cache_slot(name)];
  if (slot != kNoTag && names_[slot] == name) return slot;
  if (auto it = ids_.find(name); it != ids_.end()) return slot = it->second;
  TagId id = static_cast<TagId>(names_.size());
  names_.emplace_back(name);
  ids_.emplace(std::string(name), id);
  return slot = id;
}

TagId TagNames::find(std::string_view name) const {
  auto it = ids_.find(name);
  return it == ids_.end() ? kNoTag : it->second;
}

}  // namespace hs_log_reader
