// Integer reading, digit tests and UTF-8 repair.
#include "common/text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>

namespace common {

std::optional<int64_t> read_int(std::string_view t) {
  auto is_space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  };
  while (!t.empty() && is_space(t.front())) t.remove_prefix(1);
  while (!t.empty() && is_space(t.back())) t.remove_suffix(1);
  if (t.empty()) return std::nullopt;
  bool neg = false;
  if (t.front() == '+' || t.front() == '-') {
    neg = t.front() == '-';
    t.remove_prefix(1);
  }
  if (!all_digits(t)) return std::nullopt;
  uint64_t mag = 0;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), mag);
  if (ec != std::errc() || p != t.data() + t.size()) return std::nullopt;
  if (neg) {
    if (mag > static_cast<uint64_t>(INT64_MAX) + 1) return std::nullopt;
    return static_cast<int64_t>(0 - mag);
  }
  if (mag > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
  return static_cast<int64_t>(mag);
}

bool all_digits(std::string_view t) {
  if (t.empty()) return false;
  for (char c : t) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

namespace {

// The bytes of the character that starts at s[i]: `total` is how many its lead byte announces
// (0 when the byte cannot start one), `valid` how many of them are present and well-formed,
// counting the lead byte. A character is whole when `valid == total`.
struct Sequence {
  size_t total = 0;
  size_t valid = 0;
};

Sequence sequence_at(std::string_view s, size_t i) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  if (c < 0x80) return {1, 1};
  // The range of the second byte excludes overlong forms, surrogates and values past U+10FFFF.
  size_t total = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    total = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    total = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    total = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return {0, 0};
  }
  size_t valid = 1;
  while (valid < total && i + valid < s.size()) {
    unsigned char x = b(i + valid);
    bool ok = valid == 1 ? (x >= lo && x <= hi) : (x & 0xC0) == 0x80;
    if (!ok) break;
    ++valid;
  }
  return {total, valid};
}

bool all_ascii(std::string_view s) {
  size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    if (w & 0x8080808080808080ULL) return false;
  }
  for (; i < s.size(); ++i) {
    if (static_cast<unsigned char>(s[i]) & 0x80) return false;
  }
  return true;
}

}  // namespace

bool is_valid_utf8(std::string_view s) {
  if (all_ascii(s)) return true;
  for (size_t i = 0; i < s.size();) {
    Sequence q = sequence_at(s, i);
    if (q.total == 0 || q.valid < q.total) return false;
    i += q.total;
  }
  return true;
}

void repair_utf8(std::string& s) {
  if (is_valid_utf8(s)) return;
  std::string out;
  out.reserve(s.size() + 8);
  for (size_t i = 0; i < s.size();) {
    Sequence q = sequence_at(s, i);
    if (q.total != 0 && q.valid == q.total) {
      out.append(s, i, q.total);
      i += q.total;
    } else {
      // A stray byte, or a character cut short (its lead and the continuation bytes that
      // fit), becomes one replacement: Unicode's recommended "maximal subpart" substitution.
      out += "\xEF\xBF\xBD";
      i += std::max<size_t>(q.valid, 1);
    }
  }
  s.swap(out);
}

std::string utf8_prefix(std::string_view s, size_t n) {
  size_t i = 0, count = 0;
  while (i < s.size() && count < n) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    ++count;
  }
  return std::string(s.substr(0, i));
}

std::string to_lower_ascii(std::string_view t) {
  std::string out(t);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string to_upper_ascii(std::string_view t) {
  std::string out(t);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace common
