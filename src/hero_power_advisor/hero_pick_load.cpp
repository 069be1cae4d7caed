// The hero advisor's two loaders: the hero table and the placement table.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/data_search.h"
#include "hero_power_advisor/hero_pick.h"

namespace hero_power_advisor {

namespace {

using oj = nlohmann::ordered_json;

// The file, parsed keeping its member order (the advice hands entries on as written), or
// absent when it is missing, unreadable or not JSON.
std::optional<oj> read_ordered(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream buf;
  buf << in.rdbuf();
  if (in.bad()) return std::nullopt;
  auto doc = oj::parse(buf.str(), nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) return std::nullopt;
  return doc;
}

}  // namespace

oj _load_hero_db(const common::Folders& folders) {
  for (const auto& p :
       common::search_paths(common::PlaceList::kFourPlace, "hero_db_full.json", folders)) {
    auto doc = read_ordered(p);
    if (doc && doc->is_object()) return *doc;
  }
  return oj::object();
}

std::vector<std::filesystem::path> _meta_data_paths(const common::Folders& folders) {
  std::vector<std::filesystem::path> dirs = {folders.resource / "audit", folders.resource};
  if (folders.fallback) {
    dirs.push_back(*folders.fallback / "audit");
    dirs.push_back(*folders.fallback);
  }
  for (auto& d : dirs) d /= "meta_data.json";
  return dirs;
}

oj _load_meta_data(const common::Folders& folders) {
  for (const auto& p : _meta_data_paths(folders)) {
    auto doc = read_ordered(p);
    if (!doc || !doc->is_object()) continue;
    auto heroes = doc->find("heroes");
    if (heroes == doc->end()) return oj::object();
    if (heroes->is_object()) return *heroes;
  }
  return oj::object();
}

HeroPickKnowledge HeroPickKnowledge::load(const common::Folders& folders) {
  return HeroPickKnowledge{_load_hero_db(folders), _load_meta_data(folders)};
}

}  // namespace hero_power_advisor
