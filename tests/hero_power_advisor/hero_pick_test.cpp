// Hero pick advice: the score components, tags, reasons, ranking order and headlines, over
// small hero and placement tables.
#include "hero_power_advisor/hero_pick.h"

#include <gtest/gtest.h>

namespace hero_power_advisor {
namespace {

using oj = nlohmann::ordered_json;
using Tribes = std::optional<std::vector<std::string>>;

HeroPickKnowledge knowledge(oj heroes, oj meta = oj::object()) {
  return HeroPickKnowledge{std::move(heroes), std::move(meta)};
}

oj hunter() {
  return {{"favored_comps", {"Beast Scaling"}},
          {"power_type", "activated"},
          {"cost", 0},
          {"armor", 5},
          {"hp_text", "Give a Beast +1/+1."},
          {"sequencing_note", "Buff before you roll."}};
}

TEST(HeroPick, TribeHitScoresFiftyAndLeadsTheHeadline) {
  auto k = knowledge({{"Hunter", hunter()}});
  auto a = advise_hero_pick(k, {"Hunter"}, Tribes{{"Beast", "Mech", "Naga"}});
  ASSERT_EQ(a.ranked.size(), 1u);
  const auto& s = a.ranked[0].score;
  EXPECT_EQ(s.total, 61);
  EXPECT_EQ(s.components.tribe_match_bonus, 50);
  EXPECT_EQ(s.components.power_type_bonus, 10);
  EXPECT_EQ(s.components.armor_signal, 1);
  EXPECT_EQ(s.tag, "STRONG");
  EXPECT_EQ(s.tribe_match, std::vector<std::string>{"Beast"});
  EXPECT_EQ(s.reason, "Beast Scaling in lobby; HP is activated.");
  EXPECT_EQ(a.headline, "Pick Hunter \u2014 strong Beast lobby.");
  EXPECT_TRUE(a.tribes_known);

  auto off = advise_hero_pick(k, {"Hunter"}, Tribes{{"Mech", "Naga"}});
  EXPECT_EQ(off.ranked[0].score.total, 11);
  EXPECT_EQ(off.ranked[0].score.tag, "OFF_TRIBE");
  EXPECT_TRUE(off.ranked[0].score.tribe_match.empty());
  EXPECT_EQ(off.ranked[0].score.reason, "Favors Beast Scaling \u2014 not in this lobby.");
  EXPECT_EQ(off.headline,
            "No hero matches this lobby's tribes. Default to Hunter (highest score).");
}

TEST(HeroPick, FlexHeroCostAndArmour) {
  auto k = knowledge(
      {{"Flex",
        {{"favored_comps", {"Any"}}, {"power_type", "passive"}, {"cost", 1}, {"armor", 10}}}});
  auto s = _score_one_hero(k, "Flex", {"Beast"});
  EXPECT_EQ(s.total, 34);
  EXPECT_EQ(s.components.tribeless_floor, 30);
  EXPECT_EQ(s.components.cost_penalty, -3);
  EXPECT_EQ(s.components.armor_signal, 2);
  EXPECT_EQ(s.tag, "WEAK");
  EXPECT_EQ(s.reason, "Flexes into any lobby; HP is passive.");
}

TEST(HeroPick, ComponentValuesFromTheRecord) {
  struct Case {
    const char* what;
    oj record;
    int power, cost, armor, buddy;
  };
  const Case cases[] = {
      {"missing power type reads as passive", oj::object(), 5, 0, 0, 0},
      {"unknown power type", {{"power_type", "whenever"}}, 5, 0, 0, 0},
      {"start of game", {{"power_type", "start_of_game"}}, 3, 0, 0, 0},
      {"on sell", {{"power_type", "on_sell"}}, 4, 0, 0, 0},
      {"null cost", {{"cost", nullptr}}, 5, 0, 0, 0},
      {"negative cost", {{"cost", -2}}, 5, 0, 0, 0},
      {"cost two", {{"cost", 2}}, 5, -6, 0, 0},
      {"cost as text counts as missing", {{"cost", "2"}}, 5, 0, 0, 0},
      {"armour rounds down", {{"armor", 7}}, 5, 0, 1, 0},
      {"negative armour rounds down", {{"armor", -1}}, 5, 0, -1, 0},
      {"a buddy", {{"buddy", "Pal"}}, 5, 0, 0, 5},
      {"an empty buddy", {{"buddy", ""}}, 5, 0, 0, 0},
  };
  for (const auto& c : cases) {
    oj rec = c.record;
    rec["hp_text"] = "x";  // never an empty record
    auto s = _score_one_hero(knowledge({{"H", rec}}), "H", {});
    EXPECT_EQ(s.components.power_type_bonus, c.power) << c.what;
    EXPECT_EQ(s.components.cost_penalty, c.cost) << c.what;
    EXPECT_EQ(s.components.armor_signal, c.armor) << c.what;
    EXPECT_EQ(s.components.buddy_bonus, c.buddy) << c.what;
    EXPECT_EQ(s.total, c.power + c.cost + c.armor + c.buddy) << c.what;
  }
}

TEST(HeroPick, OnlyTribalCompositionsFullyInTheLobbyCount) {
  auto k = knowledge({{"Multi",
                       {{"favored_comps",
                         {"Undead Scaling", "Trigger Abuse", "Beast Scaling", "Made Up",
                          "Undead Scaling", "Dragon Scaling"}},
                        {"power_type", "triggered"}}}});
  auto s = _score_one_hero(k, "Multi", {"Undead", "Beast", "Mech"});
  EXPECT_EQ(s.favored_comps_hit,
            (std::vector<std::string>{"Undead Scaling", "Beast Scaling", "Undead Scaling"}));
  EXPECT_EQ(s.components.tribe_match_bonus, 150) << "a composition listed twice counts twice";
  EXPECT_EQ(s.tribe_match, (std::vector<std::string>{"Beast", "Undead"}));
  EXPECT_EQ(s.reason, "Undead Scaling, Beast Scaling, Undead Scaling in lobby; HP is triggered.");
  EXPECT_EQ(_tribes_required_for_comps({"Any", "Made Up", "Dragon Scaling", "Trigger Abuse"}),
            (std::set<std::string>{"Dragon"}));

  auto none = _score_one_hero(knowledge({{"N", {{"power_type", "on_buy"}}}}), "N", {"Beast"});
  EXPECT_EQ(none.reason, "HP is on_buy (no comp data).");
}

TEST(HeroPick, PlacementBonusBandsAndPhrase) {
  struct Case {
    double avg;
    int bonus;
  };
  for (const Case& c : {Case{3.84, 20}, Case{3.85, 10}, Case{3.99, 10}, Case{4.0, 5}, Case{4.15, 0},
                        Case{4.29, 0}, Case{4.3, -10}}) {
    EXPECT_EQ(_meta_placement_bonus(c.avg), c.bonus) << c.avg;
  }
  auto k = knowledge({{"H", {{"power_type", "activated"}}},
                      {"NoTier", {{"power_type", "activated"}}},
                      {"Text", {{"power_type", "activated"}}}},
                     {{"H", {{"avg_place", 4.123}, {"tier", "A"}, {"games", 900}}},
                      {"NoTier", {{"avg_place", 3.5}}},
                      {"Text", {{"avg_place", "3.5"}, {"tier", "B"}}}});
  auto h = _score_one_hero(k, "H", {});
  EXPECT_EQ(h.components.meta_placement_bonus, 5);
  EXPECT_EQ(h.reason, "HP is activated (no comp data). Meta: A-tier (avg 4.12).");
  EXPECT_EQ(h.meta_data["games"], 900) << "other members are handed on";
  EXPECT_EQ(_score_one_hero(k, "NoTier", {}).reason,
            "HP is activated (no comp data). Meta: ?-tier (avg 3.50).");
  auto text = _score_one_hero(k, "Text", {});
  EXPECT_EQ(text.components.meta_placement_bonus, 0);
  EXPECT_EQ(text.reason, "HP is activated (no comp data).");
  EXPECT_EQ(text.meta_data["tier"], "B");
  auto a = advise_hero_pick(k, {"Text"}, Tribes{{"Beast"}});
  EXPECT_EQ(a.headline,
            "No hero matches this lobby's tribes. Default to Text (highest score) (B-tier this "
            "patch).");
}

TEST(HeroPick, TiesGoToThePowerTypeThenTheOffer) {
  auto k = knowledge({{"Passive Armoured", {{"power_type", "passive"}, {"armor", 20}}},
                      {"Activated", {{"power_type", "activated"}}},
                      {"Activated Too", {{"power_type", "activated"}}}});
  auto a =
      advise_hero_pick(k, {"Passive Armoured", "Activated", "Activated Too"}, Tribes{{"Beast"}});
  ASSERT_EQ(a.ranked.size(), 3u);
  EXPECT_EQ(a.ranked[0].score.hero, "Activated");
  EXPECT_EQ(a.ranked[1].score.hero, "Activated Too");
  EXPECT_EQ(a.ranked[2].score.hero, "Passive Armoured");
  EXPECT_EQ(a.ranked[2].score.total, 10);
  EXPECT_EQ(a.ranked[2].rank, 3);
}

TEST(HeroPick, UnrecordedHeroGetsThePlaceholder) {
  auto k = knowledge({{"Hunter", hunter()}, {"Empty", oj::object()}},
                     {{"Stranger", {{"avg_place", 3.0}, {"tier", "S"}}}});
  auto a = advise_hero_pick(k, {"Hunter", "Stranger", "Empty"}, Tribes{{"Mech"}});
  EXPECT_EQ(a.ranked[0].score.hero, "Stranger");
  EXPECT_EQ(a.ranked[0].score.total, 30);
  EXPECT_FALSE(a.ranked[0].score.in_db);
  EXPECT_EQ(a.ranked[0].score.power_type, "unknown");
  EXPECT_EQ(a.ranked[0].score.reason,
            "Stranger not in hero_db_full.json \u2014 score is a placeholder.");
  EXPECT_TRUE(a.ranked[0].score.meta_data.empty()) << "placement data is not consulted";
  EXPECT_EQ(a.ranked[1].score.hero, "Empty") << "an empty record counts as none";
  EXPECT_EQ(a.headline, "All offers are weak in this lobby. Best-of-bad: Stranger.");
}

TEST(HeroPick, HeadlineWithoutTribesAndForAnOkFit) {
  auto k = knowledge(
      {{"Hunter", hunter()}, {"Okay", {{"favored_comps", {"Any"}}, {"power_type", "activated"}}}});
  for (const Tribes& t : {Tribes{}, Tribes{std::vector<std::string>{}}}) {
    auto a = advise_hero_pick(k, {"Hunter", "Okay"}, t);
    EXPECT_FALSE(a.tribes_known);
    EXPECT_EQ(a.headline, "Tribes not yet revealed \u2014 leaning Okay (activated HP).");
  }
  auto ok = advise_hero_pick(k, {"Okay"}, Tribes{{"Mech"}});
  EXPECT_EQ(ok.ranked[0].score.total, 40);
  EXPECT_EQ(ok.headline, "Lean Okay \u2014 OK fit, no clear standout.");
  auto none = advise_hero_pick(k, {}, Tribes{{"Mech"}});
  EXPECT_TRUE(none.ranked.empty());
  EXPECT_EQ(none.headline, "No heroes offered.");
  EXPECT_TRUE(none.tribes_known);
}

TEST(HeroPick, StrongWithoutATribeSaysFlex) {
  auto k = knowledge(
      {{"Flex", {{"favored_comps", {"Any"}}, {"power_type", "activated"}, {"buddy", "Pal"}}}},
      {{"Flex", {{"avg_place", 3.7}, {"tier", "S"}}}});
  auto a = advise_hero_pick(k, {"Flex"}, Tribes{{"Beast"}}, "Anomaly X");
  EXPECT_EQ(a.ranked[0].score.total, 65);
  EXPECT_TRUE(a.ranked[0].score.tribe_match.empty());
  EXPECT_EQ(a.headline, "Pick Flex \u2014 strong flex lobby (S-tier this patch).");
}

TEST(HeroPick, AdviceDocumentMembersInOrder) {
  auto k = knowledge({{"Hunter", hunter()}, {"Pal", {{"buddy", "Friend"}, {"cost", 1}}}});
  auto j = advise_hero_pick(k, {"Hunter", "Pal"}, Tribes{{"Beast"}}).to_json();
  std::vector<std::string> keys;
  for (const auto& [key, v] : j["ranked"][0].items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"rank", "hero", "score", "tag", "tribe_match",
                                            "favored_comps_hit", "power_type", "reason", "hp_text",
                                            "sequencing_note", "components", "meta_data"}))
      << "no buddy member for a hero without one";
  EXPECT_EQ(j["ranked"][1]["buddy"], "Friend");
  EXPECT_EQ(j["ranked"][0]["components"]["tribe_match_bonus"], 50);
  auto score = _score_one_hero(k, "Pal", {}).to_json();
  EXPECT_EQ(score["cost"], 1);
  EXPECT_FALSE(score.contains("armor"));
  auto placeholder = _score_one_hero(k, "Stranger", {}).to_json();
  EXPECT_FALSE(placeholder.contains("cost") || placeholder.contains("buddy"));
  EXPECT_EQ(placeholder["in_db"], false);
  EXPECT_EQ(score["in_db"], true);
}

}  // namespace
}  // namespace hero_power_advisor
