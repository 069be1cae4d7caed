// Replaying a whole log: the cap on a line's length, and what passing it costs.
#include "hs_log_reader/log_reader.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace hs_log_reader {
namespace {

namespace fs = std::filesystem;
using test_support::TempDir;
using test_support::write_file;

// Leading spaces in the body are kept: they indent a tag line under the entity it belongs to.
std::string power(std::string_view body) {
  return "D 10:00:00.0000000 GameState.DebugPrintPower() - " + std::string(body) + "\n";
}

// Entity 50 is controlled by player 2 and made the hero of Player#1, followed by a starting gold
// value.
std::string game_with_gold(int gold) {
  return power("CREATE_GAME") + power("FULL_ENTITY - Creating ID=50 CardID=TB_BaconShop_HERO_40") +
         power("    tag=CONTROLLER value=2") +
         power("TAG_CHANGE Entity=Player#1 tag=HERO_ENTITY value=50") +
         power("TAG_CHANGE Entity=Player#1 tag=RESOURCES value=" + std::to_string(gold));
}

TEST(ReplayLineCap, LinesPastOneMegabyteAreCutAndCounted) {
  const size_t cap = kMaxLineBytes;
  struct Case {
    const char* what;
    std::string text;
    uint64_t overlong;
    uint64_t dropped;
    int64_t gold;  // the last gold line read
  };
  // Differs from the starting gold of 5, so reading 6 proves that this line survived next to the
  // long one.
  const std::string gold6 = power("TAG_CHANGE Entity=Player#1 tag=RESOURCES value=6");
  // Dropped bytes are the line's length beyond the cap, without its line feed: cap + 5 and 5 * cap
  // lose 5 and 4 * cap, together 5 + 4 * cap. A last line of 3 * cap + 7 loses 2 * cap + 7 even
  // though no line feed ends it.
  const Case cases[] = {
      {"exactly 1 MB is kept whole", std::string(cap, 'x') + "\n" + gold6, 0, 0, 6},
      {"one byte over", std::string(cap + 1, 'x') + "\n" + gold6, 1, 1, 6},
      {"two long lines, the second across many reads",
       std::string(cap + 5, 'x') + "\n" + std::string(5 * cap, 'y') + "\n" + gold6, 2, 5 + 4 * cap,
       6},
      {"unterminated at the end of the log", gold6 + std::string(3 * cap + 7, 'z'), 1, 2 * cap + 7,
       6},
      {"the head of a long line is still a line: its gold is read",
       "D 10:00:00.0000000 GameState.DebugPrintPower() - TAG_CHANGE Entity=Player#1 "
       "tag=RESOURCES value=9 " +
           std::string(2 * cap, ' ') + "\n",
       1, 0, 9},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path log = dir / "Power.log";
    write_file(log, game_with_gold(5) + c.text);
    LogReaderOptions o;
    o.path = log;
    o.start_at_end = false;
    o.places = LogPlaces{};
    o.reference = std::make_shared<const ReferenceData>();
    o.diag = DiagFolders{dir.path(), dir.path()};
    // A new reader for each case, so its counters hold this case's lines only.
    LogReader reader(o);
    auto snap = reader.replay_file();
    ASSERT_TRUE(snap);
    EXPECT_EQ(snap->gold, c.gold);
    auto d = reader.diagnostics();
    EXPECT_EQ(d.overlong_lines, c.overlong);
    // Zero means the count is not checked. The last case does drop bytes, but its row leaves the
    // number out.
    if (c.dropped) {
      EXPECT_EQ(d.dropped_bytes, c.dropped);
    }
  }
}

}  // namespace
}  // namespace hs_log_reader
