#!/usr/bin/env python3
"""Writes a long Battlegrounds session log for the benchmarks, the same for the same arguments.

    make_bench_log.py OUT [--bytes N] [--seed S] [--late-entities E]

The log holds several solo games in a row, each opened by CREATE_GAME, in the game's own
Power.log line shapes: time stamps, the GameState.DebugPrintPower() lines and their
PowerTaskList.DebugPrintPower() copies, tag blocks under FULL_ENTITY / SHOW_ENTITY / GameEntity /
Player headers, TAG_CHANGE with bracketed descriptors, player names and GameEntity, nested
BLOCK_START / BLOCK_END, META_DATA, SUB_SPELL, HIDE_ENTITY, the game type and player-name lines
and the choice lines of hero picks and discovers. About half of the lines come from the game's
other components (options, task-list dumps, power processor and zone change lines), as in a real
log. The last game runs long and the file ends during its recruit phase, with about E entities
(3,000 by default) in the game, so the final snapshot is a late-game one. CRLF line ends.
"""

import argparse
import random
import sys

# Battlegrounds minions: card id, name, tier, attack, health, tribe.
MINIONS = [
    ("BG26_529", "Upbeat Frontdrake", 1, 1, 1, "DRAGON"),
    ("BG29_814", "Misfit Dragonling", 1, 2, 1, "DRAGON"),
    ("BG29_888", "Glim Guardian", 1, 1, 4, "DRAGON"),
    ("BGS_004", "Wrath Weaver", 1, 1, 4, "DEMON"),
    ("BG24_009", "Picky Eater", 1, 1, 1, "DEMON"),
    ("BG20_100", "Razorfen Geomancer", 1, 3, 1, "QUILBOAR"),
    ("BG20_301", "Sun-Bacon Relaxer", 1, 1, 2, "QUILBOAR"),
    ("BGS_061", "Scallywag", 1, 3, 1, "PIRATE"),
    ("BG26_135", "Southsea Busker", 1, 3, 1, "PIRATE"),
    ("BG25_001", "Risen Rider", 1, 2, 1, "UNDEAD"),
    ("BG28_300", "Harmless Bonehead", 1, 0, 2, "UNDEAD"),
    ("BG29_611", "Cord Puller", 1, 1, 1, "MECHANICAL"),
    ("BGS_027", "Micro Machine", 1, 1, 2, "MECHANICAL"),
    ("EX1_506", "Murloc Tidehunter", 1, 2, 1, "MURLOC"),
    ("UNG_073", "Rockpool Hunter", 1, 2, 3, "MURLOC"),
    ("CFM_315", "Alleycat", 1, 1, 1, "BEAST"),
    ("BG21_013", "Whelp Smuggler", 2, 2, 5, "DRAGON"),
    ("BGS_038", "Twilight Emissary", 2, 4, 4, "DRAGON"),
    ("BGS_115", "Sellemental", 2, 2, 2, "ELEMENTAL"),
    ("BGS_120", "Party Elemental", 2, 3, 2, "ELEMENTAL"),
    ("BGS_119", "Crackling Cyclone", 2, 4, 1, "ELEMENTAL"),
    ("BG25_008", "Eternal Knight", 2, 4, 1, "UNDEAD"),
    ("BG25_022", "Scarlet Skull", 2, 2, 1, "UNDEAD"),
    ("BG26_174", "Soul Rewinder", 2, 3, 1, "DEMON"),
    ("BG21_000", "Leapfrogger", 2, 3, 3, "BEAST"),
    ("BG23_009", "Lava Lurker", 2, 2, 5, "NAGA"),
    ("BGDUO31_201", "Gathering Stormer", 2, 5, 1, "ELEMENTAL"),
    ("EX1_531", "Scavenging Hyena", 2, 2, 2, "BEAST"),
    ("BOT_606", "Kaboom Bot", 2, 2, 2, "MECHANICAL"),
    ("BGS_071", "Deflect-o-Bot", 3, 3, 2, "MECHANICAL"),
    ("BG26_160", "Prickly Piper", 3, 5, 1, "QUILBOAR"),
    ("BGS_023", "Piloted Shredder", 3, 4, 3, "MECHANICAL"),
    ("BRM_006", "Imp Gang Boss", 3, 2, 4, "DEMON"),
    ("CFM_610", "Crystalweaver", 3, 5, 4, "INVALID"),
    ("BGS_123", "Tavern Tempest", 4, 4, 4, "ELEMENTAL"),
    ("BG23_353", "Treasure-Seeker Elise", 4, 5, 5, "INVALID"),
    ("BG21_014", "Prized Promo-Drake", 4, 5, 5, "DRAGON"),
    ("BG20_201", "Bannerboar", 4, 1, 4, "QUILBOAR"),
    ("BG25_354", "Titus Rivendare", 5, 1, 7, "INVALID"),
    ("BG_LOE_077", "Brann Bronzebeard", 5, 2, 4, "INVALID"),
    ("BGS_012", "Kangor's Apprentice", 5, 3, 6, "MECHANICAL"),
    ("BGS_020", "Primalfin Lookout", 5, 3, 2, "MURLOC"),
    ("BG24_704", "Interrogator Whitemane", 5, 5, 8, "INVALID"),
    ("BGS_018", "Goldrinn, the Great Wolf", 6, 4, 4, "BEAST"),
    ("BG_GVG_113", "Foe Reaper 4000", 6, 6, 9, "MECHANICAL"),
    ("BGS_041", "Kalecgos, Arcane Aspect", 6, 4, 12, "DRAGON"),
    ("BG21_005", "Famished Felbat", 6, 9, 5, "DEMON"),
    ("BG20_303", "Charlga", 6, 4, 4, "QUILBOAR"),
    ("BG25_009", "Eternal Summoner", 6, 8, 1, "UNDEAD"),
]
TOKENS = [
    ("BGS_061t", "Sky Pirate", 1, 1, 1, "PIRATE"),
    ("BOT_312t", "Microbot", 1, 1, 1, "MECHANICAL"),
    ("CFM_315t", "Tabbycat", 1, 1, 1, "BEAST"),
    ("CFM_316t", "Rat", 1, 1, 1, "BEAST"),
    ("EX1_506a", "Murloc Scout", 1, 1, 1, "MURLOC"),
]
HEROES = [
    ("TB_BaconShop_HERO_01", "Edwin VanCleef"),
    ("TB_BaconShop_HERO_12", "The Rat King"),
    ("TB_BaconShop_HERO_14", "Queen Wagtoggle"),
    ("TB_BaconShop_HERO_15", "George the Fallen"),
    ("TB_BaconShop_HERO_16", "A. F. Kay"),
    ("TB_BaconShop_HERO_21", "The Great Akazamzarak"),
    ("TB_BaconShop_HERO_22", "The Lich King"),
    ("TB_BaconShop_HERO_23", "Shudderwock"),
    ("TB_BaconShop_HERO_25", "Lich Baz'hial"),
    ("TB_BaconShop_HERO_27", "Sindragosa"),
    ("TB_BaconShop_HERO_28", "Infinite Toki"),
    ("TB_BaconShop_HERO_35", "Yogg-Saron, Hope's End"),
    ("TB_BaconShop_HERO_37", "Lord Jaraxxus"),
    ("TB_BaconShop_HERO_40", "Sir Finley Mrrgglton"),
    ("TB_BaconShop_HERO_41", "Reno Jackson"),
    ("TB_BaconShop_HERO_42", "Elise Starseeker"),
    ("TB_BaconShop_HERO_43", "Dinotamer Brann"),
    ("TB_BaconShop_HERO_90", "Silas Darkmoon"),
    ("BG20_HERO_101", "Xyrella"),
    ("BG22_HERO_004", "Varden Dawngrasp"),
    ("BG22_HERO_201", "Ambassador Faelin"),
    ("BG23_HERO_304", "Lady Vashj"),
    ("BG23_HERO_306", "Sylvanas Windrunner"),
    ("BG20_HERO_101_SKIN_A", "Festival Xyrella"),
]
TRINKETS = [
    ("BG30_MagicItem_544", "Nomi Sticker"),
    ("BG30_MagicItem_924", "Booty Bay Brew"),
    ("BG30_MagicItem_943", "Surveyor Portrait"),
    ("BG30_MagicItem_868", "Rewinder Portrait"),
]
ENCHANT_NAMES = ["Empowered", "Blessed", "Well Fed", "Strength of the Pack", "Soul Juice",
                 "Blood Gem", "Elemental Fury", "Inspired", "Spicy", "Magnetized"]
FRIENDLY_NAMES = ["Kestrel#2417", "Marwen#1188", "Dobrynja#20931", "Lumi#7342", "Okonkwo#5519",
                  "Tessaly#908"]
BARTENDER_NAMES = ["Feldwebel", "Zyanya", "黑曜石の旅人", "Brókur", "Þórhildur", "Vânătorul"]
GAME_SEEDS_PER_SESSION = 1000

TRIBE_TAG = {
    "BEAST": "BACON_SUBSET_BEAST", "DEMON": "BACON_SUBSET_DEMON", "DRAGON": "BACON_SUBSET_DRAGON",
    "ELEMENTAL": "BACON_SUBSET_ELEMENTALS", "MECHANICAL": "BACON_SUBSET_MECH",
    "MURLOC": "BACON_SUBSET_MURLOC", "NAGA": "BACON_SUBSET_NAGA", "PIRATE": "BACON_SUBSET_PIRATE",
    "QUILBOAR": "BACON_SUBSET_QUILLBOAR", "UNDEAD": "BACON_SUBSET_UNDEAD",
}
SHOP_SIZE = {1: 3, 2: 4, 3: 4, 4: 5, 5: 5, 6: 6}
TIER_UP_COST = {1: 5, 2: 7, 3: 8, 4: 9, 5: 10}
GOLDEN_SUFFIX = "_G"
TICKS_PER_SECOND = 10_000_000  # the time stamps' 100 ns steps
DAY = 24 * 3600 * TICKS_PER_SECOND


class Out:
    """The log file: counts lines and bytes, and by which printer they were written."""

    def __init__(self, fh):
        self.fh = fh
        self.buf = []
        self.bytes = 0
        self.lines = 0
        self.power_lines = 0
        self.pending = 0

    def write(self, text, lines, power):
        self.buf.append(text)
        self.lines += lines
        self.power_lines += power
        self.pending += len(text)
        if self.pending > 1 << 20:
            self.flush()

    def flush(self):
        data = "".join(self.buf).encode("utf-8")
        if self.fh is not None:
            self.fh.write(data)
        self.bytes += len(data)
        self.buf = []
        self.pending = 0

    def size(self):
        # Characters, not bytes, for the unflushed part: close enough for a budget.
        return self.bytes + self.pending


class Ent:
    __slots__ = ("id", "cid", "name", "zone", "pos", "ctrl", "ctype", "known", "atk", "hp",
                 "dmg", "tier", "race", "golden", "pid", "enchants")

    def __init__(self, eid, cid, name, zone, ctrl, ctype, pos=0):
        self.id, self.cid, self.name, self.zone, self.ctrl, self.ctype = (
            eid, cid, name, zone, ctrl, ctype)
        self.pos = pos
        self.known = True
        self.atk = self.hp = self.dmg = self.tier = 0
        self.race = "INVALID"
        self.golden = False
        self.pid = 0
        self.enchants = []  # the enchantments attached to it, which follow it between zones

    def desc(self):
        name = self.name if self.known else "UNKNOWN ENTITY [cardType=%s]" % self.ctype
        cid = self.cid if self.known or self.ctype != "INVALID" else ""
        return "[entityName=%s id=%d zone=%s zonePos=%d cardId=%s player=%d]" % (
            name, self.id, self.zone, self.pos, cid, self.ctrl)


class TaskList:
    """One batch of power lines; written once by GameState and once more as the PowerTaskList
    copy, followed by the other components' lines about the same batch."""

    def __init__(self, game, source=None):
        self.g = game
        self.lines = []
        self.depth = 0
        self.powers = []  # (kind, entity, tag, value, old zone, old position): zone changes
        self.source = source

    def put(self, body, extra=0):
        self.lines.append(" " * (4 * self.depth + extra) + body)

    def block(self, btype, who, effect="", index=0, target=0, trigger=None):
        who_s = who.desc() if isinstance(who, Ent) else who
        s = "BLOCK_START BlockType=%s Entity=%s EffectCardId=%s EffectIndex=%d Target=%d SubOption=-1 " % (
            btype, who_s, effect, index, target)
        if trigger is not None:
            s += "TriggerKeyword=%s" % trigger
        self.put(s)
        self.depth += 1
        if self.source is None:
            self.source = who_s

    def end(self):
        self.depth -= 1
        self.put("BLOCK_END")

    def full(self, e, tags, hidden=False):
        self.put("FULL_ENTITY - Creating ID=%d CardID=%s" % (e.id, "" if hidden else e.cid))
        self.powers.append(("FULL_ENTITY", e, None, len(tags), "INVALID", 0))
        for k, v in tags:
            self.put("tag=%s value=%s" % (k, v), 4)

    def show(self, e, tags):
        self.put("SHOW_ENTITY - Updating Entity=%s CardID=%s" % (e.desc(), e.cid))
        self.powers.append(("SHOW_ENTITY", e, None, len(tags), e.zone, e.pos))
        e.known = True
        for k, v in tags:
            self.put("tag=%s value=%s" % (k, v), 4)

    def hide(self, e, zone):
        self.put("HIDE_ENTITY - Entity=%s tag=ZONE value=%s" % (e.desc(), zone))
        self.powers.append(("HIDE_ENTITY", e, "ZONE", zone, e.zone, e.pos))

    def tag(self, e, k, v):
        self.put("TAG_CHANGE Entity=%s tag=%s value=%s " % (e.desc(), k, v))
        self.powers.append(("TAG_CHANGE", e, k, v, e.zone, e.pos))
        if k == "ZONE":
            e.zone = v
            for a in e.enchants:
                if a.zone != v:
                    self.tag(a, "ZONE", v)
        elif k == "ZONE_POSITION":
            e.pos = int(v)
        elif k == "CONTROLLER":
            e.ctrl = int(v)

    def gtag(self, k, v):
        self.put("TAG_CHANGE Entity=GameEntity tag=%s value=%s " % (k, v))

    def ptag(self, name, k, v):
        self.put("TAG_CHANGE Entity=%s tag=%s value=%s " % (name, k, v))

    def meta(self, meta, data, ents):
        self.put("META_DATA - Meta=%s Data=%d InfoCount=%d" % (meta, data, len(ents)))
        for i, e in enumerate(ents):
            self.put("Info[%d] = %s" % (i, e.desc()), 12)

    def sub_spell(self, guid, source, targets):
        self.put("SUB_SPELL_START - SpellPrefabGUID=%s Source=%d TargetCount=%d" % (
            guid, source.id, len(targets)))
        self.depth += 1
        self.put("Source = %s" % source.desc())
        for i, t in enumerate(targets):
            self.put("Targets[%d] = %s" % (i, t.desc()))
        self.depth -= 1
        self.put("SUB_SPELL_END")


class Game:
    def __init__(self, out, rng, clock, friendly, bartender, late, late_entities, budget,
                 other_share):
        self.out = out
        self.other_share = other_share
        self.rng = rng
        self.clock = clock
        self.friendly = friendly
        self.bartender = bartender
        self.late = late
        self.late_entities = late_entities
        self.budget = budget  # stop at a turn's end once the file reaches this size
        self.task_list_id = 0
        self.option_id = 0
        self.choice_id = 0
        self.zone_change_id = 0
        self.ents = {}
        self.game_entity = rng.choice([1, 4, 19])
        self.next_id = self.game_entity + 3
        self.fpid = rng.randint(1, 8)            # the friendly PlayerID
        self.bpid = self.fpid + 8                # the bartender's dummy player
        self.opponents = [p for p in range(1, 9) if p != self.fpid]
        self.tier = 1
        self.last_tier_up = 0
        self.board = []
        self.hand = []
        self.offers = []
        self.buttons = {}
        self.lobby = {}       # player id -> lobby hero entity
        self.alive = set(self.opponents)
        self.opp_tier = {p: 1 for p in self.opponents}
        self.opp_dmg = {p: 0 for p in self.opponents}
        self.opp_armor = {p: rng.randint(0, 10) for p in self.opponents}
        self.acting = False
        self.turn = 0
        self.hero_power_used = False
        self.hero = None
        self.hero_power = None
        self.bob = None
        self.enchant_player = None
        self.health = 30
        self.armor = rng.randint(0, 10)
        # How much stronger the lobby is than the friendly player: short games and long ones.
        self.handicap = 0 if late else rng.randint(2, 8)

    # ---- low level -------------------------------------------------------------------------

    def now(self, ms_lo=1, ms_hi=40):
        self.clock[0] = (self.clock[0] + self.rng.randint(ms_lo, ms_hi) * 10_000
                         + self.rng.randint(0, 9999)) % DAY
        t = self.clock[0]
        s, frac = divmod(t, TICKS_PER_SECOND)
        h, rem = divmod(s, 3600)
        m, s = divmod(rem, 60)
        return "D %02d:%02d:%02d.%07d " % (h, m, s, frac)

    def other(self, printer, bodies, ts=None):
        ts = ts or self.now()
        self.out.write("".join("%s%s - %s\r\n" % (ts, printer, b) for b in bodies),
                       len(bodies), 0)

    def new(self, cid, name, zone, ctrl, ctype="MINION", pos=0):
        e = Ent(self.next_id, cid, name, zone, ctrl, ctype, pos)
        self.next_id += 1
        self.ents[e.id] = e
        return e

    def done(self):
        return self.entity_count() >= self.late_entities or self.out.size() >= self.budget

    def entity_count(self):
        return self.next_id - self.game_entity

    def flush(self, tl):
        """Writes a task list the way the game does: the GameState lines as they arrive, then the
        task list's dump, its PowerTaskList copy and the processing of its zone changes."""
        if not tl.lines:
            return
        self.task_list_id += 1
        tid = self.task_list_id
        n = len(tl.lines)
        ts = self.now()
        text = "".join("%sGameState.DebugPrintPower() - %s\r\n" % (ts, b) for b in tl.lines)
        self.out.write("%sGameState.DebugPrintPowerList() - Count=%d\r\n" % (ts, n), 1, 0)
        self.out.write(text, n, n)
        ts = self.now(0, 3)
        self.other("PowerTaskList.DebugDump()", [
            "ID=%d ParentID=0 PreviousID=%d TaskCount=%d" % (tid, tid - 1 if tid > 1 else 0, n),
            "Block Start=%s" % (tl.source or "(null)")], ts)
        text = "".join("%sPowerTaskList.DebugPrintPower() - %s\r\n" % (ts, b) for b in tl.lines)
        self.out.write(text, n, n)
        self.other("PowerTaskList.DebugDump()", ["Block End=%s" % ("(null)" if tl.depth == 0
                                                                   else tl.source)], ts)
        bodies = ["m_currentTaskList=%d" % tid]
        self.other("PowerProcessor.PrepareHistoryForCurrentTaskList()", bodies, ts)
        if tl.source and tl.source.startswith("[") and self.rng.random() < 0.5:
            self.other("PowerProcessor.DoTaskListForCard()", [
                "unhandled BlockType TRIGGER for sourceEntity %s" % tl.source], ts)
        if tl.powers:
            # The zone change list walks every task of the batch; only zone moves name zones.
            self.zone_change_id += 1
            z = self.zone_change_id
            rows = ["id=%d local=False [id=%d local=False]" % (z, z)]
            for i, (kind, e, k, v, old_zone, old_pos) in enumerate(tl.powers):
                ref = "[id=%d cardId=%s name=%s]" % (e.id, e.cid, e.name)
                if kind == "TAG_CHANGE" or kind == "HIDE_ENTITY":
                    power = "type=%s entity=%s tag=%s value=%s " % (kind, ref, k, v)
                else:
                    power = "type=%s entity=%s tags=%d" % (kind, ref, v)
                moved = k == "ZONE" or kind == "FULL_ENTITY"
                src, dst = (old_zone, e.zone) if moved else ("INVALID", "INVALID")
                rows.append(
                    "processing index=%d change=powerTask=[power=[%s] complete=False] entity=%s "
                    "srcZoneTag=%s srcPos=%s dstZoneTag=%s dstPos=%s" % (
                        i, power, e.desc(), src, (old_pos or "") if moved else "", dst,
                        (e.pos or "") if moved else ""))
                if moved and dst in ("PLAY", "HAND") and self.rng.random() < 0.5:
                    rows.append("START waiting for zone %s" % dst)
                    rows.append("END waiting for zone %s" % dst)
            rows.append("id=%d local=False [id=%d local=False] complete" % (z, z))
            self.other("ZoneChangeList.ProcessChanges()", rows, ts)
            self.other("ZoneChangeList.UpdateDirtyZones()", [
                "m_dirtyZones.Count=%d" % min(len(tl.powers), 4)], ts)
        self.other("PowerProcessor.EndCurrentTaskList()", bodies, ts)
        if self.acting:
            self.options()  # the game offers fresh options after each batch of the turn
            # ... and sends them again while the player thinks; those re-sends keep the other
            # components' share of the lines near the wanted one.
            out = self.out
            while out.lines - out.power_lines < self.other_share * out.lines:
                self.options()

    def options(self):
        """The options the game offers while the friendly player acts."""
        self.option_id += 1
        rows = ["id=%d" % self.option_id,
                "  option 0 type=END_TURN mainEntity= error=NONE errorParam="]
        i = 1

        def opt(kind, e, targets=()):
            nonlocal i
            rows.append("  option %d type=%s mainEntity=%s error=NONE errorParam=" % (
                i, kind, e.desc()))
            for j, t in enumerate(targets):
                rows.append("    target %d entity=%s error=NONE errorParam=" % (j, t.desc()))
            i += 1

        for e in self.offers:
            opt("POWER", e)
        for e in self.hand:
            opt("POWER", e, self.board if e.ctype == "MINION" else ())
        for e in self.board:
            opt("POWER", e, [self.buttons["sell"]] if "sell" in self.buttons else ())
        for k in ("reroll", "freeze", "techup"):
            if k in self.buttons:
                opt("POWER", self.buttons[k])
        if self.hero_power is not None:
            opt("POWER", self.hero_power, self.board if self.rng.random() < 0.5 else ())
        self.other("GameState.DebugPrintOptions()", rows)

    def send_option(self, index, target=0, position=0):
        self.other("GameState.SendOption()", [
            "selectedOption=%d selectedSubOption=-1 selectedTarget=%d selectedPosition=%d" % (
                index, target, position)], self.now(200, 2500))

    # ---- entity tag sets -------------------------------------------------------------------

    def minion_tags(self, e, zone, ctrl, pos, creator):
        tags = [("CONTROLLER", ctrl), ("CARDTYPE", "MINION"), ("ATK", e.atk), ("HEALTH", e.hp),
                ("ZONE", zone), ("ENTITY_ID", e.id)]
        if pos:
            tags.append(("ZONE_POSITION", pos))
        tags += [("CREATOR", creator), ("TECH_LEVEL", e.tier), ("COST", 3), ("CARDRACE", e.race),
                 ("IS_BACON_POOL_MINION", 1), ("BACON_TRIPLE_UPGRADE_MINION_ID", 70000 + e.id % 997)]
        if e.race in TRIBE_TAG:
            tags.append((TRIBE_TAG[e.race], 1))
        r = self.rng.random()
        if r < 0.15:
            tags.append(("TAUNT", 1))
        elif r < 0.25:
            tags.append(("DIVINE_SHIELD", 1))
        elif r < 0.32:
            tags.append(("REBORN", 1))
        elif r < 0.38:
            tags.append(("VENOMOUS", 1))
        if e.golden:
            tags.append(("PREMIUM", 1))
        tags.append(("SPAWN_TIME_COUNT", 1))
        return tags

    def make_minion(self, card, zone, ctrl, pos, creator, golden=False):
        cid, name, tier, atk, hp, race = card
        e = self.new(cid + (GOLDEN_SUFFIX if golden else ""), name, zone, ctrl, "MINION", pos)
        e.tier, e.race, e.golden = tier, race, golden
        e.atk, e.hp = (atk * 2, hp * 2) if golden else (atk, hp)
        return e

    def enchant(self, tl, target, creator):
        """An enchantment on `target` that raises its stats; some are first created hidden."""
        cid = target.cid.replace(GOLDEN_SUFFIX, "") + "e"
        e = self.new(cid, self.rng.choice(ENCHANT_NAMES), "SETASIDE", target.ctrl, "ENCHANTMENT")
        tags = [("CONTROLLER", target.ctrl), ("CARDTYPE", "ENCHANTMENT"), ("ATTACHED", target.id),
                ("ZONE", "SETASIDE"), ("ENTITY_ID", e.id), ("CREATOR", creator.id),
                ("CREATOR_DBID", 57980)]
        if self.rng.random() < 0.3:
            e.known = False
            e.ctype = "INVALID"
            tl.full(e, [("ZONE", "SETASIDE"), ("CONTROLLER", target.ctrl), ("ENTITY_ID", e.id)],
                    hidden=True)
            e.ctype = "INVALID"
            tl.show(e, tags)
            e.ctype = "ENCHANTMENT"
        else:
            tl.full(e, tags)
        tl.tag(e, "ZONE", target.zone)
        target.enchants.append(e)
        da, dh = self.rng.choice((1, 1, 1, 2, 2, 3)), self.rng.choice((1, 1, 2, 2, 3))
        target.atk += da
        target.hp += dh
        tl.tag(target, "ATK", target.atk)
        tl.tag(target, "HEALTH", target.hp)
        return e

    # ---- the match -------------------------------------------------------------------------

    def create_game(self):
        g = self
        tl = TaskList(g)
        tl.put("CREATE_GAME")
        tl.depth = 1
        ge, fp, bp = g.game_entity, g.game_entity + 1, g.game_entity + 2
        tl.put("GameEntity EntityID=%d" % ge)
        for k, v in [("CARDTYPE", "GAME"), ("ZONE", "PLAY"), ("ENTITY_ID", ge), ("937", 3459),
                     ("END_TURN_BUTTON_ALTERNATIVE_APPEARANCE", 3), ("COIN_MANA_GEM", 1),
                     ("TECH_LEVEL_MANA_GEM", 1), ("DISABLE_TURN_INDICATORS", 1),
                     ("SUPPRESS_ALL_SUMMON_VO", 1), ("ALWAYS_USE_FAST_ACTOR_TRIGGERS", 1),
                     ("1488", 1), ("ALLOW_GAME_SPEEDUP", 1)]:
            tl.put("tag=%s value=%s" % (k, v), 4)
        ph = g.new("TB_BaconShop_HERO_PH", "Placeholder Hero", "PLAY", g.fpid, "HERO")
        g.bob = g.new("TB_BaconShopBob", "Bob's Tavern", "PLAY", g.bpid, "HERO")
        tl.put("Player EntityID=%d PlayerID=%d GameAccountId=[hi=144115193835963207 lo=%d]" % (
            fp, g.fpid, g.rng.randint(10_000_000, 99_999_999)))
        for k, v in [("CONTROLLER", g.fpid), ("CARDTYPE", "PLAYER"), ("PLAYER_ID", g.fpid),
                     ("HERO_ENTITY", ph.id), ("MAXHANDSIZE", 10), ("STARTHANDSIZE", 4),
                     ("TEAM_ID", g.fpid), ("ZONE", "PLAY"), ("ENTITY_ID", fp), ("CANT_DRAW", 1),
                     ("NEXT_OPPONENT_PLAYER_ID", g.rng.choice(g.opponents)),
                     ("PLAYER_TECH_LEVEL", 1), ("1492", 6), ("BACON_MAX_PLAYER_TECH_LEVEL", 6)]:
            tl.put("tag=%s value=%s" % (k, v), 4)
        tl.put("Player EntityID=%d PlayerID=%d GameAccountId=[hi=0 lo=0]" % (bp, g.bpid))
        for k, v in [("CONTROLLER", g.bpid), ("CARDTYPE", "PLAYER"), ("PLAYER_ID", g.bpid),
                     ("HERO_ENTITY", g.bob.id), ("MAXHANDSIZE", 10), ("TEAM_ID", g.bpid),
                     ("ZONE", "PLAY"), ("ENTITY_ID", bp), ("MAXRESOURCES", 10), ("CANT_DRAW", 1),
                     ("BACON_DUMMY_PLAYER", 1)]:
            tl.put("tag=%s value=%s" % (k, v), 4)
        tl.depth = 0
        tl.full(ph, [("CONTROLLER", g.fpid), ("CARDTYPE", "HERO"), ("HEALTH", 30),
                     ("ZONE", "PLAY"), ("ENTITY_ID", ph.id), ("HIDE_WATERMARK", 1)])
        tl.full(g.bob, [("CONTROLLER", g.bpid), ("CARDTYPE", "HERO"), ("HEALTH", 40),
                        ("ZONE", "PLAY"), ("ENTITY_ID", g.bob.id), ("HIDE_WATERMARK", 1)])
        g.enchant_player = g.new("TB_BaconShop_8P_PlayerE", "BaconShop8PlayerEnchant", "PLAY",
                                 g.fpid, "ENCHANTMENT")
        tl.full(g.enchant_player, [("CONTROLLER", g.fpid), ("CARDTYPE", "ENCHANTMENT"),
                                   ("ATTACHED", fp), ("ZONE", "PLAY"),
                                   ("ENTITY_ID", g.enchant_player.id)])
        check = g.new("TB_BaconShop_3ofKindChecke", "3ofKindCheckPlayerEnchant", "PLAY", g.fpid,
                      "ENCHANTMENT")
        tl.full(check, [("CONTROLLER", g.fpid), ("CARDTYPE", "ENCHANTMENT"), ("ATTACHED", fp),
                        ("ZONE", "PLAY"), ("ENTITY_ID", check.id)])
        tl.gtag("STATE", "RUNNING")
        tl.ptag(g.friendly, "PLAYSTATE", "PLAYING")
        tl.ptag(g.bartender, "PLAYSTATE", "PLAYING")
        g.flush(tl)
        ts = g.now()
        g.other("GameState.DebugPrintGame()", [
            "GameType=GT_BATTLEGROUNDS", "FormatType=FT_WILD", "ScenarioID=3459",
            "PlayerID=%d, PlayerName=%s" % (g.fpid, g.friendly),
            "PlayerID=%d, PlayerName=%s" % (g.bpid, g.bartender)], ts)

    def pick_hero(self):
        g = self
        choices = g.rng.sample(HEROES, 4)
        tl = TaskList(g)
        tl.ptag(g.friendly, "MULLIGAN_STATE", "INPUT")
        offered = []
        for i, (cid, name) in enumerate(choices):
            e = g.new(cid, name, "HAND", g.fpid, "HERO", i + 1)
            tl.full(e, [("CONTROLLER", g.fpid), ("CARDTYPE", "HERO"), ("HEALTH", 30),
                        ("ZONE", "HAND"), ("ENTITY_ID", e.id), ("ZONE_POSITION", i + 1),
                        ("BACON_HERO_CAN_BE_DRAFTED", 1), ("HERO_POWER", 58000 + i)])
            offered.append(e)
        g.flush(tl)
        g.choice_id += 1
        cid_ = g.choice_id
        rows = ["id=%d Player=%s TaskList=%d ChoiceType=MULLIGAN CountMin=1 CountMax=1" % (
            cid_, g.friendly, g.task_list_id), "  Source=GameEntity"]
        rows += ["  Entities[%d]=%s" % (i, e.desc()) for i, e in enumerate(offered)]
        g.other("GameState.DebugPrintEntityChoices()", rows)
        g.other("ChoiceCardMgr.WaitThenShowChoices()", ["id=%d BEGIN" % cid_, "id=%d END WAIT" % cid_])
        hero = g.rng.choice(offered)
        g.other("GameState.SendChoices()", ["id=%d ChoiceType=MULLIGAN" % cid_,
                                            "  m_chosenEntities[0]=%s" % hero.desc()],
                g.now(3000, 12000))
        g.other("GameState.DebugPrintEntitiesChosen()", [
            "id=%d Player=%s EntitiesCount=1" % (cid_, g.friendly), "  Entities[0]=%s" % hero.desc()])
        tl = TaskList(g)
        tl.ptag(g.friendly, "MULLIGAN_STATE", "DEALING")
        tl.block("TRIGGER", "GameEntity", index=-1, trigger=0)
        tl.ptag(g.friendly, "HERO_ENTITY", hero.id)
        tl.ptag(g.friendly, "MULLIGAN_STATE", "WAITING")
        for e in offered:
            if e is not hero:
                tl.tag(e, "ZONE", "SETASIDE")
                tl.tag(e, "ZONE_POSITION", 0)
        tl.tag(hero, "ZONE", "PLAY")
        tl.tag(hero, "ZONE_POSITION", 0)
        tl.tag(hero, "PLAYER_ID", g.fpid)
        tl.tag(hero, "PLAYER_TECH_LEVEL", 1)
        tl.tag(hero, "ARMOR", g.armor)
        g.hero = hero
        hp = g.new(hero.cid.replace("_SKIN_A", "") + "p", "Hero Power", "PLAY", g.fpid, "HERO_POWER")
        tl.full(hp, [("CONTROLLER", g.fpid), ("CARDTYPE", "HERO_POWER"), ("ZONE", "PLAY"),
                     ("ENTITY_ID", hp.id), ("COST", 1), ("CREATOR", hero.id)])
        g.hero_power = hp
        tl.end()
        # The other seven players are known only through their heroes.
        tl.block("TRIGGER", g.enchant_player, index=-1, trigger=0)
        names = [h for h in HEROES if h[0] not in {c[0] for c in choices}]
        for place, pid in enumerate(g.opponents, start=1):
            cid, name = g.rng.choice(names)
            e = g.new(cid, name, "SETASIDE", g.fpid, "HERO")
            e.pid = pid
            tl.full(e, [("CONTROLLER", g.fpid), ("CARDTYPE", "HERO"), ("PLAYER_ID", pid),
                        ("HEALTH", 30), ("ZONE", "SETASIDE"), ("ENTITY_ID", e.id),
                        ("ARMOR", g.opp_armor[pid]), ("HERO_POWER", 70957),
                        ("PLAYER_TECH_LEVEL", 1), ("BACON_HERO_CAN_BE_DRAFTED", 1),
                        ("BACON_MAX_PLAYER_TECH_LEVEL", 6), ("PLAYER_LEADERBOARD_PLACE", place + 1)])
            g.lobby[pid] = e
        tl.tag(hero, "PLAYER_LEADERBOARD_PLACE", 1)
        tl.end()
        tl.ptag(g.friendly, "MULLIGAN_STATE", "DONE")
        g.flush(tl)

    def new_buttons(self, tl):
        g = self
        for e in list(g.buttons.values()):
            tl.tag(e, "ZONE", "REMOVEDFROMGAME")
            tl.tag(e, "BACON_ACTION_CARD", 0)
        g.buttons = {}
        specs = [("reroll", "TB_BaconShop_8p_Reroll_Button", "Refresh"),
                 ("freeze", "TB_BaconShopLockAll_Button", "Freeze"),
                 ("buy", "TB_BaconShop_DragBuy", "Drag To Buy"),
                 ("sell", "TB_BaconShop_DragSell", "Drag To Sell")]
        if g.tier < 6:
            specs.append(("techup", "TB_BaconShopTechUp0%d_Button" % (g.tier + 1),
                          "Tavern Tier %d" % (g.tier + 1)))
        for key, cid, name in specs:
            e = g.new(cid, name, "PLAY", g.fpid, "BATTLEGROUND_SPELL" if key != "buy" else "SPELL")
            tl.full(e, [("CONTROLLER", g.fpid), ("CARDTYPE", "SPELL"), ("ZONE", "PLAY"),
                        ("ENTITY_ID", e.id), ("BACON_ACTION_CARD", 1), ("COST", 1),
                        ("GAME_MODE_BUTTON_SLOT", len(g.buttons) + 1), ("HAS_ACTIVATE_POWER", 1)])
            g.buttons[key] = e

    def remove_offers(self, tl):
        """Offers leave the tavern with the game's reset of their tags."""
        for e in self.offers:
            tl.tag(e, "ZONE_POSITION", 0)
            tl.tag(e, "ZONE", "REMOVEDFROMGAME")
            for k in ("COST", "IS_BACON_POOL_MINION"):
                tl.tag(e, k, 0)
        self.offers = []

    def fill_shop(self, tl):
        g = self
        pool = [c for c in MINIONS if c[2] <= g.tier]
        for pos in range(1, SHOP_SIZE[g.tier] + 1):
            e = g.make_minion(g.rng.choice(pool), "PLAY", g.bpid, pos, g.bob.id)
            tl.full(e, g.minion_tags(e, "PLAY", g.bpid, pos, g.bob.id))
            g.offers.append(e)

    def renumber(self, tl, ents):
        for i, e in enumerate(ents, start=1):
            if e.pos != i:
                tl.tag(e, "ZONE_POSITION", i)

    def recruit(self, turn):
        g = self
        gt = 2 * turn - 1
        tl = TaskList(g)
        tl.block("TRIGGER", "GameEntity", index=-1, trigger=0)
        tl.gtag("TURN", gt)
        tl.ptag(g.friendly, "TURN", turn)
        tl.gtag("NEXT_STEP", "MAIN_READY")
        tl.end()
        tl.gtag("STEP", "MAIN_READY")
        g.flush(tl)
        # Ten gold at most, and later on some more from the board's gold makers.
        gold = min(10, turn + 2) + g.rng.randint(0, turn // 3)
        tl = TaskList(g)
        tl.block("TRIGGER", g.enchant_player, index=-1, trigger=0)
        tl.gtag("NEXT_STEP", "MAIN_START_TRIGGERS")
        tl.ptag(g.friendly, "RESOURCES", gold)
        tl.ptag(g.friendly, "RESOURCES_USED", 0)
        g.new_buttons(tl)
        g.remove_offers(tl)
        g.fill_shop(tl)
        tl.end()
        tl.gtag("STEP", "MAIN_START")
        tl.gtag("STEP", "MAIN_ACTION")
        g.flush(tl)
        if turn in (6, 9):
            g.trinket_offer()
        used = 0
        g.acting = True
        g.options()
        for _ in range(40):
            left = gold - used
            up_cost = max(0, TIER_UP_COST.get(g.tier, 99) - (turn - g.last_tier_up))
            tl = TaskList(g)
            reward = next((e for e in g.hand if e.cid.startswith("TB_BaconShop_Triples")), None)
            r = g.rng.random()
            if reward is not None and len(g.hand) < 10:
                g.send_option(1)
                g.play_reward(reward)
                continue
            if g.tier < 6 and left >= up_cost and (turn >= 2 * g.tier or r < 0.25):
                g.send_option(len(g.offers) + 3)
                used += up_cost
                g.tier_up(tl, turn, used)
            elif len(g.board) >= 2 and r < 0.25:
                g.move(tl)
            elif left >= 2 and r < 0.35 and not g.hero_power_used:
                g.send_option(len(g.offers) + len(g.hand) + len(g.board) + 4, g.board[0].id
                              if g.board else 0)
                used += 2
                g.use_hero_power(tl, used)
            elif left >= 3 and g.offers and len(g.hand) < 10:
                offer = g.rng.choice(g.offers)
                g.send_option(1 + g.offers.index(offer), offer.id)
                used += 3
                g.buy(tl, offer, used)
                g.flush(tl)
                tl = TaskList(g)
                if len(g.board) >= 7:
                    g.sell(tl, min(g.board, key=lambda e: e.atk + e.hp))
                    used -= 1
                    g.flush(tl)
                    tl = TaskList(g)
                minion = g.hand[-1]
                if minion.ctype == "MINION":
                    g.send_option(len(g.offers) + len(g.hand), 0, len(g.board) + 1)
                    g.play(tl, minion)
            elif left >= 1 and r < 0.9:
                g.send_option(len(g.offers) + len(g.hand) + len(g.board) + 1)
                used += 1
                g.roll(tl, used)
            else:
                break
            g.flush(tl)
        g.acting = False
        g.hero_power_used = False
        if g.late and g.done():
            return None  # the file ends while the player is still shopping
        # End of turn: triggers that grow the board, then the next opponent.
        tl = TaskList(g)
        g.send_option(0)
        tl.gtag("STEP", "MAIN_END")
        for e in g.board:
            if g.rng.random() < 0.5 + 0.04 * turn:
                tl.block("TRIGGER", e, index=-1, trigger="TRIGGER_VISUAL")
                for _ in range(g.rng.randint(1, 2 + turn // 2)):
                    g.enchant(tl, g.rng.choice(g.board), e)
                tl.end()
        alive = sorted(g.alive)
        nxt = g.rng.choice(alive) if alive else g.opponents[0]
        tl.ptag(g.friendly, "NEXT_OPPONENT_PLAYER_ID", nxt)
        tl.tag(g.hero, "NEXT_OPPONENT_PLAYER_ID", nxt)
        g.flush(tl)
        return nxt

    def trinket_offer(self):
        g = self
        tl = TaskList(g)
        tl.block("TRIGGER", g.enchant_player, index=-1, trigger=0)
        offered = []
        for cid, name in g.rng.sample(TRINKETS, 2):
            e = g.new(cid, name, "SETASIDE", g.fpid, "BATTLEGROUND_TRINKET")
            e.known = False
            tl.full(e, [("ZONE", "SETASIDE"), ("CONTROLLER", g.fpid), ("ENTITY_ID", e.id)],
                    hidden=True)
            e.ctype = "INVALID"
            tl.show(e, [("CONTROLLER", g.fpid), ("CARDTYPE", "BATTLEGROUND_TRINKET"),
                        ("ZONE", "SETASIDE"), ("ENTITY_ID", e.id), ("SPELL_SCHOOL", 11),
                        ("BACON_IS_MAGIC_ITEM_DISCOVER", 1)])
            e.ctype = "BATTLEGROUND_TRINKET"
            offered.append(e)
        tl.end()
        g.flush(tl)
        chosen = g.choose(offered, "GENERAL", g.enchant_player)
        tl = TaskList(g)
        tl.tag(chosen, "ZONE", "PLAY")
        for e in offered:
            if e is not chosen:
                tl.hide(e, "SETASIDE")
        g.flush(tl)

    def choose(self, offered, kind, source):
        g = self
        g.choice_id += 1
        c = g.choice_id
        rows = ["id=%d Player=%s TaskList=%d ChoiceType=%s CountMin=1 CountMax=1" % (
            c, g.friendly, g.task_list_id, kind), "  Source=%s" % source.desc()]
        rows += ["  Entities[%d]=%s" % (i, e.desc()) for i, e in enumerate(offered)]
        g.other("GameState.DebugPrintEntityChoices()", rows)
        g.other("ChoiceCardMgr.WaitThenShowChoices()", ["id=%d BEGIN" % c, "id=%d END WAIT" % c])
        chosen = g.rng.choice(offered)
        g.other("GameState.SendChoices()", ["id=%d ChoiceType=%s" % (c, kind),
                                            "  m_chosenEntities[0]=%s" % chosen.desc()],
                g.now(2000, 9000))
        g.other("GameState.DebugPrintEntitiesChosen()", [
            "id=%d Player=%s EntitiesCount=1" % (c, g.friendly), "  Entities[0]=%s" % chosen.desc()])
        return chosen

    def tier_up(self, tl, turn, used):
        g = self
        tl.block("POWER", g.buttons["techup"], index=0)
        g.tier += 1
        g.last_tier_up = turn
        tl.ptag(g.friendly, "RESOURCES_USED", used)
        tl.tag(g.hero, "PLAYER_TECH_LEVEL", g.tier)
        tl.ptag(g.friendly, "PLAYER_TECH_LEVEL", g.tier)
        tl.meta("SLUSH_TIME", 1000, [g.hero])
        tl.end()

    def buy(self, tl, offer, used):
        g = self
        tl.block("POWER", g.buttons["buy"], index=0, target=offer.id)
        tl.ptag(g.friendly, "RESOURCES_USED", used)
        g.offers.remove(offer)
        tl.tag(offer, "CONTROLLER", g.fpid)
        tl.tag(offer, "ZONE", "HAND")
        tl.tag(offer, "ZONE_POSITION", len(g.hand) + 1)
        tl.tag(offer, "COST", 3)
        g.hand.append(offer)
        g.renumber(tl, g.offers)
        tl.sub_spell("Bacon_Purchase_CoinToss_Super:4f1e6a0c93d2b7e58a10c6f2d9e3b471",
                     g.buttons["buy"], [])
        tl.end()
        same = [e for e in g.hand + g.board
                if e.cid == offer.cid and not e.golden and e.ctype == "MINION"]
        if len(same) >= 3:
            g.triple(tl, same[:3])

    def triple(self, tl, copies):
        g = self
        card = next(c for c in MINIONS + TOKENS if c[0] == copies[0].cid)
        tl.block("TRIGGER", g.enchant_player, index=-1, trigger=0)
        for e in copies:
            (g.hand if e in g.hand else g.board).remove(e)
            tl.tag(e, "ZONE", "SETASIDE")
            tl.tag(e, "ZONE_POSITION", 0)
        g.renumber(tl, g.hand)
        g.renumber(tl, g.board)
        gold = g.make_minion(card, "HAND", g.fpid, len(g.hand) + 1, g.enchant_player.id, True)
        tl.full(gold, g.minion_tags(gold, "HAND", g.fpid, gold.pos, g.enchant_player.id))
        g.hand.append(gold)
        reward = g.new("TB_BaconShop_Triples_01", "Triple Reward", "HAND", g.fpid, "SPELL",
                       len(g.hand) + 1)
        tl.full(reward, [("CONTROLLER", g.fpid), ("CARDTYPE", "SPELL"), ("ZONE", "HAND"),
                         ("ENTITY_ID", reward.id), ("ZONE_POSITION", reward.pos),
                         ("TAG_SCRIPT_DATA_NUM_1", min(6, g.tier + 1))])
        g.hand.append(reward)
        tl.end()

    def play_reward(self, reward):
        g = self
        tl = TaskList(g)
        tl.block("PLAY", reward, index=0)
        g.hand.remove(reward)
        tl.tag(reward, "ZONE", "PLAY")
        tl.tag(reward, "ZONE_POSITION", 0)
        g.renumber(tl, g.hand)
        pool = [c for c in MINIONS if c[2] == min(6, g.tier + 1)]
        offered = []
        for card in g.rng.sample(pool, min(3, len(pool))):
            e = g.make_minion(card, "SETASIDE", g.fpid, 0, reward.id)
            tl.full(e, g.minion_tags(e, "SETASIDE", g.fpid, 0, reward.id))
            offered.append(e)
        tl.end()
        g.flush(tl)
        chosen = g.choose(offered, "GENERAL", reward)
        tl = TaskList(g)
        tl.block("POWER", reward, index=0)
        tl.tag(chosen, "ZONE", "HAND")
        tl.tag(chosen, "ZONE_POSITION", len(g.hand) + 1)
        tl.tag(chosen, "WAS_DISCOVER_OPTION", 1)
        g.hand.append(chosen)
        tl.tag(reward, "ZONE", "GRAVEYARD")
        tl.end()
        g.flush(tl)

    def play(self, tl, minion):
        g = self
        tl.block("PLAY", minion, index=0)
        g.hand.remove(minion)
        tl.tag(minion, "ZONE", "PLAY")
        tl.tag(minion, "ZONE_POSITION", len(g.board) + 1)
        g.board.append(minion)
        g.renumber(tl, g.hand)
        tl.tag(minion, "NUM_TURNS_IN_PLAY", 0)
        tl.tag(minion, "EXHAUSTED", 1)
        if g.rng.random() < 0.6:
            tl.block("POWER", minion, index=0, target=g.board[0].id)
            for _ in range(g.rng.randint(1, 3)):
                g.enchant(tl, g.rng.choice(g.board), minion)
            tl.end()
        tl.end()

    def move(self, tl):
        """The player reorders the board: only positions change."""
        g = self
        e = g.rng.choice(g.board)
        to = g.rng.randint(1, len(g.board))
        g.send_option(len(g.offers) + len(g.hand) + g.board.index(e) + 1, 0, to)
        g.board.remove(e)
        g.board.insert(to - 1, e)
        g.renumber(tl, g.board)

    def use_hero_power(self, tl, used):
        g = self
        tl.block("POWER", g.hero_power, index=0, target=g.board[0].id if g.board else 0)
        tl.ptag(g.friendly, "RESOURCES_USED", used)
        tl.tag(g.hero_power, "EXHAUSTED", 1)
        for _ in range(g.rng.randint(1, 3)):
            if g.board:
                g.enchant(tl, g.rng.choice(g.board), g.hero_power)
        tl.end()
        g.hero_power_used = True

    def sell(self, tl, minion):
        g = self
        g.send_option(len(g.offers) + len(g.hand) + g.board.index(minion) + 1)
        tl.block("POWER", g.buttons["sell"], index=0, target=minion.id)
        g.board.remove(minion)
        tl.tag(minion, "ZONE", "SETASIDE")
        tl.tag(minion, "ZONE_POSITION", 0)
        tl.tag(minion, "CONTROLLER", g.bpid)
        g.renumber(tl, g.board)
        tl.end()

    def roll(self, tl, used):
        g = self
        tl.block("POWER", g.buttons["reroll"], index=0)
        tl.ptag(g.friendly, "RESOURCES_USED", used)
        g.remove_offers(tl)
        g.fill_shop(tl)
        tl.sub_spell("Bacon_ShopRefresh_SpawnIn_Super:0b7d2c94e1f35a68c4d9e207b3a1f5c8",
                     g.enchant_player, [])
        tl.end()

    def combat(self, turn, opp):
        g = self
        tl = TaskList(g)
        tl.block("TRIGGER", "GameEntity", index=-1, trigger=0)
        tl.gtag("TURN", 2 * turn)
        tl.ptag(g.bartender, "TURN", turn)
        tl.gtag("BOARD_VISUAL_STATE", 2)
        tl.end()
        g.remove_offers(tl)
        g.flush(tl)
        # The opponent's hero and board are copied in for the combat.
        tl = TaskList(g)
        tl.block("TRIGGER", g.enchant_player, index=-1, trigger=0)
        lobby = g.lobby[opp]
        ohero = g.new(lobby.cid, lobby.name, "SETASIDE", g.fpid, "HERO")
        tl.full(ohero, [("CONTROLLER", g.fpid), ("CARDTYPE", "HERO"), ("PLAYER_ID", opp),
                        ("HEALTH", 30), ("DAMAGE", g.opp_dmg[opp]), ("ARMOR", g.opp_armor[opp]),
                        ("ZONE", "SETASIDE"),
                        ("ENTITY_ID", ohero.id), ("PLAYER_TECH_LEVEL", g.opp_tier[opp]),
                        ("BACON_MAX_PLAYER_TECH_LEVEL", 6)])
        tl.tag(ohero, "CONTROLLER", g.bpid)
        tl.tag(ohero, "ZONE", "PLAY")
        tl.ptag(g.bartender, "HERO_ENTITY", ohero.id)
        pool = [c for c in MINIONS if c[2] <= g.opp_tier[opp]]
        theirs = []
        for pos in range(1, min(7, 2 + turn // 2) + 1):
            e = g.make_minion(g.rng.choice(pool), "PLAY", g.bpid, pos, ohero.id,
                              g.rng.random() < 0.05 * g.opp_tier[opp])
            e.atk += turn // 2 + g.handicap
            e.hp += turn // 2 + g.handicap
            tl.full(e, g.minion_tags(e, "PLAY", g.bpid, pos, ohero.id))
            theirs.append(e)
        # The combat's own bookkeeping: each side's player state and hero power carried over.
        for ctrl, src in ((g.fpid, g.hero), (g.bpid, ohero)):
            for cid, name in (("Bacon_TagTransferPlayerE", "Tag Transfer"),
                              (src.cid.replace("_SKIN_A", "") + "pe", "Hero Power Copy")):
                e = g.new(cid, name, "PLAY", ctrl, "ENCHANTMENT")
                tl.full(e, [("CONTROLLER", ctrl), ("CARDTYPE", "ENCHANTMENT"), ("ATTACHED", src.id),
                            ("ZONE", "PLAY"), ("ENTITY_ID", e.id), ("CREATOR", src.id),
                            ("COPIED_FROM_ENTITY_ID", src.id)])
        # The board fights as copies; the originals stay where they are for the next recruit.
        ours = []
        for pos, src in enumerate(g.board, start=1):
            c = g.new(src.cid, src.name, "PLAY", g.fpid, "MINION", pos)
            c.atk, c.hp, c.tier, c.race, c.golden = src.atk, src.hp, src.tier, src.race, src.golden
            tl.full(c, g.minion_tags(c, "PLAY", g.fpid, pos, src.id) +
                    [("COPIED_FROM_ENTITY_ID", src.id)])
            ours.append(c)
        tl.end()
        g.flush(tl)
        g.fight(ours, theirs)
        won = len(ours) > 0 and not theirs
        lost = len(theirs) > 0 and not ours
        tl = TaskList(g)
        tl.block("TRIGGER", g.enchant_player, index=-1, trigger=0)
        if won or lost:
            winner = g.hero if won else ohero
            loser = ohero if won else g.hero
            survivors = ours if won else theirs
            dmg = g.opp_tier[opp] if lost else g.tier
            dmg += sum(e.tier for e in survivors)
            tl.block("ATTACK", winner, index=0)
            tl.gtag("PROPOSED_ATTACKER", winner.id)
            tl.gtag("PROPOSED_DEFENDER", loser.id)
            tl.tag(winner, "ATTACKING", 1)
            tl.tag(loser, "DEFENDING", 1)
            tl.meta("DAMAGE", dmg, [loser])
            if lost:
                if g.late:
                    dmg = min(dmg, max(0, g.health + g.armor - 25))
                g.health -= dmg
                tl.tag(g.hero, "DAMAGE", 30 - g.health)
            else:
                if g.hurt(opp, dmg):
                    tl.tag(ohero, "DAMAGE", g.opp_dmg[opp])
                    tl.tag(lobby, "DAMAGE", g.opp_dmg[opp])
            tl.tag(winner, "ATTACKING", 0)
            tl.tag(loser, "DEFENDING", 0)
            tl.end()
        for e in ours + theirs:
            tl.tag(e, "ZONE", "REMOVEDFROMGAME")
        tl.ptag(g.bartender, "HERO_ENTITY", g.bob.id)
        tl.tag(ohero, "ZONE", "REMOVEDFROMGAME")
        tl.end()
        g.flush(tl)
        g.lobby_round(turn, opp)
        tl = TaskList(g)
        tl.gtag("BOARD_VISUAL_STATE", 1)
        g.flush(tl)

    def fight(self, ours, theirs):
        g = self
        sides = [ours, theirs]
        side = 0 if len(ours) >= len(theirs) else 1
        next_attacker = [0, 0]
        for _ in range(20):
            if not ours or not theirs:
                break
            mine, other = sides[side], sides[1 - side]
            a = mine[next_attacker[side] % len(mine)]
            d = g.rng.choice(other)
            tl = TaskList(g)
            tl.block("ATTACK", a, index=0)
            tl.gtag("PROPOSED_ATTACKER", a.id)
            tl.gtag("PROPOSED_DEFENDER", d.id)
            tl.tag(a, "ATTACKING", 1)
            tl.tag(d, "DEFENDING", 1)
            tl.meta("DAMAGE", a.atk, [d])
            d.dmg += a.atk
            tl.tag(d, "DAMAGE", d.dmg)
            a.dmg += d.atk
            tl.tag(a, "DAMAGE", a.dmg)
            tl.gtag("PROPOSED_ATTACKER", 0)
            tl.gtag("PROPOSED_DEFENDER", 0)
            tl.tag(a, "ATTACKING", 0)
            tl.tag(d, "DEFENDING", 0)
            tl.end()
            # Combat triggers (avenge, rally, whenever-attacks) buff the attacker's side.
            if g.rng.random() < 0.8:
                tl.block("TRIGGER", a, index=-1, trigger="TRIGGER_VISUAL")
                for _ in range(g.rng.randint(1, 2 + g.turn // 2)):
                    g.enchant(tl, g.rng.choice(mine), a)
                tl.end()
            dead = [e for e in (a, d) if e.dmg >= e.hp]
            if dead:
                tl.block("DEATHS", "GameEntity", index=0)
                for e in dead:
                    tl.tag(e, "ZONE", "GRAVEYARD")
                    tl.tag(e, "ZONE_POSITION", 0)
                    sides[0 if e in ours else 1].remove(e)
                for s in sides:
                    g.renumber(tl, s)
                tl.end()
                for e in dead:
                    if g.rng.random() < 0.5 and len(sides[0 if e.ctrl == g.fpid else 1]) < 7:
                        owner = sides[0 if e.ctrl == g.fpid else 1]
                        tl.block("TRIGGER", e, index=0, trigger="DEATHRATTLE")
                        tok = g.make_minion(g.rng.choice(TOKENS), "PLAY", e.ctrl,
                                            len(owner) + 1, e.id)
                        tl.full(tok, g.minion_tags(tok, "PLAY", e.ctrl, tok.pos, e.id))
                        owner.append(tok)
                        tl.end()
            if a in mine:
                next_attacker[side] += 1
            side = 1 - side
            g.flush(tl)

    def hurt(self, pid, dmg):
        """Damage to another player; in the long last game the final two never fall."""
        before = self.opp_dmg[pid]
        full = 30 + self.opp_armor[pid]
        cap = full - 1 if self.late and len(self.alive) <= 2 else full
        self.opp_dmg[pid] = min(cap, before + dmg)
        return self.opp_dmg[pid] != before

    def lobby_round(self, turn, opp):
        """The other players' fights: damage, tiers and places on their heroes."""
        g = self
        tl = TaskList(g)
        tl.block("TRIGGER", g.enchant_player, index=-1, trigger=0)
        for pid in sorted(g.alive):
            e = g.lobby[pid]
            if g.rng.random() < 0.4 and g.opp_tier[pid] < 6 and turn >= 2 * g.opp_tier[pid] - 1:
                g.opp_tier[pid] += 1
                tl.tag(e, "PLAYER_TECH_LEVEL", g.opp_tier[pid])
            if pid != opp and g.rng.random() < 0.5:
                if g.hurt(pid, g.rng.randint(1, 2 + turn // 2)):
                    tl.tag(e, "DAMAGE", g.opp_dmg[pid])
        for pid in sorted(g.alive):
            if g.opp_dmg[pid] >= 30 + g.opp_armor[pid]:
                g.alive.discard(pid)
                tl.tag(g.lobby[pid], "PLAYER_LEADERBOARD_PLACE", len(g.alive) + 2)
        ranked = sorted(g.alive, key=lambda p: g.opp_dmg[p])
        for place, pid in enumerate(ranked, start=1):
            tl.tag(g.lobby[pid], "PLAYER_LEADERBOARD_PLACE", place + 1)
        tl.end()
        g.flush(tl)

    def finish(self, won):
        g = self
        tl = TaskList(g)
        tl.ptag(g.friendly, "PLAYSTATE", "WINNING" if won else "LOSING")
        tl.gtag("NEXT_STEP", "FINAL_WRAPUP")
        tl.gtag("STEP", "FINAL_WRAPUP")
        tl.gtag("NEXT_STEP", "FINAL_GAMEOVER")
        tl.gtag("STEP", "FINAL_GAMEOVER")
        tl.ptag(g.friendly, "PLAYSTATE", "WON" if won else "LOST")
        tl.gtag("STATE", "COMPLETE")
        g.flush(tl)

    def play_game(self):
        g = self
        g.create_game()
        g.pick_hero()
        for turn in range(1, 60):
            g.turn = turn
            opp = g.recruit(turn)
            if opp is None:
                return
            g.combat(turn, opp)
            if not g.late:
                if g.health + g.armor <= 0:
                    g.finish(False)
                    return
                if not g.alive:
                    g.finish(True)
                    return
                if g.out.size() >= g.budget:
                    g.finish(False)  # the player concedes: the session must end soon
                    return


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("out")
    ap.add_argument("--bytes", type=int, default=50_000_000, help="about this many bytes")
    ap.add_argument("--seed", type=int, default=2417)
    ap.add_argument("--late-entities", type=int, default=3000,
                    help="entities of the last game when the file ends")
    ap.add_argument("--other-share", type=float, default=0.5,
                    help="the share of lines from components other than DebugPrintPower")
    ap.add_argument("--stats", action="store_true", help="print the line mix on standard error")
    a = ap.parse_args(argv)

    def late_game(out, clock):
        rng = random.Random(a.seed * GAME_SEEDS_PER_SESSION)
        g = Game(out, rng, clock, FRIENDLY_NAMES[0], BARTENDER_NAMES[2], True, a.late_entities,
                 a.bytes, a.other_share)
        g.play_game()
        out.flush()
        return g

    # A dry run of the last game tells how much room the games before it have. Its text depends
    # only on its own seed, so the real run later writes exactly as many bytes.
    dry = Out(None)
    late_game(dry, [0])
    late_bytes = dry.bytes

    clock = [(17 * 3600 + 4 * 60) * TICKS_PER_SECOND]
    totals = {"bytes": 0, "lines": 0, "power": 0}

    def count(out):
        totals["bytes"] += out.bytes
        totals["lines"] += out.lines
        totals["power"] += out.power_lines

    games = 0
    with open(a.out, "wb") as fh:
        while totals["bytes"] + late_bytes < a.bytes:
            games += 1
            out = Out(fh)
            rng = random.Random(a.seed * GAME_SEEDS_PER_SESSION + games)
            g = Game(out, rng, clock, FRIENDLY_NAMES[0],
                     BARTENDER_NAMES[games % len(BARTENDER_NAMES)], False, a.late_entities,
                     a.bytes - late_bytes - totals["bytes"], a.other_share)
            g.play_game()
            out.flush()
            count(out)
            if a.stats:
                print("game %d: bytes=%d turns=%d entities=%d" % (
                    games, out.bytes, g.turn, g.entity_count()), file=sys.stderr)
            clock[0] = (clock[0] + 90 * TICKS_PER_SECOND) % DAY
        out = Out(fh)
        g = late_game(out, clock)
        count(out)
        games += 1
    if a.stats:
        lines, power = totals["lines"], totals["power"]
        print("games=%d bytes=%d lines=%d power=%.1f%% other=%.1f%% last_game: bytes=%d "
              "turns=%d entities=%d" % (
                  games, totals["bytes"], lines, 100.0 * power / max(1, lines),
                  100.0 * (lines - power) / max(1, lines), late_bytes, g.turn,
                  g.entity_count()), file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
