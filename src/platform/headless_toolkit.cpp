// The headless toolkit: window records under one mutex; handlers run outside it.
#include "platform/headless_toolkit.h"

#include <algorithm>
#include <deque>

namespace platform {

// Keeps each window as a record in a map and answers toolkit calls by changing or reading it, so
// no display is needed. Public methods take the one mutex; find and find_open rely on the caller
// holding it. The event loop, the test waits and the hotkey queues all sleep on one condition
// variable, hence notify_all. Destroyed windows keep their records, so tests can still read them.
// Page handlers are copied out and called unlocked, so they may call back into the toolkit. Queues
// hold a reference to the toolkit and must be gone before it.
HeadlessToolkit::Record& HeadlessToolkit::find(WindowId id) {
  auto it = records_.find(id);
  if (it == records_.end()) throw WindowError("no such window: " + std::to_string(id));
  return it->second;
}

const HeadlessToolkit::Record& HeadlessToolkit::find(WindowId id) const {
  auto it = records_.find(id);
  if (it == records_.end()) throw WindowError("no such window: " + std::to_string(id));
  return it->second;
}

WindowId HeadlessToolkit::create_window(const WindowSetup& setup) {
  std::lock_guard lock(mu_);
  WindowId id = next_++;
  // The braces fill setup, visible, destroyed and tool_window in that order, so moving fields in
  // Record changes what this line means.
  records_[id] = Record{setup, !setup.hidden, false, {}};
  return id;
}

void HeadlessToolkit::show(WindowId id) {
  std::lock_guard lock(mu_);
  Record& r = find(id);
  // find also returns destroyed windows, so the methods that act on a live window test for that
  // themselves.
  if (r.destroyed) throw WindowError("window destroyed");
  r.visible = true;
}

void HeadlessToolkit::hide(WindowId id) {
  std::lock_guard lock(mu_);
  Record& r = find(id);
  if (r.destroyed) throw WindowError("window destroyed");
  r.visible = false;
}

void HeadlessToolkit::destroy(WindowId id) {
  {
    std::lock_guard lock(mu_);
    Record& r = find(id);
    if (r.destroyed) throw WindowError("window destroyed");
    r.destroyed = true;
    r.visible = false;
    // Drops the handler, so a later load_page on this window finds nothing to call.
    loaded_.erase(id);
  }
  // May have been the last open window, which is what run_event_loop waits for.
  cv_.notify_all();
}

std::vector<WindowId> HeadlessToolkit::windows() const {
  std::lock_guard lock(mu_);
  std::vector<WindowId> out;
  for (const auto& [id, r] : records_) {
    if (!r.destroyed) out.push_back(id);
  }
  return out;
}

std::string HeadlessToolkit::title(WindowId id) const {
  std::lock_guard lock(mu_);
  return find(id).setup.title;
}

void HeadlessToolkit::run_script(WindowId id, const std::string& script) {
  {
    std::lock_guard lock(mu_);
    Record& r = find(id);
    if (r.destroyed) throw WindowError("window destroyed");
    // Thrown before the push, so a failed script is neither recorded nor counted by
    // wait_for_scripts.
    if (failing_[id]) throw WindowError("script failed in window " + r.setup.title);
    r.scripts.push_back(script);
  }
  cv_.notify_all();
}

void HeadlessToolkit::on_page_loaded(WindowId id, std::function<void()> handler) {
  std::lock_guard lock(mu_);
  // Called only for its throw on an unknown id; without it the next line would store a handler for
  // a window that does not exist.
  find(id);
  loaded_[id] = std::move(handler);
}

void HeadlessToolkit::run_event_loop() {
  common::MutexLock lock(mu_);
  // The predicate runs with mu_ held, which the analysis cannot see through the wait.
  cv_.wait(lock.native(), [&]() NO_THREAD_SAFETY_ANALYSIS {
    for (const auto& [id, r] : records_) {
      if (!r.destroyed) return false;
    }
    return true;
  });
}

void HeadlessToolkit::load_page(WindowId id) {
  std::function<void()> handler;
  {
    std::lock_guard lock(mu_);
    auto it = loaded_.find(id);
    if (it != loaded_.end()) handler = it->second;
  }
  if (handler) handler();
}

void HeadlessToolkit::fail_scripts(WindowId id, bool fail) {
  std::lock_guard lock(mu_);
  failing_[id] = fail;
}

HeadlessToolkit::Record HeadlessToolkit::record(WindowId id) const {
  std::lock_guard lock(mu_);
  return find(id);
}

void HeadlessToolkit::wait_for_scripts(WindowId id, size_t n) const {
  common::MutexLock lock(mu_);
  // An unknown id makes find throw out of the wait instead of blocking forever.
  cv_.wait(lock.native(), [&]() NO_THREAD_SAFETY_ANALYSIS { return find(id).scripts.size() >= n; });
}

// With equal titles the lowest id wins, since the map is walked in id order. The pointer is for
// use under the mutex only.
HeadlessToolkit::Record* HeadlessToolkit::find_open(const std::string& title) {
  for (auto& [id, r] : records_) {
    if (!r.destroyed && r.setup.title == title) return &r;
  }
  return nullptr;
}

bool HeadlessToolkit::stamp_tool_window(const std::string& title) {
  std::lock_guard lock(mu_);
  Record* r = find_open(title);
  if (r) r->tool_window = true;
  return r != nullptr;
}

bool HeadlessToolkit::set_click_through(const std::string& title, bool on) {
  std::lock_guard lock(mu_);
  Record* r = find_open(title);
  if (r) r->click_through = on;
  return r != nullptr;
}

void HeadlessToolkit::relaunch() {
  std::lock_guard lock(mu_);
  // A failed relaunch throws before the count goes up, so the log holds successful ones only.
  if (fail_relaunch_) throw WindowError("could not start the new instance");
  ++process_.relaunches;
}

void HeadlessToolkit::open_mailto(const std::string& url) {
  std::lock_guard lock(mu_);
  process_.mail_links.push_back(url);
}

void HeadlessToolkit::exit_now(int status) {
  {
    std::lock_guard lock(mu_);
    // Control returns to the caller here, unlike a real exit, and a second call overwrites the
    // first status.
    process_.exit_status = status;
  }
  cv_.notify_all();
}

HeadlessToolkit::ProcessLog HeadlessToolkit::process_log() const {
  std::lock_guard lock(mu_);
  return process_;
}

void HeadlessToolkit::fail_relaunch(bool fail) {
  std::lock_guard lock(mu_);
  fail_relaunch_ = fail;
}

// One listener's hotkeys. Its fields are guarded by the toolkit's mutex and its waits use the
// toolkit's condition variable, so it has no lock of its own.
class HeadlessToolkit::Queue : public HotkeyQueue {
 public:
  explicit Queue(HeadlessToolkit& tk) : tk_(tk) {
    std::lock_guard lock(tk_.mu_);
    tk_.queues_.push_back(this);
  }
  ~Queue() override {
    std::lock_guard lock(tk_.mu_);
    // Takes the raw pointer out of the toolkit's list, so press_hotkey never reaches a dead queue.
    std::erase(tk_.queues_, this);
  }
  bool register_hotkey(int id, unsigned /*modifiers*/, unsigned /*virtual_key*/) override {
    std::lock_guard lock(tk_.mu_);
    // Refusal counts only at registration: an id registered before it was refused still receives
    // presses.
    if (std::find(tk_.refused_.begin(), tk_.refused_.end(), id) != tk_.refused_.end()) return false;
    ids_.push_back(id);
    tk_.registered_.push_back(id);
    return true;
  }
  std::optional<int> next() override {
    common::MutexLock lock(tk_.mu_);
    // A press counts as handled when its taker comes back for more. After one press the first
    // next() returns the id with the count at 0; the second next() raises it to 1 before waiting.
    if (taken_) {
      taken_ = false;
      ++tk_.hotkeys_handled_;
      tk_.cv_.notify_all();
    }
    tk_.cv_.wait(lock.native(), [&] { return quit_ || !presses_.empty(); });
    // Quitting wins over presses still queued; they are not delivered.
    if (quit_) return std::nullopt;
    int id = presses_.front();
    presses_.pop_front();
    taken_ = true;
    return id;
  }
  void quit() override {
    {
      std::lock_guard lock(tk_.mu_);
      quit_ = true;
    }
    tk_.cv_.notify_all();
  }
  // Under the toolkit's mutex.
  void press(int id) {
    // A press of an id this queue did not register is dropped, and an id registered twice still
    // gets one entry per press.
    if (std::find(ids_.begin(), ids_.end(), id) != ids_.end()) presses_.push_back(id);
  }

 private:
  HeadlessToolkit& tk_;
  std::vector<int> ids_;
  std::deque<int> presses_;
  bool taken_ = false;
  bool quit_ = false;
};

std::unique_ptr<HotkeyQueue> HeadlessToolkit::open_hotkey_queue() {
  return std::make_unique<Queue>(*this);
}

void HeadlessToolkit::press_hotkey(int id) {
  {
    std::lock_guard lock(mu_);
    for (Queue* q : queues_) q->press(id);
  }
  cv_.notify_all();
}

void HeadlessToolkit::refuse_hotkey(int id) {
  std::lock_guard lock(mu_);
  refused_.push_back(id);
}

std::vector<int> HeadlessToolkit::registered_hotkeys() const {
  std::lock_guard lock(mu_);
  return registered_;
}

void HeadlessToolkit::wait_hotkeys_handled(size_t n) const {
  common::MutexLock lock(mu_);
  cv_.wait(lock.native(), [&]() NO_THREAD_SAFETY_ANALYSIS { return hotkeys_handled_ >= n; });
}

}  // namespace platform
