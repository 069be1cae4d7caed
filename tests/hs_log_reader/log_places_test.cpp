// Where the game's log is looked for: the newest session's log, the Wine and Proton prefixes,
// the settings that replace the search, and the construction error when nothing is found.
#include "hs_log_reader/log_places.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "hs_log_reader/log_reader.h"
#include "support/test_support.h"

namespace hs_log_reader {
namespace {

namespace fs = std::filesystem;
using test_support::ScopedEnv;
using test_support::TempDir;
using test_support::write_file;

// The name carries the launch time from year down to second, zero-padded, so comparing names as
// text gives the same order as comparing times: 08_20 sorts before 08_21.
constexpr const char* kOlderSession = "Hearthstone_2024_08_20_10_00_00";
constexpr const char* kNewerSession = "Hearthstone_2024_08_21_09_00_00";
const fs::path kGameLogs =
    fs::path("AppData") / "LocalLow" / "Blizzard Entertainment" / "Hearthstone" / "Logs";

// The folder of a session's log inside a Wine prefix, for the given Windows user.
fs::path user_logs(const fs::path& prefix, const std::string& user) {
  // kGameLogs has to stay relative: operator/ with an absolute right side would throw the prefix
  // and user away.
  return prefix / "drive_c" / "users" / user / kGameLogs;
}

// A negative from_now puts the file's time in the past. The clock is the file system's own, so the
// sum already has the type last_write_time takes.
void set_mtime(const fs::path& p, std::chrono::hours from_now) {
  fs::last_write_time(p, fs::file_time_type::clock::now() + from_now);
}

// Clears every setting that would otherwise leak the test machine's own logs into a search.
struct CleanEnv {
  // A test declares CleanEnv before its own ScopedEnv objects. Destruction runs in reverse, so a
  // test's own setting of the same variable ends before this one does.
  ScopedEnv log_dir{"BGKESTREL_LOG_DIR", nullptr};
  ScopedEnv wine_prefix{"WINEPREFIX", nullptr};
};

TEST(FindLatestPowerLog, LaunchTimeInFolderNameDecidesNotFileTime) {
  // Given two sessions, the older one's log written last.
  TempDir logs;
  write_file(logs / kNewerSession / "Power.log", "newer\n");
  write_file(logs / kOlderSession / "Power.log", "older\n");
  // By file time the older session now leads by 49 hours (+1 against -48), so a search that sorted
  // on modification time would return the wrong log.
  set_mtime(logs / kNewerSession / "Power.log", std::chrono::hours(-48));
  set_mtime(logs / kOlderSession / "Power.log", std::chrono::hours(1));

  auto found = find_latest_power_log({.places = {logs.path()}});
  // Dereferencing an empty optional is undefined, so the test has to end here when nothing was
  // found.
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, logs / kNewerSession / "Power.log");
}

TEST(FindLatestPowerLog, PassesOverFoldersThatAreNotSessionsWithALog) {
  // Given the only real session is the oldest one.
  TempDir logs;
  write_file(logs / kOlderSession / "Power.log", "x\n");
  // By name this folder is a day newer than the real session, so it would win if a session counted
  // without its log.
  fs::create_directories(logs / kNewerSession);  // no Power.log
  // Newer still, and not empty: a session folder needs Power.log itself, not just some log file.
  write_file(logs / "Hearthstone_2024_08_22_08_00_00" / "Achievements.log", "x\n");
  write_file(logs / "Zz_2025_01_01_00_00_00" / "Power.log", "x\n");           // wrong name
  write_file(logs / "hearthstone_2025_01_01_00_00_00" / "Power.log", "x\n");  // case differs
  write_file(logs / "Hearthstone_2025_01_01_00_00_00", "a file, not a folder");

  auto found = find_latest_power_log({.places = {logs.path()}});
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, logs / kOlderSession / "Power.log");
}

TEST(FindLatestPowerLog, NewestSessionAcrossPlacesThenHighestPath) {
  TempDir a, b;
  write_file(a / kOlderSession / "Power.log", "x\n");
  write_file(b / kNewerSession / "Power.log", "x\n");
  // The first place holds the older session: the place order does not decide.
  auto found = find_latest_power_log({.places = {a.path(), b.path()}});
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, b / kNewerSession / "Power.log");

  // The same session name in both places: the higher full path wins.
  write_file(a / kNewerSession / "Power.log", "x\n");
  // Which temporary folder sorts higher is not known beforehand, so the expected path is computed.
  // The comparison is on whole strings because path's own operator< goes element by element and
  // can disagree: as text "a-b/x" comes before "a/x" ('-' is below '/'), while by elements "a"
  // comes before "a-b".
  fs::path high =
      std::max(a / kNewerSession / "Power.log", b / kNewerSession / "Power.log",
               [](const fs::path& l, const fs::path& r) { return l.string() < r.string(); });
  found = find_latest_power_log({.places = {a.path(), b.path()}});
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, high);
}

TEST(FindLatestPowerLog, NothingFound) {
  TempDir logs;
  fs::create_directories(logs / kNewerSession);
  // A session folder without a log and a place that does not exist both end in an empty result,
  // not in an exception.
  EXPECT_FALSE(find_latest_power_log({.places = {logs.path(), logs / "missing"}}));
  EXPECT_FALSE(find_latest_power_log({}));
  // A named file has to exist to be returned; the name alone is not enough.
  EXPECT_FALSE(find_latest_power_log({.file = logs / "missing.log"}));
}

#ifdef _WIN32
TEST(DefaultLogPlaces, WindowsGivesTheGameFolderThenTheProfileFolder) {
  CleanEnv clean;
  TempDir profile;
  ScopedEnv p("USERPROFILE", profile.path());
  LogPlaces lp = default_log_places();
  EXPECT_FALSE(lp.file);
  const std::vector<fs::path> expected = {
      fs::path("C:\\Program Files (x86)\\Hearthstone\\Logs"),
      profile / "AppData/LocalLow/Blizzard Entertainment/Hearthstone/Logs"};
  // The size is asserted first because the next lines index into the vector.
  ASSERT_EQ(lp.places.size(), 2u);
  EXPECT_EQ(lp.places[0], expected[0]);
  EXPECT_EQ(lp.places[1].lexically_normal(), expected[1].lexically_normal());

  // A session under the profile is found.
  fs::path log = profile.path() / kGameLogs / kOlderSession / "Power.log";
  // The places were computed before this log existed. They are only folders to look in; the disk
  // is searched when find_latest_power_log is called.
  write_file(log, "x\n");
  auto found = find_latest_power_log(lp);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->lexically_normal(), log.lexically_normal());
}

TEST(DefaultLogPlaces, WindowsWithoutAProfileKeepsTheGameFolder) {
  CleanEnv clean;
  ScopedEnv p("USERPROFILE", nullptr);
  LogPlaces lp = default_log_places();
  ASSERT_EQ(lp.places.size(), 1u);
  EXPECT_EQ(lp.places[0], fs::path("C:\\Program Files (x86)\\Hearthstone\\Logs"));
}
#else
// The game under Wine and Proton: the prefixes of a Linux machine.
TEST(DefaultLogPlaces, FindsTheGameInWineSteamAndLutrisPrefixes) {
  CleanEnv clean;
  TempDir home;
  ScopedEnv h("HOME", home.path());
  fs::path wine = home / ".wine";
  fs::path steam = home / ".steam/steam/steamapps/compatdata/1234/pfx";
  fs::path lutris = home / "Games/battlenet";
  fs::create_directories(user_logs(wine, "alice"));
  fs::create_directories(user_logs(steam, "steamuser"));
  fs::create_directories(user_logs(lutris, "bob"));
  fs::create_directories(home / "Games/not-a-prefix/stuff");  // no drive_c: no places

  LogPlaces lp = default_log_places();
  EXPECT_FALSE(lp.file);
  const std::vector<fs::path> expected = {
      wine / "drive_c/Program Files (x86)/Hearthstone/Logs",   user_logs(wine, "alice"),
      steam / "drive_c/Program Files (x86)/Hearthstone/Logs",  user_logs(steam, "steamuser"),
      lutris / "drive_c/Program Files (x86)/Hearthstone/Logs", user_logs(lutris, "bob")};
  // The whole vector is compared, so order counts: .wine, Steam, then Games, and within each
  // prefix the Program Files folder before the user's. No Program Files folder was created here,
  // so a place is listed without having to exist.
  EXPECT_EQ(lp.places, expected);

  // A session in any one prefix is found; the newest of them wins.
  write_file(user_logs(lutris, "bob") / kOlderSession / "Power.log", "x\n");
  // An optional compared with a path is unequal when empty, so a failed search fails the check
  // without a dereference.
  EXPECT_EQ(find_latest_power_log(lp), user_logs(lutris, "bob") / kOlderSession / "Power.log");
  write_file(user_logs(steam, "steamuser") / kNewerSession / "Power.log", "x\n");
  EXPECT_EQ(find_latest_power_log(lp), user_logs(steam, "steamuser") / kNewerSession / "Power.log");
}

TEST(DefaultLogPlaces, WinePrefixComesFirstAndNoPrefixIsListedTwice) {
  CleanEnv clean;
  TempDir home, elsewhere;
  ScopedEnv h("HOME", home.path());
  fs::create_directories(user_logs(elsewhere.path(), "carol"));
  fs::create_directories(user_logs(home / ".wine", "alice"));
  // Steam's usual layout: ~/.steam/steam is a link to ~/.local/share/Steam.
  fs::path steam_real = home / ".local/share/Steam";
  fs::create_directories(user_logs(steam_real / "steamapps/compatdata/99/pfx", "steamuser"));
  fs::create_directories(home / ".steam");
  // The same Steam prefix can now be reached by two paths, and must still be listed once.
  fs::create_directory_symlink(steam_real, home / ".steam/steam");

  {
    ScopedEnv wp("WINEPREFIX", elsewhere.path());
    LogPlaces lp = default_log_places();
    // Three prefixes with two places each: carol's at 0 and 1, alice's at 2 and 3, Steam's at 4
    // and 5. Listing the linked Steam prefix twice would give 8.
    ASSERT_EQ(lp.places.size(), 6u);
    EXPECT_EQ(lp.places[1], user_logs(elsewhere.path(), "carol"));
    EXPECT_EQ(lp.places[3], user_logs(home / ".wine", "alice"));
  }
  {
    // WINEPREFIX naming ~/.wine itself (with a trailing slash, as shells often leave it).
    ScopedEnv wp("WINEPREFIX", home.path().string() + "/.wine/");
    LogPlaces lp = default_log_places();
    auto alice = std::count_if(lp.places.begin(), lp.places.end(), [&](const fs::path& p) {
      return p.string().find("alice") != std::string::npos;
    });
    // Entries are counted rather than compared with a path, so the check holds whichever of the
    // two Steam paths is listed.
    auto steam_user = std::count_if(lp.places.begin(), lp.places.end(), [&](const fs::path& p) {
      return p.string().find("steamuser") != std::string::npos;
    });
    EXPECT_EQ(alice, 1);
    EXPECT_EQ(steam_user, 1);
    // WINEPREFIX and the default .wine collapse into one prefix, leaving two prefixes with two
    // places each.
    EXPECT_EQ(lp.places.size(), 4u);
  }
}

TEST(DefaultLogPlaces, NoPrefixesNoPlaces) {
  CleanEnv clean;
  TempDir home;
  ScopedEnv h("HOME", home.path());
  fs::create_directories(home / ".wine");  // a prefix folder without drive_c
  EXPECT_TRUE(default_log_places().places.empty());
}

#endif

TEST(DefaultLogPlaces, SettingReplacesTheSearch) {
  CleanEnv clean;
  TempDir home, logs;
  ScopedEnv h("HOME", home.path());
  // A prefix that the normal search would find: if the setting merely added to the search, alice's
  // places would show up in lp.places.
  fs::create_directories(user_logs(home / ".wine", "alice"));
  write_file(logs / kOlderSession / "Power.log", "x\n");
  write_file(logs / kNewerSession / "Power.log", "x\n");
  write_file(logs / "elsewhere.log", "x\n");

  struct Case {
    const char* what;
    fs::path setting;
    // Set when the setting leads straight to one log; empty when it names a folder that still has
    // to be searched.
    std::optional<fs::path> file;
    std::vector<fs::path> places;
    fs::path found;
  };
  // A folder holding Power.log directly resolves to that file, so the older session is used
  // although a newer one lies beside it. A folder without one becomes the single place to search,
  // and there the newest session wins.
  const Case cases[] = {
      {"a file", logs / "elsewhere.log", logs / "elsewhere.log", {}, logs / "elsewhere.log"},
      {"a session folder",
       logs / kOlderSession,
       logs / kOlderSession / "Power.log",
       {},
       logs / kOlderSession / "Power.log"},
      {"a Logs folder",
       logs.path(),
       std::nullopt,
       {logs.path()},
       logs / kNewerSession / "Power.log"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Lives for one iteration, so each case starts again from the cleared variable.
    ScopedEnv dir("BGKESTREL_LOG_DIR", c.setting);
    LogPlaces lp = default_log_places();
    EXPECT_EQ(lp.file, c.file);
    EXPECT_EQ(lp.places, c.places);
    EXPECT_EQ(find_latest_power_log(lp), c.found);
  }

  // The --log option wins over the environment variable.
  ScopedEnv dir("BGKESTREL_LOG_DIR", logs.path());
  LogPlaces lp = default_log_places(logs / "elsewhere.log");
  EXPECT_EQ(lp.file, logs / "elsewhere.log");
  // The variable alone would have put the Logs folder here, as the last case above shows.
  EXPECT_TRUE(lp.places.empty());
}

TEST(LogReaderConstruction, WithoutALogListsThePlacesSearched) {
  TempDir a;
  LogReaderOptions o;
  // Neither folder is created, so the search comes up empty while the message still has two places
  // to list.
  o.places = LogPlaces{.places = {a / "first", a / "second"}};
  o.reference = std::make_shared<const ReferenceData>();
  try {
    // The constructor itself does the search and throws; start() is not needed to see the error.
    LogReader reader(o);
    FAIL() << "constructed without a log";
  } catch (const NoPowerLogError& e) {
    EXPECT_EQ(std::string(e.what()), "Could not find Power.log. Searched:\n  " +
                                         (a / "first").string() + "\n  " + (a / "second").string() +
                                         "\nHas Hearthstone been launched with Power logging "
                                         "enabled?");
  }

  // With no places to list, the message names the variable that can supply one instead.
  o.places = LogPlaces{};
  try {
    LogReader reader(o);
    FAIL() << "constructed without a log";
  } catch (const NoPowerLogError& e) {
    std::string msg = e.what();
    EXPECT_TRUE(msg.starts_with("Could not find Power.log. Searched:\n  ")) << msg;
    EXPECT_NE(msg.find("BGKESTREL_LOG_DIR"), std::string::npos) << msg;
    EXPECT_TRUE(msg.ends_with("\nHas Hearthstone been launched with Power logging enabled?"));
  }

  // A log found: no error, and the reader follows it.
  write_file(a / "first" / kOlderSession / "Power.log", "x\n");
  // The second place is still missing, which does not get in the way of the log in the first.
  o.places = LogPlaces{.places = {a / "first", a / "second"}};
  LogReader reader(o);
  EXPECT_EQ(reader.path(), a / "first" / kOlderSession / "Power.log");
}

}  // namespace
}  // namespace hs_log_reader
