// The pump thread: states pushed every cycle, the reader started once under concurrent page
// loads, and nothing pushed after the stop. Steps are awaited on the toolkit's script count,
// never on the clock.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "api_fakes.h"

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

TEST(PumpThread, ConcurrentStartsStartOneReader) {
  Bridge b = fast();
  std::atomic<int> oks{0}, already{0};
  std::vector<std::thread> pages;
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
