// Every reader of a shared data file reads the same copy of it, and a broken file is named in
// one line with what its reader does without it.
#include <gtest/gtest.h>

#include <functional>

#include "bg_overlay/config.h"
#include "bg_overlay/tables.h"
#include "combat_engine/knowledge.h"
#include "hero_power_advisor/hero_pick.h"
#include "hs_log_reader/reference_data.h"
#include "support/test_support.h"
#include "synergy_engine/engine.h"
#include "synergy_engine/trinkets.h"
#include "vantor_overlay/guide_library.h"

namespace bg_overlay {
namespace {

using test_support::TempDir;
using test_support::write_file;

// One card serves three readers: the composition engine finds it by name, the simulator reads 4
// attack and 5 health, and the tracker maps AGR_001 to the name and the name to Beast.
const char* kOneCard = R"([{"name": "Agreed Card", "card_id": "AGR_001", "race": "Beast",
  "tier": 2, "atk": 4, "health": 5, "battlecry": false, "deathrattle": false,
  "divine_shield": false, "taunt": true, "reborn": false, "windfury": false}])";

// Runs `f` with standard output captured and returns what it printed. GoogleTest allows one stdout
// capture at a time, so `f` must not start its own, and calls must not be nested. Results other
// than text leave through variables that `f` captures by reference.
template <typename F>
std::string printed(F f) {
  testing::internal::CaptureStdout();
  f();
  return testing::internal::GetCapturedStdout();
}

TEST(DataAgreement, ABrokenFirstCopyIsPassedOverByEveryCardReader) {
  // Given a broken card file in the program folder and a good one in its data folder: the
  // composition engine used to refuse to start while the simulator and the tracker read on.
  TempDir dir;
  common::Folders f{dir / "res", dir / "work", std::nullopt};
  // The text stops in the middle of an object, so it fails in the parser and not in a later check
  // of its shape.
  write_file(dir / "res" / "bg_card_data.json", "[{\"name\": ");
  write_file(dir / "res" / "data" / "bg_card_data.json", kOneCard);
  std::string out = printed([&] {
    auto cards = synergy_engine::CardKnowledge::load(f);
    EXPECT_TRUE(cards.card_db.contains("Agreed Card"));
    auto combat = combat_engine::CombatKnowledge::load(f);
    // The pair is attack, then health, as in the good copy. It shows that the simulator went on to
    // the second file instead of stopping at the broken one.
    EXPECT_EQ(combat._get_stats("Agreed Card"), std::make_pair(4, 5));
    auto ref = hs_log_reader::ReferenceData::load(f);
    EXPECT_EQ(ref.card_id_to_name.at("AGR_001"), "Agreed Card");
    EXPECT_EQ(ref.name_to_race.at("Agreed Card"), "Beast");
  });
  // The line must name the broken copy first and the copy read in its place second. All three
  // loads share one capture, so the search is satisfied by the line wherever in the combined
  // output it appears.
  EXPECT_NE(out.find("bg_card_data.json: " + (dir / "res" / "bg_card_data.json").string() +
                     ": not valid JSON; reading " +
                     (dir / "res" / "data" / "bg_card_data.json").string() + " instead\n"),
            std::string::npos)
      << out;
}

TEST(DataAgreement, AHeroTableInTheWorkingFolderIsReadByAllThreeReaders) {
  // Given the only hero table in the working folder (the composition engine looked there, the
  // hero advisor and the overlay did not).
  TempDir dir;
  common::Folders f{dir / "res", dir / "work", std::nullopt};
  // Nothing is written under `res`, so a reader that looked there alone would come back without
  // the hero.
  write_file(dir / "work" / "hero_db_full.json", R"({"Agreed Hero": {"power_type": "passive"}})");
  EXPECT_TRUE(synergy_engine::HeroKnowledge::load(f).HERO_DB.contains("Agreed Hero"));
  EXPECT_TRUE(hero_power_advisor::_load_hero_db(f).contains("Agreed Hero"));
  EXPECT_TRUE(_load_named_db(f, "hero_db_full.json").contains("Agreed Hero"));
}

TEST(DataAgreement, BrokenFilesKeepTheDefaultsAndSayWhatTheyCost) {
  // One row is one broken file: `content` is written to `file` in the program folder, `load` runs
  // a reader on it and may check the defaults it kept, and `line` must then appear in the printed
  // text.
  struct Case {
    const char* file;
    const char* content;
    std::function<void(const common::Folders&)> load;
    std::string line;
  };
  // The rows cover different depths of damage: text that does not parse, a wrong top-level type, a
  // list without entries, a member of the wrong type and a single bad entry. In the row with two
  // entries, Amber Guardian is named because 5 is no object, while the empty object of Other
  // passes the type check.
  const Case cases[] = {
      {"trinket_db.json", "[]",
       [](const common::Folders& f) {
         auto t = synergy_engine::TrinketAdvice::load(f);
         EXPECT_TRUE(t.known_trinkets().empty());
       },
       "trinket_db.json: not a JSON object; trinket advice uses no data"},
      {"soc_db.json", "{\"Amber Guardian\": ",
       [](const common::Folders& f) {
         EXPECT_EQ(combat_engine::CombatKnowledge::load(f).soc_db, nlohmann::json::object());
       },
       "soc_db.json: not valid JSON; start-of-combat effects use their built-in values"},
      {"soc_db.json", R"({"Amber Guardian": 5, "Other": {}})",
       [](const common::Folders& f) { combat_engine::CombatKnowledge::load(f); },
       "soc_db.json: entry Amber Guardian is not a JSON object; those cards use their "
       "built-in start-of-combat values"},
      {"bg_card_data.json", "[]",
       [](const common::Folders& f) {
         // An empty array is the right type for the card file, so the complaint is about missing
         // entries. The same text in trinket_db.json is reported as a wrong type instead.
         EXPECT_TRUE(combat_engine::CombatKnowledge::load(f).card_db.empty());
       },
       "bg_card_data.json: holds no entries; the combat simulator plays every card with "
       "default stats and no tribe"},
      {"stat_overrides.json", R"({"overrides": []})",
       [](const common::Folders& f) { combat_engine::CombatKnowledge::load(f); },
       "stat_overrides.json: member `overrides` is not a JSON object; the combat simulator uses "
       "no stat overrides"},
      {"tavern_spell_db.json", "\"text\"",
       [](const common::Folders& f) {
         EXPECT_EQ(OverlayTables::load(f).tavern_spell_db, Json::object());
       },
       "tavern_spell_db.json: not a JSON object; tavern spell alerts use no data"},
      {"comp_db.json", R"({"comps": {"a": 1}})",
       [](const common::Folders& f) {
         EXPECT_TRUE(vantor_overlay::GuideLibrary::load(f).comps.empty());
       },
       "comp_db.json: member `comps` is not a JSON array; the guide holds no compositions"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Each row gets its own folder, so a file broken for one row cannot add lines to the output of
    // the next.
    TempDir dir;
    common::Folders f{dir / "res", dir / "work", std::nullopt};
    write_file(dir / "res" / c.file, c.content);
    std::string out = printed([&] { c.load(f); });
    EXPECT_NE(out.find(c.line), std::string::npos) << out;
  }
}

TEST(DataAgreement, SettingsFileMovesToTheUserFolderOnlyWhenTheProgramFolderIsReadOnly) {
  TempDir program, home;
#ifndef _WIN32
  test_support::ScopedEnv h("HOME", home.path().c_str());
  // The user folder expected below is `.config` under HOME, the XDG default when XDG_CONFIG_HOME
  // is not set. Both variables are scoped so that the developer's own settings folder stays out of
  // the test.
  test_support::ScopedEnv x("XDG_CONFIG_HOME", nullptr);
  // /proc refuses new files even to root, whereas a folder with its write permission removed would
  // still accept them from root.
  const std::filesystem::path unwritable = "/proc";
  const std::filesystem::path user_folder = home / ".config" / "bgkestrel";
#else
  // A program folder that does not exist cannot be written either.
  test_support::ScopedEnv appdata("APPDATA", test_support::utf8(home.path()).c_str());
  const std::filesystem::path unwritable = program / "not_there";
  const std::filesystem::path user_folder = home / "bgkestrel";
#endif
  std::filesystem::path path;
  // `path` is declared outside the lambda because `printed` hands back the text alone; both
  // results are needed to check that the printed path is the chosen one.
  std::string out = printed([&] { path = choose_config_path(program.path()); });
  EXPECT_EQ(path, program / "overlay_config.json");
  EXPECT_EQ(out, "[overlay] settings file: " + path.string() + "\n");
  // Falling back to the user folder adds the reason to the line, naming the folder that could not
  // be written. The first call prints the path without one.
  out = printed([&] { path = choose_config_path(unwritable); });
  EXPECT_EQ(path, user_folder / "overlay_config.json");
  EXPECT_EQ(out, "[overlay] settings file: " + path.string() + " (the program folder " +
                     unwritable.string() + " cannot be written)\n");
  // The configuration is created there with its defaults, as it is beside a writable program.
  auto cfg = load_config(path);
  EXPECT_EQ(cfg["preset"], "solo");
  // The folders under `home` do not exist when the test starts, so they must have been created by
  // the time the defaults are written.
  EXPECT_TRUE(std::filesystem::is_regular_file(path));
}

}  // namespace
}  // namespace bg_overlay
