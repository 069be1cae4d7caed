// Following the log on the reader's thread: start and stop, tailing, truncation, deletion and
// replacement, undecodable bytes, session swaps, and how a large log is entered.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <thread>

#include "hs_log_reader/log_reader.h"
#include "support/fake_env.h"
#include "support/stdout_capture.h"
#include "support/test_support.h"

namespace hs_log_reader {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::append_file;
using test_support::StdoutCapture;
using test_support::TempDir;
using test_support::write_file;

constexpr std::uintmax_t kMiB = 1024 * 1024;
constexpr const char* kOlderSession = "Hearthstone_2024_08_20_10_00_00";
constexpr const char* kNewerSession = "Hearthstone_2024_08_21_09_00_00";

// One line of the game's power printer.
std::string power(std::string_view body) {
  return "D 10:00:00.0000000 GameState.DebugPrintPower() - " + std::string(body) + "\n";
}

std::string gold(int value, std::string_view player = "Player#1") {
  return power("TAG_CHANGE Entity=" + std::string(player) +
               " tag=RESOURCES value=" + std::to_string(value));
}

// A hero for `player`, controlled by player id `controller`, becoming that player's hero.
std::string hero(int entity_id, int controller, std::string_view player = "Player#1") {
  std::string id = std::to_string(entity_id);
  return power("FULL_ENTITY - Creating ID=" + id + " CardID=TB_BaconShop_HERO_40") +
         power("    tag=CONTROLLER value=" + std::to_string(controller)) +
         power("    tag=ZONE value=PLAY") +
         power("TAG_CHANGE Entity=" + std::string(player) + " tag=HERO_ENTITY value=" + id);
}

std::string game_start(int hero_id, int controller, int gold_value) {
  return power("CREATE_GAME") + power("    GameEntity EntityID=1") + hero(hero_id, controller) +
         gold(gold_value);
}

// Lines of other components, as real logs hold between the power lines; about `bytes` long.
std::string filler(std::uintmax_t bytes) {
  static const std::string kBlock =
      "D 10:00:01.0000000 LoadingScreen.OnSceneLoaded() - prevMode=HUB nextMode=GAMEPLAY\n"
      "D 10:00:01.0000000 ZoneChangeList.ProcessChanges() - id=7 local=False [entityName=x "
      "id=12 zone=PLAY zonePos=1 cardId=BGS_004 player=2] zone from FRIENDLY HAND -> FRIENDLY "
      "PLAY\n"
      "D 10:00:01.0000000 InputManager.HandleLeftMouseUp() - nothing under the pointer\n";
  std::string out;
  out.reserve(bytes + kBlock.size());
  while (out.size() < bytes) out += kBlock;
  return out;
}

// A file of `size` bytes, holes (zero bytes, no line feeds) except the given texts at their
// offsets; cheap on disk however large.
void make_sparse(const fs::path& p, std::uintmax_t size,
                 const std::vector<std::pair<std::uintmax_t, std::string>>& texts) {
  write_file(p, "");
  fs::resize_file(p, size);
  std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
  for (const auto& [off, text] : texts) {
    f.seekp(static_cast<std::streamoff>(off));
    f.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
}

// Polls until `cond` holds or the deadline passes; the reader's thread only needs to catch up.
template <typename Cond>
bool eventually(Cond cond, std::chrono::milliseconds limit = 5000ms) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!cond()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// Waits until the reader has paused `n` more times (end-of-log polls, retries, looks while
// waiting): each pause of a following reader is followed by its truncation and session checks.
bool after_pauses(LogReader& r, uint64_t n) {
  uint64_t target = r.diagnostics().pauses + n;
  return eventually([&] { return r.diagnostics().pauses >= target; });
}

std::optional<int64_t> gold_of(LogReader& r) {
  auto s = r.snapshot();
  if (!s) return std::nullopt;
  return s->gold;
}

std::optional<int64_t> pid_of(LogReader& r) {
  auto s = r.snapshot();
  if (!s) return std::nullopt;
  return s->friendly_pid;
}

class LogReaderThreadTest : public testing::Test {
 protected:
  LogReaderOptions options(std::optional<fs::path> path) {
    LogReaderOptions o;
    o.path = std::move(path);
    o.poll_interval = 0.01;
    o.reference = std::make_shared<const ReferenceData>();
    o.diag = DiagFolders{dir_.path(), dir_.path()};
    o.retry_interval = 0.01;
    o.settings_folders = std::vector<fs::path>{dir_ / "settings"};
    return o;
  }
  fs::path log_path() const { return dir_ / "logs" / kOlderSession / "Power.log"; }
  fs::path console_file() const { return dir_ / "console.txt"; }

  TempDir dir_;
};

TEST_F(LogReaderThreadTest, StopOnANeverStartedReaderReturnsAtOnce) {
  write_file(log_path(), game_start(50, 2, 5));
  LogReader reader(options(log_path()));
  auto t0 = std::chrono::steady_clock::now();
  reader.stop();
  reader.stop();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 1s);
  EXPECT_FALSE(reader.running());
  EXPECT_FALSE(reader.snapshot());  // nothing was read
}

TEST_F(LogReaderThreadTest, StopWakesTheThreadFromItsSleepAndStartResumes) {
  // Given a poll interval far longer than the 2 s that stop waits.
  write_file(log_path(), game_start(50, 2, 5));
  auto o = options(log_path());
  o.poll_interval = 60;
  LogReader reader(o);
  reader.start();
  ASSERT_TRUE(eventually([&] { return gold_of(reader) == 5; }));
  EXPECT_TRUE(reader.running());

  auto t0 = std::chrono::steady_clock::now();
  reader.stop();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 3s);
  EXPECT_FALSE(reader.running()) << "the thread outlived stop()";

  // A restarted reader reads the log again from its start.
  append_file(log_path(), gold(6));
  reader.start();
  EXPECT_TRUE(reader.running());
  EXPECT_TRUE(eventually([&] { return gold_of(reader) == 6; }));
  reader.stop();
  EXPECT_FALSE(reader.running());
}

TEST_F(LogReaderThreadTest, AppendedLinesShowInTheNextSnapshot) {
  write_file(log_path(), filler(200000) + game_start(50, 2, 5));
  LogReader reader(options(log_path()));
  reader.start();
  ASSERT_TRUE(eventually([&] { return gold_of(reader) == 5; }));
  EXPECT_EQ(pid_of(reader), 2);

  for (int g : {6, 7, 3}) {
    append_file(log_path(), filler(500) + gold(g));
    EXPECT_TRUE(eventually([&] { return gold_of(reader) == g; })) << "gold " << g;
  }
}

TEST_F(LogReaderThreadTest, HalfWrittenLineWaitsForItsLineBreak) {
  // The log in memory: the polls are steps of the fake clock, not sleeps.
  test_support::FakeEnv env;
  env.write(log_path(), game_start(50, 2, 5));
  LogReaderOptions o = options(log_path());
  o.env = &env;
  LogReader reader(o);
  reader.start();
  ASSERT_TRUE(env.wait_for_sleep(1));  // at the end of the log
  ASSERT_EQ(gold_of(reader), 5);

  // "…value=1" now and "2" later: parsed apart, the gold would read 1 and then stay there.
  std::string line = gold(12);
  std::string head = line.substr(0, line.size() - 2);
  ASSERT_TRUE(head.ends_with("value=1"));
  env.append(log_path(), head);
  for (int poll = 0; poll < 5; ++poll) {
    uint64_t next = env.sleeps_begun() + 1;
    env.advance(o.poll_interval);
    ASSERT_TRUE(env.wait_for_sleep(next));
  }
  EXPECT_EQ(gold_of(reader), 5);
  env.append(log_path(), "2\n");
  uint64_t next = env.sleeps_begun() + 1;
  env.advance(o.poll_interval);
  ASSERT_TRUE(env.wait_for_sleep(next));
  EXPECT_EQ(gold_of(reader), 12);
  reader.stop();
}

TEST_F(LogReaderThreadTest, TruncatedLogIsReadAgainFromItsStartAndKeepsTheRegistry) {
  write_file(log_path(), game_start(50, 2, 5) + filler(20000));
  LogReader reader(options(log_path()));
  reader.start();
  ASSERT_TRUE(eventually([&] { return gold_of(reader) == 5; }));

  // The same file cut short and rewritten: its first line is read, the friendly player kept.
  write_file(log_path(), gold(7));
  ASSERT_TRUE(eventually([&] { return gold_of(reader) == 7; }));
  EXPECT_EQ(pid_of(reader), 2);
  EXPECT_EQ(reader.snapshot()->_meta.game_number, 1);

  // Only the next game's start clears it.
  append_file(log_path(), power("CREATE_GAME"));
  EXPECT_TRUE(eventually([&] { return !reader.snapshot(); }));
}

TEST_F(LogReaderThreadTest, DeletedOrReplacedLogIsFollowedAgain) {
#ifdef _WIN32
  GTEST_SKIP() << "on Windows a log open for reading can be neither deleted nor replaced";
#endif
  struct Case {
    const char* what;
    bool rename_over;
    std::uintmax_t filler_bytes;  // before the new gold line
  };
  const Case cases[] = {
      {"deleted, re-created shorter", false, 0},
      {"deleted, re-created longer", false, 100000},
      {"replaced by a rename", true, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(log_path(), game_start(50, 2, 5) + filler(20000));
    LogReader reader(options(log_path()));
    reader.start();
    ASSERT_TRUE(eventually([&] { return gold_of(reader) == 5; }));

    std::string next = filler(c.filler_bytes) + gold(7);
    if (c.rename_over) {
      write_file(dir_ / "incoming.log", next);
      fs::rename(dir_ / "incoming.log", log_path());
    } else {
      fs::remove(log_path());
      std::this_thread::sleep_for(50ms);  // a few polls with the log missing
      write_file(log_path(), next);
    }
    // The new file is read from its start; without a game start the registry is kept.
    EXPECT_TRUE(eventually([&] { return gold_of(reader) == 7; }));
    EXPECT_EQ(pid_of(reader), 2);
    append_file(log_path(), gold(8));
    EXPECT_TRUE(eventually([&] { return gold_of(reader) == 8; }));
    reader.stop();
  }
}

TEST_F(LogReaderThreadTest, MissingLogIsReportedAndRetriedUntilItAppears) {
  StdoutCapture console(console_file());
  LogReader reader(options(log_path()));
  reader.start();
  ASSERT_TRUE(eventually([&] {
    return console.has("[hs_log_reader] open failed for " + log_path().string() + ": ");
  }));
  EXPECT_FALSE(reader.snapshot());
  ASSERT_TRUE(eventually([&] { return reader.waiting().has_value(); }));
  EXPECT_EQ(reader.waiting()->looking_in, log_path().string());
  // Retried many times, said once.
  ASSERT_TRUE(after_pauses(reader, 10));
  const std::string out = console.text();
  EXPECT_EQ(out.find("open failed"), out.rfind("open failed")) << out;

  write_file(log_path(), game_start(50, 2, 5));
  EXPECT_TRUE(eventually([&] { return gold_of(reader) == 5; }));
  EXPECT_FALSE(reader.waiting());
  reader.stop();
}

TEST_F(LogReaderThreadTest, UndecodableBytesInAPlayerNameAreReplaced) {
  const std::string raw = "Kest\xff\xferel#1234";
  write_file(log_path(), power("CREATE_GAME") + hero(50, 2, raw) + gold(5, raw));
  LogReader reader(options(log_path()));
  reader.start();
  ASSERT_TRUE(eventually([&] { return gold_of(reader) == 5; }));
  EXPECT_EQ(reader.snapshot()->friendly_name, "Kest\xEF\xBF\xBD\xEF\xBF\xBDrel#1234");

  // Later lines naming the player the same way still reach it.
  append_file(log_path(), gold(9, raw));
  EXPECT_TRUE(eventually([&] { return gold_of(reader) == 9; }));
}

class SessionSwapTest : public LogReaderThreadTest {
 protected:
  fs::path logs() const { return dir_ / "logs"; }
  fs::path newer_log() const { return logs() / kNewerSession / "Power.log"; }
  LogReaderOptions following(std::optional<fs::path> path) {
    auto o = options(std::move(path));
    o.places = LogPlaces{.places = {logs()}};
    o.session_recheck_interval = 0.02;
    return o;
  }
};

TEST_F(SessionSwapTest, NewerSessionIsTakenOnceItsLogHasAByte) {
  write_file(log_path(), game_start(50, 2, 5));
  StdoutCapture console(console_file());
  LogReader reader(following(std::nullopt));
  ASSERT_EQ(reader.path(), log_path());
  reader.start();
  ASSERT_TRUE(eventually([&] { return gold_of(reader) == 5; }));

  // An empty newer log: many session checks later the old log is still the one followed.
  write_file(newer_log(), "");
  std::this_thread::sleep_for(300ms);
  append_file(log_path(), gold(6));
  ASSERT_TRUE(eventually([&] { return gold_of(reader) == 6; }));
  EXPECT_FALSE(console.has("session swap"));

  // Its first lines arrive without a game start: only the swap's reset lets the new hero's
  // player become the friendly one, and they are read from the log's first byte.
  const std::string first = hero(70, 3) + gold(9);
  write_file(newer_log(), first);
  ASSERT_TRUE(eventually([&] { return pid_of(reader) == 3 && gold_of(reader) == 9; }));
  EXPECT_EQ(reader.snapshot()->_meta.game_number, 2);
  reader.stop();
  EXPECT_EQ(reader.path(), newer_log());
  EXPECT_TRUE(console.has("[hs_log_reader] session swap: " + log_path().string() +
                          "\n[hs_log_reader]            -> " + newer_log().string() + "  (" +
                          std::to_string(first.size()) + " bytes)\n"))
      << console.text();
}

TEST_F(SessionSwapTest, ReaderGivenAPathNeverSwaps) {
  write_file(log_path(), game_start(50, 2, 5));
  StdoutCapture console(console_file());
  LogReader reader(following(log_path()));
  reader.start();
  ASSERT_TRUE(eventually([&] { return gold_of(reader) == 5; }));

  write_file(newer_log(), game_start(70, 3, 9));
  std::this_thread::sleep_for(300ms);
  append_file(log_path(), gold(6));
  EXPECT_TRUE(eventually([&] { return gold_of(reader) == 6; }));
  EXPECT_EQ(pid_of(reader), 2);
  reader.stop();
  EXPECT_EQ(reader.path(), log_path());
  EXPECT_FALSE(console.has("session swap"));
}

TEST_F(SessionSwapTest, SessionRecheckOfZeroTurnsFollowingOff) {
  write_file(log_path(), game_start(50, 2, 5));
  auto o = following(std::nullopt);
  o.session_recheck_interval = 0;
  LogReader reader(o);
  reader.start();
  ASSERT_TRUE(eventually([&] { return gold_of(reader) == 5; }));
  write_file(newer_log(), game_start(70, 3, 9));
  std::this_thread::sleep_for(300ms);
  append_file(log_path(), gold(6));
  EXPECT_TRUE(eventually([&] { return gold_of(reader) == 6; }));
  reader.stop();
  EXPECT_EQ(reader.path(), log_path());
}

TEST_F(SessionSwapTest, FollowedSessionIsKeptWhileItsFolderExists) {
  // Given an older session and the newest one, followed; the newest one's log then goes
  // missing or unreadable for a while, or its whole folder goes.
  enum How { kDeleted, kFolderInItsPlace, kSessionGone };
  struct Case {
    const char* what;
    How how;
    bool swaps;  // to the older session
  };
  const std::vector<Case> cases = {
      {"log deleted, then written anew", kDeleted, false},
#ifndef _WIN32
      // Under Wine a deleted log keeps its name while the reader holds it open (the reader is
      // not told it was deleted), so no folder can take its place and its session folder
      // cannot be removed until the reader lets go.
      {"log unreadable (a folder in its place), then a file again", kFolderInItsPlace, false},
      {"the session folder removed", kSessionGone, true},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(logs());
    write_file(log_path(), game_start(50, 2, 5));
    write_file(newer_log(), game_start(70, 3, 9));
    StdoutCapture console(console_file());
    LogReader reader(following(std::nullopt));
    reader.start();
    ASSERT_TRUE(eventually([&] { return pid_of(reader) == 3 && gold_of(reader) == 9; }));

    fs::remove(newer_log());
    // On Windows a deleted file keeps its name until the reader's handle on it closes: the
    // reader must notice and let go before the folder can take the name or be removed.
    if (c.how == kFolderInItsPlace) {
      ASSERT_TRUE(eventually([&] {
        std::error_code ec;
        return fs::create_directory(newer_log(), ec);
      }));
    }
    if (c.how == kSessionGone) {
      ASSERT_TRUE(eventually([&] {
        std::error_code ec;
        fs::remove_all(newer_log().parent_path(), ec);
        return !ec && !fs::exists(newer_log().parent_path());
      }));
    }
    // Many session checks and retries with the log missing.
    ASSERT_TRUE(after_pauses(reader, 30));

    if (c.swaps) {
      EXPECT_TRUE(eventually([&] {
        return console.has("[hs_log_reader] session swap: " + newer_log().string() +
                           "\n[hs_log_reader]            -> " + log_path().string());
      }));
      EXPECT_TRUE(eventually([&] { return pid_of(reader) == 2 && gold_of(reader) == 5; }));
      reader.stop();
      continue;
    }
    EXPECT_FALSE(console.has("session swap"));
    EXPECT_EQ(pid_of(reader), 3);
    EXPECT_EQ(gold_of(reader), 9);
    if (c.how == kFolderInItsPlace) {
      EXPECT_TRUE(console.has("[hs_log_reader] open failed for " + newer_log().string() +
                              ": not a regular file\n"));
      fs::remove(newer_log());
    }
    // The log is back: read from its start, the registry kept as it was.
    write_file(newer_log(), gold(12));
    EXPECT_TRUE(eventually([&] { return gold_of(reader) == 12; }));
    EXPECT_EQ(pid_of(reader), 3);
    EXPECT_EQ(reader.snapshot()->_meta.game_number, 1);
    reader.stop();
    EXPECT_FALSE(console.has("session swap"));
  }
}

TEST_F(LogReaderThreadTest, LogRewrittenPastItsOldLengthWithinOnePollIsReadFromItsStart) {
  // Given a followed log that is cut and rewritten with a new game longer than the old text
  // before the reader's next poll: its size alone never shows it.
  struct Case {
    const char* what;
    std::string before;  // the same text in front of both games
  };
  const Case cases[] = {
      {"the first bytes differ", ""},
      {"the same first bytes, the last line read differs", filler(3000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string old_text = c.before + game_start(50, 2, 5);
    const std::string new_text = c.before + game_start(70, 3, 9) + gold(11);
    ASSERT_GT(new_text.size(), old_text.size());
    write_file(log_path(), old_text);
    auto o = options(log_path());
    o.poll_interval = 0.05;
    LogReader reader(o);
    reader.start();
    ASSERT_TRUE(eventually([&] { return gold_of(reader) == 5; }));
    ASSERT_TRUE(after_pauses(reader, 1));  // asleep at the end of the log

    write_file(log_path(), new_text);
    EXPECT_TRUE(eventually([&] { return pid_of(reader) == 3 && gold_of(reader) == 11; }));
    EXPECT_EQ(reader.snapshot()->_meta.game_number, 2) << "the new game's start was read";
    reader.stop();
  }
}

TEST_F(LogReaderThreadTest, AppendedLinesAreNotTakenForARewrite) {
  // Given a log whose lines share long beginnings, appended to in small pieces: only the
  // appended text is read, never the log again from its start.
  write_file(log_path(), game_start(50, 2, 5));
  LogReader reader(options(log_path()));
  reader.start();
  ASSERT_TRUE(eventually([&] { return gold_of(reader) == 5; }));
  append_file(log_path(), power("CREATE_GAME"));  // a second game: read twice, it makes three
  ASSERT_TRUE(eventually([&] { return !reader.snapshot(); }));
  append_file(log_path(), hero(70, 3));
  const std::string line = gold(8);
  for (size_t i = 0; i < line.size(); i += 20) {
    append_file(log_path(), line.substr(i, 20));
    ASSERT_TRUE(after_pauses(reader, 1));
  }
  ASSERT_TRUE(eventually([&] { return gold_of(reader) == 8; }));
  ASSERT_TRUE(after_pauses(reader, 5));
  EXPECT_EQ(reader.snapshot()->_meta.game_number, 2);
  reader.stop();
}

TEST_F(LogReaderThreadTest, OverlongLineIsCutCountedAndTheNextLinesRead) {
  write_file(log_path(), game_start(50, 2, 5));
  LogReader reader(options(log_path()));
  reader.start();
  ASSERT_TRUE(eventually([&] { return gold_of(reader) == 5; }));

  // 3 MB without a line break, written over several polls, as a runaway writer would.
  const std::string chunk(kMiB, 'x');
  for (int i = 0; i < 3; ++i) {
    append_file(log_path(), chunk);
    ASSERT_TRUE(after_pauses(reader, 1));
  }
  EXPECT_TRUE(eventually([&] { return reader.diagnostics().overlong_lines == 1; }));
  append_file(log_path(), "\n" + gold(7) + std::string(kMaxLineBytes + 10, 'y') + "\n" + gold(8));
  ASSERT_TRUE(eventually([&] { return gold_of(reader) == 8; }));
  auto d = reader.diagnostics();
  EXPECT_EQ(d.overlong_lines, 2u);
  EXPECT_EQ(d.dropped_bytes, 3 * kMiB - kMaxLineBytes + 10);
  reader.stop();
}

TEST_F(SessionSwapTest, StartedBeforeTheGameItWaitsAndThenFollowsTheFirstLog) {
  // Given no session yet and no log.config in the game's settings folder.
  fs::create_directories(logs());
  const fs::path config = dir_ / "settings" / "log.config";
  StdoutCapture console(console_file());
  auto o = following(std::nullopt);
  o.wait_for_log = true;
  o.wait_check_interval = 0.01;
  LogReader reader(o);
  EXPECT_FALSE(reader.waiting()) << "not looking before it is started";
  reader.start();
  ASSERT_TRUE(eventually([&] { return reader.waiting().has_value(); }));
  EXPECT_EQ(reader.waiting()->looking_in, logs().string());
  EXPECT_EQ(reader.waiting()->log_config,
            config.string() +
                " is missing, so the game writes no Power.log; run `bgkestrel setup-logging` "
                "and restart the game.");

  // The log.config check follows the file as it is written.
  struct Step {
    std::string text;
    std::string says;  // what the sentence holds; empty: no sentence
  };
  const Step steps[] = {
      {"[Power]\nLogLevel=1\n", " lacks FilePrinting=True and Verbose=True in its [Power] section"},
      {"[Power]\nLogLevel=1\nFilePrinting=True\nVerbose=True\n", ""},
  };
  for (const auto& step : steps) {
    write_file(config, step.text);
    ASSERT_TRUE(eventually([&] {
      auto w = reader.waiting();
      if (!w) return false;
      return step.says.empty() ? w->log_config.empty()
                               : w->log_config.find(step.says) != std::string::npos;
    })) << step.text;
  }

  // A session folder without its log yet: still waiting.
  fs::create_directories(newer_log().parent_path());
  ASSERT_TRUE(after_pauses(reader, 5));
  EXPECT_TRUE(reader.waiting());
  EXPECT_FALSE(reader.snapshot());

  write_file(newer_log(), game_start(70, 3, 9));
  EXPECT_TRUE(eventually([&] { return gold_of(reader) == 9; }));
  EXPECT_FALSE(reader.waiting());
  reader.stop();
  EXPECT_EQ(reader.path(), newer_log());

  // One quiet line about where it looks, however many looks it took.
  const std::string out = console.text();
  const std::string wait_line =
      "[hs_log_reader] waiting for the game: no Power.log yet; looking in " + logs().string() +
      " every 0.01 s\n";
  EXPECT_NE(out.find(wait_line), std::string::npos) << out;
  EXPECT_EQ(out.find(wait_line), out.rfind(wait_line)) << out;
  EXPECT_NE(out.find("[hs_log_reader] " + config.string() + " is missing"), std::string::npos);
  EXPECT_EQ(out.find("is missing"), out.rfind("is missing")) << "said once while it held";
}

// Entering a log: where reading begins, decided on the open file itself.
struct EnterCase {
  const char* what;
  std::uintmax_t size;
  bool start_at_end;
  std::uintmax_t expected;  // kAtLine: the CREATE_GAME line near the end
};
constexpr std::uintmax_t kAtLine = ~std::uintmax_t{0};

TEST(EnterLog, OnlyLogsLargerThan50MillionBytesAreEnteredAtTheirLatestGame) {
  TempDir dir;
  const std::string line = power("CREATE_GAME");
  const EnterCase cases[] = {
      {"just under", kLargeLogBytes - 1, true, 0},
      {"exactly at the limit", kLargeLogBytes, true, 0},
      {"one byte over", kLargeLogBytes + 1, true, kAtLine},
      {"over, but start_at_end off", kLargeLogBytes + 1, false, 0},
      {"small", 2000, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path p = dir / "Power.log";
    std::uintmax_t line_at = c.size - 1000;
    make_sparse(p, c.size, {{line_at - 1, "\n" + line}});
    auto f = common::Env::real().open_for_tail(p, nullptr);
    ASSERT_NE(f, nullptr);
    std::uintmax_t expected = c.expected == kAtLine ? line_at : c.expected;
    EXPECT_EQ(_enter_log(*f, p, c.start_at_end), expected);
    EXPECT_EQ(f->position(), expected);
  }
}

TEST(EnterLog, LargeLogWithoutAGameStartIsEnteredAtItsEnd) {
  TempDir dir;
  fs::path p = dir / "Power.log";
  const std::uintmax_t size = kLargeLogBytes + 500;
  make_sparse(p, size, {{0, filler(300)}, {size - 1, "\n"}});
  StdoutCapture console(dir / "console.txt");
  auto f = common::Env::real().open_for_tail(p, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(_enter_log(*f, p, true), size);
  EXPECT_EQ(f->position(), size);
  f.reset();
  EXPECT_TRUE(console.has("WARNING: no CREATE_GAME"));
}

// Finding the latest game start in a large log.
struct SeekCase {
  const char* what;
  std::uintmax_t size;
  std::vector<std::pair<std::uintmax_t, std::string>> texts;
  std::optional<std::uintmax_t> expected;
  // kNote: only the whole-file search found it; kWarning: nothing found.
  enum { kNothing, kNote, kWarning } says;
};

TEST(SeekToRecentCreateGame, FindsTheLineOfTheLastGameStart) {
  const std::string prefix = "D 10:00:00.0000000 GameState.DebugPrintPower() - ";
  const std::string line = prefix + "CREATE_GAME\n";
  const std::uintmax_t L = prefix.size();
  const std::uintmax_t M70 = 70000000, M200 = 200000000;
  const std::uintmax_t window_start = M70 - kSeekWindowMb * kMiB;
  const std::vector<SeekCase> cases = {
      {"70 MB, the game began 10 MB before the end",
       M70,
       {{M70 - 10000000 - 1, "\n" + line}, {M70 - 1, "\n"}},
       M70 - 10000000,
       SeekCase::kNothing},
      {"the last of several game starts",
       M70,
       {{1000, "\n" + line},
        {M70 - 20000000 - 1, "\n" + line},
        {M70 - 10000000 - 1, "\n" + line + filler(5000)}},
       M70 - 10000000,
       SeekCase::kNothing},
      {"any component's CREATE_GAME counts",
       M70,
       {{M70 - 20000000 - 1, "\n" + line},
        {M70 - 9000000, "\nD 10:00:00.0 PowerTaskList.DebugPrintPower() - CREATE_GAME\n"}},
       M70 - 9000000 + 1,
       SeekCase::kNothing},
      {"the word across two reads",
       M70,
       {{M70 - kMiB - 5 - L - 1, "\n" + line}},
       M70 - kMiB - 5 - L,
       SeekCase::kNothing},
      {"its line begins megabytes earlier",
       M70,
       {{M70 - 10000000 - 3 * kMiB, "\n"}, {M70 - 10000000, "CREATE_GAME\n"}},
       M70 - 10000000 - 3 * kMiB + 1,
       SeekCase::kNothing},
      {"no line feed before it inside the window",
       M70,
       {{100, "\n"}, {M70 - 30000000, "CREATE_GAME\n"}},
       window_start,
       SeekCase::kNothing},
      {"the word across the window's start",
       M70,
       {{window_start - 20, "\n"}, {window_start - 5, "CREATE_GAME\n"}},
       window_start - 19,
       SeekCase::kNote},
      {"200 MB, the game began 100 MB before the end",
       M200,
       {{M200 - 100000000 - 1, "\n" + line}},
       M200 - 100000000,
       SeekCase::kNote},
      {"only before the window, no line feed before it",
       M70,
       {{1000, "CREATE_GAME\n"}},
       0,
       SeekCase::kNote},
      {"no game start at all",
       60000000,
       {{0, filler(1000)}, {59999999, "\n"}},
       std::nullopt,
       SeekCase::kWarning},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path p = dir / "Power.log";
    make_sparse(p, c.size, c.texts);
    std::optional<std::uintmax_t> got;
    std::string out;
    {
      StdoutCapture console(dir / "console.txt");
      auto f = common::Env::real().open_for_tail(p, nullptr);
      ASSERT_NE(f, nullptr);
      got = _seek_to_recent_create_game(*f, p);
      if (got) {
        EXPECT_EQ(f->position(), *got);
      }
      f.reset();
      out = console.text();
    }
    EXPECT_EQ(got, c.expected);
    const std::string note =
        "[hs_log_reader] NOTE: needed the full-file fallback search to find CREATE_GAME — the "
        "fast 60MB window missed it this time (session log has grown past that). Found it, no "
        "data loss, just slower than usual this one time.\n";
    const std::string warning =
        "[hs_log_reader] WARNING: no CREATE_GAME found even after searching the ENTIRE file (" +
        p.string() +
        ") — falling back to seek-to-end. This match's hero/board/turn data will likely be "
        "blank all game.\n";
    std::string expected_out = c.says == SeekCase::kNote      ? note
                               : c.says == SeekCase::kWarning ? warning
                                                              : "";
    EXPECT_EQ(out, expected_out);
    fs::remove(p);
  }
}

TEST_F(LogReaderThreadTest, LargeLogIsFollowedFromItsLatestGame) {
  // Given a 70 MB log: an old game at its start, a long stretch, the latest game 10 MB before
  // its end and other components' lines after it.
  const std::uintmax_t size = 70000000;
  std::string tail = "\n" + game_start(70, 3, 9) + filler(10000000);
  tail += gold(11);
  make_sparse(log_path(), size, {{0, game_start(50, 2, 5)}, {size - tail.size(), tail}});
  ASSERT_EQ(fs::file_size(log_path()), size);

  LogReader reader(options(log_path()));
  reader.start();
  ASSERT_TRUE(eventually([&] { return gold_of(reader) == 11; }, 60s));
  auto s = reader.snapshot();
  EXPECT_EQ(s->friendly_pid, 3);
  EXPECT_EQ(s->_meta.game_number, 1) << "the old game was read too";
  reader.stop();
}

TEST_F(LogReaderThreadTest, LargeLogWithoutAGameStartIsFollowedFromItsEnd) {
  // Given a large log whose only hero change lies before its end.
  const std::uintmax_t size = kLargeLogBytes + 1000;
  make_sparse(log_path(), size, {{0, hero(60, 4) + gold(4)}, {size - 1, "\n"}});
  StdoutCapture console(console_file());
  LogReader reader(options(log_path()));
  reader.start();
  ASSERT_TRUE(eventually([&] { return console.has("WARNING: no CREATE_GAME"); }, 60s));

  // The first hero change read latches the friendly player.
  append_file(log_path(), hero(50, 2) + gold(5));
  ASSERT_TRUE(eventually([&] { return gold_of(reader) == 5; }));
  EXPECT_EQ(pid_of(reader), 2);
  reader.stop();
}

}  // namespace
}  // namespace hs_log_reader
