// The overlay state: members and their order, the chosen composition with its fallbacks and
// locks, grading, health, triple alert, sell order, discover, pace and the hero brain.
#include "bg_overlay/state.h"

#include <gtest/gtest.h>

#include "overlay_fixture.h"
#include "synergy_engine/scoring.h"
#include "synergy_engine/sell_lock_pivot.h"

namespace bg_overlay {
namespace {

using test::minion;
using test::SmallWorld;

// Json here keeps members in insertion order, so the list shows the order in which the state was
// written and a comparison with it fails when members are merely swapped.
std::vector<std::string> keys(const Json& j) {
  std::vector<std::string> out;
  for (const auto& [k, v] : j.items()) out.push_back(k);
  return out;
}

// The state of a snapshot document, read as tests and files give it.
Json state_of(const OverlayContext& ctx, const Json& doc) {
  return build_state(ctx, read_snapshot(doc));
}

// For the helpers that take a snapshot directly; state_of goes through read_snapshot instead,
// which may yield no snapshot.
hs_log_reader::MatchSnapshot typed(const Json& doc) { return hs_log_reader::from_json(doc); }

Json snapshot(Json extra = Json::object()) {
  Json s{{"hero", "Patchwerk"},
         {"turn", 4},
         {"phase", "recruit"},
         {"gold", 5},
         {"tavern_tier", 2},
         {"health", 30},
         {"active_tribes", {"Beast", "Demon", "Mech", "Murloc", "Pirate"}},
         {"board", Json::array()},
         {"hand", Json::array()},
         {"shop", Json::array()},
         {"_meta", {{"game_number", 2}, {"game_over", false}}}};
  // A member in `extra` replaces the whole default and is not merged into it: passing `_meta` with
  // only game_over also drops the game number.
  for (auto& [k, v] : extra.items()) s[k] = v;
  return s;
}

TEST(State, NoSnapshotGivesTheErrorDocument) {
  SmallWorld w({});
  const char* expected = R"({"meta":{},"error":"no snapshot yet"})";
  // A null document, an empty object and an empty optional must all give the same text, so a
  // reader has a single "nothing yet" form to handle.
  EXPECT_EQ(state_of(*w.ctx, Json()).dump(), expected);
  EXPECT_EQ(state_of(*w.ctx, Json::object()).dump(), expected);
  EXPECT_EQ(build_state(*w.ctx, std::optional<hs_log_reader::MatchSnapshot>()).dump(), expected);
}

TEST(State, MembersInTheirOrder) {
  auto ctx = test::real_context();
  Json s = state_of(*ctx, snapshot());
  // The order of the members is checked along with their names, so adding, removing or moving one
  // in the state means changing these lists too.
  EXPECT_EQ(keys(s),
            (std::vector<std::string>{"meta", "triple", "best_comp", "board", "shop", "shop_grid",
                                      "stt", "coach", "hero_brain", "discover", "sell_order",
                                      "pace", "threats", "enemy_board", "enemy_info",
                                      "matchup_forecast", "combat_prediction", "pool_prob"}));
  EXPECT_EQ(keys(s["meta"]), (std::vector<std::string>{"turn",
                                                       "display_turn",
                                                       "game_number",
                                                       "mode",
                                                       "timestamp",
                                                       "hero",
                                                       "phase",
                                                       "game_over",
                                                       "gold",
                                                       "max_gold",
                                                       "tier",
                                                       "health",
                                                       "total_hp_raw",
                                                       "armor",
                                                       "armor_confirmed",
                                                       "leaderboard_place",
                                                       "active_tribes",
                                                       "selected_tribe",
                                                       "all_player_tiers",
                                                       "all_player_hps",
                                                       "friendly_pid",
                                                       "friendly_name",
                                                       "teammate",
                                                       "enemy_info",
                                                       "player_eliminated"}));
  EXPECT_EQ(keys(s["best_comp"]), (std::vector<std::string>{"name", "score", "locked",
                                                            "cc_lock_active", "cc_lock_comp"}));
  // The context's clock is fixed by the fixture, which makes the timestamp predictable.
  EXPECT_EQ(s["meta"]["timestamp"], 1700000000);
  EXPECT_EQ(s["meta"]["game_number"], 2);
  EXPECT_EQ(s["shop_grid"].size(), 8u);
  // With no enemy in the snapshot each of these members is still present but empty in its own way:
  // an array for threats and the enemy board, null for the enemy, an object for the prediction.
  EXPECT_EQ(s["threats"], Json::array());
  EXPECT_EQ(s["enemy_board"], Json::array());
  EXPECT_TRUE(s["enemy_info"].is_null());
  EXPECT_EQ(s["combat_prediction"], Json::object());
  // The probability table is handed through as loaded, with nothing worked out from the snapshot.
  EXPECT_EQ(s["pool_prob"], ctx->tables.shop_prob_db);
  EXPECT_EQ(s["hero_brain"]["known"], true);
  EXPECT_EQ(s["hero_brain"]["hero"], "Patchwerk");
}

TEST(State, MetaDefaultsForAbsentMembers) {
  SmallWorld w({});
  // Two empty arrays are enough to count as a snapshot, so this reaches the defaults and not the
  // error document.
  Json s = state_of(*w.ctx, Json{{"board", Json::array()}, {"shop", Json::array()}});
  const Json& m = s["meta"];
  // Unknown turn and gold stay null, while max_gold, tier and health get numbers. A reader must
  // therefore expect null for the former even though a match is shown.
  EXPECT_TRUE(m["turn"].is_null());
  EXPECT_TRUE(m["display_turn"].is_null());
  EXPECT_EQ(m["game_number"], 1);
  EXPECT_EQ(m["mode"], "solo");
  EXPECT_EQ(m["phase"], "unknown");
  EXPECT_EQ(m["game_over"], false);
  EXPECT_TRUE(m["gold"].is_null());
  EXPECT_EQ(m["max_gold"], 0);
  EXPECT_EQ(m["tier"], 1);
  EXPECT_EQ(m["health"], 30);
  EXPECT_EQ(m["armor"], 0);
  EXPECT_EQ(m["active_tribes"], Json::array());
  EXPECT_EQ(m["all_player_tiers"], Json::object());
  EXPECT_EQ(m["player_eliminated"], false);
  // The mode is turned to lower case, and a document with nothing but a mode is already a
  // snapshot.
  EXPECT_EQ(state_of(*w.ctx, Json{{"mode", "DUOS"}})["meta"]["mode"], "duos");
}

TEST(State, PassThroughMembersWhenTheSnapshotCarriesThem) {
  SmallWorld w({});
  // What the snapshot brings for these members takes the place of the computed value, and it is
  // passed on unchanged.
  Json s = state_of(*w.ctx, snapshot({{"threats", {{{"name", "X"}}}},
                                      {"combat_prediction", {{"win", 0.5}}},
                                      {"enemy_board", {"A"}},
                                      {"enemy_info", {{"name", "Foe"}}}}));
  EXPECT_EQ(s["threats"], Json::array({{{"name", "X"}}}));
  EXPECT_EQ(s["combat_prediction"], Json({{"win", 0.5}}));
  EXPECT_EQ(s["enemy_board"], Json::array({"A"}));
  EXPECT_EQ(s["enemy_info"]["name"], "Foe");
  // The enemy appears twice in the state, at the top level and inside meta, and both copies must
  // agree.
  EXPECT_EQ(s["meta"]["enemy_info"]["name"], "Foe");
}

TEST(State, BareBoardNamesBecomeZeroStatEntries) {
  SmallWorld w({{"Cat", "Beast", 1, {"beast"}}});
  Json s = state_of(*w.ctx, snapshot({{"board", {"Cat"}}}));
  ASSERT_EQ(s["board"].size(), 1u);
  Json e = s["board"][0];
  // A bare name is filled out to the full entry, with the grade added as the last member.
  EXPECT_EQ(keys(e),
            (std::vector<std::string>{"name", "atk", "hp", "divine_shield", "taunt", "poisonous",
                                      "venomous", "reborn", "magnetic", "windfury", "grade"}));
  EXPECT_EQ(e["atk"], 0);
  EXPECT_EQ(e["hp"], 0);
  for (const char* f :
       {"divine_shield", "taunt", "poisonous", "venomous", "reborn", "magnetic", "windfury"}) {
    EXPECT_EQ(e[f], false) << f;
  }
  // A map entry keeps every member it has.
  Json m = state_of(*w.ctx, snapshot({{"board", {minion("Cat", {{"golden", true}})}}}));
  EXPECT_EQ(m["board"][0]["golden"], true);
  EXPECT_EQ(m["board"][0]["grade"], "support");
}

TEST(State, EveryRowFilteredGivesNoCompositionAndFillGrades) {
  auto ctx = test::real_context();
  // Replaces the scorer with one that returns two named rows, both ruled out by the lobby's
  // tribes. Rows exist, so this is not the failure path, yet none of them may be chosen.
  ctx->score = [](const synergy_engine::ScoringState&) {
    std::vector<synergy_engine::CompScoreRow> rows(2);
    rows[0].name = "Beast Scaling";
    rows[1].name = "Mech Synergy";
    for (auto& r : rows) r.filtered_by_tribes = true;
    return rows;
  };
  std::string discover_comp;
  // Stands in for the discover advisor and records which composition it is asked about.
  ctx->advisors.advise_discover = [&](const DiscoverQuery& state, const Names&,
                                      const std::string&) {
    discover_comp = state.best_comp;
    // The query carries tier 4 although the snapshot's tavern tier is 2.
    EXPECT_EQ(state.tavern_tier, 4);
    DiscoverAdvice advice;
    advice.header = "H";
    return advice;
  };
  Json s = state_of(
      *ctx, snapshot({{"board", {minion("Manasaber")}},
                      {"shop", {"Manasaber"}},
                      {"discover_event", {{"status", "active"}, {"choices", Json::array()}}}}));
  // The grades on the board, in the shop and in the grid all follow from this: with no composition
  // to fit, each card is fill, and there is no sell order.
  EXPECT_EQ(s["best_comp"]["name"], kNoComp);
  EXPECT_FALSE(s["best_comp"]["locked"]);
  EXPECT_EQ(s["board"][0]["grade"], "fill");
  EXPECT_EQ(s["shop"][0]["grade"], "fill");
  EXPECT_EQ(s["shop_grid"][0]["grade"], "fill");
  EXPECT_EQ(s["sell_order"], Json::array());
  // The advisor is still given a real composition name to work with; the state itself goes on
  // showing that none was chosen.
  EXPECT_EQ(discover_comp, "Battlecry Scaling");
  EXPECT_EQ(s["discover"]["header"], "H");
}

TEST(State, UserLockWinsOverDetectedLock) {
  auto ctx = test::real_context();
  // Given the demo match's final board and lobby, which lock detection commits to.
  Json board = Json::array();
  for (const char* n :
       {"Whelp Smuggler", "Tavern Tempest", "Party Elemental", "Interrogator Whitemane",
        "Tavern Tempest", "Kalecgos, Arcane Aspect", "Foe Reaper 4000"}) {
    board.push_back(minion(n));
  }
  Json lobby = {"Beast",  "Demon", "Dragon",   "Elemental", "Mech",
                "Murloc", "Naga",  "Quilboar", "Undead"};
  Json base = snapshot({{"board", board}, {"active_tribes", lobby}, {"tavern_tier", 6}});
  Json auto_state = state_of(*ctx, base);
  // The rest of the test means nothing unless detection locks first, so it stops here and prints
  // what was chosen.
  ASSERT_TRUE(auto_state["best_comp"]["locked"]) << auto_state["best_comp"].dump();
  // `locked` is true for either kind of lock, while `cc_lock_active` is true only for the user's
  // own. The two flags together tell a detected lock from a chosen one.
  EXPECT_FALSE(auto_state["best_comp"]["cc_lock_active"]);
  // The board and lobby stay as they were, so the change of composition below comes from the
  // user's lock alone.
  ctx->user.set_comp_lock("Mech Synergy");
  Json s = state_of(*ctx, base);
  EXPECT_EQ(s["best_comp"]["name"], "Mech Synergy");
  EXPECT_TRUE(s["best_comp"]["locked"]);
  EXPECT_TRUE(s["best_comp"]["cc_lock_active"]);
  EXPECT_EQ(s["best_comp"]["cc_lock_comp"], "Mech Synergy");
  EXPECT_EQ(s["board"][0]["grade"],
            ctx->grader.classify_card_for_comp("Tavern Tempest", "Mech Synergy"));
}

TEST(State, ScoringFailureFallsBackToTheGuess) {
  auto ctx = test::real_context();
  // A scorer that throws must not stop the state from being built; the error is caught and the
  // composition is guessed from the names on the board.
  ctx->score =
      [](const synergy_engine::ScoringState&) -> std::vector<synergy_engine::CompScoreRow> {
    throw synergy_engine::ScoringStateError("scoring state needs board and shop");
  };
  // Two mechs on the board are enough for the guess to settle on the mech composition.
  Json mechs = Json::array({minion("Annoy-o-Module"), minion("Deflect-o-Bot")});
  Json s = state_of(*ctx, snapshot({{"board", mechs}}));
  EXPECT_EQ(s["best_comp"]["name"], "Mech Synergy");
  EXPECT_FALSE(s["best_comp"]["locked"]);  // detection sees no score rows
  // An empty board gives no guess; a board that earns no point gives none either.
  EXPECT_EQ(state_of(*ctx, snapshot())["best_comp"]["name"], kNoComp);
  EXPECT_FALSE(_guess_best_comp(*ctx, {}));
  // Core for every composition: the first in the guess order wins the tie.
  EXPECT_EQ(_guess_best_comp(*ctx, {"Brann Bronzebeard"}), "Pirate Scaling");
  // The only card in this world has no tags, so it earns no point for any composition, and the
  // guess stays empty instead of taking the first in order.
  SmallWorld w({{"Nothing", "Neutral", 1, {}}});
  EXPECT_FALSE(_guess_best_comp(*w.ctx, {"Nothing"}));
}

TEST(State, DisplayedHealthAddsTheHerosArmourUnlessConfirmed) {
  SmallWorld w({});
  w.tables.hero_db = Json{{"Patchwerk", {{"armor", 10}}}};
  // The hero has 10 armour in the table. Unconfirmed, 30 + 10 = 40 is shown; confirmed, the health
  // is taken as it stands. A hero missing from the table adds nothing, so 12 stays 12. Null health
  // falls back to 30 and still gains the armour, which also shows that a missing `armor_confirmed`
  // counts as not confirmed.
  struct Case {
    Json extra;
    int health;
  } cases[] = {
      {{{"health", 30}, {"armor_confirmed", false}}, 40},
      {{{"health", 30}, {"armor_confirmed", true}}, 30},
      {{{"health", 12}, {"hero", "Nobody"}}, 12},
      {{{"health", nullptr}}, 40},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(state_of(*w.ctx, snapshot(c.extra))["meta"]["health"], c.health) << c.extra.dump();
  }
}

TEST(State, TripleAlertFromTheHand) {
  // Bare names and map entries count alike. With two A and two B the pair names A, the first in
  // the hand. With two A and three B the triple wins although the pair comes first. A golden copy
  // counts here as one more copy, unlike in the shop grid's triple_ready, so one golden and two
  // plain A are a triple.
  struct Case {
    Json hand;
    const char* state;
    const char* message;
  } cases[] = {
      {Json::array(), "idle", ""},
      {Json::array({"A", minion("A"), "B", "B"}), "pair", "Pair: A"},
      {Json::array({"A", "A", "B", "B", "B"}), "triple", "TRIPLE READY: B"},
      {Json::array({minion("A", {{"golden", true}}), "A", "A"}), "triple", "TRIPLE READY: A"},
      {Json::array({"A", "B", "C"}), "idle", ""},
  };
  for (const auto& c : cases) {
    Json t = _compute_triple_state(typed(Json{{"hand", c.hand}}));
    EXPECT_EQ(t, Json({{"state", c.state}, {"message", c.message}})) << c.hand.dump();
  }
}

TEST(State, PaceFromGoldAndMaxGold) {
  // The label follows the share of gold to max gold: 0.9 and 1.0 are ahead, 0.5 is on pace and 0.4
  // is behind. A maximum of 0 or null gold has no share to work out, so the label is a long dash,
  // given here as its UTF-8 bytes.
  struct Case {
    Json gold, max_gold;
    const char* label;
  } cases[] = {{9, 10, "Ahead"},
               {4, 10, "Behind"},
               {5, 10, "On pace"},
               {1, 0, "\xE2\x80\x94"},
               {nullptr, 10, "\xE2\x80\x94"},
               {10, 10, "Ahead"}};
  for (const auto& c : cases) {
    Json p = _build_pace(Json{{"gold", c.gold}, {"max_gold", c.max_gold}, {"tier", 3}});
    EXPECT_EQ(p["label"], c.label) << c.gold << "/" << c.max_gold;
    // The tier is passed on in each case, including those where no pace can be given.
    EXPECT_EQ(p["tier"], 3);
  }
}

TEST(State, SellOrderKeepsTheFirstThree) {
  auto ctx = test::real_context();
  // The lock fixes the composition, so the engine can be asked below for the order of the very
  // same one.
  ctx->user.set_comp_lock("Elemental Scaling");
  Json board = Json::array({minion("Manasaber"), minion("Sewer Rat"), minion("Alleycat"),
                            minion("Rat Pack"), minion("Tavern Tempest")});
  Json s = state_of(*ctx, snapshot({{"board", board}}));
  auto expected = synergy_engine::sell_order(ctx->grader, to_plain(board), "Elemental Scaling");
  // The loop below reads three expected entries, so a shorter list has to stop the test here.
  ASSERT_GE(expected.size(), 3u);
  ASSERT_EQ(s["sell_order"].size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    // Only the front of the engine's order is kept, and the order itself is not changed.
    EXPECT_EQ(s["sell_order"][i]["name"], expected[i].card);
    EXPECT_EQ(s["sell_order"][i]["tag"], expected[i].tag);
  }
}

TEST(State, DiscoverAdviceAndItsFallback) {
  SmallWorld w({});
  // The choices cover the three shapes a choice can take: a map with a name, a bare name, and a
  // map without one, which becomes "?".
  Json ev{{"status", "active"}, {"choices", {{{"name", "A"}}, "B", Json::object()}}};
  EXPECT_EQ(_build_discover(*w.ctx, typed(Json{{"discover_event", {{"status", "none"}}}}), "X"),
            Json({{"active", false}}));
  // A snapshot without any discover event gives the same inactive answer as one whose status is
  // "none".
  EXPECT_EQ(_build_discover(*w.ctx, typed(Json::object()), "X"), Json({{"active", false}}));
  // No advisor has been set in this world. The choices are still listed, all tagged fill, and the
  // reason goes into the headline, so the player sees the event even without advice.
  Json fallback = _build_discover(*w.ctx, typed(Json{{"discover_event", ev}}), std::nullopt);
  EXPECT_EQ(fallback.dump(), Json({{"active", true},
                                   {"source", "auto"},
                                   {"header", "Discover"},
                                   {"headline", "(advisor error: discover advisor not loaded)"},
                                   {"choices",
                                    {{{"name", "A"}, {"tag", "fill"}, {"reason", ""}},
                                     {{"name", "B"}, {"tag", "fill"}, {"reason", ""}},
                                     {{"name", "?"}, {"tag", "fill"}, {"reason", ""}}}}})
                                 .dump());
  Names seen;
  // With an advisor in place, check what it receives: the names after clean-up, the composition
  // passed in, and "auto" as the source because the event names none.
  w.ctx->advisors.advise_discover = [&](const DiscoverQuery& state, const Names& choices,
                                        const std::string& source) {
    seen = choices;
    EXPECT_EQ(state.best_comp, "Beast Scaling");
    // This snapshot gives no tavern tier, and the query carries 4 all the same.
    EXPECT_EQ(state.tavern_tier, 4);
    EXPECT_EQ(source, "auto");
    DiscoverAdvice a;
    // The advice leaves its header empty, which tests that "Discover" is filled in. The last value
    // is the rank, read back below.
    a.choices.push_back({"A", "", 0, "", 1});
    return a;
  };
  Json advice = _build_discover(*w.ctx, typed(Json{{"discover_event", ev}}), "Beast Scaling");
  EXPECT_EQ(seen, (Names{"A", "B", "?"}));
  EXPECT_EQ(advice["header"], "Discover");
  EXPECT_EQ(advice["headline"], "");
  EXPECT_EQ(advice["choices"][0]["rank"], 1);
  // An advisor that throws is treated like a missing one: its message lands in the headline and
  // the state is still built.
  w.ctx->advisors.advise_discover = [](const DiscoverQuery&, const Names&,
                                       const std::string&) -> DiscoverAdvice {
    throw std::runtime_error("no scorer");
  };
  // A pending event is handled like an active one. It has no choices member, which must give an
  // empty list, and its own source replaces "auto".
  Json pending{{"status", "pending"}, {"source", "trinket"}};
  Json failed = _build_discover(*w.ctx, typed(Json{{"discover_event", pending}}), "Beast Scaling");
  EXPECT_EQ(failed["headline"], "(advisor error: no scorer)");
  EXPECT_EQ(failed["source"], "trinket");
  EXPECT_EQ(failed["choices"], Json::array());
}

TEST(State, HeroBrainBetweenGames) {
  SmallWorld w({});
  w.tables.hero_db = Json{{"Patchwerk", {{"favored_comps", {"Any"}}}}};
  Json live = state_of(*w.ctx, snapshot());
  EXPECT_TRUE(live["hero_brain"]["known"]);
  // The snapshot still names Patchwerk, and the table still knows him, but the finished game takes
  // precedence and the hero is not shown.
  Json over = state_of(*w.ctx, snapshot({{"_meta", {{"game_over", true}}}}));
  EXPECT_EQ(over["hero_brain"],
            Json({{"known", false}, {"hero", kNoComp}, {"reason", "between games"}}));
}

TEST(State, SelectedTribePassesThrough) {
  SmallWorld w({});
  // The selected tribe is the user's choice kept in the context; the snapshot has no such member,
  // so meta can only have it from there.
  w.ctx->user.set_selected_tribe("Naga");
  EXPECT_EQ(state_of(*w.ctx, snapshot())["meta"]["selected_tribe"], "Naga");
}

}  // namespace
}  // namespace bg_overlay
