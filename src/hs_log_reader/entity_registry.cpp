// The entity registry's bookkeeping.
#include "hs_log_reader/entity_registry.h"

#include <algorithm>

#include "common/text.h"

namespace hs_log_reader {

// Stores the current game's entities and player rows and finds them by id or name. Records live in
// entities_ and rows in player_tags, each appended in first-seen order, while separate indexes
// hold their places, so a container and its indexes must be cleared together, as the reset does.
// Writers create what they do not find; lookups return null instead. Pointers and references into
// either container end with the reset.
void EntityRegistry::reset_game() {
  entities_.clear();
  dense_index_.clear();
  sparse_index_.clear();
  game_tags.clear();
  player_tags.clear();
  player_index_.clear();
  friendly_name.reset();
  friendly_player_id.reset();
  friendly_hero_entity_id.reset();
  game_number += 1;
  turn_high_water = 0;
  current_step.reset();
  saw_main_ready_since_turn_advance = true;
  saw_main_action_since_turn_advance = true;
  main_action_at_turn = 0;
  main_start_at_turn = 0;
  board_visual_combat_at_turn = 0;
  board_visual_recruit_at_turn = 0;
  shop_latch_seen.clear();
  cached_bartender_pid.reset();
  committed_bg_turn = 0;
  last_seen_boards.clear();
  armor_confirmed = false;
  _player_eliminated = false;
  open_choice.reset();
  player_entity_pids.clear();
  player_names_by_id.clear();
}

EntityRecord& EntityRegistry::upsert_entity(int64_t entity_id, const EntityFields& f) {
  EntityRecord* rec = get_entity_by_id(entity_id);
  bool fresh = rec == nullptr;
  if (fresh) {
    if (int64_t{0} <= entity_id && entity_id < kDenseIds) {
      auto at = static_cast<size_t>(entity_id);
      if (at >= dense_index_.size()) {
        // Grows to at least the needed slot and otherwise doubles: from 100 slots, id 150 gives
        // 200 and id 500 gives 501. The cap cannot cut off the slot, since the id is below
        // kDenseIds.
        dense_index_.resize(std::min<size_t>(kDenseIds, std::max(at + 1, 2 * dense_index_.size())));
      }
      // Taken before the record is appended, so size() is its future place. The third record
      // stores 3, and the lookup subtracts 1 to reach place 2.
      dense_index_[at] = static_cast<uint32_t>(entities_.size() + 1);
    } else {
      sparse_index_.emplace(entity_id, entities_.size());
    }
    rec = &entities_.emplace_back();
    rec->id = entity_id;
  }
  if (f.card_id) rec->card_id.emplace(*f.card_id);
  if (f.name) rec->name.emplace(*f.name);
  if (f.zone) rec->zone.emplace(*f.zone);
  if (f.zone_pos) rec->zone_pos = f.zone_pos;
  if (f.player) rec->player = f.player;
  // The pair is looked at only when this upsert changed it: an unchanged pair was looked at by
  // the upsert that gave it, and the table only grows.
  if ((fresh || f.card_id || f.name) && rec->card_id && !rec->card_id->empty() && rec->name &&
      !rec->name->empty() && !cardid_to_name.contains(*rec->card_id)) {
    // The first name learned for a card id stays; later names do not replace it.
    cardid_to_name.emplace(*rec->card_id, *rec->name);
  }
  return *rec;
}

// An unknown id gets a bare record. Only the tag map changes, so the record's zone and player
// fields stay as the upserts left them.
void EntityRegistry::set_tag(int64_t entity_id, TagId tag, std::string_view value) {
  EntityRecord* rec = get_entity_by_id(entity_id);
  if (rec == nullptr) rec = &upsert_entity(entity_id, {});
  rec->tags.set(tag, value);
}

// The returned reference holds only until another row is added, since the vector may then move its
// rows.
PlayerRow& EntityRegistry::player_row_for_write(std::string_view name) {
  if (auto it = player_index_.find(name); it != player_index_.end()) {
    return player_tags[it->second];
  }
  player_index_.emplace(std::string(name), player_tags.size());
  auto& row = player_tags.emplace_back();
  row.name = std::string(name);
  return row;
}

void EntityRegistry::set_player_tag(std::string_view name, TagId tag, std::string_view value) {
  if (tag == kTURN) {
    auto next = common::read_int(value);
    const TagMap* row = player_row(name);
    std::string_view stored = row ? row->value(kTURN) : std::string_view();
    auto prev = stored.empty() ? std::optional<int64_t>(0) : common::read_int(stored);
    // Must run before the write below, which replaces the stored turn. A missing turn counts as 0,
    // so a first TURN of 1 clears the flag; an equal, lower or unreadable one leaves it.
    if (next && prev && *next > *prev) saw_main_ready_since_turn_advance = false;
  }
  player_row_for_write(name).tags.set(tag, value);
}

void EntityRegistry::adopt_player_tags(std::string_view name, const TagMap& tags) {
  PlayerRow& row = player_row_for_write(name);
  for (const auto& [tag, value] : tags.items()) {
    // Tags already on the row win over the creation block's. Writing directly also means an
    // adopted TURN does not clear the main-ready flag.
    if (!row.tags.has(tag)) row.tags.set(tag, value);
  }
}

const EntityRecord* EntityRegistry::get_entity_by_id(int64_t eid) const {
  return const_cast<EntityRegistry*>(this)->get_entity_by_id(eid);
}

EntityRecord* EntityRegistry::get_entity_by_id(int64_t eid) {
  // Negative ids and those from kDenseIds up are looked for in the map, by the same test the
  // upsert uses to place them.
  if (int64_t{0} <= eid && eid < kDenseIds) {
    auto at = static_cast<size_t>(eid);
    if (at >= dense_index_.size() || dense_index_[at] == 0) return nullptr;
    return &entities_[dense_index_[at] - 1];
  }
  auto it = sparse_index_.find(eid);
  return it == sparse_index_.end() ? nullptr : &entities_[it->second];
}

// Scans all entities and keeps first-seen order, not zone position. A record without a player
// never matches.
std::vector<const EntityRecord*> EntityRegistry::all_in_zone_for_player(std::string_view zone,
                                                                        int64_t player) const {
  std::vector<const EntityRecord*> out;
  for (const auto& e : entities_) {
    if (e.player && *e.player == player && in_zone(e, zone)) out.push_back(&e);
  }
  return out;
}

const TagMap* EntityRegistry::player_row(std::string_view name) const {
  auto it = player_index_.find(name);
  return it == player_index_.end() ? nullptr : &player_tags[it->second].tags;
}

}  // namespace hs_log_reader
