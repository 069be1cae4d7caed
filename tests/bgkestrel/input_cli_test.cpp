// Hostile input on the command line: names that are not UTF-8, input files that are devices,
// folders or huge, out-of-range iterations, logs without a game, unknown card names. Every
// case prints a document or one clear line; none aborts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "bgkestrel/arg_checks.h"
#include "common/json_read.h"
#include "run_command.h"
#include "support/test_support.h"

namespace {

using test::Run;
using test_support::utf8;
using Args = std::vector<std::string>;

// The run with standard error in `out`: what these cases check is the one line there, and a
// case whose document would be needed is not one of them.
Run err_of(const Args& args, const test_support::RunOptions& o = {}) {
  auto r = test::run_bgkestrel(args, o);
  return Run{r.status, r.err, {}};
}

size_t lines(const std::string& text) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

const std::string kReplacement = "\xEF\xBF\xBD";

TEST(InputCli, NamesThatAreNotUtf8AreRepairedInEverySubcommand) {
  // The repair keeps what is valid and puts one replacement per bad sequence.
  EXPECT_EQ(bgkestrel::repaired_name("Scally\xffwag\xc3"),
            "Scally" + kReplacement + "wag" + kReplacement);
#ifndef _WIN32
  // A stray byte, a cut-short character and a lone continuation byte. (Windows hands a program
  // its arguments as UTF-16, so such bytes cannot reach it there.)
  const std::string bad = "Scally\xffwag\xc3";
  const std::string bad_pair = "Scallywag|Wrath\x80Weaver";
  const Args cases[] = {
      {"comps", "--board", bad_pair, "--shop", bad},
      {"odds", "--card", bad},
      {"trinkets", "--trinkets", bad},
      {"hero-pick", "--heroes", bad, "--tribes", bad},
      {"discover", "--choices", bad_pair, "--comp", bad},
      {"simulate", "--friendly", bad_pair, "--enemy", bad, "--iterations", "5", "--seed", "1"},
      {"analyze", "--board", bad, "--enemy", bad_pair, "--seed", "1"},
      {"guide", "--board", bad},
      {"protect", "--board", bad, "--hero", bad},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args[0]);
    auto r = test::run_bgkestrel(args);
    ASSERT_EQ(r.status, 0);
    auto doc = nlohmann::json::parse(r.out, nullptr, false);
    EXPECT_FALSE(doc.is_discarded());
  }
  auto r = test::run_bgkestrel({"odds", "--card", bad});
  EXPECT_NE(r.out.find("[Target: Scally" + kReplacement + "wag" + kReplacement + "]"),
            std::string::npos)
      << r.out;
#endif
}

TEST(InputCli, StateFilesThatAreNotSmallRegularFilesAreRefused) {
  test_support::TempDir dir;
  // A regular file one byte past the limit, written sparse so the test stays cheap.
  auto huge = dir / "huge.json";
  { std::ofstream out(huge, std::ios::binary); }
  std::filesystem::resize_file(huge, common::kMaxInputFileBytes + 1);
  struct Case {
    std::string state;
    std::string says;
  };
  const std::vector<Case> cases = {
#ifndef _WIN32
      {"/dev/zero", "cannot read state file: /dev/zero is not a regular file"},
#endif
      {utf8(dir.path()), "cannot read state file: " + utf8(dir.path()) + " is a directory"},
      {utf8(huge), "cannot read state file: " + utf8(huge) + " is larger than 16 MB"},
      {utf8(dir / "missing.json"),
       "cannot read state file: " + utf8(dir / "missing.json") + " is missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    auto r = err_of({"comps", "--state", c.state});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "bgkestrel: " + c.says + "\n");
  }
  // A state whose names are not UTF-8 is refused whole, with exit 2.
  test_support::write_file(dir / "bad.json", "{\"board\": [\"Scally\xffwag\"]}");
  auto bad = err_of({"comps", "--state", utf8(dir / "bad.json")});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.out,
            "bgkestrel: the state is not valid UTF-8 JSON: " + utf8(dir / "bad.json") + "\n");
  auto piped = err_of({"comps", "--state", "-"}, {.input = std::string(17000000, '\0')});
  EXPECT_EQ(piped.status, 2);
  EXPECT_EQ(piped.out,
            "bgkestrel: cannot read the state from standard input: it is larger than 16 MB\n");
}

TEST(InputCli, IterationsOutsideTheRangeSayWhatTheRangeIs) {
  const std::string digits300(300, '9');
  for (const std::string& n :
       {std::string("0"), std::string("-5"), std::string("ten"), std::string("2.5"), digits300}) {
    SCOPED_TRACE(n);
    auto r =
        err_of({"simulate", "--friendly", "Scallywag", "--enemy", "Scallywag", "--iterations", n});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(lines(r.out), 1u) << r.out;
    EXPECT_NE(r.out.find("must be a whole number from 1 to 10000000"), std::string::npos) << r.out;
    EXPECT_LT(r.out.size(), 160u) << "the refused value is shortened";
  }
  // Above the maximum the count is capped with one line (checked on the option itself, since
  // ten million combats take a while).
  CLI::App app;
  int iterations = 0;
  app.add_option("--iterations", iterations)->transform(bgkestrel::iterations_range());
  testing::internal::CaptureStderr();
  app.parse(std::vector<std::string>{"2147483647", "--iterations"});
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(iterations, 10000000);
  EXPECT_EQ(said,
            "bgkestrel: --iterations 2147483647 is above the maximum of 10000000; running "
            "10000000\n");
  app.parse(std::vector<std::string>{"10000000", "--iterations"});
  EXPECT_EQ(iterations, 10000000);
}

TEST(InputCli, LogsWithoutAGameAndFoldersAreNamedAsSuch) {
  test_support::TempDir dir;
  const std::string no_game = utf8(test_support::fixture("no_battlegrounds_game.log"));
  const std::string folder = utf8(dir.path());
  struct Case {
    Args args;
    std::string says;
  };
  const std::vector<Case> cases = {
      {{"replay", no_game}, "no Battlegrounds game in " + no_game},
      {{"replay", no_game, "--each-turn"}, "no Battlegrounds game in " + no_game},
      {{"state", "--replay", no_game}, "no Battlegrounds game in " + no_game},
      {{"state", "--replay", no_game, "--each-turn"}, "no Battlegrounds game in " + no_game},
      {{"replay", folder}, folder + " is a directory, not a log file"},
      {{"state", "--replay", folder}, folder + " is a directory, not a log file"},
#ifndef _WIN32
      {{"replay", "/dev/null"}, "/dev/null is not a regular file"},
#endif
      {{"replay", folder + "/missing.log"}, "no such log file: " + folder + "/missing.log"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    auto r = test::run_bgkestrel(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out + r.err, "bgkestrel: " + c.says + "\n");
  }
}

TEST(InputCli, UnknownCardNamesWarnOncePerNameWithTheClosestKnownName) {
  auto r = err_of({"simulate", "--friendly", "Scallywagg|Scallywagg|Scallywag", "--enemy",
                   "wrath weaver", "--iterations", "5", "--seed", "3"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "bgkestrel: unknown card 'Scallywagg' (closest known: 'Scallywag'); it plays with "
            "default stats and no effect\n"
            "bgkestrel: unknown card 'wrath weaver' (closest known: 'Wrath Weaver'); it plays "
            "with default stats and no effect\n");
  struct Case {
    Args args;
    std::string says;  // the one expected line
  };
  const Case cases[] = {
      {{"comps", "--board", "Wrath Weaver|Brann Bronzebeardd"},
       "unknown card 'Brann Bronzebeardd' (closest known: 'Brann Bronzebeard')"},
      {{"odds", "--card", "Scalywag"}, "unknown card 'Scalywag' (closest known: 'Scallywag')"},
      {{"analyze", "--board", "Scallywag", "--enemy", "Imp Gang Bos", "--seed", "1"},
       "unknown card 'Imp Gang Bos' (closest known: 'Imp Gang Boss')"},
      {{"discover", "--choices", "Scallywag|Wrath Weavr"},
       "unknown card 'Wrath Weavr' (closest known: 'Wrath Weaver')"},
      {{"guide", "--board", "Wrath Weaver|Titus Rivendar"},
       "unknown card 'Titus Rivendar' (closest known: 'Titus Rivendare')"},
      {{"hero-pick", "--heroes", "Sir Finley Mrrgglton|Patchwrk"},
       "unknown hero 'Patchwrk' (closest known: 'Patchwerk')"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    auto e = err_of(c.args);
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(lines(e.out), 1u) << e.out;
    EXPECT_EQ(e.out.rfind("bgkestrel: " + c.says + "; ", 0), 0u) << e.out;
  }
  // Known names, exactly as the card data spells them, give no line.
  EXPECT_EQ(err_of({"comps", "--board", "Wrath Weaver|Scallywag"}).out, "");
}

TEST(InputCli, ClosestNameIgnoresCaseAndKeepsTheFirstOfEqualCandidates) {
  using bgkestrel::closest_name;
  const std::vector<std::string> known = {"Scallywag", "Wrath Weaver", "Imp", "Imp Mama"};
  EXPECT_EQ(closest_name("scallywag", known), "Scallywag");
  EXPECT_EQ(closest_name("Wrath Weavr", known), "Wrath Weaver");
  EXPECT_EQ(closest_name("Imx", known), "Imp");
  EXPECT_EQ(closest_name("anything", {}), "");
}

}  // namespace
