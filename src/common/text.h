// Small text helpers shared by every subsystem: the integer-reading rule, digit tests and
// UTF-8 repair.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace common {

// The integer-reading rule: text that should be an integer counts as missing when it is not
// one. Accepts optional surrounding white space and one sign before decimal digits; absent
// for anything else, including values outside 64 bits.
std::optional<int64_t> read_int(std::string_view text);

// `read_int`, or `fallback` when the text is not an integer.
inline int64_t read_int_or(std::string_view text, int64_t fallback) {
  auto v = read_int(text);
  return v ? *v : fallback;
}

// True when the text is non-empty and made only of the ASCII digits 0-9.
bool all_digits(std::string_view text);

// Replaces what is not valid UTF-8 with U+FFFD, in place, as a decoder with the "replace" policy
// does: one replacement per byte that cannot begin a character, and one for each character cut
// short (its lead byte with the continuation bytes that follow it). Valid characters are kept.
void repair_utf8(std::string& text);

// True when the text is valid UTF-8.
bool is_valid_utf8(std::string_view text);

// The first `n` characters (code points) of UTF-8 text, never splitting one.
std::string utf8_prefix(std::string_view text, size_t n);

std::string to_lower_ascii(std::string_view text);
std::string to_upper_ascii(std::string_view text);

// Drops trailing carriage returns and line feeds.
inline std::string_view strip_line_end(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

}  // namespace common
