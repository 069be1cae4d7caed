// The shared card records: tribes as bits from the race text or the races list, the typed facts
// of one record, and the copy of each card file that every reader takes.
#include "common/card_records.h"

#include <gtest/gtest.h>

#include <map>

#include "support/test_support.h"

namespace common {
namespace {

using json = nlohmann::json;
using test_support::TempDir;
using test_support::write_file;

template <typename F>
std::string printed(F f) {
  testing::internal::CaptureStdout();
  f();
  return testing::internal::GetCapturedStdout();
}

TEST(CardRecords, TribesFromTheRaceTextOrTheRacesList) {
  const TribeMask beast = tribe_bit("Beast"), dragon = tribe_bit("dragon"),
                  murloc = tribe_bit("MURLOC"), mech = tribe_bit("Mech"),
                  pirate = tribe_bit("Pirate"), naga = tribe_bit("Naga"),
                  quilboar = tribe_bit("Quilboar"), undead = tribe_bit("Undead");
  struct Case {
    json rec;
    TribeMask tribes;
    TribeMask race_tribes;
    std::vector<std::string> other;
  };
  const Case cases[] = {
      {{{"race", "Beast"}}, beast, beast, {}},
      {{{"race", "BEAST"}}, beast, beast, {}},
      {{{"race", "Dragon_Murloc"}}, dragon | murloc, dragon | murloc, {}},
      {{{"race", "mech/pirate"}}, mech | pirate, mech | pirate, {}},
      {{{"race", " Naga , quilboar"}}, naga | quilboar, naga | quilboar, {}},
      {{{"race", "All"}}, kTribeAll, kTribeAll, {}},
      {{{"race", "NEUTRAL"}}, 0, 0, {}},
      {{{"race", ""}}, 0, 0, {}},
      {{{"race", 7}}, 0, 0, {}},
      // Only the first separator the text holds splits it.
      {{{"race", "Beast_Mech/Pirate"}}, beast, beast, {"Mech/pirate"}},
      {{{"race", "Beast_Foo"}}, beast, beast, {"Foo"}},
      {{{"race", "All_Beast"}}, beast | kTribeAll, beast, {"All"}},
      {{{"race", "Beast"}, {"races", {"Beast", "UNDEAD"}}}, beast | undead, beast, {}},
      {{{"race", "Beast"}, {"races", json::array()}}, beast, beast, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rec.dump());
    CardRecord r = card_record_of(c.rec);
    EXPECT_EQ(r.tribes, c.tribes);
    EXPECT_EQ(r.race_tribes, c.race_tribes);
    EXPECT_EQ(r.race_other_words, c.other);
  }
  EXPECT_EQ(exact_tribe_bit("Beast"), beast);
  EXPECT_EQ(exact_tribe_bit("beast"), 0u) << "the lobby's words match only as written";
  EXPECT_EQ(tribe_bit("Fish"), 0u);
}

TEST(CardRecords, IdsTiersStatsAndKeywords) {
  const json rec = {{"name", "Crab"},    {"card_id", ""},  {"id", 5},           {"cardId", "BG_7"},
                    {"tier", "4"},       {"techlevel", 9}, {"Tier", 3},         {"TIER", 2.0},
                    {"atk", 2.5},        {"health", 6},    {"taunt", true},     {"deathrattle", 1},
                    {"venomous", false}, {"rally", "yes"}, {"timewarped", true}};
  CardRecord r = card_record_of(rec);
  EXPECT_EQ(r.name, "Crab");
  EXPECT_EQ(r.card_id, "BG_7") << "card_id, then id, then cardId: the first non-empty text";
  EXPECT_EQ(r.tier, std::nullopt) << "text is no tier";
  EXPECT_EQ(r.techlevel, std::nullopt) << "9 is outside 1 to 7";
  EXPECT_EQ(r.tier_capital, 3);
  EXPECT_EQ(r.tier_upper, std::nullopt) << "a fraction is no whole number";
  EXPECT_DOUBLE_EQ(r.atk, 2.5);
  EXPECT_DOUBLE_EQ(r.health, 6);
  EXPECT_EQ(r.keywords, kTaunt | kDeathrattle | kRally);
  EXPECT_TRUE(r.timewarped);
  EXPECT_EQ(r.raw, &rec);
}

TEST(CardRecords, ALaterRecordOfTheSameNameWinsAndAMapIsReadByItsValues) {
  auto list = CardRecords::from_json(json::array(
      {{{"name", "A"}, {"tier", 1}}, 7, {{"name", "B"}}, {{"name", "A"}, {"tier", 2}}}));
  EXPECT_TRUE(list->card_data_is_list());
  EXPECT_EQ(list->records().size(), 3u) << "the list's objects, in file order";
  ASSERT_NE(list->find("A"), nullptr);
  EXPECT_EQ(list->find("A")->tier, 2);
  EXPECT_EQ(list->find("Nobody"), nullptr);
  auto map = CardRecords::from_json({{"A", {{"name", "A"}, {"atk", 4}}}, {"note", "x"}});
  EXPECT_FALSE(map->card_data_is_list());
  ASSERT_EQ(map->records().size(), 1u);
  EXPECT_DOUBLE_EQ(map->find("A")->atk, 4);
}

Folders folders_in(const TempDir& dir) { return {dir / "res", dir / "work", dir / "fb"}; }

// Given broken and empty copies before a usable one: every reader takes the usable one, and the
// ones before it are named once with the copy read instead, as the shared reader names them.
TEST(CardRecords, ThePrimaryCopyIsTheOneTheSharedReaderTakes) {
  TempDir dir;
  const auto broken = dir / "res" / "bg_card_data.json";
  const auto empty = dir / "res" / "data" / "bg_card_data.json";
  const auto good = dir / "work" / "bg_card_data.json";
  write_file(broken, "{oops");
  write_file(empty, "[]");
  write_file(good, R"([{"name": "A", "race": "Beast"}])");
  write_file(dir / "res" / "bg_cards_truth.json",
             R"({"cards": [{"name": "A", "type": "MINION"}]})");
  auto records = CardRecords::load(folders_in(dir));
  const auto& file = records->card_data_file();
  ASSERT_NE(file.path(), nullptr);
  EXPECT_EQ(*file.path(), good);
  EXPECT_TRUE(file.exists());
  EXPECT_EQ(records->find("A")->tribes, tribe_bit("Beast"));
  ASSERT_EQ(records->truth_cards().size(), 1u);
  EXPECT_EQ(records->truth_cards()[0].type, "MINION");

  const json* used = nullptr;
  EXPECT_EQ(printed([&] { used = file.use("advice uses no data"); }),
            "bg_card_data.json: " + broken.string() + ": not valid JSON; reading " + good.string() +
                " instead\nbg_card_data.json: " + empty.string() + ": holds no entries; reading " +
                good.string() + " instead\n");
  ASSERT_NE(used, nullptr);
  EXPECT_EQ(*used, *load_shared_data_file(folders_in(dir), "bg_card_data.json", JsonShape::kFilled,
                                          "advice uses no data"));
}

// Given a usable copy whose records carry no ids and a later copy with ids: a reader that needs
// ids reads on past the primary copy; one that needs names takes the primary.
TEST(CardRecords, AWalkReadsPastThePrimaryOnlyWhenItYieldsNothing) {
  TempDir dir;
  write_file(dir / "res" / "bg_card_data.json", R"([{"name": "A", "race": "Beast"}])");
  write_file(dir / "res" / "data" / "bg_card_data.json", R"([{"name": "A", "card_id": "X"}])");
  auto records = CardRecords::load(folders_in(dir));
  using Table = std::map<std::string, std::string>;
  auto walk = [&](const char* key) {
    return records->card_data_file().first_non_empty<Table>("nothing", [&](const json& doc) {
      Table t;
      for (const auto& r : card_records_of(doc)) {
        std::string v = key == std::string("id") ? r.card_id : r.race;
        if (!v.empty()) t[v] = r.name;
      }
      return t;
    });
  };
  EXPECT_EQ(walk("id"), (Table{{"X", "A"}}));
  EXPECT_EQ(walk("race"), (Table{{"Beast", "A"}}));
}

TEST(CardRecords, NothingThereIsMissingAndAFolderIsBroken) {
  TempDir dir;
  auto none = CardRecords::load(folders_in(dir));
  EXPECT_EQ(none->card_data_file().document(), nullptr);
  EXPECT_FALSE(none->card_data_file().exists());
  EXPECT_TRUE(none->records().empty());
  EXPECT_FALSE(none->audit_truth().exists);
  EXPECT_EQ(printed([&] { EXPECT_EQ(none->card_data_file().use("x"), nullptr); }), "");

  std::filesystem::create_directories(dir / "res" / "bg_card_data.json");
  auto folder = CardRecords::load(folders_in(dir));
  EXPECT_TRUE(folder->card_data_file().exists());
  std::string problem;
  EXPECT_EQ(printed([&] { folder->card_data_file().use("the engine cannot start", &problem); }),
            "bg_card_data.json: a directory; the engine cannot start\n");
  EXPECT_EQ(problem, "a directory");
}

}  // namespace
}  // namespace common
