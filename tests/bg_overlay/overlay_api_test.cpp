// The bridge's host methods, their answers and effects, and single pump cycles driven by hand.
#include "bg_overlay/overlay_api.h"

#include <gtest/gtest.h>

#include "api_fakes.h"
#include "bg_overlay/config.h"
#include "bg_overlay/state.h"

namespace bg_overlay {
namespace {

using test::Bridge;
using test_support::read_file;

// Calls the bridge's methods as a page would and checks three things: the JSON answer, the
// configuration file in a temporary folder, and the scripts that a fake toolkit recorded for each
// window. Snapshots come from a fake source whose next value a test sets before it calls
// pump_once, which builds a state, stores it for get_state and pushes it to the windows. Tests
// that start a working reader turn the pump thread off, so each cycle happens exactly when asked
// and script counts are exact.
const char* const kForce = "window._forceRender && window._forceRender()";

// With the pump thread off, start_reader only takes hold of the source; no state appears until the
// test calls pump_once.
Bridge manual() {
  return Bridge([](ApiOptions& o) { o.run_pump_thread = false; });
}

TEST(Bridge, ConfigMethodsSaveTheFile) {
  Bridge b;
  EXPECT_EQ(b.api->get_config()["preset"], "solo");
  EXPECT_EQ(b.api->set_preset("duos"), Json({{"ok", true}, {"preset", "duos"}}));
  EXPECT_EQ(nlohmann::json::parse(read_file(b.dir / "overlay_config.json"))["preset"], "duos");
  // set_config replaces the whole configuration instead of merging into it: after the call the
  // defaults are gone and just these two members remain, in memory and in the file.
  Json replacement{{"preset", "custom"}, {"extra", {{"x", 1}}}};
  EXPECT_EQ(b.api->set_config(replacement), Json({{"ok", true}}));
  EXPECT_EQ(b.api->get_config(), replacement);
  // Compared as raw text, so the layout written to disk is checked along with the values.
  EXPECT_EQ(read_file(b.dir / "overlay_config.json"), config_text(replacement));
}

TEST(Bridge, CompLockAndTribeSetClearAndRerender) {
  Bridge b;
  auto w1 = b.window("BG Kestrel Left");
  auto w2 = b.window("BG Kestrel Right");
  // The window opened first is the one that fails, so the scripts counted for w2 show that one bad
  // window does not end the broadcast.
  b.toolkit.fail_scripts(w1);
  EXPECT_EQ(b.api->set_comp_lock("Beast Scaling"),
            Json({{"ok", true}, {"locked", "Beast Scaling"}}));
  EXPECT_EQ(b.api->get_comp_lock(), "Beast Scaling");
  // The lock has to reach the context the states are built from, not just the getter's answer.
  EXPECT_EQ(b.world.ctx->user.comp_lock(), "Beast Scaling");
  // An empty string clears the lock, and the answer reports it as null; the tribe below is cleared
  // with null itself.
  EXPECT_EQ(b.api->set_comp_lock(""), Json({{"ok", true}, {"locked", nullptr}}));
  EXPECT_TRUE(b.api->get_comp_lock().is_null());
  EXPECT_EQ(b.api->set_selected_tribe("Naga"), Json({{"ok", true}, {"selected_tribe", "Naga"}}));
  EXPECT_EQ(b.api->get_selected_tribe(), "Naga");
  EXPECT_EQ(b.api->set_selected_tribe(nullptr), Json({{"ok", true}, {"selected_tribe", nullptr}}));
  // The failing window is skipped; the other got every re-render.
  EXPECT_EQ(b.toolkit.record(w2).scripts, std::vector<std::string>(4, kForce));
  EXPECT_TRUE(b.toolkit.record(w1).scripts.empty());
}

TEST(Bridge, SaveModulesPerSideUnderTheLaunchLock) {
  Bridge b = manual();
  auto w = b.window("BG Kestrel TopLeft");
  // An array is refused before anything is broadcast, hence the empty script list.
  EXPECT_EQ(b.api->save_modules_per_side(Json::array({"a"})),
            Json({{"ok", false}, {"error", "expected {left, right}"}}));
  EXPECT_TRUE(b.toolkit.record(w).scripts.empty());
  // Without a state only the configuration is broadcast.
  EXPECT_EQ(b.api->save_modules_per_side(Json{{"left", {"x", "y"}}, {"right", {"z"}}}),
            Json({{"ok", true}}));
  // The lists sent by the page do not survive: x, y and z are replaced by one fixed module per
  // side. Parsing with the unordered JSON type keeps member order out of the comparison.
  nlohmann::json saved = nlohmann::json::parse(read_file(b.dir / "overlay_config.json"));
  EXPECT_EQ(saved["modules_per_side"],
            nlohmann::json({{"left", {"board_strength"}}, {"right", {"tier_up"}}}));
  auto scripts = b.toolkit.record(w).scripts;
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(scripts[0], config_broadcast_script(b.api->get_config()));
  // A search that may match only at position 0 is a prefix test. It pins the guards around the
  // callback and the spaces after colons and commas.
  EXPECT_EQ(scripts[0].rfind("window.bgkestrel && window.bgkestrel.onConfigChanged && "
                             "window.bgkestrel.onConfigChanged({\"version\": \"1.0.0\", ",
                             0),
            0u);
  // With a state, the state is pushed again after the broadcast.
  b.api->start_reader();
  b.source->next = Json{{"board", Json::array()}, {"shop", Json::array()}, {"turn", 1}};
  ASSERT_TRUE(b.api->pump_once());
  // The right side is missing here, and the broadcast still goes out.
  b.api->save_modules_per_side(Json{{"left", Json::array()}});
  scripts = b.toolkit.record(w).scripts;
  // Script 0 is the first broadcast, 1 the push from pump_once, 2 the second broadcast and 3 the
  // repeated state. Script 3 equals script 1 because no cycle ran in between.
  ASSERT_EQ(scripts.size(), 4u);
  EXPECT_EQ(scripts[2], config_broadcast_script(b.api->get_config()));
  EXPECT_EQ(scripts[3], scripts[1]);
  EXPECT_EQ(scripts[3], state_push_script(b.api->get_state()));
}

TEST(Bridge, CustomSetupKeepsFiveSlotsAndClears) {
  Bridge b;
  auto w = b.window("BG Kestrel TopLeft");
  // Seven entries are cut to the first five. The null in third place is an empty slot and keeps
  // its position, so d and e do not move up; the absent right side is stored as an empty list.
  Json seven = Json::array({"a", "b", nullptr, "d", "e", "f", "g"});
  EXPECT_EQ(b.api->save_custom_setup(Json{{"left", seven}}), Json({{"ok", true}}));
  EXPECT_EQ(b.api->get_config()["custom_setup"],
            Json({{"left", {"a", "b", nullptr, "d", "e"}}, {"right", Json::array()}}));
  EXPECT_EQ(b.api->save_custom_setup("nope")["error"], "expected {left, right}");
  EXPECT_TRUE(b.toolkit.record(w).scripts.empty());  // no broadcast, no push
  EXPECT_EQ(b.api->clear_custom_setup(), Json({{"ok", true}}));
  EXPECT_FALSE(b.api->get_config().contains("custom_setup"));
  EXPECT_FALSE(
      nlohmann::json::parse(read_file(b.dir / "overlay_config.json")).contains("custom_setup"));
}

TEST(Bridge, ClearWithoutCustomSetupDoesNotWrite) {
  Bridge b;
  auto path = b.dir / "overlay_config.json";
  // The sentinel differs from the configuration in memory, so any save would overwrite it and show
  // up in the comparison.
  test_support::write_file(path, "{\"sentinel\": true}");
  EXPECT_EQ(b.api->clear_custom_setup(), Json({{"ok", true}}));
  EXPECT_EQ(read_file(path), "{\"sentinel\": true}");
}

TEST(Bridge, FailedSavesAnswerOrFailTheCall) {
  Bridge b;
  std::filesystem::remove(b.dir / "overlay_config.json");
  std::filesystem::create_directory(b.dir / "overlay_config.json");  // cannot be replaced
  // This method catches the failed save and answers with an error that names the file.
  Json answer = b.api->save_custom_setup(Json{{"left", {"a"}}});
  EXPECT_EQ(answer["ok"], false);
  EXPECT_NE(answer["error"].get<std::string>().find("overlay_config.json"), std::string::npos);
  // set_preset lets the same failure escape as an exception, and call turns it into an ok=false
  // answer. Code that bypasses call must therefore handle the exception itself.
  EXPECT_THROW(b.api->set_preset("duos"), std::runtime_error);
  EXPECT_EQ(b.api->call("set_preset", Json::array({"duos"}))["ok"], false);
}

TEST(Bridge, StartReaderOnceAndItsFailure) {
  Bridge b = manual();
  EXPECT_EQ(b.api->start_reader(), Json({{"ok", true}}));
  // The refusal comes before the source is touched, so its start count stays at 1.
  EXPECT_EQ(b.api->start_reader(), Json({{"ok", false}, {"error", "reader already running"}}));
  EXPECT_EQ(b.source->started, 1);
  // Even when stopping the source fails, the answer is ok and the reader is let go; otherwise the
  // bridge would go on holding a dead reader.
  b.source->fail_stop = true;
  EXPECT_EQ(b.api->stop_reader(), Json({{"ok", true}}));
  EXPECT_EQ(b.source->stopped, 1);
  EXPECT_FALSE(b.api->reader_held());

  // A factory that throws becomes an answer with the message and a traceback, and no reader is
  // left held.
  Bridge none([](ApiOptions& o) {
    o.make_reader = []() -> std::unique_ptr<SnapshotSource> {
      throw std::runtime_error("Could not find Power.log.");
    };
  });
  Json failed = none.api->start_reader();
  EXPECT_EQ(failed["ok"], false);
  EXPECT_EQ(failed["error"], "Could not find Power.log.");
  EXPECT_NE(failed["traceback"].get<std::string>().find("Could not find Power.log."),
            std::string::npos);
  EXPECT_FALSE(none.api->reader_held());
}

TEST(Bridge, GetStateBeforeAndAfterAPumpCycle) {
  Bridge b = manual();
  // Two different errors are told apart: no cycle has produced a state yet, or a cycle ran but the
  // reader had no snapshot to give.
  EXPECT_EQ(b.api->get_state(), Json({{"meta", Json::object()}, {"error", "no state yet"}}));
  EXPECT_TRUE(b.api->pump_once());  // no reader: nothing happens
  EXPECT_EQ(b.api->get_state()["error"], "no state yet");
  b.api->start_reader();
  EXPECT_TRUE(b.api->pump_once());
  EXPECT_EQ(b.api->get_state(), Json({{"meta", Json::object()}, {"error", "no snapshot yet"}}));
}

TEST(Bridge, NoSnapshotStateSaysWhatTheReaderWaitsFor) {
  Bridge b = manual();
  auto w = b.window("BG Kestrel TopLeft");
  b.api->start_reader();
  // The fake source reports a folder and a note on log.config, which must appear in the state
  // under looking_in and log_config.
  b.source->waiting = waiting_member("/games/Logs", "log.config is missing");
  ASSERT_TRUE(b.api->pump_once());
  const std::string expected =
      R"({"meta":{},"error":"no snapshot yet","waiting":{"message":"waiting for the game",)"
      R"("looking_in":"/games/Logs","log_config":"log.config is missing"}})";
  // Comparing the dump also fixes the order of the members.
  EXPECT_EQ(b.api->get_state().dump(), expected);
  EXPECT_EQ(b.toolkit.record(w).scripts.back(), state_push_script(b.api->get_state()));

  // Once a log is followed the member is gone, and the state is as it always was.
  b.source->waiting = Json();
  ASSERT_TRUE(b.api->pump_once());
  EXPECT_EQ(b.api->get_state().dump(), R"({"meta":{},"error":"no snapshot yet"})");
  // A state built from a snapshot never carries it.
  b.source->waiting = waiting_member("/games/Logs", "");
  // Both a waiting report and a snapshot are set now, and the snapshot wins.
  b.source->next = Json{{"turn", 2}, {"board", Json::array()}, {"shop", Json::array()}};
  ASSERT_TRUE(b.api->pump_once());
  EXPECT_FALSE(b.api->get_state().contains("waiting"));
  EXPECT_EQ(b.api->get_state()["meta"]["turn"], 2);
}

TEST(Bridge, FailingCycleKeepsTheLastGoodState) {
  bool fail = false;
  Bridge b([&](ApiOptions& o) {
    o.run_pump_thread = false;
    // The build step is wrapped so the test can make it throw on demand; the flag is captured by
    // reference and flipped between cycles.
    o.build = [&](const OverlayContext& c, const std::optional<hs_log_reader::MatchSnapshot>& s) {
      if (fail) throw std::runtime_error("malformed snapshot member");
      return build_state(c, s);
    };
  });
  auto w = b.window("BG Kestrel TopLeft");
  b.api->start_reader();
  b.source->next = Json{{"turn", 3}, {"board", Json::array()}, {"shop", Json::array()}};
  ASSERT_TRUE(b.api->pump_once());
  Json good = b.api->get_state();
  EXPECT_EQ(good["meta"]["turn"], 3);
  fail = true;
  // The turn changes too, so a state stored in spite of the failure would differ from the good
  // one.
  b.source->next["turn"] = 4;
  testing::internal::CaptureStdout();
  // The exception stays inside pump_once: it returns false and prints one line, and get_state
  // keeps answering with turn 3.
  EXPECT_FALSE(b.api->pump_once());
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("pump error: ", 0), 0u) << out;
  EXPECT_NE(out.find("malformed snapshot member"), std::string::npos);
  EXPECT_EQ(b.api->get_state(), good);
  EXPECT_EQ(b.toolkit.record(w).scripts.size(), 1u);  // the failed cycle pushed nothing
}

TEST(Bridge, PushRunsTheSameTextInEveryWindowSkippingFailures) {
  Bridge b = manual();
  auto a = b.window("BG Kestrel TopLeft");
  auto bad = b.window("BG Kestrel Left");
  auto c = b.window("BG Kestrel Settings");
  // A hidden window is not a failing one: it still receives the push, so its page is current when
  // shown.
  b.toolkit.hide(c);
  b.toolkit.fail_scripts(bad);
  Json state{{"meta", {{"hero", "Sir Finley \xE2\x80\x94 Jr"}}}, {"list", {1, 2}}};
  b.api->_push_to_js(state);
  std::string expected =
      "window.bgkestrel && window.bgkestrel.onState && window.bgkestrel.onState("
      "{\"meta\": {\"hero\": \"Sir Finley \\u2014 Jr\"}, \"list\": [1, 2]});";
  EXPECT_EQ(b.toolkit.record(a).scripts, std::vector<std::string>{expected});
  EXPECT_EQ(b.toolkit.record(c).scripts, std::vector<std::string>{expected});
  EXPECT_TRUE(b.toolkit.record(bad).scripts.empty());
}

TEST(Bridge, DiagLinePrintedOnEveryChangeOfTurn) {
  Bridge b = manual();
  b.api->start_reader();
  // Runs one cycle and returns just what that cycle printed, so an empty string means no line.
  auto cycle = [&](Json snapshot) {
    b.source->next = std::move(snapshot);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(b.api->pump_once());
    return testing::internal::GetCapturedStdout();
  };
  EXPECT_EQ(cycle(Json()), "");  // no turn from the start: no line
  Json snap{{"turn", 2},
            {"phase", "recruit"},
            {"hero", "A Hero With A Very Long Name"},
            {"board", {"X", "Y"}},
            {"shop", {"Z"}},
            {"gold", 3},
            {"tavern_tier", 2},
            {"health", 25},
            {"armor_confirmed", true},
            {"leaderboard_place", 4}};
  // The turn goes from none to 2, which prints the line. The hero's name is cut to its first 18
  // characters, and the lists are written with single quotes.
  EXPECT_EQ(cycle(snap),
            "[diag] turn=2 phase=recruit hero=A Hero With A Very best_comp='Trigger Abuse' "
            "locked=False board=2 shop=1 board_grades=['fill', 'fill'] shop_grades=['fill'] | "
            "place=4 hp=25 gold=3 tier=2\n");
  // The same turn again prints nothing.
  EXPECT_EQ(cycle(snap), "");
  // Losing the snapshot is a change as well, from 2 to none, so a line appears with a placeholder
  // for each missing value.
  EXPECT_EQ(cycle(Json()),
            "[diag] turn=None phase=None hero=? best_comp=- locked=None board=0 "
            "shop=0 board_grades=[] shop_grades=[] | place=None hp=None "
            "gold=None tier=None\n");
}

TEST(Bridge, CallDispatchesByName) {
  Bridge b;
  // Arguments arrive as an array and are handed over by position.
  EXPECT_EQ(b.api->call("set_comp_lock", Json::array({"Naga Scaling"}))["locked"], "Naga Scaling");
  EXPECT_EQ(b.api->call("get_comp_lock", Json::array()), "Naga Scaling");
  // An unknown name gives an error answer instead of an exception.
  EXPECT_EQ(b.api->call("no_such_method", Json::array()),
            Json({{"ok", false}, {"error", "unknown method: no_such_method"}}));
  // Null is accepted in place of an empty argument list.
  EXPECT_EQ(b.api->call("get_state", nullptr)["error"], "no state yet");
}

}  // namespace
}  // namespace bg_overlay
