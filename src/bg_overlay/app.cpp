// The overlay program's windows, their page-loaded handlers and the banner.
#include "bg_overlay/app.h"

#include <thread>

#include "common/console.h"
#include "common/json_read.h"
#include "hs_log_reader/log_reader.h"

namespace bg_overlay {

OverlayApp::OverlayApp(OverlayAPI& api, platform::WindowToolkit& toolkit, AppOptions options)
    : api_(api), toolkit_(toolkit), opts_(std::move(options)) {}

OverlayApp::~OverlayApp() {
  {
    std::lock_guard l(hotkey_mu_);
    hotkeys_closing_ = true;  // a thread that has not opened its queue yet never will
    if (hotkeys_) hotkeys_->quit();
  }
  if (hotkey_thread_.joinable()) hotkey_thread_.join();
}

void OverlayApp::create_windows() {
  for (const auto& setup : window_layout(opts_.screen, opts_.overlay_dir)) {
    ids_[setup.title] = toolkit_.create_window(setup);
  }
  toolkit_.on_page_loaded(ids_.at("BG Kestrel TopLeft"), [this] { _on_top_left_loaded(); });
  toolkit_.on_page_loaded(ids_.at("BG Kestrel TopRight"), [this] { _on_top_right_loaded(); });
  toolkit_.on_page_loaded(ids_.at(kLeftTitle), [this] { _on_left_loaded(); });
  toolkit_.on_page_loaded(ids_.at(kRightTitle), [this] { _on_right_loaded(); });
  toolkit_.on_page_loaded(ids_.at(kSettingsTitle), [this] { _on_settings_loaded(); });
}

bool OverlayApp::_try_start_reader() {
  bool expected = false;
  if (!reader_started_.compare_exchange_strong(expected, true)) return false;
  common::console_tagged("overlay", "starting hs_log_reader\xE2\x80\xA6");
  Json answer = api_.start_reader();
  common::console_tagged("overlay", "reader start result: " + common::json_dump(answer));
  return true;
}

void OverlayApp::_setup_window(const std::string& title) {
  if (opts_.stamp_delay.count() > 0) std::this_thread::sleep_for(opts_.stamp_delay);
  try {
    if (!toolkit_.stamp_tool_window(title)) {
      common::console_tagged("overlay", "WARN: could not find HWND for '" + title + "'");
    }
  } catch (const std::exception& e) {
    common::console_tagged("overlay", std::string("could not stamp window flags: ") + e.what());
  }
}

void OverlayApp::overlay_loaded(const char* name, const char* title) {
  common::console_tagged("overlay", std::string(name) + " window loaded");
  _setup_window(title);
  _try_start_reader();
}

void OverlayApp::_on_top_left_loaded() {
  overlay_loaded("TopLeft", "BG Kestrel TopLeft");
  std::vector<platform::WindowId> overlays;
  for (const char* t : {"BG Kestrel TopLeft", "BG Kestrel TopRight", kLeftTitle, kRightTitle}) {
    auto it = ids_.find(t);
    if (it != ids_.end()) overlays.push_back(it->second);
  }
  _start_hotkey_listener(overlays);
}

void OverlayApp::_start_hotkey_listener(const std::vector<platform::WindowId>& windows) {
  bool expected = false;
  if (!hotkey_thread_started_.compare_exchange_strong(expected, true)) return;
  std::vector<platform::WindowId> sides;
  for (auto id : windows) {
    try {
      std::string t = toolkit_.title(id);
      if (t == kLeftTitle || t == kRightTitle) sides.push_back(id);
    } catch (const platform::WindowError&) {
    }
  }
  hotkey_thread_ = std::jthread([this, sides] {
    auto say = [](const std::string& s) { common::console_tagged("overlay", s); };
    try {
      platform::HotkeyQueue* q = nullptr;
      {
        std::lock_guard l(hotkey_mu_);
        if (hotkeys_closing_) return;
        hotkeys_ = toolkit_.open_hotkey_queue();
        q = hotkeys_.get();
      }
      const unsigned mods = platform::MOD_CONTROL | platform::MOD_SHIFT;
      if (q && q->register_hotkey(HOTKEY_TOGGLE_SIDES, mods, platform::VK_B)) {
        say("hotkey Ctrl+Shift+B ready \xE2\x80\x94 toggles side panels");
      } else {
        say("could not register Ctrl+Shift+B hotkey");
      }
      if (q && q->register_hotkey(HOTKEY_INTERACTIVE, mods, platform::VK_I)) {
        say("hotkey Ctrl+Shift+I ready \xE2\x80\x94 interactive on side panels");
      } else {
        say("could not register Ctrl+Shift+I hotkey");
      }
      if (!q) return;
      // The thread's own flag: the eye button's flag is not consulted (the two are independent).
      bool visible = true;
      while (auto id = q->next()) {
        if (*id == HOTKEY_TOGGLE_SIDES) {
          visible = !visible;
          for (auto w : sides) {
            try {
              if (visible) {
                toolkit_.show(w);
              } else {
                toolkit_.hide(w);
              }
            } catch (const platform::WindowError&) {
            }
          }
          say(std::string("side panels ") + (visible ? "visible" : "hidden"));
        } else if (*id == HOTKEY_INTERACTIVE) {
          for (const char* t : {kLeftTitle, kRightTitle}) {
            try {
              toolkit_.set_click_through(t, false);
            } catch (const platform::WindowError& e) {
              say(std::string("could not disable click-through: ") + e.what());
            }
          }
          say("side panels back to interactive mode");
        }
      }
    } catch (const std::exception& e) {
      say(std::string("hotkey listener died: ") + e.what());
    }
  });
}
void OverlayApp::_on_top_right_loaded() { overlay_loaded("TopRight", "BG Kestrel TopRight"); }
void OverlayApp::_on_left_loaded() { overlay_loaded("Left", kLeftTitle); }
void OverlayApp::_on_right_loaded() { overlay_loaded("Right", kRightTitle); }

void OverlayApp::_on_settings_loaded() {
  common::console_tagged("overlay",
                         "settings window ready (hidden \xE2\x80\x94 opens on gear click)");
  try {
    toolkit_.hide(ids_.at(kSettingsTitle));
  } catch (const std::exception& e) {
    common::console_tagged("overlay", std::string("could not hide settings window: ") + e.what());
  }
}

std::vector<std::string> banner_lines(const std::optional<std::string>& reader_version) {
  const std::string rule(60, '=');
  return {rule,
          "  BG KESTREL OVERLAY v3.0.17 (PUBLIC LAUNCH SCOPE: CR + LU only, frozen-exe path fix, "
          "native C++ build)",
          reader_version ? "  hs_log_reader v" + *reader_version
                         : std::string("  hs_log_reader version: unknown"),
          rule,
          "  Default mode:  INTERACTIVE - click anywhere on the overlay",
          "  In-UI controls (top panels):",
          "    [eye]   Hide side panels (top-left, after Turn)",
          "    [mouse] Enable click-through (top-right)",
          "    [gear]  Settings picker (top-right)",
          "    [<<]    Collapse all left modules (top-left)",
          "    [>>]    Collapse all right modules (top-right)",
          "  Hotkeys (escape routes):",
          "    Ctrl+Shift+B  =  show side panels (after hide)",
          "    Ctrl+Shift+I  =  exit click-through",
          rule,
          ""};
}

int run_overlay(OverlayAPI& api, platform::WindowToolkit& toolkit, const AppOptions& options) {
  auto missing = missing_pages(options.overlay_dir);
  if (!missing.empty()) {
    common::console_line("ERROR: missing overlay files:");
    for (const auto& p : missing) common::console_line("  " + p.string());
    return 1;
  }
  for (const auto& line : banner_lines(hs_log_reader::READER_VERSION)) common::console_line(line);
  toolkit.set_host([&api](const std::string& method, const std::string& args) {
    Json parsed = Json::parse(args, nullptr, /*allow_exceptions=*/false);
    return api.call(method, parsed.is_discarded() ? Json::array() : parsed)
        .dump(-1, ' ', false, Json::error_handler_t::replace);
  });
  OverlayApp app(api, toolkit, options);
  app.create_windows();
  toolkit.run_event_loop();
  return 0;
}

}  // namespace bg_overlay
