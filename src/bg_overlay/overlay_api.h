// The bridge between the pages and the rest of the program: the host methods the pages call,
// the configuration they change, and the pump that builds and pushes one overlay state a
// second.
//
// Thread-safety: every host method may be called from any thread at any time (page calls
// arrive on the toolkit's threads, several at once). The configuration and the last state
// share one mutex, held while copying or serialising, never while a script runs in a window.
// The pump runs on its own thread, started by `start_reader`.
#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "bg_overlay/context.h"
#include "bg_overlay/json_util.h"
#include "common/mutex.h"
#include "hs_log_reader/reference_data.h"
#include "hs_log_reader/snapshot.h"
#include "platform/window_toolkit.h"

namespace bg_overlay {

inline constexpr double POLL_INTERVAL_SEC = 1.0;

// Where the pump's snapshots come from: the log reader, or a fake in the tests.
class SnapshotSource {
 public:
  virtual ~SnapshotSource() = default;
  virtual void start() = 0;
  // Waits for the reader's thread at most a short while; may throw.
  virtual void stop() = 0;
  // The latest snapshot, or nothing while there is none.
  virtual std::optional<hs_log_reader::MatchSnapshot> snapshot() = 0;
  // While no log is followed yet: {message, looking_in, log_config}; null otherwise.
  virtual Json waiting() { return Json(); }
};

// Makes a started-able source; throws when none can be made (for example no Power.log).
using SourceFactory = std::function<std::unique_ptr<SnapshotSource>()>;
// The log reader with its defaults (the newest Power.log), or pinned to `log` when given. With
// no log yet it waits for one (the state shows the waiting) instead of failing.
// `reference` is the tracker's loaded reference data (loaded by the reader itself when null).
// With `learned_cards`, the minions the game shows that the learner takes are kept in that file.
SourceFactory log_reader_factory(
    std::optional<std::filesystem::path> log = std::nullopt,
    std::shared_ptr<const hs_log_reader::ReferenceData> reference = nullptr,
    std::optional<std::filesystem::path> learned_cards = std::nullopt);

struct ApiOptions {
  std::filesystem::path config_path;  // CONFIG_PATH
  SourceFactory make_reader = log_reader_factory();
  std::chrono::duration<double> poll_interval{POLL_INTERVAL_SEC};
  // False: start_reader starts no pump thread and the caller drives `pump_once` itself (tests
  // that step the pump explicitly).
  bool run_pump_thread = true;
  // Builds the state from a snapshot; build_state unless a test replaces it.
  std::function<Json(const OverlayContext&, const std::optional<hs_log_reader::MatchSnapshot>&)>
      build;
};

class OverlayAPI {
 public:
  // Loads the configuration (a broken file throws its parse error).
  OverlayAPI(OverlayContext& ctx, platform::WindowToolkit& toolkit, ApiOptions options);
  ~OverlayAPI();
  OverlayAPI(const OverlayAPI&) = delete;
  OverlayAPI& operator=(const OverlayAPI&) = delete;

  // Host methods the pages call.
  Json get_config() const;
  Json set_config(const Json& new_cfg);             // a failed save throws
  Json set_preset(const std::string& preset_name);  // a failed save throws
  Json set_comp_lock(const Json& comp_name);
  Json get_comp_lock() const;
  Json set_selected_tribe(const Json& tribe_name);
  Json get_selected_tribe() const;
  Json save_modules_per_side(const Json& mps);
  Json save_custom_setup(const Json& mps);
  Json clear_custom_setup();
  Json start_reader();
  Json stop_reader();
  Json get_state() const;

  // Window commands: settings, side panels, click-through, collapse, close, relaunch, mail.
  Json show_settings();
  Json close_settings();
  Json toggle_settings();
  Json hide_side_panels();
  Json toggle_click_through_mode();
  Json enable_click_through_mode();  // toggles, like toggle_click_through_mode
  Json toggle_collapse_side(const Json& side);
  Json close_overlay();
  Json reset_overlay();
  Json open_mailto(const Json& mailto_url);

  // The script bridge: calls the named host method with the page's arguments (a list).
  // Unknown methods and wrong argument counts answer `ok` false.
  Json call(const std::string& method, const Json& args);
  // Whether `call` knows a host method of this name.
  static bool has_method(const std::string& method);

  // Host-side steps, public for the entry point and the tests.
  void _broadcast_config_changed();
  void _push_to_js(const Json& state);
  // One pump cycle (steps 1 to 3); returns false when the cycle failed.
  bool pump_once();
  void _pump_loop(const std::stop_token& stop);
  bool reader_held() const;
  // Waits for the pump thread to end (it ends once `_stop` is set); at once when none runs.
  void join_pump();
  // Waits for a relaunch's delayed exit to have run.
  void join_reset();
  // Takes the reader out of the bridge and stops it, outside the reader lock.
  void stop_source();

 private:
  void save_locked() REQUIRES(mu_);  // writes cfg_; caller holds mu_
  void rerender_all();
  void run_in_all(const std::string& script);
  // Lists the windows once and, when there is one, runs the script `write` gives in each; a
  // script that cannot be written is reported as `writing` and runs nowhere.
  void write_and_run_in_all(const char* writing, const std::function<std::string()>& write);
  Json save_sides(const Json& mps, bool custom);

  OverlayContext& ctx_;
  platform::WindowToolkit& toolkit_;
  ApiOptions opts_;

  mutable common::Mutex mu_;  // guards cfg_, last_state_, last_diag_turn_
  Json cfg_ GUARDED_BY(mu_);
  std::optional<Json> last_state_ GUARDED_BY(mu_);
  Json last_diag_turn_ GUARDED_BY(mu_);  // null at start

  mutable common::Mutex reader_mu_;  // guards reader_
  std::shared_ptr<SnapshotSource> reader_ GUARDED_BY(reader_mu_);
  common::Mutex pump_mu_;  // guards pump_; never held together with reader_mu_
  std::jthread pump_ GUARDED_BY(pump_mu_);

  // The window commands' flags; each flip is one atomic step (a double-click may run two).
  std::atomic<bool> settings_visible_{false};
  std::atomic<bool> side_panels_hidden_{false};
  std::atomic<bool> side_clickthrough_{false};
  common::Mutex reset_mu_;
  std::jthread reset_thread_ GUARDED_BY(reset_mu_);  // the delayed exit of a relaunch

  // _stop: set once, never cleared; wakes the pump's sleep.
  std::atomic<bool> stop_{false};
  std::mutex sleep_mu_;
  std::condition_variable_any sleep_cv_;
};

// The pump's diagnostic line for a state ("[diag] turn=...").
std::string diag_line(const Json& state);

// The script texts the host runs in the pages.
std::string state_push_script(const Json& state);
std::string config_broadcast_script(const Json& cfg);
// The collapse script for "left" or "right".
std::string collapse_script(const std::string& side);

inline constexpr const char* kSettingsTitle = "BG Kestrel Settings";
inline constexpr const char* kLeftTitle = "BG Kestrel Left";
inline constexpr const char* kRightTitle = "BG Kestrel Right";
inline constexpr const char* kRerenderScript = "window._forceRender && window._forceRender()";

}  // namespace bg_overlay
