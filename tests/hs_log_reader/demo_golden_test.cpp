// The bundled demo matches replayed end to end against their reviewed final snapshots. After a
// deliberate change, regenerate with tools/update_goldens.sh and review the difference.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "hs_log_reader/log_reader.h"
#include "support/test_support.h"

namespace hs_log_reader {
namespace {

struct Golden {
  const char* log;
  const char* golden;
};

// A replay of the demo log from its start, with the diagnostics kept in `diag`.
LogReaderOptions demo_options(const std::filesystem::path& root, const char* log,
                              const test_support::TempDir& diag) {
  LogReaderOptions o;
  o.path = root / log;
  o.places = LogPlaces{};
  o.start_at_end = false;
  o.reference = std::make_shared<const ReferenceData>(
      ReferenceData::load(common::Folders{root, root, std::nullopt}));
  o.diag = DiagFolders{diag.path(), diag.path()};
  return o;
}

class DemoGolden : public ::testing::TestWithParam<Golden> {};

TEST_P(DemoGolden, FinalSnapshotMatchesTheReviewedOne) {
  auto root = test_support::source_dir();
  test_support::TempDir diag;
  const LogReaderOptions o = demo_options(root, GetParam().log, diag);
  LogReader reader(o);
  auto snap = reader.replay_file();
  ASSERT_TRUE(snap.has_value());
  std::ifstream in(root / GetParam().golden);
  ASSERT_TRUE(in) << "missing golden " << GetParam().golden;
  auto expected = nlohmann::ordered_json::parse(in);
  auto got = snap->to_json();
  for (const auto& [k, v] : expected.items()) {
    EXPECT_EQ(got[k], v) << "member " << k;
  }
  EXPECT_EQ(got.dump(), expected.dump()) << "member order or extra members differ";
}

// Given a live reader that catches up on a whole log and is asked for snapshots while it does
// (the pump asks once a second, wherever the reading is), the last snapshot is still the
// replay's: a snapshot taken part-way never holds the shown turn back.
TEST_P(DemoGolden, SnapshotsTakenWhileCatchingUpLeaveTheFinalTurnAsReplayed) {
  auto root = test_support::source_dir();
  test_support::TempDir diag;
  const LogReaderOptions o = demo_options(root, GetParam().log, diag);
  const auto replayed = LogReader(o).replay_file();
  ASSERT_TRUE(replayed.has_value());
  for (long every : {777L, 3333L, 5000L, 20000L}) {
    LogReader reader(o);
    long n = 0;
    reader.replay_lines(*o.path, [&](std::string_view) {
      if (++n % every == 0) (void)reader.replayed_snapshot();
    });
    auto last = reader.replayed_snapshot();
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->turn, replayed->turn) << "a snapshot every " << every << " lines";
    EXPECT_EQ(last->phase, replayed->phase) << "a snapshot every " << every << " lines";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Demos, DemoGolden,
    ::testing::Values(Golden{"data/demo/Power.log", "tests/golden/demo_solo_snapshot.json"},
                      Golden{"data/demo/duos/Power.log", "tests/golden/demo_duos_snapshot.json"}),
    [](const auto& info) { return info.index == 0 ? std::string("Solo") : std::string("Duos"); });

}  // namespace
}  // namespace hs_log_reader
