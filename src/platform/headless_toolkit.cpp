// The headless toolkit: window records under one mutex; handlers run outside it.
#include "platform/headless_toolkit.h"

namespace platform {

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
  records_[id] = Record{setup, !setup.hidden, false, {}};
  return id;
}

void HeadlessToolkit::show(WindowId id) {
  std::lock_guard lock(mu_);
  Record& r = find(id);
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
    loaded_.erase(id);
  }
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
    if (failing_[id]) throw WindowError("script failed in window " + r.setup.title);
    r.scripts.push_back(script);
  }
  cv_.notify_all();
}

void HeadlessToolkit::on_page_loaded(WindowId id, std::function<void()> handler) {
  std::lock_guard lock(mu_);
  find(id);
  loaded_[id] = std::move(handler);
}

void HeadlessToolkit::run_event_loop() {
  std::unique_lock lock(mu_);
  cv_.wait(lock, [&] {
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
  std::unique_lock lock(mu_);
  cv_.wait(lock, [&] { return find(id).scripts.size() >= n; });
}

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

}  // namespace platform
