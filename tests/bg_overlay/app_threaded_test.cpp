// Several pages finishing their load at once start the reader exactly once; the hotkey thread
// starts once and keeps its own flags apart from the window commands'.
#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

#include "api_fakes.h"
#include "bg_overlay/app.h"

namespace bg_overlay {
namespace {

TEST(PageLoads, ConcurrentLoadsStartTheReaderOnce) {
  test::Bridge b([](ApiOptions& o) { o.run_pump_thread = false; });
  OverlayApp app(*b.api, b.toolkit,
                 AppOptions{"/pages", {1920, 1080}, std::chrono::milliseconds(0)});
  app.create_windows();
  testing::internal::CaptureStdout();
  std::vector<std::thread> loads;
  for (const auto& [title, id] : app.windows()) {
    loads.emplace_back([&b, id = id] { b.toolkit.load_page(id); });
  }
  for (auto& t : loads) t.join();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(b.source->started, 1);
  size_t starts = 0;
  for (size_t p = out.find("reader start result"); p != std::string::npos;
       p = out.find("reader start result", p + 1)) {
    ++starts;
  }
  EXPECT_EQ(starts, 1u);
}

// Given the five windows of a 1920 by 1080 screen over the headless toolkit.
struct HotkeyApp {
  test::Bridge b{[](ApiOptions& o) { o.run_pump_thread = false; }};
  OverlayApp app{*b.api, b.toolkit,
                 AppOptions{"/pages", {1920, 1080}, std::chrono::milliseconds(0)}};
  HotkeyApp() { app.create_windows(); }
  platform::HeadlessToolkit::Record side(const char* title) {
    return b.toolkit.record(app.windows().at(title));
  }
  std::vector<platform::WindowId> overlays() {
    std::vector<platform::WindowId> v;
    for (const char* t : {"BG Kestrel TopLeft", "BG Kestrel TopRight", kLeftTitle, kRightTitle}) {
      v.push_back(app.windows().at(t));
    }
    return v;
  }
  // Waits for the thread to report both registrations (it prints them in order).
  void wait_registered(size_t n) {
    for (int i = 0; i < 500 && b.toolkit.registered_hotkeys().size() < n; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
};

TEST(Hotkeys, StartedOnceWithBothCombinations) {
  HotkeyApp h;
  h.app._start_hotkey_listener(h.overlays());
  h.app._start_hotkey_listener(h.overlays());
  h.wait_registered(2);
  h.b.toolkit.press_hotkey(HOTKEY_TOGGLE_SIDES);
  h.b.toolkit.wait_hotkeys_handled(1);
  EXPECT_EQ(h.b.toolkit.registered_hotkeys(), (std::vector<int>{1, 2}));
}

TEST(Hotkeys, CtrlShiftBKeepsItsOwnFlagAfterTheEye) {
  HotkeyApp h;
  h.app._start_hotkey_listener(h.overlays());
  h.wait_registered(2);
  ASSERT_TRUE(h.b.api->hide_side_panels()["hidden"].get<bool>());
  testing::internal::CaptureStdout();
  // The thread's flag still says visible: the first press hides the hidden panels again.
  h.b.toolkit.press_hotkey(HOTKEY_TOGGLE_SIDES);
  h.b.toolkit.wait_hotkeys_handled(1);
  EXPECT_FALSE(h.side(kLeftTitle).visible);
  EXPECT_FALSE(h.side(kRightTitle).visible);
  h.b.toolkit.press_hotkey(HOTKEY_TOGGLE_SIDES);
  h.b.toolkit.wait_hotkeys_handled(2);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(h.side(kLeftTitle).visible);
  EXPECT_TRUE(h.side(kRightTitle).visible);
  EXPECT_TRUE(h.side("BG Kestrel TopLeft").visible);
  EXPECT_NE(out.find("[overlay] side panels hidden\n[overlay] side panels visible\n"),
            std::string::npos)
      << out;
}

TEST(Hotkeys, CtrlShiftIMakesThePanelsInteractiveAndLeavesTheClickThroughFlag) {
  HotkeyApp h;
  h.app._start_hotkey_listener(h.overlays());
  h.wait_registered(2);
  ASSERT_TRUE(h.b.api->toggle_click_through_mode()["click_through"].get<bool>());
  ASSERT_TRUE(h.side(kLeftTitle).click_through);
  h.b.toolkit.press_hotkey(HOTKEY_INTERACTIVE);
  h.b.toolkit.wait_hotkeys_handled(1);
  EXPECT_FALSE(h.side(kLeftTitle).click_through);
  EXPECT_FALSE(h.side(kRightTitle).click_through);
  // The flag still said on: the next press turns it off with no change, the one after on.
  EXPECT_FALSE(h.b.api->toggle_click_through_mode()["click_through"].get<bool>());
  EXPECT_FALSE(h.side(kLeftTitle).click_through);
  EXPECT_TRUE(h.b.api->toggle_click_through_mode()["click_through"].get<bool>());
  EXPECT_TRUE(h.side(kRightTitle).click_through);
}

TEST(Hotkeys, AHeldCombinationIsReportedAndTheOtherStillWorks) {
  HotkeyApp h;
  h.b.toolkit.refuse_hotkey(HOTKEY_TOGGLE_SIDES);
  testing::internal::CaptureStdout();
  h.app._start_hotkey_listener(h.overlays());
  h.wait_registered(1);
  ASSERT_TRUE(h.b.api->toggle_click_through_mode()["click_through"].get<bool>());
  h.b.toolkit.press_hotkey(HOTKEY_TOGGLE_SIDES);  // not registered: never arrives
  h.b.toolkit.press_hotkey(HOTKEY_INTERACTIVE);
  h.b.toolkit.wait_hotkeys_handled(1);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("[overlay] could not register Ctrl+Shift+B hotkey"), std::string::npos);
  EXPECT_NE(out.find("[overlay] hotkey Ctrl+Shift+I ready"), std::string::npos);
  EXPECT_EQ(out.find("side panels hidden"), std::string::npos);
  EXPECT_TRUE(h.side(kLeftTitle).visible);
  EXPECT_FALSE(h.side(kLeftTitle).click_through);
}

// A hidden window's page is sent no states while it is hidden; shown again, by any of the ways
// a window comes back, it gets the latest state at once, and only once.
TEST(Hotkeys, HiddenPagesGetNoStatesAndTheLatestWhenShownAgain) {
  HotkeyApp h;
  h.app._start_hotkey_listener(h.overlays());
  h.wait_registered(2);
  ASSERT_EQ(h.b.api->start_reader(), Json({{"ok", true}}));
  size_t presses = 0;
  auto press_b = [&] {
    h.b.toolkit.press_hotkey(HOTKEY_TOGGLE_SIDES);
    h.b.toolkit.wait_hotkeys_handled(++presses);
  };
  struct Case {
    const char* how;
    std::vector<const char*> windows;
    std::function<void()> hide, show;
  };
  const std::vector<Case> cases = {
      // The settings window starts hidden.
      {"gear", {kSettingsTitle}, [] {}, [&] { h.b.api->show_settings(); }},
      {"toggle",
       {kSettingsTitle},
       [&] { h.b.api->close_settings(); },
       [&] { h.b.api->toggle_settings(); }},
      {"eye",
       {kLeftTitle, kRightTitle},
       [&] { h.b.api->hide_side_panels(); },
       [&] { h.b.api->hide_side_panels(); }},
      {"Ctrl+Shift+B", {kLeftTitle, kRightTitle}, press_b, press_b},
  };
  int turn = 0;
  auto pump = [&] {
    h.b.source->next = Json{{"turn", ++turn}, {"board", Json::array()}, {"shop", Json::array()}};
    ASSERT_TRUE(h.b.api->pump_once());
  };
  pump();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    c.hide();
    std::vector<size_t> before;
    for (const char* t : c.windows) {
      ASSERT_FALSE(h.side(t).visible);
      before.push_back(h.side(t).scripts.size());
    }
    size_t top = h.side("BG Kestrel TopLeft").scripts.size();
    pump();
    pump();
    EXPECT_EQ(h.side("BG Kestrel TopLeft").scripts.size(), top + 2);
    for (size_t i = 0; i < c.windows.size(); ++i) {
      EXPECT_EQ(h.side(c.windows[i]).scripts.size(), before[i]) << c.windows[i];
    }
    c.show();
    for (size_t i = 0; i < c.windows.size(); ++i) {
      auto r = h.side(c.windows[i]);
      EXPECT_TRUE(r.visible);
      ASSERT_EQ(r.scripts.size(), before[i] + 1) << c.windows[i];
      EXPECT_EQ(r.scripts.back(), state_push_script(h.b.api->get_state())) << c.windows[i];
      EXPECT_EQ(h.b.api->get_state()["meta"]["turn"], turn);
      // Up to date now: nothing more is pushed until the next cycle, which reaches it again.
      h.b.api->_push_missed(h.app.windows().at(c.windows[i]));
      EXPECT_EQ(h.side(c.windows[i]).scripts.size(), before[i] + 1) << c.windows[i];
    }
    pump();
    for (size_t i = 0; i < c.windows.size(); ++i) {
      EXPECT_EQ(h.side(c.windows[i]).scripts.size(), before[i] + 2) << c.windows[i];
    }
  }
}

}  // namespace
}  // namespace bg_overlay
