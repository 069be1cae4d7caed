// The matchup forecast, the composition coach and the hero brain, with fake advisors.
#include <gtest/gtest.h>

#include <mutex>
#include <set>

#include "bg_overlay/coach.h"
#include "bg_overlay/forecast.h"
#include "overlay_fixture.h"

namespace bg_overlay {
namespace {

using test::graded;
using test::minion;
using test::SmallWorld;

// A simulator whose win rate is fixed per enemy board (named by its first card).
struct FakeSimulator {
  // Win rates in percent. Every enemy board a test reaches needs an entry here unless it is in
  // `failing`, because the lookup uses `at` and throws for an unknown first card.
  std::map<std::string, double> rates;
  std::set<std::string> failing;
  // Guards `calls`, the one member the simulation changes. `rates` and `failing` are filled before
  // the forecast starts and are just read while it runs.
  std::mutex mu;
  std::vector<std::pair<Names, int>> calls;

  // The returned functions capture `this`, so the simulator must stay alive and in place for as
  // long as a context uses the forecaster.
  MatchupForecaster forecaster(bool thread_safe) {
    MatchupForecaster f;
    f.thread_safe = thread_safe;
    f.monte_carlo = [this](const Names& friendly, const Names& enemy, int n) {
      {
        // The lock covers the recording alone and is released before the throw or lookup. A
        // failing run is therefore still listed in `calls`.
        std::lock_guard l(mu);
        calls.emplace_back(friendly, n);
      }
      if (failing.count(enemy[0])) throw std::runtime_error("boom");
      combat_engine::Forecast monte;
      monte.friendly_winrate = rates.at(enemy[0]);
      return monte;
    };
    // The label follows the rate with 50 counted as favored: 62.5 gives FAVORED and 38.04 gives
    // LOSING.
    f.combat_heatmap = [](const combat_engine::Forecast& m) {
      return m.friendly_winrate >= 50 ? std::string("FAVORED") : std::string("LOSING");
    };
    return f;
  }
};

// These must match the first card of the forecast's sample board for each tribe, since the fake
// recognizes an enemy board by that card. Reordering a sample board means changing the name here
// too.
const std::string kDemonFirst = "Imp Gang Boss";
const std::string kBeastFirst = "Savannah Highmane";
const std::string kMechFirst = "Annoy-o-Module";

TEST(MatchupForecast, SortedLowestFirstWithThreats) {
  {
    SmallWorld w({});
    FakeSimulator sim;
    sim.rates = {{kDemonFirst, 62.5}, {kBeastFirst, 38.04}, {kMechFirst, 62.5}};
    w.ctx->forecaster = sim.forecaster(false);
    // The board mixes minion objects with a bare name. The calls checked at the end must show both
    // forms turned into names, in board order.
    Json board = Json::array({minion("A"), "B", minion("C")});
    auto rows = _build_matchup_forecast(*w.ctx, graded(board), {"Demon", "Beast", "Mech"});
    ASSERT_EQ(rows.size(), 3u);
    // 38.04 is reported as 38.0, rounded to one decimal. Beast was asked for second but comes
    // first as the lowest rate, and it is marked as a threat while Demon at 62.5 is not.
    EXPECT_EQ(
        rows[0].to_json().dump(),
        Json({{"tribe", "Beast"}, {"winrate", 38.0}, {"heatmap", "LOSING"}, {"is_threat", true}})
            .dump());
    EXPECT_EQ(rows[1].tribe, "Demon");  // equal rates keep the lobby's order
    EXPECT_EQ(rows[2].tribe, "Mech");
    EXPECT_FALSE(rows[1].is_threat);
    // Each recorded run must have received the whole friendly board and 200 as its number of
    // simulations.
    for (const auto& [friendly, n] : sim.calls) {
      EXPECT_EQ(friendly, (Names{"A", "B", "C"}));
      EXPECT_EQ(n, 200);
    }
  }
}

TEST(MatchupForecast, TribeSpellingsAndSkips) {
  SmallWorld w({});
  FakeSimulator sim;
  sim.rates = {{kDemonFirst, 70}, {kBeastFirst, 40}};
  w.ctx->forecaster = sim.forecaster(false);
  Json board = Json::array({minion("A"), minion("B")});
  // Four tribes go in and three rows come out: Gnoll has no sample board and is skipped, while the
  // other spellings are brought to the table's form. Beast at 40 then sorts ahead of the two Demon
  // rows at 70.
  auto rows = _build_matchup_forecast(*w.ctx, graded(board), {"beast", "DEMON", "Gnoll", "Demon"});
  ASSERT_EQ(rows.size(), 3u);  // a tribe named twice runs twice
  EXPECT_EQ(rows[0].tribe, "Beast");
  EXPECT_EQ(rows[1].tribe, "Demon");
  EXPECT_EQ(rows[2].tribe, "Demon");
  EXPECT_EQ(_sample_board_key("quilboar"), "Quilboar");
  EXPECT_EQ(_sample_board_key("Gnoll"), "");
}

TEST(MatchupForecast, EmptyForSmallBoardsMissingSimulatorOrFailures) {
  SmallWorld w({});
  Json two = Json::array({minion("A"), minion("B")});
  EXPECT_TRUE(_build_matchup_forecast(*w.ctx, graded(two), {"Beast"}).empty());  // no simulator
  FakeSimulator sim;
  sim.rates = {{kDemonFirst, 70}, {kBeastFirst, 40}};
  // The simulator throws for the Beast board. Further down, Beast and Demon are asked for together
  // and the Demon row must survive, so a failure costs its own row and not the whole forecast.
  sim.failing = {kBeastFirst};
  w.ctx->forecaster = sim.forecaster(true);
  EXPECT_TRUE(
      _build_matchup_forecast(*w.ctx, graded(Json::array({minion("A")})), {"Beast"}).empty());
  auto rows = _build_matchup_forecast(*w.ctx, graded(two), {"Beast", "Demon"});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].tribe, "Demon");
}

// Builds a composition record with the members the coach reads. Members of `extra` are written
// last, so they add to the defaults or replace one of the same name.
Json guide(const std::string& name, Names core, Json extra = Json::object()) {
  Json c{{"name", name},
         {"tier", "A"},
         {"difficulty", "Easy"},
         {"core_minions", core},
         {"supporting_minions", Names{"Helper"}}};
  for (auto& [k, v] : extra.items()) c[k] = v;
  return c;
}

struct FakeGuide {
  std::optional<Json> committed;
  std::vector<Json> recommended;
  bool fail_recommend = false;
  size_t size = 5;

  // Each document's `comp` and `matched` as the guide gives them (the record stays here).
  static GuideMatch match(const Json& doc) {
    GuideMatch m;
    // The match points into `doc` instead of copying it, so the document must outlive the match.
    // That is why the hooks below pass references to the fixture's own members; a match made from
    // a local copy would dangle.
    if (doc.contains("comp")) m.comp = &doc["comp"];
    // Without this member the match keeps an empty list, which stands for a composition of which
    // the board holds nothing yet.
    if (doc.contains("matched")) m.matched = doc["matched"].get<Names>();
    return m;
  }

  // The functions read the fixture through `this` when they are called, so a test can change a
  // member after installing the hooks. The fixture must outlive their use.
  AdvisorHooks hooks() {
    AdvisorHooks h;
    h.detect_committed_comp = [this](const Names&, int threshold) -> std::optional<GuideMatch> {
      // These expectations pin the coach's side of the contract: it asks for a commitment at a
      // threshold of 3 and, below, for up to 8 recommendations, of which it shows at most four
      // after filtering by tribe.
      EXPECT_EQ(threshold, 3);
      if (!committed) return std::nullopt;
      return match(*committed);
    };
    h.recommend_vantor_comps = [this](const Names&, const Names&, int max_n) {
      EXPECT_EQ(max_n, 8);
      if (fail_recommend) throw std::runtime_error("guide broke");
      std::vector<GuideMatch> out;
      for (const auto& r : recommended) out.push_back(match(r));
      return out;
    };
    h.guide_library_size = [this] { return size; };
    return h;
  }
};

TEST(Coach, UnavailableWithoutTheGuideOrWithAnEmptyLibrary) {
  SmallWorld w({});
  const char* none = R"({"mode":"none","committed":null,"options":[],"available":false})";
  EXPECT_EQ(_build_coach(*w.ctx, GradedBoard{}, {}, std::nullopt).dump(), none);
  FakeGuide g;
  // Hooks that are present but report no compositions must give the same document as having no
  // hooks at all.
  g.size = 0;
  w.ctx->advisors = g.hooks();
  EXPECT_EQ(_build_coach(*w.ctx, GradedBoard{}, {}, std::nullopt).dump(), none);
}

TEST(Coach, CommittedListsWhatIsStillNeeded) {
  SmallWorld w({});
  FakeGuide g;
  // Seven core cards with A and C matched leave B, D, E, F and G. The needed list stops at four, B
  // to F, and the target cards are the first three of those.
  g.committed = Json{{"comp", guide("Beasts - Big", {"A", "B", "C", "D", "E", "F", "G"},
                                    {{"description", ""}, {"concept", "Grow big."}})},
                     {"matched", {"A", "C"}}};
  w.ctx->advisors = g.hooks();
  // The board holds C before A, yet `have` comes out as A, C: it follows the guide's `matched`
  // list, not the board.
  Json board = Json::array({minion("C"), minion("A"), "Z"});
  Json c = _build_coach(*w.ctx, graded(board), {"Beast"}, std::nullopt);
  EXPECT_EQ(c["mode"], "committed");
  EXPECT_TRUE(c["available"]);
  EXPECT_EQ(c["committed"].dump(), Json({{"name", "Beasts - Big"},
                                         {"tier", "A"},
                                         {"difficulty", "Easy"},
                                         {"concept", "Grow big."},
                                         {"have", {"A", "C"}},
                                         {"need", {"B", "D", "E", "F"}},
                                         {"target_cards", {"B", "D", "E"}}})
                                       .dump());
}

TEST(Coach, OptionsFilteredByTheLobbysTribes) {
  SmallWorld w({});
  FakeGuide g;
  // The three records get their tribe in different ways: from the name before the dash, from
  // `tribe_required`, and not at all. The last one fits every lobby.
  g.recommended = {
      Json{{"comp", guide("Beasts - Leviathan", {"A", "B"})}, {"matched", {"A"}}},
      Json{{"comp", guide("Menagerie", {"M"}, {{"tribe_required", "Mechs"}})},
           {"matched", Json::array()}},
      Json{{"comp", guide("Anything Goes", {"X", "Y", "Z", "W"})}, {"matched", Json::array()}},
  };
  w.ctx->advisors = g.hooks();
  Json board = Json::array({minion("A")});
  auto names = [](const Json& coach) {
    Names n;
    for (const auto& o : coach["options"]) n.push_back(o["name"]);
    return n;
  };
  EXPECT_EQ(names(_build_coach(*w.ctx, graded(board), {"Beast", "Demon"}, std::nullopt)),
            (Names{"Beasts - Leviathan", "Anything Goes"}));
  // The lobby says Mech and the record says Mechs, so the comparison must bring singular and
  // plural together.
  EXPECT_EQ(names(_build_coach(*w.ctx, graded(board), {"Mech"}, std::nullopt)),
            (Names{"Menagerie", "Anything Goes"}));
  // An empty tribe list means that nothing is filtered out, so all three remain in the guide's
  // order.
  EXPECT_EQ(names(_build_coach(*w.ctx, graded(board), {}, std::nullopt)),
            (Names{"Beasts - Leviathan", "Menagerie", "Anything Goes"}));
  // The option is copied into `first` because the document it is taken from is a temporary that
  // ends with this statement. Its target cards are the core without the matched ones: A and B less
  // A leaves B.
  Json first = _build_coach(*w.ctx, graded(board), {}, std::nullopt)["options"][0];
  EXPECT_EQ(first.dump(), Json({{"name", "Beasts - Leviathan"},
                                {"tier", "A"},
                                {"difficulty", "Easy"},
                                {"matched", {"A"}},
                                {"core", {"A", "B"}},
                                {"support", {"Helper"}},
                                {"target_cards", {"B"}}})
                              .dump());
  // The tribe comes back in upper case and without its plural ending, Murlocs giving MURLOC.
  EXPECT_EQ(_coach_comp_tribe(guide("x", {}, {{"tribe_required", "Murlocs"}})), "MURLOC");
  EXPECT_EQ(_coach_comp_tribe(guide("Pure Value", {})), "");
}

TEST(Coach, AtMostFourOptionsAndFailuresEmptyThem) {
  SmallWorld w({});
  FakeGuide g;
  for (int i = 0; i < 6; ++i)
    g.recommended.push_back(Json{{"comp", guide("Plan " + std::to_string(i), {"Q"})}});
  w.ctx->advisors = g.hooks();
  // Six recommendations without a tribe go in and the first cut is the limit of four. The records
  // have no `matched` member, so an option needs no match to be shown.
  Json c = _build_coach(*w.ctx, GradedBoard{}, {}, std::nullopt);
  EXPECT_EQ(c["options"].size(), 4u);
  EXPECT_EQ(c["mode"], "options");
  // Switching the flag takes effect without installing the hooks again. The exception must stay
  // inside the coach and end as mode none.
  g.fail_recommend = true;
  EXPECT_EQ(_build_coach(*w.ctx, GradedBoard{}, {}, std::nullopt)["mode"], "none");
}

struct Heroes : ::testing::Test {
  SmallWorld w{{}};
  void SetUp() override {
    // The table is filled after the world was built and the tests still see it through `w.ctx`.
    // Its entries are chosen for the cases below: an Any favorite, a repeated favorite, missing
    // members, and two names that share a prefix.
    w.tables.hero_db =
        Json{{"Patchwerk", {{"favored_comps", {"Any"}}, {"hp_text", "Nothing."}, {"armor", 0}}},
             {"Queen Wagtoggle",
              {{"favored_comps", {"Beast Scaling", "Undead Scaling", "Beast Scaling"}},
               {"cost", 0},
               {"power_type", "activated"},
               {"sequencing_note", "Use it early."}}},
             {"Sir Finley Mrrgglton", {{"favored_comps", {"Murlocs Go Wide"}}}},
             {"Sir Finley Mrrgglton Jr", Json::object()}};
  }
};

TEST_F(Heroes, ReasonsWhenTheHeroCannotBeShown) {
  // A world without a hero table gives its own reason, even for a hero that the fixture's table
  // knows.
  SmallWorld empty({});
  EXPECT_EQ(_build_hero_brain(*empty.ctx, "Patchwerk", {}).dump(),
            R"({"known":false,"hero":"Patchwerk","reason":"hero_db_full.json not loaded"})");
  // No value, a question mark and the word Unknown all count as not detected. The hero is echoed
  // as it was given, with a question mark standing in for no value.
  for (const std::optional<std::string>& h :
       {std::optional<std::string>(), std::optional<std::string>("?"),
        std::optional<std::string>("Unknown")}) {
    Json b = _build_hero_brain(*w.ctx, h, {});
    EXPECT_EQ(b["reason"], "hero not detected yet");
    EXPECT_EQ(b["hero"], h.value_or("?"));
  }
  EXPECT_EQ(_build_hero_brain(*w.ctx, "Brand New Hero", {})["reason"],
            "hero not in DB (new release?)");
}

TEST_F(Heroes, FlexibleAndLiveCompositions) {
  // Any marks the hero as flexible and does not count as a live composition, so that list stays
  // empty.
  Json p = _build_hero_brain(*w.ctx, "Patchwerk", {"Beast"});
  EXPECT_TRUE(p["flexible"]);
  EXPECT_TRUE(p["live"].empty());
  // The repeated Beast Scaling stays twice in `favored` but appears once in `live`, and Undead
  // Scaling drops out because the lobby has no Undead. The missing armor becomes null, while the
  // cost of 0 is kept as a real value.
  Json q = _build_hero_brain(*w.ctx, "Queen Wagtoggle", {"Beast", "Demon"}, "Queen Skin");
  EXPECT_EQ(q.dump(), Json({{"known", true},
                            {"hero", "Queen Wagtoggle"},
                            {"skin", "Queen Skin"},
                            {"power", ""},
                            {"cost", 0},
                            {"armor", nullptr},
                            {"power_type", "activated"},
                            {"tip", "Use it early."},
                            {"favored", {"Beast Scaling", "Undead Scaling", "Beast Scaling"}},
                            {"live", {"Beast Scaling"}},
                            {"flexible", false}})
                          .dump());
  // The tribe's plural fragment ("Murlocs") matches a composition name too.
  Json f = _build_hero_brain(*w.ctx, "Sir Finley Mrrgglton", {"Murloc"});
  EXPECT_EQ(f["live"], Json::array({"Murlocs Go Wide"}));
}

TEST_F(Heroes, PrefixMatchTakesTheClosestLength) {
  // The match works in both directions: Queen is the start of a table name, and in the last case
  // the table name is the start of the longer text asked for.
  EXPECT_EQ(_build_hero_brain(*w.ctx, "Queen", {})["hero"], "Queen Wagtoggle");
  // Two table names begin with these 10 characters. The one of 20 characters is closer in length
  // than the one of 23, so the shorter name wins.
  EXPECT_EQ(_build_hero_brain(*w.ctx, "Sir Finley", {})["hero"], "Sir Finley Mrrgglton");
  EXPECT_EQ(_build_hero_brain(*w.ctx, "Patchwerk the Great", {})["hero"], "Patchwerk");
}

}  // namespace
}  // namespace bg_overlay
