// Console lines: whole tagged lines, on standard output unless sent to standard error.
#include "common/console.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace common {
namespace {

TEST(Console, TaggedLinesAndRawText) {
  testing::internal::CaptureStdout();
  console_tagged("hs_log_reader", "session swap: a");
  console_line("plain");
  console_raw("\r  Turn 3");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "[hs_log_reader] session swap: a\nplain\n\r  Turn 3");
}

TEST(Console, SentToStandardErrorOnRequest) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  console_to_stderr(true);
  console_line("[diag] x");
  console_to_stderr(false);
  console_line("[diag] y");
  std::string err = testing::internal::GetCapturedStderr();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(err, "[diag] x\n");
  EXPECT_EQ(out, "[diag] y\n");
}

TEST(Console, LinesFromManyThreadsNeverInterleave) {
  testing::internal::CaptureStdout();
  const std::string a(300, 'a'), b(300, 'b');
  {
    std::vector<std::jthread> threads;
    for (const std::string* s : {&a, &b, &a, &b}) {
      threads.emplace_back([s] {
        for (int i = 0; i < 200; ++i) console_line(*s);
      });
    }
  }
  std::string out = testing::internal::GetCapturedStdout();
  size_t lines = 0;
  for (size_t at = 0; at < out.size();) {
    size_t nl = out.find('\n', at);
    ASSERT_NE(nl, std::string::npos);
    std::string_view line(out.data() + at, nl - at);
    ASSERT_TRUE(line == a || line == b) << "interleaved line at byte " << at;
    ++lines;
    at = nl + 1;
  }
  EXPECT_EQ(lines, 800u);
}

}  // namespace
}  // namespace common
