// The browser backend on a shared machine: requests that name another host, come from another
// origin, lack the run's token or climb out of the page folder are refused, and nothing is
// served or called for them.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "platform/server_toolkit.h"
#include "support/test_support.h"

namespace platform {
namespace {

// Drives a real ServerToolkit over loopback sockets with handwritten HTTP, so malformed and
// hostile requests reach it exactly as typed. raw() handles one request and its whole reply, while
// Stream keeps a connection open for server-sent events. The fixtures start a server on a
// temporary folder and build requests from its port and token, which are known only once it runs.
// Two further tests need no connection: one checks the bind address, the other the parser that
// turns host scripts into events.
struct Reply {
  int status = 0;
  std::string text;  // headers and body
};

// Sends one raw HTTP request to the loopback port and reads the whole reply.
Reply raw(int port, const std::string& request) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    // A failed connection leaves status at 0, which matches no expected status and so fails the
    // calling test.
    return {};
  }
  size_t sent = 0;
  while (sent < request.size()) {
    // send may take only part of a large request, hence the loop. MSG_NOSIGNAL turns a write to a
    // closed connection into an error instead of a signal that would end the test program. After
    // such an error the reply is still read, as the server may answer before taking the whole
    // body.
    ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  std::string out;
  char buf[4096];
  // Reading stops when the server closes the connection, which is why the requests passed here ask
  // for "Connection: close".
  ssize_t n;
  while ((n = recv(fd, buf, sizeof buf, 0)) > 0) out.append(buf, static_cast<size_t>(n));
  close(fd);
  Reply r;
  r.text = out;
  // The prefix is nine characters long, so "HTTP/1.1 404 Not Found" yields 404; any other
  // beginning leaves the status at 0.
  if (out.rfind("HTTP/1.1 ", 0) == 0) r.status = std::stoi(out.substr(9, 3));
  return r;
}

class ServerSecurity : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = dir_.path() / "overlay";
    std::filesystem::create_directories(root_);
    std::ofstream(root_ / "left.html") << "<p>LEFT PAGE</p>";
    // Lies beside the page folder, one level above the root, so "/../secret.json" would reach it
    // if the path were followed. Its SECRET marker is what the tests search replies for.
    std::ofstream(dir_.path() / "secret.json") << "{\"SECRET\": 1}";
    // A link inside the page folder that leads out of it.
    std::filesystem::create_symlink(dir_.path() / "secret.json", root_ / "escape.json");
    ServerOptions o;
    o.root = root_;
    o.call = [this](const std::string& method, const std::string& body) {
      // Counted before the method is looked at, so refused methods count as well. The counter is
      // atomic because the test's thread is blocked in recv while the server runs this callback.
      ++calls_;
      if (method != "get_state") return CallAnswer{404, "{\"ok\": false}"};
      return CallAnswer{200, "{\"echo\": " + body + "}"};
    };
    server_ = std::make_unique<ServerToolkit>(o);
    // The port can be read only after the server is built, and the Host header has to carry it.
    host_ = "127.0.0.1:" + std::to_string(server_->port());
  }

  // Anything in extra must be whole header lines, each ending in "\r\n", because the blank line
  // that closes the headers follows directly.
  std::string get(const std::string& target, const std::string& extra = "") {
    return "GET " + target + " HTTP/1.1\r\nHost: " + host_ + "\r\nConnection: close\r\n" + extra +
           "\r\n";
  }
  std::string post(const std::string& target, const std::string& body,
                   const std::string& extra = "") {
    return "POST " + target + " HTTP/1.1\r\nHost: " + host_ +
           "\r\nConnection: close\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n" + extra + "\r\n" + body;
  }
  std::string tok() const { return "token=" + server_->token(); }

  test_support::TempDir dir_;
  std::filesystem::path root_;
  std::unique_ptr<ServerToolkit> server_;
  std::string host_;
  std::atomic<int> calls_{0};
};

// Shows the accepted ways in, so that the refusals in the next test cannot come from a server that
// refuses everything.
TEST_F(ServerSecurity, TheTokenOpensThePagesAndBecomesAStrictCookie) {
  Reply r = raw(server_->port(), get("/left.html?" + tok()));
  EXPECT_EQ(r.status, 200);
  EXPECT_NE(r.text.find("LEFT PAGE"), std::string::npos);
  EXPECT_NE(r.text.find("Set-Cookie: bgk_token=" + server_->token() + "; Path=/; SameSite=Strict"),
            std::string::npos);
  EXPECT_NE(r.text.find("Content-Security-Policy: default-src 'self'; script-src 'self'"),
            std::string::npos);
  // This request has no token in its address; the cookie alone must open the page.
  Reply c =
      raw(server_->port(), get("/left.html", "Cookie: bgk_token=" + server_->token() + "\r\n"));
  EXPECT_EQ(c.status, 200);
  Reply call = raw(server_->port(), post("/call/get_state?" + tok(), "[1, 2]"));
  EXPECT_EQ(call.status, 200);
  EXPECT_NE(call.text.find("{\"echo\": [1, 2]}"), std::string::npos);
}

TEST_F(ServerSecurity, RefusedRequestsServeAndCallNothing) {
  const std::string t = tok();
  const std::string wrong = "token=" + std::string(64, '0');
  struct Case {
    const char* what;
    std::string request;
    int status;
  };
  // Each case departs from a valid request in one respect. The path cases carry the right token,
  // so their 404 comes from the path and not from a missing token, and the oversized body is one
  // byte above the limit.
  const Case cases[] = {
      {"no token", get("/left.html"), 403},
      {"wrong token", get("/left.html?" + wrong), 403},
      {"wrong cookie", get("/left.html", "Cookie: bgk_token=" + std::string(64, 'a') + "\r\n"),
       403},
      {"wrong Host (DNS rebinding)",
       "GET /left.html?" + t + " HTTP/1.1\r\nHost: evil.example:" +
           std::to_string(server_->port()) + "\r\nConnection: close\r\n\r\n",
       403},
      {"Host with another port",
       "GET /left.html?" + t + " HTTP/1.1\r\nHost: 127.0.0.1:1\r\nConnection: close\r\n\r\n", 403},
      {"foreign Origin", get("/left.html?" + t, "Origin: http://evil.example\r\n"), 403},
      {"foreign Origin on a call", post("/call/get_state?" + t, "[]", "Origin: null\r\n"), 403},
      {"no token on a call", post("/call/get_state", "[]"), 403},
      {"dot-dot", get("/../secret.json?" + t), 404},
      {"encoded dot-dot", get("/%2e%2e/secret.json?" + t), 404},
      {"encoded slash", get("/..%2fsecret.json?" + t), 404},
      {"double encoding", get("/%252e%252e/secret.json?" + t), 404},
      {"backslash", get("/..%5csecret.json?" + t), 404},
      {"overlong UTF-8 dot", get("/%c0%ae%c0%ae/secret.json?" + t), 404},
      {"absolute path", get("//etc/passwd?" + t), 404},
      {"symlink out of the folder", get("/escape.json?" + t), 404},
      {"unknown method", post("/call/rm_rf?" + t, "[]"), 404},
      {"body over 64 KB", post("/call/get_state?" + t, std::string(kMaxBodyBytes + 1, ' ')), 413},
  };
  for (const auto& c : cases) {
    Reply r = raw(server_->port(), c.request);
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.text.substr(0, 300);
    // The three markers stand for the secret file, the system's password file and the real page.
    // Checking them separately catches a reply that has the right status but still leaks content.
    EXPECT_EQ(r.text.find("SECRET"), std::string::npos) << c.what;
    EXPECT_EQ(r.text.find("root:"), std::string::npos) << c.what;
    EXPECT_EQ(r.text.find("LEFT PAGE"), std::string::npos) << c.what;
    // The 413 reply is exempt from the JSON error body the other refusals must carry.
    if (c.status != 413) {
      EXPECT_NE(r.text.find("\"ok\": false"), std::string::npos) << c.what;
    }
  }
  // Only the unknown method reached the host, which had it refused: nothing else was called.
  EXPECT_EQ(calls_.load(), 1);
}

TEST(ServerBind, AnyAddressButLoopbackIsRefused) {
  test_support::TempDir dir;
  // The name "localhost" is refused along with the outside addresses: the option has to be the
  // literal loopback address.
  for (const char* addr : {"0.0.0.0", "::", "192.168.1.10", "localhost"}) {
    ServerOptions o;
    o.root = dir.path();
    o.bind = addr;
    // Written out instead of using EXPECT_THROW so that the message can be checked too.
    try {
      ServerToolkit s(o);
      ADD_FAILURE() << addr << " was accepted";
    } catch (const ServerError& e) {
      EXPECT_NE(std::string(e.what()).find("127.0.0.1 only"), std::string::npos) << e.what();
    }
  }
}

// A script is accepted only when it is wholly a guarded call to a known page function, and its
// argument comes out as JSON: 'left' becomes "left" and an empty argument list becomes null.
// Unknown functions and code trailing after the call are rejected. So are line breaks in the
// argument, since a blank line ends a server-sent event and the rest would be read as another one.
TEST(ServerScripts, OnlyTheHostsPageCallsBecomeEvents) {
  struct Case {
    std::string script;
    std::optional<std::pair<std::string, std::string>> call;
  };
  const Case cases[] = {
      {"window.bgkestrel && window.bgkestrel.onState && window.bgkestrel.onState({\"a\": 1});",
       std::pair{"onState", "{\"a\": 1}"}},
      {"window.bgkestrel && window.bgkestrel.onConfigChanged && "
       "window.bgkestrel.onConfigChanged({});",
       std::pair{"onConfigChanged", "{}"}},
      {"window.bgkestrel && window.bgkestrel.onCollapseAll && "
       "window.bgkestrel.onCollapseAll('left');",
       std::pair{"onCollapseAll", "\"left\""}},
      {"window._forceRender && window._forceRender()", std::pair{"_forceRender", "null"}},
      {"alert(1)", std::nullopt},
      {"window.bgkestrel && window.bgkestrel.eval && window.bgkestrel.eval(1);", std::nullopt},
      {"window.bgkestrel && window.bgkestrel.onCollapseAll && "
       "window.bgkestrel.onCollapseAll('x');alert(1)//');",
       std::nullopt},
      {"window.bgkestrel && window.bgkestrel.onState && window.bgkestrel.onState(1\n\ndata: x);",
       std::nullopt},
  };
  for (const auto& c : cases) {
    auto got = parse_page_call(c.script);
    // Must be an ASSERT: the comparisons below read c.call whenever the parser returned something.
    ASSERT_EQ(got.has_value(), c.call.has_value()) << c.script;
    if (got) {
      EXPECT_EQ(got->fn, c.call->first);
      EXPECT_EQ(got->arg, c.call->second);
    }
  }
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// A raw connection kept open, for event streams.
struct Stream {
  int fd = -1;
  explicit Stream(int port, const std::string& request, int rcvbuf = 0) {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    // Set before connect, because TCP settles its receive window while the connection is being
    // made.
    if (rcvbuf > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A failed connection is not reported here; read_until then returns an empty string and the
    // caller's expectation fails.
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
      [[maybe_unused]] auto n = send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    }
  }
  ~Stream() {
    if (fd >= 0) close(fd);
  }
  // Reads until `needle` has arrived (or the stream ends); returns what was read.
  std::string read_until(const std::string& needle) {
    std::string out;
    char buf[4096];
    // Searches everything gathered so far, so a needle split over two reads is still found. Bytes
    // that arrive after the needle in the same read are returned as well, and the next call will
    // not see them again.
    while (out.find(needle) == std::string::npos) {
      ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
    }
    return out;
  }
};

class ServerEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(dir_.path() / "left.html") << "x";
    ServerOptions o;
    o.root = dir_.path();
    server_ = std::make_unique<ServerToolkit>(o);
    WindowSetup w;
    w.title = "BG Kestrel Left";
    w.page = (dir_.path() / "left.html").string();
    id_ = server_->create_window(w);
    // Counts page arrivals; a stream opening on the events address is what stands for a page load
    // here.
    server_->on_page_loaded(id_, [this] { ++loads_; });
  }
  std::string events_request() const {
    return "GET /events?page=left.html&token=" + server_->token() +
           " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server_->port()) +
           "\r\nConnection: close\r\n\r\n";
  }
  void wait_for_connections(size_t n) {
    // Gives up after 500 waits of 10 ms, about five seconds, without failing, so a caller that
    // depends on the count must check it afterwards.
    for (int i = 0; i < 500 && server_->connections(id_) != n; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  test_support::TempDir dir_;
  std::unique_ptr<ServerToolkit> server_;
  WindowId id_ = 0;
  std::atomic<int> loads_{0};
};

TEST_F(ServerEvents, APageGetsThePushesAsEventsAndTheLastStateOnArrival) {
  // Pushed before any page is connected; the server has to remember it and send it to the stream
  // opened next.
  server_->run_script(
      id_, "window.bgkestrel && window.bgkestrel.onState && window.bgkestrel.onState({\"t\": 1});");
  Stream page(server_->port(), events_request());
  std::string got = page.read_until("{\"t\": 1}");
  EXPECT_NE(got.find("Content-Type: text/event-stream"), std::string::npos) << got;
  EXPECT_NE(got.find("data: {\"fn\": \"onState\", \"arg\": {\"t\": 1}}\n\n"), std::string::npos);
  wait_for_connections(1);
  EXPECT_EQ(loads_.load(), 1);
  server_->run_script(id_, "window._forceRender && window._forceRender()");
  server_->hide(id_);
  // Waiting for the later event gathers both, as pushes arrive in the order they were made.
  got = page.read_until("_setVisible");
  EXPECT_NE(got.find("data: {\"fn\": \"_forceRender\", \"arg\": null}"), std::string::npos) << got;
  EXPECT_NE(got.find("data: {\"fn\": \"_setVisible\", \"arg\": false}"), std::string::npos) << got;
  // A script that is not a known page call raises an error instead of being dropped silently.
  EXPECT_THROW(server_->run_script(id_, "alert(1)"), WindowError);
  // A destroyed window ends its pages' streams and the event loop.
  server_->destroy(id_);
  page.read_until("never arrives");
  // Returns because the only window is gone; with a window left, the test would hang here.
  server_->run_event_loop();
  EXPECT_TRUE(server_->windows().empty());
}

TEST_F(ServerEvents, ASlowOrVanishedPageNeverHoldsUpThePush) {
  // A page that never reads, with the smallest receive buffer: its stream fills at once.
  auto slow = std::make_unique<Stream>(server_->port(), events_request(), 1024);
  wait_for_connections(1);
  ASSERT_EQ(server_->connections(id_), 1u);
  // Each push carries 200 * 1024 = 204800 bytes of padding, so the 300 pushes below come to about
  // 61 MB. If run_script waited for the page to read, the loop would never finish.
  const std::string big =
      "window.bgkestrel && window.bgkestrel.onState && "
      "window.bgkestrel.onState({\"pad\": \"" +
      std::string(200 * 1024, 'x') + "\"});";
  // Far more than the socket holds: each push only queues (the oldest dropped), so this ends.
  for (int i = 0; i < 300; ++i) server_->run_script(id_, big);
  // The page goes away; its stream is dropped and the next push still goes through.
  slow.reset();
  // Pushing after the page has closed gives the server something to write to the dead stream, and
  // the newest state must survive that.
  server_->run_script(id_, big);
  wait_for_connections(0);
  EXPECT_EQ(server_->connections(id_), 0u);
  Stream fresh(server_->port(), events_request());
  // The needle closes the pad string, the argument and the event, then adds the blank line, so it
  // matches only once the whole large state has arrived.
  EXPECT_NE(fresh.read_until("\"}}\n\n").find("\"pad\""), std::string::npos);
}

}  // namespace
}  // namespace platform
