// The pump thread: states pushed every cycle, the reader started once under concurrent page
// loads, and nothing pushed after the stop. Steps are awaited on the toolkit's script count,
// never on the clock.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "api_fakes.h"
#include "hs_log_reader/learned_cards.h"

namespace bg_overlay {
namespace {

using test::Bridge;

Bridge fast() {
  return Bridge([](ApiOptions& o) { o.poll_interval = std::chrono::milliseconds(1); });
}

TEST(PumpThread, PushesEveryCycleAndStopsForGood) {
  Bridge b = fast();
  auto w = b.toolkit.create_window({"BG Kestrel TopLeft", "p.html", 1, 1, 0, 0});
  {
    std::lock_guard l(b.source->mu);
    b.source->next = Json{{"turn", 1}, {"board", Json::array()}, {"shop", Json::array()}};
  }
  testing::internal::CaptureStdout();
  ASSERT_EQ(b.api->start_reader(), Json({{"ok", true}}));
  b.toolkit.wait_for_scripts(w, 3);
  {
    std::lock_guard l(b.source->mu);
    b.source->next["turn"] = 2;
  }
  // Wait until a state of turn 2 has been built.
  for (size_t n = 4;; ++n) {
    b.toolkit.wait_for_scripts(w, n);
    if (b.api->get_state()["meta"]["turn"] == 2) break;
  }
  EXPECT_EQ(b.api->stop_reader(), Json({{"ok", true}}));
  b.api->join_pump();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("[diag] turn=1 "), std::string::npos);
  EXPECT_NE(out.find("[diag] turn=2 "), std::string::npos);
  size_t pushed = b.toolkit.record(w).scripts.size();
  for (const auto& s : b.toolkit.record(w).scripts) {
    EXPECT_EQ(s.rfind("window.bgkestrel && window.bgkestrel.onState && ", 0), 0u);
  }
  // A reader started after the stop gets a pump that ends at once.
  EXPECT_EQ(b.api->start_reader(), Json({{"ok", true}}));
  b.api->join_pump();
  EXPECT_EQ(b.toolkit.record(w).scripts.size(), pushed);
  EXPECT_EQ(b.source->started, 2);
}

TEST(PumpThread, WithoutALogTheReaderStartsAndTheStateShowsItWaiting) {
  // Given the real log reader pointed at a folder with no session in it yet.
  test_support::TempDir logs;
  Bridge b([&](ApiOptions& o) {
    o.poll_interval = std::chrono::milliseconds(1);
    o.make_reader =
        log_reader_factory(logs.path(), std::make_shared<const hs_log_reader::ReferenceData>());
  });
  auto w = b.toolkit.create_window({"BG Kestrel TopLeft", "p.html", 1, 1, 0, 0});
  testing::internal::CaptureStdout();
  ASSERT_EQ(b.api->start_reader(), Json({{"ok", true}}));
  Json state;
  for (size_t n = 1;; ++n) {
    b.toolkit.wait_for_scripts(w, n);
    state = b.api->get_state();
    if (state.contains("waiting")) break;
  }
  b.api->stop_reader();
  b.api->join_pump();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(state["error"], "no snapshot yet");
  EXPECT_EQ(state["waiting"]["message"], "waiting for the game");
  EXPECT_EQ(state["waiting"]["looking_in"], logs.path().string());
  EXPECT_TRUE(state["waiting"]["log_config"].is_string());
  EXPECT_NE(out.find("[hs_log_reader] waiting for the game: no Power.log yet; looking in " +
                     logs.path().string() + " every 2 s"),
            std::string::npos)
      << out;
}

TEST(PumpThread, ConcurrentStartsStartOneReader) {
  Bridge b = fast();
  std::atomic<int> oks{0}, already{0};
  std::vector<std::thread> pages;
  pages.reserve(8);
  for (int i = 0; i < 8; ++i) {
    pages.emplace_back([&] {
      Json a = b.api->start_reader();
      if (a["ok"] == true) ++oks;
      if (a.value("error", "") == "reader already running") ++already;
    });
  }
  for (auto& t : pages) t.join();
  EXPECT_EQ(oks.load(), 1);
  EXPECT_EQ(already.load(), 7);
  EXPECT_EQ(b.source->started, 1);
  b.api->stop_reader();
}

TEST(PumpThread, PageCallsWhilePumping) {
  Bridge b = fast();
  auto w = b.toolkit.create_window({"BG Kestrel Left", "p.html", 1, 1, 0, 0});
  {
    std::lock_guard l(b.source->mu);
    b.source->next = Json{{"turn", 5}, {"board", {"Manasaber"}}, {"shop", {"Manasaber"}}};
  }
  testing::internal::CaptureStdout();
  b.api->start_reader();
  std::thread pages([&] {
    for (int i = 0; i < 50; ++i) {
      b.api->set_comp_lock(i % 2 ? Json("Beast Scaling") : Json(nullptr));
      b.api->set_selected_tribe("Beast");
      b.api->save_modules_per_side(Json{{"left", {"x"}}});
      b.api->get_state();
    }
  });
  pages.join();
  b.toolkit.wait_for_scripts(w, 200);
  b.api->stop_reader();
  b.api->join_pump();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(b.api->get_config()["modules_per_side"]["left"], Json::array({"board_strength"}));
}

}  // namespace
}  // namespace bg_overlay

namespace bg_overlay {
namespace {

TEST(PumpThread, FollowsARealLogThroughTheLogReader) {
  // Given a session folder holding a finished two-turn game, as the game leaves it.
  test_support::TempDir logs;
  auto session = logs / "Hearthstone_2026_01_01_10_00_00";
  test_support::write_file(session / "Power.log",
                           test_support::read_file(test_support::fixture("two_turns.log")));
  test::Bridge b([&](ApiOptions& o) {
    o.poll_interval = std::chrono::milliseconds(5);
    o.make_reader = log_reader_factory(logs.path(), test::real_knowledge().reference);
  });
  auto w = b.toolkit.create_window({"BG Kestrel TopLeft", "p.html", 1, 1, 0, 0});
  testing::internal::CaptureStdout();
  ASSERT_EQ(b.api->start_reader(), Json({{"ok", true}}));
  for (size_t n = 1;; ++n) {
    b.toolkit.wait_for_scripts(w, n);
    Json s = b.api->get_state();
    if (s["meta"].value("turn", Json()) == 2 && s["meta"]["game_over"] == true) break;
  }
  b.api->stop_reader();
  b.api->join_pump();
  std::string out = testing::internal::GetCapturedStdout();
  Json s = b.api->get_state();
  EXPECT_EQ(s["meta"]["hero"], "Sir Finley Mrrgglton");
  EXPECT_EQ(s["board"].size(), 2u);
  EXPECT_NE(out.find("[diag] turn=2 "), std::string::npos) << out;
}

}  // namespace
}  // namespace bg_overlay

namespace bg_overlay {
namespace {

// A minion the shipped data lacks, offered in the tavern of a followed game, is kept in the
// learned cards file at once (its golden copy teaches nothing) and is known at the next start.
TEST(PumpThread, LearnsANewMinionFromTheFollowedLogForTheNextStart) {
  test_support::TempDir logs, player;
  auto session = logs / "Hearthstone_2026_01_01_10_00_00";
  test_support::write_file(session / "Power.log",
                           test_support::read_file(test_support::fixture("learn_new_card.log")));
  const auto learned = player / "learned_cards.json";
  test::Bridge b([&](ApiOptions& o) {
    o.poll_interval = std::chrono::milliseconds(5);
    o.make_reader = log_reader_factory(logs.path(), test::real_knowledge().reference, learned);
  });
  auto w = b.toolkit.create_window({"BG Kestrel TopLeft", "p.html", 1, 1, 0, 0});
  testing::internal::CaptureStdout();
  ASSERT_EQ(b.api->start_reader(), Json({{"ok", true}}));
  for (size_t n = 1; !std::filesystem::exists(learned); ++n) b.toolkit.wait_for_scripts(w, n);
  b.api->stop_reader();
  b.api->join_pump();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("learned Tidepool Newcomer"), std::string::npos) << out;
  hs_log_reader::LearnedCardStore store(learned);
  ASSERT_EQ(store.load(), std::nullopt);
  ASSERT_EQ(store.cards().size(), 1u);
  EXPECT_EQ(store.cards()[0].card_id, "BG99_777");
  auto next = load_subsystems(test::data_folders(), std::nullopt, learned);
  EXPECT_EQ(next->engine.cards.get_card_tier("Tidepool Newcomer"), 3);
  EXPECT_EQ(next->reference->name_to_race.at("Tidepool Newcomer"), "Naga");
}

TEST(PumpThread, ManyPagesCallingAtOnceWhileThePumpRuns) {
  // Given the five windows, a running pump and six page threads calling at the same time,
  // while two more race start_reader against stop_reader.
  test::Bridge b([](ApiOptions& o) { o.poll_interval = std::chrono::milliseconds(1); });
  for (const char* t :
       {"BG Kestrel TopLeft", "BG Kestrel TopRight", kLeftTitle, kRightTitle, kSettingsTitle}) {
    b.window(t);
  }
  {
    std::lock_guard l(b.source->mu);
    b.source->next = Json{{"turn", 3}, {"board", {"Manasaber"}}, {"shop", Json::array()}};
  }
  testing::internal::CaptureStdout();
  ASSERT_EQ(b.api->start_reader(), Json({{"ok", true}}));
  // Wait for the pump's first push before the pages start.
  b.toolkit.wait_for_scripts(b.toolkit.windows().front(), 1);

  constexpr int kRounds = 40;  // even, so every toggle ends where it started
  std::atomic<int> bad_answers{0};
  auto expect_ok = [&](const Json& a) {
    if (a.value("ok", false) != true) ++bad_answers;
  };
  std::vector<std::function<void()>> jobs;
  jobs.emplace_back([&] {
    for (int i = 0; i < kRounds; ++i) {
      expect_ok(b.api->set_config(Json{{"preset", "solo"}, {"round", i}, {"modules", {}}}));
    }
  });
  jobs.emplace_back([&] {
    for (int i = 0; i < kRounds; ++i) expect_ok(b.api->set_preset(i % 2 ? "duos" : "solo"));
  });
  jobs.emplace_back([&] {
    for (int i = 0; i < kRounds; ++i) {
      expect_ok(b.api->save_custom_setup(Json{{"left", {"a", "b"}}, {"right", {i}}}));
      expect_ok(b.api->save_modules_per_side(Json{{"left", {"x"}}, {"right", {"y"}}}));
    }
  });
  jobs.emplace_back([&] {
    for (int i = 0; i < kRounds; ++i) {
      expect_ok(b.api->toggle_click_through_mode());
      expect_ok(b.api->toggle_settings());
    }
  });
  jobs.emplace_back([&] {
    for (int i = 0; i < kRounds; ++i) {
      expect_ok(b.api->hide_side_panels());
      expect_ok(b.api->toggle_collapse_side(i % 2 ? "left" : "right"));
      expect_ok(b.api->set_comp_lock(i % 2 ? Json("Beast Scaling") : Json(nullptr)));
    }
  });
  jobs.emplace_back([&] {
    for (int i = 0; i < kRounds; ++i) {
      (void)b.api->get_state();
      (void)b.api->get_config();
      expect_ok(b.api->set_selected_tribe(i % 2 ? Json("Beast") : Json(nullptr)));
    }
  });
  std::atomic<int> started{0}, already{0}, other{0};
  jobs.emplace_back([&] {
    for (int i = 0; i < kRounds; ++i) {
      Json a = b.api->start_reader();
      if (a == Json({{"ok", true}})) {
        ++started;
      } else if (a.value("error", "") == "reader already running") {
        ++already;
      } else {
        ++other;
      }
    }
  });
  jobs.emplace_back([&] {
    for (int i = 0; i < kRounds / 4; ++i) expect_ok(b.api->stop_reader());
  });
  std::vector<std::thread> pages;
  pages.reserve(jobs.size());
  for (auto& job : jobs) pages.emplace_back(job);
  for (auto& t : pages) t.join();
  b.api->stop_reader();
  b.api->join_pump();
  testing::internal::GetCapturedStdout();

  EXPECT_EQ(bad_answers.load(), 0);
  EXPECT_EQ(other.load(), 0);
  EXPECT_EQ(started.load() + already.load(), kRounds);
  EXPECT_FALSE(b.api->reader_held());
  // Every started reader was stopped, exactly once.
  EXPECT_EQ(b.source->started, b.source->stopped);
  // The file on disk is the configuration in memory, whole, and no temporary file is left.
  Json cfg = b.api->get_config();
  EXPECT_EQ(Json::parse(test_support::read_file(b.dir / "overlay_config.json")), cfg);
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(b.dir.path())) {
    ++files;
    EXPECT_EQ(e.path().filename(), "overlay_config.json");
  }
  EXPECT_EQ(files, 1u);
  // An even number of toggles leaves the windows as they began: the flags and the windows
  // agree even when two toggles ran at once.
  for (auto id : b.toolkit.windows()) {
    auto r = b.toolkit.record(id);
    SCOPED_TRACE(r.setup.title);
    EXPECT_FALSE(r.click_through);
    if (r.setup.title == kSettingsTitle) continue;
    EXPECT_TRUE(r.visible);
  }
  EXPECT_EQ(b.api->toggle_click_through_mode()["click_through"], true);
}

}  // namespace
}  // namespace bg_overlay
