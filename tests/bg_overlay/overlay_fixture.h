// Knowledge for the overlay's tests: a small world of made-up cards whose tags the test sets
// outright, and the real knowledge of the source tree's data folder, loaded once.
#pragma once

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bg_overlay/cards.h"
#include "bg_overlay/context.h"
#include "bg_overlay/startup.h"
#include "support/test_support.h"

namespace bg_overlay::test {

using Json = nlohmann::ordered_json;

struct CardSpec {
  std::string name;
  std::string race = "Neutral";
  int tier = 1;
  std::vector<std::string> tags;
};

// A card-data record with the members the engine requires.
inline nlohmann::json card_record(const CardSpec& c) {
  return {{"name", c.name}, {"race", c.race},     {"tier", c.tier},       {"atk", 1},
          {"health", 1},    {"battlecry", false}, {"deathrattle", false}, {"divine_shield", false},
          {"taunt", false}, {"reborn", false},    {"windfury", false}};
}

// Engine, grader, tables and context over the given cards; each card's tags are exactly the
// given ones and its priority is 50, so every board card adds 1.0 density per tag.
class SmallWorld {
 public:
  explicit SmallWorld(const std::vector<CardSpec>& cards) {
    nlohmann::json records = nlohmann::json::array();
    for (const auto& c : cards) records.push_back(card_record(c));
    engine.cards = synergy_engine::CardKnowledge::from_json(records);
    engine.heroes = synergy_engine::HeroKnowledge::built_in();
    for (const auto& c : cards) {
      engine.cards.CARD_TAGS[c.name] = c.tags;
      engine.cards.CARD_PRIORITY[c.name] = 50;
    }
    grader = std::make_unique<synergy_engine::Grader>(engine.cards, synergy_engine::TribeLookup{});
    ctx = std::make_unique<OverlayContext>(engine, *grader, tables);
    ctx->now = [] { return int64_t{1700000000}; };
  }
  // Rebuilds the context after a change to `tables` or `engine` (the grader caches grades).
  void refresh() {
    grader = std::make_unique<synergy_engine::Grader>(engine.cards, synergy_engine::TribeLookup{});
    ctx = std::make_unique<OverlayContext>(engine, *grader, tables);
    ctx->now = [] { return int64_t{1700000000}; };
  }

  synergy_engine::Engine engine;
  std::unique_ptr<synergy_engine::Grader> grader;
  OverlayTables tables;
  std::unique_ptr<OverlayContext> ctx;
};

// The folders that make the source tree's data folder the resource folder.
inline common::Folders data_folders() {
  common::Folders f;
  f.resource = test_support::source_dir() / "data";
  f.working = f.resource;
  return f;
}

// The real knowledge, loaded once for the whole test program; read-only.
inline const Subsystems& real_knowledge() {
  static const std::unique_ptr<Subsystems> s = load_subsystems(data_folders());
  return *s;
}

// A fresh context over the real knowledge (its own user choices and trace memory).
inline std::unique_ptr<OverlayContext> real_context() {
  const Subsystems& s = real_knowledge();
  auto ctx = std::make_unique<OverlayContext>(s.engine, *s.grader, s.tables);
  ctx->now = [] { return int64_t{1700000000}; };
  return ctx;
}

// A board or hand entry as the snapshot writes it.
inline Json minion(const std::string& name, Json extra = Json::object()) {
  Json e{{"name", name},      {"atk", 1},           {"hp", 1},           {"divine_shield", false},
         {"taunt", false},    {"poisonous", false}, {"venomous", false}, {"reborn", false},
         {"magnetic", false}, {"windfury", false}};
  for (auto& [k, v] : extra.items()) e[k] = v;
  return e;
}

// A graded board from board entries written as the snapshot writes them (names or maps), every
// grade empty: what the member builders read.
inline GradedBoard graded(const Json& list) {
  GradedBoard out;
  for (auto& c : card_refs_from_json(list)) out.push_back({std::move(c), ""});
  return out;
}

}  // namespace bg_overlay::test
