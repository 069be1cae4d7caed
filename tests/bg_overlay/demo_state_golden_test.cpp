// The bundled demo matches replayed through the log reader and `build_state`, end to end,
// against their reviewed final overlay states (timestamp masked). After a deliberate change,
// regenerate with tools/update_goldens.sh and review the difference.
#include <gtest/gtest.h>

#include <fstream>

#include "bg_overlay/startup.h"
#include "bg_overlay/state.h"
#include "hs_log_reader/log_reader.h"
#include "overlay_fixture.h"

namespace bg_overlay {
namespace {

struct Golden {
  const char* log;
  const char* golden;
};

class DemoStateGolden : public ::testing::TestWithParam<Golden> {};

TEST_P(DemoStateGolden, FinalStateMatchesTheReviewedOne) {
  auto root = test_support::source_dir();
  test_support::TempDir diag;
  hs_log_reader::LogReaderOptions o;
  o.path = root / GetParam().log;
  o.places = hs_log_reader::LogPlaces{};
  o.start_at_end = false;
  o.reference = std::make_shared<const hs_log_reader::ReferenceData>(
      hs_log_reader::ReferenceData::load(common::Folders{root, root, std::nullopt}));
  o.diag = hs_log_reader::DiagFolders{diag.path(), diag.path()};
  hs_log_reader::LogReader reader(o);
  auto snap = reader.replay_file();
  ASSERT_TRUE(snap.has_value());
  // The forecasts are seeded as tools/update_goldens.sh seeds them.
  auto ctx = test::real_context();
  const Subsystems& s = test::real_knowledge();
  bind_advisors(*ctx, *s.grader, s.combat.get(), s.guide.get(), uint64_t{1});
  ctx->now = [] { return int64_t{0}; };
  Json got = build_state(*ctx, snap);

  std::ifstream in(root / GetParam().golden);
  ASSERT_TRUE(in) << "missing golden " << GetParam().golden;
  Json expected = Json::parse(in);
  ASSERT_TRUE(expected["meta"].contains("timestamp"));
  expected["meta"]["timestamp"] = 0;
  for (const auto& [k, v] : expected.items()) EXPECT_EQ(got[k], v) << "member " << k;
  EXPECT_EQ(got.dump(), expected.dump()) << "member order or extra members differ";
}

INSTANTIATE_TEST_SUITE_P(
    Demos, DemoStateGolden,
    ::testing::Values(Golden{"data/demo/Power.log", "tests/golden/demo_solo_state.json"},
                      Golden{"data/demo/duos/Power.log", "tests/golden/demo_duos_state.json"}),
    [](const auto& info) { return info.index == 0 ? std::string("Solo") : std::string("Duos"); });

}  // namespace
}  // namespace bg_overlay
