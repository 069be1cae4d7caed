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
  kCARDTYPE,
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
//
// Laid out for the snapshot's walks over thousands of entities, most of which ask for a tag
// the entity lacks: the ids sit apart from the values, four bytes each, and a bit for each id
// below 64 (the known tags and the first others) tells without a search that one is absent.
class TagMap {
 public:
  const std::string* get(TagId id) const {
    if (id < kMaskedIds && !(present_ & bit(id))) return nullptr;
    for (size_t k = 0; k < ids_.size(); ++k) {
      if (ids_[k] == id) return &values_[k];
    }
    return nullptr;
  }
  bool has(TagId id) const { return get(id) != nullptr; }
  // Whether any tag whose bit is in `mask` (ids below 64) is set.
  bool has_any(uint64_t mask) const { return (present_ & mask) != 0; }
  // The value text, or empty text when the tag is missing.
  std::string_view value(TagId id) const {
    const std::string* v = get(id);
    return v ? std::string_view(*v) : std::string_view();
  }
  void set(TagId id, std::string_view value) {
    if (id >= kMaskedIds || (present_ & bit(id))) {
      for (size_t k = 0; k < ids_.size(); ++k) {
        if (ids_[k] == id) {
          values_[k].assign(value);
          return;
        }
      }
    }
    if (id < kMaskedIds) present_ |= bit(id);
    if (ids_.empty()) {
      // Entities arrive with a block of tags: room for them at once, not by doubling.
      ids_.reserve(kFirstRoom);
      values_.reserve(kFirstRoom);
    }
    ids_.push_back(id);
    values_.emplace_back(value);
  }

  // The (id, value) pairs in the order of first setting.
  class Items {
   public:
    struct iterator {
      const TagId* id;
      const std::string* value;
      std::pair<TagId, const std::string&> operator*() const { return {*id, *value}; }
      iterator& operator++() {
        ++id;
        ++value;
        return *this;
      }
      bool operator==(const iterator& o) const { return id == o.id; }
    };
    iterator begin() const { return {m_->ids_.data(), m_->values_.data()}; }
    iterator end() const { return {m_->ids_.data() + m_->ids_.size(), nullptr}; }
    size_t size() const { return m_->ids_.size(); }
    bool empty() const { return m_->ids_.empty(); }

   private:
    friend class TagMap;
    explicit Items(const TagMap* m) : m_(m) {}
    const TagMap* m_;
  };
  Items items() const { return Items(this); }
  bool empty() const { return ids_.empty(); }
  size_t size() const { return ids_.size(); }
  void clear() {
    ids_.clear();
    values_.clear();
    present_ = 0;
  }

  static constexpr TagId kMaskedIds = 64;
  static_assert(kKnownTagCount <= kMaskedIds, "every known tag has its bit");
  static constexpr uint64_t bit(TagId id) { return uint64_t{1} << id; }

 private:
  static constexpr size_t kFirstRoom = 8;
  uint64_t present_ = 0;
  std::vector<TagId> ids_;
  std::vector<std::string> values_;
};

}  // namespace hs_log_reader
