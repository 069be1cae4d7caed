// Reading JSON data files without exceptions reaching the caller.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace common {

// The parsed document, or absent when the file is missing, unreadable or not valid JSON.
std::optional<nlohmann::json> read_json_file(const std::filesystem::path& path);

// A flag holds when it holds something: true, a non-zero number, non-empty text, list or map.
template <typename Json>
bool json_truthy(const Json& v) {
  if (v.is_boolean()) return v.template get<bool>();
  if (v.is_number()) return v.template get<double>() != 0.0;
  if (v.is_string() || v.is_array() || v.is_object()) return !v.empty();
  return false;
}

// The member `key` of an object as a flag; false when missing.
template <typename Json>
bool json_flag(const Json& obj, const char* key) {
  if (!obj.is_object()) return false;
  auto it = obj.find(key);
  return it != obj.end() && json_truthy(*it);
}

// The text member `key` of an object, or `fallback` when it is missing or not text.
template <typename Json>
std::string json_text(const Json& obj, const char* key, const std::string& fallback = {}) {
  if (!obj.is_object()) return fallback;
  auto it = obj.find(key);
  return (it != obj.end() && it->is_string()) ? it->template get<std::string>() : fallback;
}

// The texts of a list, passing over anything else; empty for a value that is not a list.
template <typename Json>
std::vector<std::string> json_texts(const Json& list) {
  std::vector<std::string> out;
  if (!list.is_array()) return out;
  for (const auto& v : list) {
    if (v.is_string()) out.push_back(v.template get<std::string>());
  }
  return out;
}

// The texts of the list member `key` of an object.
template <typename Json>
std::vector<std::string> json_texts(const Json& obj, const char* key) {
  if (!obj.is_object()) return {};
  auto it = obj.find(key);
  return it == obj.end() ? std::vector<std::string>{} : json_texts(*it);
}

}  // namespace common
