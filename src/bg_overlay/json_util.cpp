// Converting the overlay's ordered documents for the composition engine's readers.
#include "bg_overlay/json_util.h"

namespace bg_overlay {

// Copies an ordered document into the unordered type by recursing through objects and arrays and
// converting each scalar by its stored type, so signed, unsigned and floating numbers keep their
// kind. Member order is lost, and types without a case of their own, null among them, become null.
nlohmann::json to_plain(const Json& j) {
  switch (j.type()) {
    case Json::value_t::object: {
      nlohmann::json o = nlohmann::json::object();
      for (const auto& [k, v] : j.items()) o[k] = to_plain(v);
      return o;
    }
    case Json::value_t::array: {
      nlohmann::json a = nlohmann::json::array();
      for (const auto& v : j) a.push_back(to_plain(v));
      return a;
    }
    case Json::value_t::string:
      return j.get<std::string>();
    case Json::value_t::boolean:
      return j.get<bool>();
    case Json::value_t::number_integer:
      return j.get<int64_t>();
    case Json::value_t::number_unsigned:
      return j.get<uint64_t>();
    case Json::value_t::number_float:
      return j.get<double>();
    default:
      return nullptr;
  }
}

}  // namespace bg_overlay
