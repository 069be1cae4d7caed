#!/usr/bin/env python3
"""Writes data/bg_card_data.json, data/bg_cards_truth.json and its audit copy from minions.txt
(the minions, one per line) and others.json (heroes, their skins and trinkets), so the three
files always agree. Run from anywhere: `python3 tools/card_data/make_card_data.py [OUT_DIR]`.
The truth file's `_meta` names the card dump the table was last merged with (import_dump.py),
read from source/bg_cards_source.json."""
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TRIBES = ["Beast", "Demon", "Dragon", "Elemental", "Mech", "Murloc", "Naga", "Pirate",
          "Quilboar", "Undead"]
KEYWORDS = {"bc": "battlecry", "dr": "deathrattle", "ds": "divine_shield", "t": "taunt",
            "rb": "reborn", "wf": "windfury", "v": "venomous", "av": "avenge", "ra": "rally"}
FLAG_ORDER = ["battlecry", "deathrattle", "divine_shield", "taunt", "reborn", "windfury",
              "venomous", "avenge", "rally"]
NOTES = {"out", "tok", "bud", "tw", "dump"}


class TableError(Exception):
    pass


def parse_minions(text):
    """Gives one dict per minion line; raises TableError naming the line for a bad one."""
    rows = []
    for number, line in enumerate(text.splitlines(), 1):
        if not line.strip() or line.startswith("#"):
            continue
        fields = [f.strip() for f in line.split("|")]
        if len(fields) == 8:
            fields.append("")
        if len(fields) != 9:
            raise TableError(f"line {number}: expected 8 or 9 fields, found {len(fields)}")
        name, card_id, tribes, tier, atk, health, keywords, notes, golden = fields
        if not name:
            raise TableError(f"line {number}: the name is empty")
        tribe_list = [t.strip() for t in tribes.split(",") if t.strip()]
        for t in tribe_list:
            if t not in TRIBES + ["Neutral", "All"]:
                raise TableError(f"line {number}: unknown tribe {t!r}")
        kws = [k for k in keywords.split(",") if k]
        for k in kws:
            if k not in KEYWORDS:
                raise TableError(f"line {number}: unknown keyword {k!r}")
        note_list = [n for n in notes.split(",") if n]
        for n in note_list:
            if n not in NOTES:
                raise TableError(f"line {number}: unknown note {n!r}")
        try:
            tier_n, atk_n, health_n = int(tier), int(atk), int(health)
        except ValueError:
            raise TableError(f"line {number}: tier, attack and health must be whole numbers")
        if not 1 <= tier_n <= 7:
            raise TableError(f"line {number}: tier {tier_n} is outside 1 to 7")
        if atk_n < 0 or health_n < 0:
            raise TableError(f"line {number}: attack and health cannot be negative")
        rows.append({"name": name, "card_id": None if card_id == "-" else card_id,
                     "tribes": tribe_list, "tier": tier_n, "atk": atk_n, "health": health_n,
                     "keywords": {KEYWORDS[k] for k in kws}, "notes": set(note_list),
                     "golden": golden or None})
    return rows


def card_record(row):
    rec = {"name": row["name"]}
    if row["card_id"]:
        rec["card_id"] = row["card_id"]
    tribes = row["tribes"]
    rec["race"] = tribes[0] if tribes else "Neutral"
    if tribes == ["All"]:
        rec["races"] = list(TRIBES)
    elif len(tribes) > 1:
        rec["races"] = list(tribes)
    rec["tier"] = row["tier"]
    rec["atk"] = row["atk"]
    rec["health"] = row["health"]
    for flag in FLAG_ORDER:
        rec[flag] = flag in row["keywords"]
    if "tw" in row["notes"]:
        rec["timewarped"] = True
    return rec


def truth_record(row):
    rec = {"name": row["name"]}
    if row["card_id"]:
        rec["card_id"] = row["card_id"]
    rec["type"] = "MINION"
    tribes = row["tribes"]
    rec["tribes"] = list(TRIBES) if tribes == ["All"] else [t for t in tribes if t != "Neutral"]
    rec["is_pool_minion"] = not (row["notes"] & {"out", "tok", "bud"})
    if row.get("golden"):
        rec["golden_card_id"] = row["golden"]
    if "bud" in row["notes"]:
        rec["buddy"] = True
    rec["facts_from"] = "dump" if "dump" in row["notes"] else "table"
    return rec


def dump(obj):
    return json.dumps(obj, indent=2, ensure_ascii=False) + "\n"


def render(rows, others, meta=None):
    """The three card files' texts, by path under data/."""
    names = [r["name"] for r in rows]
    dupes = sorted({n for n in names if names.count(n) > 1})
    if dupes:
        raise TableError(f"names listed twice: {', '.join(dupes)}")
    truth = {"description": others["description"]}
    if meta:
        truth["_meta"] = meta
    truth["cards"] = [truth_record(r) for r in rows] + others["cards"]
    return {"bg_card_data.json": dump([card_record(r) for r in rows]),
            "bg_cards_truth.json": dump(truth),
            os.path.join("audit", "bg_cards_truth.json"): dump(truth)}


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "..", "data")
    with open(os.path.join(HERE, "minions.txt"), encoding="utf-8") as f:
        rows = parse_minions(f.read())
    with open(os.path.join(HERE, "others.json"), encoding="utf-8") as f:
        others = json.load(f)
    meta = None
    source = os.path.join(HERE, "source", "bg_cards_source.json")
    if os.path.exists(source):
        with open(source, encoding="utf-8") as f:
            meta = json.load(f).get("_meta")
    outputs = render(rows, others, meta)
    os.makedirs(os.path.join(out_dir, "audit"), exist_ok=True)
    for rel, text in outputs.items():
        with open(os.path.join(out_dir, rel), "w", encoding="utf-8") as f:
            f.write(text)


if __name__ == "__main__":
    try:
        main()
    except TableError as e:
        sys.exit(f"make_card_data: {e}")
