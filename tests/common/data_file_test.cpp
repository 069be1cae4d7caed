// Data files read for their readers: the copy every reader agrees on, and one line naming a
// broken copy with what the reader does without it.
#include "common/data_file.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace common {
namespace {

using test_support::TempDir;
using test_support::write_file;

Folders folders_in(const TempDir& dir) { return {dir / "res", dir / "work", dir / "fb"}; }

// What a call printed on the console.
template <typename F>
std::string printed(F f) {
  testing::internal::CaptureStdout();
  f();
  return testing::internal::GetCapturedStdout();
}

TEST(SharedDataFile, BrokenOnlyCopiesAreNamedWithTheReadersConsequence) {
  // Given one copy of a file that is present but unusable for its reader.
  struct Case {
    const char* what;
    std::string content;
    JsonShape shape;
    std::string line;
  };
  const Case cases[] = {
      {"not JSON", "{oops", JsonShape::kObject, "t1.json: not valid JSON; advice uses no data\n"},
      {"a list for a map", "[]", JsonShape::kObject,
       "t2.json: not a JSON object; advice uses no data\n"},
      {"a map for a list", "{}", JsonShape::kArray,
       "t3.json: not a JSON array; advice uses no data\n"},
      {"an empty card list", "[]", JsonShape::kFilled,
       "t4.json: holds no entries; advice uses no data\n"},
      {"a number", "7", JsonShape::kFilled,
       "t5.json: neither a JSON list nor a JSON object; advice uses no data\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string file = c.line.substr(0, c.line.find(':'));
    write_file(dir / "res" / "data" / file, c.content);
    std::optional<nlohmann::json> doc = nlohmann::json::object();
    std::string problem;
    EXPECT_EQ(printed([&] {
                doc = load_shared_data_file(folders_in(dir), file, c.shape, "advice uses no data",
                                            &problem);
              }),
              c.line);
    EXPECT_EQ(doc, std::nullopt);
    EXPECT_EQ(problem, c.line.substr(file.size() + 2, c.line.find(';') - file.size() - 2));
  }
}

TEST(SharedDataFile, TheFirstCopyThatLoadsWinsInTheSixPlaceOrder) {
  TempDir dir;
  auto f = folders_in(dir);
  std::optional<nlohmann::json> doc;
  // Nothing anywhere: silent and absent.
  EXPECT_EQ(printed([&] { doc = load_shared_data_file(f, "s.json", JsonShape::kObject, "x"); }),
            "");
  EXPECT_EQ(doc, std::nullopt);
  // The working folder comes before the fallback and after the resource's data folder.
  write_file(dir / "fb" / "s.json", R"({"from": "fallback"})");
  write_file(dir / "work" / "s.json", R"({"from": "working"})");
  EXPECT_EQ((*load_shared_data_file(f, "s.json", JsonShape::kObject, "x"))["from"], "working");
  write_file(dir / "res" / "data" / "s.json", R"({"from": "resource data"})");
  EXPECT_EQ((*load_shared_data_file(f, "s.json", JsonShape::kObject, "x"))["from"],
            "resource data");
  // A folder in the way is passed over and named.
  std::filesystem::create_directories(dir / "res" / "s.json");
  std::string out =
      printed([&] { doc = load_shared_data_file(f, "s.json", JsonShape::kObject, "x"); });
  EXPECT_EQ((*doc)["from"], "resource data");
  EXPECT_EQ(out, "s.json: " + (dir / "res" / "s.json").string() + ": a directory; reading " +
                     (dir / "res" / "data" / "s.json").string() + " instead\n");
  EXPECT_EQ(find_shared_data_file("s.json", f), dir / "res" / "s.json");
}

TEST(SharedDataFile, TheSameProblemIsNamedOncePerProcess) {
  EXPECT_EQ(printed([] { report_data_problem("once.json", "not valid JSON", "no data"); }),
            "once.json: not valid JSON; no data\n");
  EXPECT_EQ(printed([] { report_data_problem("once.json", "not valid JSON", "no data"); }), "");
  EXPECT_EQ(printed([] { report_data_problem("once.json", "not valid JSON", "other readers"); }),
            "once.json: not valid JSON; other readers\n");
}

TEST(DataMembers, MembersAndEntriesOfTheWrongKindAreNamed) {
  const auto doc = nlohmann::json::parse(
      R"({"_note": "free text", "A": {"x": 1}, "B": 3, "C": "text", "D": {}})");
  std::string out;
  bool ok = true;
  out = printed([&] { ok = check_data_entries(doc, "e.json", JsonKind::kObject, "passed over"); });
  EXPECT_FALSE(ok);
  EXPECT_EQ(out, "e.json: entry B is not a JSON object (and 1 more); passed over\n");
  out = printed([&] {
    ok = check_data_members(doc, "m.json", {{"A", JsonKind::kObject}, {"C", JsonKind::kArray}},
                            "no list");
  });
  EXPECT_FALSE(ok);
  EXPECT_EQ(out, "m.json: member `C` is not a JSON array; no list\n");
  const auto list = nlohmann::json::parse(R"([{"a": 1}, 2])");
  out = printed([&] { ok = check_data_entries(list, "l.json", JsonKind::kObject, "skipped"); });
  EXPECT_EQ(out, "l.json: entry #2 is not a JSON object; skipped\n");
  // Well-formed documents and absent members say nothing.
  EXPECT_EQ(printed([&] {
              ok = check_data_members(
                  doc, "m.json", {{"A", JsonKind::kObject}, {"missing", JsonKind::kArray}}, "x");
            }),
            "");
  EXPECT_TRUE(ok);
}

}  // namespace
}  // namespace common
