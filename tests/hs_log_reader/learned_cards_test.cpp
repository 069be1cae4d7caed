// Learning minions from the log: what may teach a fact and what may not, the learned cards file,
// and the merge under the shipped card data.
#include "hs_log_reader/learned_cards.h"

#include <gtest/gtest.h>

#include <fstream>

#include "registry_fixture.h"

namespace hs_log_reader {
namespace {

using test_support::Match;
using test_support::Tags;

// The tests play two sides: controller 9 is the bartender, whose minions in play are the tavern's
// offer, and player 2 is the friendly side, whose copies count as board or hand.
constexpr int64_t kTavern = 9;  // the bartender's controller

// Each test gets its own match and its own learner. The learner keeps state between observe()
// calls on the same registry, and several tests call it repeatedly to check exactly that memory.
struct Learning : ::testing::Test {
  Match m;
  CardLearner learner;
  // The bartender has to be in play and the turn has to be a recruit half, or a tavern minion
  // would not be learned. TheCombatHalfTeachesNothing moves on to turn 4 to show the other half.
  void SetUp() override {
    m.latch_friendly();
    m.add(20, "TB_BaconShopBob", "PLAY", 0, kTavern);
    m.game_turn(3);  // a recruit half
  }
  // A minion as the game creates it: a name, a type and its facts.
  void minion(int64_t id, const std::string& cid, const std::string& name, const char* zone,
              int64_t player, Tags extra = {}) {
    // The defaults make a learnable tier 3, 4/5 minion, so a test passes only the tags that
    // differ.
    Tags tags = {{"CARDTYPE", "MINION"}, {"TECH_LEVEL", "3"}, {"ATK", "4"}, {"HEALTH", "5"}};
    for (auto& t : extra) {
      // A tag in extra replaces the default of the same key instead of being appended, so no key
      // appears twice. For example {"ATK", "14"} overwrites "4", while {"TAUNT", "1"} is added at
      // the end.
      auto same =
          std::find_if(tags.begin(), tags.end(), [&](auto& o) { return o.first == t.first; });
      if (same != tags.end())
        same->second = t.second;
      else
        tags.push_back(t);
    }
    auto& e = m.add(id, cid, zone, 1, player, tags);
    // An empty name leaves the entity unnamed, which the "no name" case and the late name test
    // depend on.
    if (!name.empty()) e.name = name;
  }
};

TEST_F(Learning, ABaseMinionInTheTavernTeachesItsFacts) {
  minion(30, "BG99_001", "Test Turtle", "PLAY", kTavern,
         {{"CARDRACE", "BEAST"}, {"TAUNT", "1"}, {"DEATHRATTLE", "1"}});
  auto got = learner.observe(m.r);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].card_id, "BG99_001");
  EXPECT_EQ(got[0].name, "Test Turtle");
  EXPECT_EQ((std::tuple{got[0].tier, got[0].atk, got[0].health}), (std::tuple{3, 4, 5}));
  EXPECT_EQ(got[0].tribes, (std::vector<std::string>{"Beast"}));
  // The expected order differs from the order of the tags passed in, where TAUNT came before
  // DEATHRATTLE.
  EXPECT_EQ(got[0].keywords, (std::vector<std::string>{"deathrattle", "taunt"}));
  EXPECT_EQ(got[0].seen_in, "tavern");
  EXPECT_TRUE(learner.observe(m.r).empty()) << "an entity is learned once";
}

TEST_F(Learning, TribesFromTheRaceAndTheFurtherTribeTags) {
  struct Case {
    Tags tags;
    std::vector<std::string> tribes;
  };
  // The race tag gives the first tribe and further tribe tags follow it, so MECHANICAL with 2542
  // set gives Mech, then Beast. No race at all gives an empty list, and the minion is still
  // learned.
  const std::vector<Case> cases = {
      {{{"CARDRACE", "MECHANICAL"}, {"2542", "1"}}, {"Mech", "Beast"}},
      {{{"CARDRACE", "ALL"}}, {"All"}},
      {{{"CARDRACE", "PIRATE"}, {"DRAGON", "1"}}, {"Pirate", "Dragon"}},
      {{}, {}},
  };
  int64_t id = 40;
  for (const auto& c : cases) {
    // A fresh entity and card id per case keeps earlier cases from hiding a result. The earlier
    // minions stay in play, so a count of one also shows that they are not reported again.
    minion(id, "BG99_" + std::to_string(id), "Card " + std::to_string(id), "PLAY", kTavern, c.tags);
    auto got = learner.observe(m.r);
    ASSERT_EQ(got.size(), 1u) << id;
    EXPECT_EQ(got[0].tribes, c.tribes) << id;
    ++id;
  }
}

TEST_F(Learning, WhatTeachesNothing) {
  struct Case {
    const char* why;
    std::string cid, name;
    const char* zone;
    int64_t player;
    Tags tags;
  };
  // Each row spoils the default minion in one respect, so a refusal can be put down to that
  // respect alone. The bounds they probe are tier 1 to 7, attack not below zero and health above
  // zero.
  const std::vector<Case> cases = {
      {"golden copy", "BG99_101", "Gold", "PLAY", kTavern, {{"PREMIUM", "1"}}},
      {"golden card id", "BG99_102_G", "Gold", "PLAY", kTavern, {}},
      {"enchantment", "BG99_103e", "Buff", "PLAY", kTavern, {{"CARDTYPE", "ENCHANTMENT"}}},
      {"no name", "BG99_104", "", "PLAY", kTavern, {}},
      {"placeholder name", "BG99_105", "UNKNOWN ENTITY [cardType=MINION]", "PLAY", kTavern, {}},
      {"tier outside 1 to 7", "BG99_106", "Odd", "PLAY", kTavern, {{"TECH_LEVEL", "9"}}},
      {"no tier", "BG99_107", "Odd", "PLAY", kTavern, {{"TECH_LEVEL", "x"}}},
      {"negative attack", "BG99_108", "Odd", "PLAY", kTavern, {{"ATK", "-1"}}},
      {"no health", "BG99_109", "Odd", "PLAY", kTavern, {{"HEALTH", "0"}}},
      {"an opponent's board", "BG99_110", "Theirs", "PLAY", 5, {}},
      {"the friendly graveyard", "BG99_111", "Dead", "GRAVEYARD", 2, {}},
  };
  int64_t id = 100;
  for (const auto& c : cases) {
    // Refused entities stay in the registry, so each later observe() passes over them again and
    // must still return nothing.
    minion(id++, c.cid, c.name, c.zone, c.player, c.tags);
    EXPECT_TRUE(learner.observe(m.r).empty()) << c.why;
  }
  // A refused minion must not be stored silently either, since observe() reports only what is new.
  EXPECT_TRUE(learner.cards().empty());
}

TEST_F(Learning, AMinionWithAnEnchantmentOnItTeachesNothing) {
  minion(60, "BG99_060", "Buffed", "PLAY", 2, {{"ATK", "14"}, {"HEALTH", "15"}});
  // The ATTACHED tag holds the id of the minion, 60, and that link is what spoils the copy.
  // Without it, 14/15 would be taken for the card's printed stats.
  m.add(61, "BG99_060e", "PLAY", 0, 2, {{"CARDTYPE", "ENCHANTMENT"}, {"ATTACHED", "60"}});
  EXPECT_TRUE(learner.observe(m.r).empty());
  // the enchantment was there when it was judged: the copy stays untrusted
  m.r.get_entity_by_id(61)->zone = "REMOVEDFROMGAME";
  // The refusal is remembered for the entity, unlike a missing name, which only postpones the
  // decision.
  EXPECT_TRUE(learner.observe(m.r).empty());
}

TEST_F(Learning, TheTavernCopyIsTrustedOverAHandOrBoardCopy) {
  minion(70, "BG99_070", "Climber", "PLAY", 2, {{"ATK", "6"}, {"HEALTH", "7"}});
  ASSERT_EQ(learner.observe(m.r).size(), 1u);
  EXPECT_EQ(learner.cards().at("BG99_070").seen_in, "board");
  minion(71, "BG99_070", "Climber", "PLAY", kTavern, {{"ATK", "2"}, {"HEALTH", "3"}});
  // The card is already known, yet it is reported once more because the tavern copy replaces the
  // board copy's 6/7 with 2/3.
  ASSERT_EQ(learner.observe(m.r).size(), 1u);
  const auto& c = learner.cards().at("BG99_070");
  EXPECT_EQ((std::tuple{c.seen_in, c.atk, c.health}), (std::tuple{"tavern", 2, 3}));
  minion(72, "BG99_070", "Climber", "HAND", 2, {{"ATK", "1"}, {"HEALTH", "1"}});
  EXPECT_TRUE(learner.observe(m.r).empty()) << "a hand copy never replaces the tavern's";
}

TEST_F(Learning, TheCombatHalfTeachesNothing) {
  // the opponent's grown board sits under the tavern's controller while the combat is played
  m.game_turn(4);
  // Zone and controller are those of a tavern offer and no enchantment is attached, so the turn is
  // the only thing that keeps 30/30 from being learned.
  minion(90, "BG99_090", "Grown", "PLAY", kTavern, {{"ATK", "30"}, {"HEALTH", "30"}});
  EXPECT_TRUE(learner.observe(m.r).empty());
  EXPECT_TRUE(learner.cards().empty());
}

TEST_F(Learning, ANameArrivingLaterIsWaitedFor) {
  minion(80, "BG99_080", "", "PLAY", kTavern);
  EXPECT_TRUE(learner.observe(m.r).empty());
  // This works only if the unnamed entity was not marked as judged by the first observe().
  m.r.upsert_entity(80, EntityFields{.name = "Late Name"});
  auto got = learner.observe(m.r);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].name, "Late Name");
}

LearnedCard card(std::string cid, std::string name, int tier, int atk, int health,
                 std::vector<std::string> tribes = {"Beast"}) {
  LearnedCard c;
  c.card_id = std::move(cid);
  c.name = std::move(name);
  c.tier = tier;
  c.atk = atk;
  c.health = health;
  c.tribes = std::move(tribes);
  c.seen_in = "tavern";
  return c;
}

TEST(LearnedCardStore, SavesByReplacingAndReadsBack) {
  test_support::TempDir dir;
  auto path = dir.path() / "sub" / kLearnedCardsFile;
  LearnedCardStore store(path);
  // load() returns a problem text, so nullopt means that nothing went wrong.
  EXPECT_EQ(store.load(), std::nullopt) << "a missing file is an empty store";
  // The second card has no tribes, so the round trip below also covers an empty list.
  EXPECT_TRUE(store.add({card("BG99_1", "One", 1, 1, 2), card("BG99_2", "Two", 2, 2, 3, {})}));
  EXPECT_FALSE(store.add({card("BG99_1", "One", 1, 1, 2)})) << "nothing new";
  store.save();
  // A leftover .tmp beside the target would mean that the replacing step did not finish.
  EXPECT_FALSE(std::filesystem::exists(path.string() + ".tmp"));
  LearnedCardStore again(path);
  EXPECT_EQ(again.load(), std::nullopt);
  ASSERT_EQ(again.cards().size(), 2u);
  EXPECT_EQ(again.cards()[0], store.cards()[0]);
  EXPECT_EQ(again.cards()[1], store.cards()[1]);
}

TEST(LearnedCardStore, ABrokenFileIsReportedAndItsNonsenseSkipped) {
  test_support::TempDir dir;
  auto path = dir.path() / kLearnedCardsFile;
  struct Case {
    std::string text;
    size_t cards;
    bool problem;
  };
  // In the last case A fails on its empty name, B on tier 8, C on negative attack and D on an
  // unknown tribe. Only E is kept, and the problem is still reported.
  const std::vector<Case> cases = {
      {"{not json", 0, true},
      {R"({"cards": 3})", 0, true},
      {R"({"cards": [{"card_id": "A", "name": "", "tier": 1, "atk": 1, "health": 1},
                     {"card_id": "B", "name": "Bee", "tier": 8, "atk": 1, "health": 1},
                     {"card_id": "C", "name": "Sea", "tier": 2, "atk": -2, "health": 1},
                     {"card_id": "D", "name": "Dee", "tier": 2, "atk": 1, "health": 1,
                      "tribes": ["Gnome"]},
                     {"card_id": "E", "name": "Eel", "tier": 2, "atk": 1, "health": 1,
                      "tribes": ["Naga"]}]})",
       1, true},
  };
  for (const auto& c : cases) {
    // The temporary stream truncates the previous case's text and closes at the end of this
    // statement, so load() reads a fully written file.
    std::ofstream(path) << c.text;
    LearnedCardStore store(path);
    auto problem = store.load();
    EXPECT_EQ(problem.has_value(), c.problem) << c.text;
    EXPECT_EQ(store.cards().size(), c.cards) << c.text;
  }
}

TEST(MergeLearned, ShippedFactsWinAndDisagreementsAreKeptAside) {
  // The second record has no card_id, so the learned "Agrees" can be matched to it only by name.
  nlohmann::json shipped = nlohmann::json::array(
      {{{"name", "Known"},
        {"card_id", "BG99_K"},
        {"race", "Beast"},
        {"tier", 2},
        {"atk", 3},
        {"health", 3}},
       {{"name", "Agrees"}, {"race", "Beast"}, {"tier", 1}, {"atk", 1}, {"health", 1}}});
  auto merged =
      merge_learned(shipped, {card("BG99_K", "Known", 3, 3, 4), card("BG99_A", "Agrees", 1, 1, 1),
                              card("BG99_N", "Newcomer", 4, 5, 6, {"Mech", "Beast"})});
  ASSERT_EQ(merged.records.size(), 3u);
  EXPECT_EQ(merged.records[0]["tier"], 2) << "the shipped fact wins";
  EXPECT_EQ(merged.added, (std::vector<std::string>{"Newcomer"}));
  // The newcomer comes after the two shipped records. Its first tribe goes into race, and the
  // whole list into races.
  const auto& n = merged.records[2];
  EXPECT_EQ(n["race"], "Mech");
  EXPECT_EQ(n["races"], nlohmann::json({"Mech", "Beast"}));
  EXPECT_EQ((std::tuple{n["tier"], n["atk"], n["health"]}), (std::tuple{4, 5, 6}));
  EXPECT_TRUE(n["learned"].get<bool>());
  std::vector<std::pair<std::string, std::string>> seen;
  for (const auto& d : merged.disagreements) seen.emplace_back(d.name, d.fact);
  // Known differs in tier (2 against 3) and health (3 against 4) but agrees on attack 3, so there
  // are two entries, in that order.
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::string>>{{"Known", "tier"},
                                                                    {"Known", "health"}}));
  EXPECT_EQ(merged.disagreements[0].learned, 3);
  EXPECT_EQ(merged.disagreements[0].shipped, 2);
}

}  // namespace
}  // namespace hs_log_reader
