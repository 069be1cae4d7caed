// The headless toolkit records what each window was sent and tells open windows apart.
#include "platform/headless_toolkit.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// Pins down the bookkeeping other tests can rely on when they use the headless toolkit in place of
// real windows. Each test builds its own toolkit, drives windows through the ordinary calls and
// reads the effects back from record(). Destroyed windows leave the list but keep their record,
// while further calls on them throw.
TEST(HeadlessToolkit, WindowsInCreationOrderUntilDestroyed) {
  HeadlessToolkit tk;
  auto a = tk.create_window({"A", "a.html", 1, 1, 0, 0});
  WindowSetup hidden{"B", "b.html", 1, 1, 0, 0};
  hidden.hidden = true;
  auto b = tk.create_window(hidden);
  EXPECT_EQ(tk.windows(), (std::vector<WindowId>{a, b}));
  EXPECT_TRUE(tk.record(a).visible);
  EXPECT_FALSE(tk.record(b).visible);
  EXPECT_EQ(tk.title(b), "B");
  tk.show(b);
  tk.hide(a);
  EXPECT_TRUE(tk.record(b).visible);
  EXPECT_FALSE(tk.record(a).visible);
  tk.destroy(a);
  EXPECT_EQ(tk.windows(), std::vector<WindowId>{b});
  EXPECT_TRUE(tk.record(a).destroyed);
  EXPECT_THROW(tk.run_script(a, "x"), WindowError);
  EXPECT_THROW(tk.destroy(a), WindowError);
  EXPECT_THROW(tk.title(99), WindowError);
}

TEST(HeadlessToolkit, ScriptsRecordedAndFailuresInjected) {
  HeadlessToolkit tk;
  auto a = tk.create_window({"A", "a.html", 1, 1, 0, 0});
  tk.run_script(a, "one");
  // Failure stays switched on for this window until it is switched off again, and the script that
  // threw is not recorded.
  tk.fail_scripts(a);
  EXPECT_THROW(tk.run_script(a, "two"), WindowError);
  tk.fail_scripts(a, false);
  tk.run_script(a, "three");
  EXPECT_EQ(tk.record(a).scripts, (std::vector<std::string>{"one", "three"}));
}

TEST(HeadlessToolkit, PageLoadedHandlerAndEventLoopEnd) {
  HeadlessToolkit tk;
  auto a = tk.create_window({"A", "a.html", 1, 1, 0, 0});
  int loads = 0;
  tk.on_page_loaded(a, [&] { ++loads; });
  tk.load_page(a);
  tk.load_page(a);
  EXPECT_EQ(loads, 2);
  // A handler may call back into the toolkit (here: destroying its own window).
  tk.on_page_loaded(a, [&] { tk.destroy(a); });
  // The second handler replaces the first and removes the last window, which is what lets
  // run_event_loop return.
  tk.load_page(a);
  tk.run_event_loop();  // returns: no window is left
  EXPECT_TRUE(tk.windows().empty());
  // There is no screen size until a test sets one.
  EXPECT_FALSE(tk.screen_size());
  tk.set_screen_size(std::pair{2560, 1440});
  EXPECT_EQ(tk.screen_size(), (std::pair{2560, 1440}));
}

}  // namespace
}  // namespace platform
