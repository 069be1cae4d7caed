// The hero advisor's two loaders: the hero table and the placement table.
#include <filesystem>

#include "common/data_file.h"
#include "common/data_search.h"
#include "hero_power_advisor/hero_pick.h"

namespace hero_power_advisor {

using oj = nlohmann::ordered_json;

oj _load_hero_db(const common::Folders& folders) {
  // The same copy the composition engine and the overlay read.
  auto doc =
      common::load_shared_data_file<oj>(folders, "hero_db_full.json", common::JsonShape::kObject,
                                        "hero pick advice knows no hero records");
  // Falls back to an empty object, so each hero lookup misses and gets the placeholder score.
  return doc ? std::move(*doc) : oj::object();
}

// The order is the precedence: `audit` comes before its parent folder, and the fallback folder,
// when one is set, comes after both resource places.
std::vector<std::filesystem::path> _meta_data_paths(const common::Folders& folders) {
  std::vector<std::filesystem::path> dirs = {folders.resource / "audit", folders.resource};
  if (folders.fallback) {
    dirs.push_back(*folders.fallback / "audit");
    dirs.push_back(*folders.fallback);
  }
  // Taken by reference, so each folder in the list becomes the full file path in place.
  for (auto& d : dirs) d /= "meta_data.json";
  return dirs;
}

oj _load_meta_data(const common::Folders& folders) {
  for (const auto& p : _meta_data_paths(folders)) {
    std::string problem;
    auto doc = common::parse_data_copy<oj>(p, common::JsonShape::kObject, problem);
    if (!doc) {
      // A copy that yields neither a document nor a problem text is passed over without a report.
      if (!problem.empty()) {
        common::report_data_problem("meta_data.json", p.string() + ": " + problem,
                                    "the next copy is looked for");
      }
      continue;
    }
    auto heroes = doc->find("heroes");
    // A valid document without `heroes` ends the search with an empty table; only a `heroes` of
    // the wrong type moves on to the next copy.
    if (heroes == doc->end()) return oj::object();
    if (heroes->is_object()) return *heroes;
    common::report_data_problem("meta_data.json",
                                p.string() + ": member `heroes` is not a JSON object",
                                "the next copy is looked for");
  }
  return oj::object();
}

HeroPickKnowledge HeroPickKnowledge::load(const common::Folders& folders) {
  // Both tables have the same type, so this order must follow the member order in the struct; a
  // swap would still compile.
  return HeroPickKnowledge{_load_hero_db(folders), _load_meta_data(folders)};
}

}  // namespace hero_power_advisor
