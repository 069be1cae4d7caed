// Combos and combo pairs.
#include "synergy_engine/combos.h"

#include <gtest/gtest.h>

#include "card_fixture.h"

namespace synergy_engine {
namespace {

using json = nlohmann::json;

using test::card;

struct Fixture {
  CardKnowledge cards = CardKnowledge::from_json(
      json::array({card("Ay"), card("Bee"), card("Cee"), card("Dee"), card("Eee")}));
  ComboAdvice advice{cards,
                     json{{"combos",
                           {{{"id", 1},
                             {"name", "Triangle"},
                             {"anchor", "Ay (the engine)"},
                             {"cards", {"Adjacent: Ay / Bee / Cee"}}},
                            {{"id", 2},
                             {"name", "Gated"},
                             {"anchor", "Dee"},
                             {"cards", {"- Eee -- best late", "Not A Card"}},
                             {"tribe_gates", {"Mech", "Demon"}}},
                            {{"id", 3},
                             {"name", "Magnets"},
                             {"anchor", ""},
                             {"cards", {"Magnetic Mechs (Bee, Cee, Nope)", "Best targets:"}}}}}},
                     json::array({{{"cards", {"Ay", "Bee", "Cee"}},
                                   {"score_bonus", 10},
                                   {"category", "positioning_adjacent"},
                                   {"slot_note", "Ay left of Bee"}},
                                  {{"cards", {"Ay", "Bee", "Cee", "Dee", "Eee"}},
                                   {"score_bonus", 50},
                                   {"category", "tempo"},
                                   {"slot_note", "ignored"},
                                   {"note", "big"}}})};
};

TEST(Combos, PiecesLevelsAndNotes) {
  Fixture f;
  EXPECT_EQ(f.advice._names_in_entry("Adjacent: Ay / Bee / Cee"),
            (std::vector<std::string>{"Ay", "Bee", "Cee"}));
  EXPECT_EQ(f.advice._names_in_entry("-*Eee -- late"), std::vector<std::string>{"Eee"});
  EXPECT_EQ(f.advice._names_in_entry("Magnetic Mechs (Bee, Nope, Cee)"),
            (std::vector<std::string>{"Bee", "Cee"}));
  auto combos = f.advice.detect_combos({"Ay", "Bee"}, {"Cee"});
  ASSERT_GE(combos.size(), 1u);
  EXPECT_EQ(combos[0].name, "Triangle");
  EXPECT_EQ(combos[0].anchor, "Ay");
  EXPECT_EQ(combos[0].level, "NEAR_1");
  auto notes = f.advice.get_combo_notes({"Ay", "Bee"}, {"Cee"});
  EXPECT_EQ(notes[0], "[COMBO 1-piece] Triangle - need: Cee (IN SHOP)");
}

TEST(Combos, GatesAndPotential) {
  Fixture f;
  auto names = [&](const std::vector<std::string>& board, const std::vector<std::string>& tribes) {
    std::vector<std::string> out;
    for (const auto& c : f.advice.detect_combos(board, {}, tribes))
      out.push_back(c.name + ":" + c.level);
    return out;
  };
  EXPECT_EQ(names({"Dee", "Eee"}, {"Mech"}), std::vector<std::string>{})
      << "Demon is not in the lobby";
  EXPECT_EQ(names({"Dee", "Eee"}, {}), std::vector<std::string>{"Gated:ACTIVE"});
  EXPECT_EQ(names({"Bee", "Cee"}, {}),
            (std::vector<std::string>{"Magnets:ACTIVE", "Triangle:POTENTIAL"}));
  EXPECT_EQ(names({"Bee"}, {}), std::vector<std::string>{});
  EXPECT_EQ(f.advice.get_combo_notes({"Bee", "Cee"})[1],
            "[COMBO building] Triangle - have 2 pieces");
  EXPECT_EQ(f.advice.get_combo_notes({}, {"Ay"})[0], "[COMBO seed] Triangle - anchor Ay in shop");
}

TEST(ComboPairs, LevelsAndAdvice) {
  Fixture f;
  auto pairs = f.advice.detect_combo_pairs({"Ay"}, {"Bee"});
  ASSERT_EQ(pairs.size(), 1u) << "3 halved is 1; the 5-card group needs 2";
  EXPECT_EQ(pairs[0].level, "POTENTIAL");
  EXPECT_EQ(f.advice.get_combo_pairs_advice({"Ay"}, {"Bee"}),
            (std::vector<std::string>{"[building] Ay + Bee + Cee  (+10 positioning_adjacent)",
                                      "    POSITION: Ay left of Bee",
                                      "    NEED: Bee, Cee  (in shop: Bee)"}));
  auto lines = f.advice.get_combo_pairs_advice({"Ay", "Bee", "Cee", "Dee"});
  EXPECT_EQ(lines[0], "[*ACTIVE*] Ay + Bee + Cee  (+10 positioning_adjacent)");
  EXPECT_EQ(lines[2], "[1-piece] Ay + Bee + Cee + Dee + Eee  (+50 tempo)");
  EXPECT_EQ(lines[3], "    NOTE: big") << "no POSITION line outside the positioning categories";
  EXPECT_TRUE(f.advice.get_combo_pairs_advice({"Nobody"}).empty());
}

}  // namespace
}  // namespace synergy_engine
