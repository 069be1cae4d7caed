// Reading JSON data files without exceptions reaching the caller.
#pragma once

#include <filesystem>
#include <optional>

#include <nlohmann/json.hpp>

namespace common {

// The parsed document, or absent when the file is missing, unreadable or not valid JSON.
std::optional<nlohmann::json> read_json_file(const std::filesystem::path& path);

}  // namespace common
