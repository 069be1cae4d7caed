// The guide's advice lines in each of their branches.
#include <gtest/gtest.h>

#include "vantor_overlay/guide_library.h"

namespace vantor_overlay {
namespace {

using oj = nlohmann::ordered_json;
using Lines = std::vector<std::string>;

// Three records in file order. Two need Beast, so one engine pick can have both a main guide and
// an alternative. The first has five core cards, so owning three still leaves some to look for.
// The last has only two core cards, fewer than the three a commitment takes, and neither a
// description nor a concept.
GuideLibrary fixture() {
  return GuideLibrary::from_json(
      {{"comps",
        {{{"name", "Beasts - Leviathan"},
          {"tier", "A"},
          {"difficulty", "Easy"},
          {"description", "Grow one big attacker."},
          {"concept", "Summons feed the Leviathan."},
          {"core_minions",
           {"Lurking Leviathan", "Banana Slamma", "Spiked Savior", "Extra One", "Extra Two"}},
          {"supporting_minions", {"Cat", "Stalwart Kodo", "Futurefin"}},
          {"tribe_required", "Beast"}},
         {{"name", "Beasts - RDU"},
          {"tier", "B"},
          {"difficulty", "Medium"},
          {"description", "Damage makes them grow."},
          {"core_minions", {"Wyvern Outrider", "Trigore the Lasher", "Hardy Orca"}},
          {"tribe_required", "Beast"}},
         {{"name", "Mechs - Automaton"},
          {"tier", "S"},
          {"difficulty", "Hard"},
          {"core_minions", {"Ancestral Automaton", "Auto Assembler"}},
          {"tribe_required", "Mech"}}}}});
}

TEST(GuideAdvice, CommittedNamesTheCompositionConceptCoreAndCapstone) {
  // Three owned core cards outrank the engine's pick, so best_comp leaves no trace in the lines.
  // Board entries may be plain names or objects with a name, and the owned cards are listed in
  // core order, not in board order. The capstone line takes Stalwart Kodo and passes over Cat,
  // which stands before it.
  auto lib = fixture();
  auto lines = lib.get_comp_advice(
      {{"board", {"Spiked Savior", {{"name", "Lurking Leviathan"}}, "Banana Slamma"}},
       {"best_comp", "Mech Synergy"}});
  EXPECT_EQ(lines, (Lines{"[Vantor] COMMITTED: [A-tier] Beasts - Leviathan (Easy)",
                          "  Concept: Summons feed the Leviathan.",
                          "  Core cards owned: Lurking Leviathan, Banana Slamma, Spiked Savior "
                          "(3/5)",
                          "  T7 capstone target: Stalwart Kodo"}));
  auto rdu =
      lib.get_comp_advice({{"board", {"Wyvern Outrider", "Trigore the Lasher", "Hardy Orca"}}});
  EXPECT_EQ(rdu, (Lines{"[Vantor] COMMITTED: [B-tier] Beasts - RDU (Medium)",
                        "  Concept: Damage makes them grow.",
                        "  Core cards owned: Wyvern Outrider, Trigore the Lasher, Hardy Orca "
                        "(3/3)"}))
      << "the description stands in for a missing concept; no capstone line";
}

TEST(GuideAdvice, EnginePickMapsToItsGuideVariants) {
  // One owned core card is below the commitment threshold, so the engine's pick decides. The first
  // mapped guide is shown in full and the other only as an alternative. The look-for line is the
  // core list less what is on the board: five cards minus Banana Slamma leaves four.
  auto lib = fixture();
  auto lines = lib.get_comp_advice({{"board", {"Banana Slamma"}}, {"best_comp", "Beast Scaling"}});
  EXPECT_EQ(lines,
            (Lines{"[Vantor] Synergy pick 'Beast Scaling' maps to: [A] Beasts - Leviathan (Easy)",
                   "  Grow one big attacker.", "  Alt variants: Beasts - RDU [B]",
                   "  Look for: Lurking Leviathan, Spiked Savior, Extra One, Extra Two"}));
  auto mech = lib.get_comp_advice(
      {{"board", {"Ancestral Automaton", "Auto Assembler"}}, {"best_comp", "Mech Synergy"}});
  // Owning both core cards is still no commitment, since two is below three. The missing
  // description leaves a line of just its two-space indent rather than dropping the line.
  EXPECT_EQ(mech, (Lines{"[Vantor] Synergy pick 'Mech Synergy' maps to: [S] Mechs - Automaton "
                         "(Hard)",
                         "  "}))
      << "no alternatives and nothing left to look for";
}

TEST(GuideAdvice, OtherwiseTheTopOptionsForTheLobby) {
  auto lib = fixture();
  // Trigger Abuse leads to no guide, so the advice falls through to the recommendations. The
  // S-tier Mech guide is out because the lobby has only Beast and Demon, and one owned core card
  // lifts the B-tier guide above the A-tier one.
  auto lines = lib.get_comp_advice({{"board", {"Hardy Orca"}},
                                    {"active_tribes", {"Beast", "Demon"}},
                                    {"best_comp", "Trigger Abuse"}});
  EXPECT_EQ(lines,
            (Lines{"[Vantor] Top comp options for this lobby:",
                   "  [B] Beasts - RDU (Medium) - own 1 core", "  [A] Beasts - Leviathan (Easy)"}));
  // With no records at all there are no lines, not even the heading.
  auto empty = GuideLibrary::from_json(oj::object());
  EXPECT_TRUE(empty.get_comp_advice({{"board", {"Hardy Orca"}}}).empty());
}

TEST(GuideAdvice, RecordsWithoutTierOrDifficultyReadAsCAndMedium) {
  auto lib =
      GuideLibrary::from_json({{"comps", {{{"name", "Bare"}, {"core_minions", {"A", "B", "C"}}}}}});
  // The defaults must hold on both paths: three owned cards go through commitment here, one owned
  // card through the recommendations below.
  EXPECT_EQ(lib.get_comp_advice({{"board", {"A", "B", "C"}}})[0],
            "[Vantor] COMMITTED: [C-tier] Bare (Medium)");
  EXPECT_EQ(
      lib.get_comp_advice({{"board", {"A"}}}),
      (Lines{"[Vantor] Top comp options for this lobby:", "  [C] Bare (Medium) - own 1 core"}));
}

}  // namespace
}  // namespace vantor_overlay
