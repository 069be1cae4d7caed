#!/usr/bin/env python3
"""Imports the game's card data into our table and on to the card files.

The community publishes the game's cards as JSON in the HearthstoneJSON format: a list of objects,
one per card, with `id`, `dbfId`, `name`, `type`, `techLevel`, `race`/`races`, `attack`, `health`,
`cost`, `mechanics`, `text`, `isBattlegroundsPoolMinion`, `battlegroundsPremiumDbfId`, and for
heroes `armor`, `health`, `heroPowerDbfId`, `battlegroundsBuddyDbfId`.

    python3 tools/card_data/import_dump.py cards.json --build 253932 --source "where it came from"
    python3 tools/card_data/import_dump.py CardDefs.Bacon.xml --complete --source "where it came from"
    python3 tools/card_data/import_dump.py            # reruns on the saved extract

The game's card definitions as XML (CardDefs.xml or CardDefs.Bacon.xml) are read too: they are
turned into the same format first (carddefs_to_json.py), the build taken from the file.

A run (1) keeps the Battlegrounds cards of the dump and the fields we read, in
tools/card_data/source/bg_cards_source.json with the source, game build and date in its `_meta`
(a rerun without a dump reads that file back); (2) merges them into minions.txt and others.json;
(3) writes the three card files (make_card_data.py) and updates hero_db_full.json, anomaly_db.json,
trinket_db.json and tavern_spell_db.json in data/, and writes data/card_data_source.json naming the
source of every file it wrote. A hero hero_db_full.json lacks is added with the dump's facts and
the kind of its power, and listed there until its favoured compositions, notes and placement in
meta_data.json, which are ours to write, are written. New anomalies and trinkets are listed there
too (their scope, effect and impact are ours); new tavern spells are added.

The merge: a minion the dump carries takes the dump's card id, tribes, tier, stats, keywords and
golden id; a pool minion the table lacks is added; a minion the table lists that the dump carries
outside the pool is marked `out` (tokens and buddies keep their notes); a minion the dump does not
carry keeps what the table says, and so does a golden id the dump names only by a dbfId it lacks;
but a dump given with `--complete` (every Battlegrounds card of its build, as a whole card file
is) marks the table's other minions it lacks as `out`, since the game no longer has them. Rows whose facts came from the dump carry the note `dump`.
Hand-written notes (tok, tw), the table's own sections and comments, and the knowledge files' own
members (favoured compositions, roles, sequencing notes, impacts) are kept.

`--out DIR` writes everything under DIR (DIR/tools/card_data and DIR/data) instead of in place,
reading the current table and files from the repository: the data check compares the two.
"""
import argparse
import datetime
import html
import json
import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SOURCE_FILE = os.path.join("source", "bg_cards_source.json")

sys.path.insert(0, HERE)
import carddefs_to_json  # noqa: E402  (the XML card definitions in the same format)
import make_card_data  # noqa: E402  (the table's parser and the card files' writer)

RACES = {"BEAST": "Beast", "DEMON": "Demon", "DRAGON": "Dragon", "ELEMENTAL": "Elemental",
         "MECHANICAL": "Mech", "MECH": "Mech", "MURLOC": "Murloc", "NAGA": "Naga",
         "PIRATE": "Pirate", "QUILBOAR": "Quilboar", "UNDEAD": "Undead", "ALL": "All"}
MECHANICS = {"BATTLECRY": "bc", "DEATHRATTLE": "dr", "DIVINE_SHIELD": "ds", "TAUNT": "t",
             "REBORN": "rb", "WINDFURY": "wf", "MEGA_WINDFURY": "wf", "VENOMOUS": "v",
             "POISONOUS": "v", "AVENGE": "av", "BACON_RALLY": "ra", "RALLY": "ra"}
KEYWORD_ORDER = ["bc", "dr", "ds", "t", "rb", "wf", "v", "av", "ra"]
NOTE_ORDER = ["out", "tok", "bud", "tw", "dump"]
KEPT_FIELDS = ["id", "dbfId", "name", "type", "techLevel", "race", "races", "attack", "health",
               "cost", "armor", "mechanics", "referencedTags", "text", "isBattlegroundsPoolMinion",
               "isBattlegroundsPoolSpell", "isBattlegroundsBuddy", "battlegroundsPremiumDbfId",
               "battlegroundsNormalDbfId", "battlegroundsHero", "battlegroundsSkinParentId",
               "heroPowerDbfId", "battlegroundsBuddyDbfId", "spellSchool", "set", "hideCost"]
BG_TYPES = {"BATTLEGROUND_ANOMALY", "BATTLEGROUND_TRINKET", "BATTLEGROUND_SPELL"}
TRINKET_TEXT_ROOM = 80  # the trinket ranking shows this many characters


class ImportError_(Exception):
    pass


def clean_text(text):
    """The card text as a player reads it: no markup, no layout marks, one line."""
    if not text:
        return ""
    t = html.unescape(text)
    t = t.split("@")[0] if re.search(r"\{\d\}", t) else t  # a counter's first form only
    t = re.sub(r"\|4\(([^,)]*),([^)]*)\)", lambda m: m.group(2).strip(), t)
    t = re.sub(r"<i>\([^()]*\{\d\}[^()]*\)</i>", "", t)  # "(N turns left!)" while counting
    t = re.sub(r"</?[a-zA-Z][^>]*>", "", t)
    t = t.replace("[x]", "").replace("_", " ").replace("\n", " ")
    t = re.sub(r"[$#](\d+)", r"\1", t)
    return re.sub(r"\s+", " ", t).strip()


# ---- 1. the extract -------------------------------------------------------------------------

KEPT_TYPES = {"MINION", "HERO", "HERO_POWER"} | BG_TYPES


def is_bg_card(c):
    """A Battlegrounds card of a kind we read: enchantments, skins and the like are left out, so
    the saved extract of a full dump stays small."""
    if c.get("type") not in KEPT_TYPES or c.get("battlegroundsSkinParentId"):
        return False
    if c.get("set") == "BATTLEGROUNDS" or c.get("techLevel") or c.get("battlegroundsHero"):
        return True
    if c.get("type") in BG_TYPES or c.get("isBattlegroundsPoolMinion"):
        return True
    return c.get("type") == "HERO_POWER" and str(c.get("id", "")).startswith("TB_BaconShop_HP")


def extract(cards, meta):
    """The Battlegrounds cards of a dump with the fields we read, plus the cards they point at
    (golden copies, hero powers, buddies), sorted by id so reruns give the same file."""
    if not isinstance(cards, list) or not all(isinstance(c, dict) for c in cards):
        raise ImportError_("the dump must be a JSON list of card objects")
    by_dbf = {c["dbfId"]: c for c in cards if isinstance(c.get("dbfId"), int)}
    keep = {}
    for c in cards:
        if not c.get("id") or not c.get("name") or not is_bg_card(c):
            continue
        keep[c["id"]] = c
        for ref in ("battlegroundsPremiumDbfId", "heroPowerDbfId", "battlegroundsBuddyDbfId"):
            other = by_dbf.get(c.get(ref))
            if other and other.get("id"):
                keep[other["id"]] = other
    slim = [{k: c[k] for k in KEPT_FIELDS if k in c} for _, c in sorted(keep.items())]
    return {"_meta": meta, "cards": slim}


# ---- 2. the merge into minions.txt and others.json ------------------------------------------

def races_of(card):
    return card.get("races") or ([card["race"]] if card.get("race") else [])


def tribes_of(card):
    out = []
    for r in races_of(card):
        t = RACES.get(str(r).upper())
        if t and t not in out:
            out.append(t)
    if "All" in out:
        return ["All"]
    return out or ["Neutral"]


def unknown_tribes(card):
    return [r for r in races_of(card) if str(r).upper() not in RACES]


def keywords_of(card):
    found = {MECHANICS[m] for m in card.get("mechanics", []) if m in MECHANICS}
    return [k for k in KEYWORD_ORDER if k in found]


class Dump:
    def __init__(self, doc):
        self.meta = doc.get("_meta", {})
        # every Battlegrounds card of its build, not a selection: what it lacks has left the game
        self.complete = bool(self.meta.get("complete"))
        self.cards = doc["cards"]
        self.by_id = {c["id"]: c for c in self.cards}
        self.by_dbf = {c["dbfId"]: c for c in self.cards if isinstance(c.get("dbfId"), int)}
        golden = {c.get("battlegroundsPremiumDbfId") for c in self.cards}
        self.minions = [c for c in self.cards
                        if c.get("type") == "MINION" and isinstance(c.get("techLevel"), int)
                        and not c.get("battlegroundsNormalDbfId") and c.get("dbfId") not in golden
                        and not c.get("battlegroundsHero")]
        self.minion_by_id = {c["id"]: c for c in self.minions}
        self.minion_by_name = {}
        for c in sorted(self.minions, key=lambda c: (not c.get("isBattlegroundsPoolMinion"),
                                                     c["id"])):
            self.minion_by_name.setdefault(c["name"], c)
        self.heroes = [c for c in self.cards
                       if c.get("type") == "HERO" and c.get("battlegroundsHero")
                       and not c.get("battlegroundsSkinParentId")]

    def golden_id(self, card):
        g = self.by_dbf.get(card.get("battlegroundsPremiumDbfId"))
        return g["id"] if g else None

    def find_minion(self, card_id, name):
        if card_id and card_id in self.minion_by_id:
            return self.minion_by_id[card_id]
        if card_id and card_id in self.by_id:
            return None  # the id names another kind of card: leave the row alone
        return self.minion_by_name.get(name)


TABLE_FIELDS = ["name", "card_id", "tribes", "tier", "atk", "health", "keywords", "notes",
                "golden"]


def row_line(r):
    """A table line in the table's own layout: `name | id | tribes | ... | notes[ | golden]`."""
    fields = [r["name"], r["card_id"] or "-", ",".join(r["tribes"]), str(r["tier"]),
              str(r["atk"]), str(r["health"]), ",".join(r["keywords"]),
              ",".join(n for n in NOTE_ORDER if n in r["notes"])]
    if r.get("golden"):
        fields.append(r["golden"])
    line = fields[0]
    for f in fields[1:]:
        line += " |" + (" " + f if f else "")
    return line


def parse_row(line):
    fields = [f.strip() for f in line.split("|")]
    if len(fields) == 8:
        fields.append("")
    name, card_id, tribes, tier, atk, health, kws, notes, golden = fields
    return {"name": name, "card_id": None if card_id == "-" else card_id,
            "tribes": [t.strip() for t in tribes.split(",") if t.strip()],
            "tier": int(tier), "atk": int(atk), "health": int(health),
            "keywords": [k for k in kws.split(",") if k],
            "notes": {n for n in notes.split(",") if n}, "golden": golden or None}


def from_dump(card, dump, notes):
    return {"name": card["name"], "card_id": card["id"], "tribes": tribes_of(card),
            "tier": card["techLevel"], "atk": card.get("attack", 0),
            "health": card.get("health", 0), "keywords": keywords_of(card),
            "notes": notes, "golden": dump.golden_id(card)}


def notes_after(row_notes, card, buddy_ids):
    notes = set(row_notes) - {"dump"}
    if card.get("isBattlegroundsPoolMinion"):
        notes -= {"out", "tok", "bud"}
    elif card["id"] in buddy_ids or card.get("isBattlegroundsBuddy"):
        notes = (notes - {"out", "tok"}) | {"bud"}
    elif not notes & {"tok", "bud"}:
        notes.add("out")
    return notes | {"dump"}


def merge_table(text, dump):
    """minions.txt with the dump's facts merged in; comments and order kept."""
    buddy_ids = {dump.by_dbf[h["battlegroundsBuddyDbfId"]]["id"] for h in dump.heroes
                 if h.get("battlegroundsBuddyDbfId") in dump.by_dbf}
    out_lines, seen = [], set()
    for line in text.splitlines():
        if not line.strip() or line.startswith("#"):
            out_lines.append(line)
            continue
        row = parse_row(line)
        card = dump.find_minion(row["card_id"], row["name"])
        if card is not None and card["id"] not in seen:
            seen.add(card["id"])
            merged = from_dump(card, dump, notes_after(row["notes"], card, buddy_ids))
            # an extract may name a golden copy by dbfId only: the table's golden id stays
            merged["golden"] = merged["golden"] or row["golden"]
            out_lines.append(row_line(merged))
        elif card is None and dump.complete and not row["notes"] & {"out", "tok", "bud", "tw"}:
            # a dump of every card of its build lacks this one: it is not in the game's pool
            # now (gone, or a name the game never used), whatever the table believed
            out_lines.append(row_line(dict(row, notes=row["notes"] | {"out"})))
        else:
            out_lines.append(line)
    names = {parse_row(l)["name"] for l in out_lines if l.strip() and not l.startswith("#")}
    wanted = [c for c in dump.minions if c.get("isBattlegroundsPoolMinion") or c["id"] in buddy_ids]
    added = [c for c in sorted(wanted, key=lambda c: (c["techLevel"], c["name"]))
             if c["id"] not in seen and c["name"] not in names]
    if added:
        header = "# --- From the card dump: minions the table did not list"
        if header not in out_lines:
            out_lines.append(header)
        for c in added:
            names.add(c["name"])
            out_lines.append(row_line(from_dump(c, dump, notes_after(set(), c, buddy_ids))))
    return "\n".join(out_lines) + "\n"


def hero_power_of(hero, dump):
    hp = dump.by_dbf.get(hero.get("heroPowerDbfId"))
    if not hp:
        return None
    rec = {"card_id": hp["id"], "name": hp["name"]}
    if isinstance(hp.get("cost"), int):
        rec["cost"] = hp["cost"]
    rec["text"] = clean_text(hp.get("text"))
    return rec


def buddy_of(hero, dump):
    b = dump.by_dbf.get(hero.get("battlegroundsBuddyDbfId"))
    return b["name"] if b else None


def merge_others(others, dump):
    """others.json with every hero of the dump, its armour, health, hero power and buddy."""
    cards = others["cards"]
    index = {}
    for i, c in enumerate(cards):
        if c.get("type") == "HERO":
            index.setdefault(c.get("card_id"), i)
            index.setdefault(c["name"], i)
    for hero in sorted(dump.heroes, key=lambda h: h["id"]):
        i = index.get(hero["id"], index.get(hero["name"]))
        rec = dict(cards[i]) if i is not None else {}
        rec.update({"name": hero["name"], "card_id": hero["id"], "type": "HERO"})
        for src, dst in (("armor", "armor"), ("health", "health")):
            if isinstance(hero.get(src), int):
                rec[dst] = hero[src]
        hp = hero_power_of(hero, dump)
        if hp:
            rec["hero_power"] = hp
        buddy = buddy_of(hero, dump)
        if buddy:
            rec["buddy"] = buddy
        if i is None:
            cards.append(rec)
            index[hero["id"]] = index[hero["name"]] = len(cards) - 1
        else:
            cards[i] = rec
    return others


# ---- 3. the knowledge files -----------------------------------------------------------------

def power_type_of(hero_power):
    """The kind of a hero power, from the game's own text and cost: the words the advisors act on."""
    text = clean_text(hero_power.get("text")).lower()
    for opening, kind in (("start of combat", "start_of_combat"), ("start of game", "start_of_game"),
                          ("start of your turn", "start_of_turn")):
        if text.startswith(opening) or text.startswith("passive. " + opening):
            return kind
    if hero_power.get("hideCost") or text.startswith("passive"):
        return "passive"
    return "activated"


def update_heroes(heroes, dump, minion_names):
    """hero_db_full.json with the dump's facts on its heroes. A hero the file lacks is added with
    those facts, the kind of its power and no favoured composition yet; its favoured compositions,
    notes and placement in meta_data.json are a maintainer's to write, so the heroes still without
    them are returned too."""
    for hero in sorted(dump.heroes, key=lambda h: h["name"]):
        new = hero["name"] not in heroes
        rec = heroes.setdefault(hero["name"], {"favored_comps": []})
        if isinstance(hero.get("armor"), int):
            rec["armor"] = hero["armor"]
        hp = hero_power_of(hero, dump)
        if hp:
            rec["hero_power"] = hp["name"]
            if "cost" in hp:
                rec["cost"] = hp["cost"]
            if hp["text"]:
                rec["hp_text"] = hp["text"]
            if new:
                rec["power_type"] = power_type_of(dump.by_dbf[hero["heroPowerDbfId"]])
        buddy = buddy_of(hero, dump)
        if buddy and buddy in minion_names:
            rec["buddy"] = buddy
            text = clean_text(dump.by_dbf[hero["battlegroundsBuddyDbfId"]].get("text"))
            if text:
                rec["buddy_text"] = text
    awaiting = sorted(h["name"] for h in dump.heroes if not heroes[h["name"]].get("favored_comps"))
    return heroes, awaiting


def update_named(db, dump, card_type, make, add_new=True):
    """The file's records with the dump's facts; the names it lacks are added, or (add_new false,
    for records whose judgement we write) returned for a maintainer."""
    missing = []
    chosen = {}
    for c in sorted(dump.cards, key=lambda c: c["id"]):
        if c.get("type") != card_type or c.get("battlegroundsNormalDbfId"):
            continue
        if card_type == "BATTLEGROUND_SPELL" and not c.get("isBattlegroundsPoolSpell"):
            continue
        # an upgraded copy (a trinket's "t" card) shares its name: the card offered wins
        if c["name"] not in chosen or re.search(r"t\d*$", chosen[c["name"]]["id"]):
            chosen[c["name"]] = c
    for c in sorted(chosen.values(), key=lambda c: c["name"]):
        if c["name"] not in db and not add_new:
            missing.append(c["name"])
            continue
        db[c["name"]] = make(db.get(c["name"], {}), c)
    return db, missing


def anomaly(rec, c):
    rec = dict(rec)
    if clean_text(c.get("text")):
        rec["text"] = clean_text(c.get("text"))
    return rec


# Our tribes' names as card texts write them ("Mech", "Mechs").
TRIBE_WORDS = re.compile(r"\b(" + "|".join(sorted(set(RACES.values()) - {"All"})) + r")s?\b")


def tribes_named(text):
    return set(TRIBE_WORDS.findall(text or ""))


def trinket(rec, c):
    rec = dict(rec)
    school = str(c.get("spellSchool", "")).upper()
    if "GREATER" in school:
        rec["tier"] = "greater"
    elif "LESSER" in school:
        rec["tier"] = "lesser"
    if isinstance(c.get("cost"), int):
        rec["cost"] = c["cost"]
    text = clean_text(c.get("text"))
    if text and len(text) <= TRINKET_TEXT_ROOM and (
            "text" not in rec or tribes_named(text) == tribes_named(rec["text"])):
        rec["text"] = text
        rec.pop("game_text", None)
    elif text:
        # ours stays on screen: the game's is longer than the room, or names other tribes than
        # ours, and the ranking reads the tribes a trinket's text names to weigh it in a lobby
        rec["game_text"] = text
    return rec


def tavern_spell(rec, c):
    rec = dict(rec)
    if clean_text(c.get("text")):
        rec["text"] = clean_text(c.get("text"))
    if isinstance(c.get("cost"), int):
        rec["cost"] = c["cost"]
    if isinstance(c.get("techLevel"), int):
        rec["tier"] = c["techLevel"]
    return rec


def dump_json(obj):
    return json.dumps(obj, indent=2, ensure_ascii=False) + "\n"


def read_json(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    os.replace(tmp, path)


def run(dump_doc, in_root, out_root):
    """Merges the extract into the table and writes every file under out_root."""
    dump = Dump(dump_doc)
    table_dir = os.path.join(in_root, "tools", "card_data")
    out_table = os.path.join(out_root, "tools", "card_data")
    with open(os.path.join(table_dir, "minions.txt"), encoding="utf-8") as f:
        table = merge_table(f.read(), dump)
    rows = make_card_data.parse_minions(table)
    others = merge_others(read_json(os.path.join(table_dir, "others.json")), dump)
    write(os.path.join(out_table, "minions.txt"), table)
    write(os.path.join(out_table, "others.json"), dump_json(others))
    write(os.path.join(out_table, SOURCE_FILE), dump_json(dump_doc))

    data_in, data_out = os.path.join(in_root, "data"), os.path.join(out_root, "data")
    for rel, text in make_card_data.render(rows, others, dump.meta).items():
        write(os.path.join(data_out, rel), text)
    names = {r["name"] for r in rows}
    files = {"bg_card_data.json": "minions", "bg_cards_truth.json": "minions and heroes",
             "audit/bg_cards_truth.json": "minions and heroes"}
    heroes, heroes_awaiting = update_heroes(
        read_json(os.path.join(data_in, "hero_db_full.json")), dump, names)
    write(os.path.join(data_out, "hero_db_full.json"), dump_json(heroes))
    files["hero_db_full.json"] = "armour, hero powers and buddies"
    lacking = {}
    for name, card_type, make in (("anomaly_db.json", "BATTLEGROUND_ANOMALY", anomaly),
                                  ("trinket_db.json", "BATTLEGROUND_TRINKET", trinket),
                                  ("tavern_spell_db.json", "BATTLEGROUND_SPELL", tavern_spell)):
        if not any(c.get("type") == card_type for c in dump.cards):
            if data_out != data_in:
                shutil.copyfile(os.path.join(data_in, name), os.path.join(data_out, name))
            continue  # the dump carries none: the file stays as it is
        db = read_json(os.path.join(data_in, name))
        files[name] = card_type.lower().replace("battleground_", "") + " texts and costs"
        # a trinket's impact and favoured compositions, an anomaly's scope and effect, are ours
        # to judge: new ones are listed for a maintainer; new tavern spells are added
        db, missing = update_named(db, dump, card_type, make,
                                   add_new=name == "tavern_spell_db.json")
        if missing:
            lacking[name] = missing
        write(os.path.join(data_out, name), dump_json(db))
    provenance = {"_meta": dump.meta,
                  "files": {f: f"{what} from the card dump above" for f, what in files.items()},
                  "counts": counts(rows, others),
                  "heroes_awaiting_our_notes": heroes_awaiting}
    if lacking:
        provenance["cards_the_files_lack"] = lacking
    # a tribe the game added that our files do not know yet: its minions count as neutral
    strangers = sorted({c["name"] for c in dump.minions if c.get("isBattlegroundsPoolMinion")
                        and unknown_tribes(c)})
    if strangers:
        provenance["pool_minions_of_a_tribe_we_do_not_know"] = strangers
    write(os.path.join(data_out, "card_data_source.json"), dump_json(provenance))
    return provenance


def counts(rows, others):
    heroes = [c for c in others["cards"] if c.get("type") == "HERO" and "_SKIN_" not in
              c.get("card_id", "")]
    return {"pool_minions": sum(1 for r in rows if not r["notes"] & {"out", "tok", "bud"}),
            "minions_from_dump": sum(1 for r in rows if "dump" in r["notes"]),
            "heroes": len(heroes),
            "hero_powers": sum(1 for h in heroes if h.get("hero_power"))}


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("dump", nargs="?", help="a HearthstoneJSON dump; default: the saved extract")
    ap.add_argument("--source", help="where the dump came from (recorded in _meta)")
    ap.add_argument("--build", help="the game build the dump was taken from")
    ap.add_argument("--date", help="the date the dump was taken (default: today)")
    ap.add_argument("--out", help="write under this folder instead of in place")
    ap.add_argument("--complete", action="store_true",
                    help="the dump holds every Battlegrounds card of its build (a whole card "
                         "file): table minions it lacks are marked as out of the pool")
    args = ap.parse_args(argv[1:])
    if args.dump:
        try:
            if args.dump.lower().endswith(".xml"):
                with open(args.dump, encoding="utf-8") as f:
                    build, doc = carddefs_to_json.convert(f.read())
                args.build = args.build or build
            else:
                doc = read_json(args.dump)
        except (OSError, ValueError, carddefs_to_json.ET.ParseError) as e:
            raise ImportError_(f"{args.dump}: {e}")
        if isinstance(doc, dict) and "cards" in doc:
            meta, cards = dict(doc.get("_meta", {})), doc["cards"]
        else:
            meta, cards = {}, doc
        if args.source or "source" not in meta:
            meta["source"] = args.source or os.path.basename(args.dump)
        if args.build or "build" not in meta:
            meta["build"] = args.build or "unknown"
        if args.date or "date" not in meta:
            meta["date"] = args.date or datetime.date.today().isoformat()
        if args.complete:
            meta["complete"] = True
        dump_doc = extract(cards, meta)
    else:
        path = os.path.join(HERE, SOURCE_FILE)
        if not os.path.exists(path):
            raise ImportError_(f"no dump given and no saved extract at {path}")
        dump_doc = read_json(path)
    out_root = os.path.abspath(args.out) if args.out else ROOT
    provenance = run(dump_doc, ROOT, out_root)
    c = provenance["counts"]
    print(f"imported build {dump_doc['_meta'].get('build')}: {c['pool_minions']} pool minions "
          f"({c['minions_from_dump']} minions from the dump), {c['heroes']} heroes, "
          f"{c['hero_powers']} hero powers")
    if not args.out:
        subprocess.run([sys.executable, os.path.join(ROOT, "tools", "make_shop_prob_db.py")],
                       check=True)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except (ImportError_, make_card_data.TableError) as e:
        sys.exit(f"import_dump: {e}")
