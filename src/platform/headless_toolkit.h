// A toolkit without a screen: windows are records of what they were created with and what they
// were sent. Used by the tests and by `bgkestrel --headless`.
#pragma once

#include <condition_variable>
#include <map>
#include <mutex>

#include "common/mutex.h"
#include "platform/window_toolkit.h"

namespace platform {

class HeadlessToolkit : public WindowToolkit {
 public:
  // What one window has been through, for the tests to look at.
  struct Record {
    WindowSetup setup;
    bool visible = false;
    bool destroyed = false;
    bool tool_window = false;
    bool click_through = false;
    std::vector<std::string> scripts;
  };
  // What the process-level calls were asked to do.
  struct ProcessLog {
    int relaunches = 0;
    std::vector<std::string> mail_links;
    std::optional<int> exit_status;
  };

  WindowId create_window(const WindowSetup& setup) override;
  void show(WindowId id) override;
  void hide(WindowId id) override;
  void destroy(WindowId id) override;
  std::vector<WindowId> windows() const override;
  std::string title(WindowId id) const override;
  void run_script(WindowId id, const std::string& script) override;
  void on_page_loaded(WindowId id, std::function<void()> handler) override;
  // Returns when the last window is gone; at once when there never was one.
  void run_event_loop() override;
  std::optional<std::pair<int, int>> screen_size() const override {
    std::lock_guard lock(mu_);
    return screen_;
  }
  bool stamp_tool_window(const std::string& title) override;
  bool set_click_through(const std::string& title, bool on) override;
  // Recorded, not done: the tests run inside one process.
  void relaunch() override;
  void open_mailto(const std::string& url) override;
  void exit_now(int status) override;
  // A queue fed by `press_hotkey`; several may be open.
  std::unique_ptr<HotkeyQueue> open_hotkey_queue() override;

  // Test controls.
  // Fires the window's page-loaded handler on the calling thread, as a page load would.
  void load_page(WindowId id);
  // Makes every later script run in this window fail with a WindowError.
  void fail_scripts(WindowId id, bool fail = true);
  void set_screen_size(std::optional<std::pair<int, int>> size) {
    std::lock_guard lock(mu_);
    screen_ = size;
  }
  // A copy of the window's record (also of a destroyed one); throws WindowError when unknown.
  Record record(WindowId id) const;
  // Blocks until the window has received at least `n` scripts (no timeout: the caller's test
  // framework owns that).
  void wait_for_scripts(WindowId id, size_t n) const;
  ProcessLog process_log() const;
  // Makes the next relaunches fail.
  void fail_relaunch(bool fail = true);
  // Hotkeys: presses delivered to every open queue that registered the id; a refused id fails
  // every later registration, as a combination held by another program does.
  void press_hotkey(int id);
  void refuse_hotkey(int id);
  // The ids registered so far, over all queues, in registration order.
  std::vector<int> registered_hotkeys() const;
  // Blocks until `n` hotkey presses have been taken from the queues and handled (the queue's
  // next call after a press marks it handled).
  void wait_hotkeys_handled(size_t n) const;

 private:
  Record& find(WindowId id) REQUIRES(mu_);
  Record* find_open(const std::string& title) REQUIRES(mu_);
  const Record& find(WindowId id) const REQUIRES(mu_);

  mutable common::Mutex mu_;
  mutable std::condition_variable cv_;  // waited on with mu_ held
  std::map<WindowId, Record> records_ GUARDED_BY(mu_);
  std::map<WindowId, std::function<void()>> loaded_ GUARDED_BY(mu_);
  std::map<WindowId, bool> failing_ GUARDED_BY(mu_);
  WindowId next_ GUARDED_BY(mu_) = 1;
  ProcessLog process_ GUARDED_BY(mu_);
  bool fail_relaunch_ GUARDED_BY(mu_) = false;
  std::optional<std::pair<int, int>> screen_ GUARDED_BY(mu_);

  class Queue;
  friend class Queue;
  std::vector<Queue*> queues_ GUARDED_BY(mu_);
  std::vector<int> refused_ GUARDED_BY(mu_);
  std::vector<int> registered_ GUARDED_BY(mu_);
  size_t hotkeys_handled_ GUARDED_BY(mu_) = 0;
};

}  // namespace platform
