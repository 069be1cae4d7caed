// Several pages finishing their load at once start the reader exactly once.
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

}  // namespace
}  // namespace bg_overlay
