// The Windows-style folder settings: %NAME% expansion and the per-user application folders.
#include "common/folders.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace common {
namespace {

namespace fs = std::filesystem;
using test_support::ScopedEnv;

TEST(ExpandPercentVariables, ReplacesSetNamesAndKeepsTheRest) {
  ScopedEnv a("BGK_TEST_LOCAL", "C:\\Users\\p\\AppData\\Local");
  ScopedEnv b("BGK_TEST_NAME", "ゆうき");
  ScopedEnv unset("BGK_TEST_UNSET", nullptr);
  struct Case {
    const char* text;
    const char* expanded;
  };
  const Case cases[] = {
      {"%BGK_TEST_LOCAL%\\Blizzard\\Hearthstone",
       "C:\\Users\\p\\AppData\\Local\\Blizzard\\Hearthstone"},
      {"C:\\Users\\%BGK_TEST_NAME%\\x", "C:\\Users\\ゆうき\\x"},
      {"%BGK_TEST_NAME%%BGK_TEST_NAME%", "ゆうきゆうき"},
      {"%BGK_TEST_UNSET%\\x", "%BGK_TEST_UNSET%\\x"},
      {"%BGK_TEST_UNSET%BGK_TEST_NAME%", "%BGK_TEST_UNSETゆうき"},
      {"100%", "100%"},
      {"%%", "%%"},
      {"50% of %BGK_TEST_NAME%", "50% of ゆうき"},
      {"no variables", "no variables"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(expand_percent_variables(c.text), c.expanded) << c.text;
}

#ifdef _WIN32
TEST(AppDataFolders, FromTheirVariablesElseUnderTheProfile) {
  {
    ScopedEnv local("LOCALAPPDATA", "C:\\Users\\ゆうき\\AppData\\Local");
    ScopedEnv roaming("APPDATA", "D:\\Roaming");
    EXPECT_EQ(local_app_data_folder(), fs::path(u8"C:\\Users\\ゆうき\\AppData\\Local"));
    EXPECT_EQ(roaming_app_data_folder(), fs::path("D:\\Roaming"));
  }
  {
    ScopedEnv local("LOCALAPPDATA", nullptr);
    ScopedEnv roaming("APPDATA", nullptr);
    ScopedEnv profile("USERPROFILE", "C:\\Users\\p");
    EXPECT_EQ(local_app_data_folder(), fs::path("C:\\Users\\p\\AppData\\Local"));
    EXPECT_EQ(roaming_app_data_folder(), fs::path("C:\\Users\\p\\AppData\\Roaming"));
    ScopedEnv no_profile("USERPROFILE", nullptr);
    EXPECT_FALSE(local_app_data_folder());
    EXPECT_FALSE(roaming_app_data_folder());
  }
}

TEST(ProgramFolder, IsTheFolderOfTheRunningExecutable) {
  fs::path p = program_folder();
  EXPECT_TRUE(fs::is_regular_file(p / "common_tests.exe")) << p;
}
#else
TEST(AppDataFolders, AbsentOffWindows) {
  ScopedEnv local("LOCALAPPDATA", "/somewhere");
  EXPECT_FALSE(local_app_data_folder());
  EXPECT_FALSE(roaming_app_data_folder());
}
#endif

}  // namespace
}  // namespace common
