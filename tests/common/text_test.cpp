// The integer-reading rule, digit tests and the repair of undecodable bytes.
#include "common/text.h"

#include <gtest/gtest.h>

#include <limits>

namespace common {
namespace {

TEST(ReadInt, TextThatIsNotAnIntegerCountsAsMissing) {
  struct Case {
    const char* text;
    std::optional<int64_t> value;
  };
  const Case cases[] = {
      {"5", 5},
      {"-3", -3},
      {"+2", 2},
      {" 7 ", 7},
      {"\t8\r\n", 8},
      {"007", 7},
      {"0", 0},
      {"-0", 0},
      {"9223372036854775807", std::numeric_limits<int64_t>::max()},
      {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"x", std::nullopt},
      {"5x", std::nullopt},
      {"1.5", std::nullopt},
      {"1e3", std::nullopt},
      {"0x10", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"--3", std::nullopt},
      {"+-3", std::nullopt},
      {"- 3", std::nullopt},
      {"1 2", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775809", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_int(c.text), c.value) << "\"" << c.text << "\"";
  }
  EXPECT_EQ(read_int_or("x", 30), 30);
  EXPECT_EQ(read_int_or(" 12", 30), 12);
  // A view that stops before its digits end reads only what it holds.
  std::string_view cut = std::string_view("123456").substr(0, 2);
  EXPECT_EQ(read_int(cut), 12);
}

TEST(AllDigits, OnlyNonEmptyAsciiDigits) {
  struct Case {
    std::string_view text;
    bool digits;
  };
  const Case cases[] = {
      {"0", true},
      {"0123456789", true},
      {"", false},
      {"-1", false},
      {"+1", false},
      {" 1", false},
      {"1a", false},
      {"1.0", false},
      {"\xD9\xA1", false},  // ARABIC-INDIC ONE
      {std::string_view("1\0", 2), false},
  };
  for (const auto& c : cases) EXPECT_EQ(all_digits(c.text), c.digits) << "\"" << c.text << "\"";
}

constexpr const char* kRep = "\xEF\xBF\xBD";  // U+FFFD

std::string repaired(std::string s) {
  repair_utf8(s);
  return s;
}

TEST(RepairUtf8, ReplacesWhatCannotBeDecodedAndKeepsTheRest) {
  const std::string r = kRep;
  struct Case {
    const char* what;
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"plain text", "Bob#1234", "Bob#1234"},
      {"valid two, three and four byte characters", "Jos\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
       "Jos\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"one replacement per stray byte", "Kest\xFF\xFErel", "Kest" + r + r + "rel"},
      {"a lone continuation byte",
       "a\x80"
       "b",
       "a" + r + "b"},
      {"a character cut short is one replacement",
       "\xE2\x82"
       "A",
       r + "A"},
      {"a four-byte character cut short at the end", "x\xF0\x9F\x98", "x" + r},
      {"a lead byte at the very end", "\xC3", r},
      {"overlong forms", "\xC0\x80\xE0\x80\x80", r + r + r + r + r},
      {"surrogates", "\xED\xA0\x80", r + r + r},
      {"above U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
      {"valid after invalid", "\xF0\x9F\x98\x80\xE9", "\xF0\x9F\x98\x80" + r},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(repaired(c.in), c.out);
    EXPECT_EQ(is_valid_utf8(c.in), c.in == c.out);
    EXPECT_TRUE(is_valid_utf8(repaired(c.in)));
  }
}

TEST(StripLineEnd, DropsOnlyTrailingBreaks) {
  EXPECT_EQ(strip_line_end("a b\r\n"), "a b");
  EXPECT_EQ(strip_line_end("a\n\r\n"), "a");
  EXPECT_EQ(strip_line_end("\ta "), "\ta ");
  EXPECT_EQ(strip_line_end("\r\n"), "");
}

TEST(AsciiCase, ChangesOnlyAsciiLetters) {
  EXPECT_EQ(to_lower_ascii("Beast Scaling \xC3\x89"), "beast scaling \xC3\x89");
  EXPECT_EQ(to_upper_ascii("Quilboar-7 \xC3\xA9"), "QUILBOAR-7 \xC3\xA9");
}

}  // namespace
}  // namespace common
