// The diagnostic files behind their switches: written on change only, in their fixed shapes.
#include <gtest/gtest.h>

#include <sstream>

#include "registry_fixture.h"

namespace hs_log_reader {
namespace {

using test_support::Match;
using test_support::ScopedEnv;

std::vector<std::string> lines_of(const std::filesystem::path& p) {
  std::vector<std::string> out;
  std::istringstream in(test_support::read_file(p));
  std::string l;
  while (std::getline(in, l)) out.push_back(l);
  return out;
}

TEST(Diagnostics, SwitchesAreOnlyExactlyOne) {
  for (const char* v : {"true", "01", ""}) {
    ScopedEnv on("BGKESTREL_TURN_DEBUG", v);
    Match m;
    m.latch_friendly();
    m.snap();
    EXPECT_FALSE(std::filesystem::exists(m.dir / "bg_turn_debug.txt")) << v;
  }
}

TEST(Diagnostics, TurnLineOnEverySignatureChange) {
  ScopedEnv on("BGKESTREL_TURN_DEBUG", "1");
  Match m;
  m.latch_friendly();
  m.game_turn(5);
  m.r.main_start_at_turn = 5;
  m.snap();
  m.snap();  // nothing changed: no second line
  m.game_turn(6);
  m.snap();
  auto lines = lines_of(m.dir / "bg_turn_debug.txt");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("] HS_TURN_tag=5 per_player_TURN=None game_turn_raw=5 phase=recruit "
                          "board_visual_recruit_at_turn=0 board_visual_combat_at_turn=0 "
                          "recruit_live=True main_start_at_turn=5 main_action_at_turn=0 "
                          "formula_raw_bg=3 committed=3 >>> OVERLAY_SHOWS=3"),
            std::string::npos)
      << lines[0];
  EXPECT_EQ(lines[0].front(), '[');
  EXPECT_NE(lines[1].find("phase=combat"), std::string::npos);
}

TEST(Diagnostics, EliminationAndNextOpponentLines) {
  ScopedEnv cr("BGKESTREL_CR_DEBUG", "1");
  ScopedEnv no("BGKESTREL_NO_DEBUG", "1");
  auto ref = std::make_shared<ReferenceData>();
  ref->card_id_to_name = {{"BG20_HERO_101", "Xyrella"}};
  Match m(ref);
  m.latch_friendly("TB_BaconShop_HERO_40", {{"HEALTH", "30"}, {"DAMAGE", "4"}});
  m.snap();
  m.r.set_player_tag("Me#1", "NEXT_OPPONENT_PLAYER_ID", "4");
  m.add(31, "BG20_HERO_101", "SETASIDE", 0, 10, {{"PLAYER_ID", "4"}, {"HEALTH", "30"}});
  m.snap();
  auto cr_lines = lines_of(m.dir / "bg_cr_debug.txt");
  ASSERT_EQ(cr_lines.size(), 2u);
  EXPECT_NE(cr_lines[0].find("YOUR_total_hp=26 YOUR_raw_health=26 armor=0 place=None mode=solo "
                             "player_eliminated=False game_over=False | ENEMY name=None dead=None "
                             "health=None health_raw=None lethal=None enemy_info_present=False"),
            std::string::npos)
      << cr_lines[0];
  EXPECT_NE(cr_lines[1].find("ENEMY name='Xyrella' dead=False health=30 health_raw=30 "
                             "lethal=False enemy_info_present=True"),
            std::string::npos)
      << cr_lines[1];
  auto no_lines = lines_of(m.dir / "bg_no_debug.txt");
  ASSERT_EQ(no_lines.size(), 2u);
  EXPECT_NE(no_lines[1].find("NEXT_OPPONENT_PLAYER_ID_raw='4' | resolved: name='Xyrella' "
                             "player_id=4 health=30 health_raw=30 dead=False teammate=None "
                             "enemy_info_present=True"),
            std::string::npos)
      << no_lines[1];
}

TEST(Diagnostics, DepletionFileStartsAfreshWithEachGame) {
  ScopedEnv on("BGKESTREL_DEPLETION_DEBUG", "1");
  Match m;
  m.latch_friendly();
  m.snap();
  m.add(20, "BG21_001", "HAND", 1, 2);
  m.snap();
  auto lines = lines_of(m.dir / "bg_depletion_debug.txt");
  ASSERT_GE(lines.size(), 3u);
  EXPECT_NE(lines[0].find("counted=0"), std::string::npos);
  EXPECT_NE(lines[1].find("(nothing was counted this poll"), std::string::npos);
  EXPECT_NE(lines[2].find("counted=1 bartender_pid=None distinct_names=1 ====="),
            std::string::npos);
  EXPECT_EQ(lines[3], "  counted: 'BG21_001' cid=BG21_001 zone=HAND pid=2 eid=20");
  m.r.reset_game();
  m.latch_friendly();
  m.snap();
  EXPECT_EQ(lines_of(m.dir / "bg_depletion_debug.txt").size(), 2u);
}

TEST(Diagnostics, ShopCaptureOncePerTurnAndAFewTimesInCombatWithinItsCap) {
  ScopedEnv on("BGKESTREL_SHOP_DEBUG", "1");
  Match m;
  m.latch_friendly();
  m.add(5, "TB_BaconShopBob", "PLAY", 0, 10);
  m.game_turn(5);
  m.r.main_start_at_turn = 5;
  auto path = m.dir / "bg_debug_capture.txt";
  auto headers = [&] {
    int n = 0;
    for (const auto& l : lines_of(path)) n += l.starts_with("===== snapshot turn_tag=") ? 1 : 0;
    return n;
  };
  m.snap();
  m.snap();
  EXPECT_EQ(headers(), 1) << "recruit: once per game turn";
  auto first = lines_of(path);
  EXPECT_EQ(first[0].substr(0, 60),
            std::string("===== snapshot turn_tag=5 friendly_pid=2 bartender_pid=10 PLAY_entities=2")
                .substr(0, 60));
  for (const char* marker :
       {"  [TURN-PROBE] ", "  TIER friendly_name='Me#1'",
        "  ---- BARTENDER-HAND FULL-TAG PROBE (bartender_pid=10) ----",
        "  ---- ANOMALY+TRINKET FULL-TAG PROBE ----", "  ---- NEXT-OPPONENT PROBE ----",
        "  ---- DUOS TEAM PROBE ----", "  ---- end duos team probe ----"}) {
    bool found = false;
    for (const auto& l : first) found = found || l.starts_with(marker);
    EXPECT_TRUE(found) << marker;
  }
  m.game_turn(6);
  for (int i = 0; i < 10; ++i) m.snap();
  EXPECT_EQ(headers(), 1 + 1 + 6) << "a new turn, then six more during its combat";
  // Past its cap the file is emptied before the next capture.
  test_support::write_file(path, std::string(4000001, 'x'));
  m.game_turn(7);
  m.snap();
  EXPECT_LT(std::filesystem::file_size(path), 100000u);
  EXPECT_EQ(headers(), 1);
}

}  // namespace
}  // namespace hs_log_reader
