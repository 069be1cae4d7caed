// The named place lists of the data-file searches and the developer fallback folder setting.
#include "common/data_search.h"

#include <gtest/gtest.h>

#include "support/process.h"
#include "support/test_support.h"

namespace common {
namespace {

namespace fs = std::filesystem;
using test_support::ScopedEnv;

TEST(SearchPaths, EachListInItsOrder) {
  const Folders with{"/res", "/work", fs::path("/fb")};
  const Folders without{"/res", "/work", std::nullopt};
  struct Case {
    const char* what;
    PlaceList list;
    const Folders& folders;
    std::vector<fs::path> paths;
  };
  const Case cases[] = {
      {"four-place",
       PlaceList::kFourPlace,
       with,
       {"/res/x.json", "/res/data/x.json", "/fb/x.json", "/fb/data/x.json"}},
      {"six-place",
       PlaceList::kSixPlace,
       with,
       {"/res/x.json", "/res/data/x.json", "/work/x.json", "/work/data/x.json", "/fb/x.json",
        "/fb/data/x.json"}},
      {"three-place", PlaceList::kThreePlace, with, {"/res/x.json", "/work/x.json", "/fb/x.json"}},
      {"audit copy", PlaceList::kAuditCopy, with, {"/res/audit/x.json"}},
      {"four-place, no fallback",
       PlaceList::kFourPlace,
       without,
       {"/res/x.json", "/res/data/x.json"}},
      {"six-place, no fallback",
       PlaceList::kSixPlace,
       without,
       {"/res/x.json", "/res/data/x.json", "/work/x.json", "/work/data/x.json"}},
      {"three-place, no fallback",
       PlaceList::kThreePlace,
       without,
       {"/res/x.json", "/work/x.json"}},
      {"audit copy, no fallback", PlaceList::kAuditCopy, without, {"/res/audit/x.json"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(search_paths(c.list, "x.json", c.folders), c.paths);
  }
}

TEST(FallbackFolder, ComesFromItsSetting) {
  {
    ScopedEnv env("BGKESTREL_FALLBACK_DIR", "/opt/bgk-dev");
    EXPECT_EQ(fallback_folder(), fs::path("/opt/bgk-dev"));
    Folders f = Folders::from_process();
    EXPECT_EQ(f.fallback, fs::path("/opt/bgk-dev"));
    EXPECT_EQ(search_paths(PlaceList::kThreePlace, "hero_db_full.json", f).back(),
              fs::path("/opt/bgk-dev/hero_db_full.json"));
  }
#ifndef _WIN32
  // Off Windows there is no default: unset or empty means no fallback places at all.
  for (const char* value : {static_cast<const char*>(nullptr), ""}) {
    ScopedEnv env("BGKESTREL_FALLBACK_DIR", value);
    EXPECT_FALSE(fallback_folder());
    Folders f = Folders::from_process();
    EXPECT_EQ(search_paths(PlaceList::kFourPlace, "a.json", f).size(), 2u);
  }
#else
  // On Windows the developer folder is the default, and the setting may name its own.
  const fs::path factory("C:\\FACTORY_ROOT\\battlegrounds");
  for (const char* value : {static_cast<const char*>(nullptr), ""}) {
    ScopedEnv env("BGKESTREL_FALLBACK_DIR", value);
    EXPECT_EQ(fallback_folder(), factory);
    Folders f = Folders::from_process();
    auto paths = search_paths(PlaceList::kFourPlace, "a.json", f);
    ASSERT_EQ(paths.size(), 4u);
    EXPECT_EQ(paths[3], factory / "data" / "a.json");
  }
  ScopedEnv local("LOCALAPPDATA", "C:\\Users\\p\\AppData\\Local");
  ScopedEnv env("BGKESTREL_FALLBACK_DIR", "%LOCALAPPDATA%\\bgk-dev");
  EXPECT_EQ(fallback_folder(), fs::path("C:\\Users\\p\\AppData\\Local\\bgk-dev"));
#endif
}

TEST(Folders, ResourceIsTheProgramsFolderAndWorkingTheCurrentOne) {
  Folders f = Folders::from_process();
  EXPECT_TRUE(fs::is_regular_file(test_support::program_path(f.resource, "common_tests")))
      << f.resource;
  EXPECT_EQ(f.working, fs::current_path());
}

}  // namespace
}  // namespace common
