// The tracker against real games turned back into the game's log text, each with its ground
// truth. Skipped where the reference games are not beside this checkout.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "common/text.h"
#include "hs_log_reader/line_match.h"
#include "hs_log_reader/log_reader.h"
#include "support/test_support.h"

namespace hs_log_reader {
namespace {

// Replays recorded games through a LogReader and compares the resulting snapshots with the truth
// file stored beside each log. games() finds the names that become test parameters, and SetUp
// turns one name into a log path, its parsed truth and a fresh reader, so no state passes from
// test to test. One test looks only at the end of a game. The other watches the lines go by and
// keeps snapshots from the middle, since later lines overwrite that state.
std::vector<std::string> games() {
  std::vector<std::string> out;
  if (auto dir = test_support::real_fixtures_dir()) {
    for (const auto& e : std::filesystem::directory_iterator(*dir)) {
      std::string n = e.path().filename().string();
      // Cuts the four characters of ".log", so "a.log" becomes "a" and SetUp can build both
      // "a.log" and "a.truth.json" from it.
      if (n.ends_with(".log")) out.push_back(n.substr(0, n.size() - 4));
    }
  }
  // Directory iteration has no fixed order; sorting keeps the test numbering the same from run to
  // run.
  std::sort(out.begin(), out.end());
  return out;
}

class RealGame : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    auto dir = test_support::real_fixtures_dir();
    // Skipping here also keeps the test body from running, so the empty reader_ is never
    // dereferenced.
    if (!dir) GTEST_SKIP() << "reference games not present";
    log_ = *dir / (GetParam() + ".log");
    std::ifstream in(*dir / (GetParam() + ".truth.json"));
    // A missing or malformed truth file makes parse throw, so a log without its truth fails
    // instead of passing unchecked.
    truth_ = nlohmann::json::parse(in);
    LogReaderOptions o;
    o.path = log_;
    o.places = LogPlaces{};
    o.start_at_end = false;
    o.reference = std::make_shared<const ReferenceData>(ReferenceData::load(
        common::Folders{test_support::source_dir(), test_support::source_dir(), std::nullopt}));
    o.diag = DiagFolders{dir_.path(), dir_.path()};
    reader_.emplace(o);
  }

  // Declared before reader_, so it is destroyed after it: the diagnostics folders outlast the
  // reader that was given them.
  test_support::TempDir dir_;
  std::filesystem::path log_;
  nlohmann::json truth_;
  std::optional<LogReader> reader_;
};

TEST_P(RealGame, FinalStateMatchesTheRecording) {
  auto s = reader_->replay_file();
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->friendly_name, truth_["friendly_player"]["name"]);
  EXPECT_EQ(s->hero, truth_["friendly_hero"]["name"]);
  EXPECT_EQ(s->leaderboard_place, truth_["final_leaderboard_place"].get<int64_t>());
  EXPECT_EQ(s->tavern_tier, truth_["final_tech_level"].get<int64_t>());
  EXPECT_EQ(s->health, truth_["final_hero_health"]["effective"].get<int64_t>());
  EXPECT_EQ(s->_meta.game_over, truth_["reached_final_gameover"].get<bool>());
  // Compared as a list of names, so the order of the minions and any duplicates must match too.
  std::vector<std::string> board;
  for (const auto& e : s->board) board.push_back(e.name);
  EXPECT_EQ(board, truth_["final_board"].get<std::vector<std::string>>());
  EXPECT_TRUE(s->is_battlegrounds);
  EXPECT_GE(s->all_player_tiers.size(), 8u) << "every player of the lobby";
}

TEST_P(RealGame, EveryRecruitTurnShowsItsTierGoldTurnAndPhase) {
  // Snapshots taken at the last line before each recruit turn's combat, like the truth's.
  std::map<int64_t, MatchSnapshot> before_turn;  // game TURN about to be set -> snapshot
  std::map<int64_t, std::vector<std::string>> open_choices;  // choice id -> offered names
  reader_->replay_lines(log_, [&](std::string_view line) {
    if (auto t = line_match::tag_change_simple(line);
        t && t->entity == "GameEntity" && t->tag == "TURN") {
      // The snapshot is filed under the value the line is about to set, so the entry for 6
      // describes turn 5. If the same TURN is logged again, the later snapshot replaces the
      // earlier one.
      if (auto v = common::read_int(t->value)) {
        if (auto s = reader_->replayed_snapshot()) before_turn.insert_or_assign(*v, *s);
      }
    }
    if (line.find("GameState.SendChoices() - id=") != std::string_view::npos) {
      auto s = reader_->replayed_snapshot();
      size_t at = line.find("id=") + 3;
      auto id = line_match::leading_number(line.substr(at));
      if (s && id && s->discover_event.status == "active") {
        // Names are appended, so the comparison below holds only if each choice id is captured
        // from a single line.
        for (const auto& c : s->discover_event.choices) open_choices[*id].push_back(c.name);
      }
    }
  });
  auto final_state = reader_->replayed_snapshot();
  ASSERT_TRUE(final_state.has_value());
  int checked = 0;
  for (const auto& turn : truth_["turns"]) {
    int64_t g = turn["turn"];
    std::string taken = turn["taken"];
    const MatchSnapshot* s = nullptr;
    if (taken.starts_with("last state before TURN=")) {
      // For turn 5 the truth says "last state before TURN=6", hence the lookup under g + 1. A turn
      // with any other wording is checked against the state at the end of the log.
      auto it = before_turn.find(g + 1);
      ASSERT_NE(it, before_turn.end()) << "turn " << g;
      s = &it->second;
    } else {
      s = &*final_state;
    }
    EXPECT_EQ(s->tavern_tier, turn["tech_level"].get<int64_t>()) << "turn " << g;
    EXPECT_EQ(s->gold, turn["gold"].get<int64_t>()) << "turn " << g;
    // The log counts more turns than the player sees: game turn 1 gives 1, 3 gives 2 and 5 gives
    // (5 + 1) / 2 = 3.
    EXPECT_EQ(s->turn, (g + 1) / 2) << "turn " << g;
    EXPECT_EQ(s->phase, "recruit") << "turn " << g;
    ++checked;
  }
  // Without this, a truth file with an empty turn list would pass with nothing compared.
  EXPECT_GT(checked, 0);
  // Every discover offered to the friendly player shows while it is open.
  for (const auto& c : truth_["choices"]) {
    if (c["type"] != "GENERAL") continue;
    // A choice that was never captured gets an empty list from operator[], so it shows up as a
    // mismatch with its id.
    EXPECT_EQ(open_choices[c["id"].get<int64_t>()],
              c["offered_names"].get<std::vector<std::string>>())
        << "choice " << c["id"];
  }
}

// With no logs found, the single name "none" keeps one instance registered; when the folder is
// absent, SetUp skips it before using the name.
INSTANTIATE_TEST_SUITE_P(Games, RealGame,
                         ::testing::ValuesIn(games().empty() ? std::vector<std::string>{"none"}
                                                             : games()));

}  // namespace
}  // namespace hs_log_reader
