// The JSON edges of the overlay's typed inputs: snapshot documents read back into the match
// snapshot, card references given as a name or a map, and the scoring state of a state map.
#include <gtest/gtest.h>

#include <fstream>

#include "bg_overlay/startup.h"
#include "bg_overlay/state.h"
#include "hs_log_reader/snapshot.h"
#include "overlay_fixture.h"
#include "synergy_engine/scoring.h"

namespace bg_overlay {
namespace {

using hs_log_reader::CardRef;

// Paths are relative to the source folder. The check puts the file's name in the output before the
// parse of an unopened stream throws.
Json load(const char* relative) {
  std::ifstream in(test_support::source_dir() / relative);
  EXPECT_TRUE(in) << relative;
  return Json::parse(in);
}

struct Demo {
  const char* snapshot;
  const char* state;
};

class SnapshotDocument : public ::testing::TestWithParam<Demo> {};

TEST_P(SnapshotDocument, ReadsBackEveryMemberReplayWrites) {
  // Given the reviewed final snapshot of a demo match, as `replay` writes it.
  const Json doc = load(GetParam().snapshot);
  // Comparing the text is stricter than comparing values: 4 and 4.0 are equal as JSON values but
  // are written differently.
  EXPECT_EQ(hs_log_reader::from_json(doc).to_json().dump(), doc.dump());
}

TEST_P(SnapshotDocument, GivesTheStateTheReadersSnapshotGives) {
  // Given the same snapshot as a document: its state is the reviewed one the reader's gives.
  auto ctx = test::real_context();
  const Subsystems& s = test::real_knowledge();
  bind_advisors(*ctx, *s.grader, s.combat.get(), s.guide.get(), uint64_t{1});
  // The state carries a timestamp, so the clock is held at 0 here and the expected document's own
  // timestamp is set to 0 below. Without both, the texts could not match.
  ctx->now = [] { return int64_t{0}; };
  Json expected = load(GetParam().state);
  expected["meta"]["timestamp"] = 0;
  EXPECT_EQ(build_state(*ctx, read_snapshot(load(GetParam().snapshot))).dump(), expected.dump());
}

INSTANTIATE_TEST_SUITE_P(Demos, SnapshotDocument,
                         ::testing::Values(Demo{"tests/golden/demo_solo_snapshot.json",
                                                "tests/golden/demo_solo_state.json"},
                                           Demo{"tests/golden/demo_duos_snapshot.json",
                                                "tests/golden/demo_duos_state.json"}),
                         [](const auto& info) {
                           // Test names must be unique within the suite, and every index after 0
                           // gives "Duos", so a third demo needs a name of its own.
                           return info.index == 0 ? std::string("Solo") : std::string("Duos");
                         });

// Members that are absent or of the wrong type do not fail the read. Numbers get a usable default
// or are flagged as not given, which keeps "not given" apart from a real value.
TEST(SnapshotDocument, WhatOnlyADocumentSays) {
  const auto s = hs_log_reader::from_json(
      Json{{"turn", "six"},
           {"tavern_tier", 4.0},
           {"gold", nullptr},
           {"threats", Json::array()},
           {"combat_prediction", Json::object()},
           {"discover_event", {{"status", "active"}, {"source", "spell"}, {"choices", {"A"}}}},
           {"pool_depletion", {{"A", 2.7}, {"B", "x"}}}});
  EXPECT_TRUE(s.document.no_turn) << "a turn that is not a number is none";
  // The turn still holds 1, so the flag is the only sign that the document gave none.
  EXPECT_EQ(s.turn, 1);
  EXPECT_EQ(s.tavern_tier, 4);
  EXPECT_TRUE(s.document.no_gold);
  EXPECT_TRUE(s.document.no_hero);
  ASSERT_TRUE(s.document.threats);
  EXPECT_EQ(*s.document.threats, Json::array()) << "any threats given pass through";
  EXPECT_FALSE(s.document.combat_prediction) << "an empty prediction is computed instead";
  EXPECT_EQ(s.document.discover_source, "spell");
  ASSERT_EQ(s.discover_event.choices.size(), 1u);
  // The choice was given as a bare name, not a map.
  EXPECT_EQ(s.discover_event.choices[0].name, "A");
  ASSERT_EQ(s.pool_depletion.size(), 1u);
  // 2.7 is cut to 2, not rounded to 3, and B is dropped because its count is text.
  EXPECT_EQ(s.pool_depletion[0].second, 2);
  EXPECT_FALSE(s.document.board) << "no board list given";
  // Only the outermost value is strict: a list, a text or a number in place of the map throws.
  for (const Json& bad : {Json::array(), Json("snapshot"), Json(3)}) {
    EXPECT_THROW(hs_log_reader::from_json(bad), std::invalid_argument) << bad.dump();
  }
  // Null and an empty map both count as having no snapshot, which is reported by a false result
  // and not by an exception.
  EXPECT_FALSE(read_snapshot(Json()));
  EXPECT_FALSE(read_snapshot(Json::object()));
}

// Live details exist exactly when a map was given, even an empty one; a bare name or a number has
// none. An unusable name becomes "?". Golden has three states: true, false and not stated, and a
// null counts as not stated. The member may be called golden or is_golden, and a 1 counts as true.
TEST(CardRef, ANameOrAMap) {
  struct Case {
    Json given;
    const char* name;
    bool live;
    std::optional<bool> golden;
  } cases[] = {
      {"Cat", "Cat", false, std::nullopt},
      {Json{{"name", "Cat"}}, "Cat", true, std::nullopt},
      {Json::object(), "?", true, std::nullopt},
      {Json{{"name", 7}}, "?", true, std::nullopt},
      {Json(5), "?", false, std::nullopt},
      {Json{{"name", "Cat"}, {"golden", false}}, "Cat", true, false},
      {Json{{"name", "Cat"}, {"is_golden", 1}}, "Cat", true, true},
      {Json{{"name", "Cat"}, {"golden", nullptr}}, "Cat", true, std::nullopt},
  };
  for (const auto& c : cases) {
    CardRef r = CardRef::from_json(c.given);
    EXPECT_EQ(r.name, c.name) << c.given.dump();
    ASSERT_EQ(r.live.has_value(), c.live) << c.given.dump();
    // A reference without live details has no golden state to compare.
    if (r.live) {
      EXPECT_EQ(r.live->golden, c.golden) << c.given.dump();
    }
  }
  // Unlike the win impacts, numeric text is not converted here: hp "2" reads as 0. The tribes list
  // loses its 4, and the single tribe is added after it, giving Beast and then Pet.
  CardRef full = CardRef::from_json(Json{{"name", "Cat"},
                                         {"atk", 3},
                                         {"hp", "2"},
                                         {"taunt", true},
                                         {"deathrattle", true},
                                         {"tribes", {"Beast", 4}},
                                         {"tribe", "Pet"}});
  ASSERT_TRUE(full.live);
  EXPECT_EQ(full.live->stats.atk, 3);
  EXPECT_EQ(full.live->stats.hp, 0) << "a stat that is not a number is none";
  EXPECT_TRUE(full.live->stats.taunt);
  EXPECT_TRUE(full.live->deathrattle);
  EXPECT_FALSE(full.live->battlecry);
  EXPECT_EQ(full.live->tribes, (std::vector<std::string>{"Beast", "Pet"}));
}

TEST(ScoringState, FromAStateMap) {
  namespace se = synergy_engine;
  // Returns the error's text so that each case fits on one line. Other exception types are not
  // caught and fail the test.
  auto message = [](const nlohmann::json& state) {
    try {
      se::ScoringState::from_json(state);
    } catch (const se::ScoringStateError& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  EXPECT_EQ(message({{"shop", nlohmann::json::array()}}), "scoring state has no 'board'");
  // A list has neither member, and the error names the board, so the board is looked for before
  // the shop.
  EXPECT_EQ(message(nlohmann::json::array()), "scoring state has no 'board'");
  EXPECT_EQ(message({{"board", nlohmann::json::array()}}), "scoring state has no 'shop'");
  // Board and shop are required, but what they hold is read leniently. Of four board entries, "A"
  // and the map named B stay, while the map without a name and the 3 are passed over.
  const auto s = se::ScoringState::from_json({{"board", {"A", {{"name", "B"}}, {{"atk", 1}}, 3}},
                                              {"shop", {"C"}},
                                              {"hero", "Patchwerk"},
                                              {"health", "low"},
                                              {"mode", 2},
                                              {"active_tribes", {"Beast", 1}}});
  EXPECT_EQ(s.board, (std::vector<std::string>{"A", "B"})) << "entries without a name are passed";
  EXPECT_EQ(s.shop, std::vector<std::string>{"C"});
  EXPECT_EQ(s.hero, "Patchwerk");
  EXPECT_EQ(s.health, 30) << "health that is not a number is the full 30";
  // A mode that is not text falls back to "solo".
  EXPECT_EQ(s.mode, "solo");
  // The 1 is dropped from the list and the text beside it is kept.
  EXPECT_EQ(s.active_tribes, std::vector<std::string>{"Beast"});
}

}  // namespace
}  // namespace bg_overlay
