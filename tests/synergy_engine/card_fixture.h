// Small card knowledge for the engine's tests: a minimal card record and a grader over a few.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "synergy_engine/card_knowledge.h"
#include "synergy_engine/grading.h"

namespace synergy_engine::test {

inline nlohmann::json card(const std::string& name, const std::string& race = "Beast", int tier = 1,
                           const nlohmann::json& extra = nlohmann::json::object()) {
  nlohmann::json r = {
      {"name", name},   {"race", race},       {"tier", tier},         {"atk", 1},
      {"health", 1},    {"battlecry", false}, {"deathrattle", false}, {"divine_shield", false},
      {"taunt", false}, {"reborn", false},    {"windfury", false}};
  r.update(extra);
  return r;
}

// Card knowledge from a few records and a grader over it (no tribe truth).
struct SmallKnowledge {
  explicit SmallKnowledge(const nlohmann::json& records)
      : cards(CardKnowledge::from_json(records)), g(cards, {}) {}
  CardKnowledge cards;
  Grader g;
};

}  // namespace synergy_engine::test
