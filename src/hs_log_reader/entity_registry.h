// Everything the tracker knows about the current match: entities, game and player tags, the
// friendly player, and the per-game markers and latches the snapshot keeps steady.
//
// Not thread-safe: the parser writes it and the snapshot builder reads and writes it only while
// the caller holds the reader lock.
#pragma once

#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "hs_log_reader/combat_boards.h"
#include "hs_log_reader/tags.h"

namespace hs_log_reader {

// The members are ordered for the snapshot's walks: what nearly every walk tests first (zone,
// controller) shares the record's first cache line, the card id, position and tag bits the next.
struct EntityRecord {
  int64_t id = 0;
  std::optional<std::string> zone;
  std::optional<int64_t> player;
  std::optional<std::string> card_id;
  std::optional<int64_t> zone_pos;
  TagMap tags;
  std::optional<std::string> name;
};

// Whether the record's zone is `z`. Zone names mostly differ in length or first letter, so
// most tests end before comparing the rest; the snapshot asks this of every entity many times.
inline bool in_zone(const EntityRecord& e, std::string_view z) {
  if (!e.zone) return false;
  const std::string& s = *e.zone;
  return s.size() == z.size() &&
         (z.empty() || (s[0] == z[0] && std::memcmp(s.data(), z.data(), z.size()) == 0));
}

// A game's entities in the order they were added, in blocks that never move, so references to
// them stay valid while entities are added. Blocks hold many records each, so the snapshot's
// walks over thousands of entities go through memory in long straight runs.
class EntityList {
 public:
  static constexpr size_t kBlock = 128;

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = EntityRecord;
    using difference_type = std::ptrdiff_t;
    using pointer = const EntityRecord*;
    using reference = const EntityRecord&;

    const_iterator() = default;
    reference operator*() const { return *cur_; }
    pointer operator->() const { return cur_; }
    const_iterator& operator++() {
      if (++cur_ == block_end_ && block_ != last_block_) {
        ++block_;
        cur_ = block_->get();
        block_end_ = cur_ + kBlock;
      }
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator old = *this;
      ++*this;
      return old;
    }
    bool operator==(const const_iterator& o) const { return cur_ == o.cur_; }

   private:
    friend class EntityList;
    using Block = std::unique_ptr<EntityRecord[]>;
    const_iterator(const EntityRecord* cur, const Block* block, const Block* last_block)
        : cur_(cur),
          block_end_(block ? block->get() + kBlock : nullptr),
          block_(block),
          last_block_(last_block) {}
    const EntityRecord* cur_ = nullptr;
    const EntityRecord* block_end_ = nullptr;
    const Block* block_ = nullptr;
    const Block* last_block_ = nullptr;
  };

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const EntityRecord& operator[](size_t i) const { return blocks_[i / kBlock][i % kBlock]; }
  EntityRecord& operator[](size_t i) { return blocks_[i / kBlock][i % kBlock]; }
  const EntityRecord& front() const { return (*this)[0]; }
  const EntityRecord& back() const { return (*this)[size_ - 1]; }
  const_iterator begin() const {
    if (size_ == 0) return {};
    return {blocks_.front().get(), blocks_.data(), last_used_block()};
  }
  const_iterator end() const {
    if (size_ == 0) return {};
    const auto* last = last_used_block();
    return {last->get() + (size_ - 1) % kBlock + 1, last, last};
  }

  // A fresh record at the end.
  EntityRecord& emplace_back() {
    if (size_ == blocks_.size() * kBlock)
      blocks_.push_back(std::make_unique<EntityRecord[]>(kBlock));
    EntityRecord& rec = (*this)[size_];
    ++size_;
    return rec;
  }
  void clear() {
    blocks_.clear();
    size_ = 0;
  }

 private:
  const std::unique_ptr<EntityRecord[]>* last_used_block() const {
    return blocks_.data() + (size_ - 1) / kBlock;
  }

  std::vector<std::unique_ptr<EntityRecord[]>> blocks_;
  size_t size_ = 0;
};

// The optional fields one upsert gives; absent ones leave the record alone.
struct EntityFields {
  std::optional<std::string_view> card_id;
  std::optional<std::string_view> name;
  std::optional<std::string_view> zone;
  std::optional<int64_t> zone_pos;
  std::optional<int64_t> player;
};

struct PlayerRow {
  std::string name;
  TagMap tags;
};

// A choice the game has announced and not yet closed (its choice lines).
struct OpenChoice {
  int64_t id = 0;
  std::string player;               // the player name the game printed
  std::string choice_type;          // "GENERAL", "MULLIGAN", ...
  std::vector<int64_t> entity_ids;  // in the order the game lists them
};

class EntityRegistry {
 public:
  EntityRegistry() = default;

  // Clears the per-game state for a new game; learned card names and the diagnostic memories
  // survive, and `game_number` rises by one.
  void reset_game();

  // Creates the record when the id is new, then sets each present field.
  EntityRecord& upsert_entity(int64_t entity_id, const EntityFields& fields);
  void set_tag(int64_t entity_id, TagId tag, std::string_view value);
  void set_tag(int64_t entity_id, std::string_view tag, std::string_view value) {
    set_tag(entity_id, tag_names.intern(tag), value);
  }
  void set_player_tag(std::string_view name, TagId tag, std::string_view value);
  void set_player_tag(std::string_view name, std::string_view tag, std::string_view value) {
    set_player_tag(name, tag_names.intern(tag), value);
  }
  // Gives the player's row every tag of `tags` it does not hold yet (the tags of the player's
  // creation block, once the block's player is named).
  void adopt_player_tags(std::string_view name, const TagMap& tags);

  const EntityRecord* get_entity_by_id(int64_t eid) const;
  EntityRecord* get_entity_by_id(int64_t eid);
  std::vector<const EntityRecord*> all_in_zone_for_player(std::string_view zone,
                                                          int64_t player) const;
  // The tags of a player row, or null when the player has none.
  const TagMap* player_row(std::string_view name) const;

  // Entities of the current game in the order their ids were first seen. References stay valid
  // while entities are added.
  const EntityList& entities() const { return entities_; }

  TagNames tag_names;  // kept across games: only an interning table

  TagMap game_tags;
  std::vector<PlayerRow> player_tags;  // in the order player names were first seen
  std::optional<std::string> friendly_name;
  std::optional<int64_t> friendly_player_id;
  std::optional<int64_t> friendly_hero_entity_id;
  // Kept across games; learned when an upsert gives an entity its card id or name and it then
  // has both (or when it creates the entity).
  std::unordered_map<std::string, std::string> cardid_to_name;
  int64_t game_number = 0;
  int64_t turn_high_water = 0;
  std::optional<std::string> current_step;
  bool saw_main_ready_since_turn_advance = true;
  bool saw_main_action_since_turn_advance = true;
  int64_t main_action_at_turn = 0;
  int64_t main_start_at_turn = 0;
  int64_t board_visual_combat_at_turn = 0;
  int64_t board_visual_recruit_at_turn = 0;
  std::map<int64_t, std::string> shop_latch_seen;  // ordered by entity id
  std::optional<int64_t> cached_bartender_pid;
  int64_t committed_bg_turn = 0;
  std::map<int64_t, std::vector<std::string>> last_seen_boards;  // nothing fills it yet
  bool armor_confirmed = false;
  bool _player_eliminated = false;

  // Per game, from the game's own lines: the choice being offered, the player entities of the
  // game's creation blocks (entity id to PlayerID) and the player names by PlayerID.
  std::optional<OpenChoice> open_choice;
  std::map<int64_t, int64_t> player_entity_pids;
  std::map<int64_t, std::string> player_names_by_id;

  // Kept for the reader's life (not touched by reset_game).
  std::optional<int64_t> _lethal_latch_turn;
  bool _lethal_latch_active = false;

  // Per game: both boards as each combat began (see combat_boards.h).
  CombatBoardLog combat_boards;

 private:
  PlayerRow& player_row_for_write(std::string_view name);

  EntityList entities_;
  // Entity id to its place in entities_. The ids games use are small, so those below kDenseIds
  // sit in a flat table (place + 1; 0 for none) and only the rest in a map.
  static constexpr int64_t kDenseIds = int64_t{1} << 18;
  std::vector<uint32_t> dense_index_;
  std::unordered_map<int64_t, size_t> sparse_index_;
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, size_t, NameHash, std::equal_to<>> player_index_;
};

}  // namespace hs_log_reader
