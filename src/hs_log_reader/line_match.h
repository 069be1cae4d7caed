// Hand-written matchers for the log line shapes the tracker reads. Each one finds exactly what
// its regular expression (written beside it) finds, leftmost match first, with ASCII classes:
// \d = [0-9], \w = [A-Za-z0-9_], \s = [ \t\n\v\f\r]. A number too long for 64 bits makes the
// match fail. Nothing here allocates.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace hs_log_reader::line_match {

// The bracketed entity descriptor
//   entityName=(.+?) id=(\d+) zone=(\w+) zonePos=(\d+) cardId=(\S+) player=(\d+)\]
// whose name runs up to the first " id=" after which the rest matches, brackets included.
struct Descriptor {
  std::string_view name;
  int64_t id = 0;
  std::string_view zone;
  int64_t zone_pos = 0;
  std::string_view card_id;  // may be empty only where the caller allows it
  int64_t player = 0;
};

// Where the literal texts that the searching matchers look for first occur in a line, found in
// one walk over the line's underscores and opening parentheses: each literal holds one of the
// two at a fixed place. npos where a literal does not occur.
struct LiteralHits {
  static constexpr size_t npos = std::string_view::npos;
  size_t create_game = npos;      // "GameState.DebugPrintPower() - CREATE_GAME"
  size_t debug_game = npos;       // "DebugPrintGame()"
  size_t full_create = npos;      // "FULL_ENTITY - Creating ID="
  size_t full_update = npos;      // "FULL_ENTITY - Updating [entityName="
  size_t tag_change_full = npos;  // "TAG_CHANGE Entity=[entityName="
  size_t tag_change = npos;       // "TAG_CHANGE Entity="
};
LiteralHits find_literals(std::string_view line);

// The searching matchers below take `from`, where their search begins; a caller that passes it
// must know that the pattern's literal does not occur before it (such as a LiteralHits
// position), so that the match is the same as a search from the start.

// "FULL_ENTITY - Creating ID=(\d+) CardID=(\S+)"
struct FullEntityCreate {
  int64_t id = 0;
  std::string_view card_id;
};
std::optional<FullEntityCreate> full_entity_create(std::string_view line, size_t from = 0);

// "FULL_ENTITY - Updating \[entityName=(.+?) id=(\d+) zone=(\w+) zonePos=(\d+) cardId=(\S+)
//  player=(\d+)\] CardID=(\S+)"
struct FullEntityUpdate {
  Descriptor d;
  std::string_view card_id;  // the trailing CardID
};
std::optional<FullEntityUpdate> full_entity_update(std::string_view line, size_t from = 0);

// "TAG_CHANGE Entity=\[entityName=(.+?) id=(\d+) zone=(\w+) zonePos=(\d+) cardId=(\S+)
//  player=(\d+)\] tag=(\S+) value=(\S+)"
struct TagChangeFull {
  Descriptor d;
  std::string_view tag;
  std::string_view value;
};
std::optional<TagChangeFull> tag_change_full(std::string_view line, size_t from = 0);

// "TAG_CHANGE Entity=(\S+) tag=(\S+) value=(\S+)"
struct TagChangeSimple {
  std::string_view entity;
  std::string_view tag;
  std::string_view value;
};
std::optional<TagChangeSimple> tag_change_simple(std::string_view line, size_t from = 0);

// "DebugPrintGame\(\)\s*-\s*GameType=(GT_\S+)"
std::optional<std::string_view> debug_game_type(std::string_view line, size_t from = 0);

// "^\s+tag=(\S+) value=(\S+)" against the given text.
struct IndentTag {
  std::string_view tag;
  std::string_view value;
};
std::optional<IndentTag> indent_tag(std::string_view text);

// A descriptor (as above, but `cardId` may be empty) starting at "[entityName=" at the very
// start of `text`; used for the headers of shown and changed entities and the choice lines.
std::optional<Descriptor> descriptor_at(std::string_view text, bool allow_empty_card_id);

// The line split into the game's prefix (time stamp, component and method) and the text after
// " - ". Lines without that prefix have an empty `printer` and the whole line as `body`.
struct Prefixed {
  std::string_view printer;  // e.g. "GameState.DebugPrintPower()"
  std::string_view body;
};
Prefixed split_prefix(std::string_view line);

// Reads "\d+" at the start of `s` into a number; absent when there are no digits or too many.
std::optional<int64_t> leading_number(std::string_view s, size_t* consumed = nullptr);

}  // namespace hs_log_reader::line_match
