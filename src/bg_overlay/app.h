// The overlay program on a window toolkit: the start-up banner, the five windows with their
// page-loaded handlers, the reader started by the first page load (once), the hotkey thread
// started by the top-left page's load (once), and the event loop.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bg_overlay/overlay_api.h"
#include "bg_overlay/startup.h"
#include "platform/window_toolkit.h"

namespace bg_overlay {

struct AppOptions {
  std::filesystem::path overlay_dir;  // OVERLAY_DIR
  ScreenSize screen;
  // How long a window is given to appear on the screen before it is stamped.
  std::chrono::milliseconds stamp_delay{400};
};

class OverlayApp {
 public:
  OverlayApp(OverlayAPI& api, platform::WindowToolkit& toolkit, AppOptions options);
  // Ends the hotkey thread.
  ~OverlayApp();
  OverlayApp(const OverlayApp&) = delete;
  OverlayApp& operator=(const OverlayApp&) = delete;

  // Creates the five windows in their order and subscribes each page-loaded handler.
  void create_windows();
  // Starts the reader and the pump through the bridge on the first call only (atomically:
  // several pages may finish loading at once); returns whether this call started it.
  bool _try_start_reader();
  // Marks the window of that title as a layered tool window, after the stamp delay.
  void _setup_window(const std::string& title);

  void _on_top_left_loaded();
  void _on_top_right_loaded();
  void _on_left_loaded();
  void _on_right_loaded();
  void _on_settings_loaded();

  // Starts the hotkey thread on the first call only; later calls return at once. The side
  // windows are those of `windows` titled as the side panels.
  void _start_hotkey_listener(const std::vector<platform::WindowId>& windows);

  const std::map<std::string, platform::WindowId>& windows() const { return ids_; }

 private:
  void overlay_loaded(const char* name, const char* title);

  OverlayAPI& api_;
  platform::WindowToolkit& toolkit_;
  AppOptions opts_;
  std::map<std::string, platform::WindowId> ids_;
  std::atomic<bool> reader_started_{false};
  std::atomic<bool> hotkey_thread_started_{false};  // _hotkey_thread_started
  std::mutex hotkey_mu_;                            // guards hotkeys_ and hotkeys_closing_
  std::unique_ptr<platform::HotkeyQueue> hotkeys_;
  bool hotkeys_closing_ = false;
  std::jthread hotkey_thread_;
};

// The hotkeys: ids as the hotkey thread knows them.
inline constexpr int HOTKEY_TOGGLE_SIDES = 1;  // Ctrl+Shift+B
inline constexpr int HOTKEY_INTERACTIVE = 2;   // Ctrl+Shift+I

// The start-up banner, line by line (the reader's version, or absent when it cannot be told).
std::vector<std::string> banner_lines(const std::optional<std::string>& reader_version);

// main(): checks the pages, prints the banner, makes the bridge the windows' host, creates the
// windows and runs the event loop.
// Returns the exit status: 1 when a page file is missing, else 0 once every window is gone.
int run_overlay(OverlayAPI& api, platform::WindowToolkit& toolkit, const AppOptions& options);

}  // namespace bg_overlay
