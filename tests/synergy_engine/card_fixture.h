// A minimal card record for the engine's tests: the required members with plain values.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace synergy_engine::test {

inline nlohmann::json card(const std::string& name, const std::string& race = "Beast", int tier = 1,
                           nlohmann::json extra = nlohmann::json::object()) {
  nlohmann::json r = {{"name", name},        {"race", race},           {"tier", tier},
                      {"atk", 1},            {"health", 1},            {"battlecry", false},
                      {"deathrattle", false}, {"divine_shield", false}, {"taunt", false},
                      {"reborn", false},     {"windfury", false}};
  r.update(extra);
  return r;
}

}  // namespace synergy_engine::test
