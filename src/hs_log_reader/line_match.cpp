// The line matchers. Each follows its pattern's own backtracking order: the leftmost start
// first, then (for the lazy name) the shortest name for which the rest of the pattern holds.
#include "hs_log_reader/line_match.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#include <emmintrin.h>
#endif

namespace hs_log_reader::line_match {

namespace {

constexpr size_t npos = std::string_view::npos;

constexpr std::string_view kCreateGame = "GameState.DebugPrintPower() - CREATE_GAME";
constexpr std::string_view kDebugGame = "DebugPrintGame()";
constexpr std::string_view kFullCreate = "FULL_ENTITY - Creating ID=";
constexpr std::string_view kFullUpdate = "FULL_ENTITY - Updating [entityName=";
constexpr std::string_view kTagChangeFull = "TAG_CHANGE Entity=[entityName=";
constexpr std::string_view kTagChange = "TAG_CHANGE Entity=";
// Where each literal's mark ('_' or '(') stands in it.
constexpr size_t kCreateGameMark = kCreateGame.find('_');
constexpr size_t kDebugGameMark = kDebugGame.find('(');
constexpr size_t kFullMark = kFullCreate.find('_');
constexpr size_t kTagChangeMark = kTagChange.find('_');
static_assert(kFullUpdate.find('_') == kFullMark && kTagChangeFull.find('_') == kTagChangeMark);

// Character classes as tables: the matchers test every character of the text they walk.
enum CharClass : uint8_t { kSpace = 1, kTimeStamp = 2 };
constexpr auto kClass = [] {
  std::array<uint8_t, 256> t{};
  for (char c : {' ', '\t', '\n', '\v', '\f', '\r'}) t[static_cast<unsigned char>(c)] |= kSpace;
  for (int c = '0'; c <= '9'; ++c) t[c] |= kTimeStamp;  // the prefix's time stamp: digits, ':', '.'
  t[':'] |= kTimeStamp;
  t['.'] |= kTimeStamp;
  return t;
}();

inline bool is_space(char c) { return kClass[static_cast<unsigned char>(c)] & kSpace; }
inline bool is_time_stamp_char(char c) {
  return kClass[static_cast<unsigned char>(c)] & kTimeStamp;
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The end of the time stamp that starts at i: past its run of digits, ':' and '.'. The game's
// own form "HH:MM:SS.fffffff" is recognised whole, 16 characters at once.
size_t time_stamp_end(std::string_view line, size_t i) {
  if constexpr (std::endian::native == std::endian::little) {
    if (line.size() - i >= 16) {
      uint64_t w[2];
      std::memcpy(w, line.data() + i, 16);
      // Digits have the high nibble 3 and stay below 0x3A; the separators are exact.
      constexpr uint64_t kHigh0 = 0xF0F0FFF0F0FFF0F0ULL, kWant0 = 0x30303A30303A3030ULL;
      constexpr uint64_t kHigh1 = 0xF0F0F0F0F0F0F0FFULL, kWant1 = 0x303030303030302EULL;
      constexpr uint64_t kDigits0 = 0xFFFF00FFFF00FFFFULL, kDigits1 = 0xFFFFFFFFFFFFFF00ULL;
      constexpr uint64_t kSix = 0x0606060606060606ULL, kNibbles = 0xF0F0F0F0F0F0F0F0ULL;
      bool shape = (w[0] & kHigh0) == kWant0 && (w[1] & kHigh1) == kWant1;
      if (shape && (((w[0] + kSix) & kNibbles & kDigits0) == (0x3030303030303030ULL & kDigits0)) &&
          (((w[1] + kSix) & kNibbles & kDigits1) == (0x3030303030303030ULL & kDigits1))) {
        i += 16;
      }
    }
  }
  while (i < line.size() && is_time_stamp_char(line[i])) ++i;
  return i;
}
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

inline bool literal_at(std::string_view s, size_t i, std::string_view lit) {
  return i <= s.size() && s.size() - i >= lit.size() &&
         std::memcmp(s.data() + i, lit.data(), lit.size()) == 0;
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
  // Each " id=" is found by its '=', which names hold far more rarely than spaces.
  const size_t from = name_start + 1;  // the name holds at least one character
  for (size_t eq = s.find('=', from + 3); eq != npos; eq = s.find('=', eq + 1)) {
    size_t at = eq - 3;
    if (!literal_at(s, at, " id")) continue;
    size_t end = descriptor_tail(s, at, allow_empty_card, d);
    if (end != npos) {
      d->name = s.substr(name_start, at - name_start);
      if (rest(end)) return true;
    }
  }
  return false;
}

}  // namespace

namespace {

// A mark is a character that each literal holds at a fixed place, with the character before it:
// '_' after 'E' (CREATE_GAME), 'L' (FULL_ENTITY) or 'G' (TAG_CHANGE), and '(' after 'e'
// (DebugPrintGame()). Only at marks can a literal occur; the lines hold few of them.
inline bool is_mark(char c, char before) {
  return (c == '_' && (before == 'E' || before == 'L' || before == 'G')) ||
         (c == '(' && before == 'e');
}

// Calls `at_mark(i)` for every mark of `s` (position of its '_' or '('), left to right. The
// lines hold one or two of these characters, so the vector step looks for them alone.
template <typename Fn>
void for_each_mark(std::string_view s, Fn&& at_mark) {
  const char* p = s.data();
  const size_t n = s.size();
  size_t i = 1;  // a mark needs the character before it
#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
  const __m128i under = _mm_set1_epi8('_'), paren = _mm_set1_epi8('(');
  auto candidates = [&](size_t at) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, under), _mm_cmpeq_epi8(v, paren))));
  };
  auto visit = [&](size_t base, unsigned m) {
    for (; m != 0; m &= m - 1) {
      size_t k = base + static_cast<size_t>(std::countr_zero(m));
      if (is_mark(p[k], p[k - 1])) at_mark(k);
    }
  };
  for (; i + 16 <= n; i += 16) visit(i, candidates(i));
  if (i < n && n >= 17) {
    // The last 16 characters, without those already looked at.
    visit(i, candidates(n - 16) >> (i - (n - 16)));
    i = n;
  }
#endif
  for (; i < n; ++i) {
    if (is_mark(p[i], p[i - 1])) at_mark(i);
  }
}

}  // namespace

LiteralHits find_literals(std::string_view s) {
  LiteralHits h;
  // Marks are visited left to right, so the first hit of each literal is its leftmost one.
  auto at = [&](size_t mark, size_t offset, std::string_view lit, size_t& slot) {
    if (slot == npos && mark >= offset && literal_at(s, mark - offset, lit)) slot = mark - offset;
  };
  for_each_mark(s, [&](size_t i) {
    if (s[i] == '(') {
      at(i, kDebugGameMark, kDebugGame, h.debug_game);
      return;
    }
    switch (i > 0 ? s[i - 1] : '\0') {
      case 'E':  // CREATE_GAME
        at(i, kCreateGameMark, kCreateGame, h.create_game);
        break;
      case 'L':  // FULL_ENTITY
        at(i, kFullMark, kFullCreate, h.full_create);
        at(i, kFullMark, kFullUpdate, h.full_update);
        break;
      case 'G':  // TAG_CHANGE; the bracketed form begins with the plain one
        if (h.tag_change_full == npos && i >= kTagChangeMark &&
            literal_at(s, i - kTagChangeMark, kTagChangeFull)) {
          h.tag_change_full = i - kTagChangeMark;
          if (h.tag_change == npos) h.tag_change = h.tag_change_full;
        } else {
          at(i, kTagChangeMark, kTagChange, h.tag_change);
        }
        break;
      default:
        break;
    }
  });
  return h;
}

std::optional<int64_t> leading_number(std::string_view s, size_t* consumed) {
  size_t e = 0;
  auto v = number_at(s, 0, &e);
  if (v && consumed) *consumed = e;
  return v;
}

std::optional<FullEntityCreate> full_entity_create(std::string_view line, size_t from) {
  constexpr std::string_view kLit = kFullCreate;
  for (size_t at = line.find(kLit, from); at != npos; at = line.find(kLit, at + 1)) {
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

std::optional<FullEntityUpdate> full_entity_update(std::string_view line, size_t from) {
  constexpr std::string_view kLit = kFullUpdate;
  for (size_t at = line.find(kLit, from); at != npos; at = line.find(kLit, at + 1)) {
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

std::optional<TagChangeFull> tag_change_full(std::string_view line, size_t from) {
  constexpr std::string_view kLit = kTagChangeFull;
  for (size_t at = line.find(kLit, from); at != npos; at = line.find(kLit, at + 1)) {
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

std::optional<TagChangeSimple> tag_change_simple(std::string_view line, size_t from) {
  constexpr std::string_view kLit = kTagChange;
  for (size_t at = line.find(kLit, from); at != npos; at = line.find(kLit, at + 1)) {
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

std::optional<std::string_view> debug_game_type(std::string_view line, size_t from) {
  constexpr std::string_view kLit = kDebugGame;
  for (size_t at = line.find(kLit, from); at != npos; at = line.find(kLit, at + 1)) {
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
  size_t t = time_stamp_end(line, i);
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
