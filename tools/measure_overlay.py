#!/usr/bin/env python3
"""The running overlay's cost in its windows: `bgkestrel` (no subcommand) on a virtual X screen
(Xvfb with openbox, or the desktop named by --display), following the demo match as it is
written (one turn every 3 seconds), then idle on the final state. Every process of the overlay
is counted: the program and the WebKit processes it starts (all its descendants).

Memory: proportional set size, the sum over the processes of `Pss` in /proc/PID/smaps_rollup,
sampled once a second. CPU: the processes' user and system time (/proc/PID/stat, dead children
included through the parent's cutime/cstime) over the wall time of each phase, as a share of
one core. Prints the median and the peak of the samples per phase, and the run's CPU shares.

Usage: tools/measure_overlay.py [--bin build/release/bin] [--idle 30] [--runs 1]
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


def pss_kib(pid):
    try:
        with open("/proc/%d/smaps_rollup" % pid) as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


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
    return {p: (names.get(p, "?"), pss_kib(p), cpu_seconds(p)) for p in pids}


def total_cpu(samples_by_pid):
    return sum(cpu for _, _, cpu in samples_by_pid.values())


def run_once(args, env):
    tmp = tempfile.mkdtemp(prefix="bgk_measure_")
    try:
        session = os.path.join(tmp, "logs", "Hearthstone_2026_01_01_00_00_00")
        os.makedirs(session)
        open(os.path.join(session, "Power.log"), "w").close()
        out = open(os.path.join(tmp, "out.txt"), "w")
        proc = subprocess.Popen([os.path.join(args.bin, "bgkestrel"), "--log",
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
        for name, until in (("following", lambda: writer.poll() is not None),
                            ("idle", None)):
            start_wall = time.monotonic()
            first = sample(proc.pid)
            start_cpu = total_cpu(first)
            pss = []
            end = start_wall + args.idle
            while True:
                time.sleep(1.0)
                s = sample(proc.pid)
                pss.append(sum(k for _, k, _ in s.values()))
                if until and until():
                    break
                if not until and time.monotonic() >= end:
                    break
            wall = time.monotonic() - start_wall
            cpu = total_cpu(sample(proc.pid)) - start_cpu
            phases[name] = (wall, cpu, pss, s)
        proc.terminate()
        proc.wait(10)
        out.close()
        with open(os.path.join(tmp, "out.txt")) as f:
            diag = sum(1 for line in f if line.startswith("[diag]"))
        return phases, diag
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", default=os.path.join(ROOT, "build", "release", "bin"))
    parser.add_argument("--display", help="an X display to use instead of a virtual one")
    parser.add_argument("--screen", default="1920x1080")
    parser.add_argument("--idle", type=float, default=30.0, help="seconds idle after the match")
    parser.add_argument("--settle", type=float, default=3.0, help="seconds to start up first")
    parser.add_argument("--speed", type=float, default=1.0)
    parser.add_argument("--runs", type=int, default=1)
    args = parser.parse_args()

    desktop = None
    if args.display:
        env = dict(os.environ, DISPLAY=args.display)
    else:
        import x11_overlay_test as x
        w, h = (int(v) for v in args.screen.split("x"))
        desktop = x.Desktop(w, h)
        env = desktop.env
    try:
        for run in range(args.runs):
            phases, diag = run_once(args, env)
            print("run %d: %d [diag] lines" % (run + 1, diag))
            for name, (wall, cpu, pss, last) in phases.items():
                print("  %-9s %5.1f s: CPU %.2f%% of one core; PSS median %.1f MiB, peak %.1f MiB"
                      % (name, wall, 100 * cpu / wall, statistics.median(pss) / 1024,
                         max(pss) / 1024))
            _, _, _, last = phases["idle"]
            for pid, (comm, kib, _) in sorted(last.items()):
                print("    %-22s pid %-7d PSS %6.1f MiB" % (comm, pid, kib / 1024))
    finally:
        if desktop:
            desktop.close()


if __name__ == "__main__":
    main()
