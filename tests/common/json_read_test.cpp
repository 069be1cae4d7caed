// Reading JSON data files: every failure is an absent result.
#include "common/json_read.h"

#include <gtest/gtest.h>

#include <sstream>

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

TEST(ReadJsonDocument, TellsMissingUnreadableAndInvalidApart) {
  // Given a missing path, a folder, a file that is not JSON and a good one: each failure is told
  // by its status, with the words the loaders print.
  TempDir dir;
  write_file(dir / "bad.json", "{oops");
  write_file(dir / "good.json", R"({"a": 1})");
  struct Case {
    std::filesystem::path path;
    JsonFileStatus status;
    std::string error_start;
  };
  const Case cases[] = {
      {dir / "missing.json", JsonFileStatus::kMissing,
       (dir / "missing.json").string() + " is missing"},
      {dir.path(), JsonFileStatus::kUnreadable, dir.path().string() + " is a directory"},
      {dir / "bad.json", JsonFileStatus::kInvalid, "[json.exception.parse_error.101]"},
      {dir / "good.json", JsonFileStatus::kRead, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string());
    JsonFileStatus status{};
    std::string error = "unset";
    auto doc = read_json_document<nlohmann::ordered_json>(c.path, &status, &error);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(error.substr(0, c.error_start.size()), c.error_start);
    EXPECT_EQ(doc.has_value(), c.status == JsonFileStatus::kRead);
  }
}

}  // namespace
}  // namespace common

namespace common {
namespace {

TEST(ReadTextFile, RefusesWhatIsNotASmallRegularFile) {
  // Given a device that never ends, a folder, a file one byte past a small limit and a missing
  // path: each is refused with its reason instead of being read.
  TempDir dir;
  write_file(dir / "eleven.txt", "hello world");
  struct Case {
    std::filesystem::path path;
    std::uintmax_t limit;
    std::string problem;
  };
  const std::vector<Case> cases = {
#ifndef _WIN32
      {"/dev/zero", kMaxInputFileBytes, "is not a regular file"},
#endif
      {dir.path(), kMaxInputFileBytes, "is a directory"},
      {dir / "eleven.txt", 10, "is larger than its limit"},
      {dir / "missing.txt", kMaxInputFileBytes, "is missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string());
    std::string problem;
    EXPECT_EQ(read_text_file(c.path, &problem, c.limit), std::nullopt);
    EXPECT_EQ(problem, c.problem);
  }
  EXPECT_EQ(read_text_file(dir / "eleven.txt", nullptr, 11), "hello world");
  EXPECT_EQ(read_json_file("/dev/zero"), std::nullopt);
}

TEST(ReadTextFile, StreamsStopAtTheLimit) {
  std::istringstream twelve("twelve bytes");
  std::string problem;
  EXPECT_EQ(read_text_stream(twelve, &problem, 11), std::nullopt);
  EXPECT_EQ(problem, "is larger than its limit");
  std::istringstream again("twelve bytes");
  EXPECT_EQ(read_text_stream(again, &problem, 12), "twelve bytes");
}

TEST(JsonDump, TextThatIsNotUtf8IsWrittenWithReplacements) {
  nlohmann::ordered_json doc = {{"name", "Scally\xffwag"}};
  EXPECT_THROW((void)doc.dump(), nlohmann::json::type_error);  // what the backstop is for
  EXPECT_EQ(json_dump(doc), "{\"name\":\"Scally\xEF\xBF\xBDwag\"}");
  EXPECT_EQ(json_dump(doc, -1, /*ensure_ascii=*/true), "{\"name\":\"Scally\\ufffdwag\"}");
}

}  // namespace
}  // namespace common
