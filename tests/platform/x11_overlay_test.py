#!/usr/bin/env python3
"""The overlay's windows on a real X server: Xvfb with the openbox window manager (for the
_NET_WM_STATE checks), the real `bgkestrel` started with no subcommand on a copy of the demo
match, driven with xdotool and read back with xwininfo and xprop.

What a page did is read back from the configuration file: the test pages note each event with
`set_preset`, so a note also proves the host's answer reached the page.

Usage: x11_overlay_test.py --bin BUILD/bin --pages PAGES --screen 1920x1080 --out DIR
       --click-target PATH [--shot-pages PAGES] [unittest options]
"""
import argparse
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
import xshot  # noqa: E402
ARGS = None
DESKTOP = None

TITLES = ["BG Kestrel TopLeft", "BG Kestrel TopRight", "BG Kestrel Left", "BG Kestrel Right",
          "BG Kestrel Settings"]
OVERLAYS = TITLES[:4]
SIDES = ["BG Kestrel Left", "BG Kestrel Right"]


def wait_until(what, check, timeout=20.0, step=0.1):
    end = time.monotonic() + timeout
    while True:
        value = check()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(step)


class Desktop:
    """Xvfb on a free display number, with openbox managing its windows."""

    def __init__(self, width, height):
        r, w = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-screen", "0", "%dx%dx24" % (width, height),
             "-nolisten", "tcp", "-noreset"], pass_fds=(w,), stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        os.close(w)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(r, 16)
            if not chunk:
                raise RuntimeError("Xvfb did not start")
            number += chunk
        os.close(r)
        self.display = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.display)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until("the window manager", lambda: "window id" in self.run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False))

    def run(self, cmd, check=True):
        p = subprocess.run(cmd, env=self.env, capture_output=True, text=True)
        if check and p.returncode != 0:
            raise AssertionError("%s failed: %s" % (" ".join(cmd), p.stderr))
        return p.stdout

    def window(self, title):
        """Position, size and whether it is shown, or None when no such window exists."""
        p = subprocess.run(["xwininfo", "-name", title], env=self.env, capture_output=True,
                           text=True)
        if p.returncode != 0:
            return None
        out = p.stdout

        def num(label):
            return int(re.search(label + r":\s+(-?\d+)", out).group(1))

        return {"x": num("Absolute upper-left X"), "y": num("Absolute upper-left Y"),
                "width": num("Width"), "height": num("Height"),
                "shown": "IsViewable" in out}

    def wm_state(self, title):
        return self.run(["xprop", "-name", title, "_NET_WM_STATE"], check=False)

    def click(self, x, y):
        self.run(["xdotool", "mousemove", str(x), str(y), "click", "1"])

    def key(self, combo):
        self.run(["xdotool", "key", combo])

    def shot(self, path):
        subprocess.run([sys.executable, os.path.join(HERE, "xshot.py"), path], env=self.env,
                       check=True)

    def window_pixels(self, title, path=None):
        """The window's own pixels as (width, height, RGB rows); saved as a PNG when `path`."""
        info = self.run(["xwininfo", "-name", title])
        wid = re.search(r"Window id: (0x[0-9a-f]+)", info).group(1)
        data = subprocess.run(["xwd", "-silent", "-id", wid], env=self.env, check=True,
                              capture_output=True).stdout
        w, h, raw = xshot.xwd_to_rgb(data)
        if path:
            xshot.write_png(path, w, h, raw)
        return w, h, raw

    def close(self):
        for p in (self.wm, self.xvfb):
            p.terminate()
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()


class Overlay:
    """One `bgkestrel` in a program folder of its own (a copy of the executable beside the
    build's data, and `overlay/` holding the given pages), following a copy of the demo match."""

    def __init__(self, desktop, pages):
        self.desktop = desktop
        self.dir = tempfile.mkdtemp(prefix="bgk_x11_")
        self.prog = os.path.join(self.dir, "prog")
        os.mkdir(self.prog)
        for name in os.listdir(ARGS.bin):
            src = os.path.join(ARGS.bin, name)
            if name == "bgkestrel":
                shutil.copy2(src, os.path.join(self.prog, name))
            elif name != "overlay" and not name.startswith("overlay_config"):
                os.symlink(os.path.realpath(src), os.path.join(self.prog, name))
        os.symlink(os.path.abspath(pages), os.path.join(self.prog, "overlay"))
        logs = os.path.join(self.dir, "logs", "Hearthstone_2026_01_01_12_00_00")
        os.makedirs(logs)
        shutil.copy(os.path.join(ROOT, "data", "demo", "Power.log"), logs)
        self.exe = os.path.join(self.prog, "bgkestrel")
        self.args = [self.exe, "--log", os.path.dirname(logs)]
        self.out_path = os.path.join(self.dir, "out.txt")
        self.out = open(self.out_path, "w")
        self.proc = subprocess.Popen(self.args, env=desktop.env, stdout=self.out,
                                     stderr=subprocess.STDOUT, cwd=self.dir)

    def output(self):
        with open(self.out_path, errors="replace") as f:
            return f.read()

    def wait_output(self, text, timeout=30.0, count=1):
        try:
            wait_until(repr(text), lambda: self.output().count(text) >= count, timeout)
        except AssertionError as e:
            tail = "\n".join(self.output().splitlines()[-15:])
            raise AssertionError("%s; the program's last lines:\n%s" % (e, tail)) from None

    def wait_ready(self):
        for name in ("TopLeft", "TopRight", "Left", "Right"):
            self.wait_output("[overlay] %s window loaded" % name)
        self.wait_output("[overlay] settings window ready")
        self.wait_output("hotkey Ctrl+Shift+I")
        self.wait_output("[diag] turn=")
        time.sleep(0.8)  # the stamp after 0.4 s, and one more state pushed

    def preset(self):
        try:
            with open(os.path.join(self.prog, "overlay_config.json")) as f:
                return json.load(f).get("preset")
        except (OSError, ValueError):
            return None

    def wait_preset(self, text, timeout=10.0):
        wait_until("the note " + repr(text), lambda: self.preset() == text, timeout)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.out.close()
        shutil.rmtree(self.dir, ignore_errors=True)


def screen():
    w, h = ARGS.screen.split("x")
    return int(w), int(h)


def layout():
    """The five windows' rectangles on this screen: (x, y, width, height)."""
    w, h = screen()
    side_h = min(800, h - 110 - 8)
    return {
        "BG Kestrel TopLeft": (0, 10, 279, 100),
        "BG Kestrel TopRight": (w - 279, 10, 279, 100),
        "BG Kestrel Left": (0, 110, 276, side_h),
        "BG Kestrel Right": (w - 276, 110, 276, side_h),
        # Asked for at 270 whatever the height; where the screen is too short for that, the
        # window manager keeps it on the screen.
        "BG Kestrel Settings": ((w - 720) // 2, min(270, h - 540), 720, 540),
    }


# The test pages' buttons: 60 px squares at left 10, 80 and 150, top 10.
def button(title, index):
    x, y, _, _ = layout()[title]
    return x + 10 + 70 * index + 30, y + 40


EYE = ("BG Kestrel TopLeft", 0)
RESET = ("BG Kestrel TopLeft", 2)
GEAR = ("BG Kestrel TopRight", 0)
MOUSE = ("BG Kestrel TopRight", 1)
CLOSE = ("BG Kestrel TopRight", 2)


class OverlayCase(unittest.TestCase):
    def setUp(self):
        self.overlay = Overlay(DESKTOP, ARGS.pages)
        self.addCleanup(self.overlay.stop)
        self.overlay.wait_ready()

    def press(self, which):
        DESKTOP.click(*button(*which))

    def shown(self, title):
        info = DESKTOP.window(title)
        return bool(info and info["shown"])

    def assert_sides(self, shown):
        for t in SIDES:
            wait_until("%s %s" % (t, "shown" if shown else "hidden"),
                       lambda: self.shown(t) == shown, 5)


class WindowsTest(OverlayCase):
    def test_windows_have_their_titles_sizes_places_and_states(self):
        expect = layout()
        for title in OVERLAYS:
            with self.subTest(window=title):
                info = DESKTOP.window(title)
                self.assertIsNotNone(info, title + " missing")
                self.assertEqual((info["x"], info["y"], info["width"], info["height"]),
                                 expect[title])
                self.assertTrue(info["shown"])
                state = DESKTOP.wm_state(title)
                self.assertIn("_NET_WM_STATE_SKIP_TASKBAR", state)
                self.assertIn("_NET_WM_STATE_ABOVE", state)
        settings = DESKTOP.window("BG Kestrel Settings")
        self.assertIsNotNone(settings)
        self.assertFalse(settings["shown"], "the settings window starts hidden")

        # The gear shows it where it belongs, kept above and off the taskbar like the others.
        self.press(GEAR)
        self.overlay.wait_preset("gear visible=true")
        wait_until("settings shown", lambda: self.shown("BG Kestrel Settings"), 5)
        info = DESKTOP.window("BG Kestrel Settings")
        self.assertEqual((info["x"], info["y"], info["width"], info["height"]),
                         expect["BG Kestrel Settings"])
        state = DESKTOP.wm_state("BG Kestrel Settings")
        self.assertIn("_NET_WM_STATE_SKIP_TASKBAR", state)
        self.assertIn("_NET_WM_STATE_ABOVE", state)
        time.sleep(0.5)
        DESKTOP.shot(os.path.join(ARGS.out, "x11_overlay_settings_%dx%d.png" % screen()))
        self.press(GEAR)
        self.overlay.wait_preset("gear visible=false")
        wait_until("settings hidden", lambda: not self.shown("BG Kestrel Settings"), 5)

    def test_eye_hides_and_shows_the_side_panels_in_place(self):
        self.press(EYE)
        self.overlay.wait_preset("eye hidden=true")
        self.assert_sides(False)
        self.assertTrue(self.shown("BG Kestrel TopLeft"))
        self.press(EYE)
        self.overlay.wait_preset("eye hidden=false")
        self.assert_sides(True)
        expect = layout()
        for t in SIDES:
            info = DESKTOP.window(t)
            self.assertEqual((info["x"], info["y"]), expect[t][:2], t + " moved")

    def test_collapse_reaches_the_left_page_only(self):
        DESKTOP.click(*button("BG Kestrel TopLeft", 1))
        self.overlay.wait_preset("collapse left in left")

    def test_demo_match_on_the_whole_screen(self):
        # The whole demo log and five pages drawn in software take long on a busy machine.
        self.overlay.wait_output("[diag] turn=13", timeout=120.0)
        time.sleep(1.5)  # the next push has been drawn
        w, h = screen()
        path = os.path.join(ARGS.out, "x11_overlay_demo_%dx%d.png" % (w, h))
        DESKTOP.shot(path)
        self.assertGreater(os.path.getsize(path), 1000)


def area(pixels, x, y, w, h):
    """The RGB bytes of a rectangle of a window's pixels (rows as xshot makes them)."""
    width, _, raw = pixels
    row = 1 + 3 * width
    return b"".join(raw[(y + i) * row + 1 + 3 * x:(y + i) * row + 1 + 3 * (x + w)]
                    for i in range(h))


class RepaintTest(OverlayCase):
    # The left test page's two translucent boxes (250 x 34 at left 12, top 470 and 520): the
    # first shows a long text until "<<" puts the second's shorter text in its place.
    SWAP = (12, 470, 250, 34)
    FRESH = (12, 520, 250, 34)

    def boxes(self, path=None):
        shot = DESKTOP.window_pixels("BG Kestrel Left", path)
        return area(shot, *self.SWAP), area(shot, *self.FRESH)

    def test_replaced_text_leaves_no_trace_on_a_translucent_panel(self):
        swap, fresh = self.boxes()
        self.assertTrue(swap != fresh, "the long text was never drawn")
        DESKTOP.click(*button("BG Kestrel TopLeft", 1))
        self.overlay.wait_preset("collapse left in left")
        time.sleep(0.5)
        path = os.path.join(ARGS.out, "x11_left_text_replaced_%dx%d.png" % screen())
        swap, fresh = self.boxes(path)
        differ = sum(1 for i in range(0, len(swap), 3) if swap[i:i + 3] != fresh[i:i + 3])
        self.assertEqual(differ, 0, "%d pixels of the replaced text's box differ from a box "
                         "drawn once with the same text (%s)" % (differ, path))


class ClickThroughTest(OverlayCase):
    def setUp(self):
        super().setUp()
        x, y, w, h = layout()["BG Kestrel Left"]
        self.spot = (x + w // 2, y + h // 2)
        # A plain X window beneath the left panel, larger than it on every side it can be.
        self.target = subprocess.Popen(
            [ARGS.click_target, str(x), str(y), str(w + 40), str(h)], env=DESKTOP.env,
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.addCleanup(self.close_target)
        self.assertEqual(self.target.stdout.readline().strip(), "ready")
        self.presses = []

    def close_target(self):
        self.target.stdin.close()
        self.target.wait(5)
        self.target.stdout.close()

    def read_presses(self, wait):
        os.set_blocking(self.target.stdout.fileno(), False)
        end = time.monotonic() + wait
        while time.monotonic() < end:
            line = self.target.stdout.readline()
            if line:
                self.presses.append(line.strip())
            else:
                time.sleep(0.05)
        return self.presses

    def test_click_reaches_the_window_beneath_only_with_click_through_on(self):
        note = self.overlay.preset()
        DESKTOP.click(*self.spot)
        self.overlay.wait_preset("left click 1")
        self.assertEqual(self.read_presses(0.5), [], "the panel took the click")

        self.press(MOUSE)
        self.overlay.wait_preset("mouse click_through=true")
        self.assertIn("[overlay] click-through ON (HS gets clicks)", self.overlay.output())
        DESKTOP.click(*self.spot)
        self.assertEqual(self.read_presses(1.0), ["press %d %d" % self.spot])
        self.assertEqual(self.overlay.preset(), "mouse click_through=true")

        # The top panels never let clicks through.
        self.press(MOUSE)
        self.overlay.wait_preset("mouse click_through=false")
        DESKTOP.click(*self.spot)
        self.overlay.wait_preset("left click 2")
        self.assertEqual(self.read_presses(0.5), ["press %d %d" % self.spot])
        self.assertNotEqual(note, "left click 2")

    def test_ctrl_shift_i_makes_the_panels_interactive_but_leaves_the_flag(self):
        self.press(MOUSE)
        self.overlay.wait_preset("mouse click_through=true")
        DESKTOP.key("ctrl+shift+i")
        self.overlay.wait_output("[overlay] side panels back to interactive mode")
        DESKTOP.click(*self.spot)
        self.overlay.wait_preset("left click 1")
        # The flag still said on: this press turns it off and nothing changes on the screen...
        self.press(MOUSE)
        self.overlay.wait_preset("mouse click_through=false")
        DESKTOP.click(*self.spot)
        self.overlay.wait_preset("left click 2")
        # ...and the next one lets clicks through again.
        self.press(MOUSE)
        self.overlay.wait_preset("mouse click_through=true")
        DESKTOP.click(*self.spot)
        self.assertEqual(self.read_presses(1.0), ["press %d %d" % self.spot])


class HotkeyTest(OverlayCase):
    def test_ctrl_shift_b_toggles_the_side_panels(self):
        DESKTOP.key("ctrl+shift+b")
        self.overlay.wait_output("[overlay] side panels hidden")
        self.assert_sides(False)
        DESKTOP.key("ctrl+shift+b")
        self.overlay.wait_output("[overlay] side panels visible")
        self.assert_sides(True)

    def test_ctrl_shift_b_keeps_its_own_flag_after_the_eye(self):
        self.press(EYE)
        self.overlay.wait_preset("eye hidden=true")
        self.assert_sides(False)
        # The hotkey's flag still said visible: the first press hides (again)...
        DESKTOP.key("ctrl+shift+b")
        self.overlay.wait_output("[overlay] side panels hidden", count=2)
        time.sleep(0.3)
        self.assert_sides(False)
        # ...and the next shows them.
        DESKTOP.key("ctrl+shift+b")
        self.overlay.wait_output("[overlay] side panels visible")
        self.assert_sides(True)

    def test_with_numlock_and_capslock_on(self):
        DESKTOP.key("Num_Lock")
        DESKTOP.key("Caps_Lock")
        self.addCleanup(DESKTOP.key, "Caps_Lock")
        self.addCleanup(DESKTOP.key, "Num_Lock")
        DESKTOP.key("ctrl+shift+b")
        self.overlay.wait_output("[overlay] side panels hidden")
        self.assert_sides(False)

    def test_a_second_instance_cannot_have_the_hotkeys_and_goes_on(self):
        second = Overlay(DESKTOP, ARGS.pages)
        self.addCleanup(second.stop)
        second.wait_output("[overlay] could not register Ctrl+Shift+B hotkey")
        second.wait_output("[overlay] could not register Ctrl+Shift+I hotkey")
        second.wait_output("[diag] turn=")
        self.assertIsNone(second.proc.poll())
        self.assertIn("[overlay] hotkey Ctrl+Shift+B ready", self.overlay.output())
        # The first instance still has them.
        DESKTOP.key("ctrl+shift+b")
        self.overlay.wait_output("[overlay] side panels hidden")
        self.assertNotIn("side panels hidden", second.output())


def comm(pid):
    try:
        with open("/proc/%d/comm" % pid) as f:
            return f.read().strip()
    except OSError:
        return ""


def descendants(pid):
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        try:
            for tid in os.listdir("/proc/%d/task" % p):
                with open("/proc/%d/task/%s/children" % (p, tid)) as f:
                    kids = [int(c) for c in f.read().split()]
                out += kids
                todo += kids
        except OSError:
            pass
    return out


def processes_running(exe):
    """Pids whose executable is `exe`, with their arguments."""
    found = {}
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            if os.readlink("/proc/%s/exe" % pid) != exe:
                continue
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                args = f.read().split(b"\0")[:-1]
            with open("/proc/%s/stat" % pid) as f:
                if f.read().rsplit(")", 1)[1].split()[0] == "Z":
                    continue
            found[int(pid)] = [a.decode() for a in args]
        except OSError:
            continue
    return found


class ProcessTest(OverlayCase):
    def test_close_ends_the_process_with_status_zero(self):
        self.press(CLOSE)
        self.assertEqual(self.overlay.proc.wait(15), 0)
        for t in TITLES:
            self.assertIsNone(DESKTOP.window(t), t + " still there")

    def test_reset_leaves_exactly_one_new_instance(self):
        old = self.overlay.proc.pid
        self.press(RESET)
        self.assertEqual(self.overlay.proc.wait(15), 0)
        exe = os.path.realpath(self.overlay.exe)
        running = wait_until("the new instance", lambda: processes_running(exe), 10)
        new_pids = list(running)
        for pid in new_pids:
            self.addCleanup(self.kill, pid)
        self.assertEqual(len(new_pids), 1, running)
        pid = new_pids[0]
        self.assertNotEqual(pid, old)
        self.assertEqual(running[pid], self.overlay.args)
        self.assertEqual(os.getsid(pid), pid, "the new instance runs in a session of its own")
        wait_until("the new instance's windows", lambda: all(
            DESKTOP.window(t) for t in OVERLAYS), 30)
        time.sleep(1.0)
        self.assertEqual(list(processes_running(exe)), [pid])

    def test_pages_come_back_when_the_web_process_dies(self):
        web = [p for p in descendants(self.overlay.proc.pid) if comm(p) == "WebKitWebProces"]
        self.assertEqual(len(web), 1, "the five pages share one web process")
        os.kill(web[0], signal.SIGKILL)
        self.overlay.wait_output("[overlay] Left window loaded", count=2)
        self.overlay.wait_output("[overlay] settings window ready", count=2)
        time.sleep(0.5)
        x, y, w, h = layout()["BG Kestrel Left"]
        DESKTOP.click(x + w // 2, y + h // 2)
        self.overlay.wait_preset("left click 1")
        self.assertFalse(self.shown("BG Kestrel Settings"))
        self.assertIsNone(self.overlay.proc.poll())

    @staticmethod
    def kill(pid):
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            return
        end = time.monotonic() + 10
        while time.monotonic() < end:
            try:
                os.kill(pid, 0)
            except ProcessLookupError:
                return
            time.sleep(0.1)
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


class MissingPagesTest(unittest.TestCase):
    def test_missing_pages_are_listed_and_the_program_ends(self):
        empty = tempfile.mkdtemp(prefix="bgk_pages_")
        self.addCleanup(shutil.rmtree, empty, True)
        shutil.copy(os.path.join(ARGS.pages, "left.html"), empty)
        overlay = Overlay(DESKTOP, empty)
        self.addCleanup(overlay.stop)
        self.assertEqual(overlay.proc.wait(30), 1)
        lines = overlay.output().splitlines()
        # Start-up may name the settings file first; the listing is the last thing printed.
        self.assertIn("ERROR: missing overlay files:", lines)
        lines = lines[lines.index("ERROR: missing overlay files:"):]
        pages = os.path.join(overlay.prog, "overlay")
        self.assertEqual(lines[1:], ["  " + os.path.join(pages, f) for f in
                                     ("top_left.html", "top_right.html", "right.html",
                                      "settings.html")])
        for t in TITLES:
            self.assertIsNone(DESKTOP.window(t))


class ShotPagesTest(unittest.TestCase):
    """The whole screen with the pages the program ships (when they are there), on the demo."""

    def test_shipped_pages_on_the_demo_match(self):
        if not ARGS.shot_pages:
            self.skipTest("no shipped pages to show")
        overlay = Overlay(DESKTOP, ARGS.shot_pages)
        self.addCleanup(overlay.stop)
        # The first start of the web process and the whole demo log take long on a busy machine.
        overlay.wait_output("[diag] turn=13", timeout=120.0)
        time.sleep(2.0)
        w, h = screen()
        path = os.path.join(ARGS.out, "x11_overlay_pages_%dx%d.png" % (w, h))
        DESKTOP.shot(path)
        for t in OVERLAYS:
            self.assertIsNotNone(DESKTOP.window(t), t)


def main():
    global ARGS, DESKTOP
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--pages", required=True)
    parser.add_argument("--shot-pages")
    parser.add_argument("--screen", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--click-target", required=True)
    ARGS, rest = parser.parse_known_args()
    ARGS.bin = os.path.abspath(ARGS.bin)
    os.makedirs(ARGS.out, exist_ok=True)
    DESKTOP = Desktop(*screen())
    try:
        prog = unittest.main(argv=[sys.argv[0]] + rest, exit=False, verbosity=2)
    finally:
        DESKTOP.close()
    sys.exit(0 if prog.result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
