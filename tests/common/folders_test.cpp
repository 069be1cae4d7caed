// The Windows-style folder settings (%NAME% expansion, the per-user application folders) and
// the folder that keeps the player's own files: the program folder when it can be written, else
// the user's configuration folder.
#include "common/folders.h"

#include <gtest/gtest.h>

#include "common/os_text.h"
#include "support/fake_env.h"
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

// The same environment read as each system reads it: on any machine, through the fake.
TEST(FolderSettings, FollowTheSystemTheEnvironmentIsFrom) {
  struct Case {
    const char* what;
    bool windows;
    std::vector<std::pair<const char*, const char*>> vars;
    std::optional<fs::path> config;
    std::optional<fs::path> fallback;
  };
  const fs::path factory = path_from_utf8("C:\\FACTORY_ROOT\\battlegrounds");
  const Case cases[] = {
      {"Windows: roaming folder, the factory fallback",
       true,
       {{"APPDATA", "D:\\Roaming"}, {"HOME", "/home/p"}},
       fs::path("D:\\Roaming") / "bgkestrel",
       factory},
      {"Windows without APPDATA: under the profile",
       true,
       {{"USERPROFILE", "C:\\Users\\p"}},
       fs::path("C:\\Users\\p") / "AppData" / "Roaming" / "bgkestrel",
       factory},
      {"Windows with nothing set", true, {}, std::nullopt, factory},
      {"Windows, the fallback set",
       true,
       {{"BGKESTREL_FALLBACK_DIR", "%LOCALAPPDATA%\\dev"}, {"LOCALAPPDATA", "C:\\L"}},
       std::nullopt,
       fs::path("C:\\L\\dev")},
#ifndef _WIN32  // "/xdg" is no absolute path to a Windows build
      {"POSIX: XDG first, no fallback",
       false,
       {{"XDG_CONFIG_HOME", "/xdg"}, {"HOME", "/home/p"}, {"APPDATA", "D:\\Roaming"}},
       fs::path("/xdg") / "bgkestrel",
       std::nullopt},
      {"POSIX: a relative XDG is passed over",
       false,
       {{"XDG_CONFIG_HOME", "rel"}, {"HOME", "/home/p"}},
       fs::path("/home/p") / ".config" / "bgkestrel",
       std::nullopt},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::FakeEnv env;
    env.set_windows(c.windows);
    for (const auto& [k, v] : c.vars) env.set_var(k, v);
    EXPECT_EQ(user_config_folder(env), c.config);
    EXPECT_EQ(fallback_folder(env), c.fallback);
  }
}

using test_support::TempDir;

#ifndef _WIN32
TEST(PlayerDataFolder, ProgramFolderWhenWritableElseTheUserConfigurationFolder) {
  TempDir program, home, xdg;
  ScopedEnv h("HOME", home.path().c_str());
  {
    ScopedEnv x("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(player_data_folder(program.path()), program.path());
    // A folder nobody may create files in (even the superuser cannot in /proc), or one that
    // does not exist, sends the files to ~/.config/bgkestrel, created on the way.
    for (const std::filesystem::path& unwritable :
         {std::filesystem::path("/proc"), program / "not_there"}) {
      SCOPED_TRACE(unwritable.string());
      EXPECT_EQ(player_data_folder(unwritable), home / ".config" / "bgkestrel");
      EXPECT_TRUE(std::filesystem::is_directory(home / ".config" / "bgkestrel"));
    }
  }
  {
    ScopedEnv x("XDG_CONFIG_HOME", xdg.path().c_str());
    EXPECT_EQ(player_data_folder("/proc"), xdg / "bgkestrel");
  }
  {
    // A relative XDG_CONFIG_HOME is not a base folder; the home folder's is used.
    ScopedEnv x("XDG_CONFIG_HOME", "relative/config");
    EXPECT_EQ(user_config_folder(), home / ".config" / "bgkestrel");
  }
  EXPECT_FALSE(folder_writable("/proc"));
  EXPECT_TRUE(folder_writable(program.path()));
  EXPECT_TRUE(std::filesystem::is_empty(program.path())) << "the probe file is removed";
}
#else
TEST(PlayerDataFolder, ProgramFolderWhenWritableElseTheRoamingAppData) {
  TempDir program, roaming;
  ScopedEnv appdata("APPDATA", path_to_utf8(roaming.path()).c_str());
  EXPECT_EQ(player_data_folder(program.path()), program.path());
  // A program folder that cannot be written (here: one that does not exist) sends the files to
  // %APPDATA%\bgkestrel, created on the way.
  EXPECT_EQ(player_data_folder(program / "not_there"), roaming / "bgkestrel");
  EXPECT_TRUE(fs::is_directory(roaming / "bgkestrel"));
  EXPECT_EQ(user_config_folder(), roaming / "bgkestrel");
  EXPECT_FALSE(folder_writable(program / "not_there"));
  EXPECT_TRUE(folder_writable(program.path()));
  EXPECT_TRUE(fs::is_empty(program.path())) << "the probe file is removed";
  ScopedEnv no_appdata("APPDATA", nullptr);
  ScopedEnv no_profile("USERPROFILE", nullptr);
  EXPECT_FALSE(user_config_folder());
  EXPECT_EQ(player_data_folder(program / "not_there"), program / "not_there")
      << "with no user folder the program folder is answered, so saving names it";
}
#endif

}  // namespace
}  // namespace common
