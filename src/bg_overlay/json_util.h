// Small readers over JSON members (data tables, guide records, the state document), with the
// system's defaults for what is missing or of the wrong type.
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

// The text elements of a list (empty when it is not a list).
inline std::vector<std::string> text_list(const Json& v) {
  std::vector<std::string> out;
  if (!v.is_array()) return out;
  for (const auto& e : v) {
    if (e.is_string()) out.push_back(e);
  }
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
