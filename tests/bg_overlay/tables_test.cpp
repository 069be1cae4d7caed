// The overlay's data tables: the four-place search, the win-impact and name-to-tribes readers,
// the bundled files' shapes, and the sample boards' cards against the card data.
#include "bg_overlay/tables.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "bg_overlay/compiled_cards.h"
#include "overlay_fixture.h"

namespace bg_overlay {
namespace {

using test_support::TempDir;
using test_support::write_file;

// The three roots are separate subfolders of one temporary folder, and nothing is created here, so
// a table exists only where a test writes it.
common::Folders folders_in(const TempDir& dir) {
  common::Folders f;
  f.resource = dir / "res";
  f.working = dir / "work";
  f.fallback = dir / "fallback";
  return f;
}

// Each step leaves the earlier copies in place and adds one nearer the front of the search, so
// every expectation also shows which place wins. The order from first to last is resource/data,
// resource, working, fallback/data.
TEST(Tables, SharedSearchTakesTheFirstCopyThatIsAMap) {
  // Given copies appearing one by one, from the last place of the search to the first.
  TempDir dir;
  auto f = folders_in(dir);
  testing::internal::CaptureStdout();
  // With no copy in any place the answer is an empty map, not null and not an exception, so
  // callers can look members up without a special case.
  EXPECT_EQ(_load_named_db(f, "x.json"), Json::object());
  write_file(dir / "fallback" / "data" / "x.json", R"({"from": "fallback/data"})");
  EXPECT_EQ(_load_named_db(f, "x.json")["from"], "fallback/data");
  // The working folder is searched too, as the composition engine and the simulator do.
  write_file(dir / "work" / "x.json", R"({"from": "working"})");
  EXPECT_EQ(_load_named_db(f, "x.json")["from"], "working");
  // A copy of the wrong shape or not JSON is passed over, with a line naming it.
  write_file(dir / "res" / "data" / "x.json", R"(["any", "shape"])");
  EXPECT_EQ(_load_named_db(f, "x.json")["from"], "working");
  // Two unusable copies now stand before the working folder's, and one call has to pass over both.
  write_file(dir / "res" / "x.json", "{broken");
  EXPECT_EQ(_load_named_db(f, "x.json")["from"], "working");
  std::string out = testing::internal::GetCapturedStdout();
  // The line names the skipped file and also the copy used in its place. A copy that silently lost
  // its turn would otherwise be hard to notice.
  EXPECT_NE(
      out.find("x.json: " + (dir / "res" / "data" / "x.json").string() +
               ": not a JSON object; reading " + (dir / "work" / "x.json").string() + " instead\n"),
      std::string::npos)
      << out;
  // Only the start of this line is fixed; what follows the reason is left unchecked.
  EXPECT_NE(out.find("x.json: " + (dir / "res" / "x.json").string() + ": not valid JSON"),
            std::string::npos)
      << out;
}

TEST(Tables, WinImpactsReadNumbersAndNumericText) {
  TempDir dir;
  auto path = dir / "audit" / "meta_minions.json";
  // Six entries give three results: 0.3 and 2 are numbers, and " -1.5 " is read as -1.5 in spite
  // of its spaces. "lots" is not numeric, D has no win_impact and E is not a map, so each of these
  // is left out and not entered as 0.
  write_file(path, R"({"minions": {"A": {"win_impact": 0.3}, "B": {"win_impact": " -1.5 "},
                       "C": {"win_impact": "lots"}, "D": {"other": 1}, "E": 7,
                       "F": {"win_impact": 2, "note": "x"}}})");
  auto t = _load_win_impacts(path, "minions", false);
  EXPECT_EQ(t, (std::unordered_map<std::string, double>{{"A", 0.3}, {"B", -1.5}, {"F", 2}}));
  // A section the file does not have reads as an empty table.
  EXPECT_TRUE(_load_win_impacts(path, "spells", false).empty());
  // A top level that is a list gives an empty table too, without throwing.
  write_file(path, R"([1, 2])");
  EXPECT_TRUE(_load_win_impacts(path, "minions", false).empty());
}

TEST(Tables, MissingOrBrokenMinionTableIsReported) {
  TempDir dir;
  common::Folders f = folders_in(dir);
  testing::internal::CaptureStdout();
  EXPECT_TRUE(_load_meta_minions(f).empty());
  std::string missing = testing::internal::GetCapturedStdout();
  // The whole text is compared, so the path must be the one under the resource folder's audit
  // directory, and the line must also say how the shop grid ranks without the table.
  EXPECT_EQ(missing, "[bg_overlay] meta_minions.json not found at " +
                         (dir / "res" / "audit" / "meta_minions.json").string() +
                         "; shop grid will rank within-tier by shop order.\n");
  write_file(dir / "res" / "audit" / "meta_minions.json", "{nope");
  testing::internal::CaptureStdout();
  EXPECT_TRUE(_load_meta_minions(f).empty());
  // Searching backwards from position 0 and expecting 0 is a "starts with" test; the error detail
  // after the prefix is free to vary.
  EXPECT_EQ(testing::internal::GetCapturedStdout().rfind(
                "[bg_overlay] failed to load meta_minions.json: ", 0),
            0u);
  // A missing spell table gives an empty result like the minion table does, but it prints nothing.
  testing::internal::CaptureStdout();
  EXPECT_TRUE(_load_meta_spells(f).empty());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(Tables, NameToTribesFromTheCardTruth) {
  // Six records leave two names. B has an empty tribes list, so its single tribe is used. C has
  // neither member and gets no entry, the record with an empty name is dropped, and the bare
  // string is skipped. The second A replaces the first whole: Beast and Demon are not merged with
  // Pirate.
  Json truth = Json::parse(R"({"cards": [
      {"name": "A", "tribes": ["Beast", "", "Demon"]},
      {"name": "B", "tribes": [], "tribe": "Mech"},
      {"name": "C"},
      {"name": "", "tribe": "Naga"},
      "not a record",
      {"name": "A", "tribe": "Pirate"}]})");
  auto t = _name_to_tribes_from(truth);
  EXPECT_EQ(t.size(), 2u);
  EXPECT_EQ(t["A"], std::vector<std::string>{"Pirate"});  // a later record replaces
  EXPECT_EQ(t["B"], std::vector<std::string>{"Mech"});
  EXPECT_TRUE(_name_to_tribes_from(Json::array()).empty());
}

TEST(Tables, BundledFilesHaveTheMembersTheirReadersTake) {
  const OverlayTables& t = test::real_knowledge().tables;
  // These are lower bounds, so entries can be added freely, while a file or reader that loses most
  // of its entries fails here.
  EXPECT_GE(t.meta_minions.size(), 30u);
  EXPECT_GE(t.meta_spells.size(), 3u);
  // The tables are joined by card name alone, so a spelling that differs between the files breaks
  // the link. Each spell with an impact must have its text and cost in the tavern spell table.
  for (const auto& [name, wi] : t.meta_spells) {
    EXPECT_FALSE(t.meta_minions.count(name)) << name << " would count as a minion";
    const Json& rec = t.tavern_spell_db[name];
    EXPECT_TRUE(rec["text"].is_string()) << name;
    EXPECT_TRUE(rec["cost"].is_number()) << name;
  }
  const auto& cards = test::real_knowledge().engine.cards.card_db;
  // The same join for minions, this time against the engine's card records.
  for (const auto& [name, wi] : t.meta_minions) {
    EXPECT_TRUE(cards.count(name)) << name << " has no card record";
  }
  for (const auto& [name, rec] : t.buddy_db.items()) EXPECT_TRUE(rec["text"].is_string()) << name;
  EXPECT_TRUE(t.shop_prob_db.contains("copies_per_card"));
  EXPECT_FALSE(t.name_to_tribes.empty());
}

// Sample-board cards the card data does not list yet; their records are handed to the card
// data's owner. Any other missing name is a misspelling.
const std::set<std::string> kAwaitingCardData = {"Junkbot",
                                                 "Savannah Highmane",
                                                 "Mama Bear",
                                                 "Goldgrubber",
                                                 "Murozond",
                                                 "Razorgore the Untamed",
                                                 "Nomi, Kitchen Nightmare",
                                                 "Glowing Cinder",
                                                 "Felhorn",
                                                 "Deck Swabbie",
                                                 "Hooktusk",
                                                 "Briny Bootlegger",
                                                 "Ozumat",
                                                 "Mordresh Fire Eye",
                                                 "Briarback Drummer"};

TEST(Tables, SampleBoardCardsAreKnownOrAwaited) {
  std::set<std::string> names;
  std::ifstream in(test_support::source_dir() / "data" / "bg_card_data.json");
  // A record without a name, or with one that is not text, throws here and fails the test. So does
  // a file that cannot be read, since parsing an empty stream throws.
  for (const auto& r : nlohmann::json::parse(in)) names.insert(r.at("name").get<std::string>());
  auto compiled = compiled_card_names();
  // The count is exact, so a change to the cards the sample boards name has to be matched here.
  EXPECT_EQ(compiled.size(), 40u);
  for (const auto& card : compiled) {
    // Awaited names are skipped and not required to be absent, so a card whose record has arrived
    // does not fail the test while it is still in the list.
    if (kAwaitingCardData.count(card)) continue;
    EXPECT_TRUE(names.count(card)) << card << " is named by a sample board but has no record";
  }
}

}  // namespace
}  // namespace bg_overlay
