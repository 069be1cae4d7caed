// overlay_config.json: defaults, the launch lock, the file's text and the scripts' text.
#include "bg_overlay/config.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace bg_overlay {
namespace {

using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

TEST(Config, MissingFileIsWrittenWithTheDefaults) {
  // A new temporary folder holds no settings yet, so the file read back below can only come from
  // `load_config` itself. The expected text fixes the two-space indent, the missing final newline
  // and the member order version, preset, modules, which sorting by name would change.
  TempDir dir;
  auto path = dir / "overlay_config.json";
  Json cfg = load_config(path);
  EXPECT_EQ(read_file(path),
            "{\n  \"version\": \"1.0.0\",\n  \"preset\": \"solo\",\n  \"modules\": {}\n}");
  // The launch lock is forced in memory only; the file gets it with the next save.
  EXPECT_EQ(cfg.dump(), R"({"version":"1.0.0","preset":"solo","modules":{},)"
                        R"("modules_per_side":{"left":["board_strength"],"right":["tier_up"]}})");
}

TEST(Config, LaunchLockOverridesTheFileAndKeepsOtherMembers) {
  TempDir dir;
  auto path = dir / "overlay_config.json";
  // The file's own sides differ from the lock on both counts: two names on the left and an empty
  // list on the right. The result must equal the lock exactly, so the lists are replaced, not
  // merged.
  write_file(path, R"({"preset": "duos", "modules_per_side": {"left": ["x", "y"], "right": []},
                      "theme": {"dark": true}})");
  Json cfg = load_config(path);
  EXPECT_EQ(cfg["modules_per_side"], Json({{"left", {"board_strength"}}, {"right", {"tier_up"}}}));
  EXPECT_EQ(cfg["theme"]["dark"], true);
  EXPECT_EQ(cfg["preset"], "duos");
  EXPECT_FALSE(cfg.contains("version"));  // written in the default file only
}

TEST(Config, BrokenFileStopsTheLoad) {
  TempDir dir;
  auto path = dir / "overlay_config.json";
  write_file(path, "{\"preset\": ");
  EXPECT_THROW(load_config(path), nlohmann::json::parse_error);
  // This text parses, but its top level is an array. It therefore fails with a
  // `std::runtime_error`, a type that the library's `parse_error` above does not derive from.
  write_file(path, "[1, 2]");
  EXPECT_THROW(load_config(path), std::runtime_error);
}

TEST(Config, SavedTextIsIndentedAsciiAndReplacesTheFileWhole) {
  TempDir dir;
  auto path = dir / "overlay_config.json";
  write_file(path, "old text that is much longer than the new one will be, to be sure");
  save_config(path, Json{{"name", "Kalecgos \xE2\x80\x94 Aspect"}, {"list", {1, 2}}});
  EXPECT_EQ(read_file(path),
            "{\n  \"name\": \"Kalecgos \\u2014 Aspect\",\n  \"list\": [\n    1,\n    2\n  ]\n}");
  // Nothing but the file itself is left in the folder.
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 1);
}

TEST(Config, SaveIntoAMissingFolderFails) {
  TempDir dir;
  // Saving does not create the parent folder, so a caller must make sure it exists first.
  EXPECT_THROW(save_config(dir / "no_such_folder" / "overlay_config.json", Json::object()),
               std::runtime_error);
}

// Unlike a plain `dump()`, `script_json` puts a space after each colon and comma while staying on
// one line. Empty objects and arrays get no inner space.
TEST(Config, ScriptJsonSpacingAndEscapes) {
  struct Case {
    Json value;
    const char* text;
  } cases[] = {
      {Json{{"a", 1}, {"b", {true, nullptr, "x"}}}, R"({"a": 1, "b": [true, null, "x"]})"},
      {Json::object(), "{}"},
      {Json::array(), "[]"},
      {Json{{"n", "\xE2\x80\x94"}, {"q", "say \"hi\""}}, R"({"n": "\u2014", "q": "say \"hi\""})"},
      {Json{{"f", 2.5}, {"e", Json::object()}, {"l", Json::array()}},
       R"({"f": 2.5, "e": {}, "l": []})"},
  };
  for (const auto& c : cases) EXPECT_EQ(script_json(c.value), c.text);
}

}  // namespace
}  // namespace bg_overlay
