// The shipped anomaly table, read by the tracker's own loader from the data folder.
#include <gtest/gtest.h>

#include "hs_log_reader/reference_data.h"
#include "support/test_support.h"

namespace hs_log_reader {
namespace {

TEST(RealAnomalyData, EveryAnomalyHasTextScopeAndEffect) {
  common::Folders folders{test_support::source_dir(), test_support::source_dir(), std::nullopt};
  auto db = _load_anomaly_db(folders);
  ASSERT_TRUE(db.is_object());
  // The tier-7 anomaly changes the whole game plan; it must be described.
  ASSERT_TRUE(db.contains("Secrets of Norgannon"));
  for (const auto& [name, rec] : db.items()) {
    ASSERT_TRUE(rec.is_object()) << name;
    // The snapshot reads each member as text and shows an empty one as nothing at all.
    for (const char* key : {"text", "scope", "effect"}) {
      ASSERT_TRUE(rec.contains(key) && rec[key].is_string()) << name << " " << key;
      EXPECT_FALSE(rec[key].get<std::string>().empty()) << name << " " << key;
    }
  }
}

}  // namespace
}  // namespace hs_log_reader
