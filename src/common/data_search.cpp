// Expanding a place list into candidate file paths.
#include "common/data_search.h"

namespace common {

std::vector<std::filesystem::path> search_paths(PlaceList list, std::string_view file_name,
                                                const Folders& folders) {
  std::vector<std::filesystem::path> dirs;
  auto add_fallback = [&](bool with_data) {
    if (!folders.fallback) return;
    dirs.push_back(*folders.fallback);
    if (with_data) dirs.push_back(*folders.fallback / "data");
  };
  switch (list) {
    case PlaceList::kFourPlace:
      dirs = {folders.resource, folders.resource / "data"};
      add_fallback(true);
      break;
    case PlaceList::kSixPlace:
      dirs = {folders.resource, folders.resource / "data", folders.working,
              folders.working / "data"};
      add_fallback(true);
      break;
    case PlaceList::kThreePlace:
      dirs = {folders.resource, folders.working};
      add_fallback(false);
      break;
    case PlaceList::kAuditCopy:
      dirs = {folders.resource / "audit"};
      break;
  }
  std::vector<std::filesystem::path> out;
  out.reserve(dirs.size());
  for (const auto& d : dirs) out.push_back(d / std::filesystem::path(std::string(file_name)));
  return out;
}

}  // namespace common
