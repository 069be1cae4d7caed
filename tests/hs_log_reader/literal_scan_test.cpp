// The one-walk literal scan against a plain search for each literal, over crafted lines (at the
// line's start and end, across the scan's 16-byte steps, repeated, cut short) and seeded random
// lines made of the literals' own characters.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "hs_log_reader/line_match.h"

namespace hs_log_reader::line_match {
namespace {

constexpr std::string_view kLiterals[] = {
    "GameState.DebugPrintPower() - CREATE_GAME",
    "DebugPrintGame()",
    "FULL_ENTITY - Creating ID=",
    "FULL_ENTITY - Updating [entityName=",
    "TAG_CHANGE Entity=[entityName=",
    "TAG_CHANGE Entity=",
};

std::vector<size_t> as_list(const LiteralHits& h) {
  return {h.create_game, h.debug_game,      h.full_create,
          h.full_update, h.tag_change_full, h.tag_change};
}

std::vector<size_t> plain_search(std::string_view line) {
  std::vector<size_t> out;
  for (auto lit : kLiterals) out.push_back(line.find(lit));
  return out;
}

void expect_same(const std::string& line) {
  EXPECT_EQ(as_list(find_literals(line)), plain_search(line)) << "line: " << line;
}

TEST(LiteralScan, FindsEachLiteralAtEveryOffset) {
  // Given each literal behind 0 to 40 characters of filler and followed by some text.
  for (auto lit : kLiterals) {
    for (size_t pad = 0; pad <= 40; ++pad) {
      expect_same(std::string(pad, 'x') + std::string(lit));
      expect_same(std::string(pad, 'E') + std::string(lit) + " id=5 zone=PLAY");
      expect_same(std::string(pad, '_') + std::string(lit) + std::string(pad, '('));
    }
  }
}

TEST(LiteralScan, ReportsTheLeftmostOccurrence) {
  // Given lines that hold a literal twice, or one literal inside another.
  expect_same("TAG_CHANGE Entity=x TAG_CHANGE Entity=[entityName=y");
  expect_same("FULL_ENTITY - Updating [entityName=FULL_ENTITY - Creating ID=1 CardID=X");
  expect_same("D 17:04:11.1234567 GameState.DebugPrintPower() - CREATE_GAME CREATE_GAME");
  expect_same("DebugPrintGame()DebugPrintGame()");
}

TEST(LiteralScan, MissesLiteralsCutShort) {
  // Given every prefix of each literal: only the whole literal counts.
  for (auto lit : kLiterals) {
    for (size_t n = 0; n <= lit.size(); ++n) {
      expect_same(std::string(lit.substr(0, n)));
      expect_same("ab" + std::string(lit.substr(0, n)));
    }
  }
}

TEST(LiteralScan, AgreesWithPlainSearchOnRandomLines) {
  // Given random lines made of pieces of the literals and their marks.
  std::mt19937 rng(1234);
  const std::vector<std::string> pieces = {"_",
                                           "(",
                                           ")",
                                           "E",
                                           "L",
                                           "G",
                                           "e",
                                           " ",
                                           "TAG",
                                           "TAG_",
                                           "CHANGE",
                                           " Entity=",
                                           "[entityName=",
                                           "FULL",
                                           "FULL_",
                                           "ENTITY - ",
                                           "Creating ID=",
                                           "Updating ",
                                           "CREATE",
                                           "CREATE_GAME",
                                           "GameState.DebugPrintPower() - ",
                                           "DebugPrint",
                                           "Game()",
                                           "x",
                                           "\xC3\xA9"};
  for (int round = 0; round < 20000; ++round) {
    std::string line;
    int n = static_cast<int>(rng() % 24);
    for (int k = 0; k < n; ++k) line += pieces[rng() % pieces.size()];
    expect_same(line);
  }
  for (auto lit : kLiterals) {
    for (int round = 0; round < 500; ++round) {
      std::string line(rng() % 70, 'a');
      line.insert(rng() % (line.size() + 1), lit);
      if (rng() % 2) line.insert(rng() % (line.size() + 1), kLiterals[rng() % 6]);
      expect_same(line);
    }
  }
}

}  // namespace
}  // namespace hs_log_reader::line_match
