// `bgkestrel` with no subcommand: the overlay in its windows on the desktop. Start-up in its
// order: the program folder made the working folder, the window toolkit opened, the subsystems
// and tables loaded, the screen measured, then the bridge, the pages' check, the banner, the
// five windows and the event loop.
#include <filesystem>
#include <iostream>
#include <memory>

#include "bg_overlay/app.h"
#include "bg_overlay/overlay_api.h"
#include "bg_overlay/startup.h"
#include "bgkestrel/commands.h"
#include "common/folders.h"
#ifdef BGK_HAVE_GTK
#include "platform/gtk_toolkit.h"
#endif

namespace bgkestrel {

namespace bo = bg_overlay;

int run_windowed(const std::vector<std::string>& args, const std::optional<std::string>& log) {
#ifndef BGK_HAVE_GTK
  (void)args;
  (void)log;
  std::cerr << "ERROR: this build has no window toolkit (GTK 3 with WebKitGTK 4.1)\n"
               "  install libgtk-3-dev and libwebkit2gtk-4.1-dev (scripts/bootstrap.sh does) and "
               "build again, or run `bgkestrel --headless`\n";
  return 1;
#else
  std::optional<std::filesystem::path> log_path;
  if (log) log_path = std::filesystem::absolute(*log);
  std::error_code ec;
  std::filesystem::current_path(common::program_folder(), ec);
  std::string why;
  auto toolkit = platform::GtkToolkit::open(args, why);
  if (!toolkit) {
    std::cerr << "ERROR: the window toolkit (GTK 3 with WebKitGTK 4.1) could not start: " << why
              << "\n  run it on an X11 desktop (on Wayland through XWayland) with DISPLAY set, "
                 "or run `bgkestrel --headless`\n";
    return 1;
  }
  const auto files = player_files();
  std::unique_ptr<bo::Subsystems> sub;
  try {
    sub = bo::load_subsystems(common::Folders::from_process(), std::nullopt, files.learned_cards);
  } catch (const std::exception& e) {
    std::cerr << "bgkestrel: " << e.what() << "\n";
    return 1;
  }
  const auto& folders = sub->folders;
  bo::ScreenSize screen = bo::measure_screen(toolkit.get());
  auto api = make_bridge(*sub, *toolkit, files, log_path);
  if (!api) return 1;
  bo::AppOptions app;
  app.overlay_dir = folders.resource / "overlay";
  app.screen = screen;
  return bo::run_overlay(*api, *toolkit, app);
#endif
}

}  // namespace bgkestrel
