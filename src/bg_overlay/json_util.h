// Small readers over the snapshot's JSON members, with the system's defaults for what is
// missing or of the wrong type.
#pragma once

#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace bg_overlay {

using Json = nlohmann::ordered_json;

// The member, or null when `obj` is not a map or lacks it.
inline const Json& member(const Json& obj, const char* key) {
  static const Json kNull;
  if (!obj.is_object()) return kNull;
  auto it = obj.find(key);
  return it == obj.end() ? kNull : *it;
}

// The card name of a list entry: a bare name, or a map's `name` ("?" when it has none).
inline std::string entry_name(const Json& e) {
  if (e.is_string()) return e.get<std::string>();
  if (e.is_object()) {
    const Json& n = member(e, "name");
    return n.is_string() ? n.get<std::string>() : std::string("?");
  }
  return "?";
}

// The text elements of a list (empty when it is not a list).
inline std::vector<std::string> text_list(const Json& v) {
  std::vector<std::string> out;
  if (!v.is_array()) return out;
  for (const auto& e : v) {
    if (e.is_string()) out.push_back(e);
  }
  return out;
}

// The names of a list member (empty when absent or not a list).
inline std::vector<std::string> entry_names(const Json& list) {
  std::vector<std::string> out;
  if (!list.is_array()) return out;
  out.reserve(list.size());
  for (const auto& e : list) out.push_back(entry_name(e));
  return out;
}

// A JSON number that is a whole number (an integer, or a float without fraction).
inline std::optional<long long> whole_number(const Json& v) {
  if (v.is_number_integer()) return v.get<long long>();
  if (v.is_number_float()) {
    double d = v.get<double>();
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9e15) {
      return static_cast<long long>(d);
    }
  }
  return std::nullopt;
}

inline Json names_json(const std::vector<std::string>& names) {
  Json a = Json::array();
  for (const auto& n : names) a.push_back(n);
  return a;
}

// The same document as the unordered JSON type the composition engine reads.
nlohmann::json to_plain(const Json& j);

}  // namespace bg_overlay
