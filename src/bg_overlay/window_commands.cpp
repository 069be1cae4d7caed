// The window commands of the bridge: the settings window, the side panels' visibility and
// click-through, collapsing a side, closing, relaunching and handing on a mail link.
#include <chrono>
#include <thread>

#include "bg_overlay/contained.h"
#include "bg_overlay/overlay_api.h"
#include "common/console.h"

namespace bg_overlay {

namespace {

Json ok() { return Json{{"ok", true}}; }
Json fail(const std::string& message) { return Json{{"ok", false}, {"error", message}}; }

// Flips an atomic flag in one step and returns the new value.
bool flip(std::atomic<bool>& flag) {
  bool old = flag.load();
  while (!flag.compare_exchange_weak(old, !old)) {
  }
  return !old;
}

}  // namespace

std::string collapse_script(const std::string& side) {
  return "window.bgkestrel && window.bgkestrel.onCollapseAll && window.bgkestrel.onCollapseAll('" +
         side + "');";
}

namespace {

// The first open window with this exact title.
std::optional<platform::WindowId> find_window(platform::WindowToolkit& tk,
                                              const std::string& title) {
  for (auto id : tk.windows()) {
    try {
      if (tk.title(id) == title) return id;
    } catch (const platform::WindowError&) {
      // Gone between the listing and the look; the walk goes on.
    }
  }
  return std::nullopt;
}

}  // namespace

Json OverlayAPI::show_settings() {
  try {
    if (auto id = find_window(toolkit_, kSettingsTitle)) toolkit_.show(*id);
    return ok();
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}

Json OverlayAPI::close_settings() {
  try {
    settings_visible_.store(false);
    if (auto id = find_window(toolkit_, kSettingsTitle)) toolkit_.hide(*id);
    return ok();
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}

Json OverlayAPI::toggle_settings() {
  try {
    bool visible = flip(settings_visible_);
    auto id = find_window(toolkit_, kSettingsTitle);
    if (!id) return ok();
    if (visible) {
      toolkit_.show(*id);
    } else {
      toolkit_.hide(*id);
    }
    return Json{{"ok", true}, {"visible", visible}};
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}

Json OverlayAPI::hide_side_panels() {
  try {
    bool hidden = flip(side_panels_hidden_);
    for (auto id : toolkit_.windows()) {
      try {
        std::string t = toolkit_.title(id);
        if (t != kLeftTitle && t != kRightTitle) continue;
        if (hidden) {
          toolkit_.hide(id);
        } else {
          toolkit_.show(id);
        }
      } catch (const platform::WindowError&) {
      }
    }
    common::console_tagged("overlay",
                           std::string("side panels ") + (hidden ? "hidden" : "visible"));
    return Json{{"ok", true}, {"hidden", hidden}};
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}

Json OverlayAPI::toggle_click_through_mode() {
  try {
    bool on = flip(side_clickthrough_);
    for (const char* title : {kLeftTitle, kRightTitle}) {
      try {
        toolkit_.set_click_through(title, on);
      } catch (const platform::WindowError& e) {
        common::console_tagged("overlay", std::string(on ? "could not re-enable click-through: "
                                                         : "could not disable click-through: ") +
                                              e.what());
      }
    }
    common::console_tagged("overlay",
                           std::string("click-through ") +
                               (on ? "ON (HS gets clicks)" : "OFF (side panels clickable)"));
    return Json{{"ok", true}, {"click_through", on}};
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}

Json OverlayAPI::enable_click_through_mode() { return toggle_click_through_mode(); }

Json OverlayAPI::toggle_collapse_side(const Json& side) {
  if (!side.is_string() || (side != "left" && side != "right")) {
    return fail("side must be left or right");
  }
  try {
    const std::string s = side.get<std::string>();
    if (auto id = find_window(toolkit_, s == "left" ? kLeftTitle : kRightTitle)) {
      toolkit_.run_script(*id, collapse_script(s));
    }
    return ok();
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}

Json OverlayAPI::close_overlay() {
  try {
    stop_reader();
    for (auto id : toolkit_.windows()) {
      try {
        toolkit_.destroy(id);
      } catch (const platform::WindowError&) {
      }
    }
    return ok();
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}

Json OverlayAPI::reset_overlay() {
  try {
    stop_reader();
    toolkit_.relaunch();
    std::lock_guard l(reset_mu_);
    if (reset_thread_.joinable()) return ok();  // an exit is already on its way
    reset_thread_ = std::jthread([this] {
      // Gives the page its answer and the new instance its start before the windows go.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      for (auto id : toolkit_.windows()) {
        try {
          toolkit_.destroy(id);
        } catch (const std::exception& e) {
          report_contained("closing a window before the relaunch", e);
        }
      }
      toolkit_.exit_now(0);
    });
    return ok();
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}

void OverlayAPI::join_reset() {
  std::lock_guard l(reset_mu_);
  if (reset_thread_.joinable()) reset_thread_.join();
}

Json OverlayAPI::open_mailto(const Json& mailto_url) {
  // Only mail links are handed on: any other text could make the system's default handler
  // open a file or a program.
  if (!mailto_url.is_string() ||
      mailto_url.get_ref<const std::string&>().rfind("mailto:", 0) != 0) {
    return fail("not a mailto: link");
  }
  try {
    toolkit_.open_mailto(mailto_url.get<std::string>());
    return ok();
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}

}  // namespace bg_overlay
