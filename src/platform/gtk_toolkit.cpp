// The GTK/WebKitGTK windows: one shared web process for the five views, pages served from the
// page folder under our own URI scheme, page calls answered through a script message handler
// with reply, and every GTK call made on the event loop's thread.
#include "platform/gtk_toolkit.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include "platform/page_files.h"
#include "platform/process_posix.h"
#include "platform/x11_hotkeys.h"

namespace platform {

namespace {

// Page files larger than this are not served (the pages are a few hundred kilobytes).
constexpr gsize kMaxPageFile = 16u << 20;
// Worker threads for page-loaded handlers and page calls.
constexpr int kWorkers = 4;

}  // namespace

struct GtkToolkit::Impl {
  struct Win {
    WindowId id = 0;
    std::string title;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    std::function<void()> loaded;
    Impl* impl = nullptr;
  };

  std::vector<std::string> args;
  std::thread::id main_thread;
  // The variables `open` set for WebKit and Mesa, kept from the programs the toolkit starts for
  // the user (the mail handler may be a web view of its own).
  std::vector<std::string> own_env;

  // Touched on the main thread only.
  std::map<WindowId, std::unique_ptr<Win>> wins;
  WindowId next_id = 1;
  WebKitWebView* first_view = nullptr;  // the view every later one is related to
  WebKitUserContentManager* content = nullptr;
  std::filesystem::path page_root;
  bool context_ready = false;
  bool loop_running = false;

  // Hand-over to the main thread.
  struct Task {
    std::function<void()> fn;
    std::promise<void> done;
  };
  std::mutex task_mu;
  std::deque<std::shared_ptr<Task>> tasks;
  bool stopped = false;

  // Workers.
  std::mutex work_mu;
  std::condition_variable work_cv;
  std::deque<std::function<void()>> work;
  bool work_stop = false;
  std::vector<std::thread> workers;

  std::mutex host_mu;
  HostHandler host;

  bool on_main() const { return std::this_thread::get_id() == main_thread; }

  // Runs `fn` on the main thread and waits for it; its exception is rethrown here.
  void run_on_main(const std::function<void()>& fn) {
    if (on_main()) {
      fn();
      return;
    }
    auto task = std::make_shared<Task>();
    task->fn = fn;
    auto done = task->done.get_future();
    {
      std::lock_guard l(task_mu);
      if (stopped) throw WindowError("the windows are closed");
      tasks.push_back(task);
    }
    g_idle_add_full(G_PRIORITY_HIGH_IDLE, &Impl::drain_cb, this, nullptr);
    done.get();
  }

  static gboolean drain_cb(gpointer self) {
    static_cast<Impl*>(self)->drain();
    return G_SOURCE_REMOVE;
  }

  void drain() {
    for (;;) {
      std::shared_ptr<Task> t;
      {
        std::lock_guard l(task_mu);
        if (tasks.empty()) return;
        t = tasks.front();
        tasks.pop_front();
      }
      try {
        t->fn();
        t->done.set_value();
      } catch (...) {
        t->done.set_exception(std::current_exception());
      }
    }
  }

  // After the loop: nothing more reaches the main thread; waiting callers are released.
  void stop_main_tasks() {
    std::deque<std::shared_ptr<Task>> left;
    {
      std::lock_guard l(task_mu);
      stopped = true;
      left.swap(tasks);
    }
    for (auto& t : left) {
      t->done.set_exception(std::make_exception_ptr(WindowError("the windows are closed")));
    }
  }

  void start_workers() {
    for (int i = 0; i < kWorkers; ++i) {
      workers.emplace_back([this] {
        for (;;) {
          std::function<void()> job;
          {
            std::unique_lock l(work_mu);
            work_cv.wait(l, [&] { return work_stop || !work.empty(); });
            if (work.empty()) return;
            job = std::move(work.front());
            work.pop_front();
          }
          try {
            job();
          } catch (const std::exception& e) {
            // A handler's failure is its own; the worker goes on.
            std::fprintf(stderr, "[overlay] a page call failed: %s\n", e.what());
          }
        }
      });
    }
  }

  void post(std::function<void()> job) {
    {
      std::lock_guard l(work_mu);
      if (work_stop) return;
      work.push_back(std::move(job));
    }
    work_cv.notify_one();
  }

  void stop_workers() {
    {
      std::lock_guard l(work_mu);
      work_stop = true;
      work.clear();
    }
    work_cv.notify_all();
    for (auto& t : workers) {
      if (t.joinable()) t.join();
    }
    workers.clear();
  }

  Win& find(WindowId id) {
    auto it = wins.find(id);
    if (it == wins.end()) throw WindowError("no such window: " + std::to_string(id));
    return *it->second;
  }

  Win* find_title(const std::string& title) {
    for (auto& [id, w] : wins) {
      if (w->title == title) return w.get();
    }
    return nullptr;
  }

  // --- The web context: scheme, content manager, settings (once, on the main thread). ---

  void prepare_context() {
    if (context_ready) return;
    context_ready = true;
    WebKitWebContext* ctx = webkit_web_context_get_default();
    webkit_web_context_set_cache_model(ctx, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    webkit_web_context_register_uri_scheme(ctx, kPageScheme, &Impl::serve_page, this, nullptr);
    WebKitSecurityManager* sm = webkit_web_context_get_security_manager(ctx);
    webkit_security_manager_register_uri_scheme_as_secure(sm, kPageScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(sm, kPageScheme);
    content = webkit_user_content_manager_new();
    g_signal_connect(content, "script-message-with-reply-received::bgkestrel",
                     G_CALLBACK(&Impl::on_page_call), this);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "bgkestrel",
                                                                           nullptr);
  }

  static void serve_page(WebKitURISchemeRequest* request, gpointer self) {
    auto* impl = static_cast<Impl*>(self);
    const char* path = webkit_uri_scheme_request_get_path(request);
    std::optional<std::filesystem::path> file;
    if (!impl->page_root.empty() && path) file = resolve_page_file(impl->page_root, path);
    gchar* data = nullptr;
    gsize len = 0;
    if (!file || !g_file_get_contents(file->c_str(), &data, &len, nullptr) || len > kMaxPageFile) {
      g_free(data);
      GError* err =
          g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such page file: %s", path ? path : "");
      webkit_uri_scheme_request_finish_error(request, err);
      g_error_free(err);
      return;
    }
    GInputStream* stream = g_memory_input_stream_new_from_data(data, len, g_free);
    WebKitURISchemeResponse* resp = webkit_uri_scheme_response_new(stream, len);
    webkit_uri_scheme_response_set_content_type(resp, page_content_type(*file).c_str());
    webkit_uri_scheme_response_set_status(resp, 200, "OK");
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    webkit_uri_scheme_response_set_http_headers(resp, headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, resp);
    g_object_unref(resp);
    g_object_unref(stream);
  }

  // A page's bridge call {"method": name, "args": [...]}: answered from a worker thread.
  static gboolean on_page_call(WebKitUserContentManager*, JSCValue* value,
                               WebKitScriptMessageReply* reply, gpointer self) {
    auto* impl = static_cast<Impl*>(self);
    std::string method, args = "[]";
    if (jsc_value_is_object(value)) {
      JSCValue* m = jsc_value_object_get_property(value, "method");
      if (jsc_value_is_string(m)) {
        gchar* s = jsc_value_to_string(m);
        method = s;
        g_free(s);
      }
      g_object_unref(m);
      JSCValue* a = jsc_value_object_get_property(value, "args");
      if (jsc_value_is_array(a)) {
        gchar* j = jsc_value_to_json(a, 0);
        if (j) args = j;
        g_free(j);
      }
      g_object_unref(a);
    }
    if (method.empty()) {
      webkit_script_message_reply_return_error_message(reply, "a host call is {method, args}");
      return TRUE;
    }
    HostHandler host;
    {
      std::lock_guard l(impl->host_mu);
      host = impl->host;
    }
    if (!host) {
      webkit_script_message_reply_return_error_message(reply, "no host object");
      return TRUE;
    }
    webkit_script_message_reply_ref(reply);
    JSCContext* jsc = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
    impl->post([impl, host, method, args, reply, jsc] {
      std::string result, error;
      bool ok = true;
      try {
        result = host(method, args);
      } catch (const std::exception& e) {
        ok = false;
        error = e.what();
      }
      try {
        impl->run_on_main([&] {
          if (ok) {
            JSCValue* v = jsc_value_new_from_json(jsc, result.c_str());
            if (v) {
              webkit_script_message_reply_return_value(reply, v);
              g_object_unref(v);
            } else {
              webkit_script_message_reply_return_error_message(reply, "unreadable answer");
            }
          } else {
            webkit_script_message_reply_return_error_message(reply, error.c_str());
          }
          webkit_script_message_reply_unref(reply);
          g_object_unref(jsc);
        });
      } catch (const WindowError&) {
        // The windows are gone; so is the page that asked.
      }
    });
    return TRUE;
  }

  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    auto* w = static_cast<Win*>(data);
    if (w->loaded) w->impl->post(w->loaded);
  }

  // A crashed or killed web process takes the pages with it: they are loaded again, and their
  // page-loaded handlers run again (each start-once step stays done).
  static void on_web_process_gone(WebKitWebView* view, WebKitWebProcessTerminationReason,
                                  gpointer) {
    webkit_web_view_reload(view);
  }

  // Only our own pages: any other navigation (a link, a script) is refused; no new windows.
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
      auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
      WebKitURIRequest* req = webkit_navigation_action_get_request(action);
      const char* uri = webkit_uri_request_get_uri(req);
      std::string prefix = std::string(kPageScheme) + "://";
      if (!uri || std::string(uri).rfind(prefix, 0) != 0) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
      return FALSE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    return FALSE;
  }

  // A transparent window is cleared before the page draws over it: otherwise what a page drew
  // before shows through its translucent parts.
  static gboolean clear_background(GtkWidget*, cairo_t* cr, gpointer) {
    cairo_save(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_restore(cr);
    return FALSE;
  }

  static gboolean no_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                  WebKitHitTestResult*, gpointer) {
    return TRUE;
  }

  static void on_destroyed(GtkWidget*, gpointer data) {
    auto* w = static_cast<Win*>(data);
    Impl* impl = w->impl;
    WindowId id = w->id;
    if (impl->first_view == w->view) impl->first_view = nullptr;
    // Later views relate to any that is left, so they still share its web process.
    if (!impl->first_view) {
      for (auto& [other, ow] : impl->wins) {
        if (other != id && ow->view) {
          impl->first_view = ow->view;
          break;
        }
      }
    }
    impl->wins.erase(id);  // frees `w`
    if (impl->wins.empty() && impl->loop_running) gtk_main_quit();
  }

  WindowId create(const WindowSetup& s) {
    prepare_context();
    std::filesystem::path page(s.page);
    std::filesystem::path root = page.parent_path();
    std::error_code ec;
    auto real_root = std::filesystem::weakly_canonical(root, ec);
    if (ec) real_root = root;
    if (page_root.empty()) {
      page_root = real_root;
    } else if (page_root != real_root) {
      throw WindowError("every page must be in one folder: " + page.string());
    }

    auto w = std::make_unique<Win>();
    w->id = next_id++;
    w->title = s.title;
    w->impl = this;
    GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    w->window = win;
    GtkWindow* gw = GTK_WINDOW(win);
    gtk_window_set_title(gw, s.title.c_str());
    gtk_window_set_decorated(gw, !s.frameless);
    gtk_window_set_resizable(gw, s.resizable);
    gtk_window_set_default_size(gw, s.width, s.height);
    gtk_widget_set_size_request(win, s.width, s.height);
    gtk_window_move(gw, s.x, s.y);
    gtk_window_set_keep_above(gw, s.on_top);
    // Shown windows never take the keyboard from the game; a click on a page still does.
    gtk_window_set_focus_on_map(gw, FALSE);
    gtk_window_set_skip_taskbar_hint(gw, TRUE);
    gtk_window_set_skip_pager_hint(gw, TRUE);

    GdkRGBA bg = {0, 0, 0, 1};
    gdk_rgba_parse(&bg, s.background.c_str());
    if (s.transparent) {
      GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(win));
      if (rgba) gtk_widget_set_visual(win, rgba);
      gtk_widget_set_app_paintable(win, TRUE);
      g_signal_connect(win, "draw", G_CALLBACK(&Impl::clear_background), nullptr);
      bg.alpha = 0;
    }

    WebKitWebView* view;
    if (first_view) {
      view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_related_view(first_view));
    } else {
      WebKitSettings* settings = webkit_settings_new();
      webkit_settings_set_enable_developer_extras(settings, FALSE);
      // Composited drawing keeps translucent panels clean: without it WebKit paints each changed
      // area over what it drew there before, so text a state replaced shows through the panels.
      webkit_settings_set_hardware_acceleration_policy(settings,
                                                       WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
      webkit_settings_set_enable_page_cache(settings, FALSE);
      webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
      view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context",
                                          webkit_web_context_get_default(), "settings", settings,
                                          "user-content-manager", content, nullptr));
      g_object_unref(settings);
      first_view = view;
    }
    w->view = view;
    webkit_web_view_set_background_color(view, &bg);
    if (s.transparent) {
      g_signal_connect(view, "draw", G_CALLBACK(&Impl::clear_background), nullptr);
    }
    gtk_container_add(GTK_CONTAINER(win), GTK_WIDGET(view));
    g_signal_connect(view, "load-changed", G_CALLBACK(&Impl::on_load_changed), w.get());
    g_signal_connect(view, "decide-policy", G_CALLBACK(&Impl::on_decide_policy), nullptr);
    g_signal_connect(view, "context-menu", G_CALLBACK(&Impl::no_context_menu), nullptr);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(&Impl::on_web_process_gone),
                     nullptr);
    g_signal_connect(win, "destroy", G_CALLBACK(&Impl::on_destroyed), w.get());

    WindowId id = w->id;
    wins[id] = std::move(w);
    webkit_web_view_load_uri(view, page_uri(page.filename().string()).c_str());
    gtk_widget_show(GTK_WIDGET(view));
    if (s.hidden) {
      gtk_widget_realize(win);
    } else {
      gtk_widget_show(win);
    }
    return id;
  }
};

GtkToolkit::GtkToolkit(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

GtkToolkit::~GtkToolkit() {
  impl_->stop_main_tasks();
  impl_->stop_workers();
}

std::unique_ptr<GtkToolkit> GtkToolkit::open(const std::vector<std::string>& args,
                                             std::string& error) {
  // GTK's X11 backend: under Wayland the overlay runs through XWayland like the game.
  gdk_set_allowed_backends("x11");
  // WebKit paints the pages on the CPU and keeps GL for compositing only: on a desktop without a
  // GPU (software GL) that costs less than half the memory of painting through GL, and still
  // leaves no trace of replaced text on translucent panels. A value the user set wins.
  std::vector<std::string> own_env;
  auto set_default = [&own_env](const char* name, const char* value) {
    if (g_getenv(name)) return;
    g_setenv(name, value, TRUE);
    own_env.emplace_back(name);
  };
  set_default("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1");
  // The pages are small and change once a second at most: painting them on the web process's
  // main thread, and rasterising software GL on the thread that composites, costs less CPU than
  // waking a pool of painting threads and one llvmpipe thread per core for every frame (no
  // effect on a GPU driver). Their scripts run once a second too: interpreted, they cost no CPU
  // that tools/measure_overlay.py can tell, and without JIT code and its compiler threads the
  // web process keeps about 7 MiB less.
  set_default("WEBKIT_SKIA_CPU_PAINTING_THREADS", "0");
  set_default("LP_NUM_THREADS", "0");
  set_default("JSC_useJIT", "false");
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* d = getenv("DISPLAY");
    error = d && *d ? std::string("cannot open the X display ") + d
                    : std::string("no X display (DISPLAY is not set)");
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->args = args;
  impl->own_env = std::move(own_env);
  impl->main_thread = std::this_thread::get_id();
  impl->start_workers();
  return std::unique_ptr<GtkToolkit>(new GtkToolkit(std::move(impl)));
}

WindowId GtkToolkit::create_window(const WindowSetup& setup) {
  WindowId id = 0;
  impl_->run_on_main([&] { id = impl_->create(setup); });
  return id;
}

void GtkToolkit::show(WindowId id) {
  impl_->run_on_main([&] {
    auto& w = impl_->find(id);
    gtk_widget_show(w.window);
  });
}

void GtkToolkit::hide(WindowId id) {
  impl_->run_on_main([&] { gtk_widget_hide(impl_->find(id).window); });
}

void GtkToolkit::destroy(WindowId id) {
  impl_->run_on_main([&] { gtk_widget_destroy(impl_->find(id).window); });
}

std::vector<WindowId> GtkToolkit::windows() const {
  std::vector<WindowId> out;
  impl_->run_on_main([&] {
    for (const auto& [id, w] : impl_->wins) out.push_back(id);
  });
  return out;
}

std::string GtkToolkit::title(WindowId id) const {
  std::string t;
  impl_->run_on_main([&] { t = impl_->find(id).title; });
  return t;
}

void GtkToolkit::run_script(WindowId id, const std::string& script) {
  impl_->run_on_main([&] {
    webkit_web_view_evaluate_javascript(impl_->find(id).view, script.c_str(),
                                        static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  });
}

void GtkToolkit::on_page_loaded(WindowId id, std::function<void()> handler) {
  impl_->run_on_main([&] { impl_->find(id).loaded = std::move(handler); });
}

void GtkToolkit::set_host(HostHandler handler) {
  std::lock_guard l(impl_->host_mu);
  impl_->host = std::move(handler);
}

void GtkToolkit::run_event_loop() {
  bool any = false;
  impl_->run_on_main([&] { any = !impl_->wins.empty(); });
  if (any) {
    impl_->loop_running = true;
    gtk_main();
    impl_->loop_running = false;
  }
  impl_->stop_main_tasks();
  impl_->stop_workers();
}

std::optional<std::pair<int, int>> GtkToolkit::screen_size() const {
  std::optional<std::pair<int, int>> out;
  impl_->run_on_main([&] {
    GdkDisplay* d = gdk_display_get_default();
    if (!d) return;
    GdkMonitor* m = gdk_display_get_primary_monitor(d);
    if (!m && gdk_display_get_n_monitors(d) > 0) m = gdk_display_get_monitor(d, 0);
    if (m) {
      GdkRectangle r;
      gdk_monitor_get_geometry(m, &r);
      if (r.width > 0 && r.height > 0) {
        out = std::make_pair(r.width, r.height);
        return;
      }
    }
    if (GDK_IS_X11_DISPLAY(d)) {
      Display* x = gdk_x11_display_get_xdisplay(d);
      int s = DefaultScreen(x);
      if (DisplayWidth(x, s) > 0 && DisplayHeight(x, s) > 0) {
        out = std::make_pair(DisplayWidth(x, s), DisplayHeight(x, s));
      }
    }
  });
  return out;
}

bool GtkToolkit::stamp_tool_window(const std::string& title) {
  bool found = false;
  impl_->run_on_main([&] {
    auto* w = impl_->find_title(title);
    if (!w) return;
    found = true;
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(w->window), TRUE);
    gtk_window_set_skip_pager_hint(GTK_WINDOW(w->window), TRUE);
  });
  return found;
}

bool GtkToolkit::set_click_through(const std::string& title, bool on) {
  bool found = false;
  impl_->run_on_main([&] {
    auto* w = impl_->find_title(title);
    if (!w) return;
    found = true;
    gtk_widget_realize(w->window);
    if (on) {
      cairo_region_t* none = cairo_region_create();
      gtk_widget_input_shape_combine_region(w->window, none);
      cairo_region_destroy(none);
    } else {
      gtk_widget_input_shape_combine_region(w->window, nullptr);
    }
    // One round trip to the X server, so the new shape holds for the next click once this
    // returns (the hotkey's line is printed after it).
    gdk_display_sync(gtk_widget_get_display(w->window));
  });
  return found;
}

std::unique_ptr<HotkeyQueue> GtkToolkit::open_hotkey_queue() { return open_x11_hotkey_queue(); }

void GtkToolkit::relaunch() {
  if (impl_->args.empty()) throw WindowError("the program's arguments are not known");
  // The new instance starts from the user's environment and sets its own defaults again.
  spawn_detached(own_executable().string(), impl_->args, /*search_path=*/false, impl_->own_env);
}

void GtkToolkit::open_mailto(const std::string& url) {
  open_mailto_with("xdg-open", url, impl_->own_env);
}

void GtkToolkit::exit_now(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(status);
}

}  // namespace platform
