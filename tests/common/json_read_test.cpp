// Reading JSON data files: every failure is an absent result.
#include "common/json_read.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace common {
namespace {

using test_support::TempDir;
using test_support::write_file;

TEST(ReadJsonFile, MissingInvalidAndValidFiles) {
  TempDir dir;
  struct Case {
    const char* what;
    std::optional<std::string> content;  // absent: no file
    std::optional<nlohmann::json> doc;
  };
  const Case cases[] = {
      {"missing", std::nullopt, std::nullopt},
      {"empty", "", std::nullopt},
      {"cut short", "{\"cards\": [", std::nullopt},
      {"not JSON", "cards = 1", std::nullopt},
      {"trailing garbage", "{} x", std::nullopt},
      {"an object", R"({"Murloc Tidehunter": {"tier": 1}, "n": "caf\u00e9"})",
       nlohmann::json{{"Murloc Tidehunter", {{"tier", 1}}}, {"n", "caf\xC3\xA9"}}},
      {"an array", "[1, 2]", nlohmann::json::array({1, 2})},
      {"an empty object", "{}", nlohmann::json::object()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto p = dir / (std::string(c.what) + ".json");
    if (c.content) write_file(p, *c.content);
    EXPECT_EQ(read_json_file(p), c.doc);
  }
  EXPECT_EQ(read_json_file(dir.path()), std::nullopt);  // a folder
}

}  // namespace
}  // namespace common
