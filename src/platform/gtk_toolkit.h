// The native window toolkit on a Linux desktop: GTK 3 windows holding WebKitGTK web views, on
// X11 (under Wayland through XWayland). No GTK header leaks out of this file.
//
// GTK belongs to the thread that runs the event loop. Every call made from another thread (the
// pump, the hotkey thread, page calls) is handed to that loop and waits for it there, so each
// method works from any thread. Page-loaded handlers and page calls of host methods run on the
// toolkit's own worker threads, never on the loop's thread, so a slow one never freezes a window.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/window_toolkit.h"

namespace platform {

class GtkToolkit : public WindowToolkit {
 public:
  // Starts GTK on the display; null with the reason in `error` when it cannot (no display).
  // `args` are the program's arguments (args[0] its name), kept for the relaunch. The calling
  // thread becomes the thread of the event loop.
  static std::unique_ptr<GtkToolkit> open(const std::vector<std::string>& args, std::string& error);
  ~GtkToolkit() override;

  WindowId create_window(const WindowSetup& setup) override;
  void show(WindowId id) override;
  void hide(WindowId id) override;
  void destroy(WindowId id) override;
  std::vector<WindowId> windows() const override;
  std::string title(WindowId id) const override;
  void run_script(WindowId id, const std::string& script) override;
  void on_page_loaded(WindowId id, std::function<void()> handler) override;
  void set_host(HostHandler handler) override;
  void run_event_loop() override;
  // GDK's primary monitor (else its first), then X11's screen.
  std::optional<std::pair<int, int>> screen_size() const override;
  // Kept off the taskbar and the pager (the window switchers follow the taskbar hint).
  bool stamp_tool_window(const std::string& title) override;
  // An empty input shape: clicks fall through to the window beneath.
  bool set_click_through(const std::string& title, bool on) override;
  std::unique_ptr<HotkeyQueue> open_hotkey_queue() override;
  // The same executable with the same arguments, in a new session.
  void relaunch() override;
  // xdg-open, with the link as its one argument.
  void open_mailto(const std::string& url) override;
  void exit_now(int status) override;

  struct Impl;

 private:
  explicit GtkToolkit(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
