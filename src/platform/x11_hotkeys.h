// Global hotkeys on X11: passive key grabs on the root window over a connection of their own.
#pragma once

#include <memory>

#include "platform/window_toolkit.h"

namespace platform {

// Opens its own connection to the display named by DISPLAY; throws WindowError when it cannot.
std::unique_ptr<HotkeyQueue> open_x11_hotkey_queue();

}  // namespace platform
