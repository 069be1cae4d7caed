// Arithmetic on numbers read from the log. A tag value may be any integer that fits 64 bits, so
// sums and differences of them can leave the range: these stop at its ends instead, and agree
// with plain arithmetic everywhere else.
#pragma once

#include <cstdint>
#include <limits>

namespace hs_log_reader::tag_math {

inline constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
inline constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

constexpr int64_t add(int64_t a, int64_t b) {
  if (b > 0 && a > kMax - b) return kMax;
  if (b < 0 && a < kMin - b) return kMin;
  return a + b;
}

constexpr int64_t sub(int64_t a, int64_t b) {
  if (b < 0 && a > kMax + b) return kMax;
  if (b > 0 && a < kMin + b) return kMin;
  return a - b;
}

// (g + 1) / 2, exactly, for every g.
constexpr int64_t half_up(int64_t g) { return g >= 0 ? g / 2 + (g & 1) : (g + 1) / 2; }

}  // namespace hs_log_reader::tag_math
