// Following the log on an operating system in memory: read errors, truncation and rewrites,
// and the wait for a log, each step driven by moving the fake clock instead of sleeping.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "hs_log_reader/log_reader.h"
#include "support/fake_env.h"
#include "support/stdout_capture.h"
#include "support/test_support.h"

namespace hs_log_reader {
namespace {

namespace fs = std::filesystem;
using test_support::FakeEnv;
using test_support::StdoutCapture;
using test_support::TempDir;

const fs::path kLogs = "/games/Logs";
const fs::path kLog = kLogs / "Hearthstone_2024_08_20_10_00_00" / "Power.log";

std::string power(std::string_view body) {
  return "D 10:00:00.0000000 GameState.DebugPrintPower() - " + std::string(body) + "\n";
}

std::string gold(int value) {
  return power("TAG_CHANGE Entity=Player#1 tag=RESOURCES value=" + std::to_string(value));
}

std::string game_start(int gold_value) {
  return power("CREATE_GAME") + power("    GameEntity EntityID=1") +
         power("FULL_ENTITY - Creating ID=50 CardID=TB_BaconShop_HERO_40") +
         power("    tag=CONTROLLER value=2") + power("    tag=ZONE value=PLAY") +
         power("TAG_CHANGE Entity=Player#1 tag=HERO_ENTITY value=50") + gold(gold_value);
}

std::optional<int64_t> gold_of(LogReader& r) {
  auto s = r.snapshot();
  if (!s) return std::nullopt;
  return s->gold;
}

class FakeEnvReaderTest : public testing::Test {
 protected:
  static constexpr double kPoll = 0.1;
  static constexpr double kRetry = 1.0;

  LogReaderOptions options(std::optional<fs::path> path) {
    LogReaderOptions o;
    o.path = std::move(path);
    o.poll_interval = kPoll;
    o.retry_interval = kRetry;
    o.places = LogPlaces{{kLogs}, std::nullopt};
    o.reference = std::make_shared<const ReferenceData>();
    o.diag = DiagFolders{dir_.path(), dir_.path()};
    o.settings_folders = std::vector<fs::path>{"/games/settings"};
    o.env = &env_;
    return o;
  }
  // Lets the reader run until it next sleeps: everything before that sleep is done.
  void step(double seconds) {
    uint64_t next = env_.sleeps_begun() + 1;
    env_.advance(seconds);
    ASSERT_TRUE(env_.wait_for_sleep(next));
  }

  TempDir dir_;
  FakeEnv env_;
};

TEST_F(FakeEnvReaderTest, ReadErrorMidFollowIsSaidAndTheLogIsReadOnAfterOneRetry) {
  // Given a followed log whose next read fails where the reader stands.
  const std::string start = game_start(5);
  env_.write(kLog, start);
  StdoutCapture console(dir_ / "console.txt");
  LogReader reader(options(kLog));
  reader.start();
  ASSERT_TRUE(env_.wait_for_sleep(1));  // at the end of the log
  EXPECT_EQ(gold_of(reader), 5);
  env_.append(kLog, gold(7));
  env_.fail_reads(kLog, "Input/output error", start.size());

  step(kPoll);  // the read fails: said, then a retry pause
  EXPECT_TRUE(
      console.has("[hs_log_reader] open failed for " + kLog.string() + ": Input/output error"))
      << console.text();
  EXPECT_EQ(gold_of(reader), 5) << "nothing read before the retry";

  step(kRetry);  // opened again and read from its start
  EXPECT_EQ(gold_of(reader), 7);
  EXPECT_EQ(reader.snapshot()->friendly_pid, 2);
  reader.stop();
}

TEST_F(FakeEnvReaderTest, TruncatedOrRewrittenLogIsReadAgainFromItsStart) {
  struct Case {
    const char* what;
    std::string next;  // the whole log after the change
  };
  const std::string padding(5000, '#');
  const Case cases[] = {
      {"truncated to a shorter text", gold(7)},
      {"rewritten longer than before within one poll", power(padding) + gold(7) + power(padding)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeEnv env;
    env.write(kLog, game_start(5));
    LogReaderOptions o = options(kLog);
    o.env = &env;
    LogReader reader(o);
    reader.start();
    ASSERT_TRUE(env.wait_for_sleep(1));
    ASSERT_EQ(gold_of(reader), 5);

    env.write(kLog, c.next);
    uint64_t next = env.sleeps_begun() + 1;
    env.advance(kPoll);
    ASSERT_TRUE(env.wait_for_sleep(next));
    EXPECT_EQ(gold_of(reader), 7);
    reader.stop();
  }
}

TEST_F(FakeEnvReaderTest, WaitingReaderLooksForTheLogEveryTwoSeconds) {
  // Given no log yet: the reader waits, looking every kWaitCheckSec.
  LogReaderOptions o = options(std::nullopt);
  o.wait_for_log = true;
  StdoutCapture console(dir_ / "console.txt");
  LogReader reader(o);
  reader.start();
  ASSERT_TRUE(env_.wait_for_sleep(1));
  ASSERT_TRUE(reader.waiting());
  EXPECT_EQ(reader.waiting()->looking_in, kLogs.string());
  EXPECT_TRUE(console.has("every 2 s")) << console.text();

  env_.write(kLog, game_start(5));
  env_.advance(kWaitCheckSec - 0.25);
  // Short of the two seconds, nothing looks: the same sleep goes on.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(env_.sleeps_begun(), 1u);
  EXPECT_FALSE(gold_of(reader));

  uint64_t next = env_.sleeps_begun() + 1;
  env_.advance(0.25);
  ASSERT_TRUE(env_.wait_for_sleep(next));  // found, read, asleep at its end
  EXPECT_TRUE(console.has("[hs_log_reader] found " + kLog.string())) << console.text();
  EXPECT_EQ(gold_of(reader), 5);
  EXPECT_FALSE(reader.waiting());
  reader.stop();
}

}  // namespace
}  // namespace hs_log_reader
