// A relaunch's delayed exit runs on its own thread: every window destroyed, then exit 0.
#include <gtest/gtest.h>

#include "api_fakes.h"
#include "bg_overlay/app.h"

namespace bg_overlay {
namespace {

TEST(Relaunch, RelaunchesThenExitsAfterDestroyingTheWindows) {
  test::Bridge b([](ApiOptions& o) { o.run_pump_thread = false; });
  OverlayApp app(*b.api, b.toolkit,
                 AppOptions{"/pages", {1920, 1080}, std::chrono::milliseconds(0)});
  app.create_windows();
  b.api->start_reader();
  EXPECT_EQ(b.api->reset_overlay(), Json({{"ok", true}}));
  EXPECT_EQ(b.source->stopped, 1);
  b.toolkit.run_event_loop();  // returns once the delayed exit has destroyed every window
  b.api->join_reset();
  EXPECT_EQ(b.toolkit.process_log().relaunches, 1);
  EXPECT_EQ(b.toolkit.process_log().exit_status, 0);
}

}  // namespace
}  // namespace bg_overlay
