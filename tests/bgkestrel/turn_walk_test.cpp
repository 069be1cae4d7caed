// The per-turn replay over games that do not start at their beginning: a game the client rejoins
// mid-match (its CREATE_GAME block holds the whole current state) and the first recruit turn of
// a fresh game, whose next opponent is announced only in the game's creation block.
#include "bgkestrel/turn_walk.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "common/text.h"
#include "hs_log_reader/line_match.h"
#include "hs_log_reader/log_reader.h"
#include "support/test_support.h"

namespace {

namespace hs = hs_log_reader;
using Json = nlohmann::ordered_json;

// Replays game logs turn by turn and checks the JSON snapshot taken for each turn. Two tests
// compare small fixture logs with fixed values. The parameterised test makes its own rejoin from a
// recorded game: it parses up to a cut, prints the registry's state as a creation block, appends
// the remaining lines, then replays both logs and compares them by turn. The reference data is
// loaded on first use and shared by all the replays.
std::shared_ptr<const hs::ReferenceData> reference() {
  static auto ref = std::make_shared<const hs::ReferenceData>(hs::ReferenceData::load(
      common::Folders{test_support::source_dir(), test_support::source_dir(), std::nullopt}));
  return ref;
}

// The snapshots of `replay --each-turn` over a log.
std::vector<Json> each_turn(const std::filesystem::path& log, const test_support::TempDir& dir) {
  // The log is read from its start, and diagnostics go to the test's temporary folder.
  hs::LogReaderOptions o;
  o.path = log;
  o.places = hs::LogPlaces{};
  o.start_at_end = false;
  o.reference = reference();
  o.diag = hs::DiagFolders{dir.path(), dir.path()};
  hs::LogReader reader(o);
  std::vector<Json> out;
  // The callback may find no snapshot, in which case that turn adds nothing to the result.
  bgkestrel::replay_each_turn(reader, log.string(), [&] {
    if (auto s = reader.replayed_snapshot()) out.push_back(s->to_json());
  });
  return out;
}

// ordered_json iterates in insertion order, so comparing these lists checks the order of the
// players too.
std::vector<std::string> keys(const Json& map) {
  std::vector<std::string> out;
  for (const auto& [k, v] : map.items()) out.push_back(k);
  return out;
}

TEST(TurnWalk, ARejoinedGameShowsTheTurnItWasRejoinedInWithNamedHeroes) {
  test_support::TempDir dir;
  auto turns = each_turn(test_support::fixture("rejoin.log"), dir);
  ASSERT_EQ(turns.size(), 2u) << "the turn the client rejoined in, and the next";
  const Json& t = turns[0];
  EXPECT_EQ(t["turn"], 3);
  EXPECT_EQ(t["phase"], "recruit");
  EXPECT_EQ(t["tavern_tier"], 2);
  EXPECT_EQ(t["gold"], 1) << "the creation block's gold, less what was spent since";
  EXPECT_EQ(t["health"], 26);
  ASSERT_TRUE(t["enemy_info"].is_object());
  EXPECT_EQ(t["enemy_info"]["name"], "A. F. Kay");
  EXPECT_EQ(t["enemy_info"]["player_id"], 5);
  EXPECT_EQ(t["enemy_info"]["tavern_tier"], 3);
  EXPECT_EQ(keys(t["all_player_tiers"]),
            (std::vector<std::string>{"Tester#1", "A. F. Kay", "Lord Jaraxxus"}));
  EXPECT_EQ(t["all_player_tiers"]["A. F. Kay"], 3);
  EXPECT_EQ(keys(t["all_player_hps"]), keys(t["all_player_tiers"]));
  EXPECT_EQ(t["all_player_hps"]["A. F. Kay"], 23);
  EXPECT_EQ(turns[1]["turn"], 4);
  EXPECT_EQ(turns[1]["gold"], 6);
}

TEST(TurnWalk, TheFirstRecruitTurnKnowsItsOpponentFromTheCreationBlock) {
  test_support::TempDir dir;
  auto turns = each_turn(test_support::fixture("first_opponent.log"), dir);
  ASSERT_EQ(turns.size(), 1u);
  EXPECT_EQ(turns[0]["turn"], 1);
  // The id is text here, unlike the numeric player_id inside enemy_info.
  EXPECT_EQ(turns[0]["_meta"]["next_opp_pid"], "5");
  ASSERT_TRUE(turns[0]["enemy_info"].is_object());
  EXPECT_EQ(turns[0]["enemy_info"]["name"], "A. F. Kay");
  EXPECT_EQ(turns[0]["enemy_info"]["health"], 30);
}

// ---- A rejoin made from a real game ----------------------------------------------------------

std::vector<std::string> read_lines(const std::filesystem::path& p) {
  // Binary mode stops Windows from translating line ends, so the carriage return is removed by
  // hand and the lines are the same on every platform.
  std::ifstream in(p, std::ios::binary);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(std::move(line));
  }
  return out;
}

// The client's creation block for a game it rejoins: the game entity, the players and every
// entity with all their tags as they stand, each entity in a bare FULL_ENTITY line.
std::string rejoin_block(const hs::EntityRegistry& r, const std::string& game_type_line) {
  const std::string P = "D 12:00:00.0000000 GameState.DebugPrintPower() - ";
  const std::string G = "D 12:00:00.0000000 GameState.DebugPrintGame() - ";
  std::string out = P + "CREATE_GAME\r\n";
  auto tag_lines = [&](const std::vector<std::pair<std::string, std::string>>& tags,
                       const std::string& indent) {
    for (const auto& [k, v] : tags) {
      out += P;
      out += indent;
      out += "tag=";
      out += k;
      out += " value=";
      out += v;
      out += "\r\n";
    }
  };
  // The registry keys tags by id, but log lines carry names, so the ids are translated back.
  auto tags_of = [&](const hs::TagMap& t) {
    std::vector<std::pair<std::string, std::string>> v;
    for (const auto& [id, value] : t.items()) v.emplace_back(r.tag_names.name(id), value);
    return v;
  };
  // Replaces the value where the tag is already listed and appends it otherwise, so a tag is not
  // printed twice with different values. With TURN=1 in the list, overlaying TURN=9 leaves a
  // single TURN=9.
  auto overlay = [](std::vector<std::pair<std::string, std::string>>& tags, const std::string& k,
                    const std::string& v) {
    for (auto& kv : tags) {
      if (kv.first == k) {
        kv.second = v;
        return;
      }
    }
    tags.emplace_back(k, v);
  };
  // The game entity: the one whose tags the game set as GameEntity.
  int64_t game_eid = 0;
  for (const auto& e : r.entities()) {
    if (e.tags.value(r.tag_names.find("CARDTYPE")) == "GAME") game_eid = e.id;
  }
  out += P + "    GameEntity EntityID=" + std::to_string(game_eid) + "\r\n";
  auto game = tags_of(r.get_entity_by_id(game_eid)->tags);
  // Values in game_tags win over those stored on the entity itself.
  for (const auto& [k, v] : tags_of(r.game_tags)) overlay(game, k, v);
  tag_lines(game, "        ");
  for (const auto& [eid, pid] : r.player_entity_pids) {
    out += P + "    Player EntityID=" + std::to_string(eid) + " PlayerID=" + std::to_string(pid) +
           " GameAccountId=[hi=0 lo=0]\r\n";
    auto tags = tags_of(r.get_entity_by_id(eid)->tags);
    // Player tags can also sit in a row found by player name, and those win over the entity's own.
    // A player with no known name or no row keeps just the entity's tags.
    if (auto n = r.player_names_by_id.find(pid); n != r.player_names_by_id.end()) {
      if (const hs::TagMap* row = r.player_row(n->second)) {
        for (const auto& [k, v] : tags_of(*row)) overlay(tags, k, v);
      }
    }
    tag_lines(tags, "        ");
  }
  for (const auto& e : r.entities()) {
    // The game and player entities were written above; a second entry here would create them
    // twice.
    if (e.id == game_eid || r.player_entity_pids.contains(e.id)) continue;
    out += P + "FULL_ENTITY - Creating ID=" + std::to_string(e.id) +
           " CardID=" + e.card_id.value_or("") + "\r\n";
    auto tags = tags_of(e.tags);
    // Zone, controller and position are also held as fields of the entity. Where a field is set it
    // overrides the tag, so the block shows the current place.
    if (e.zone) overlay(tags, "ZONE", *e.zone);
    if (e.player) overlay(tags, "CONTROLLER", std::to_string(*e.player));
    if (e.zone_pos) overlay(tags, "ZONE_POSITION", std::to_string(*e.zone_pos));
    tag_lines(tags, "    ");
  }
  // The names follow the block in DebugPrintGame lines, as the Player lines above carry only ids.
  out += game_type_line + "\r\n";
  for (const auto& [pid, name] : r.player_names_by_id) {
    out += G;
    out += "PlayerID=";
    out += std::to_string(pid);
    out += ", PlayerName=";
    out += name;
    out += "\r\n";
  }
  return out;
}

std::vector<std::string> real_games() {
  std::vector<std::string> out;
  if (auto dir = test_support::real_fixtures_dir()) {
    for (const auto& e : std::filesystem::directory_iterator(*dir)) {
      std::string n = e.path().filename().string();
      // Drops the four characters of ".log", so "game1.log" gives "game1"; the test adds the
      // ending again.
      if (n.ends_with(".log")) out.push_back(n.substr(0, n.size() - 4));
    }
  }
  // Directory iteration has no defined order, and sorting keeps the order of the tests stable.
  std::sort(out.begin(), out.end());
  // Without a fixtures folder the single name "none" still instantiates the suite, and that one
  // test then skips itself.
  return out.empty() ? std::vector<std::string>{"none"} : out;
}

class RealRejoin : public ::testing::TestWithParam<std::string> {};

// The real game cut in the main action of its middle recruit turn and rejoined there: from the
// rejoin on, every turn shows what the uninterrupted game showed.
TEST_P(RealRejoin, EveryTurnAfterTheRejoinShowsWhatTheWholeGameShowed) {
  auto dir = test_support::real_fixtures_dir();
  if (!dir) GTEST_SKIP() << "reference games not present";
  std::filesystem::path log = *dir / (GetParam() + ".log");
  auto lines = read_lines(log);
  test_support::TempDir tmp;
  auto whole = each_turn(log, tmp);
  ASSERT_GE(whole.size(), 3u);
  // With at least three snapshots the middle one has a turn on either side: of 3 it is index 1, of
  // 10 index 5. The raw turn is taken because that is the number the log's TURN tag carries.
  int64_t cut_turn = whole[whole.size() / 2]["_meta"]["game_turn_raw"];

  // Parse up to the cut, then write the rejoin: its creation block and the rest of the game.
  hs::EntityRegistry r;
  hs::PowerLogParser parser(r);
  std::string game_type_line;
  size_t cut = 0;
  bool in_turn = false;
  // The loop stops once cut is set, after the cut line itself has been parsed, so the registry
  // holds the state just behind that line.
  for (size_t i = 0; i < lines.size() && cut == 0; ++i) {
    parser.parse_line(lines[i]);
    std::string_view l = lines[i];
    if (l.find("DebugPrintGame() - GameType=") != std::string_view::npos) game_type_line = lines[i];
    // The space after the number keeps turn 1 from matching "value=13 ".
    if (l.find("TAG_CHANGE Entity=GameEntity tag=TURN value=" + std::to_string(cut_turn) + " ") !=
        std::string_view::npos) {
      in_turn = true;
    }
    // Storing i + 1 makes the tail begin right after the last parsed line, so none is repeated or
    // lost. It also leaves 0 free to mean that no cut was found.
    if (in_turn && l.find("tag=STEP value=MAIN_ACTION") != std::string_view::npos) cut = i + 1;
  }
  ASSERT_GT(cut, 0u);
  std::string text = rejoin_block(r, game_type_line);
  for (size_t i = cut; i < lines.size(); ++i) text += lines[i] + "\r\n";
  auto rejoin_log = tmp.path() / "rejoin.log";
  test_support::write_file(rejoin_log, text);
  auto rejoined = each_turn(rejoin_log, tmp);

  // Holds pointers into whole, which must not be changed or destroyed while the map is in use.
  std::map<int64_t, const Json*> by_turn;
  for (const auto& t : whole) by_turn[t["turn"].get<int64_t>()] = &t;
  std::vector<int64_t> expected_turns, shown_turns;
  for (const auto& [turn, s] : by_turn) {
    // The cut turn itself is expected too, since the rejoin happens inside it.
    if ((*s)["_meta"]["game_turn_raw"].get<int64_t>() >= cut_turn) expected_turns.push_back(turn);
  }
  for (const auto& t : rejoined) shown_turns.push_back(t["turn"]);
  EXPECT_EQ(shown_turns, expected_turns);
  for (const auto& t : rejoined) {
    auto it = by_turn.find(t["turn"].get<int64_t>());
    // A turn unknown to the whole game has already failed the list comparison above; skipping it
    // avoids dereferencing end().
    if (it == by_turn.end()) continue;
    const Json& w = *it->second;
    // Only these members are compared, so a difference elsewhere in the snapshot does not fail the
    // test.
    for (const char* m : {"phase", "tavern_tier", "gold", "health", "board", "enemy_info",
                          "all_player_tiers", "all_player_hps"}) {
      EXPECT_EQ(t[m], w[m]) << m << " in turn " << t["turn"];
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Games, RealRejoin, ::testing::ValuesIn(real_games()),
                         [](const auto& info) {
                           std::string n = info.param;
                           for (char& c : n) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "game-1.2" becomes "game_1_2". They must also stay
                             // unique: two logs differing only in punctuation would clash. The
                             // cast is needed because isalnum is undefined for negative char
                             // values.
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return n;
                         });

}  // namespace
