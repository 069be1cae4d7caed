// The boards seen in combat. Once the opponent's hero stands in play for a combat, every block
// that starts takes both boards again, until the combat's first action: its first attack (taken
// at its start), a minion's start-of-combat trigger (likewise), or its first deaths (the boards
// taken before them stay: some logs print no attack blocks). So the boards kept are both boards
// as they entered the combat: the friendly player's and the opponent's, with live stats. The
// watcher keeps the friendly board of the last combat and, per opponent (by player id), the last
// board seen with its tier and turn; the snapshot writes them out. Both are kept for the whole game
// and cleared with it.
//
// Not thread-safe: the parser feeds it and the snapshot reads it under the reader lock.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hs_log_reader/tags.h"

namespace hs_log_reader {

class EntityRegistry;
struct ReferenceData;

// One entity as it stood when the combat began (a copy: the game reuses and moves entities).
struct SeenEntity {
  int64_t id = 0;
  std::optional<std::string> card_id;
  std::optional<std::string> name;
  TagMap tags;
};

struct SeenBoard {
  int64_t player_id = 0;
  int64_t turn = 0;       // the shown (recruit) turn the combat belongs to
  int64_t game_turn = 0;  // the game's TURN value during the combat
  int64_t tier = 1;
  std::optional<SeenEntity> hero;   // the hero fighting with this board
  std::vector<SeenEntity> minions;  // in board order
};

struct CombatBoardLog {
  std::optional<SeenBoard> friendly;       // the friendly board as it entered the last combat
  std::map<int64_t, SeenBoard> opponents;  // the last board seen, by opponent player id
  int64_t captured_game_turn = 0;          // the combat whose boards are held
  bool frozen = false;                     // that combat's first action has started
  int64_t takes = 0;                       // how often boards were taken (for watchers)

  void clear() { *this = CombatBoardLog{}; }
};

// Looks at one BLOCK_START line (its body after the printer prefix) and takes both boards into
// `r.combat_boards` while the combat has not begun.
void watch_combat_block(EntityRegistry& r, std::string_view body);

// A minion of a seen board, with what the forecast needs.
struct BoardMinion {
  std::string name;
  int64_t atk = 0, hp = 0;
  bool golden = false, divine_shield = false, taunt = false, poisonous = false;
  bool venomous = false, reborn = false, windfury = false;
};

struct OpponentBoard {
  int64_t player_id = 0;
  std::string hero;  // the hero's name, "?" when unknown
  int64_t tier = 1;
  int64_t turn = 0;
  std::vector<BoardMinion> board;
};

struct CombatBoards {
  std::optional<int64_t> friendly_turn;  // the turn of the friendly board, absent: none yet
  std::vector<BoardMinion> friendly;
  std::vector<OpponentBoard> opponents;  // by player id
};

// The seen boards with names resolved.
CombatBoards resolve_combat_boards(const EntityRegistry& r, const ReferenceData& ref);
// The friendly player's resources tag (the gold this turn started with), 0 when unknown.
int64_t friendly_max_gold(const EntityRegistry& r);

nlohmann::ordered_json to_json(const BoardMinion& m);
nlohmann::ordered_json to_json(const OpponentBoard& b);

}  // namespace hs_log_reader
