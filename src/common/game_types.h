// The game types that are Battlegrounds games: the name the log prints for each
// ("GameType=GT_BATTLEGROUNDS_DUO"), the number the game's GAMETYPE tag gives it, and whether it
// is played in Duos. Every other game type is not a Battlegrounds game.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace common {

// The modes a Battlegrounds game is played in, as snapshots, scoring states and `--mode` name
// them.
inline constexpr std::string_view kSoloMode = "solo";
inline constexpr std::string_view kDuosMode = "duos";

struct GameType {
  std::string_view name;
  int number;
  bool duos;
};

inline constexpr std::array<GameType, 6> kBattlegroundsGameTypes{{
    {"GT_BATTLEGROUNDS", 23, false},
    {"GT_BATTLEGROUNDS_FRIENDLY", 24, false},
    {"GT_BATTLEGROUNDS_AI_VS_AI", 35, false},
    {"GT_BATTLEGROUNDS_PLAYER_VS_AI", 36, false},
    {"GT_BATTLEGROUNDS_DUO", 37, true},
    {"GT_BATTLEGROUNDS_DUO_FRIENDLY", 38, true},
}};

// The Battlegrounds game type of that log name or tag number; null for any other game.
constexpr const GameType* find_game_type(std::string_view name) {
  for (const auto& g : kBattlegroundsGameTypes) {
    if (g.name == name) return &g;
  }
  return nullptr;
}
constexpr const GameType* find_game_type(int64_t number) {
  for (const auto& g : kBattlegroundsGameTypes) {
    if (g.number == number) return &g;
  }
  return nullptr;
}

// The mode of a game by its tag number: Duos for the Duos game types, else solo (also for a
// game whose type is unknown).
constexpr std::string_view mode_of_game_type(int64_t number) {
  const GameType* g = find_game_type(number);
  return g && g->duos ? kDuosMode : kSoloMode;
}

}  // namespace common
