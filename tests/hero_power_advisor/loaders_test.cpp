// The advisor's loaders: which copy of each file is used, and what is passed over.
#include <gtest/gtest.h>

#include "hero_power_advisor/hero_pick.h"
#include "support/test_support.h"

namespace hero_power_advisor {
namespace {

using test_support::write_file;

struct Places {
  test_support::TempDir dir;
  common::Folders folders{dir / "res", dir / "work", dir / "dev"};
};

TEST(HeroDbLoader, FirstObjectOfTheFourPlaces) {
  Places p;
  EXPECT_TRUE(_load_hero_db(p.folders).empty());
  write_file(p.dir / "dev" / "data" / "hero_db_full.json", R"({"Dev": {"armor": 1}})");
  EXPECT_TRUE(_load_hero_db(p.folders).contains("Dev"));
  write_file(p.dir / "res" / "data" / "hero_db_full.json", R"({"Data": {"armor": 1}})");
  write_file(p.dir / "res" / "hero_db_full.json", "{broken");
  EXPECT_TRUE(_load_hero_db(p.folders).contains("Data")) << "a broken file is passed over";
  write_file(p.dir / "res" / "hero_db_full.json", "[1, 2]");
  EXPECT_TRUE(_load_hero_db(p.folders).contains("Data")) << "a list is passed over";
  write_file(p.dir / "work" / "hero_db_full.json", R"({"Work": {}})");
  EXPECT_FALSE(_load_hero_db(p.folders).contains("Work")) << "the working folder is no place";
  write_file(p.dir / "res" / "hero_db_full.json", R"({"Res": {"armor": 2}, "Abe": {}})");
  auto db = _load_hero_db(p.folders);
  EXPECT_EQ(db.begin().key(), "Res") << "file order is kept";
}

TEST(MetaDataLoader, AuditFirstAndHeroesThatAreNotAMapPassOn) {
  Places p;
  EXPECT_EQ(_meta_data_paths(p.folders),
            (std::vector<std::filesystem::path>{
                p.dir / "res" / "audit" / "meta_data.json", p.dir / "res" / "meta_data.json",
                p.dir / "dev" / "audit" / "meta_data.json", p.dir / "dev" / "meta_data.json"}));
  write_file(p.dir / "dev" / "meta_data.json", R"({"heroes": {"Dev": {"avg_place": 4.0}}})");
  write_file(p.dir / "dev" / "audit" / "meta_data.json", R"({"heroes": ["not", "a", "map"]})");
  EXPECT_TRUE(_load_meta_data(p.folders).contains("Dev"));
  write_file(p.dir / "res" / "meta_data.json", R"({"heroes": {"Res": {"avg_place": 4.0}}})");
  write_file(p.dir / "res" / "audit" / "meta_data.json", "[]");
  EXPECT_TRUE(_load_meta_data(p.folders).contains("Res"));
  write_file(p.dir / "res" / "audit" / "meta_data.json", R"({"as_of": "2025-06"})");
  EXPECT_TRUE(_load_meta_data(p.folders).empty()) << "a file without heroes ends the search";

  auto k = HeroPickKnowledge::load(p.folders);
  EXPECT_TRUE(k.meta_data.empty());
  EXPECT_TRUE(k.hero_db.empty());
}

}  // namespace
}  // namespace hero_power_advisor
