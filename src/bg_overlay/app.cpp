// The overlay program's windows, their page-loaded handlers and the banner.
#include "bg_overlay/app.h"

#include <thread>

#include "common/console.h"
#include "common/json_read.h"
#include "hs_log_reader/log_reader.h"

namespace bg_overlay {

OverlayApp::OverlayApp(OverlayAPI& api, platform::WindowToolkit& toolkit, AppOptions options)
    : api_(api), toolkit_(toolkit), opts_(std::move(options)) {}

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
  // The hotkey thread starts here once the platform layer offers hotkeys.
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
  OverlayApp app(api, toolkit, options);
  app.create_windows();
  toolkit.run_event_loop();
  return 0;
}

}  // namespace bg_overlay
