// `bgkestrel setup-logging` as a user runs it, on a made-up Wine prefix in a temporary home.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "run_command.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

// Launches the built program against a temporary home and checks its exit status, the JSON on
// stdout and the files left on disk. Each test first creates just the user folders its case needs,
// because the command decides what to set up from what it finds there. Searching a Wine prefix in
// the home is tested off Windows and LOCALAPPDATA on Windows, while an explicit prefix and the
// error cases run on both. The string here is the exact content expected of a log.config that did
// not exist before.
const char* const kComplete = "[Power]\nLogLevel=1\nFilePrinting=True\nVerbose=True\n";

// The wine member is initialised from home, so home must stay declared first. Both paths are only
// computed: a test has to create the folders it wants found.
struct FakeHome {
  TempDir home;
  fs::path wine = home / ".wine";
  fs::path settings(const char* user) const {
    return wine / "drive_c" / "users" / user / "AppData" / "Local" / "Blizzard" / "Hearthstone";
  }
  // `bgkestrel setup-logging ARGS...` with this home and no Windows folders of the machine's own.
  test::Run run(std::vector<std::string> args,
                std::optional<std::string> local_app_data = std::nullopt) const {
    args.insert(args.begin(), "setup-logging");
    // WINEPREFIX is overridden as well as HOME, since a value inherited from the shell could lead
    // the search to a real prefix.
    return test::run_bgkestrel(args, {.env = {{"HOME", test_support::utf8(home.path())},
                                              {"WINEPREFIX", std::nullopt},
                                              {"LOCALAPPDATA", local_app_data},
                                              {"USERPROFILE", std::nullopt}}});
  }
};

#ifndef _WIN32
// Wine prefixes are searched only where the program runs outside them.
TEST(SetupLoggingCommand, CompletesOrWritesEveryGameFolderAndSaysSo) {
  // Given alice's log.config without power logging, bob who ran the game but has no
  // log.config, and a Public user the game never ran as.
  FakeHome h;
  // [Power] exists with the wrong level, so completing it means changing LogLevel from 0 to 1 in
  // place and adding two keys, while [Zone] stays as it was.
  const std::string alice_old = "[Zone]\nLogLevel=1\n\n[Power]\nLogLevel=0\n";
  write_file(h.settings("alice") / "log.config", alice_old);
  // Bob has only the LocalLow folder, so the command must also create his settings folder under
  // Local.
  fs::create_directories(h.wine /
                         "drive_c/users/bob/AppData/LocalLow/Blizzard Entertainment/"
                         "Hearthstone/Logs");
  fs::create_directories(h.wine / "drive_c/users/Public/AppData/Local");

  auto r = h.run({});
  ASSERT_EQ(r.status, 0) << r.err;
  auto j = nlohmann::ordered_json::parse(r.out);
  const fs::path alice = h.settings("alice") / "log.config";
  const fs::path bob = h.settings("bob") / "log.config";
  // ordered_json compares objects with their key order, so this pins the order of the keys as well
  // as alice before bob. The paths are spliced in unescaped, which works for POSIX paths without
  // quotes or backslashes.
  EXPECT_EQ(j["setup_logging"], nlohmann::ordered_json::parse(R"([
              {"file": ")" + alice.string() + R"(", "action": "completed",
               "added": ["LogLevel=1", "FilePrinting=True", "Verbose=True"],
               "backup": ")" + alice.string() + R"(.bak"},
              {"file": ")" + bob.string() + R"(", "action": "created",
               "added": ["LogLevel=1", "FilePrinting=True", "Verbose=True"], "backup": null}])"));
  EXPECT_NE(j["note"].get<std::string>().find("restart Hearthstone"), std::string::npos);
  EXPECT_EQ(read_file(alice),
            "[Zone]\nLogLevel=1\n\n[Power]\nLogLevel=1\nFilePrinting=True\nVerbose=True\n");
  EXPECT_EQ(read_file(alice.string() + ".bak"), alice_old);
  EXPECT_EQ(read_file(bob), kComplete);
  EXPECT_FALSE(fs::exists(h.wine / "drive_c/users/Public/AppData/Local/Blizzard"));

  // Run again: nothing to do, nothing touched.
  r = h.run({});
  ASSERT_EQ(r.status, 0);
  j = nlohmann::json::parse(r.out);
  for (const auto& row : j["setup_logging"]) EXPECT_EQ(row["action"], "unchanged");
  EXPECT_NE(j["note"].get<std::string>().find("nothing was changed"), std::string::npos);
  EXPECT_FALSE(fs::exists(alice.string() + ".bak.2"));
}
#else
TEST(SetupLoggingCommand, OnWindowsTheUsersLocalAppDataIsSetUp) {
  FakeHome h;
  // Nothing under the home exists yet, so the command has to create the whole folder chain.
  const fs::path config = h.home / "Local" / "Blizzard" / "Hearthstone" / "log.config";
  auto r = h.run({}, test_support::utf8(h.home / "Local"));
  ASSERT_EQ(r.status, 0) << r.err;
  auto j = nlohmann::json::parse(r.out);
  ASSERT_EQ(j["setup_logging"].size(), 1u);
  EXPECT_EQ(fs::path(j["setup_logging"][0]["file"].get<std::string>()), config);
  EXPECT_EQ(j["setup_logging"][0]["action"], "created");
  EXPECT_EQ(read_file(config), kComplete);
}
#endif

TEST(SetupLoggingCommand, PrefixNamesTheOnlyPlaceSetUp) {
  FakeHome h;
  TempDir other;
  // This folder would be set up by a plain run; the missing log.config at the end shows that
  // --prefix replaces the usual search rather than adding to it.
  fs::create_directories(h.settings("alice"));
  const fs::path carol =
      other / "drive_c/users/carol/AppData/Local/Blizzard/Hearthstone/log.config";
  fs::create_directories(carol.parent_path());
  auto r = h.run({"--prefix", test_support::utf8(other.path())});
  ASSERT_EQ(r.status, 0) << r.err;
  auto j = nlohmann::json::parse(r.out);
  ASSERT_EQ(j["setup_logging"].size(), 1u);
  EXPECT_EQ(fs::path(j["setup_logging"][0]["file"].get<std::string>()), carol);
  EXPECT_EQ(read_file(carol), kComplete);
  EXPECT_FALSE(fs::exists(h.settings("alice") / "log.config"));
}

TEST(SetupLoggingCommand, ErrorsExitTwoWithOneLine) {
  FakeHome h;
  TempDir blocked;
  fs::create_directories(blocked /
                         "drive_c/users/dan/AppData/Local/Blizzard/Hearthstone/"
                         "log.config");  // a folder where the file must go
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  // The last two cases are usage errors, where the message need only name the offending option.
  const Case cases[] = {
      {{}, "no Hearthstone settings folder found on this machine"},
      {{"--prefix", test_support::utf8(h.home / "nowhere")}, "is not a Wine prefix"},
      {{"--prefix", test_support::utf8(blocked.path())}, "log.config: not a regular file"},
      {{"--prefix"}, "--prefix"},
      {{"--bogus"}, "--bogus"},
  };
  for (const auto& c : cases) {
    // Calling back() on an empty vector is undefined, hence the test for the case without
    // arguments.
    SCOPED_TRACE(c.args.empty() ? "" : c.args.back());
    auto r = h.run(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.out, "") << "no document on an error";
  }
}

}  // namespace
