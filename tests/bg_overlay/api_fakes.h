// Fakes for the bridge's tests: a snapshot source that hands out queued documents, and a
// bridge over the headless toolkit with a configuration file in a temporary folder.
#pragma once

#include <deque>
#include <memory>
#include <mutex>

#include "bg_overlay/overlay_api.h"
#include "bg_overlay/state.h"
#include "overlay_fixture.h"
#include "platform/headless_toolkit.h"

namespace bg_overlay::test {

// Shared between the test and the source the bridge owns.
struct SourceLog {
  std::mutex mu;
  Json next;     // the snapshot every call returns
  Json waiting;  // what the source says while it waits for a log (null: it does not)
  int started = 0;
  int stopped = 0;
  bool fail_stop = false;
};

class FakeSource : public SnapshotSource {
 public:
  explicit FakeSource(std::shared_ptr<SourceLog> log) : log_(std::move(log)) {}
  void start() override {
    std::lock_guard l(log_->mu);
    ++log_->started;
  }
  void stop() override {
    std::lock_guard l(log_->mu);
    ++log_->stopped;
    if (log_->fail_stop) throw std::runtime_error("stop failed");
  }
  std::optional<hs_log_reader::MatchSnapshot> snapshot() override {
    std::lock_guard l(log_->mu);
    return read_snapshot(log_->next);
  }
  Json waiting() override {
    std::lock_guard l(log_->mu);
    return log_->waiting;
  }

 private:
  std::shared_ptr<SourceLog> log_;
};

struct Bridge {
  test_support::TempDir dir;
  SmallWorld world{{}};
  platform::HeadlessToolkit toolkit;
  std::shared_ptr<SourceLog> source = std::make_shared<SourceLog>();
  std::unique_ptr<OverlayAPI> api;

  explicit Bridge(const std::function<void(ApiOptions&)>& adjust = {}) {
    ApiOptions o;
    o.config_path = dir / "overlay_config.json";
    auto log = source;
    o.make_reader = [log] { return std::make_unique<FakeSource>(log); };
    if (adjust) adjust(o);
    api = std::make_unique<OverlayAPI>(*world.ctx, toolkit, o);
  }
  platform::WindowId window(const std::string& title) {
    return toolkit.create_window(platform::WindowSetup{title, "page.html", 10, 10, 0, 0});
  }
};

}  // namespace bg_overlay::test
