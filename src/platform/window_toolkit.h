// The window toolkit seam: everything the overlay asks of the windowing system, behind one
// interface, so the overlay itself never includes a platform header. Backends: a headless one
// (tests and --headless) and the GTK/WebKitGTK one on X11 (gtk_toolkit.h).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

// What a window is created with. The flags default to what every overlay window wants.
struct WindowSetup {
  std::string title;
  std::string page;  // path of the local page file
  int width = 0;
  int height = 0;
  int x = 0;
  int y = 0;
  bool frameless = true;
  bool on_top = true;
  bool transparent = true;
  std::string background = "#000000";
  bool resizable = false;
  bool easy_drag = false;
  bool hidden = false;  // start hidden (the settings window)
};

// A window's handle inside one toolkit: stable for the window's life, never reused.
using WindowId = int;

// A failure of one window operation (window gone, script refused); callers skip that window.
class WindowError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A page's call of a host method: the method's name and its arguments as JSON text (an array).
// Answers the result as JSON text; may throw, which fails the page's call. Runs on a toolkit
// thread, never on the thread of the event loop, so a slow method never freezes the windows.
using HostHandler = std::function<std::string(const std::string& method, const std::string& args)>;

// The hotkey modifiers and keys as the overlay names them (the values Windows gives them).
inline constexpr unsigned MOD_ALT = 1;
inline constexpr unsigned MOD_CONTROL = 2;
inline constexpr unsigned MOD_SHIFT = 4;
inline constexpr unsigned VK_B = 66;
inline constexpr unsigned VK_I = 73;

// Global hotkeys bound to the thread that reads them: registered for the whole desktop, each
// press delivered as its id. Registering and reading belong to one thread; `quit` may be called
// from any thread.
class HotkeyQueue {
 public:
  virtual ~HotkeyQueue() = default;
  // Grabs the combination (`virtual_key` is an upper-case letter or a digit in ASCII); false
  // when it cannot be had, for example because another program holds it.
  virtual bool register_hotkey(int id, unsigned modifiers, unsigned virtual_key) = 0;
  // Blocks until a registered hotkey is pressed and answers its id; nothing once `quit` was
  // called. Throws std::runtime_error when the queue breaks (the display went away).
  virtual std::optional<int> next() = 0;
  virtual void quit() = 0;
};

// Thread-safety: every method may be called from any thread, including from inside a
// page-loaded handler, except `run_event_loop`, which belongs to the main thread.
class WindowToolkit {
 public:
  virtual ~WindowToolkit() = default;

  virtual WindowId create_window(const WindowSetup& setup) = 0;
  virtual void show(WindowId id) = 0;
  virtual void hide(WindowId id) = 0;
  virtual void destroy(WindowId id) = 0;
  // The open windows in creation order.
  virtual std::vector<WindowId> windows() const = 0;
  virtual std::string title(WindowId id) const = 0;
  // Runs a script text in the window's page; the page's return value is ignored.
  virtual void run_script(WindowId id, const std::string& script) = 0;
  // Calls `handler` when the window's page has finished loading (once per load).
  virtual void on_page_loaded(WindowId id, std::function<void()> handler) = 0;
  // The host object every window's pages call (one per toolkit; set before the windows load).
  // A sink: the overrides keep the handler, so it is taken by value and moved in.
  // NOLINTNEXTLINE(performance-unnecessary-value-param): the overrides move from it
  virtual void set_host(HostHandler /*handler*/) {}
  // Runs until the last window is destroyed.
  virtual void run_event_loop() = 0;
  // The primary screen's size, when the backend can tell.
  virtual std::optional<std::pair<int, int>> screen_size() const { return std::nullopt; }

  // The operating system's side of a window, found by its exact title. Each returns false
  // when no such window exists and throws WindowError when the change fails.
  // Marks the window as a layered tool window (kept off the taskbar and the window switcher).
  virtual bool stamp_tool_window(const std::string& /*title*/) { return false; }
  // Lets mouse clicks pass through the window to what lies below it, or stops that.
  virtual bool set_click_through(const std::string& /*title*/, bool /*on*/) { return false; }

  // A queue of global hotkeys for the calling thread; null when this toolkit has none.
  virtual std::unique_ptr<HotkeyQueue> open_hotkey_queue() { return nullptr; }

  // Starts a new instance of the program, detached from this one; throws WindowError.
  virtual void relaunch() { throw WindowError("relaunch is not available in this toolkit"); }
  // Hands a mailto: link to the system's default mail handler; throws WindowError.
  virtual void open_mailto(const std::string& /*url*/) {
    throw WindowError("mail links are not available in this toolkit");
  }
  // Ends the process at once with this status, without further clean-up.
  virtual void exit_now(int status) = 0;
};

}  // namespace platform
