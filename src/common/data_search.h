// The named place lists where data files are looked for, in order.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "common/folders.h"

namespace common {

enum class PlaceList {
  kFourPlace,   // resource, resource/data, fallback, fallback/data
  kSixPlace,    // resource, resource/data, working, working/data, fallback, fallback/data
  kThreePlace,  // resource, working, fallback
  kAuditCopy,   // resource/audit only
};

// The candidate paths of `file_name` for one place list, in search order. Places under an
// unset fallback folder are left out. The files need not exist.
std::vector<std::filesystem::path> search_paths(PlaceList list, std::string_view file_name,
                                                const Folders& folders);

}  // namespace common
