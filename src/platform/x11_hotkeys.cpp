// Hotkeys as passive grabs on the root window. Each combination is grabbed four times, with and
// without CapsLock and NumLock, so it works whatever the lock keys say. XCB answers each grab
// with its own error, so a combination held by another program is told apart without touching
// the process-wide Xlib error handler the toolkit relies on.
#include "platform/x11_hotkeys.h"

#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <vector>

namespace platform {

namespace {

// Turns key presses anywhere on the desktop into hotkey ids for one thread, which registers its
// combinations and then blocks for them. The constructor connects to the X server and reads its
// key and modifier tables, since registering needs them to turn a letter into a keycode. Each
// successful registration joins a list, and the waiting call matches incoming presses against that
// list. Another thread ends the wait through a pipe polled beside the X socket.
constexpr uint32_t kNumLockKeysym = 0xff7f;

class X11HotkeyQueue : public HotkeyQueue {
 public:
  X11HotkeyQueue() {
    conn_ = xcb_connect(nullptr, nullptr);
    if (!conn_ || xcb_connection_has_error(conn_)) {
      if (conn_) xcb_disconnect(conn_);
      throw WindowError("cannot open the display for the hotkeys");
    }
    const xcb_setup_t* setup = xcb_get_setup(conn_);
    root_ = xcb_setup_roots_iterator(setup).data->root;
    min_code_ = setup->min_keycode;
    max_code_ = setup->max_keycode;
    // A constructor that throws never gets its destructor run, so this failure path closes the
    // connection itself.
    if (pipe(wake_) != 0) {
      xcb_disconnect(conn_);
      throw WindowError("cannot make the hotkeys' wake-up pipe");
    }
    // Needs the connection and the keycode range set above, and must be done before the first
    // registration, which reads the tables it fills.
    load_keymap();
  }
  ~X11HotkeyQueue() override {
    xcb_disconnect(conn_);
    close(wake_[0]);
    close(wake_[1]);
  }

  bool register_hotkey(int id, unsigned modifiers, unsigned virtual_key) override {
    uint32_t sym = 0;
    // Letters are looked up by their lower-case keysym: 66 ('B') becomes 98 ('b'). Anything but
    // A-Z and 0-9 leaves `sym` at 0 and is refused.
    if (virtual_key >= 'A' && virtual_key <= 'Z') sym = 'a' + (virtual_key - 'A');
    if (virtual_key >= '0' && virtual_key <= '9') sym = virtual_key;
    if (!sym) return false;
    xcb_keycode_t code = keycode_of(sym);
    if (!code) return false;
    uint16_t mods = 0;
    if (modifiers & MOD_CONTROL) mods |= XCB_MOD_MASK_CONTROL;
    if (modifiers & MOD_SHIFT) mods |= XCB_MOD_MASK_SHIFT;
    if (modifiers & MOD_ALT) mods |= XCB_MOD_MASK_1;
    std::vector<uint16_t> grabbed;
    // The server matches a grab's modifiers exactly, hence one grab for each lock state.
    // Control+Shift gives mods 5; with NumLock on Mod2 (16) and CapsLock (2) the grabs are 5, 7,
    // 21 and 23.
    for (uint16_t extra : {uint16_t(0), uint16_t(XCB_MOD_MASK_LOCK), numlock_,
                           uint16_t(XCB_MOD_MASK_LOCK | numlock_)}) {
      auto cookie = xcb_grab_key_checked(conn_, 0, root_, mods | extra, code, XCB_GRAB_MODE_ASYNC,
                                         XCB_GRAB_MODE_ASYNC);
      // Waits for the server's answer to this one grab. On a refusal the grabs already made are
      // released, so a combination is held in all its lock states or not at all.
      if (xcb_generic_error_t* err = xcb_request_check(conn_, cookie)) {
        free(err);
        for (uint16_t g : grabbed) xcb_ungrab_key(conn_, code, root_, g);
        xcb_flush(conn_);
        return false;
      }
      grabbed.push_back(mods | extra);
    }
    keys_.push_back({id, code, mods});
    return true;
  }

  std::optional<int> next() override {
    for (;;) {
      // Drains what XCB has already read before polling: the round trips of registering can leave
      // events in its own buffer, where the socket would no longer show as readable.
      while (xcb_generic_event_t* ev = xcb_poll_for_event(conn_)) {
        std::optional<int> hit;
        if ((ev->response_type & 0x7f) == XCB_KEY_PRESS) {
          auto* kp = reinterpret_cast<xcb_key_press_event_t*>(ev);
          // Drops the lock bits, so a press with state 23 compares as 5 and matches its key. Mod4
          // stays in, so a press with it held matches nothing.
          const uint16_t relevant =
              XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
          for (const auto& k : keys_) {
            if (kp->detail == k.code && (kp->state & relevant) == k.mods) hit = k.id;
          }
        }
        free(ev);
        if (hit) return hit;
      }
      if (xcb_connection_has_error(conn_)) throw std::runtime_error("the display went away");
      pollfd fds[2] = {{xcb_get_file_descriptor(conn_), POLLIN, 0}, {wake_[0], POLLIN, 0}};
      // An interrupted poll lands here too and simply starts the loop again.
      if (poll(fds, 2, -1) < 0) continue;
      // Presses already queued are answered before this is seen. The byte is never read, so once
      // `quit` has run, later calls end here as well instead of blocking.
      if (fds[1].revents) return std::nullopt;
    }
  }

  // Touches only the pipe, not the connection or the key list, which is why another thread may
  // call it during `next`. The object must outlive both calls.
  void quit() override {
    char c = 1;
    [[maybe_unused]] auto n = write(wake_[1], &c, 1);
  }

 private:
  struct Key {
    int id;
    xcb_keycode_t code;
    uint16_t mods;
  };

  void load_keymap() {
    auto count = static_cast<uint8_t>(max_code_ - min_code_ + 1);
    auto* km = xcb_get_keyboard_mapping_reply(
        conn_, xcb_get_keyboard_mapping(conn_, min_code_, count), nullptr);
    if (km) {
      per_code_ = km->keysyms_per_keycode;
      const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(km);
      int n = xcb_get_keyboard_mapping_keysyms_length(km);
      keysyms_.assign(syms, syms + n);
      free(km);
    }
    // The modifier that NumLock sets, usually Mod2.
    numlock_ = XCB_MOD_MASK_2;
    // Depends on the keysym table filled above; without that table this is 0 and the Mod2 default
    // stays.
    xcb_keycode_t num = keycode_of(kNumLockKeysym);
    auto* mm = xcb_get_modifier_mapping_reply(conn_, xcb_get_modifier_mapping(conn_), nullptr);
    if (mm && num) {
      const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mm);
      for (int m = 0; m < 8; ++m) {
        for (int k = 0; k < mm->keycodes_per_modifier; ++k) {
          // The table has eight rows, one per modifier, and the row number is the bit: NumLock in
          // row 4 gives 1 << 4 = 16, which is Mod2.
          if (codes[m * mm->keycodes_per_modifier + k] == num) numlock_ = uint16_t(1u << m);
        }
      }
    }
    free(mm);
  }

  xcb_keycode_t keycode_of(uint32_t sym) const {
    if (per_code_ == 0) return 0;
    for (size_t i = 0; i < keysyms_.size(); ++i) {
      if (i % per_code_ >= 2) continue;  // the unshifted and shifted columns only
      uint32_t s = keysyms_[i];
      if (s == sym || (sym >= 'a' && sym <= 'z' && s == sym - 32)) {
        // The table is one row of `per_code_` keysyms per keycode. With a first keycode of 8 and 7
        // columns, index 337 is column 1 of row 48, so the keycode is 56. The first match wins.
        return static_cast<xcb_keycode_t>(min_code_ + i / per_code_);
      }
    }
    return 0;
  }

  xcb_connection_t* conn_ = nullptr;
  xcb_window_t root_ = 0;
  xcb_keycode_t min_code_ = 0, max_code_ = 0;
  int per_code_ = 0;
  std::vector<xcb_keysym_t> keysyms_;
  uint16_t numlock_ = XCB_MOD_MASK_2;
  std::vector<Key> keys_;
  int wake_[2] = {-1, -1};
};

}  // namespace

std::unique_ptr<HotkeyQueue> open_x11_hotkey_queue() { return std::make_unique<X11HotkeyQueue>(); }

}  // namespace platform
