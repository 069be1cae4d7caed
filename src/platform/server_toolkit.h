// The browser backend of the window toolkit: the pages are served over HTTP on the loopback
// address, and every page a browser opens is a window, found by the page file its window was
// created with. Host pushes reach the pages as server-sent events naming the page function and
// its JSON argument; page calls arrive as POST requests naming the host method.
//
// Safe on a shared machine: it listens on 127.0.0.1 only; every request carries the run's
// token (in the query, or in the SameSite=Strict cookie the first page load sets); the Host
// header must name the loopback address and port and a present Origin must be the server's
// own; only files inside the page folder are served; bodies over 64 KB are refused.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/window_toolkit.h"

namespace platform {

// The server could not be set up (a refused address, a port that stays taken).
class ServerError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The answer to one page call: the HTTP status and the JSON text of the body.
struct CallAnswer {
  int status = 200;
  std::string body;
};

struct ServerOptions {
  std::string bind = "127.0.0.1";  // anything else is refused
  int port = 0;                    // 0: a free port chosen by the system
  std::filesystem::path root;      // the page folder; nothing outside it is served
  // The run's token (64 hex digits); empty: a random one is made.
  std::string token;
  // Answers `POST /call/<method>` with the request body (the JSON text of the argument list).
  std::function<CallAnswer(const std::string& method, const std::string& body)> call;
  // How long a port that is still taken is tried again (a relaunched instance waits for the
  // old one to let its port go).
  std::chrono::milliseconds bind_retry{0};
  // The program's arguments for a relaunch (the program itself is the running executable).
  std::vector<std::string> relaunch_args;
};

inline constexpr size_t kMaxBodyBytes = 64 * 1024;
// The environment variable that hands the token to a relaunched instance.
inline constexpr const char* kTokenEnv = "BGKESTREL_SERVE_TOKEN";

class ServerToolkit : public WindowToolkit {
 public:
  // Binds and starts serving at once; throws ServerError when the address is refused or the
  // port cannot be had.
  explicit ServerToolkit(ServerOptions options);
  ~ServerToolkit() override;
  ServerToolkit(const ServerToolkit&) = delete;
  ServerToolkit& operator=(const ServerToolkit&) = delete;

  int port() const;
  const std::string& token() const;
  // The address of a page file with the token, e.g. "http://127.0.0.1:8080/left.html?token=...".
  std::string url(const std::string& page) const;
  // Ends every event stream and stops serving; run_event_loop returns. Idempotent.
  void stop();
  // The program's arguments for a relaunch, once the port is known.
  void set_relaunch_args(std::vector<std::string> args);
  // How many browser pages have the window's event stream open.
  size_t connections(WindowId id) const;

  WindowId create_window(const WindowSetup& setup) override;
  void show(WindowId id) override;
  void hide(WindowId id) override;
  void destroy(WindowId id) override;
  std::vector<WindowId> windows() const override;
  std::string title(WindowId id) const override;
  // Takes only the host's page-function calls (state push, configuration broadcast,
  // collapse, re-render) and sends each as an event; any other script throws WindowError.
  void run_script(WindowId id, const std::string& script) override;
  void on_page_loaded(WindowId id, std::function<void()> handler) override;
  void run_event_loop() override;
  bool stamp_tool_window(const std::string& title) override;
  bool set_click_through(const std::string& title, bool on) override;
  void relaunch() override;
  void open_mailto(const std::string& url) override;
  void exit_now(int status) override;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// A page-function call taken from one of the host's script texts: the function's name and
// the JSON text of its argument ("null" when it takes none). Absent for any other text.
struct PageCall {
  std::string fn;
  std::string arg;
};
std::optional<PageCall> parse_page_call(const std::string& script);

}  // namespace platform
