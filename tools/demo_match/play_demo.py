#!/usr/bin/env python3
"""Plays a finished Power.log into a file the way the game writes it: the game's start at
once, then one Battlegrounds turn every few seconds, its recruit phase first and its combat
half a turn later, so a program following the file sees the match unfold live (and sees each
shop while the recruit phase lasts).

Usage:  python3 tools/demo_match/play_demo.py [--speed S] [--seconds-per-turn T] LOG OUT

OUT is appended to (created when missing). --speed 2 plays twice as fast; the default is one
turn every 3 seconds. Lines are written whole and flushed, a turn at a time.
"""
import argparse
import re
import sys
import time

# The game entity's turn counter: an odd value starts a recruit phase, an even one its combat.
TURN_CHANGE = re.compile(r"GameState\.DebugPrintPower\(\) - +TAG_CHANGE Entity=GameEntity "
                         r"tag=TURN value=(\d+)")


def split_turns(lines):
    """The log's lines cut before every change of the game's turn counter: the game's opening,
    then one chunk for each recruit phase and one for each combat."""
    chunks, current = [], []
    for line in lines:
        if TURN_CHANGE.search(line) and current:
            chunks.append(current)
            current = []
        current.append(line)
    if current:
        chunks.append(current)
    return chunks


def main(argv):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("log", help="the finished Power.log to play")
    p.add_argument("out", help="the Power.log to write")
    p.add_argument("--speed", type=float, default=1.0, help="how many times faster than normal")
    p.add_argument("--seconds-per-turn", type=float, default=3.0, help="seconds between turns")
    a = p.parse_args(argv)
    if a.speed <= 0 or a.seconds_per_turn < 0:
        p.error("--speed must be above 0 and --seconds-per-turn not below 0")
    pause = a.seconds_per_turn / a.speed / 2  # a recruit phase and its combat each take half
    with open(a.log, encoding="utf-8", errors="replace", newline="") as f:
        chunks = split_turns(f.readlines())
    with open(a.out, "a", encoding="utf-8", newline="") as out:
        for i, chunk in enumerate(chunks):
            if i:
                time.sleep(pause)
            out.write("".join(chunk))
            out.flush()
            print(f"[demo] wrote part {i + 1} of {len(chunks)}", file=sys.stderr, flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
