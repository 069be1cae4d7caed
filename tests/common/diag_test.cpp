// The diagnostic switches and the size-capped diagnostic appenders.
#include "common/diag.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace common {
namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::ScopedEnv;
using test_support::TempDir;
using test_support::write_file;

TEST(DiagSwitch, OnlyExactlyOne) {
  struct Case {
    const char* value;
    bool on;
  };
  const Case cases[] = {{"1", true},   {nullptr, false}, {"", false},
                        {"0", false},  {"true", false},  {"01", false},
                        {"1 ", false}, {" 1", false},    {"yes", false}};
  for (const auto& c : cases) {
    ScopedEnv env("BGKESTREL_TEST_SWITCH", c.value);
    EXPECT_EQ(diag_switch("BGKESTREL_TEST_SWITCH"), c.on) << (c.value ? c.value : "(unset)");
  }
}

TEST(AppendDiagLines, AppendsEachLineWithABreak) {
  TempDir dir;
  fs::path p = dir / "bg_turn_debug.txt";
  EXPECT_TRUE(append_diag_lines(p, {"first", "caf\xC3\xA9"}));
  EXPECT_TRUE(append_diag_lines(p, {"third"}));
  EXPECT_TRUE(append_diag_lines(p, {}));
  EXPECT_EQ(read_file(p), "first\ncaf\xC3\xA9\nthird\n");
}

TEST(AppendDiagLines, CappedFileIsEmptiedOnceItIsPastTheCap) {
  TempDir dir;
  fs::path p = dir / "bg_debug_capture.txt";
  struct Case {
    const char* what;
    std::uintmax_t size_before;
    std::optional<std::uintmax_t> cap;
    std::uintmax_t size_after;
  };
  const std::uintmax_t line = std::string("next\n").size();
  const Case cases[] = {
      {"past the cap: emptied first", kDiagFileCap + 1, kDiagFileCap, line},
      {"at the cap: kept", kDiagFileCap, kDiagFileCap, kDiagFileCap + line},
      {"below the cap: kept", 100, kDiagFileCap, 100 + line},
      {"no cap: never emptied", kDiagFileCap + 1, std::nullopt, kDiagFileCap + 1 + line},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(p, std::string(c.size_before, 'x'));
    EXPECT_TRUE(append_diag_lines(p, {"next"}, c.cap));
    EXPECT_EQ(fs::file_size(p), c.size_after);
    if (c.size_after == line) {
      EXPECT_EQ(read_file(p), "next\n");
    }
  }
}

TEST(AppendDiagLines, FailuresAreSwallowed) {
  TempDir dir;
  EXPECT_FALSE(append_diag_lines(dir / "missing-folder" / "f.txt", {"x"}, kDiagFileCap));
  EXPECT_FALSE(append_diag_lines(dir.path(), {"x"}));  // a folder, not a file
  EXPECT_FALSE(empty_diag_file(dir / "missing-folder" / "f.txt"));
}

TEST(EmptyDiagFile, CreatesOrEmpties) {
  TempDir dir;
  fs::path p = dir / "f.txt";
  EXPECT_TRUE(empty_diag_file(p));
  EXPECT_EQ(fs::file_size(p), 0u);
  write_file(p, "old");
  EXPECT_TRUE(empty_diag_file(p));
  EXPECT_EQ(fs::file_size(p), 0u);
}

TEST(LocalTime, HoursMinutesSeconds) {
  std::string t = local_time_hms();
  ASSERT_EQ(t.size(), 8u) << t;
  for (size_t i : {0u, 1u, 3u, 4u, 6u, 7u}) EXPECT_TRUE(t[i] >= '0' && t[i] <= '9') << t;
  EXPECT_EQ(t[2], ':');
  EXPECT_EQ(t[5], ':');
  EXPECT_LT(t.substr(0, 2), "24");
}

}  // namespace
}  // namespace common
