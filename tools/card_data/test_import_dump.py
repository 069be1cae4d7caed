#!/usr/bin/env python3
"""The importer on a small dump in the public format (tests/fixtures/card_dump): tribes, dual
tribes and "All", tokens, golden ids, heroes with their powers and buddies, a card that left the
pool, the knowledge files, and a rerun that changes nothing."""
import json
import os
import shutil
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import carddefs_to_json  # noqa: E402
import import_dump  # noqa: E402
import make_card_data  # noqa: E402

FIXTURE = os.path.join(HERE, "..", "..", "tests", "fixtures", "card_dump")
META = {"source": "test fixture", "build": "1", "date": "2026-01-01"}


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


class ImportTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp()
        cls.root = os.path.join(cls.tmp, "root")
        shutil.copytree(os.path.join(FIXTURE, "root"), cls.root)
        with open(os.path.join(FIXTURE, "cards.json"), encoding="utf-8") as f:
            cls.doc = import_dump.extract(json.load(f), META)
        cls.provenance = import_dump.run(cls.doc, cls.root, cls.root)
        table = os.path.join(cls.root, "tools", "card_data")
        cls.rows = {r["name"]: r for r in
                    make_card_data.parse_minions(read(os.path.join(table, "minions.txt")))}
        cls.others = json.loads(read(os.path.join(table, "others.json")))
        data = os.path.join(cls.root, "data")
        cls.data = {n: json.loads(read(os.path.join(data, n))) for n in
                    ("bg_card_data.json", "bg_cards_truth.json", "hero_db_full.json",
                     "anomaly_db.json", "trinket_db.json", "tavern_spell_db.json",
                     "card_data_source.json")}

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp)

    def test_minion_rows_take_the_dumps_facts(self):
        cases = [
            # name, card id, tribes, tier, atk, health, keywords, notes, golden id
            ("Razorfen Geomancer", "BG20_100", ["Quilboar"], 1, 2, 1, {"battlecry"}, {"dump"},
             "BG20_100_G"),
            ("Twin-Tribe Scout", "BG_TEST_DUAL", ["Beast", "Pirate"], 3, 3, 4,
             {"deathrattle", "taunt"}, {"dump"}, "BG_TEST_DUAL_G"),
            ("Every-Tribe Amalgam", "BG_TEST_ALL", ["All"], 2, 2, 2, {"divine_shield", "rally"},
             {"dump"}, None),
            ("Sewer Rat", "BG19_010", ["Beast"], 2, 3, 2, {"deathrattle"}, {"out", "dump"},
             "BG19_010_G"),
            ("Half-Shell", "BG19_010t", ["Beast"], 1, 2, 3, {"taunt"}, {"tok", "dump"},
             "BG19_010_Gt"),
            ("Retired Brawler", "BG_TEST_LEFT", ["Murloc"], 4, 5, 5, {"venomous"},
             {"out", "tw", "dump"}, None),
            ("Lucifron", "TB_BaconShop_HERO_11_Buddy", ["Neutral"], 5, 6, 5, set(),
             {"bud", "dump"}, "TB_BaconShop_HERO_11_Buddy_G"),
            ("Hand Kept Card", None, ["Mech"], 2, 2, 2, {"divine_shield"}, set(), None),
        ]
        for name, cid, tribes, tier, atk, health, kws, notes, golden in cases:
            with self.subTest(name):
                r = self.rows[name]
                self.assertEqual((r["card_id"], r["tribes"], r["tier"], r["atk"], r["health"],
                                  r["keywords"], r["notes"], r["golden"]),
                                 (cid, tribes, tier, atk, health, kws, notes, golden))

    def test_only_base_minions_become_rows(self):
        # golden copies, enchantments, heroes and cards of other modes are not minions of ours
        self.assertEqual(set(self.rows), {
            "Razorfen Geomancer", "Twin-Tribe Scout", "Every-Tribe Amalgam", "Sewer Rat",
            "Half-Shell", "Retired Brawler", "Lucifron", "Hand Kept Card"})
        self.assertNotIn("CS2_231", {c["id"] for c in self.doc["cards"]})

    def test_card_files_carry_tribes_pool_and_golden_ids(self):
        cards = {c["name"]: c for c in self.data["bg_card_data.json"]}
        self.assertEqual(cards["Twin-Tribe Scout"]["race"], "Beast")
        self.assertEqual(cards["Twin-Tribe Scout"]["races"], ["Beast", "Pirate"])
        self.assertEqual(cards["Every-Tribe Amalgam"]["races"], make_card_data.TRIBES)
        self.assertTrue(cards["Every-Tribe Amalgam"]["rally"])
        truth = self.data["bg_cards_truth.json"]
        self.assertEqual(truth["_meta"], META)
        minions = {c["name"]: c for c in truth["cards"] if c["type"] == "MINION"}
        pool = {n for n, c in minions.items() if c["is_pool_minion"]}
        self.assertEqual(pool, {"Razorfen Geomancer", "Twin-Tribe Scout", "Every-Tribe Amalgam",
                                "Hand Kept Card"})
        self.assertEqual(minions["Sewer Rat"]["golden_card_id"], "BG19_010_G")
        self.assertEqual(minions["Razorfen Geomancer"]["facts_from"], "dump")
        self.assertEqual(minions["Hand Kept Card"]["facts_from"], "table")
        self.assertTrue(minions["Lucifron"]["buddy"])

    def test_heroes_get_armour_power_and_buddy(self):
        heroes = [c for c in self.others["cards"] if c["type"] == "HERO"]
        by_id = {h["card_id"]: h for h in heroes}
        rag = by_id["TB_BaconShop_HERO_11"]
        self.assertEqual((rag["armor"], rag["health"], rag["buddy"]), (15, 30, "Lucifron"))
        self.assertEqual(rag["hero_power"], {
            "card_id": "TB_BaconShop_HP_087", "name": "DIE, INSECTS!", "cost": 0,
            "text": "Passive. After you kill 25 enemy minions, get Sulfuras. (@ left!)"})
        self.assertNotIn("armor", by_id["TB_BaconShop_HERO_11_SKIN_A"])  # our skin row is kept
        self.assertNotIn("TB_BaconShop_HERO_11_SKIN_A", {c["id"] for c in self.doc["cards"]
                                                         if c.get("armor")})
        self.assertEqual(by_id["TB_BaconShop_HERO_99"]["hero_power"]["name"], "Worthy Sacrifice")
        self.assertEqual(len(heroes), 3)  # the dump's skin is not added as a hero

        db = self.data["hero_db_full.json"]
        self.assertEqual(db["Ragnaros the Firelord"], {
            "favored_comps": ["Any"], "power_type": "passive", "cost": 0, "armor": 15,
            "hp_text": "Passive. After you kill 25 enemy minions, get Sulfuras. (@ left!)",
            "sequencing_note": "kept", "hero_power": "DIE, INSECTS!", "buddy": "Lucifron",
            "buddy_text": "Your end of turn effects trigger an extra time."})
        # a hero the file lacks comes with the game's facts, and is listed for a maintainer to
        # write its favoured compositions and notes
        self.assertEqual(db["Kel'Thuzad"], {
            "favored_comps": [], "armor": 5, "hero_power": "Worthy Sacrifice", "cost": 1,
            "hp_text": "Choose a minion. Destroy it and summon a copy.",
            "power_type": "activated"})
        self.assertEqual(self.data["card_data_source.json"]["heroes_awaiting_our_notes"],
                         ["Kel'Thuzad"])

    def test_the_kind_of_a_hero_power_follows_its_text_and_cost(self):
        cases = [
            ("<b>Start of Combat:</b> Give your left-most minion +3/+3.", False, "start_of_combat"),
            ("<b>Passive.</b> <b>Start of Game:</b> Get a Tavern spell.", True, "start_of_game"),
            ("<b>Start of your turn:</b> Gain 1 Gold.", True, "start_of_turn"),
            ("<b>Passive.</b> After you kill 25 enemy minions, get Sulfuras.", False, "passive"),
            ("After a friendly minion kills an enemy, give it +1 Attack.", True, "passive"),
            ("Choose a minion in the Tavern. Set its stats to 2.", False, "activated"),
        ]
        for text, hide_cost, kind in cases:
            with self.subTest(text):
                self.assertEqual(import_dump.power_type_of({"text": text, "hideCost": hide_cost}),
                                 kind)

    def test_anomalies_trinkets_and_spells_keep_their_own_members(self):
        self.assertEqual(self.data["anomaly_db.json"]["Secrets of Norgannon"],
                         {"text": "Tavern Tier 7 is unlocked.", "scope": "tavern",
                          "effect": "tier_7"})
        self.assertEqual(self.data["trinket_db.json"]["Karazhan Chess Set"],
                         {"tier": "greater", "impact": "HIGH", "cost": 5,
                          "text": "Start of Combat: Summon copies.", "favored_comps": ["Any"]})
        # a game text longer than the ranking's room stays beside ours; a new trinket is listed
        brew = self.data["trinket_db.json"]["Booty Bay Brew"]
        self.assertEqual((brew["cost"], brew["text"]),
                         (3, "End of turn: Pirates gain stats per unspent Gold."))
        self.assertTrue(brew["game_text"].startswith("At the end of your turn"))
        self.assertNotIn("Brand New Bauble", self.data["trinket_db.json"])
        self.assertEqual(self.data["card_data_source.json"]["cards_the_files_lack"],
                         {"trinket_db.json": ["Brand New Bauble"]})
        self.assertEqual(self.data["tavern_spell_db.json"], {
            "Tavern Coin": {"text": "Gain 1 Gold.", "cost": 1},
            "Fresh Tab": {"text": "Gain 2 Gold next turn.", "cost": 1, "tier": 1}})

    def test_provenance_names_the_source_and_counts(self):
        prov = self.data["card_data_source.json"]
        self.assertEqual(prov["_meta"], META)
        self.assertIn("hero_db_full.json", prov["files"])
        self.assertEqual(prov["counts"], {"pool_minions": 4, "minions_from_dump": 7,
                                          "heroes": 2, "hero_powers": 2})

    def test_a_rerun_on_its_own_output_changes_nothing(self):
        again = os.path.join(self.tmp, "again")
        import_dump.run(self.doc, self.root, again)
        for rel in ("tools/card_data/minions.txt", "tools/card_data/others.json",
                    "data/bg_card_data.json", "data/bg_cards_truth.json",
                    "data/hero_db_full.json", "data/trinket_db.json"):
            with self.subTest(rel):
                self.assertEqual(read(os.path.join(again, rel)), read(os.path.join(self.root, rel)))


class GoldenIdTest(unittest.TestCase):
    def test_a_golden_copy_the_extract_lacks_keeps_the_tables_golden_id(self):
        # an extract of part of the definitions may name a golden copy only by its dbfId
        cards = [{"id": "BGS_004", "dbfId": 59670, "name": "Wrath Weaver", "type": "MINION",
                  "techLevel": 1, "races": ["DEMON"], "attack": 1, "health": 3,
                  "isBattlegroundsPoolMinion": True, "battlegroundsPremiumDbfId": 59679},
                 {"id": "BG_KEEP", "dbfId": 1, "name": "Kept Apart", "type": "MINION",
                  "techLevel": 2, "attack": 2, "health": 2, "battlegroundsPremiumDbfId": 2},
                 {"id": "BG_KEEP_G", "dbfId": 2, "name": "Kept Apart", "type": "MINION",
                  "techLevel": 2, "attack": 4, "health": 4, "battlegroundsNormalDbfId": 1}]
        dump = import_dump.Dump({"_meta": META, "cards": cards})
        table = ("Wrath Weaver | - | Demon | 2 | 1 | 4 | | | TB_BaconUps_004\n"
                 "Kept Apart | BG_KEEP | Neutral | 2 | 2 | 2 | | | BG_OLD_G\n")
        rows = {r["name"]: r for r in
                make_card_data.parse_minions(import_dump.merge_table(table, dump))}
        self.assertEqual((rows["Wrath Weaver"]["card_id"], rows["Wrath Weaver"]["tier"],
                          rows["Wrath Weaver"]["health"], rows["Wrath Weaver"]["golden"]),
                         ("BGS_004", 1, 3, "TB_BaconUps_004"))
        # a golden copy the extract carries wins over the table's
        self.assertEqual(rows["Kept Apart"]["golden"], "BG_KEEP_G")


class CompleteDumpTest(unittest.TestCase):
    def test_a_complete_dump_marks_the_minions_it_lacks_as_out(self):
        cards = [{"id": "BG_HERE", "dbfId": 1, "name": "Still Here", "type": "MINION",
                  "techLevel": 2, "attack": 2, "health": 3, "isBattlegroundsPoolMinion": True}]
        table = ("Still Here | - | Neutral | 3 | 1 | 1 | |\n"
                 "Never Was | - | Beast | 2 | 2 | 2 | dr |\n"
                 "A Token | - | Beast | 1 | 1 | 1 | | tok\n"
                 "Old Timewarp | - | Murloc | 3 | 3 | 3 | | tw\n")
        for complete, never_was in ((False, set()), (True, {"out"})):
            with self.subTest(complete=complete):
                dump = import_dump.Dump({"_meta": dict(META, complete=complete), "cards": cards})
                rows = {r["name"]: r for r in
                        make_card_data.parse_minions(import_dump.merge_table(table, dump))}
                self.assertEqual(rows["Never Was"]["notes"], never_was)
                self.assertEqual((rows["Still Here"]["tier"], rows["Still Here"]["notes"]),
                                 (2, {"dump"}))
                self.assertEqual(rows["A Token"]["notes"], {"tok"})
                self.assertEqual(rows["Old Timewarp"]["notes"], {"tw"})


class UnknownTribeTest(unittest.TestCase):
    def test_a_pool_minion_of_a_tribe_we_do_not_know_counts_as_neutral_and_is_listed(self):
        card = {"id": "BG_NEW", "dbfId": 5, "name": "Odd One", "type": "MINION", "techLevel": 3,
                "attack": 3, "health": 4, "race": "ABERRATION", "races": ["ABERRATION"],
                "isBattlegroundsPoolMinion": True}
        self.assertEqual(import_dump.tribes_of(card), ["Neutral"])
        self.assertEqual(import_dump.unknown_tribes(card), ["ABERRATION"])
        self.assertEqual(import_dump.unknown_tribes(dict(card, races=["BEAST"])), [])


class InputTest(unittest.TestCase):
    def test_a_dump_that_is_not_a_list_of_cards_is_refused(self):
        for bad in ({"cards": 1}, [1, 2], "text"):
            with self.subTest(bad=bad), self.assertRaises(import_dump.ImportError_):
                import_dump.extract(bad, META)

    def test_bad_table_lines_name_their_line(self):
        for line, message in [
            (" | - | Beast | 1 | 1 | 1 | |", "name is empty"),
            ("A | - | Beast | 8 | 1 | 1 | |", "outside 1 to 7"),
            ("A | - | Beast | 1 | -1 | 1 | |", "negative"),
            ("A | - | Gnome | 1 | 1 | 1 | |", "unknown tribe"),
            ("A | - | Beast | 1 | 1 | 1 | zz |", "unknown keyword"),
            ("A | - | Beast | 1 | 1 |", "expected 8 or 9 fields"),
        ]:
            with self.subTest(line=line):
                with self.assertRaisesRegex(make_card_data.TableError, "line 2: .*" + message):
                    make_card_data.parse_minions("# header\n" + line + "\n")

    def test_card_text_is_cleaned_for_reading(self):
        for raw, clean in [
            ("<b>Battlecry:</b> Get 2\n<b>Blood Gems</b>.", "Battlecry: Get 2 Blood Gems."),
            ("[x]Deal $3 damage_to a\nminion.", "Deal 3 damage to a minion."),
            ("&lt;b&gt;Taunt&lt;/b&gt;", "Taunt"),
            ("[x]On Turn 8, choose a\nGreater <b>Trinket</b> to buy.\n<i>({0} |4(turn, turns) "
             "left!)</i>@[x]On Turn 8, choose a\nGreater <b>Trinket</b> to buy.\n<i>(Done!)</i>",
             "On Turn 8, choose a Greater Trinket to buy."),
            ("<b>Passive.</b> After 25 kills, get Sulfuras. <i>(@ left!)</i>",
             "Passive. After 25 kills, get Sulfuras. (@ left!)"),
            (None, ""),
        ]:
            with self.subTest(raw=raw):
                self.assertEqual(import_dump.clean_text(raw), clean)


CARDDEFS = """<?xml version="1.0" encoding="utf-8"?>
<CardDefs build="253932">
<Entity CardID="BG_X_1" ID="11" version="2">
  <Tag enumID="185" name="CARDNAME" type="LocString"><enUS>Scrap Hound</enUS><deDE>x</deDE></Tag>
  <Tag enumID="184" name="CARDTEXT" type="LocString"><enUS>&lt;b&gt;Taunt&lt;/b&gt;</enUS></Tag>
  <Tag enumID="45" name="HEALTH" type="Int" value="4"/>
  <Tag enumID="183" name="CARD_SET" type="Int" value="1453"/>
  <Tag enumID="190" name="TAUNT" type="Int" value="1"/>
  <Tag enumID="200" name="CARDRACE" type="Int" value="17"/>
  <Tag enumID="202" name="CARDTYPE" type="Int" value="4"/>
  <Tag enumID="1429" name="BACON_TRIPLE_UPGRADE_MINION_ID" type="Int" value="12"/>
  <Tag enumID="1440" name="TECH_LEVEL" type="Int" value="2"/>
  <Tag enumID="1456" name="IS_BACON_POOL_MINION" type="Int" value="1"/>
  <Tag enumID="2542" name="1" type="Int" value="1"/>
</Entity>
<Entity CardID="BG_X_H" ID="20" version="2">
  <Tag enumID="185" name="CARDNAME" type="LocString"><enUS>Test Hero</enUS></Tag>
  <Tag enumID="45" name="HEALTH" type="Int" value="30"/>
  <Tag enumID="202" name="CARDTYPE" type="Int" value="3"/>
  <Tag enumID="292" name="ARMOR" type="Int" value="12"/>
  <Tag cardID="BG_X_Hp" enumID="380" name="HERO_POWER" type="Card" value="21"/>
  <Tag enumID="1491" name="BACON_HERO_CAN_BE_DRAFTED" type="Int" value="1"/>
</Entity>
<Entity CardID="BG_X_Hp" ID="21" version="2">
  <Tag enumID="185" name="CARDNAME" type="LocString"><enUS>Free Power</enUS></Tag>
  <Tag enumID="202" name="CARDTYPE" type="Int" value="10"/>
</Entity>
<Entity CardID="BG_X_MagicItem_1" ID="30" version="2">
  <Tag enumID="185" name="CARDNAME" type="LocString"><enUS>Test Trinket</enUS></Tag>
  <Tag enumID="48" name="COST" type="Int" value="3"/>
  <Tag enumID="202" name="CARDTYPE" type="Int" value="44"/>
  <Tag enumID="1635" name="SPELL_SCHOOL" type="Int" value="12"/>
</Entity>
</CardDefs>
"""


class CardDefsTest(unittest.TestCase):
    def test_the_xml_definitions_become_the_public_format(self):
        build, cards = carddefs_to_json.convert(CARDDEFS)
        self.assertEqual(build, "253932")
        by_id = {c["id"]: c for c in cards}
        self.assertEqual(by_id["BG_X_1"], {
            "id": "BG_X_1", "dbfId": 11, "name": "Scrap Hound", "type": "MINION",
            "set": "BATTLEGROUNDS", "techLevel": 2, "health": 4, "attack": 0,
            "race": "MECHANICAL", "races": ["MECHANICAL", "BEAST"], "mechanics": ["TAUNT"],
            "text": "<b>Taunt</b>", "isBattlegroundsPoolMinion": True,
            "battlegroundsPremiumDbfId": 12})
        self.assertEqual((by_id["BG_X_H"]["armor"], by_id["BG_X_H"]["heroPowerDbfId"],
                          by_id["BG_X_H"]["battlegroundsHero"]), (12, 21, True))
        self.assertEqual(by_id["BG_X_Hp"]["cost"], 0)  # a power without COST costs nothing
        trinket = by_id["BG_X_MagicItem_1"]
        self.assertEqual((trinket["type"], trinket["spellSchool"], trinket["cost"]),
                         ("BATTLEGROUND_TRINKET", "GREATER_TRINKET", 3))
        self.assertEqual(import_dump.trinket({}, trinket)["tier"], "greater")

    def test_the_trinket_offered_wins_over_its_upgraded_copy_of_the_same_name(self):
        cards = [{"id": "BG_X_MagicItem_2t", "dbfId": 41, "name": "Charm",
                  "type": "BATTLEGROUND_TRINKET", "spellSchool": "GREATER_TRINKET", "cost": 1,
                  "text": "Your minions have +8/+5."},
                 {"id": "BG_X_MagicItem_2", "dbfId": 40, "name": "Charm",
                  "type": "BATTLEGROUND_TRINKET", "spellSchool": "LESSER_TRINKET", "cost": 2,
                  "text": "Your minions have +2/+1."}]
        for order in (cards, cards[::-1]):
            dump = import_dump.Dump({"_meta": META, "cards": order})
            db, missing = import_dump.update_named({"Charm": {"impact": "LOW"}}, dump,
                                                   "BATTLEGROUND_TRINKET", import_dump.trinket,
                                                   add_new=False)
            self.assertEqual((db["Charm"]["tier"], db["Charm"]["cost"], missing),
                             ("lesser", 2, []))

    def test_a_trinket_keeps_our_text_when_the_games_names_other_tribes(self):
        ours = {"text": "Mech: Start of Combat, summon an Ancestral Automaton.", "impact": "LOW"}
        cases = [("Start of Combat: summon an Ancestral Automaton.", ours["text"]),
                 ("Start of Combat: your Mechs gain +2/+2.", "Start of Combat: your Mechs gain +2/+2."),
                 ("Your Beasts gain +2/+2.", ours["text"])]
        for game, shown in cases:
            with self.subTest(game):
                rec = import_dump.trinket(ours, {"text": game, "cost": 2})
                self.assertEqual(rec["text"], shown)
                self.assertEqual(rec.get("game_text"), None if shown == game else game)
                self.assertEqual(rec["impact"], "LOW")

    def test_other_documents_are_refused(self):
        with self.assertRaises(ValueError):
            carddefs_to_json.convert("<Other/>")


if __name__ == "__main__":
    unittest.main()
