#!/usr/bin/env python3
"""The running overlay's cost in its windows: `bgkestrel` (no subcommand) on a virtual X screen
(Xvfb with openbox, or the desktop named by --display), following the demo match as it is
written (one turn every 3 seconds), then idle on the final state. Every process of the overlay
is counted: the program and the WebKit processes it starts (all its descendants).

Memory: proportional set size, the sum over the processes of `Pss` in /proc/PID/smaps_rollup,
sampled once a second, and beside it their private memory (the pages no other process maps).
Both move with what else runs on the machine: another WebKit program (another instance of this
one, a test's windows) maps the same library pages, which then count half in the PSS and no
longer as private; each run says how many other WebKit web processes it saw, and figures are
comparable between runs that saw none. CPU: the processes' user and system time (/proc/PID/stat, dead children
included through the parent's cutime/cstime) over the wall time of each phase, as a share of
one core. Prints the median and the peak of the samples per phase, and the run's CPU shares; with --runs N
also the medians over the runs.

The pages are the program's own (`overlay/`) once they are there, else the window tests' pages;
--pages chooses, and --empty-pages puts empty pages in place of the five windows' own (what the
pages' content costs). The program runs from a folder of its own holding a copy of the
executable, the build's data and those pages.

--floor measures the drawing stack alone instead: tools/overlay_floor.c, built here with the
system's C compiler and pkg-config, opens the same five windows with empty pages in one web
process and nothing else, and is measured over --idle seconds after --settle (what no change to
the program can take below).

Usage: tools/measure_overlay.py [--bin build/release/bin] [--pages DIR | --empty-pages | --floor]
       [--idle 30] [--runs 1] [--env NAME=VALUE ...]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "platform"))
TICKS = os.sysconf("SC_CLK_TCK")


def children(pid):
    out = []
    try:
        for tid in os.listdir("/proc/%d/task" % pid):
            with open("/proc/%d/task/%s/children" % (pid, tid)) as f:
                out += [int(c) for c in f.read().split()]
    except OSError:
        pass
    return out


def tree(pid):
    seen, todo = [], [pid]
    while todo:
        p = todo.pop()
        if p in seen:
            continue
        seen.append(p)
        todo += children(p)
    return seen


def memory_kib(pid):
    """Proportional set size and private memory (pages no other process maps) in KiB."""
    pss = private = 0
    try:
        with open("/proc/%d/smaps_rollup" % pid) as f:
            for line in f:
                if line.startswith("Pss:"):
                    pss = int(line.split()[1])
                elif line.startswith(("Private_Clean:", "Private_Dirty:")):
                    private += int(line.split()[1])
    except OSError:
        pass
    return pss, private


def cpu_seconds(pid):
    """User and system time of the process and of its children that have ended."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        utime, stime, cutime, cstime = (int(x) for x in fields[11:15])
        return (utime + stime + cutime + cstime) / TICKS
    except OSError:
        return 0.0


def sample(root):
    pids = tree(root)
    names = {}
    for p in pids:
        try:
            with open("/proc/%d/comm" % p) as f:
                names[p] = f.read().strip()
        except OSError:
            pass
    return {p: (names.get(p, "?"), memory_kib(p), cpu_seconds(p)) for p in pids}


def other_web_processes(ours):
    """WebKit web processes on the machine that are not the overlay's."""
    n = 0
    for name in os.listdir("/proc"):
        if not name.isdigit() or int(name) in ours:
            continue
        try:
            with open("/proc/%s/comm" % name) as f:
                if f.read().strip() == "WebKitWebProces":
                    n += 1
        except OSError:
            pass
    return n


def total_cpu(samples_by_pid):
    return sum(cpu for _, _, cpu in samples_by_pid.values())


def total_memory(samples_by_pid):
    return (sum(m[0] for _, m, _ in samples_by_pid.values()),
            sum(m[1] for _, m, _ in samples_by_pid.values()))


def program_folder(args, tmp):
    prog = os.path.join(tmp, "prog")
    os.mkdir(prog)
    for name in os.listdir(args.bin):
        src = os.path.join(args.bin, name)
        if name == "bgkestrel":
            shutil.copy2(src, os.path.join(prog, name))
        elif name != "overlay" and not name.startswith("overlay_config"):
            os.symlink(os.path.realpath(src), os.path.join(prog, name))
    os.symlink(os.path.abspath(args.pages), os.path.join(prog, "overlay"))
    return prog


def measure_phase(root, until, seconds):
    """One phase: memory sampled once a second until `until()` holds (or, without it, for
    `seconds`), and the CPU share of the whole phase. Returns (wall, cpu seconds, PSS samples,
    private samples, {pid: (comm, PSS, CPU share)}) and the most other web processes seen."""
    start_wall = time.monotonic()
    first = sample(root)
    start_cpu = total_cpu(first)
    phase_start = {p: c for p, (_, _, c) in first.items()}
    pss, private, others = [], [], 0
    end = start_wall + seconds
    while True:
        time.sleep(1.0)
        s = sample(root)
        others = max(others, other_web_processes(set(s)))
        m = total_memory(s)
        pss.append(m[0])
        private.append(m[1])
        if until and until():
            break
        if not until and time.monotonic() >= end:
            break
    wall = time.monotonic() - start_wall
    s = sample(root)
    per = {p: (comm, mem[0], (c - phase_start.get(p, 0.0)) / wall)
           for p, (comm, mem, c) in s.items()}
    return (wall, total_cpu(s) - start_cpu, pss, private, per), others


def run_once(args, env):
    tmp = tempfile.mkdtemp(prefix="bgk_measure_")
    try:
        prog = program_folder(args, tmp)
        session = os.path.join(tmp, "logs", "Hearthstone_2026_01_01_00_00_00")
        os.makedirs(session)
        open(os.path.join(session, "Power.log"), "w").close()
        out = open(os.path.join(tmp, "out.txt"), "w")
        proc = subprocess.Popen([os.path.join(prog, "bgkestrel"), "--log",
                                 os.path.dirname(session)], env=env, stdout=out,
                                stderr=subprocess.STDOUT)
        time.sleep(args.settle)
        writer = subprocess.Popen([sys.executable, os.path.join(ROOT, "tools", "demo_match",
                                                                "play_demo.py"),
                                   "--speed", str(args.speed),
                                   os.path.join(ROOT, "data", "demo", "Power.log"),
                                   os.path.join(session, "Power.log")],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        phases = {}
        others = 0
        for name, until in (("following", lambda: writer.poll() is not None), ("idle", None)):
            phases[name], seen = measure_phase(proc.pid, until, args.idle)
            others = max(others, seen)
        proc.terminate()
        proc.wait(10)
        out.close()
        with open(os.path.join(tmp, "out.txt")) as f:
            text = f.read()
        diag = sum(1 for line in text.splitlines() if line.startswith("[diag]"))
        if not diag:
            sys.stderr.write(text)
            raise SystemExit("measure_overlay: the overlay followed nothing")
        return phases, diag, others
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


WINDOW_PAGES = ("top_left.html", "top_right.html", "left.html", "right.html", "settings.html")


def empty_pages(pages, tmp):
    """A copy of the page folder whose five window pages are empty."""
    out = os.path.join(tmp, "empty_pages")
    shutil.copytree(pages, out)
    for name in WINDOW_PAGES:
        with open(os.path.join(out, name), "w") as f:
            f.write("<!doctype html><html><body></body></html>\n")
    return out


def build_floor(tmp):
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "webkit2gtk-4.1"],
                           capture_output=True, text=True)
    if flags.returncode != 0:
        raise SystemExit("measure_overlay: pkg-config finds no webkit2gtk-4.1: " + flags.stderr)
    exe = os.path.join(tmp, "overlay_floor")
    cc = os.environ.get("CC", "cc")
    subprocess.run([cc, "-O2", "-o", exe, os.path.join(ROOT, "tools", "overlay_floor.c")] +
                   flags.stdout.split(), check=True)
    return exe


def run_floor(args, env):
    """The stack alone: memory samples and CPU share over --idle seconds after --settle."""
    tmp = tempfile.mkdtemp(prefix="bgk_floor_")
    try:
        proc = subprocess.Popen([build_floor(tmp)], env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        time.sleep(args.settle)
        idle, others = measure_phase(proc.pid, None, args.idle)
        alive = proc.poll() is None
        proc.terminate()
        proc.wait(10)
        if not alive or len(idle[4]) < 2:
            raise SystemExit("measure_overlay: the floor program did not keep its web process")
        return {"idle": idle}, others
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", default=os.path.join(ROOT, "build", "release", "bin"))
    parser.add_argument("--pages", help="the page folder (default: overlay/, else the test pages)")
    parser.add_argument("--empty-pages", action="store_true",
                        help="empty pages in place of the five windows' own")
    parser.add_argument("--floor", action="store_true",
                        help="the drawing stack alone (tools/overlay_floor.c), not the program")
    parser.add_argument("--display", help="an X display to use instead of a virtual one")
    parser.add_argument("--screen", default="1920x1080")
    parser.add_argument("--idle", type=float, default=30.0, help="seconds idle after the match")
    parser.add_argument("--settle", type=float, default=3.0, help="seconds to start up first")
    parser.add_argument("--speed", type=float, default=1.0)
    parser.add_argument("--runs", type=int, default=1)
    parser.add_argument("--env", action="append", default=[], metavar="NAME=VALUE",
                        help="an environment variable for the program (repeatable)")
    args = parser.parse_args()
    args.bin = os.path.abspath(args.bin)
    if args.floor and (args.empty_pages or args.pages):
        raise SystemExit("measure_overlay: --floor opens no pages of ours; leave out the pages")
    if not args.pages:
        shipped = os.path.join(ROOT, "overlay")
        args.pages = shipped if os.path.exists(os.path.join(shipped, "top_left.html")) else \
            os.path.join(ROOT, "tests", "platform", "pages")
    page_tmp = None
    if args.floor:
        print("the drawing stack alone: tools/overlay_floor.c, five windows with empty pages")
    else:
        if args.empty_pages:
            page_tmp = tempfile.mkdtemp(prefix="bgk_pages_")
            args.pages = empty_pages(args.pages, page_tmp)
        print("pages: " + args.pages + (" (the five window pages empty)" if args.empty_pages
                                        else ""))

    desktop = None
    if args.display:
        env = dict(os.environ, DISPLAY=args.display)
    else:
        import x11_overlay_test as x
        w, h = (int(v) for v in args.screen.split("x"))
        desktop = x.Desktop(w, h)
        env = desktop.env
    for item in args.env:
        name, sep, value = item.partition("=")
        if not sep or not name:
            raise SystemExit("measure_overlay: --env takes NAME=VALUE, not " + repr(item))
        env[name] = value
    if args.env:
        print("environment: " + " ".join(args.env))
    runs = {}  # phase -> [(cpu share, PSS median, private median)]
    try:
        for run in range(args.runs):
            if args.floor:
                phases, others = run_floor(args, env)
                print("run %d: other WebKit web processes seen: %d" % (run + 1, others))
            else:
                phases, diag, others = run_once(args, env)
                print("run %d: %d [diag] lines; other WebKit web processes seen: %d"
                      % (run + 1, diag, others))
            for name, (wall, cpu, pss, private, last) in phases.items():
                print("  %-9s %5.1f s: CPU %.2f%% of one core; PSS median %.1f MiB, peak %.1f "
                      "MiB; private median %.1f MiB"
                      % (name, wall, 100 * cpu / wall, statistics.median(pss) / 1024,
                         max(pss) / 1024, statistics.median(private) / 1024))
                runs.setdefault(name, []).append((100 * cpu / wall, statistics.median(pss) / 1024,
                                                  statistics.median(private) / 1024))
            for name in phases:
                last = phases[name][-1]
                for pid, (comm, kib, share) in sorted(last.items()):
                    print("    %-9s %-16s pid %-7d PSS %6.1f MiB, CPU %.2f%%"
                          % (name, comm, pid, kib / 1024, 100 * share))
            sys.stdout.flush()
        if args.runs > 1:
            print("medians over %d runs:" % args.runs)
            for name, rows in runs.items():
                cpu, pss, private = (statistics.median(col) for col in zip(*rows))
                print("  %-9s CPU %.2f%% of one core; PSS %.1f MiB; private %.1f MiB  (CPU of each "
                      "run: %s)" % (name, cpu, pss, private,
                                    " ".join("%.2f" % r[0] for r in rows)))
    finally:
        if desktop:
            desktop.close()
        if page_tmp:
            shutil.rmtree(page_tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
