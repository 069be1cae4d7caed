// The host methods, the configuration they save, the pump and the scripts it runs in pages.
#include "bg_overlay/overlay_api.h"

#include <exception>
#include <set>
#include <typeinfo>

#include "bg_overlay/config.h"
#include "bg_overlay/contained.h"
#include "bg_overlay/state.h"
#include "common/console.h"
#include "common/json_read.h"
#include "common/text.h"
#include "hs_log_reader/learned_cards.h"
#include "hs_log_reader/log_reader.h"

namespace bg_overlay {

namespace {

// Host methods answer with a map whose "ok" flag tells success from failure, so the pages can test
// one member.
Json ok() { return Json{{"ok", true}}; }
// The message goes to the page as "error". Methods that catch their own exceptions pass the
// exception's text here, and so does `call` for those that do not.
Json fail(const std::string& message) { return Json{{"ok", false}, {"error", message}}; }

// A value as the diagnostic line prints it.
std::string plain(const Json& v) {
  // Null and booleans print as None, True and False, and text prints without quotes. The rest
  // prints as JSON, so a turn of 7 prints as 7.
  if (v.is_null()) return "None";
  if (v.is_boolean()) return v.get<bool>() ? "True" : "False";
  if (v.is_string()) return v.get<std::string>();
  return common::json_dump(v);
}

// Single quotes are the default. Text with an apostrophe and no double quote is put in double
// quotes unchanged, as in "it's". Text holding both kinds stays in single quotes, with each
// apostrophe and backslash escaped by a backslash.
std::string quoted(const std::string& s) {
  if (s.find('\'') != std::string::npos && s.find('"') == std::string::npos) return "\"" + s + "\"";
  std::string out = "'";
  for (char c : s) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + "'";
}

// Lists the grade of each entry in order, such as ['core', None, 'fill']. A value that is not a
// list gives [], so a state without a board or shop still yields a complete line.
std::string grades(const Json& list) {
  std::string out = "[";
  bool first = true;
  if (list.is_array()) {
    for (const auto& e : list) {
      if (!first) out += ", ";
      first = false;
      const Json& g = member(e, "grade");
      out += g.is_string() ? quoted(g.get<std::string>()) : plain(g);
    }
  }
  return out + "]";
}

// An optional text argument: a string, or null (anything else counts as null).
std::optional<std::string> text_arg(const Json& v) {
  // Empty text gives nothing, exactly as null does, so a page can send either one for "no choice".
  if (v.is_string() && !v.get_ref<const std::string&>().empty()) return v.get<std::string>();
  return std::nullopt;
}

// Keeps the first kMaxSlotsPerSide entries and drops the rest. A missing or malformed side becomes
// an empty list, so what is saved for a side is always a list.
Json first_slots(const Json& list) {
  Json out = Json::array();
  if (!list.is_array()) return out;
  for (size_t i = 0; i < list.size() && i < kMaxSlotsPerSide; ++i) out.push_back(list[i]);
  return out;
}

// The failure's trace text: C++ keeps no stack, so its type and message stand in for it.
std::string trace_text(const std::exception& e) {
  return std::string(typeid(e).name()) + ": " + e.what();
}

// Joins the log reader to the card learner. The reader calls `learn` through its snapshot
// callback, and the learner's finds go to the store, which exists only when a learned cards file
// was given.
class LogReaderSource : public SnapshotSource {
 public:
  LogReaderSource(hs_log_reader::LogReaderOptions o,
                  std::optional<std::filesystem::path> learned_cards)
      : reader_(std::move(o)) {
    // Without a file there is no callback, so nothing is learned at all.
    if (!learned_cards) return;
    learned_.emplace(*learned_cards);
    // A load problem is printed and does not stop the start; whatever cards the store holds are
    // still used below.
    if (auto problem = learned_->load()) common::console_tagged("cards", *problem);
    // The learner is told of the stored cards before the callback is set, so that it starts from
    // them when the first snapshot comes in.
    for (const auto& c : learned_->cards()) learner_.add_known(c);
    reader_.on_snapshot = [this](const hs_log_reader::EntityRegistry& r) { learn(r); };
  }
  void start() override { reader_.start(); }
  void stop() override { reader_.stop(); }
  std::optional<hs_log_reader::MatchSnapshot> snapshot() override { return reader_.snapshot(); }
  // Null tells the pump that the reader is not waiting for a log.
  Json waiting() override {
    auto w = reader_.waiting();
    if (!w) return Json();
    return waiting_member(w->looking_in, w->log_config);
  }

 private:
  // Each minion first seen at its base state goes into the learned cards file at once, so the
  // next start has it; a file that cannot be written is reported once and learning goes on.
  void learn(const hs_log_reader::EntityRegistry& r) {
    auto fresh = learner_.observe(r);
    // The file is written only when the learner found something and the store's `add` accepted it,
    // not at each snapshot.
    if (fresh.empty() || !learned_->add(fresh)) return;
    try {
      learned_->save();
      // Printed after the save, so a card is announced as learned only once the write has gone
      // through without an exception.
      for (const auto& c : fresh) common::console_tagged("cards", "learned " + c.name);
    } catch (const std::exception& e) {
      if (!save_failed_) common::console_tagged("cards", e.what());
      // The flag is never cleared, so later save failures stay silent even if a save succeeded in
      // between.
      save_failed_ = true;
    }
  }

  hs_log_reader::LogReader reader_;
  hs_log_reader::CardLearner learner_;
  std::optional<hs_log_reader::LearnedCardStore> learned_;
  bool save_failed_ = false;
};

}  // namespace

// Returns a function and opens nothing yet. Each call of that function builds a fresh reader from
// the captured values, so they are copied rather than moved out, and a later start gets the same
// settings as the first.
SourceFactory log_reader_factory(std::optional<std::filesystem::path> log,
                                 std::shared_ptr<const hs_log_reader::ReferenceData> reference,
                                 std::optional<std::filesystem::path> learned_cards) {
  return [log = std::move(log), reference = std::move(reference),
          learned_cards = std::move(learned_cards)]() -> std::unique_ptr<SnapshotSource> {
    hs_log_reader::LogReaderOptions o;
    o.reference = reference;
    o.wait_for_log = true;
    // Without a pinned log the options keep their own default places.
    if (log) o.places = hs_log_reader::default_log_places(*log);
    return std::make_unique<LogReaderSource>(std::move(o), learned_cards);
  };
}

// The && chain makes the script do nothing in a page that has not yet defined window.bgkestrel or
// its handler, instead of raising an error there.
std::string state_push_script(const Json& state) {
  return "window.bgkestrel && window.bgkestrel.onState && window.bgkestrel.onState(" +
         script_json(state) + ");";
}

std::string config_broadcast_script(const Json& cfg) {
  return "window.bgkestrel && window.bgkestrel.onConfigChanged && "
         "window.bgkestrel.onConfigChanged(" +
         script_json(cfg) + ");";
}

// Builds one line from the state alone. A hero that is not text shows as ?, a best composition
// without a name as -, and a board or shop that is not a list counts as 0.
std::string diag_line(const Json& state) {
  const Json& meta = member(state, "meta");
  const Json& hero = member(meta, "hero");
  // Long hero names are cut to a prefix of 18 by a UTF-8 aware helper, which keeps the line short.
  std::string hero_text =
      hero.is_string() ? common::utf8_prefix(hero.get<std::string>(), 18) : std::string("?");
  const Json& best = member(state, "best_comp");
  const Json& best_name = member(best, "name");
  std::string comp = best_name.is_string() ? quoted(best_name.get<std::string>()) : "-";
  const Json& board = member(state, "board");
  const Json& shop = member(state, "shop");
  return "[diag] turn=" + plain(member(meta, "turn")) + " phase=" + plain(member(meta, "phase")) +
         " hero=" + hero_text + " best_comp=" + comp + " locked=" + plain(member(best, "locked")) +
         " board=" + std::to_string(board.is_array() ? board.size() : 0) +
         " shop=" + std::to_string(shop.is_array() ? shop.size() : 0) +
         " board_grades=" + grades(board) + " shop_grades=" + grades(shop) +
         " | place=" + plain(member(meta, "leaderboard_place")) +
         " hp=" + plain(member(meta, "health")) + " gold=" + plain(member(meta, "gold")) +
         " tier=" + plain(member(meta, "tier"));
}

OverlayAPI::OverlayAPI(OverlayContext& ctx, platform::WindowToolkit& toolkit, ApiOptions options)
    : ctx_(ctx), toolkit_(toolkit), opts_(std::move(options)) {
  // An empty `build` would throw when called, so build_state fills it in before any cycle can run.
  if (!opts_.build)
    opts_.build = [](const OverlayContext& c,
                     const std::optional<hs_log_reader::MatchSnapshot>& s) {
      return build_state(c, s);
    };
  // Reads the path from opts_, because `options` has already been moved from. An exception here
  // leaves the constructor, so no object exists with an unread configuration.
  cfg_ = load_config(opts_.config_path);
}

// The order matters. The relaunch thread is waited for first, then the pump is told to stop, woken
// and joined, and only then is the reader stopped. No pump cycle can therefore still be using this
// object's members when they are destroyed.
OverlayAPI::~OverlayAPI() {
  join_reset();
  stop_.store(true);
  sleep_cv_.notify_all();
  {
    std::lock_guard l(pump_mu_);
    if (pump_.joinable()) {
      pump_.request_stop();
      pump_.join();
    }
  }
  stop_source();
}

// The pointer is moved out under the lock, so of two callers only one gets the reader and stops
// it. The stop itself runs unlocked because it may wait for the reader's thread, and pump_once and
// start_reader need the same lock. A cycle in progress holds its own shared pointer, so the source
// outlives this call if needed.
void OverlayAPI::stop_source() {
  std::shared_ptr<SnapshotSource> r;
  {
    std::lock_guard l(reader_mu_);
    r = std::move(reader_);
  }
  if (r) {
    try {
      r->stop();
    } catch (const std::exception& e) {
      report_contained("stopping the log reader", e);
    }
  }
}

void OverlayAPI::save_locked() { save_config(opts_.config_path, cfg_); }

// Returns a copy made under the lock, so the caller can use it while other threads change the
// configuration.
Json OverlayAPI::get_config() const {
  std::lock_guard l(mu_);
  return cfg_;
}

// Replaces the whole configuration; nothing is merged with the old one. Pages are not notified
// from here.
Json OverlayAPI::set_config(const Json& new_cfg) {
  // A configuration that is not a map would stop the next start; it is refused.
  if (!new_cfg.is_object()) throw std::invalid_argument("the configuration must be a map");
  std::lock_guard l(mu_);
  cfg_ = new_cfg;
  save_locked();
  return ok();
}

Json OverlayAPI::set_preset(const std::string& preset_name) {
  std::lock_guard l(mu_);
  // Setting a member by key throws on a list or a number, so a configuration that is not a map is
  // replaced by an empty one first.
  if (!cfg_.is_object()) cfg_ = Json::object();
  cfg_["preset"] = preset_name;
  save_locked();
  return Json{{"ok", true}, {"preset", preset_name}};
}

void OverlayAPI::run_in_all(const std::string& script) {
  // The label is empty because this writer only returns a ready string and has nothing of its own
  // to report.
  write_and_run_in_all("", [&] { return script; });
}

// `write` is called once and its text is shared by all the windows. It runs after the window list
// is known, so with no window open the state is not serialised at all. A writer that needs mu_
// takes and releases it inside `write`, which keeps the lock free while scripts run.
void OverlayAPI::write_and_run_in_all(const char* writing,
                                      const std::function<std::string()>& write) {
  std::vector<platform::WindowId> ids;
  try {
    ids = toolkit_.windows();
  } catch (const std::exception& e) {
    report_contained("listing the windows", e);
    return;
  }
  if (ids.empty()) return;  // nothing to write for
  std::string script;
  try {
    script = write();
  } catch (const std::exception& e) {
    report_contained(writing, e);
    return;  // a script that cannot be written skips the whole round
  }
  for (auto id : ids) {
    try {
      toolkit_.run_script(id, script);
    } catch (const std::exception& e) {
      // A window that cannot run the script is skipped; the others still get it.
      report_contained("running a script in a window", e);
    }
  }
}

void OverlayAPI::rerender_all() { run_in_all(kRerenderScript); }

// Sets the lock, reads it back for the answer and asks the pages to redraw. The choice lives in
// ctx_.user, not in cfg_, so no configuration is saved here.
Json OverlayAPI::set_comp_lock(const Json& comp_name) {
  ctx_.user.set_comp_lock(text_arg(comp_name));
  auto now = ctx_.user.comp_lock();
  rerender_all();
  return Json{{"ok", true}, {"locked", now ? Json(*now) : Json()}};
}

Json OverlayAPI::get_comp_lock() const {
  auto v = ctx_.user.comp_lock();
  return v ? Json(*v) : Json();
}

// Works like set_comp_lock: the answer carries the value read back from ctx_.user, or null when no
// tribe is selected.
Json OverlayAPI::set_selected_tribe(const Json& tribe_name) {
  ctx_.user.set_selected_tribe(text_arg(tribe_name));
  auto now = ctx_.user.selected_tribe();
  rerender_all();
  return Json{{"ok", true}, {"selected_tribe", now ? Json(*now) : Json()}};
}

Json OverlayAPI::get_selected_tribe() const {
  auto v = ctx_.user.selected_tribe();
  return v ? Json(*v) : Json();
}

// Shared by both save methods. A custom setup is only stored; the module layout is also sent to
// the pages. Exceptions become an `ok` false answer here, unlike in set_config and set_preset,
// which let them through.
Json OverlayAPI::save_sides(const Json& mps, bool custom) {
  if (!mps.is_object()) return fail("expected {left, right}");
  std::optional<Json> state;
  try {
    {
      std::lock_guard l(mu_);
      if (!cfg_.is_object()) cfg_ = Json::object();
      if (custom) {
        cfg_["custom_setup"] = Json{{"left", first_slots(member(mps, "left"))},
                                    {"right", first_slots(member(mps, "right"))}};
      } else if (LAUNCH_LOCKED) {
        // While the launch lock is on, the page's lists are ignored and apply_launch_lock decides
        // what goes into the configuration.
        apply_launch_lock(cfg_);
      } else {
        cfg_["modules_per_side"] = Json{{"left", first_slots(member(mps, "left"))},
                                        {"right", first_slots(member(mps, "right"))}};
      }
      save_locked();
      // Copied inside the lock and pushed outside it, because the broadcast below takes mu_ itself
      // and no script may run while it is held.
      state = last_state_;
    }
    if (!custom) {
      // The configuration goes out first and the last state after it, so pages get the state again
      // under the new layout without waiting for the next cycle. Before the first cycle there is
      // no state to send.
      _broadcast_config_changed();
      if (state) _push_to_js(*state);
    }
    return ok();
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}

Json OverlayAPI::save_modules_per_side(const Json& mps) { return save_sides(mps, false); }

Json OverlayAPI::save_custom_setup(const Json& mps) { return save_sides(mps, true); }

Json OverlayAPI::clear_custom_setup() {
  try {
    std::lock_guard l(mu_);
    // The file is written only if there was a custom setup to remove; otherwise the answer is
    // still ok.
    if (cfg_.is_object() && cfg_.contains("custom_setup")) {
      cfg_.erase("custom_setup");
      save_locked();
    }
    return ok();
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}

bool OverlayAPI::reader_held() const {
  std::lock_guard l(reader_mu_);
  return reader_ != nullptr;
}

Json OverlayAPI::start_reader() {
  {
    std::lock_guard l(reader_mu_);
    // The check, the start and the assignment share one lock, so two calls at once cannot start
    // two readers.
    if (reader_) return fail("reader already running");
    try {
      std::shared_ptr<SnapshotSource> r = opts_.make_reader();
      r->start();
      // Stored only after `start` returned. If making or starting it throws, reader_ stays empty
      // and a later call can try again.
      reader_ = std::move(r);
    } catch (const std::exception& e) {
      Json out = fail(e.what());
      out["traceback"] = trace_text(e);
      return out;
    }
  }
  // The caller drives pump_once itself in this mode, so the reader is held but no thread is made.
  if (!opts_.run_pump_thread) return ok();
  // Never joined under the reader lock: a pump mid-cycle takes that lock before it can end.
  std::lock_guard l(pump_mu_);
  // A pump left from an earlier start has seen _stop and ends; this one ends at once too.
  if (pump_.joinable()) pump_.join();
  pump_ = std::jthread([this](const std::stop_token& st) { _pump_loop(st); });
  return ok();
}

// Signals the pump and stops the reader, but does not wait for the pump thread; join_pump does
// that. Calling it twice is harmless, since the second call finds no reader.
Json OverlayAPI::stop_reader() {
  stop_.store(true);
  sleep_cv_.notify_all();
  stop_source();
  return ok();
}

void OverlayAPI::join_pump() {
  std::lock_guard l(pump_mu_);
  if (pump_.joinable()) pump_.join();
}

// Until the first cycle has finished, the answer is an empty "meta" with an error text, so a page
// can still read "meta".
Json OverlayAPI::get_state() const {
  std::lock_guard l(mu_);
  if (last_state_) return *last_state_;
  return Json{{"meta", Json::object()}, {"error", "no state yet"}};
}

void OverlayAPI::_push_to_js(const Json& state) {
  write_and_run_in_all("writing the state for the pages", [&] { return state_push_script(state); });
}

void OverlayAPI::_broadcast_config_changed() {
  write_and_run_in_all("writing the configuration for the pages", [&] {
    std::lock_guard l(mu_);
    return config_broadcast_script(cfg_);
  });
}

// One cycle: take the reader, build a state from its snapshot, store it, push it to the pages and
// print a diagnostic line if the turn changed. Exceptions end here and give false, so the loop
// goes on to its next cycle.
bool OverlayAPI::pump_once() {
  try {
    std::shared_ptr<SnapshotSource> r;
    {
      std::lock_guard l(reader_mu_);
      // The copied pointer keeps the source alive for this cycle even if stop_source removes it
      // meanwhile, and the lock is not held while the state is built.
      r = reader_;
    }
    // Having no reader is not a failure; there is just nothing to do.
    if (!r) return true;
    Json waiting = r->waiting();
    Json state = with_waiting(opts_.build(ctx_, r->snapshot()), waiting);
    {
      std::lock_guard l(mu_);
      // Stored before the push, so a page that calls get_state on receiving the push does not get
      // an older state.
      last_state_ = state;
    }
    _push_to_js(state);
    const Json& turn = member(member(state, "meta"), "turn");
    bool changed;
    {
      std::lock_guard l(mu_);
      // The line is printed once per change of turn, not per cycle: thirty cycles in turn 5 give
      // one line. The comparison and update share one lock, and the printing happens after it is
      // released.
      changed = turn != last_diag_turn_;
      if (changed) last_diag_turn_ = turn;
    }
    if (changed) common::console_line(diag_line(state));
    return true;
  } catch (const std::exception& e) {
    common::console_line("pump error: " + trace_text(e));
  } catch (...) {
    // Not silent: anything else thrown still ends only this cycle, and says so.
    common::console_line("pump error: unknown failure");
  }
  return false;
}

// Runs until stop_ is set or the thread's own stop is requested. The result of pump_once is
// ignored, so a failed cycle is simply followed by the next one after the usual wait.
void OverlayAPI::_pump_loop(const std::stop_token& stop) {
  ctx_.prediction.set_background(true);  // the next combat's forecast refines between cycles
  while (!stop_.load() && !stop.stop_requested()) {
    pump_once();
    std::unique_lock l(sleep_mu_);
    // The interval starts after the cycle's work, so a cycle taking 0.2 seconds with a 1 second
    // interval repeats about every 1.2 seconds. A stop request on the token ends the wait early.
    sleep_cv_.wait_for(l, stop, opts_.poll_interval, [&] { return stop_.load(); });
  }
  ctx_.prediction.set_background(false);
}

// These names must match the chain in `call`. A method added to only one of the two is either
// reported as unknown here or announced without being callable.
bool OverlayAPI::has_method(const std::string& method) {
  static const std::set<std::string> names = {"get_config",
                                              "set_config",
                                              "set_preset",
                                              "set_comp_lock",
                                              "get_comp_lock",
                                              "set_selected_tribe",
                                              "get_selected_tribe",
                                              "save_modules_per_side",
                                              "save_custom_setup",
                                              "clear_custom_setup",
                                              "start_reader",
                                              "stop_reader",
                                              "get_state",
                                              "show_settings",
                                              "close_settings",
                                              "toggle_settings",
                                              "hide_side_panels",
                                              "toggle_click_through_mode",
                                              "enable_click_through_mode",
                                              "toggle_collapse_side",
                                              "close_overlay",
                                              "reset_overlay",
                                              "open_mailto"};
  return names.count(method) > 0;
}

Json OverlayAPI::call(const std::string& method, const Json& args) {
  // Arguments that are not a list count as none. A missing argument reads as null and extra ones
  // are ignored, so set_comp_lock without arguments acts as if given null.
  const Json a = args.is_array() ? args : Json::array();
  auto arg = [&](size_t i) { return i < a.size() ? a[i] : Json(); };
  try {
    if (method == "get_config") return get_config();
    if (method == "set_config") return set_config(arg(0));
    if (method == "set_preset") {
      // Checked here because set_preset takes a string; the other methods with an argument receive
      // the JSON value and judge it themselves.
      if (!arg(0).is_string()) return fail("preset name must be text");
      return set_preset(arg(0).get<std::string>());
    }
    if (method == "set_comp_lock") return set_comp_lock(arg(0));
    if (method == "get_comp_lock") return get_comp_lock();
    if (method == "set_selected_tribe") return set_selected_tribe(arg(0));
    if (method == "get_selected_tribe") return get_selected_tribe();
    if (method == "save_modules_per_side") return save_modules_per_side(arg(0));
    if (method == "save_custom_setup") return save_custom_setup(arg(0));
    if (method == "clear_custom_setup") return clear_custom_setup();
    if (method == "start_reader") return start_reader();
    if (method == "stop_reader") return stop_reader();
    if (method == "get_state") return get_state();
    if (method == "show_settings") return show_settings();
    if (method == "close_settings") return close_settings();
    if (method == "toggle_settings") return toggle_settings();
    if (method == "hide_side_panels") return hide_side_panels();
    if (method == "toggle_click_through_mode") return toggle_click_through_mode();
    if (method == "enable_click_through_mode") return enable_click_through_mode();
    if (method == "toggle_collapse_side") return toggle_collapse_side(arg(0));
    if (method == "close_overlay") return close_overlay();
    if (method == "reset_overlay") return reset_overlay();
    if (method == "open_mailto") return open_mailto(arg(0));
  } catch (const std::exception& e) {
    // The page's call fails (set_config, set_preset): the bridge reports it as a failed call.
    return fail(e.what());
  }
  // Reached only when no name matched, since each branch above returns and the handler returns
  // too.
  return fail("unknown method: " + method);
}

}  // namespace bg_overlay
