// Small knowledge objects and combats for the simulator's tests: card records with only what a
// rule needs, and a combat whose boards a test fills unit by unit.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "combat_engine/combat.h"
#include "combat_engine/knowledge.h"
#include "combat_engine/simulator.h"

namespace combat_engine::test {

using json = nlohmann::json;

// A card record: name, race, attack, health and any flags given.
inline json card(const std::string& name, const std::string& race, int atk, int health,
                 const json& flags = json::object()) {
  json r = {{"name", name}, {"race", race}, {"atk", atk}, {"health", health}};
  r.update(flags);
  return r;
}

// Deathrattles switched on for the three data-gated cards.
inline json gates() {
  json gate = {{"engine_logic", {{"trigger", "deathrattle"}}}};
  return {{"overrides",
           {{"Goldrinn, the Great Wolf", gate},
            {"Ship Master Eudora", gate},
            {"Eternal Summoner", gate}}}};
}

inline CombatKnowledge knowledge(json cards, CombatKnowledge::Documents d = {}) {
  d.card_data = std::move(cards);
  return CombatKnowledge::from_documents(d);
}

// A combat on a given knowledge with a seeded generator and a log.
class Arena {
 public:
  explicit Arena(const CombatKnowledge& k, uint64_t seed = 1)
      : k_(k), rng_(seed), combat_(std::make_unique<Combat>(k, rng_)) {
    combat_->set_log(&log);
  }

  // Appends a fresh unit of a known card to a side; returns it.
  Unit& add(int side, const std::string& name, bool golden = false) {
    const CardProfile* p = k_.find(name);
    EXPECT_NE(p, nullptr) << name;
    return *combat_->board(side).append(make_unit(*p, golden));
  }
  Combat& combat() { return *combat_; }
  Board& board(int side) { return combat_->board(side); }
  Rng& rng() { return rng_; }

  bool logged(const std::string& line) const {
    return std::find(log.begin(), log.end(), line) != log.end();
  }
  int count_logged(const std::string& line) const {
    return static_cast<int>(std::count(log.begin(), log.end(), line));
  }
  std::vector<std::string> names(int side, bool living_only = true) {
    std::vector<std::string> out;
    Board& b = board(side);
    for (int i = 0; i < b.size; ++i) {
      if (!living_only || !b.units[i].dead) out.push_back(*b.units[i].name);
    }
    return out;
  }

  std::vector<std::string> log;

 private:
  const CombatKnowledge& k_;
  Rng rng_;
  std::unique_ptr<Combat> combat_;
};

}  // namespace combat_engine::test
