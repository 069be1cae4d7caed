// The window commands and the program's windows on the headless toolkit: flags, titles,
// scripts, close, relaunch, mail links, the page-loaded handlers and the banner.
#include <gtest/gtest.h>

#include "api_fakes.h"
#include "bg_overlay/app.h"

namespace bg_overlay {
namespace {

using test::Bridge;

// The five windows of a 1920 by 1080 screen, created as the program creates them.
struct Program : ::testing::Test {
  // Declared before the app, which is built on its api and toolkit, so that it is destroyed after
  // the app. With the pump thread off, the tests drive everything from their own thread.
  Bridge b{[](ApiOptions& o) { o.run_pump_thread = false; }};
  std::unique_ptr<OverlayApp> app;
  void SetUp() override {
    // The pages folder is made up: creating the windows does not look for the files, which
    // run_overlay checks.
    app = std::make_unique<OverlayApp>(
        *b.api, b.toolkit, AppOptions{"/pages", {1920, 1080}, std::chrono::milliseconds(0)});
    app->create_windows();
  }
  // Returns a copy of the window's state at the time of the call, so it has to be called again
  // after each command. An unknown title throws.
  platform::HeadlessToolkit::Record rec(const char* title) {
    return b.toolkit.record(app->windows().at(title));
  }
};

// The window and the toggle's flag are separate: show_settings changes the window and leaves the
// flag, while close_settings changes both.
TEST_F(Program, ShowThenToggleSettings) {
  EXPECT_FALSE(rec(kSettingsTitle).visible);
  EXPECT_EQ(b.api->show_settings(), Json({{"ok", true}}));
  EXPECT_TRUE(rec(kSettingsTitle).visible);
  // The flag still said hidden, so the toggle shows it (again).
  EXPECT_EQ(b.api->toggle_settings(), Json({{"ok", true}, {"visible", true}}));
  EXPECT_TRUE(rec(kSettingsTitle).visible);
  EXPECT_EQ(b.api->toggle_settings(), Json({{"ok", true}, {"visible", false}}));
  EXPECT_FALSE(rec(kSettingsTitle).visible);
  b.api->toggle_settings();
  // The flag was "shown" after the toggle above. Closing sets it back to hidden, so the next
  // toggle opens the window; had it stayed, that toggle would answer false.
  EXPECT_EQ(b.api->close_settings(), Json({{"ok", true}}));
  EXPECT_FALSE(rec(kSettingsTitle).visible);
  EXPECT_EQ(b.api->toggle_settings()["visible"], true);
}

TEST_F(Program, ToggleSettingsWithoutTheWindowStillFlips) {
  // The command looks for its window at each call. When there is none it still answers ok, but
  // without the visible member.
  b.toolkit.destroy(app->windows().at(kSettingsTitle));
  EXPECT_EQ(b.api->toggle_settings(), Json({{"ok", true}}));
  EXPECT_EQ(b.api->toggle_settings(), Json({{"ok", true}}));
  EXPECT_EQ(b.api->toggle_settings(), Json({{"ok", true}}));
  // The three flips happened: a settings window opened now is hidden by the fourth.
  platform::WindowSetup setup{kSettingsTitle, "settings.html", 720, 540, 600, 270};
  // From hidden, three flips give shown, hidden, shown, so the next one hides. The new window is
  // found by its title although the program did not create it.
  auto id = b.toolkit.create_window(setup);
  EXPECT_EQ(b.api->toggle_settings(), Json({{"ok", true}, {"visible", false}}));
  EXPECT_FALSE(b.toolkit.record(id).visible);
}

TEST_F(Program, HideSidePanelsTwice) {
  testing::internal::CaptureStdout();
  // One flag covers both panels, and each call flips it. The answer gives the new state, and the
  // corner windows stay as they are.
  EXPECT_EQ(b.api->hide_side_panels(), Json({{"ok", true}, {"hidden", true}}));
  EXPECT_FALSE(rec(kLeftTitle).visible);
  EXPECT_FALSE(rec(kRightTitle).visible);
  EXPECT_TRUE(rec("BG Kestrel TopLeft").visible);
  EXPECT_EQ(b.api->hide_side_panels(), Json({{"ok", true}, {"hidden", false}}));
  EXPECT_TRUE(rec(kLeftTitle).visible);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "[overlay] side panels hidden\n[overlay] side panels visible\n");
}

TEST_F(Program, ClickThroughTogglesOnlyTheSidePanels) {
  testing::internal::CaptureStdout();
  // The same kind of flip: the first call turns click-through on for both side panels, the second
  // turns it off. The corner window keeps taking clicks throughout.
  EXPECT_EQ(b.api->enable_click_through_mode(), Json({{"ok", true}, {"click_through", true}}));
  EXPECT_TRUE(rec(kLeftTitle).click_through);
  EXPECT_TRUE(rec(kRightTitle).click_through);
  EXPECT_FALSE(rec("BG Kestrel TopRight").click_through);
  EXPECT_EQ(b.api->enable_click_through_mode(), Json({{"ok", true}, {"click_through", false}}));
  EXPECT_FALSE(rec(kLeftTitle).click_through);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "[overlay] click-through ON (HS gets clicks)\n"
            "[overlay] click-through OFF (side panels clickable)\n");
}

TEST_F(Program, CollapseRunsItsScriptInThatSideOnly) {
  // The side becomes part of the script's text, so anything but the two known words is refused,
  // including a value that is not text.
  EXPECT_EQ(b.api->toggle_collapse_side("middle"),
            Json({{"ok", false}, {"error", "side must be left or right"}}));
  EXPECT_EQ(b.api->toggle_collapse_side(3)["error"], "side must be left or right");
  EXPECT_TRUE(rec(kLeftTitle).scripts.empty());
  EXPECT_EQ(b.api->toggle_collapse_side("right"), Json({{"ok", true}}));
  // The script tests each object before the call, so it does nothing in a page that has not
  // defined its handlers. Exactly one entry also shows that the refused calls ran nothing here.
  EXPECT_EQ(rec(kRightTitle).scripts,
            std::vector<std::string>{"window.bgkestrel && window.bgkestrel.onCollapseAll && "
                                     "window.bgkestrel.onCollapseAll('right');"});
  EXPECT_TRUE(rec(kLeftTitle).scripts.empty());
}

TEST_F(Program, CloseStopsTheReaderAndDestroysEveryWindow) {
  // Started first so that closing has a running reader to stop.
  b.api->start_reader();
  EXPECT_EQ(b.api->close_overlay(), Json({{"ok", true}}));
  EXPECT_EQ(b.source->stopped, 1);
  EXPECT_TRUE(b.toolkit.windows().empty());
  b.toolkit.run_event_loop();  // returns: nothing left
}

TEST_F(Program, FailedRelaunchKeepsTheProcess) {
  b.toolkit.fail_relaunch();
  Json a = b.api->reset_overlay();
  EXPECT_EQ(a["ok"], false);
  EXPECT_EQ(a["error"], "could not start the new instance");
  // Waits for whatever the reset may have left running; otherwise the checks below could pass
  // before a late exit was recorded.
  b.api->join_reset();
  // All five windows are still open and no exit was asked for, so the user keeps a working overlay
  // when the new instance cannot start.
  EXPECT_EQ(b.toolkit.windows().size(), 5u);
  EXPECT_FALSE(b.toolkit.process_log().exit_status);
}

TEST_F(Program, OnlyMailLinksAreHandedOn) {
  EXPECT_EQ(b.api->open_mailto("mailto:team@example.org?subject=Hi"), Json({{"ok", true}}));
  // A file path, a web address and a null get the same answer, so a value of another type is
  // refused without throwing.
  for (const Json& bad : {Json("file:///etc/passwd"), Json("https://example.org"), Json(nullptr)}) {
    EXPECT_EQ(b.api->open_mailto(bad), Json({{"ok", false}, {"error", "not a mailto: link"}}));
  }
  // The log holds the good link alone, which shows that the refused ones did not reach the
  // toolkit.
  EXPECT_EQ(b.toolkit.process_log().mail_links,
            std::vector<std::string>{"mailto:team@example.org?subject=Hi"});
}

TEST_F(Program, PageLoadsStampStartTheReaderOnceAndHideSettings) {
  testing::internal::CaptureStdout();
  // The first page load starts the reader. The second prints its own line and nothing about the
  // reader, which keeps the start count at 1.
  b.toolkit.load_page(app->windows().at(kLeftTitle));
  b.toolkit.load_page(app->windows().at("BG Kestrel TopLeft"));
  b.toolkit.load_page(app->windows().at(kSettingsTitle));
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "[overlay] Left window loaded\n"
            "[overlay] starting hs_log_reader\xE2\x80\xA6\n"
            "[overlay] reader start result: {\"ok\":true}\n"
            "[overlay] TopLeft window loaded\n"
            "[overlay] settings window ready (hidden \xE2\x80\x94 opens on gear click)\n");
  EXPECT_EQ(b.source->started, 1);
  EXPECT_TRUE(rec(kLeftTitle).tool_window);
  EXPECT_TRUE(rec("BG Kestrel TopLeft").tool_window);
  // Its page was not loaded, so it was not stamped: the stamp comes with each window's own load,
  // not with its creation.
  EXPECT_FALSE(rec(kRightTitle).tool_window);
  EXPECT_FALSE(rec(kSettingsTitle).visible);
}

TEST_F(Program, StampingAMissingWindowWarns) {
  testing::internal::CaptureStdout();
  // A title with no window gives a warning and no exception.
  app->_setup_window("No Such Window");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "[overlay] WARN: could not find HWND for 'No Such Window'\n");
}

TEST(Banner, LinesAndTheReaderVersion) {
  auto lines = banner_lines("1.0.88");
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(lines[0], std::string(60, '='));
  // The start and the closing bracket are compared, and the words between them may change freely.
  EXPECT_EQ(lines[1].rfind("  BG KESTREL OVERLAY v3.0.17 (PUBLIC LAUNCH SCOPE: CR + LU only, "
                           "frozen-exe path fix, ",
                           0),
            0u);
  EXPECT_EQ(lines[1].back(), ')');
  EXPECT_EQ(lines[2], "  hs_log_reader v1.0.88");
  // Without a version the line stays in its place with other words, so the numbering of the later
  // lines does not shift.
  EXPECT_EQ(banner_lines(std::nullopt)[2], "  hs_log_reader version: unknown");
  EXPECT_EQ(lines[13], "    Ctrl+Shift+I  =  exit click-through");
  EXPECT_EQ(lines[15], "");
}

TEST(RunOverlay, MissingPagesStopWithStatusOne) {
  Bridge b;
  // The folder exists but is empty, so the page files are missing.
  test_support::TempDir pages;
  testing::internal::CaptureStdout();
  EXPECT_EQ(run_overlay(*b.api, b.toolkit, AppOptions{pages.path(), {}, {}}), 1);
  std::string out = testing::internal::GetCapturedStdout();
  // Only the start is compared: the heading and then the first missing file with its full path.
  EXPECT_EQ(
      out.rfind("ERROR: missing overlay files:\n  " + (pages / "top_left.html").string() + "\n", 0),
      0u);
  // The files are checked before anything is opened, so a failed start leaves no windows behind.
  EXPECT_TRUE(b.toolkit.windows().empty());
}

}  // namespace
}  // namespace bg_overlay
