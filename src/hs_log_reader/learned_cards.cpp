// Learning minions from the log, keeping them in learned_cards.json and merging them under the
// shipped card data.
#include "hs_log_reader/learned_cards.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "common/json_read.h"
#include "hs_log_reader/card_identity.h"

namespace hs_log_reader {

namespace {

using json = nlohmann::json;

// Pairs the log's word for a tribe with the name used in the card data. The log word serves both
// as a CARDRACE value and as the name of a tag that is set to "1".
struct TribeName {
  std::string_view log;  // the CARDRACE value, or the name of a further-tribe tag
  std::string_view ours;
};
// MECHANICAL and MECH both lead to "Mech", so a lookup by our name can meet two log words.
constexpr std::array<TribeName, 12> kTribes = {{{"BEAST", "Beast"},
                                                {"DEMON", "Demon"},
                                                {"DRAGON", "Dragon"},
                                                {"ELEMENTAL", "Elemental"},
                                                {"MECHANICAL", "Mech"},
                                                {"MECH", "Mech"},
                                                {"MURLOC", "Murloc"},
                                                {"NAGA", "Naga"},
                                                {"PIRATE", "Pirate"},
                                                {"QUILBOAR", "Quilboar"},
                                                {"UNDEAD", "Undead"},
                                                {"ALL", "All"}}};
// The game's tags for a further tribe, by number (the log prints unnamed tags by number).
struct RaceTag {
  // Kept as text because it is looked up as a tag name in the registry's name table.
  std::string_view number;
  std::string_view ours;
};
constexpr std::array<RaceTag, 10> kRaceTags = {{{"2542", "Beast"},
                                                {"2537", "Demon"},
                                                {"2523", "Dragon"},
                                                {"2540", "Elemental"},
                                                {"2539", "Mech"},
                                                {"2536", "Murloc"},
                                                {"2553", "Naga"},
                                                {"2522", "Pirate"},
                                                {"2546", "Quilboar"},
                                                {"2534", "Undead"}}};
struct Keyword {
  std::string_view tag;
  std::string_view flag;
};
// POISONOUS and VENOMOUS share one flag, so these ten tags give nine flags. A flag added here must
// also go into kFlags, or card_record will not write it.
constexpr std::array<Keyword, 10> kKeywords = {{{"BATTLECRY", "battlecry"},
                                                {"DEATHRATTLE", "deathrattle"},
                                                {"DIVINE_SHIELD", "divine_shield"},
                                                {"TAUNT", "taunt"},
                                                {"REBORN", "reborn"},
                                                {"WINDFURY", "windfury"},
                                                {"VENOMOUS", "venomous"},
                                                {"POISONOUS", "venomous"},
                                                {"AVENGE", "avenge"},
                                                {"BACON_RALLY", "rally"}}};
constexpr std::array<std::string_view, 9> kFlags = {"battlecry", "deathrattle", "divine_shield",
                                                    "taunt",     "reborn",      "windfury",
                                                    "venomous",  "avenge",      "rally"};
// "All" is left out on purpose: from_json accepts it separately, and card_record expands it into
// this list.
constexpr std::array<std::string_view, 10> kOurTribes = {
    "Beast",  "Demon", "Dragon", "Elemental", "Mech",
    "Murloc", "Naga",  "Pirate", "Quilboar",  "Undead"};

// The whole text must be a number that fits an int: "12" and "-1" parse, while "", "12x" and an
// overflowing value give nothing.
std::optional<int> whole(std::string_view s) {
  int v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

std::string_view tag_value(const EntityRegistry& reg, const EntityRecord& e, std::string_view tag) {
  // A tag name the registry does not know reads as empty, so flag_set takes it as not set.
  TagId id = reg.tag_names.find(tag);
  if (id == TagNames::kNoTag) return {};
  return e.tags.value(id);
}

bool flag_set(const EntityRegistry& reg, const EntityRecord& e, std::string_view tag) {
  return tag_value(reg, e, tag) == "1";
}

// A name the log printed for the card itself: not a placeholder for a card its table lacked.
bool real_name(std::string_view n) {
  if (n.empty() || n.starts_with("UNKNOWN ENTITY")) return false;
  // At least one visible character is needed, so a name of spaces fails. The unsigned char
  // matters: bytes of non-Latin UTF-8 names are above 127 and would be negative, and so refused,
  // where char is signed.
  return std::any_of(n.begin(), n.end(), [](unsigned char c) { return c > ' '; });
}

bool golden_id(std::string_view cid) {
  return cid.ends_with("_G") || cid.find("_G_") != std::string_view::npos ||
         cid.starts_with("TB_BaconUps");
}

// Lower is better. Any text other than "tavern" or "hand" ranks with the board, which covers odd
// values read from the file.
int rank_of(const std::string& seen_in) {
  if (seen_in == "tavern") return 0;
  if (seen_in == "hand") return 1;
  return 2;
}

// Whether `fresh` is the better witness of the card's base facts than `old`: the tavern before
// the hand before the board, and among equals the smaller stats (buffs only add).
bool better(const LearnedCard& fresh, const LearnedCard& old) {
  // A 3/3 from the tavern beats a 2/2 from the hand. Within the tavern a 2/3 (sum 5) replaces a
  // 3/3 (sum 6). Equal sums give false, so the same facts seen again do not count as a change.
  int a = rank_of(fresh.seen_in), b = rank_of(old.seen_in);
  if (a != b) return a < b;
  return fresh.atk + fresh.health < old.atk + old.health;
}

std::optional<int64_t> bartender_pid(const EntityRegistry& reg) {
  // A bartender in play is preferred to the cached id, which serves only when none is found.
  for (const auto& e : reg.entities()) {
    if (e.card_id && is_bartender_cardid(*e.card_id) && in_zone(e, "PLAY")) return e.player;
  }
  return reg.cached_bartender_pid;
}

}  // namespace

bool LearnedCard::sane() const {
  // Attack may be 0 but health may not. observe, from_json, add and merge_learned all pass cards
  // through this test, so a changed limit also affects which stored records still load.
  return real_name(name) && !card_id.empty() && tier >= 1 && tier <= 7 && atk >= 0 && health >= 1;
}

json LearnedCard::to_json() const {
  return json{{"card_id", card_id},   {"name", name},      {"tier", tier},
              {"atk", atk},           {"health", health},  {"tribes", tribes},
              {"keywords", keywords}, {"seen_in", seen_in}};
}

std::optional<LearnedCard> LearnedCard::from_json(const json& j) {
  if (!j.is_object()) return std::nullopt;
  LearnedCard c;
  c.card_id = common::json_text(j, "card_id");
  c.name = common::json_text(j, "name");
  // These three must be present and be JSON integers: a missing tier, "3" as text or 3.0 rejects
  // the record.
  for (auto [key, out] : {std::pair{"tier", &c.tier}, {"atk", &c.atk}, {"health", &c.health}}) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number_integer()) return std::nullopt;
    *out = it->get<int>();
  }
  // The lists are optional: a missing or non-array value leaves the list empty, and elements that
  // are not text are dropped.
  auto texts = [&](const char* key, std::vector<std::string>& out) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_array()) return;
    for (const auto& v : *it)
      if (v.is_string()) out.push_back(v.get<std::string>());
  };
  texts("tribes", c.tribes);
  texts("keywords", c.keywords);
  // One unknown tribe rejects the whole record, since card_record would copy it into the merged
  // data. Keywords need no such check, because card_record writes only the flags in kFlags.
  for (const auto& t : c.tribes)
    if (t != "All" && std::find(kOurTribes.begin(), kOurTribes.end(), t) == kOurTribes.end())
      return std::nullopt;
  c.seen_in = common::json_text(j, "seen_in");
  if (!c.sane()) return std::nullopt;
  return c;
}

std::vector<LearnedCard> CardLearner::observe(const EntityRegistry& reg) {
  std::vector<LearnedCard> learned;
  // Only in the recruit half (odd game turns): in the combat half the tavern's controller holds
  // the opponent's grown board, and the player's board holds combat copies.
  const auto turn = whole(reg.game_tags.value(kTURN));
  // An unreadable turn tag counts as 0 and the high-water mark decides. Turn 7 goes on; turn 8, or
  // no turn at all, learns nothing and judges no entity.
  const int64_t g = std::max<int64_t>(turn.value_or(0), reg.turn_high_water);
  if (g <= 0 || g % 2 == 0) return learned;
  const auto tavern = bartender_pid(reg);
  const auto friendly = reg.friendly_player_id;
  TagId attached_tag = reg.tag_names.find("ATTACHED");
  TagId type_tag = reg.tag_names.find("CARDTYPE");
  // Without this tag no entity can be told to be a minion.
  if (type_tag == TagNames::kNoTag) return learned;
  // The entities an enchantment sits on: their stats are not the card's own.
  std::set<std::string_view> enchanted;
  // This pass must finish before the minions are judged, since an enchantment may come after its
  // minion in the registry. ATTACHED holds the entity id as text, hence the to_string when the set
  // is searched.
  if (attached_tag != TagNames::kNoTag) {
    for (const auto& e : reg.entities()) {
      if (e.tags.value(type_tag) != "ENCHANTMENT") continue;
      // An enchantment that has left play no longer changes its minion's stats.
      if (in_zone(e, "REMOVEDFROMGAME") || in_zone(e, "GRAVEYARD")) continue;
      std::string_view on = e.tags.value(attached_tag);
      if (!on.empty()) enchanted.insert(on);
    }
  }
  for (const auto& e : reg.entities()) {
    if (!e.player || !e.card_id || e.card_id->empty()) continue;
    std::string seen_in;
    if (tavern && *e.player == *tavern && (in_zone(e, "PLAY") || in_zone(e, "HAND"))) {
      seen_in = "tavern";
    } else if (friendly && *e.player == *friendly && in_zone(e, "HAND")) {
      seen_in = "hand";
    } else if (friendly && *e.player == *friendly && in_zone(e, "PLAY")) {
      seen_in = "board";
    } else {
      continue;  // not where a fact may be taken: it may get there later
    }
    // The game number is part of the key, so an entity id used again in a later game is judged
    // afresh.
    const auto key = std::pair{reg.game_number, e.id};
    if (judged_.contains(key)) continue;
    if (e.tags.value(type_tag) != "MINION") {
      // A known type other than minion settles the entity for good. With no type yet it stays
      // unjudged, and a later call looks again.
      if (e.tags.has(type_tag)) judged_.insert(key);
      continue;
    }
    const std::string& cid = *e.card_id;
    if (golden_id(cid) || flag_set(reg, e, "PREMIUM") || enchanted.contains(std::to_string(e.id)) ||
        is_bartender_cardid(cid)) {
      judged_.insert(key);  // a golden or buffed copy never teaches the card's facts
      continue;
    }
    std::string name;
    // The entity's own name comes first; failing that, the name the registry holds for the card
    // id, which another entity may have supplied.
    if (e.name && real_name(*e.name)) {
      name = *e.name;
    } else if (auto it = reg.cardid_to_name.find(cid);
               it != reg.cardid_to_name.end() && real_name(it->second)) {
      name = it->second;
    }
    auto tier = whole(tag_value(reg, e, "TECH_LEVEL"));
    auto atk = whole(e.tags.value(kATK));
    auto health = whole(e.tags.value(kHEALTH));
    if (name.empty() || !tier || !atk || !health) continue;  // not told yet: look again later
    // From here the entity is settled, even if its facts turn out not to be sane. Marking it
    // before the check above would lose minions whose tags arrive over several log lines.
    judged_.insert(key);
    LearnedCard c;
    c.card_id = cid;
    c.name = name;
    c.tier = *tier;
    c.atk = *atk;
    c.health = *health;
    c.seen_in = seen_in;
    std::string_view race = tag_value(reg, e, "CARDRACE");
    for (const auto& t : kTribes) {
      if (race == t.log) c.tribes.emplace_back(t.ours);
    }
    for (const auto& rt : kRaceTags) {
      // A further tribe counts when either its numbered tag or a tag with its log name is set.
      // CARDRACE DRAGON with 2540 set to 1 gives Dragon, then Elemental. The search below keeps a
      // tribe already given by CARDRACE from being listed twice.
      bool set = e.tags.value(reg.tag_names.find(rt.number)) == "1";
      for (const auto& t : kTribes) {
        if (t.ours == rt.ours && flag_set(reg, e, t.log)) set = true;
      }
      if (set && std::find(c.tribes.begin(), c.tribes.end(), rt.ours) == c.tribes.end())
        c.tribes.emplace_back(rt.ours);
    }
    // "All" must stand alone, because card_record recognises it by comparing with exactly that
    // one-element list.
    if (std::find(c.tribes.begin(), c.tribes.end(), "All") != c.tribes.end()) c.tribes = {"All"};
    for (const auto& k : kKeywords) {
      // The second test keeps "venomous" single when both of its tags are set.
      if (flag_set(reg, e, k.tag) &&
          std::find(c.keywords.begin(), c.keywords.end(), k.flag) == c.keywords.end())
        c.keywords.emplace_back(k.flag);
    }
    if (!c.sane()) continue;  // nonsense teaches nothing
    auto it = cards_.find(cid);
    if (it == cards_.end()) {
      cards_.emplace(cid, c);
      learned.push_back(c);
    } else if (better(c, it->second)) {
      it->second = c;
      learned.push_back(c);
    }
  }
  return learned;
}

std::optional<std::string> LearnedCardStore::load() {
  // Cleared first, so a reload that fails leaves an empty store and not the earlier cards.
  cards_.clear();
  std::error_code ec;
  // A missing file is normal and not reported. A path whose existence cannot be checked is treated
  // the same way.
  if (!std::filesystem::exists(path_, ec)) return std::nullopt;
  auto doc = common::read_json_file(path_);
  if (!doc) return path_.string() + ": not valid JSON; its cards are not used";
  const json* list = doc->is_object() && doc->contains("cards") ? &(*doc)["cards"] : nullptr;
  if (!list || !list->is_array()) return path_.string() + ": no list of cards; not used";
  size_t bad = 0;
  for (const auto& rec : *list) {
    auto c = LearnedCard::from_json(rec);
    if (!c) {
      ++bad;
      continue;
    }
    auto same = std::find_if(cards_.begin(), cards_.end(),
                             [&](const LearnedCard& o) { return o.card_id == c->card_id; });
    // The first record of a card id wins, and later ones are dropped without counting as
    // malformed.
    if (same == cards_.end()) cards_.push_back(*c);
  }
  // The good records are kept here, so a returned message does not always mean an empty store.
  if (bad) return path_.string() + ": " + std::to_string(bad) + " record(s) skipped as malformed";
  return std::nullopt;
}

// Works in memory only; the result tells the caller whether save has anything new to write. It is
// also true when a better sighting replaced a stored card, and false when each card was nonsense,
// known or no better.
bool LearnedCardStore::add(const std::vector<LearnedCard>& cards) {
  bool changed = false;
  for (const auto& c : cards) {
    if (!c.sane()) continue;
    auto same = std::find_if(cards_.begin(), cards_.end(),
                             [&](const LearnedCard& o) { return o.card_id == c.card_id; });
    if (same == cards_.end()) {
      cards_.push_back(c);
      changed = true;
    } else if (better(c, *same)) {
      *same = c;
      changed = true;
    }
  }
  return changed;
}

void LearnedCardStore::save() const {
  json list = json::array();
  // A copy is sorted, so the file's order depends on the card ids alone and not on when each card
  // was learned, while the store keeps its own order.
  auto sorted = cards_;
  std::sort(sorted.begin(), sorted.end(),
            [](const LearnedCard& a, const LearnedCard& b) { return a.card_id < b.card_id; });
  for (const auto& c : sorted) list.push_back(c.to_json());
  json doc = {{"description",
               "Minions learned from the game's log: their facts as the game showed them at base "
               "state. The program writes this file; the shipped card data wins over it."},
              {"cards", list}};
  std::error_code ec;
  // An error here is not checked: if the folder is still missing, opening the temporary file fails
  // and the throw below reports it.
  if (path_.has_parent_path()) std::filesystem::create_directories(path_.parent_path(), ec);
  // The temporary file sits in the same folder, so the rename stays within one file system and
  // never has to copy.
  auto tmp = path_;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << doc.dump(2) << "\n";
    // Flushed before the check, as a full disk may show only when buffered text is written out.
    // The surrounding block then closes the stream before the rename, which Windows can refuse for
    // an open file.
    out.flush();
    if (!out) {
      std::filesystem::remove(tmp, ec);
      throw std::runtime_error(path_.string() + ": could not write the learned cards");
    }
  }
  std::filesystem::rename(tmp, path_, ec);
  // The former store file is still in place when the rename fails; only the temporary file is
  // removed.
  if (ec) {
    std::filesystem::remove(tmp, ec);
    throw std::runtime_error(path_.string() + ": could not replace the learned cards file");
  }
}

json card_record(const LearnedCard& c) {
  json rec = {{"name", c.name}, {"card_id", c.card_id}};
  // No tribes gives race "Neutral" without races. One tribe gives race alone. Dragon and Elemental
  // give race "Dragon" and both in races. "All" gives race "All" with the ten tribe names in
  // races.
  if (c.tribes.empty()) {
    rec["race"] = "Neutral";
  } else if (c.tribes == std::vector<std::string>{"All"}) {
    rec["race"] = "All";
    rec["races"] = json(std::vector<std::string>(kOurTribes.begin(), kOurTribes.end()));
  } else {
    rec["race"] = c.tribes.front();
    if (c.tribes.size() > 1) rec["races"] = c.tribes;
  }
  rec["tier"] = c.tier;
  rec["atk"] = c.atk;
  rec["health"] = c.health;
  // Each flag is written, true or false, so a record has the same keys whatever the card's
  // keywords.
  for (auto f : kFlags) {
    rec[std::string(f)] =
        std::find(c.keywords.begin(), c.keywords.end(), std::string(f)) != c.keywords.end();
  }
  rec["learned"] = true;
  return rec;
}

MergedCards merge_learned(const json& shipped, const std::vector<LearnedCard>& learned) {
  MergedCards m;
  m.records = shipped.is_array() ? shipped : json::array();
  // Both maps hold positions in m.records. emplace keeps the first of any duplicates, so the
  // earliest shipped record with an id or name is the one matched.
  std::map<std::string, size_t> by_id, by_name;
  for (size_t i = 0; i < m.records.size(); ++i) {
    const auto& r = m.records[i];
    // Elements that are not objects stay in the result but are never matched.
    if (!r.is_object()) continue;
    std::string id = common::json_text(r, "card_id");
    if (!id.empty()) by_id.emplace(id, i);
    by_name.emplace(common::json_text(r, "name"), i);
  }
  for (const auto& c : learned) {
    if (!c.sane()) continue;
    std::optional<size_t> at;
    // The id is tried first; the name catches a shipped record that has no id or a different one.
    if (auto i = by_id.find(c.card_id); i != by_id.end())
      at = i->second;
    else if (auto n = by_name.find(c.name); n != by_name.end())
      at = n->second;
    if (!at) {
      m.records.push_back(card_record(c));
      // The new record is indexed as well, so a later learned card with the same id or name is
      // compared with it and not appended twice.
      by_id.emplace(c.card_id, m.records.size() - 1);
      by_name.emplace(c.name, m.records.size() - 1);
      m.added.push_back(c.name);
      continue;
    }
    // This reference points into m.records, so nothing may be appended while it is in use. The
    // shipped record is only read: differences go to disagreements and the record stays as it was.
    const json& s = m.records[*at];
    const json mine = card_record(c);
    auto differs = [&](const char* fact) {
      auto a = s.find(fact);
      // A fact the shipped record lacks also counts as a disagreement, with null as the shipped
      // value. Shipped attack 2 against learned 3 is noted as learned 3, shipped 2.
      if (a == s.end() || *a != mine[fact]) {
        m.disagreements.push_back(
            {common::json_text(s, "name"), fact, mine[fact], a == s.end() ? json() : *a});
      }
    };
    for (const char* fact : {"tier", "atk", "health", "race"}) differs(fact);
    if (s.contains("races") || mine.contains("races")) {
      // A side without races counts as an empty list. The arrays are compared in order, so the
      // same two tribes the other way round are noted as a disagreement.
      json a = s.value("races", json::array()), b = mine.value("races", json::array());
      if (a != b) m.disagreements.push_back({common::json_text(s, "name"), "races", b, a});
    }
    std::string sid = common::json_text(s, "card_id");
    // Reached with different ids only after a match by name. A shipped record without an id has
    // nothing to disagree with.
    if (!sid.empty() && sid != c.card_id) {
      m.disagreements.push_back({common::json_text(s, "name"), "card_id", c.card_id, sid});
    }
  }
  return m;
}

}  // namespace hs_log_reader
