#!/usr/bin/env python3
"""Checks the structure of the bundled demo logs (or of any Power.log given).

Usage:  python3 tools/demo_match/check_demo_log.py [LOG ...]
        (without arguments: data/demo/Power.log and data/demo/duos/Power.log)

What it checks, line by line and at the end of every packet the game prints:
  - every line is "D HH:MM:SS.fffffff Component.Method() - text" and ends in CR LF,
    the time stamps never go back, and the first line creates the game;
  - every packet of GameState.DebugPrintPower lines is followed by the same lines
    from PowerTaskList.DebugPrintPower, in the same order;
  - BLOCK_START / BLOCK_END and SUB_SPELL_START / SUB_SPELL_END nest, and each line
    is indented for its depth (block tag lines one step deeper);
  - the game's TURN rises by exactly one each time, BOARD_VISUAL_STATE changes only in
    combat half-turns, the match ends in FINAL_GAMEOVER with the player's PLAYSTATE set;
  - an entity is created once, before any line names it;
  - no player has more than seven minions on the board or ten cards in hand, board
    positions run 1..n, and the tavern offers as many minions as the tier allows;
  - no player spends more gold than the turn gives (RESOURCES_USED <= RESOURCES);
  - every choice the game announces is sent and confirmed, with offered entities;
  - NEXT_OPPONENT_PLAYER_ID always names the PLAYER_ID of a hero in the lobby;
  - every card id is a minion of data/bg_card_data.json (or its golden copy), a card of
    data/bg_cards_truth.json, or an interface, hero power or enchantment card;
  - a fair share of the lines come from components other than the two power printers.
Exit status 0 when all holds, 1 otherwise (the first problems are printed).
"""

import json
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PREFIX = re.compile(r"D (\d\d):(\d\d):(\d\d)\.(\d{7}) ([A-Za-z]+)\.([A-Za-z]+)\(\) - (.*)")
DESCRIPTOR = re.compile(r"\[entityName=.+? id=(\d+) zone=(\w+) zonePos=(\d+) cardId=(\S*) player=(\d+)\]")
TAG_LINE = re.compile(r"tag=(\S+) value=(\S+)$")
SHOP_SIZE = {1: 3, 2: 4, 3: 4, 4: 5, 5: 5, 6: 6}
POWER = ("GameState.DebugPrintPower", "PowerTaskList.DebugPrintPower")
INTERFACE = re.compile(r"^(TB_BaconShop(?!_HERO_(?!PH))|Bacon_|BG30_Trinket_)")
HERO_POWER = re.compile(r"^(TB_BaconShop_HP_|BG\d+_HERO_\d+p)")
ENCHANTMENT = re.compile(r"(\d|p)e\d*$")
MIN_OTHER_SHARE = 0.10


def known_cards(root):
    with open(os.path.join(root, "data", "bg_card_data.json"), encoding="utf-8") as f:
        minions = {r["card_id"] for r in json.load(f) if r.get("card_id")}
    with open(os.path.join(root, "data", "bg_cards_truth.json"), encoding="utf-8") as f:
        truth = {c["card_id"] for c in json.load(f)["cards"] if c.get("card_id")}
    return minions, truth


def card_problem(cid, minions, truth):
    """Why a card id is not acceptable, or None."""
    if not cid or cid in minions or cid in truth:
        return None
    if cid.endswith("_G") and cid[:-2] in minions:
        return None
    if INTERFACE.match(cid) or HERO_POWER.match(cid) or ENCHANTMENT.search(cid):
        return None
    return f"unknown card id {cid}"


class Checker:
    def __init__(self, minions, truth):
        self.minions, self.truth = minions, truth
        self.errors = []
        self.ents = {}          # id -> {zone, pos, ctrl, type, card}
        self.open_ent = None
        self.depth = 0
        self.block_kind = []
        self.packet = []        # GameState power texts not yet echoed
        self.echo = []
        self.last_time = -1
        self.turn = 0
        self.players = {}       # player name -> tags
        self.names = {}         # PlayerID -> player name, from the game's own lines
        self.dummy = None       # PlayerID of the bartender
        self.friendly = None
        self.choices = {}       # id -> [offered ids, sent, confirmed]
        self.hero_pids = set()
        self.next_opps = []
        self.steps = []
        self.other = 0
        self.total = 0
        self.lineno = 0

    def err(self, text):
        self.errors.append(f"line {self.lineno}: {text}")

    # ---- entity model ----------------------------------------------------------------
    def create(self, eid, card, extra=None):
        if eid in self.ents:
            self.err(f"entity {eid} created twice")
        self.ents[eid] = {"zone": None, "pos": 0, "ctrl": None, "type": None, "card": card, "tags": {}}
        if extra:
            self.ents[eid].update(extra)
        problem = card_problem(card, self.minions, self.truth)
        if problem:
            self.err(problem)

    def named(self, eid):
        if eid not in self.ents:
            self.err(f"entity {eid} is named before it was created")
            return False
        return True

    def set_tag(self, eid, tag, value):
        ent = self.ents.get(eid)
        if ent is None:
            return
        ent["tags"][tag] = value
        if tag == "ZONE":
            ent["zone"] = value
        elif tag == "ZONE_POSITION":
            ent["pos"] = int(value) if value.isdigit() else 0
        elif tag == "CONTROLLER":
            ent["ctrl"] = int(value) if value.isdigit() else None
        elif tag == "CARDTYPE":
            ent["type"] = value
            if value == "MINION" and ent["card"] and ent["card"] not in self.minions \
                    and not (ent["card"].endswith("_G") and ent["card"][:-2] in self.minions):
                self.err(f"minion {ent['card']} is not in data/bg_card_data.json")
            if value == "HERO" and ent["card"] and not INTERFACE.match(ent["card"]) \
                    and ent["card"] not in self.truth:
                self.err(f"hero {ent['card']} is not in data/bg_cards_truth.json")
        elif tag == "PLAYER_ID" and ent["type"] == "HERO" and value != "0":
            self.hero_pids.add(value)
        elif tag == "NEXT_OPPONENT_PLAYER_ID":
            self.next_opps.append((self.lineno, value))

    def player_tag(self, name, tag, value):
        tags = self.players.setdefault(name, {})
        tags[tag] = value
        if tag in ("RESOURCES", "RESOURCES_USED"):
            res = int(tags.get("RESOURCES", 0))
            used = int(tags.get("RESOURCES_USED", 0))
            if used > res:
                self.err(f"{name} has spent {used} gold of {res}")
        if tag == "NEXT_OPPONENT_PLAYER_ID":
            self.next_opps.append((self.lineno, value))
        if tag == "HERO_ENTITY" and name != self.names.get(self.dummy) and self.friendly is None:
            card = self.ents.get(int(value), {}).get("card", "")
            if card and "HERO_PH" not in card:
                self.friendly = name

    # ---- one power line --------------------------------------------------------------
    def power_line(self, text):
        stripped = text.lstrip(" ")
        indent = len(text) - len(stripped)
        m = TAG_LINE.match(stripped)
        if m and indent > 0:
            expect = 4 * self.depth + (8 if isinstance(self.open_ent, tuple) else 4)
            if indent != expect:
                self.err(f"tag line indented {indent}, expected {expect}")
            target = self.open_ent
            if isinstance(target, int):
                self.set_tag(target, m.group(1), m.group(2))
            elif isinstance(target, tuple):
                self.set_tag(target[1], m.group(1), m.group(2))
                if m.group(1) == "BACON_DUMMY_PLAYER" and m.group(2) == "1":
                    self.dummy = target[2]
            elif target is None:
                self.err("tag line outside an entity block")
            return
        if stripped.startswith(("Info[", "Source = ", "Targets[")):
            for d in DESCRIPTOR.finditer(stripped):
                self.named(int(d.group(1)))
            return
        if stripped in ("BLOCK_END", "SUB_SPELL_END"):
            kind = "BLOCK" if stripped == "BLOCK_END" else "SUB_SPELL"
            if not self.block_kind or self.block_kind[-1] != kind:
                self.err(f"{stripped} without its start")
            else:
                self.block_kind.pop()
                self.depth -= 1
        expect = 4 * self.depth + (4 if stripped.startswith(("GameEntity EntityID=", "Player EntityID="))
                                   else 0)
        if indent != expect:
            self.err(f"line indented {indent}, expected {expect}: {stripped[:60]}")
        self.open_ent = None
        if stripped in ("BLOCK_END", "SUB_SPELL_END"):
            return
        if stripped.startswith(("BLOCK_START", "SUB_SPELL_START")):
            for d in DESCRIPTOR.finditer(stripped):
                self.named(int(d.group(1)))
            self.block_kind.append("BLOCK" if stripped.startswith("BLOCK_START") else "SUB_SPELL")
            self.depth += 1
            return
        if stripped == "CREATE_GAME":
            return
        m = re.match(r"GameEntity EntityID=(\d+)", stripped)
        if m:
            self.create(int(m.group(1)), "")
            self.open_ent = ("game", int(m.group(1)), "GameEntity")
            return
        m = re.match(r"Player EntityID=(\d+) PlayerID=(\d+) GameAccountId=\[hi=\d+ lo=\d+\]$", stripped)
        if m:
            self.create(int(m.group(1)), "")
            self.open_ent = ("player-tags", int(m.group(1)), int(m.group(2)))
            return
        m = re.match(r"FULL_ENTITY - Creating ID=(\d+) CardID=(\S*)$", stripped)
        if m:
            self.create(int(m.group(1)), m.group(2))
            self.open_ent = int(m.group(1))
            return
        m = re.match(r"(SHOW_ENTITY|CHANGE_ENTITY) - Updating Entity=(\[.*\]) CardID=(\S+)$", stripped)
        if m:
            d = DESCRIPTOR.match(m.group(2))
            if d and self.named(int(d.group(1))):
                eid = int(d.group(1))
                self.ents[eid]["card"] = m.group(3)
                problem = card_problem(m.group(3), self.minions, self.truth)
                if problem:
                    self.err(problem)
                self.open_ent = eid
            return
        m = re.match(r"HIDE_ENTITY - Entity=(\[.*\]) tag=ZONE value=(\w+)$", stripped)
        if m:
            d = DESCRIPTOR.match(m.group(1))
            if d:
                self.named(int(d.group(1)))
            return
        m = re.match(r"TAG_CHANGE Entity=(.+) tag=(\S+) value=(\S+)( DEF CHANGE| )$", stripped)
        if m:
            self.tag_change(m.group(1), m.group(2), m.group(3))
            return
        if stripped.startswith(("META_DATA", "TAG_CHANGE")):
            if stripped.startswith("TAG_CHANGE"):
                self.err(f"TAG_CHANGE line does not end in a blank or DEF CHANGE: {stripped[:70]}")
            return
        self.err(f"unknown power line: {stripped[:70]}")

    def tag_change(self, who, tag, value):
        d = DESCRIPTOR.fullmatch(who)
        if d:
            eid = int(d.group(1))
            if self.named(eid):
                problem = card_problem(d.group(4), self.minions, self.truth)
                if problem:
                    self.err(problem)
                self.set_tag(eid, tag, value)
            return
        if who.isdigit():
            if self.named(int(who)):
                self.set_tag(int(who), tag, value)
            return
        if who == "GameEntity":
            if tag == "TURN":
                if int(value) != self.turn + 1:
                    self.err(f"TURN goes from {self.turn} to {value}")
                self.turn = int(value)
            elif tag == "STEP":
                self.steps.append(value)
                if value == "MAIN_ACTION" and self.turn % 2 == 1:
                    self.check_shop_size()
            elif tag == "BOARD_VISUAL_STATE" and self.turn % 2 == 1:
                self.err(f"BOARD_VISUAL_STATE {value} in the recruit half-turn {self.turn}")
            return
        if " " in who:
            self.err(f"entity word with a blank: {who}")
        self.player_tag(who, tag, value)

    # ---- packet-level invariants -----------------------------------------------------
    def check_zones(self):
        boards, hands = {}, {}
        for eid, e in self.ents.items():
            if e["type"] != "MINION" and not (e["zone"] == "HAND" and e["type"] in ("SPELL", "MINION")):
                continue
            if e["zone"] == "PLAY" and e["pos"] > 0:
                boards.setdefault(e["ctrl"], []).append(e["pos"])
            elif e["zone"] == "HAND":
                hands.setdefault(e["ctrl"], []).append(e["pos"])
        for ctrl, positions in boards.items():
            if len(positions) > 7:
                self.err(f"player {ctrl} has {len(positions)} minions on the board")
            if sorted(positions) != list(range(1, len(positions) + 1)):
                self.err(f"player {ctrl} board positions are {sorted(positions)}")
        for ctrl, positions in hands.items():
            if len(positions) > 10:
                self.err(f"player {ctrl} holds {len(positions)} cards")

    def check_shop_size(self):
        if self.friendly is None or self.dummy is None:
            return
        tier = int(self.players.get(self.friendly, {}).get("PLAYER_TECH_LEVEL", 1))
        offers = sum(1 for e in self.ents.values() if e["type"] == "MINION" and e["zone"] == "PLAY"
                     and e["ctrl"] == self.dummy and e["pos"] > 0)
        if offers != SHOP_SIZE.get(tier, 7):
            self.err(f"the tier {tier} tavern offers {offers} minions")

    def end_packet(self):
        if self.packet:
            self.check_zones()

    # ---- the whole file --------------------------------------------------------------
    def run(self, raw):
        if not raw.endswith(b"\r\n"):
            self.errors.append("the file does not end with CR LF")
        chunks = raw.split(b"\r\n")
        if chunks and chunks[-1] == b"":
            chunks.pop()
        choice_re = re.compile(r"id=(\d+) Player=(\S+) TaskList=\d+ ChoiceType=(\w+) CountMin=1 CountMax=1$")
        current = {}  # the choice id named by the last header line of each choice printer
        for self.lineno, chunk in enumerate(chunks, start=1):
            if b"\r" in chunk or b"\n" in chunk:
                self.err("line end is not CR LF")
            try:
                line = chunk.decode("utf-8")
            except UnicodeDecodeError:
                self.err("line is not UTF-8")
                continue
            m = PREFIX.fullmatch(line)
            if not m:
                self.err(f"line does not have the log prefix: {line[:60]!r}")
                continue
            h, mi, s, frac, comp, method, text = m.groups()
            t = ((int(h) * 60 + int(mi)) * 60 + int(s)) * 10_000_000 + int(frac)
            if t < self.last_time:
                self.err("time stamp goes back")
            self.last_time = t
            where = f"{comp}.{method}"
            self.total += 1
            if self.lineno == 1 and not (where == POWER[0] and text == "CREATE_GAME"):
                self.err("the log does not begin with the game's CREATE_GAME")
            if where == POWER[0]:
                if self.echo:
                    self.err("GameState lines begin before the last packet was echoed")
                    self.echo = []
                self.packet.append(text)
                self.power_line(text)
                continue
            if where == POWER[1]:
                if not self.packet:
                    self.err("PowerTaskList copy without a GameState line before it")
                    continue
                if text != self.packet[0]:
                    self.err(f"PowerTaskList copy differs: {text[:60]!r}")
                self.packet.pop(0)
                continue
            self.other += 1
            if where == "PowerTaskList.DebugDump" and text.startswith("ID="):
                self.end_packet()
            elif where == "PowerTaskList.DebugDump" and text.startswith("Block End"):
                if self.packet:
                    self.err(f"{len(self.packet)} GameState lines were never echoed")
                    self.packet = []
            elif self.packet and where.startswith("GameState.") and not where.endswith("PowerList"):
                self.err(f"{where} line inside a packet that was not echoed yet")
            pm = re.fullmatch(r"PlayerID=(\d+), PlayerName=(\S+)", text)
            if where == "GameState.DebugPrintGame" and pm:
                self.names[int(pm.group(1))] = pm.group(2)
            if where == "GameState.DebugPrintEntityChoices":
                cm = choice_re.match(text)
                if cm:
                    current[where] = int(cm.group(1))
                    self.choices[current[where]] = {"offered": [], "sent": None, "confirmed": None,
                                                    "type": cm.group(3)}
                elif text.startswith("  Entities[") and where in current:
                    d = DESCRIPTOR.search(text)
                    if d and self.named(int(d.group(1))):
                        self.choices[current[where]]["offered"].append(int(d.group(1)))
                elif text.startswith("  Source="):
                    d = DESCRIPTOR.search(text)
                    if d:
                        self.named(int(d.group(1)))
            elif where == "GameState.SendChoices":
                sm = re.match(r"id=(\d+) ChoiceType=\w+$", text)
                if sm:
                    current[where] = int(sm.group(1))
                    if current[where] not in self.choices:
                        self.err(f"choice {current[where]} sent but never offered")
                elif current.get(where) in self.choices:
                    d = DESCRIPTOR.search(text)
                    if d:
                        self.choices[current[where]]["sent"] = int(d.group(1))
            elif where == "GameState.DebugPrintEntitiesChosen":
                em = re.match(r"id=(\d+) Player=\S+ EntitiesCount=1$", text)
                if em:
                    current[where] = int(em.group(1))
                elif current.get(where) in self.choices:
                    d = DESCRIPTOR.search(text)
                    if d:
                        self.choices[current[where]]["confirmed"] = int(d.group(1))
        self.finish()
        return self.errors

    def finish(self):
        if self.block_kind:
            self.errors.append(f"{len(self.block_kind)} blocks are never closed")
        for cid, c in sorted(self.choices.items()):
            if not c["offered"]:
                self.errors.append(f"choice {cid} offers nothing")
            if c["sent"] is None or c["confirmed"] is None:
                self.errors.append(f"choice {cid} is never sent and confirmed")
            elif c["sent"] not in c["offered"] or c["confirmed"] != c["sent"]:
                self.errors.append(f"choice {cid} picks an entity it did not offer")
        for lineno, value in self.next_opps:
            if value not in self.hero_pids:
                self.errors.append(f"line {lineno}: NEXT_OPPONENT_PLAYER_ID {value} is no hero's PLAYER_ID")
        if not self.steps or self.steps[-1] != "FINAL_GAMEOVER":
            self.errors.append("the match does not end in FINAL_GAMEOVER")
        state = self.players.get(self.friendly or "", {}).get("PLAYSTATE")
        if state not in ("WON", "LOST"):
            self.errors.append(f"the player's final PLAYSTATE is {state}")
        if self.total and self.other / self.total < MIN_OTHER_SHARE:
            self.errors.append(f"only {self.other} of {self.total} lines come from other components")


def check_file(path, minions=None, truth=None):
    if minions is None:
        minions, truth = known_cards(ROOT)
    with open(path, "rb") as f:
        raw = f.read()
    checker = Checker(minions, truth)
    errors = checker.run(raw)
    return errors, checker


def main(argv):
    paths = argv[1:] or [os.path.join(ROOT, "data", "demo", "Power.log"),
                         os.path.join(ROOT, "data", "demo", "duos", "Power.log")]
    minions, truth = known_cards(ROOT)
    failed = False
    for path in paths:
        errors, c = check_file(path, minions, truth)
        name = os.path.relpath(path, ROOT)
        if errors:
            failed = True
            print(f"{name}: {len(errors)} problems")
            for e in errors[:25]:
                print(f"  {e}")
        else:
            print(f"{name}: ok ({c.total} lines, {c.other} from other components, TURN 1..{c.turn}, "
                  f"{len(c.ents)} entities, {len(c.choices)} choices)")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
