// Tag names interned to small integers, so the snapshot compares numbers instead of text.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace hs_log_reader {

using TagId = uint32_t;

// The tags the tracker reads, interned first so their ids are fixed constants.
enum KnownTag : TagId {
  kZONE,
  kZONE_POSITION,
  kCONTROLLER,
  kHEALTH,
  kDAMAGE,
  kARMOR,
  kATK,
  kDIVINE_SHIELD,
  kTAUNT,
  kPOISONOUS,
  kVENOMOUS,
  kREBORN,
  kMAGNETIC,
  kWINDFURY,
  kPLAYER_TECH_LEVEL,
  kPLAYER_LEADERBOARD_PLACE,
  kPLAYER_ID,
  kHERO_ENTITY,
  kRESOURCES,
  kRESOURCES_USED,
  kTURN,
  kSTEP,
  kBOARD_VISUAL_STATE,
  kGAMETYPE,
  kNEXT_OPPONENT_PLAYER_ID,
  kCOIN_CARD,
  kSPELL_SCHOOL,
  kBACON_DUO_PASSABLE,
  kBACON_TRIPLED_BASE_MINION_ID,
  kBACON_TRIPLE_UPGRADE_MINION_ID,
  kBACON_BUDDY,
  kBACON_TIMEWARPED,
  kWAS_DISCOVER_OPTION,
  kHAS_DARK_GIFT,
  kIS_BACON_POOL_MINION,
  kBACON_DUMMY_PLAYER,
  kBACON_SUBSET_BEAST,
  kBACON_SUBSET_DEMON,
  kBACON_SUBSET_DRAGON,
  kBACON_SUBSET_ELEMENTALS,
  kBACON_SUBSET_MECH,
  kBACON_SUBSET_MURLOC,
  kBACON_SUBSET_NAGA,
  kBACON_SUBSET_PIRATE,
  kBACON_SUBSET_QUILBOAR,
  kBACON_SUBSET_QUILLBOAR,
  kBACON_SUBSET_UNDEAD,
  kKnownTagCount
};

// Interning table. Known tags keep the ids above; others get the next free id on first sight.
class TagNames {
 public:
  TagNames();
  TagId intern(std::string_view name);
  // The id of a name already seen, or kKnownTagCount-or-above sentinel `kNoTag` when unseen.
  TagId find(std::string_view name) const;
  const std::string& name(TagId id) const { return names_[id]; }
  size_t size() const { return names_.size(); }

  static constexpr TagId kNoTag = 0xFFFFFFFFu;

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, TagId, Hash, std::equal_to<>> ids_;
  std::vector<std::string> names_;
  // A small direct-mapped memory of recent names in front of the map: a slot holds the id of a
  // name that hashed to it, checked against that name before it is used.
  static constexpr size_t kCacheSlots = 512;
  static size_t cache_slot(std::string_view name);
  std::array<TagId, kCacheSlots> cache_;
};

// One entity's (or the game's, or a player's) tags: name id to the value text as logged.
// Later values replace earlier ones; the order of first setting is kept.
class TagMap {
 public:
  const std::string* get(TagId id) const {
    for (const auto& [k, v] : items_) {
      if (k == id) return &v;
    }
    return nullptr;
  }
  bool has(TagId id) const { return get(id) != nullptr; }
  // The value text, or empty text when the tag is missing.
  std::string_view value(TagId id) const {
    const std::string* v = get(id);
    return v ? std::string_view(*v) : std::string_view();
  }
  void set(TagId id, std::string_view value) {
    for (auto& [k, v] : items_) {
      if (k == id) {
        v.assign(value);
        return;
      }
    }
    items_.emplace_back(id, std::string(value));
  }
  const std::vector<std::pair<TagId, std::string>>& items() const { return items_; }
  bool empty() const { return items_.empty(); }
  void clear() { items_.clear(); }

 private:
  std::vector<std::pair<TagId, std::string>> items_;
};

}  // namespace hs_log_reader
