// The line matchers. Each follows its pattern's own backtracking order: the leftmost start
// first, then (for the lazy name) the shortest name for which the rest of the pattern holds.
#include "hs_log_reader/line_match.h"

namespace hs_log_reader::line_match {

namespace {

constexpr size_t npos = std::string_view::npos;

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_word(char c) {
  return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// End of the run of \S starting at i (i itself when there is none).
size_t nonspace_end(std::string_view s, size_t i) {
  while (i < s.size() && !is_space(s[i])) ++i;
  return i;
}
size_t word_end(std::string_view s, size_t i) {
  while (i < s.size() && is_word(s[i])) ++i;
  return i;
}

bool literal_at(std::string_view s, size_t i, std::string_view lit) {
  return i <= s.size() && s.size() - i >= lit.size() && s.compare(i, lit.size(), lit) == 0;
}

// "\d+" at i as a number; sets *end past the digits.
std::optional<int64_t> number_at(std::string_view s, size_t i, size_t* end) {
  size_t j = i;
  while (j < s.size() && is_digit(s[j])) ++j;
  if (j == i || j - i > 18) return std::nullopt;
  int64_t v = 0;
  for (size_t k = i; k < j; ++k) v = v * 10 + (s[k] - '0');
  *end = j;
  return v;
}

// " (\S+)"-style capture that must be followed by `next` (or by nothing when next is empty and
// the capture runs to the end of a \S run). Returns the capture and moves *i past `next`.
std::optional<std::string_view> nonspace_then(std::string_view s, size_t* i,
                                              std::string_view next) {
  size_t b = *i;
  size_t e = nonspace_end(s, b);
  if (e == b) return std::nullopt;
  if (!literal_at(s, e, next)) return std::nullopt;
  *i = e + next.size();
  return s.substr(b, e - b);
}

// The part of a descriptor after the name: " id=... player=N]", starting at `i` (which must be
// the " id=" position). Returns the index just past "]".
size_t descriptor_tail(std::string_view s, size_t i, bool allow_empty_card, Descriptor* d) {
  if (!literal_at(s, i, " id=")) return npos;
  i += 4;
  size_t e;
  auto id = number_at(s, i, &e);
  if (!id || !literal_at(s, e, " zone=")) return npos;
  i = e + 6;
  e = word_end(s, i);
  if (e == i || !literal_at(s, e, " zonePos=")) return npos;
  std::string_view zone = s.substr(i, e - i);
  i = e + 9;
  auto zpos = number_at(s, i, &e);
  if (!zpos || !literal_at(s, e, " cardId=")) return npos;
  i = e + 8;
  e = nonspace_end(s, i);
  if ((e == i && !allow_empty_card) || !literal_at(s, e, " player=")) return npos;
  std::string_view cid = s.substr(i, e - i);
  i = e + 8;
  auto pid = number_at(s, i, &e);
  if (!pid || !literal_at(s, e, "]")) return npos;
  d->id = *id;
  d->zone = zone;
  d->zone_pos = *zpos;
  d->card_id = cid;
  d->player = *pid;
  return e + 1;
}

// Tries every name end (each " id=" after at least one name character) in order, and calls
// `rest(end_of_descriptor)` for the remainder; the first success wins.
template <typename Rest>
bool descriptor_then(std::string_view s, size_t name_start, bool allow_empty_card, Descriptor* d,
                     Rest&& rest) {
  size_t from = name_start + 1;  // the name holds at least one character
  while (from < s.size()) {
    size_t at = s.find(" id=", from);
    if (at == npos) return false;
    size_t end = descriptor_tail(s, at, allow_empty_card, d);
    if (end != npos) {
      d->name = s.substr(name_start, at - name_start);
      if (rest(end)) return true;
    }
    from = at + 1;
  }
  return false;
}

}  // namespace

std::optional<int64_t> leading_number(std::string_view s, size_t* consumed) {
  size_t e = 0;
  auto v = number_at(s, 0, &e);
  if (v && consumed) *consumed = e;
  return v;
}

std::optional<FullEntityCreate> full_entity_create(std::string_view line) {
  constexpr std::string_view kLit = "FULL_ENTITY - Creating ID=";
  for (size_t at = line.find(kLit); at != npos; at = line.find(kLit, at + 1)) {
    size_t i = at + kLit.size(), e;
    auto id = number_at(line, i, &e);
    if (!id || !literal_at(line, e, " CardID=")) continue;
    i = e + 8;
    e = nonspace_end(line, i);
    if (e == i) continue;
    return FullEntityCreate{*id, line.substr(i, e - i)};
  }
  return std::nullopt;
}

std::optional<FullEntityUpdate> full_entity_update(std::string_view line) {
  constexpr std::string_view kLit = "FULL_ENTITY - Updating [entityName=";
  for (size_t at = line.find(kLit); at != npos; at = line.find(kLit, at + 1)) {
    FullEntityUpdate out;
    bool ok = descriptor_then(line, at + kLit.size(), false, &out.d, [&](size_t end) {
      if (!literal_at(line, end, " CardID=")) return false;
      size_t b = end + 8, e = nonspace_end(line, b);
      if (e == b) return false;
      out.card_id = line.substr(b, e - b);
      return true;
    });
    if (ok) return out;
  }
  return std::nullopt;
}

std::optional<TagChangeFull> tag_change_full(std::string_view line) {
  constexpr std::string_view kLit = "TAG_CHANGE Entity=[entityName=";
  for (size_t at = line.find(kLit); at != npos; at = line.find(kLit, at + 1)) {
    TagChangeFull out;
    bool ok = descriptor_then(line, at + kLit.size(), false, &out.d, [&](size_t end) {
      if (!literal_at(line, end, " tag=")) return false;
      size_t i = end + 5;
      auto tag = nonspace_then(line, &i, " value=");
      if (!tag) return false;
      size_t e = nonspace_end(line, i);
      if (e == i) return false;
      out.tag = *tag;
      out.value = line.substr(i, e - i);
      return true;
    });
    if (ok) return out;
  }
  return std::nullopt;
}

std::optional<TagChangeSimple> tag_change_simple(std::string_view line) {
  constexpr std::string_view kLit = "TAG_CHANGE Entity=";
  for (size_t at = line.find(kLit); at != npos; at = line.find(kLit, at + 1)) {
    size_t i = at + kLit.size();
    auto entity = nonspace_then(line, &i, " tag=");
    if (!entity) continue;
    auto tag = nonspace_then(line, &i, " value=");
    if (!tag) continue;
    size_t e = nonspace_end(line, i);
    if (e == i) continue;
    return TagChangeSimple{*entity, *tag, line.substr(i, e - i)};
  }
  return std::nullopt;
}

std::optional<std::string_view> debug_game_type(std::string_view line) {
  constexpr std::string_view kLit = "DebugPrintGame()";
  for (size_t at = line.find(kLit); at != npos; at = line.find(kLit, at + 1)) {
    size_t i = at + kLit.size();
    while (i < line.size() && is_space(line[i])) ++i;
    if (!literal_at(line, i, "-")) continue;
    ++i;
    while (i < line.size() && is_space(line[i])) ++i;
    if (!literal_at(line, i, "GameType=GT_")) continue;
    size_t b = i + 9;  // the capture starts at "GT_"
    size_t e = nonspace_end(line, b + 3);
    if (e == b + 3) continue;
    return line.substr(b, e - b);
  }
  return std::nullopt;
}

std::optional<IndentTag> indent_tag(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && is_space(text[i])) ++i;
  if (i == 0 || !literal_at(text, i, "tag=")) return std::nullopt;
  i += 4;
  auto tag = nonspace_then(text, &i, " value=");
  if (!tag) return std::nullopt;
  size_t e = nonspace_end(text, i);
  if (e == i) return std::nullopt;
  return IndentTag{*tag, text.substr(i, e - i)};
}

std::optional<Descriptor> descriptor_at(std::string_view text, bool allow_empty_card_id) {
  constexpr std::string_view kLit = "[entityName=";
  if (!literal_at(text, 0, kLit)) return std::nullopt;
  Descriptor d;
  if (descriptor_then(text, kLit.size(), allow_empty_card_id, &d, [](size_t) { return true; })) {
    return d;
  }
  return std::nullopt;
}

Prefixed split_prefix(std::string_view line) {
  // "D 16:43:40.9630204 GameState.DebugPrintPower() - body"
  size_t i = 0;
  if (line.size() > 2 && line[1] == ' ' && line[0] >= 'A' && line[0] <= 'Z') i = 2;
  size_t t = i;
  while (t < line.size() && (is_digit(line[t]) || line[t] == ':' || line[t] == '.')) ++t;
  if (t == i || t >= line.size() || line[t] != ' ') return {{}, line};
  size_t m = t + 1;
  size_t sp = line.find(' ', m);
  if (sp == npos || sp < m + 3 || line.compare(sp - 2, 2, "()") != 0 ||
      !literal_at(line, sp, " - ")) {
    if (sp != npos && literal_at(line, sp, " -") && sp + 2 == line.size() && sp >= m + 3 &&
        line.compare(sp - 2, 2, "()") == 0) {
      return {line.substr(m, sp - m), std::string_view()};
    }
    return {{}, line};
  }
  return {line.substr(m, sp - m), line.substr(sp + 3)};
}

}  // namespace hs_log_reader::line_match
