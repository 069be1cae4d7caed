// The game's log.config: telling whether it switches power logging on, completing it without
// losing what else it holds, writing it safely, and finding the game's settings folders.
#include "hs_log_reader/log_config.h"

#include <gtest/gtest.h>

#include <map>

#include "support/test_support.h"

namespace hs_log_reader {
namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::ScopedEnv;
using test_support::TempDir;
using test_support::write_file;

// The order matters: the expected lists of missing settings are compared element by element, and
// completion appends the lines in this order.
const std::vector<std::string> kAll = {"LogLevel=1", "FilePrinting=True", "Verbose=True"};

TEST(LogConfigText, CheckAndCompletion) {
  struct Case {
    const char* what;
    std::string text;
    // Section names are compared with their case, so "[power]" does not count as the power
    // section.
    bool has_power;
    // A key that is present with a wrong value is listed here just like an absent one, always in
    // the form that would be right.
    std::vector<std::string> missing;
    std::string completed;
  };
  // A wrong value is replaced where it stands and absent keys follow the section's last key. So
  // "LogLevel = 0" becomes "LogLevel=1", and the two others go after ScreenPrinting, before the
  // blank line that separates [Zone]. In the Windows case Verbose is corrected in place and
  // therefore precedes the added LogLevel. Where LogLevel is 1 and later 2, the later line decides
  // and is the one changed.
  const Case cases[] = {
      {"empty", "", false, kAll, "[Power]\nLogLevel=1\nFilePrinting=True\nVerbose=True\n"},
      {"complete, with other keys and truth values in any case",
       "[Power]\nLogLevel=1\nFilePrinting=true\nConsolePrinting=False\nVerbose=TRUE\n",
       true,
       {},
       "[Power]\nLogLevel=1\nFilePrinting=true\nConsolePrinting=False\nVerbose=TRUE\n"},
      {"other sections only, their keys not counted, kept as they are",
       "; the game's logs\n[Zone]\nLogLevel=1\nFilePrinting=True\nVerbose=True\n", false, kAll,
       "; the game's logs\n[Zone]\nLogLevel=1\nFilePrinting=True\nVerbose=True\n\n[Power]\n"
       "LogLevel=1\nFilePrinting=True\nVerbose=True\n"},
      {"wrong values set right in place, missing ones added after the section's last key",
       "[Power]\nLogLevel = 0\nScreenPrinting=False\n\n[Zone]\nLogLevel=1\n", true, kAll,
       "[Power]\nLogLevel=1\nScreenPrinting=False\nFilePrinting=True\nVerbose=True\n\n[Zone]\n"
       "LogLevel=1\n"},
      {"Windows line breaks kept, an unterminated last line ended",
       "[Achievements]\r\nLogLevel=1\r\n[Power]\r\nVerbose=False", true, kAll,
       "[Achievements]\r\nLogLevel=1\r\n[Power]\r\nVerbose=True\r\nLogLevel=1\r\n"
       "FilePrinting=True\r\n"},
      {"the last value of a key decides; a commented key does not count",
       "[Power]\nLogLevel=1\nFilePrinting=True\n;Verbose=True\nVerbose=True\nLogLevel=2\n",
       true,
       {"LogLevel=1"},
       "[Power]\nLogLevel=1\nFilePrinting=True\n;Verbose=True\nVerbose=True\nLogLevel=1\n"},
      {"a byte-order mark before the first section",
       "\xEF\xBB\xBF[Power]\nLogLevel=1\n",
       true,
       {"FilePrinting=True", "Verbose=True"},
       "\xEF\xBB\xBF[Power]\nLogLevel=1\nFilePrinting=True\nVerbose=True\n"},
      {"a section named in another case is another section", "[power]\nLogLevel=1\n", false, kAll,
       "[power]\nLogLevel=1\n\n[Power]\nLogLevel=1\nFilePrinting=True\nVerbose=True\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LogConfigCheck check = check_log_config_text(c.text);
    EXPECT_EQ(check.has_power_section, c.has_power);
    EXPECT_EQ(check.missing, c.missing);
    const std::string completed = complete_log_config_text(c.text);
    EXPECT_EQ(completed, c.completed);
    // Whatever the input was, the completed text has to satisfy the check itself.
    EXPECT_TRUE(check_log_config_text(completed).complete());
    // A second completion must change nothing, or each further setup run would alter the file
    // again.
    EXPECT_EQ(complete_log_config_text(completed), completed) << "completing twice changes it";
  }
}

TEST(LogConfigProblem, OnePlainSentenceNamingTheFile) {
  TempDir dir;
  const fs::path a = dir / "a", b = dir / "b";
  // Each message about a named file ends with this advice, so it is written once here.
  const std::string fix = "run `bgkestrel setup-logging` and restart the game.";
  fs::create_directories(a);
  fs::create_directories(b);
  // Neither folder has a file, and the message names only the first of them.
  EXPECT_EQ(log_config_problem({a, b}),
            (a / "log.config").string() + " is missing, so the game writes no Power.log; " + fix);
  write_file(a / "log.config", "[Zone]\nLogLevel=1\n");
  // Without the section all three settings are listed in brackets; with it, only those that are
  // lacking are named, joined by "and".
  EXPECT_EQ(log_config_problem({a}),
            (a / "log.config").string() +
                " has no [Power] section (LogLevel=1, FilePrinting=True, Verbose=True), so the "
                "game writes no Power.log; " +
                fix);
  write_file(a / "log.config", "[Power]\nFilePrinting=True\n");
  EXPECT_EQ(log_config_problem({a}), (a / "log.config").string() +
                                         " lacks LogLevel=1 and Verbose=True in its [Power] "
                                         "section, so the game writes no Power.log; " +
                                         fix);
  // One folder that is set up is enough: the others may be other users' or old prefixes.
  write_file(b / "log.config", "[Power]\nLogLevel=1\nFilePrinting=True\nVerbose=True\n");
  // An empty string means no problem. Folder a is still incomplete at this point, so the result
  // rests on b alone.
  EXPECT_EQ(log_config_problem({a, b}), "");
  // With no folder there is no file to name, so this case has a message of its own and only its
  // opening is checked.
  EXPECT_NE(log_config_problem({}).find("No Hearthstone settings folder"), std::string::npos);
}

TEST(SetupLogConfig, CreatesCompletesOrLeavesAloneWithABackup) {
  TempDir dir;
  // Neither level of this path exists yet, so setup has to create the parent folder as well.
  const fs::path folder = dir / "Blizzard" / "Hearthstone";
  const fs::path file = folder / "log.config";
  const std::string complete = "[Power]\nLogLevel=1\nFilePrinting=True\nVerbose=True\n";

  // No folder, no file: both are made, and nothing is backed up.
  LogConfigSetup r = setup_log_config(folder);
  EXPECT_EQ(r.file, file);
  EXPECT_EQ(r.action, "created");
  EXPECT_EQ(r.added, kAll);
  EXPECT_FALSE(r.backup);
  EXPECT_EQ(read_file(file), complete);

  // Complete already: untouched, no backup.
  auto before = fs::last_write_time(file);
  // The file is complete from the run before, so this call must not write at all. Comparing the
  // text alone would miss a rewrite with equal content, hence the modification time.
  r = setup_log_config(folder);
  EXPECT_EQ(r.action, "unchanged");
  EXPECT_TRUE(r.added.empty());
  EXPECT_FALSE(r.backup);
  EXPECT_EQ(fs::last_write_time(file), before);
  EXPECT_FALSE(fs::exists(folder / "log.config.bak"));

  // Incomplete, twice: each old text is kept beside it, an earlier backup never overwritten.
  const std::string first = "[Zone]\nLogLevel=1\n[Power]\nLogLevel=0\n";
  // Here the section exists with one wrong value, whereas the first text also carries a foreign
  // section that must survive.
  const std::string second = "[Power]\nVerbose=False\n";
  std::map<std::string, std::string> backups;
  for (const auto& old : {first, second}) {
    // Each pass puts an incomplete text back over the completed file, so the second pass needs a
    // backup while "log.config.bak" is already taken.
    write_file(file, old);
    r = setup_log_config(folder);
    EXPECT_EQ(r.action, "completed");
    // This has to be an ASSERT, because the backup path is dereferenced on the next line.
    ASSERT_TRUE(r.backup);
    // Keying by file name makes the comparison below cover both names and contents. Had the second
    // backup reused the first name, the map would hold one entry instead of two.
    backups[r.backup->filename().string()] = read_file(*r.backup);
    EXPECT_EQ(read_file(file), complete_log_config_text(old));
  }
  EXPECT_EQ(backups, (std::map<std::string, std::string>{{"log.config.bak", first},
                                                         {"log.config.bak.2", second}}));
  // A temporary file used for writing must not stay behind in the game's folder.
  for (const auto& e : fs::directory_iterator(folder)) {
    EXPECT_EQ(e.path().filename().string().find("tmp"), std::string::npos) << e.path();
  }
}

TEST(SetupLogConfig, FailuresNameTheFile) {
  TempDir dir;
  struct Case {
    const char* what;
    fs::path folder;
    std::string names;
  };
  write_file(dir / "a_file", "x");
  // A directory bearing the file's own name makes it impossible to read or write log.config there.
  fs::create_directories(dir / "dir_in_the_way" / "log.config");
  // The message must name what is in the way: the folder path itself in the first case, the file
  // path inside it in the second.
  const Case cases[] = {
      {"the folder is a file", dir / "a_file", (dir / "a_file").string()},
      {"log.config is a folder", dir / "dir_in_the_way",
       (dir / "dir_in_the_way" / "log.config").string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      setup_log_config(c.folder);
      // Reached only if setup returned normally, which would otherwise pass unnoticed.
      ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.names), std::string::npos) << e.what();
    }
  }
}

TEST(GameSettingsFolders, EveryUserTheGameRanAsInEveryPrefix) {
  TempDir home, other;
  // HOME points to a temporary folder, so the search sees the prefixes built below and not those
  // of the person running the tests.
  ScopedEnv h("HOME", home.path().c_str());
  ScopedEnv wp("WINEPREFIX", nullptr);
  const fs::path wine = home / ".wine";
  // The two prefixes lie in different places below the home folder: the default Wine prefix and
  // one that Steam keeps for a game.
  const fs::path proton = home / ".steam/steam/steamapps/compatdata/77/pfx";
  auto user = [](const fs::path& prefix, const char* name) {
    return prefix / "drive_c" / "users" / name / "AppData";
  };
  // alice has the settings folder, bob only the game's log folder, Public nothing.
  fs::create_directories(user(wine, "alice") / "Local/Blizzard/Hearthstone");
  // Only the log folder exists for bob, yet the expected result is his Local/Blizzard/Hearthstone.
  // A returned folder may therefore not exist yet; setup_log_config creates it when needed.
  fs::create_directories(user(wine, "bob") / "LocalLow/Blizzard Entertainment/Hearthstone/Logs");
  fs::create_directories(user(wine, "Public") / "Local");
  fs::create_directories(user(proton, "steamuser") / "Local/Blizzard/Hearthstone");
  // This prefix lies outside the home folder, so it is found only when it is passed in explicitly.
  fs::create_directories(user(other.path(), "carol") / "Local/Blizzard/Hearthstone");

#ifndef _WIN32
  // The machine's prefixes are searched only by a program running outside them.
  EXPECT_EQ(game_settings_folders(), (std::vector<fs::path>{
                                         user(wine, "alice") / "Local/Blizzard/Hearthstone",
                                         user(wine, "bob") / "Local/Blizzard/Hearthstone",
                                         user(proton, "steamuser") / "Local/Blizzard/Hearthstone",
                                     }));
#else
  {
    // On Windows the single result comes from LOCALAPPDATA. The Local folder is never created
    // here, so it is returned without having to exist.
    ScopedEnv local("LOCALAPPDATA", test_support::utf8(home / "Local").c_str());
    EXPECT_EQ(game_settings_folders(),
              std::vector<fs::path>{home / "Local" / "Blizzard" / "Hearthstone"});
  }
#endif
  // A prefix passed in replaces the search of the machine: alice, bob and steamuser do not appear.
  EXPECT_EQ(game_settings_folders(other.path()),
            std::vector<fs::path>{user(other.path(), "carol") / "Local/Blizzard/Hearthstone"});
  // A prefix that does not exist gives an empty list instead of an exception.
  EXPECT_TRUE(game_settings_folders(home / "not_a_prefix").empty());
}

TEST(GameSettingsFolders, WindowsPlaceFromTheEnvironment) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> env;
    std::optional<fs::path> expected;
  };
  // When both variables are set LOCALAPPDATA wins, and it already includes AppData/Local.
  // USERPROFILE does not, so those two parts are added. With neither there is no folder to name.
  const Case cases[] = {
      {"LOCALAPPDATA first",
       {{"LOCALAPPDATA", "/c/Users/ann/AppData/Local"}, {"USERPROFILE", "/c/Users/other"}},
       fs::path("/c/Users/ann/AppData/Local") / "Blizzard" / "Hearthstone"},
      {"else below the user profile",
       {{"USERPROFILE", "/c/Users/ann"}},
       fs::path("/c/Users/ann") / "AppData" / "Local" / "Blizzard" / "Hearthstone"},
      {"neither", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The lookup is passed in as a function, so the Windows rule can be tested on every platform
    // without touching the real environment.
    auto env = [&](const char* name) -> std::optional<std::string> {
      auto it = c.env.find(name);
      if (it == c.env.end()) return std::nullopt;
      return it->second;
    };
    EXPECT_EQ(windows_settings_folder(env), c.expected);
  }
}

}  // namespace
}  // namespace hs_log_reader
