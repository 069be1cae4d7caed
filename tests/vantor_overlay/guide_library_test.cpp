// The guide library: loading, the engine-to-guide mapping, commitment, the tribe filter,
// scoring and recommendation, and the facts db_info reports.
#include "vantor_overlay/guide_library.h"

#include <gtest/gtest.h>

#include <set>

#include "support/test_support.h"

namespace vantor_overlay {
namespace {

using oj = nlohmann::ordered_json;
using Names = std::vector<std::string>;

// Builds a minimal Medium record. The extra fields are merged last, so they can add keys such as
// tribe_required or replace the defaults set here, as the score cases do with difficulty.
oj comp(const std::string& name, const std::string& tier, Names core,
        const oj& extra = oj::object()) {
  oj r = {{"name", name}, {"tier", tier}, {"difficulty", "Medium"}, {"core_minions", core}};
  r.update(extra);
  return r;
}

// A null meta leaves the _meta key out of the document altogether.
GuideLibrary library(oj comps, oj meta = nullptr) {
  oj doc = {{"comps", std::move(comps)}};
  if (!meta.is_null()) doc["_meta"] = std::move(meta);
  return GuideLibrary::from_json(std::move(doc));
}

Names names(const std::vector<Recommendation>& recs) {
  Names out;
  for (const auto& r : recs) out.push_back((*r.comp)["name"]);
  return out;
}

TEST(GuideCommitment, FirstInFileWinsTiesAndThresholdMatters) {
  // First and Second both match three cards, and First wins by standing earlier although Second
  // has the better tier: tier plays no part in commitment. Empty, with no core cards, can never
  // match.
  auto lib = library({comp("Empty", "S", {}), comp("First", "B", {"A", "B", "C", "X"}),
                      comp("Second", "S", {"A", "B", "C"}), comp("Pair", "A", {"Y", "Z"})});
  auto c = lib.detect_committed_comp({"C", "B", "A", "Y", "Z"});
  ASSERT_TRUE(c);
  EXPECT_EQ((*c->comp)["name"], "First");
  EXPECT_EQ(c->matched, (Names{"A", "B", "C"})) << "in core order, not board order";
  EXPECT_EQ(c->count, 3);
  EXPECT_FALSE(lib.detect_committed_comp({"A", "B", "Y", "Z"})) << "two of each is not enough";
  // Lowering the threshold to two lets Pair through with Y and Z; under the default of three the
  // same two cards would not count as a commitment.
  auto two = lib.detect_committed_comp({"Y", "Z"}, 2);
  ASSERT_TRUE(two);
  EXPECT_EQ((*two->comp)["name"], "Pair");
  EXPECT_FALSE(lib.detect_committed_comp({}));
  EXPECT_FALSE(lib.detect_committed_comp({"Nothing"}, 0)) << "no core card owned is no commitment";
  EXPECT_FALSE(library(oj::array()).detect_committed_comp({"A", "B", "C"}));
  // The core list is walked entry by entry, so A, A, B against a board of A and B gives 3 and
  // reaches the default threshold. The library is a temporary that is gone after this statement;
  // the checks below read only the result and its count, nothing through comp.
  auto twice = library({comp("Twice", "C", {"A", "A", "B"})}).detect_committed_comp({"A", "B"});
  ASSERT_TRUE(twice) << "a core card listed twice counts twice";
  EXPECT_EQ(twice->count, 3);
}

TEST(GuideRecommendation, TribeFilterIgnoresCaseAndEmptyLobbies) {
  auto mech = comp("Mechs", "S", {"M"}, {{"tribe_required", "MECH"}});
  auto free = comp("Free", "C", {"F"}, {{"tribe_required", nullptr}});
  EXPECT_FALSE(_comp_filterable_by_tribes(mech, {"Beast", "Demon"}));
  EXPECT_TRUE(_comp_filterable_by_tribes(mech, {"Beast", "mech"}));
  // An empty tribe list means no filtering, so a record that needs a tribe passes too.
  EXPECT_TRUE(_comp_filterable_by_tribes(mech, {}));
  EXPECT_TRUE(_comp_filterable_by_tribes(free, {"Beast"}));
  auto lib = library({mech, free});
  EXPECT_EQ(names(lib.recommend_vantor_comps({}, {"Beast", "Demon"})), Names{"Free"});
  // Unfiltered, Mechs comes first with 80 for S plus 5 for Medium, against 5 plus 5 for Free.
  EXPECT_EQ(names(lib.recommend_vantor_comps({}, {})), (Names{"Mechs", "Free"}));
}

// The score is a sum: a tier weight, 100 for each owned core card and, only while no core card is
// owned, a difficulty bonus. Being hero-locked takes points off. S with Medium is 80 + 5 = 85; C
// with two owned cards is 5 + 200 = 205, with nothing added for Easy.
TEST(GuideRecommendation, ScoreParts) {
  struct Case {
    const char* what;
    oj record;
    Names board;
    // Two kinds of negative appear here: -5 is a real sum, while -1 marks a record the lobby's
    // tribes rule out, whatever its tier and owned cards would have earned.
    int score;
  };
  const Case cases[] = {
      {"S tier, nothing owned, Medium", comp("c", "S", {"A"}), {}, 85},
      {"A tier, Easy", comp("c", "A", {"A"}, {{"difficulty", "Easy"}}), {}, 60},
      {"B tier, hero-locked, Medium", comp("c", "B", {"A"}, {{"hero_locked", true}}), {}, 0},
      {"B tier, hero-locked, Hard",
       comp("c", "B", {"A"}, {{"hero_locked", true}, {"difficulty", "Hard"}}),
       {},
       -5},
      {"owning core drops the difficulty bonus",
       comp("c", "C", {"A", "B"}, {{"difficulty", "Easy"}}),
       {"B", "A"},
       205},
      {"unknown tier weighs nothing", comp("c", "D", {"A"}), {}, 5},
      {"missing tier and difficulty read as C and Medium", {{"name", "bare"}}, {}, 10},
      {"unplayable", comp("c", "S", {"A"}, {{"tribe_required", "Naga"}}), {"A"}, -1},
  };
  for (const auto& c : cases) {
    // The lobby is Beast in every case, which matters only to the record that needs Naga.
    EXPECT_EQ(_score_vantor_comp_for_player(c.record, c.board, {"Beast"}), c.score) << c.what;
  }
}

TEST(GuideRecommendation, DropsNegativeScoresKeepsFileOrderAndCuts) {
  // The scores in file order are -5, 0, 10, 10 and 105. Only the first is dropped, since zero is
  // not negative, and the two tens keep their file order, so the sort has to be stable.
  auto lib = library(
      {comp("Locked Hard", "B", {"X"}, {{"hero_locked", true}, {"difficulty", "Hard"}}),
       comp("Locked Medium", "B", {"X"}, {{"hero_locked", true}}), comp("C one", "C", {"Q"}),
       comp("C two", "C", {"R"}), comp("Owned", "C", {"O", "P"})});
  auto recs = lib.recommend_vantor_comps({"P"}, {}, 10);
  EXPECT_EQ(names(recs), (Names{"Owned", "C one", "C two", "Locked Medium"}));
  // 5 for tier C plus 100 for the one owned card; owning one of the two core cards already removes
  // the Medium bonus.
  EXPECT_EQ(recs[0].score, 105);
  EXPECT_EQ(recs[0].matched, Names{"P"});
  EXPECT_EQ(recs[3].score, 0);
  // The default limit is three, which cuts Locked Medium although its score is acceptable.
  EXPECT_EQ(names(lib.recommend_vantor_comps({"P"}, {})), (Names{"Owned", "C one", "C two"}));
  EXPECT_TRUE(lib.recommend_vantor_comps({"P"}, {}, 0).empty());
}

TEST(GuideMapping, DefaultVariantAndAllVariantsInTableOrder) {
  // Overflow stands before Attack Scaling in the file, so getting Attack Scaling first below shows
  // that the mapping's order decides, not the file's.
  auto lib = library({comp("Undead - Overflow", "A", {}), comp("Undead - Attack Scaling", "S", {}),
                      comp("Beasts - Summons", "B", {})});
  EXPECT_EQ(lib.get_vantor_comp("Trigger Abuse"), nullptr);
  EXPECT_EQ(lib.get_vantor_comp("Not A Comp"), nullptr);
  ASSERT_NE(lib.get_vantor_comp("Undead Scaling"), nullptr);
  EXPECT_EQ((*lib.get_vantor_comp("Undead Scaling"))["name"], "Undead - Attack Scaling");
  // The single lookup does not fall back to another variant, though Beasts - Summons is present.
  // The lookup of all variants skips the missing ones and still returns it.
  EXPECT_EQ(lib.get_vantor_comp("Beast Scaling"), nullptr) << "the default variant is missing";
  auto undead = lib.get_all_vantor_variants("Undead Scaling");
  ASSERT_EQ(undead.size(), 2u);
  EXPECT_EQ((*undead[0])["name"], "Undead - Attack Scaling");
  auto beasts = lib.get_all_vantor_variants("Beast Scaling");
  ASSERT_EQ(beasts.size(), 1u);
  EXPECT_EQ((*beasts[0])["name"], "Beasts - Summons");
  EXPECT_TRUE(lib.get_all_vantor_variants("Mech Synergy").empty());
  std::set<std::string> mapped;
  for (const auto& [engine, guides] : synergy_to_vantor()) {
    EXPECT_TRUE(mapped.insert(engine).second)
        << engine << " is mapped twice: only its first guides would ever be shown";
  }
}

TEST(GuideTiers, TopListsAndCounts) {
  auto lib = library({comp("S1", "S", {}),
                      comp("D1", "D", {}),
                      {{"name", "No tier"}},
                      comp("C1", "C", {}),
                      comp("S2", "S", {})},
                     {{"season", "Season 11"}});
  auto top = lib.get_top_comps_by_tier();
  EXPECT_EQ(top["S"].size(), 2u);
  EXPECT_EQ(top["S"][1]["name"], "S2");
  EXPECT_EQ(top["C"].size(), 2u) << "a record without tier is listed as C";
  EXPECT_EQ(top["C"][0]["name"], "No tier");
  // Only S and C are indexed above, so a size of four also shows that A and B are present with
  // empty lists.
  EXPECT_EQ(top.size(), 4u) << "tier D is left out";
  auto info = lib.db_info();
  // Comparing the dumped text fixes the key order too. The counts differ from the lists above:
  // by_tier gives C as 1, because the record without a tier is not counted there, while
  // total_comps takes in all five, tier D included.
  EXPECT_EQ(info.dump(), R"({"comp_db_loaded":true,"season":"Season 11","total_comps":5,)"
                         R"("by_tier":{"S":2,"A":0,"B":0,"C":1},"synergy_mappings":16})");
}

// The files are written from the lowest precedence to the highest, so each new one must take over
// from those already there: dev, then work, then res. Changing the order of these steps would hide
// which place wins.
TEST(GuideLoading, SixPlacesFirstParsingFileAndUnavailableTopLevel) {
  test_support::TempDir dir;
  common::Folders folders{dir / "res", dir / "work", dir / "dev"};
  auto empty = GuideLibrary::load(folders);
  // Finding no file still gives an available library with no records; only comp_db_loaded tells it
  // apart from a loaded one.
  EXPECT_TRUE(empty.available());
  EXPECT_EQ(empty.db_info()["comp_db_loaded"], false);
  EXPECT_TRUE(empty.db_info()["season"].is_null());
  EXPECT_TRUE(empty.get_comp_advice({{"board", {"A"}}}).empty());

  test_support::write_file(dir / "dev" / "data" / "comp_db.json",
                           R"({"comps": [{"name": "Dev"}], "_meta": {"season": "dev"}})");
  EXPECT_EQ(GuideLibrary::load(folders).db_info()["season"], "dev");
  // An empty list is a valid file, so it ends the search and the dev record is not used.
  test_support::write_file(dir / "work" / "data" / "comp_db.json", R"({"comps": []})");
  EXPECT_EQ(GuideLibrary::load(folders).db_info()["total_comps"], 0);
  test_support::write_file(dir / "res" / "comp_db.json", "{not json");
  test_support::write_file(dir / "res" / "data" / "comp_db.json",
                           R"({"comps": [{"name": "Res"}, 7]})");
  auto res = GuideLibrary::load(folders);
  EXPECT_EQ(res.db_info()["total_comps"], 1) << "a broken file is passed over, a bare 7 ignored";
  EXPECT_NE(res._find_comp_by_name("Res"), nullptr);
  EXPECT_EQ(res._find_comp_by_name("res"), nullptr);

  // This replaces the broken file with one that parses. The search now stops here and never
  // reaches the good file in res/data, which the previous load had used.
  test_support::write_file(dir / "res" / "comp_db.json", R"([{"name": "Listed"}])");
  auto listed = GuideLibrary::load(folders);
  EXPECT_FALSE(listed.available()) << "a list parses, so it is used, and it is unusable";
  EXPECT_EQ(listed.db_info()["total_comps"], 0);
}

}  // namespace
}  // namespace vantor_overlay
