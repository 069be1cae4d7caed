#!/usr/bin/env python3
"""Turns the game's card definitions as XML (CardDefs.xml, or its Battlegrounds part
CardDefs.Bacon.xml, as the community's data repository publishes them) into the HearthstoneJSON
format that import_dump.py reads: one object per card, English names and texts.

    python3 tools/card_data/carddefs_to_json.py CardDefs.Bacon.xml cards.json

The build is read from the file's root element and printed, to hand to import_dump.py --build.
"""
import json
import sys
import xml.etree.ElementTree as ET

CARD_TYPES = {3: "HERO", 4: "MINION", 5: "SPELL", 6: "ENCHANTMENT", 7: "WEAPON",
              10: "HERO_POWER", 39: "LOCATION", 40: "BATTLEGROUND_QUEST_REWARD",
              42: "BATTLEGROUND_SPELL", 43: "BATTLEGROUND_ANOMALY", 44: "BATTLEGROUND_TRINKET"}
# The CARDRACE values of the Battlegrounds tribes, and the tags that give a card a further tribe.
RACES = {11: "UNDEAD", 14: "MURLOC", 15: "DEMON", 17: "MECHANICAL", 18: "ELEMENTAL", 20: "BEAST",
         23: "PIRATE", 24: "DRAGON", 26: "ALL", 43: "QUILBOAR", 92: "NAGA", 126: "ABERRATION"}
RACE_TAGS = {2534: "UNDEAD", 2536: "MURLOC", 2537: "DEMON", 2539: "MECHANICAL",
             2540: "ELEMENTAL", 2542: "BEAST", 2522: "PIRATE", 2523: "DRAGON", 2546: "QUILBOAR",
             2553: "NAGA"}
MECHANIC_TAGS = {"BATTLECRY", "DEATHRATTLE", "DIVINE_SHIELD", "TAUNT", "REBORN", "WINDFURY",
                 "MEGA_WINDFURY", "VENOMOUS", "POISONOUS", "AVENGE", "BACON_RALLY",
                 "TRIGGER_VISUAL", "AURA", "START_OF_COMBAT", "END_OF_TURN_TRIGGER", "MAGNETIC",
                 "CHOOSE_ONE", "DISCOVER", "ELITE"}
# SPELL_SCHOOL values of Battlegrounds cards: a trinket's is its kind, lesser or greater.
SPELL_SCHOOLS = {9: "TAVERN", 11: "LESSER_TRINKET", 12: "GREATER_TRINKET", 13: "UPGRADE"}
BATTLEGROUNDS_SET = 1453


def convert_entity(e):
    card = {"id": e.get("CardID"), "dbfId": int(e.get("ID"))}
    tags, mechanics, races, refs = {}, [], [], []
    for t in e.findall("Tag"):
        name, enum = t.get("name"), int(t.get("enumID"))
        if t.get("type") == "LocString":
            en = t.find("enUS")
            tags[name] = en.text if en is not None and en.text else ""
            continue
        value = int(t.get("value", "0") or 0)
        tags[name] = value
        if enum in RACE_TAGS and value:
            races.append(RACE_TAGS[enum])
        if name in MECHANIC_TAGS and value:
            mechanics.append(name)
    for r in e.findall("ReferencedTag"):
        if r.get("name") and int(r.get("value", "0") or 0):
            refs.append(r.get("name"))
    card["name"] = tags.get("CARDNAME", "")
    if tags.get("CARDTYPE") in CARD_TYPES:
        card["type"] = CARD_TYPES[tags["CARDTYPE"]]
    if tags.get("CARD_SET") == BATTLEGROUNDS_SET:
        card["set"] = "BATTLEGROUNDS"
    for src, dst in (("TECH_LEVEL", "techLevel"), ("ATK", "attack"), ("HEALTH", "health"),
                     ("COST", "cost"), ("ARMOR", "armor")):
        if src in tags:
            card[dst] = tags[src]
    # The definitions leave out tags whose value is 0: a minion with no ATK has 0 attack, a
    # hero power, trinket or tavern spell with no COST costs nothing.
    if card.get("type") == "MINION":
        card.setdefault("attack", 0)
    if card.get("type") in ("HERO_POWER", "BATTLEGROUND_TRINKET", "BATTLEGROUND_SPELL"):
        card.setdefault("cost", 0)
    if tags.get("SPELL_SCHOOL") in SPELL_SCHOOLS:
        card["spellSchool"] = SPELL_SCHOOLS[tags["SPELL_SCHOOL"]]
    first = RACES.get(tags.get("CARDRACE"))
    all_races = ([first] if first else []) + [r for r in races if r != first]
    if all_races:
        card["race"] = all_races[0]
        card["races"] = all_races
    if mechanics:
        card["mechanics"] = mechanics
    if refs:
        card["referencedTags"] = refs
    if tags.get("CARDTEXT"):
        card["text"] = tags["CARDTEXT"]
    flags = {"IS_BACON_POOL_MINION": "isBattlegroundsPoolMinion",
             "IS_BACON_POOL_SPELL": "isBattlegroundsPoolSpell",
             "BACON_BUDDY": "isBattlegroundsBuddy", "BACON_HERO_CAN_BE_DRAFTED": "battlegroundsHero",
             "HIDE_COST": "hideCost"}
    for src, dst in flags.items():
        if tags.get(src):
            card[dst] = True
    links = {"BACON_TRIPLE_UPGRADE_MINION_ID": "battlegroundsPremiumDbfId",
             "BACON_TRIPLED_BASE_MINION_ID": "battlegroundsNormalDbfId",
             "HERO_POWER": "heroPowerDbfId", "BACON_COMPANION_ID": "battlegroundsBuddyDbfId",
             "BACON_SKIN_PARENT_ID": "battlegroundsSkinParentId"}
    for src, dst in links.items():
        if tags.get(src):
            card[dst] = tags[src]
    return card


def convert(xml_text):
    """(build, cards) of a CardDefs document."""
    root = ET.fromstring(xml_text)
    if root.tag != "CardDefs":
        raise ValueError("not a CardDefs document")
    return root.get("build", "unknown"), [convert_entity(e) for e in root.findall("Entity")]


def main(argv):
    if len(argv) != 3:
        sys.exit("usage: carddefs_to_json.py CARDDEFS.xml OUT.json")
    try:
        with open(argv[1], encoding="utf-8") as f:
            build, cards = convert(f.read())
    except (OSError, ValueError, ET.ParseError) as e:
        sys.exit(f"carddefs_to_json: {argv[1]}: {e}")
    with open(argv[2], "w", encoding="utf-8", newline="\n") as f:
        json.dump(cards, f, indent=1, ensure_ascii=False)
        f.write("\n")
    print(f"build {build}: {len(cards)} cards")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
