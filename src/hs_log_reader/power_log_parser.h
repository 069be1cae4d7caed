// Turns the log lines that matter into changes of the entity registry, one line at a time, in
// file order. Never looks back or ahead; its only state is the open entity of a tag block.
//
// Not thread-safe: callers hold the reader lock around every call.
#pragma once

#include <optional>
#include <string_view>

#include "hs_log_reader/entity_registry.h"
#include "hs_log_reader/line_match.h"

namespace hs_log_reader {

class PowerLogParser {
 public:
  explicit PowerLogParser(EntityRegistry& registry) : registry(registry) {}

  // One line without its line break. Never fails, whatever the content.
  void parse_line(std::string_view line);

  EntityRegistry& registry;

  // The entity that block tag lines belong to, or absent.
  std::optional<int64_t> _current_entity_id;
  // The game entity of the current game's creation block: its block tags are game tags.
  std::optional<int64_t> _game_entity_id;

 private:
  // The rules of `parse_line`, in its order: each tells whether it handled the line.
  bool _new_game(const line_match::LiteralHits& hits);
  bool _game_type(std::string_view line, const line_match::LiteralHits& hits);
  bool _player_name(std::string_view printer, std::string_view body);
  bool _entity_created(std::string_view line, const line_match::LiteralHits& hits);
  bool _entity_updated(std::string_view line, const line_match::LiteralHits& hits);
  bool _described_tag_change(std::string_view line, const line_match::LiteralHits& hits,
                             std::string_view printer);
  bool _tag_change(std::string_view line, const line_match::LiteralHits& hits,
                   std::string_view printer);
  bool _block_tag(std::string_view body);
  void _other_power_line(std::string_view printer, std::string_view body);
  void _handle_special_tag(int64_t eid, TagId tag, std::string_view val);
  void _set_game_tag(std::string_view tag, std::string_view val);
  void _set_player_tag(std::string_view name, std::string_view tag, std::string_view val);
  bool _handle_choice_line(std::string_view printer, std::string_view body);
  bool _handle_block_header(std::string_view body);
  void _try_latch_from_player_blocks();
  void _set_game_tag_from_block(std::string_view tag, std::string_view val);
};

// Game type names of the log and the numbers stored for them; absent for other names.
std::optional<int> game_type_number(std::string_view name);
bool is_bg_game_type(int64_t game_type);
bool is_bg_duo_game_type(int64_t game_type);

}  // namespace hs_log_reader
