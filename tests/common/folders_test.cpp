// The folder that keeps the player's own files: the program folder when it can be written,
// else the user's configuration folder.
#include "common/folders.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace common {
namespace {

using test_support::ScopedEnv;
using test_support::TempDir;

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

}  // namespace
}  // namespace common
