// Several pages finishing their load at once start the reader exactly once; the hotkey thread
// starts once and keeps its own flags apart from the window commands'.
#include <gtest/gtest.h>

#include <thread>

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

}  // namespace
}  // namespace bg_overlay
