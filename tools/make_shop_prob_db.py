#!/usr/bin/env python3
"""Writes data/shop_prob_db.json: the chance of seeing one particular minion in one refresh.

Usage:  python3 tools/make_shop_prob_db.py [CARD_DATA] [OUT]
        (defaults: data/bg_card_data.json and data/shop_prob_db.json)

How the numbers are derived, so they can be regenerated when a patch changes the pool:
- COPIES_PER_CARD: copies of each minion of a tier in the shared pool (the game's current values).
- SHOP_SIZE: offers per refresh at each tavern tier.
- The pool of a lobby holds every neutral minion and the minions of 5 of the 10 tribes, so a
  tribal minion's tier contributes half of its tribal minions; a minion of several tribes counts
  as in the lobby when any of them is (taken as 3/4 of them).
- At tavern tier T a refresh draws SHOP_SIZE[T] offers from all copies of tiers 1 to T. The chance
  of one particular card of tier C <= T in a refresh is 1 - (1 - copies[C] / total[T]) ** slots,
  in percent, rounded to three decimals.
The counts of minions per tier come from the card data file (minions with `tier` 1 to 6; tier 7
minions never come from refreshes), counting only the shop pool's minions as bg_cards_truth.json
beside it marks them (`is_pool_minion`); older cards and tokens never come from refreshes.
"""
import json
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
COPIES_PER_CARD = {1: 16, 2: 15, 3: 13, 4: 11, 5: 9, 6: 7, 7: 0}
SHOP_SIZE = {1: 3, 2: 4, 3: 4, 4: 5, 5: 5, 6: 6, 7: 7}
TRIBES_IN_LOBBY = 5
TRIBES = 10


def in_lobby_weight(card):
    races = card.get("races") or [card.get("race", "")]
    races = [r for r in races if r and r.lower() not in ("neutral", "all")]
    if not races:
        return 1.0
    if len(races) == 1:
        return TRIBES_IN_LOBBY / TRIBES
    return 0.75


def main(argv):
    src = argv[1] if len(argv) > 1 else os.path.join(ROOT, "data", "bg_card_data.json")
    out = argv[2] if len(argv) > 2 else os.path.join(ROOT, "data", "shop_prob_db.json")
    with open(src, encoding="utf-8") as f:
        cards = json.load(f)
    truth_path = os.path.join(os.path.dirname(os.path.abspath(src)), "bg_cards_truth.json")
    if os.path.exists(truth_path):
        with open(truth_path, encoding="utf-8") as f:
            pool = {c["name"] for c in json.load(f)["cards"]
                    if c.get("type") == "MINION" and c.get("is_pool_minion")}
        cards = [c for c in cards if c.get("name") in pool]
    minions_per_tier = {t: 0.0 for t in range(1, 8)}
    for c in cards:
        t = c.get("tier")
        if isinstance(t, int) and 1 <= t <= 7:
            minions_per_tier[t] += in_lobby_weight(c)
    prob = {}
    for tavern in range(1, 8):
        total = sum(minions_per_tier[t] * COPIES_PER_CARD[t] for t in range(1, tavern + 1))
        row = {}
        for tier in range(1, tavern + 1):
            share = COPIES_PER_CARD[tier] / total if total else 0.0
            row[str(tier)] = round(100.0 * (1.0 - (1.0 - share) ** SHOP_SIZE[tavern]), 3)
        prob[str(tavern)] = row
    doc = {
        "_meta": {
            "source": "tools/make_shop_prob_db.py",
            "assumptions": "5 of 10 tribes in the lobby; uniform draws from the tiers at or below the tavern",
            "minions_per_tier_in_lobby": {str(t): round(v, 2) for t, v in minions_per_tier.items()},
        },
        "copies_per_card": {str(t): n for t, n in COPIES_PER_CARD.items()},
        "shop_size": {str(t): n for t, n in SHOP_SIZE.items()},
        "prob_per_roll": prob,
    }
    with open(out, "w", encoding="utf-8", newline="\n") as f:
        json.dump(doc, f, indent=2)
        f.write("\n")
    print(f"{os.path.relpath(out, ROOT)}: prob_per_roll for tavern tiers 1-7")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
