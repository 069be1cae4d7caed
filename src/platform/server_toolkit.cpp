// The browser backend: an HTTP server on the loopback address (cpp-httplib), windows as
// records, each window's open pages fed by server-sent events from a bounded queue of their
// own, so one slow or vanished page never holds up the caller of run_script.
#include "platform/server_toolkit.h"

#include <httplib.h>

#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <regex>
#include <sstream>
#include <thread>

#include "common/os_text.h"
#include "platform/server_toolkit_process.h"

namespace platform {

namespace {

// Pending events per open page; past this the oldest are dropped (a page that reads this
// slowly only ever needs the newest state).
constexpr size_t kQueueLimit = 16;
// Open event streams over all windows; each holds one server thread.
constexpr size_t kStreamLimit = 16;
// An open stream keeps its pool thread for as long as it lasts. With 16 streams open, 8 of the 24
// threads remain for files and page calls.
constexpr size_t kServerThreads = kStreamLimit + 8;
// An idle stream writes at least this often, so a vanished page shows up as a failed write and its
// place is freed.
constexpr auto kPingEvery = std::chrono::seconds(15);

// Quotes and backslashes get a backslash, and control characters are left out instead of escaped:
// a message with a line break comes out joined on one line.
std::string json_error(const std::string& message) {
  std::string out = "{\"ok\": false, \"error\": \"";
  for (char c : message) {
    if (c == '"' || c == '\\') out += '\\';
    if (static_cast<unsigned char>(c) < 0x20) continue;
    out += c;
  }
  return out + "\"}";
}

// 32 random bytes at two digits each make the 64 characters valid_token asks for; the byte 0xA7
// becomes "a7".
std::string random_token() {
  std::random_device rd;
  static const char* hex = "0123456789abcdef";
  std::string t;
  for (int i = 0; i < 32; ++i) {
    unsigned v = rd() & 0xFF;
    t += hex[v >> 4];
    t += hex[v & 0xF];
  }
  return t;
}

// The token is put unescaped into the URL and the cookie, which works because only hex digits
// pass. Upper case is refused.
bool valid_token(const std::string& t) {
  if (t.size() != 64) return false;
  for (char c : t) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Compares in time independent of where the texts first differ.
bool same_secret(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  // Differing bits pile up in diff and the loop never stops early. Only a difference in length
  // returns sooner.
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// For the name bgk_token, "a=1; bgk_token=ff" gives "ff". Matching the name together with its "="
// keeps bgk_token2 from being taken for it, and the first match wins.
std::optional<std::string> cookie_value(const std::string& header, const std::string& name) {
  std::stringstream ss(header);
  std::string part;
  while (std::getline(ss, part, ';')) {
    size_t b = part.find_first_not_of(' ');
    if (b == std::string::npos) continue;
    part = part.substr(b);
    if (part.rfind(name + "=", 0) == 0) return part.substr(name.size() + 1);
  }
  return std::nullopt;
}

// Null means the type is not served at all, so this table is also the list of files serve_file
// gives out. The lookup is case-sensitive: ".HTML" is not found.
const char* content_type(const std::filesystem::path& p) {
  static const std::map<std::string, const char*> types = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".png", "image/png"},
      {".svg", "image/svg+xml"},
      {".json", "application/json"}};
  auto it = types.find(common::path_to_utf8(p.extension()));
  return it == types.end() ? nullptr : it->second;
}

// Windows opens a device for these names whatever the folder and extension (nul.html is NUL),
// and drops a name's trailing dots: neither can be a page file.
bool windows_device_or_dotted(const std::string& seg) {
  // back() needs a non-empty segment; plain_relative_path tests for empty before calling.
  if (seg.back() == '.') return true;
  // The stem ends at the first dot, so "nul.tar.html" is tested as "nul".
  std::string stem = seg.substr(0, seg.find('.'));
  for (auto& c : stem) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (stem == "con" || stem == "prn" || stem == "aux" || stem == "nul") return true;
  // "com1" and "lpt9" match; "com10" has five characters and does not.
  return stem.size() == 4 && (stem.rfind("com", 0) == 0 || stem.rfind("lpt", 0) == 0) &&
         stem[3] >= '0' && stem[3] <= '9';
}

// A relative page path made only of plain names: no "." or ".." segment, no backslash, no
// percent sign left over from a second round of encoding, nothing outside [A-Za-z0-9_.-/], no
// name Windows takes for a device.
bool plain_relative_path(const std::string& rel) {
  if (rel.empty() || rel.size() > 200) return false;
  std::stringstream ss(rel);
  std::string seg;
  size_t n = 0;
  while (std::getline(ss, seg, '/')) {
    ++n;
    if (seg.empty() || seg == "." || seg == ".." || windows_device_or_dotted(seg)) return false;
    for (char c : seg) {
      bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                c == '_' || c == '.' || c == '-';
      if (!ok) return false;
    }
  }
  // getline yields no empty segment after a final slash, so "a/" passes the loop and has to be
  // refused here.
  return n > 0 && rel.back() != '/';
}

// True when `full` lies below `folder` (both canonical), compared name by name, so the test
// holds for either kind of separator.
bool inside(const std::filesystem::path& folder, const std::filesystem::path& full) {
  auto f = folder.begin();
  auto p = full.begin();
  for (; f != folder.end(); ++f, ++p) {
    if (p == full.end() || *p != *f) return false;
  }
  // The folder itself is not below itself: something must be left of the path after the folder's
  // names.
  return p != full.end();
}

// Binary mode keeps the bytes as they are on every platform. An empty file gives an empty string,
// while one that cannot be opened gives no value.
std::optional<std::string> read_whole(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

// Browser pages receive events and not scripts, so the text must have one exact shape.
// "window.bgkestrel && window.bgkestrel.onState && window.bgkestrel.onState({});" gives the
// function onState and the argument {}. Any other script yields no value, which run_script turns
// into a WindowError.
std::optional<PageCall> parse_page_call(const std::string& script) {
  if (script == "window._forceRender && window._forceRender()") {
    return PageCall{"_forceRender", "null"};
  }
  static const std::string head = "window.bgkestrel && window.bgkestrel.";
  if (script.rfind(head, 0) != 0) return std::nullopt;
  size_t name_end = script.find(' ', head.size());
  if (name_end == std::string::npos) return std::nullopt;
  std::string fn = script.substr(head.size(), name_end - head.size());
  if (fn != "onState" && fn != "onConfigChanged" && fn != "onCollapseAll") return std::nullopt;
  const std::string mid = " && window.bgkestrel." + fn + "(";
  // The name in the guard and the name in the call must be the same, since mid is built from the
  // first one.
  if (script.compare(name_end, mid.size(), mid) != 0) return std::nullopt;
  size_t arg_begin = name_end + mid.size();
  // The length test leaves room for the closing two characters after arg_begin, so the substr
  // length below cannot wrap around.
  if (script.size() < arg_begin + 2 || script.compare(script.size() - 2, 2, ");") != 0) {
    return std::nullopt;
  }
  std::string arg = script.substr(arg_begin, script.size() - 2 - arg_begin);
  // The event is one line of text: an argument with a raw line break cannot be one.
  if (arg.empty() || arg.find_first_of("\r\n") != std::string::npos) return std::nullopt;
  if (fn == "onCollapseAll") {
    if (arg != "'left'" && arg != "'right'") return std::nullopt;
    // JSON has no single-quoted strings, so 'left' is rewritten as "left": six characters, of
    // which the middle four are kept.
    arg = "\"" + arg.substr(1, arg.size() - 2) + "\"";
  }
  return PageCall{fn, arg};
}

// Shared by the toolkit's methods and the server's threads. mu guards the windows, the stream
// count and the stopping flag; each Client has its own mutex for its queue. Where both are held,
// mu is taken first, and a thread holding a Client's mutex must not ask for mu.
struct ServerToolkit::Impl {
  // One open event stream. Both the window's list and the stream's callbacks own it, so the queue
  // stays alive until the last of them lets go. Once closed it never opens again.
  struct Client {
    std::mutex m;
    std::condition_variable cv;
    std::deque<std::string> queue;
    bool closed = false;
  };
  struct Win {
    WindowSetup setup;
    std::string page;  // the page file's name
    bool visible = true;
    bool destroyed = false;
    std::function<void()> loaded;
    std::map<std::string, std::string> last;  // the last event per page function, for new pages
    std::vector<std::shared_ptr<Client>> clients;
  };

  ServerOptions opts;
  httplib::Server svr;
  std::thread listener;
  int port = 0;
  std::string token;
  std::filesystem::path root;  // canonical

  mutable std::mutex mu;
  std::condition_variable loop_cv;
  std::map<WindowId, Win> wins;
  // Starts at 1 because serve_events uses 0 for "no window found".
  WindowId next = 1;
  size_t streams = 0;
  bool stopping = false;
  std::once_flag stop_once;

  static std::string event_text(const std::string& fn, const std::string& arg) {
    // arg is pasted in as it is and must already be JSON. The blank line ends the event, so
    // several texts can be joined and sent in one write.
    return "data: {\"fn\": \"" + fn + "\", \"arg\": " + arg + "}\n\n";
  }

  static void enqueue(Client& c, const std::string& text) {
    {
      std::lock_guard l(c.m);
      if (c.closed) return;
      // With 16 events waiting, the 17th pushes out the oldest, so the sender never waits for a
      // slow page.
      if (c.queue.size() >= kQueueLimit) c.queue.pop_front();
      c.queue.push_back(text);
    }
    c.cv.notify_all();
  }

  static void close_client(Client& c) {
    {
      std::lock_guard l(c.m);
      c.closed = true;
    }
    c.cv.notify_all();
  }

  // Sends an event to every open page of the window; caller holds mu.
  void send_locked(Win& w, const std::string& fn, const std::string& arg) {
    std::string text = event_text(fn, arg);
    // These two are one-time actions and must not be replayed to a page that opens later. State
    // such as _setVisible is kept, so a page opened after hide() still learns that it is hidden.
    if (fn != "_forceRender" && fn != "onCollapseAll") w.last[fn] = text;
    for (auto& c : w.clients) enqueue(*c, text);
  }

  Win& find(WindowId id) {
    auto it = wins.find(id);
    if (it == wins.end()) throw WindowError("no such window: " + std::to_string(id));
    return it->second;
  }
  const Win& find(WindowId id) const {
    auto it = wins.find(id);
    if (it == wins.end()) throw WindowError("no such window: " + std::to_string(id));
    return it->second;
  }
  // For methods that act on a live window. find alone also returns destroyed ones, which title and
  // connections accept.
  Win& find_open(WindowId id) {
    Win& w = find(id);
    if (w.destroyed) throw WindowError("window destroyed");
    return w;
  }

  std::string own_host() const { return "127.0.0.1:" + std::to_string(port); }

  // Handled tells the server that the response is complete, so no route runs after a refusal.
  httplib::Server::HandlerResponse deny(httplib::Response& res, int status,
                                        const std::string& message) {
    res.status = status;
    res.set_content(json_error(message), "application/json");
    return httplib::Server::HandlerResponse::Handled;
  }

  // Host, Origin and token, before any route is looked at.
  httplib::Server::HandlerResponse guard(const httplib::Request& req, httplib::Response& res) {
    // Set before the checks, so refusals carry these headers too.
    res.set_header("Cache-Control", "no-store");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Referrer-Policy", "no-referrer");
    // The comparison is exact, port included: "localhost" is refused although it may reach the
    // same socket.
    if (req.get_header_value("Host") != own_host()) {
      return deny(res, 403, "the Host header must name " + own_host());
    }
    // Browsers leave Origin out of ordinary page navigation, so a missing header is let through to
    // the token check.
    if (req.has_header("Origin") && req.get_header_value("Origin") != "http://" + own_host()) {
      return deny(res, 403, "requests from other origins are refused");
    }
    // A token in the address decides alone: a wrong one is refused even beside a good cookie. A
    // right one sets the cookie, so the page's later requests need no token in their addresses.
    if (req.has_param("token")) {
      if (!same_secret(req.get_param_value("token"), token)) {
        return deny(res, 403, "wrong token");
      }
      res.set_header("Set-Cookie", "bgk_token=" + token + "; Path=/; SameSite=Strict; HttpOnly");
      return httplib::Server::HandlerResponse::Unhandled;
    }
    auto cookie = cookie_value(req.get_header_value("Cookie"), "bgk_token");
    if (!cookie || !same_secret(*cookie, token)) {
      return deny(res, 403, "this page needs the address printed by bgkestrel --serve");
    }
    return httplib::Server::HandlerResponse::Unhandled;
  }

  void serve_file(const httplib::Request& req, httplib::Response& res) {
    std::string rel = req.matches[1];
    if (rel.empty()) {
      res.status = 302;
      // The token is not repeated here; the cookie that guard set on this same response admits the
      // redirected request.
      res.set_header("Location", "/all.html");
      return;
    }
    // The refusals below share one answer, so a caller cannot tell a missing file from a forbidden
    // one.
    auto refuse = [&] {
      res.status = 404;
      res.set_content(json_error("no such page file"), "application/json");
    };
    // The text is checked before the disk is touched; canonical then resolves links for the check
    // against the root.
    if (!plain_relative_path(rel)) return refuse();
    std::error_code ec;
    auto full = std::filesystem::canonical(root / rel, ec);
    if (ec || !std::filesystem::is_regular_file(full, ec)) return refuse();
    // A link inside the folder that leads out of it is not followed.
    if (!inside(root, full)) return refuse();
    const char* type = content_type(full);
    if (!type) return refuse();
    auto body = read_whole(full);
    if (!body) return refuse();
    if (full.extension() == ".html") {
      res.set_header("Content-Security-Policy",
                     "default-src 'self'; script-src 'self'; style-src 'self'; "
                     "img-src 'self' data:; connect-src 'self'; base-uri 'none'; "
                     "form-action 'none'; frame-ancestors 'self'");
    }
    res.set_content(*body, type);
  }

  void serve_call(const httplib::Request& req, httplib::Response& res) {
    std::string method = req.matches[1];
    bool plain = !method.empty() && method.size() < 64;
    // Only lower-case letters and underscores count as a method name, at most 63 of them.
    for (char c : method) plain = plain && ((c >= 'a' && c <= 'z') || c == '_');
    if (!plain || !opts.call) {
      res.status = 404;
      // A name that failed the test is reported as "?" and not echoed back.
      res.set_content(json_error("unknown method: " + (plain ? method : std::string("?"))),
                      "application/json");
      return;
    }
    // Called without mu held, so the host may use the toolkit's methods from inside the call.
    // Several server threads may be here at once.
    CallAnswer a = opts.call(method, req.body);
    res.status = a.status;
    res.set_content(a.body, "application/json");
  }

  // Registers a client under mu, then hands the connection to two callbacks: one waits for events
  // and writes them, the other undoes the registration when the stream ends.
  void serve_events(const httplib::Request& req, httplib::Response& res) {
    const std::string page = req.get_param_value("page");
    auto client = std::make_shared<Client>();
    WindowId id = 0;
    std::function<void()> loaded;
    {
      std::lock_guard l(mu);
      // If several open windows show the same page, the lowest id gets the stream.
      for (auto& [wid, w] : wins) {
        if (!w.destroyed && w.page == page) {
          id = wid;
          break;
        }
      }
      if (id == 0) {
        res.status = 404;
        res.set_content(json_error("no window shows this page"), "application/json");
        return;
      }
      if (stopping || streams >= kStreamLimit) {
        res.status = 503;
        res.set_content(json_error("too many open pages"), "application/json");
        return;
      }
      // Counted here and given back in the release callback below, so an early return added after
      // this line would leak a place.
      ++streams;
      Win& w = wins.at(id);
      w.clients.push_back(client);
      // Pushed without the client's own mutex: senders need mu to reach this client, and its
      // reader has not started. The retry line asks the browser to reconnect after 1000 ms.
      client->queue.push_back("retry: 1000\n\n");
      // Brings the new page up to date with the last event of each remembered function.
      for (const auto& [fn, text] : w.last) client->queue.push_back(text);
      // Copied so that it can be called later without mu; the handler may then call run_script
      // itself.
      loaded = w.loaded;
    }
    res.set_header("X-Accel-Buffering", "no");
    // Shared, because the callback may be copied and the copies must agree on whether the greeting
    // has gone out.
    auto first = std::make_shared<bool>(true);
    res.set_chunked_content_provider(
        "text/event-stream",
        [client, loaded, first](size_t, httplib::DataSink& sink) {
          // The greeting goes out before the handler runs, so events the handler causes are queued
          // and follow on the next round.
          if (*first) {
            *first = false;
            static const std::string hello = ": connected\n\n";
            if (!sink.write(hello.data(), hello.size())) return false;
            if (loaded) loaded();
            return true;
          }
          std::string out;
          {
            std::unique_lock l(client->m);
            // The predicate is tested before sleeping, so events queued earlier go out at once. A
            // timeout leaves the queue empty and leads to the ping.
            client->cv.wait_for(l, kPingEvery,
                                [&] { return client->closed || !client->queue.empty(); });
            // Closing wins over events still queued; they are not sent.
            if (client->closed) {
              l.unlock();
              sink.done();
              return true;
            }
            if (client->queue.empty()) {
              out = ": ping\n\n";
            } else {
              for (auto& t : client->queue) out += t;
              client->queue.clear();
            }
          }
          // Written after the client's mutex is released, so a slow connection does not hold up
          // enqueue and, through it, the holder of mu.
          return sink.write(out.data(), out.size());
        },
        [this, client, id](bool) {
          // Closed first, so a sender that still sees this client in the list adds nothing more to
          // it.
          close_client(*client);
          std::lock_guard l(mu);
          --streams;
          auto it = wins.find(id);
          if (it == wins.end()) return;
          auto& cs = it->second.clients;
          std::erase(cs, client);
        });
  }
};

// Checks the options first, then sets up the routes, binds the port and starts the listener last.
// The handlers keep a reference to Impl, whose address stays fixed behind the unique_ptr. A failed
// step throws before a thread exists that would need joining.
ServerToolkit::ServerToolkit(ServerOptions options) : impl_(std::make_unique<Impl>()) {
  Impl& d = *impl_;
  d.opts = std::move(options);
  // Compared as text, so "localhost" is refused as well.
  if (d.opts.bind != "127.0.0.1") {
    throw ServerError(
        "the browser mode listens on the loopback address 127.0.0.1 only; "
        "refusing to listen on " +
        d.opts.bind);
  }
  std::error_code ec;
  d.root = std::filesystem::canonical(d.opts.root, ec);
  if (ec || !std::filesystem::is_directory(d.root)) {
    throw ServerError("no page folder at " + common::path_to_utf8(d.opts.root));
  }
  if (!d.opts.token.empty() && !valid_token(d.opts.token)) {
    throw ServerError("a token is 64 lower-case hexadecimal digits");
  }
  d.token = d.opts.token.empty() ? random_token() : d.opts.token;

  d.svr.new_task_queue = [] { return new httplib::ThreadPool(kServerThreads); };
  d.svr.set_payload_max_length(kMaxBodyBytes);
  // Short timeouts give a pool thread back soon after a connection goes quiet.
  d.svr.set_keep_alive_timeout(2);
  d.svr.set_read_timeout(5);
  d.svr.set_write_timeout(5);
  d.svr.set_pre_routing_handler(
      [&d](const httplib::Request& req, httplib::Response& res) { return d.guard(req, res); });
  // Routes are tried in the order they are added, so this one must come before the catch-all for
  // files, which would match "/events" too.
  d.svr.Get("/events", [&d](const httplib::Request& req, httplib::Response& res) {
    d.serve_events(req, res);
  });
  d.svr.Post(R"(/call/(.*))",
             [&d](const httplib::Request& req, httplib::Response& res) { d.serve_call(req, res); });
  d.svr.Get(R"(/(.*))",
            [&d](const httplib::Request& req, httplib::Response& res) { d.serve_file(req, res); });
  d.svr.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    // Only fills in answers that have no body yet, such as the server's own 413; the messages
    // written by the handlers stay.
    if (res.body.empty()) {
      res.set_content(json_error(res.status == 413 ? "request body over 64 KB" : "refused"),
                      "application/json");
    }
  });

  // Port 0 lets the system choose, and the port actually bound is kept for own_host and url.
  if (d.opts.port == 0) {
    d.port = d.svr.bind_to_any_port("127.0.0.1");
    if (d.port <= 0) throw ServerError("could not listen on 127.0.0.1");
  } else {
    // Tries every 100 ms until the deadline, which gives an earlier instance time to release the
    // port. With a bind_retry of zero the first failure throws.
    auto deadline = std::chrono::steady_clock::now() + d.opts.bind_retry;
    while (!d.svr.bind_to_port("127.0.0.1", d.opts.port)) {
      if (std::chrono::steady_clock::now() >= deadline) {
        throw ServerError("could not listen on 127.0.0.1:" + std::to_string(d.opts.port) +
                          " (is the port in use?)");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    d.port = d.opts.port;
  }
  // The port is bound and stored before the thread starts, because guard reads it without a lock.
  d.listener = std::thread([&d] { d.svr.listen_after_bind(); });
}

ServerToolkit::~ServerToolkit() { stop(); }

int ServerToolkit::port() const { return impl_->port; }
const std::string& ServerToolkit::token() const { return impl_->token; }

// The page name goes in as given, without escaping.
std::string ServerToolkit::url(const std::string& page) const {
  return "http://" + impl_->own_host() + "/" + page + "?token=" + impl_->token;
}

// Clients are closed first, because their threads may be asleep for up to 15 seconds and the join
// waits for them. mu is released before that, since each stream's release callback needs it.
// call_once lets the destructor follow an explicit stop().
void ServerToolkit::stop() {
  Impl& d = *impl_;
  std::call_once(d.stop_once, [&d] {
    {
      std::lock_guard l(d.mu);
      d.stopping = true;
      for (auto& [id, w] : d.wins) {
        for (auto& c : w.clients) Impl::close_client(*c);
      }
    }
    d.loop_cv.notify_all();
    d.svr.stop();
    if (d.listener.joinable()) d.listener.join();
  });
}

void ServerToolkit::set_relaunch_args(std::vector<std::string> args) {
  std::lock_guard l(impl_->mu);
  impl_->opts.relaunch_args = std::move(args);
}

size_t ServerToolkit::connections(WindowId id) const {
  std::lock_guard l(impl_->mu);
  return impl_->find(id).clients.size();
}

WindowId ServerToolkit::create_window(const WindowSetup& setup) {
  std::lock_guard l(impl_->mu);
  WindowId id = impl_->next++;
  Impl::Win w;
  w.setup = setup;
  // Only the file name is kept, so "pages/top_left.html" answers to page=top_left.html in
  // serve_events.
  w.page = std::filesystem::path(setup.page).filename().string();
  w.visible = !setup.hidden;
  impl_->wins[id] = std::move(w);
  return id;
}

void ServerToolkit::show(WindowId id) {
  std::lock_guard l(impl_->mu);
  Impl::Win& w = impl_->find_open(id);
  w.visible = true;
  // Visibility reaches the page as an event like any other, and acting on it is left to the page.
  impl_->send_locked(w, "_setVisible", "true");
}

void ServerToolkit::hide(WindowId id) {
  std::lock_guard l(impl_->mu);
  Impl::Win& w = impl_->find_open(id);
  w.visible = false;
  impl_->send_locked(w, "_setVisible", "false");
}

void ServerToolkit::destroy(WindowId id) {
  {
    std::lock_guard l(impl_->mu);
    Impl::Win& w = impl_->find_open(id);
    w.destroyed = true;
    w.loaded = nullptr;
    // The clients stay in the list until their own release callbacks remove them, so connections()
    // may still count them for a moment.
    for (auto& c : w.clients) Impl::close_client(*c);
  }
  impl_->loop_cv.notify_all();
}

std::vector<WindowId> ServerToolkit::windows() const {
  std::lock_guard l(impl_->mu);
  std::vector<WindowId> out;
  for (const auto& [id, w] : impl_->wins) {
    if (!w.destroyed) out.push_back(id);
  }
  return out;
}

std::string ServerToolkit::title(WindowId id) const {
  std::lock_guard l(impl_->mu);
  return impl_->find(id).setup.title;
}

void ServerToolkit::run_script(WindowId id, const std::string& script) {
  // Parsed before the window is looked up, so an unsupported script fails the same way for any id.
  auto call = parse_page_call(script);
  if (!call) throw WindowError("browser pages take only the host's page-function calls");
  std::lock_guard l(impl_->mu);
  impl_->send_locked(impl_->find_open(id), call->fn, call->arg);
}

void ServerToolkit::on_page_loaded(WindowId id, std::function<void()> handler) {
  std::lock_guard l(impl_->mu);
  // Used by streams opened from now on; a stream already open keeps the handler it copied. The
  // handler runs once per stream, so again after a reconnect.
  impl_->find(id).loaded = std::move(handler);
}

void ServerToolkit::run_event_loop() {
  std::unique_lock l(impl_->mu);
  impl_->loop_cv.wait(l, [&] {
    // stop() ends the loop even while windows are open. With no windows at all it returns at once.
    if (impl_->stopping) return true;
    for (const auto& [id, w] : impl_->wins) {
      if (!w.destroyed) return false;
    }
    return true;
  });
}

// Changes nothing: it only reports whether an open window has this title.
bool ServerToolkit::stamp_tool_window(const std::string& title) {
  std::lock_guard l(impl_->mu);
  for (const auto& [id, w] : impl_->wins) {
    if (!w.destroyed && w.setup.title == title) return true;
  }
  return false;
}

// A browser tab has no click-through of its own; the window is only looked for.
bool ServerToolkit::set_click_through(const std::string& title, bool) {
  return stamp_tool_window(title);
}

void ServerToolkit::relaunch() {
  std::vector<std::string> args;
  {
    std::lock_guard l(impl_->mu);
    // Copied so that the new process is started without holding mu.
    args = impl_->opts.relaunch_args;
  }
  // The new instance keeps the token and the port, so open pages reconnect by themselves.
  server_process::start_again(args, std::string(kTokenEnv) + "=" + impl_->token);
}

void ServerToolkit::open_mailto(const std::string& url) { server_process::open_mail_link(url); }

void ServerToolkit::exit_now(int status) {
  // _Exit runs no destructors and need not flush C streams, so buffered output is written out
  // first.
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace platform
