// The hand-written line matchers against the regular expressions they stand for, with RE2 as
// the oracle, over crafted lines, real game lines and seeded mutations of them.
#include "hs_log_reader/line_match.h"

#include <gtest/gtest.h>
#if BGK_HAVE_RE2
#include <re2/re2.h>
#endif

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace hs_log_reader::line_match {
namespace {

#if BGK_HAVE_RE2

// The classes spelled out, so RE2 and the matchers agree on ASCII white space.
#define S_ "[\\t\\n\\v\\f\\r ]"
// These are macros so that they join with the neighbouring string literals at compile time. The
// vertical tab is listed because RE2's own \s leaves it out.
#define NS "[^\\t\\n\\v\\f\\r ]"
// The bracketed descriptor shared by the update and full patterns, with six groups. The name is
// lazy but may hold spaces and brackets: it ends at the first " id=" from which all the rest
// matches. In "A id=x id=5 zone=..." the name is therefore "A id=x", because "x" is not a number.
const char* kDescriptor =
    "entityName=(.+?) id=(\\d+) zone=(\\w+) zonePos=(\\d+) cardId=(" NS "+) player=(\\d+)\\]";

// Byte semantics (Latin-1), as the matchers see bytes; lines reaching them are valid UTF-8 anyway.
RE2::Options bytes() {
  // In RE2's default UTF-8 mode a dot takes a whole character, and a mutation can cut a multi-byte
  // character in half, so the two sides would differ on such lines.
  RE2::Options o;
  o.set_encoding(RE2::Options::EncodingLatin1);
  return o;
}

// All but indent may match anywhere in a line, so a matcher has to try later occurrences when an
// earlier one fails.
struct Oracle {
  RE2 create{"FULL_ENTITY - Creating ID=(\\d+) CardID=(" NS "+)", bytes()};
  RE2 update{std::string("FULL_ENTITY - Updating \\[") + kDescriptor + " CardID=(" NS "+)",
             bytes()};
  RE2 full{std::string("TAG_CHANGE Entity=\\[") + kDescriptor + " tag=(" NS "+) value=(" NS "+)",
           bytes()};
  // No group can span white space, so a bracketed descriptor with its inner spaces does not match
  // this form.
  RE2 simple{"TAG_CHANGE Entity=(" NS "+) tag=(" NS "+) value=(" NS "+)", bytes()};
  RE2 game_type{"DebugPrintGame\\(\\)" S_ "*-" S_ "*GameType=(GT_" NS "+)", bytes()};
  // At least one leading white space character is required, and exactly one space between tag and
  // value.
  RE2 indent{"^" S_ "+tag=(" NS "+) value=(" NS "+)", bytes()};
};

const Oracle& oracle() {
  // The patterns are compiled once, on first use, and serve all the thousands of lines checked.
  static const Oracle o;
  return o;
}

// Numbers past 18 digits are refused by the matchers on purpose; such lines are left out.
bool has_huge_number(const std::string& s) {
  size_t run = 0;
  for (char c : s) {
    // The run starts again at each character that is not a digit. Eighteen digits always fit in
    // int64_t, whose maximum has nineteen, so std::stoll below cannot overflow on a line that
    // passes.
    run = (c >= '0' && c <= '9') ? run + 1 : 0;
    if (run > 18) return true;
  }
  return false;
}

// Comparing as text avoids mixing integer types, and both sides lose leading zeros: an id mutated
// to "012" compares as 12.
std::string num(int64_t v) { return std::to_string(v); }

// Every line goes through all six matchers whatever its form, so a matcher that accepts another
// form's line is caught too. A failed ASSERT leaves only this function; a caller that wants to
// stop must ask HasFatalFailure().
void check_line(const std::string& line) {
  if (has_huge_number(line)) return;
  const Oracle& o = oracle();
  {
    std::string id, cid;
    bool want = RE2::PartialMatch(line, o.create, &id, &cid);
    auto got = full_entity_create(line);
    // Agreement on whether there is a match is asserted first, because got is dereferenced as soon
    // as the oracle matched.
    ASSERT_EQ(got.has_value(), want) << "create: " << line;
    if (want) {
      EXPECT_EQ(num(got->id), num(std::stoll(id))) << line;
      EXPECT_EQ(got->card_id, cid) << line;
    }
  }
  {
    std::string name, id, zone, zpos, dcid, pid, cid;
    // There are two card ids here: dcid is the one inside the brackets and cid the one after them.
    // They can differ, so each is compared with its own field.
    bool want = RE2::PartialMatch(line, o.update, &name, &id, &zone, &zpos, &dcid, &pid, &cid);
    auto got = full_entity_update(line);
    ASSERT_EQ(got.has_value(), want) << "update: " << line;
    if (want) {
      EXPECT_EQ(got->d.name, name) << line;
      EXPECT_EQ(num(got->d.id), num(std::stoll(id))) << line;
      EXPECT_EQ(got->d.zone, zone) << line;
      EXPECT_EQ(num(got->d.zone_pos), num(std::stoll(zpos))) << line;
      EXPECT_EQ(got->d.card_id, dcid) << line;
      EXPECT_EQ(num(got->d.player), num(std::stoll(pid))) << line;
      EXPECT_EQ(got->card_id, cid) << line;
    }
  }
  {
    std::string name, id, zone, zpos, cid, pid, tag, val;
    bool want = RE2::PartialMatch(line, o.full, &name, &id, &zone, &zpos, &cid, &pid, &tag, &val);
    auto got = tag_change_full(line);
    ASSERT_EQ(got.has_value(), want) << "full: " << line;
    if (want) {
      EXPECT_EQ(got->d.name, name) << line;
      EXPECT_EQ(num(got->d.id), num(std::stoll(id))) << line;
      EXPECT_EQ(got->d.zone, zone) << line;
      EXPECT_EQ(got->d.card_id, cid) << line;
      EXPECT_EQ(got->tag, tag) << line;
      EXPECT_EQ(got->value, val) << line;
    }
  }
  {
    std::string entity, tag, val;
    bool want = RE2::PartialMatch(line, o.simple, &entity, &tag, &val);
    auto got = tag_change_simple(line);
    ASSERT_EQ(got.has_value(), want) << "simple: " << line;
    if (want) {
      EXPECT_EQ(got->entity, entity) << line;
      EXPECT_EQ(got->tag, tag) << line;
      EXPECT_EQ(got->value, val) << line;
    }
  }
  {
    std::string gt;
    // The value ends at white space, so "GameType=GT_X FormatType=FT_WILD" gives "GT_X". A bare
    // "GT_" is no match, since at least one more character is needed.
    bool want = RE2::PartialMatch(line, o.game_type, &gt);
    auto got = debug_game_type(line);
    ASSERT_EQ(got.has_value(), want) << "game type: " << line;
    if (want) {
      EXPECT_EQ(*got, gt) << line;
    }
  }
  {
    std::string tag, val;
    // Text after the value is ignored: "value=PLAY extra" still gives PLAY.
    bool want = RE2::PartialMatch(line, o.indent, &tag, &val);
    auto got = indent_tag(line);
    ASSERT_EQ(got.has_value(), want) << "indent: " << line;
    if (want) {
      EXPECT_EQ(got->tag, tag) << line;
      EXPECT_EQ(got->value, val) << line;
    }
  }
}

// Good lines stand beside near misses. In the third entry the first "Creating ID=" has no digits,
// so the match must come from the second one, with id 3 and card Y. An empty entityName or cardId
// must give no match, because those groups need at least one character.
const std::vector<std::string> kCrafted = {
    "D 16:43:40.9630204 GameState.DebugPrintPower() - FULL_ENTITY - Creating ID=27 "
    "CardID=TB_BaconShop_HERO_PH",
    "FULL_ENTITY - Creating ID=27 CardID=",
    "FULL_ENTITY - Creating ID= CardID=X FULL_ENTITY - Creating ID=3 CardID=Y",
    "FULL_ENTITY - Updating [entityName=Rat Pack id=12 zone=HAND zonePos=2 cardId=CFM_316 "
    "player=7] CardID=CFM_316",
    "TAG_CHANGE Entity=[entityName=UNKNOWN ENTITY [cardType=INVALID] id=57 zone=SETASIDE zonePos=0 "
    "cardId=BG29_813e player=2] tag=ZONE value=PLAY ",
    "TAG_CHANGE Entity=[entityName=A id=1 zone=PLAY zonePos=0 cardId= player=2] tag=ZONE "
    "value=PLAY",
    "TAG_CHANGE Entity=[entityName=A id=x id=5 zone=PLAY zonePos=1 cardId=C player=2] tag=T "
    "value=V",
    "TAG_CHANGE Entity=[entityName= id=5 zone=PLAY zonePos=1 cardId=C player=2] tag=T value=V",
    "TAG_CHANGE Entity=[entityName=A id=5 zone=PLAY zonePos=1 cardId=C player=2] tag=T value=V DEF "
    "CHANGE",
    "TAG_CHANGE Entity=GameEntity tag=TURN value=5 ",
    "TAG_CHANGE Entity=莉莉安·辛恩 tag=TURN value=1",
    "TAG_CHANGE Entity=GameEntity tag=TURN value=",
    "TAG_CHANGE Entity=GameEntity\ttag=TURN value=5",
    "GameState.DebugPrintGame() - GameType=GT_BATTLEGROUNDS",
    "GameState.DebugPrintGame()-GameType=GT_",
    "GameState.DebugPrintGame()  -  GameType=GT_X FormatType=FT_WILD",
    "    tag=ZONE value=PLAY",
    "\t tag=ZONE value=PLAY extra",
    "tag=ZONE value=PLAY",
    "  tag=ZONE  value=PLAY",
};

TEST(LineMatch, AgreesWithTheRegularExpressionsOnCraftedLines) {
  for (const auto& l : kCrafted) check_line(l);
}

std::vector<std::string> sample_lines() {
  std::vector<std::string> lines = kCrafted;
  std::vector<std::filesystem::path> files = {test_support::source_dir() / "data/demo/Power.log"};
  // The real logs are optional; without them the crafted lines and the demo log still run.
  if (auto real = test_support::real_fixtures_dir()) {
    for (const auto& e : std::filesystem::directory_iterator(*real)) {
      if (e.path().extension() == ".log") files.push_back(e.path());
    }
  }
  for (const auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      // Binary mode keeps the carriage return of Windows line ends, which would otherwise stay on
      // as trailing white space.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
  }
  return lines;
}

TEST(LineMatch, AgreesWithTheRegularExpressionsOnRealAndMutatedLines) {
  auto lines = sample_lines();
  for (const auto& l : lines) check_line(l);
  // Seeded mutations around the pieces the matchers look for.
  std::mt19937 rng(20261220);
  // The pieces are the marks the matchers search for, plus digits that lengthen numbers and
  // brackets that end a descriptor early or late.
  const std::vector<std::string> pieces = {" ",       "[",    "]",      "=", "1",
                                           "0",       " id=", " zone=", "x", " tag=",
                                           " value=", "]",    "\t",     "_", "CardID="};
  for (int round = 0; round < 20000; ++round) {
    std::string s = lines[rng() % lines.size()];
    int edits = 1 + static_cast<int>(rng() % 3);
    for (int k = 0; k < edits && !s.empty(); ++k) {
      // The position may equal the length, which allows an insertion at the very end. The erase
      // branch skips that position because there is nothing left to remove.
      size_t at = rng() % (s.size() + 1);
      if (rng() % 2) {
        s.insert(at, pieces[rng() % pieces.size()]);
      } else if (at < s.size()) {
        s.erase(at, 1 + rng() % 4);
      }
    }
    check_line(s);
    // Stop at the first disagreement about a match, so that one faulty matcher does not fill the
    // output with thousands of failures.
    if (HasFatalFailure()) return;
  }
}

#else
// No RE2 for this compiler (MinGW): the comparison needs its oracle.
TEST(LineMatch, AgreesWithTheRegularExpressionsOnCraftedLines) { GTEST_SKIP() << "no RE2"; }
TEST(LineMatch, AgreesWithTheRegularExpressionsOnRealAndMutatedLines) { GTEST_SKIP() << "no RE2"; }
#endif

// Only one space after the dash belongs to the prefix. The nine spaces in the first line therefore
// leave eight in the body, and indent_tag needs at least one of them. Without a prefix the printer
// is empty and the body is the whole line.
TEST(LineMatch, SplitsTheGamePrefixFromTheText) {
  auto p =
      split_prefix("D 16:43:40.9630204 GameState.DebugPrintPower() -         tag=ZONE value=PLAY");
  EXPECT_EQ(p.printer, "GameState.DebugPrintPower()");
  EXPECT_EQ(p.body, "        tag=ZONE value=PLAY");
  auto bare = split_prefix("    tag=ZONE value=PLAY");
  EXPECT_EQ(bare.printer, "");
  EXPECT_EQ(bare.body, "    tag=ZONE value=PLAY");
  auto other = split_prefix("D 16:43:40.9 PowerTaskList.DebugPrintPower() - BLOCK_END");
  EXPECT_EQ(other.printer, "PowerTaskList.DebugPrintPower()");
  EXPECT_EQ(other.body, "BLOCK_END");
}

}  // namespace
}  // namespace hs_log_reader::line_match
