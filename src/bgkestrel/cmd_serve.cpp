// `bgkestrel --serve [--port N] [--log PATH]`: the overlay's start-up, reader and pump as with
// windows, the pages served to browsers on this machine by the window toolkit's server backend.
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <thread>

#include "bg_overlay/app.h"
#include "bg_overlay/overlay_api.h"
#include "bg_overlay/startup.h"
#include "bgkestrel/commands.h"
#include "common/console.h"
#include "common/os_text.h"
#ifdef BGK_HAVE_SERVER
#include "platform/server_toolkit.h"
#endif

namespace bgkestrel {

#ifndef BGK_HAVE_SERVER

// Runs the overlay with its pages served over HTTP; a build without the server only prints a
// message and returns 2. The bridge needs the toolkit to exist first, so the server's calls reach
// it through an atomic pointer that stays null until the bridge is ready. answer_call turns each
// call into a status and a JSON body. A watcher thread turns a stop signal into close_overlay, and
// once the event loop returns, the parts are shut down in a fixed order.
int run_serve(const ServeArgs&) {
  std::cerr << "bgkestrel: this build has no browser mode (cpp-httplib was not found)\n";
  return 2;
}

#else

namespace {

namespace bo = bg_overlay;

std::atomic<bool> g_serve_interrupted{false};
// Only sets a flag, since very little may be done inside a signal handler; the watcher thread does
// the closing.
extern "C" void on_serve_interrupt(int) { g_serve_interrupted.store(true); }

// The pages the server prints an address for: the four panels, settings, and all four panels
// on one canvas for streaming tools.
const char* const kServedPages[][2] = {
    {"top_left", "top_left.html"}, {"top_right", "top_right.html"}, {"left", "left.html"},
    {"right", "right.html"},       {"settings", "settings.html"},   {"all", "all.html"}};

// A page call: the host method by name with the body's argument list.
platform::CallAnswer answer_call(bo::OverlayAPI* api, const std::string& method,
                                 const std::string& body) {
  auto error = [](const std::string& m) { return bo::Json{{"ok", false}, {"error", m}}.dump(); };
  if (!bo::OverlayAPI::has_method(method)) return {404, error("unknown method: " + method)};
  // An empty body counts as an empty list. The final `false` turns parse exceptions off, so
  // malformed text yields a discarded value; that and valid JSON of another kind, such as {"a":1},
  // both get 400.
  bo::Json args = body.empty() ? bo::Json::array() : bo::Json::parse(body, nullptr, false);
  if (args.is_discarded() || !args.is_array()) {
    return {400, error("the arguments must be a JSON list")};
  }
  // Tested last, so an unknown method or a bad body gets its 404 or 400 even during start-up.
  if (!api) return {503, error("starting up")};
  return {200, api->call(method, args).dump()};
}

}  // namespace

int run_serve(const ServeArgs& a) {
  std::optional<std::filesystem::path> log_path;
  // Resolved before the working folder changes below, or a relative path would be looked up in the
  // program folder.
  if (a.log) log_path = std::filesystem::absolute(common::path_from_utf8(*a.log));
  std::error_code ec;
  std::filesystem::current_path(common::program_folder(), ec);
  const auto files = player_files();
  std::unique_ptr<bo::Subsystems> sub;
  try {
    sub = bo::load_subsystems(common::Folders::from_process(), std::nullopt, files.learned_cards);
  } catch (const std::exception& e) {
    std::cerr << "bgkestrel: " << e.what() << "\n";
    return 2;
  }
  const auto overlay_dir = sub->folders.resource / "overlay";

  // A relaunched instance is handed its predecessor's token, so open pages reconnect.
  std::string token;
  // Copied into a string at once, because the pointer from getenv may not outlive the variable's
  // removal just below.
  if (const char* t = std::getenv(platform::kTokenEnv)) token = t;
#ifdef _WIN32
  _putenv_s(platform::kTokenEnv, "");  // an empty value removes the variable
#else
  unsetenv(platform::kTokenEnv);
#endif

  std::atomic<bo::OverlayAPI*> api_ptr{nullptr};
  platform::ServerOptions so;
  so.bind = a.bind;
  so.port = a.port;
  so.root = overlay_dir;
  so.token = token;
  // With a token handed over, the bind gets a retry allowance of 5000 ms; a fresh start gets none.
  so.bind_retry = token.empty() ? std::chrono::milliseconds(0) : std::chrono::milliseconds(5000);
  so.call = [&api_ptr](const std::string& method, const std::string& body) {
    return answer_call(api_ptr.load(), method, body);
  };
  std::unique_ptr<platform::ServerToolkit> toolkit;
  try {
    toolkit = std::make_unique<platform::ServerToolkit>(so);
  } catch (const std::exception& e) {
    std::cerr << "bgkestrel: " << e.what() << "\n";
    return 2;
  }
  // Takes the port from the toolkit, not from a.port: with --port 0 the relaunched instance is
  // then given the actual port, not another free one.
  std::vector<std::string> again = {"--serve", "--port", std::to_string(toolkit->port())};
  if (log_path) {
    again.push_back("--log");
    again.push_back(common::path_to_utf8(*log_path));
  }
  toolkit->set_relaunch_args(again);

  auto api = make_bridge(*sub, *toolkit, files, log_path);
  if (!api) return 1;
  api_ptr.store(api.get());

  if (!bo::missing_pages(overlay_dir).empty())
    return bo::run_overlay(*api, *toolkit, {overlay_dir});
  common::console_tagged("serve", "the overlay pages, for a browser on this machine:");
  for (const auto& [name, page] : kServedPages) {
    common::console_tagged("serve", std::string(name) + ": " + toolkit->url(page));
  }

  std::signal(SIGINT, on_serve_interrupt);
  std::signal(SIGTERM, on_serve_interrupt);
  // Polls every 200 ms, so a signal is acted on within about that time, and ends after one
  // close_overlay.
  std::jthread watcher([&api](const std::stop_token& stop) {
    while (!stop.stop_requested()) {
      if (g_serve_interrupted.load()) {
        api->close_overlay();
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  });

  bo::AppOptions app;
  app.overlay_dir = overlay_dir;
  app.screen = bo::measure_screen(toolkit.get());
  int rc = bo::run_overlay(*api, *toolkit, app);
  // The watcher uses api, so it is stopped and joined before the bridge is wound down.
  watcher.request_stop();
  watcher.join();
  api->stop_reader();
  // From here a new page call is answered 503; one that has already loaded the pointer still finds
  // the object, which lives until this function returns.
  api_ptr.store(nullptr);
  toolkit->stop();
  api->join_pump();
  return rc;
}

#endif

}  // namespace bgkestrel
