"""Tests of check_demo_log.py: the bundled logs pass, and each broken copy of them fails.

Run: python3 -m unittest discover -s tools/demo_match -p 'test_*.py'
"""

import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_demo_log as chk  # noqa: E402

SOLO = os.path.join(chk.ROOT, "data", "demo", "Power.log")
DUOS = os.path.join(chk.ROOT, "data", "demo", "duos", "Power.log")
POWER_PREFIX = re.compile(r"^(D \S+ )(GameState|PowerTaskList)(\.DebugPrintPower\(\) - )(.*)$")


def text_of(line):
    m = POWER_PREFIX.match(line)
    return m.group(4) if m else None


def replace_in_both(lines, needle, old, new, nth=0):
    """Changes the nth power line holding needle, in GameState and in its PowerTaskList copy."""
    for printer in ("GameState", "PowerTaskList"):
        seen = 0
        for i, line in enumerate(lines):
            if f" {printer}.DebugPrintPower() - " in line and needle in line:
                if seen == nth:
                    lines[i] = line.replace(old, new, 1)
                    break
                seen += 1
        else:
            raise AssertionError(f"no {printer} line holds {needle!r}")
    return lines


def drop_in_both(lines, needle, nth=0):
    for printer in ("GameState", "PowerTaskList"):
        hits = [i for i, line in enumerate(lines)
                if f" {printer}.DebugPrintPower() - " in line and needle in line]
        del lines[hits[nth]]
    return lines


def insert_after_in_both(lines, needle, texts, nth=-1):
    """Adds power lines after the nth GameState line holding needle and after its copy."""
    for printer in ("PowerTaskList", "GameState"):
        hits = [i for i, line in enumerate(lines)
                if f" {printer}.DebugPrintPower() - " in line and needle in line]
        at = hits[nth]
        stamp = lines[at].split(" ")[1]
        new = [f"D {stamp} {printer}.DebugPrintPower() - {t}" for t in texts]
        lines[at + 1:at + 1] = new
    return lines


def set_time(lines, index, stamp):
    lines[index] = "D " + stamp + lines[index][len("D 00:00:00.0000000"):]
    return lines


EIGHTH_MINION = ["FULL_ENTITY - Creating ID=99990 CardID=BG21_013", "    tag=CONTROLLER value=3",
                 "    tag=CARDTYPE value=MINION", "    tag=ZONE value=PLAY", "    tag=ZONE_POSITION value=8"]

# (name, mutation of the solo log's lines, text expected in a reported problem)
BROKEN = [
    ("bare line feed", lambda ls: ls[:100] + [ls[100] + "\n" + ls[101]] + ls[102:], "not CR LF"),
    ("no prefix", lambda ls: ls[:200] + [ls[200][2:]] + ls[201:], "log prefix"),
    ("time goes back", lambda ls: set_time(ls, 300, "00:00:00.0000000"), "goes back"),
    ("first line", lambda ls: ls[1:], "does not begin with the game's CREATE_GAME"),
    ("turn skipped", lambda ls: replace_in_both(ls, "GameEntity tag=TURN value=5 ", "value=5", "value=6"),
     "TURN goes from 4 to 6"),
    ("entity never created", lambda ls: replace_in_both(ls, "tag=HAS_DRAG_TO_BUY value=1", " id=", " id=9", 3),
     "before it was created"),
    ("entity created twice", lambda ls: replace_in_both(ls, "FULL_ENTITY - Creating ID=99 ", "ID=99", "ID=98"),
     "created twice"),
    ("unknown card", lambda ls: replace_in_both(ls, "CardID=BG21_013", "CardID=BG21_013", "CardID=BG99_999"),
     "unknown card id BG99_999"),
    ("copy missing", lambda ls: [ls[i] for i in range(len(ls)) if i != next(
        j for j, line in enumerate(ls) if "PowerTaskList.DebugPrintPower() - " in line and "tag=ZONE value=HAND" in line)],
     "differs"),
    ("eighth minion", lambda ls: insert_after_in_both(ls, "tag=STEP value=MAIN_ACTION", EIGHTH_MINION),
     "has 8 minions on the board"),
    ("choice not confirmed", lambda ls: [line for line in ls
                                         if "DebugPrintEntitiesChosen() - id=3 " not in line],
     "never sent and confirmed"),
    ("block left open", lambda ls: drop_in_both(ls, "- BLOCK_END", -1), "never closed"),
    ("next opponent unknown", lambda ls: replace_in_both(ls, "tag=NEXT_OPPONENT_PLAYER_ID value=", "value=4",
                                                         "value=42"), "is no hero's PLAYER_ID"),
    ("gold overspent", lambda ls: replace_in_both(ls, "tag=RESOURCES value=3 ", "value=3", "value=2"),
     "has spent 3 gold of 2"),
    ("no game over", lambda ls: [line for line in ls if "FINAL_GAMEOVER" not in line], "FINAL_GAMEOVER"),
    ("visual state in recruit", lambda ls: insert_after_in_both(
        ls, "GameEntity tag=STEP value=MAIN_START ", ["TAG_CHANGE Entity=GameEntity tag=BOARD_VISUAL_STATE value=1 "],
        nth=2), "BOARD_VISUAL_STATE 1 in the recruit half-turn"),
]


def check_lines(lines):
    raw = "".join(line + "\r\n" for line in lines).encode("utf-8")
    minions, truth = chk.known_cards(chk.ROOT)
    return chk.Checker(minions, truth).run(raw)


@unittest.skipUnless(os.path.exists(SOLO) and os.path.exists(DUOS), "the demo logs have not been generated")
class CheckDemoLog(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(SOLO, "rb") as f:
            cls.solo = f.read().decode("utf-8").split("\r\n")[:-1]

    def test_bundled_logs_pass(self):
        for path in (SOLO, DUOS):
            errors, checker = chk.check_file(path)
            self.assertEqual(errors, [], path)
            self.assertGreaterEqual(checker.turn, 20 if path == SOLO else 10)

    def test_each_broken_copy_is_caught(self):
        for name, mutate, expected in BROKEN:
            with self.subTest(name):
                errors = check_lines(mutate(list(self.solo)))
                self.assertTrue(any(expected in e for e in errors),
                                f"{name}: expected {expected!r} among {errors[:5]}")

    def test_card_rules(self):
        minions, truth = {"BG21_013"}, {"BG20_HERO_101", "BG30_MagicItem_544"}
        cases = [("BG21_013", True), ("BG21_013_G", True), ("BG21_014_G", False), ("BGS_038e", True),
                 ("TB_BaconShop_HP_049", True), ("BG20_HERO_101p", True), ("BG20_HERO_101", True),
                 ("BG22_HERO_004", False), ("TB_BaconShop_HERO_25", False), ("TB_BaconShop_HERO_PH", True),
                 ("TB_BaconShop_Triples_01", True), ("BG30_MagicItem_544", True), ("BG30_MagicItem_924", False),
                 ("BG30_Trinket_1st", True), ("BG99_001", False)]
        for cid, ok in cases:
            with self.subTest(cid):
                self.assertEqual(chk.card_problem(cid, minions, truth) is None, ok)


if __name__ == "__main__":
    unittest.main()
