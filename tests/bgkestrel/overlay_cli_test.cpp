// The overlay's command lines as a user runs them: `state --replay` and `--headless`.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "run_command.h"
#include "support/test_support.h"

namespace {

using test::Run;

Run run(std::vector<std::string> args) { return test::run_bgkestrel(std::move(args)); }

std::string fixture() { return test_support::utf8(test_support::fixture("two_turns.log")); }

TEST(BgkestrelState, PrintsTheFinalOverlayState) {
  auto r = run({"state", "--replay", fixture()});
  ASSERT_EQ(r.status, 0);
  auto j = nlohmann::ordered_json::parse(r.out);
  EXPECT_EQ(j.begin().key(), "meta");
  EXPECT_EQ(j["meta"]["turn"], 2);
  EXPECT_EQ(j["meta"]["hero"], "Sir Finley Mrrgglton");
  EXPECT_EQ(j["shop_grid"].size(), 8u);
  EXPECT_EQ(j["hero_brain"]["reason"], "between games");
}

TEST(BgkestrelState, EachTurnGivesOneStatePerCommittedTurn) {
  auto r = run({"state", "--replay", fixture(), "--each-turn"});
  ASSERT_EQ(r.status, 0);
  auto j = nlohmann::json::parse(r.out);
  ASSERT_EQ(j.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(j[i]["meta"]["turn"], i + 1);
    EXPECT_EQ(j[i]["meta"]["phase"], "recruit");
    EXPECT_EQ(j[i]["board"].size(), static_cast<size_t>(i + 1));
  }
}

TEST(BgkestrelState, UsageErrorsExitWithStatusTwo) {
  EXPECT_EQ(run({"state"}).status, 2);
  EXPECT_EQ(run({"state", "--replay", "/no/such.log"}).status, 2);
}

#ifndef _WIN32
// The program runs in the background while the test makes the game's folders, so a POSIX shell
// drives it.
TEST(BgkestrelHeadless, StartedBeforeTheGameItWaitsThenFollowsTheLog) {
  // Given a log folder with no session yet: the program keeps running, says where it looks,
  // and follows the game's log once it appears. Each step waits on the program's output.
  test_support::TempDir dir;
  const std::string logs = (dir / "Logs").string();
  const std::string session = logs + "/Hearthstone_2026_01_01_00_00_00";
  const std::string out = (dir / "out.txt").string();
  const std::string script = "mkdir -p " + logs + "; " + test::bin("bgkestrel") +
                             " --headless --log " + logs + " > " + out +
                             " 2>&1 & pid=$!; "
                             "for i in $(seq 400); do grep -q 'waiting for the game' " +
                             out +
                             " && break; sleep 0.05; done; "
                             "mkdir -p " +
                             session + " && cp " + fixture() + " " + session + "/Power.log; " +
                             "for i in $(seq 400); do grep -q '^\\[diag\\] turn=2 ' " + out +
                             " && break; sleep 0.05; done; "
                             "kill -INT $pid; wait $pid; echo \"status=$?\"; cat " +
                             out;
  test_support::write_file(dir / "run.sh", script);
  auto r = test_support::run_program({"/bin/bash", (dir / "run.sh").string()});
  EXPECT_NE(r.out.find("status=0"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("[overlay] reader start result: {\"ok\":true}"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("[hs_log_reader] waiting for the game: no Power.log yet; looking in " +
                       logs + " every 2 s"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("[hs_log_reader] found " + session + "/Power.log"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("[diag] turn=2 "), std::string::npos) << r.out;
}
#endif

// Given no display at all: the windows cannot open, which is said, with the way out. (GTK keeps
// what its failed start allocated; the leak checker is not asked about GTK's memory.)
TEST(BgkestrelWindows, WithoutADisplayTheProgramSaysWhyAndEnds) {
  test_support::RunOptions o;
  o.env = {{"DISPLAY", std::nullopt},
           {"WAYLAND_DISPLAY", std::nullopt},
           {"ASAN_OPTIONS", "detect_leaks=0"}};
  auto r = test::run_bgkestrel({}, o);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("ERROR: ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("GTK 3 with WebKitGTK 4.1"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
  EXPECT_EQ((r.out + r.err).find("BG KESTREL OVERLAY"), std::string::npos) << r.out;
}

}  // namespace

#ifdef BGK_HAVE_SERVER
TEST(BgkestrelServe, RefusedSetupsExitWithStatusTwoAndSayWhy) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  const Case cases[] = {
      {{"--serve", "--bind", "0.0.0.0"}, "127.0.0.1 only; refusing to listen on 0.0.0.0"},
      {{"--serve", "--bind", "192.168.0.2", "--port", "8080"}, "refusing to listen on 192.168.0.2"},
      {{"--serve", "--headless"}, "--headless and --serve exclude each other"},
      {{"--serve", "--port", "70000"}, "not in range"},
  };
  for (const auto& c : cases) {
    auto r = test::run_bgkestrel(c.args);
    const std::string all = r.out + r.err;
    const std::string args = c.args.back();
    EXPECT_EQ(r.status, 2) << args << "\n" << all;
    EXPECT_NE(all.find(c.says), std::string::npos) << args << "\n" << all;
    EXPECT_EQ(all.find("http://"), std::string::npos) << args;
  }
}
#else
TEST(BgkestrelServe, ABuildWithoutTheBrowserModeSaysSoAndExitsTwo) {
  auto r = test::run_bgkestrel({"--serve"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "bgkestrel: this build has no browser mode (cpp-httplib was not found)\n");
  EXPECT_EQ(r.out.find("http://"), std::string::npos);
}
#endif
