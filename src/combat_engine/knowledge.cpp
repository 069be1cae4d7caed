// Loading the simulator's data files and resolving every card name they mention into a profile.
#include "combat_engine/knowledge.h"

#include <algorithm>

#include "common/card_records.h"
#include "common/data_file.h"
#include "common/data_search.h"
#include "common/json_read.h"
#include "common/text.h"

namespace combat_engine {

namespace {

using json = nlohmann::json;

// The string_view on the left makes == compare characters, not pointer addresses, so a name read
// from a file matches the literal in the table. Case and punctuation must agree exactly.
bool listed(const std::vector<const char*>& table, std::string_view name) {
  return std::any_of(table.begin(), table.end(), [&](const char* c) { return name == c; });
}

// Numbers from the data files become integers within a sane range: a stat or buff of a billion
// would only overflow the sums of a combat.
constexpr double kNumberLimit = 1000000;
// Clamps before the cast, because converting a double outside the range of int is undefined
// behaviour. NaN fails both limit comparisons, so it has to be caught first. The fraction is cut
// off towards zero: 2.9 gives 2 and 5e9 gives 1000000.
int to_int(double v) {
  if (!(v == v)) return 0;  // NaN
  if (v > kNumberLimit) v = kNumberLimit;
  if (v < -kNumberLimit) v = -kNumberLimit;
  return static_cast<int>(v);
}

// A number member as an integer; 0 when missing or not a number.
int int_member(const json& obj, const std::string& key) {
  if (!obj.is_object()) return 0;
  auto it = obj.find(key);
  if (it == obj.end() || !it->is_number() || it->is_boolean()) return 0;
  return to_int(it->get<double>());
}

// Unlike int_member, returns the value unclamped and with its fraction, so _get_stats can test for
// a missing stat before it rounds.
double number_member(const json& obj, const char* key) {
  if (!obj.is_object()) return 0;
  auto it = obj.find(key);
  if (it == obj.end() || !it->is_number() || it->is_boolean()) return 0;
  return it->get<double>();
}

// Null covers both a missing key and an obj that is not an object, so lookups can be chained into
// entries of any JSON kind. The pointer leads into obj and is good only while obj lives unchanged.
const json* member(const json& obj, const std::string& key) {
  if (!obj.is_object()) return nullptr;
  auto it = obj.find(key);
  return it == obj.end() ? nullptr : &*it;
}

// Returns a copy, so the knowledge does not depend on the documents it was built from, and
// guarantees an object, which lets from_documents loop over items() without checking the kind
// again.
json object_or_empty(const json* v) { return (v && v->is_object()) ? *v : json::object(); }

struct CodeName {
  const char* name;
  CardCode code;
};

// The cards whose rules are built in, by name.
const std::vector<CodeName>& code_names() {
  static const std::vector<CodeName> t = {
      {"Leeroy the Reckless", CardCode::kLeeroy},
      {"Tunnel Blaster", CardCode::kTunnelBlaster},
      {"Scarlet Skull", CardCode::kScarletSkull},
      {"Harmless Bonehead", CardCode::kHarmlessBonehead},
      {"Cadaver Caretaker", CardCode::kCadaverCaretaker},
      {"Kangor's Apprentice", CardCode::kKangorsApprentice},
      {"Stitched Salvager", CardCode::kStitchedSalvager},
      {"Goldrinn, the Great Wolf", CardCode::kGoldrinn},
      {"Ship Master Eudora", CardCode::kEudora},
      {"Eternal Summoner", CardCode::kEternalSummoner},
      {"Titus Rivendare", CardCode::kTitus},
      {"Catacomb Crasher", CardCode::kCatacombCrasher},
      {"Stalwart Kodo", CardCode::kStalwartKodo},
      {"Bristlebach", CardCode::kBristlebach},
      {"Skeletal Strafer", CardCode::kSkeletalStrafer},
      {"P-0UL-TR-0N", CardCode::kPoultron},
      {"Grave Narrator", CardCode::kGraveNarrator},
      {"Eternal Tycoon", CardCode::kEternalTycoon},
      {"Choral Mrrrglr", CardCode::kChoralMrrrglr},
      {"Flighty Scout", CardCode::kFlightyScout},
      {"Prized Promo-Drake", CardCode::kPrizedPromoDrake},
      {"Amber Guardian", CardCode::kAmberGuardian},
  };
  return t;
}

struct SocSize {
  const char* name;
  int atk, hp;
};
// Buff sizes of the dragon and elemental start-of-combat cards.
const std::vector<SocSize>& soc_buff_defaults() {  // _SOC_BUFF_DEFAULTS
  // Read only for a card whose soc_db entry has the type buff_dragons or buff_elementals; being
  // listed here gives a card no start-of-combat effect by itself.
  static const std::vector<SocSize> t = {
      {"Prized Promo-Drake", 4, 4},
      {"Amber Guardian", 2, 2},
      {"Ultraviolet Ascendant", 4, 4},
      {"Fire-forged Evoker", 5, 5},
  };
  return t;
}

// The match is exact and case-sensitive; unknown text becomes kOther instead of failing the load.
SocType soc_type(const std::string& t) {
  if (t == "buff_dragons") return SocType::kBuffDragons;
  if (t == "buff_elementals") return SocType::kBuffElementals;
  if (t == "buff_beasts") return SocType::kBuffBeasts;
  if (t == "buff_generic") return SocType::kBuffGeneric;
  if (t == "summon") return SocType::kSummon;
  if (t == "transform") return SocType::kTransform;
  return SocType::kOther;
}

// Text without a case here becomes kUnhandled; RallyEntry also keeps the original text in
// effect_type.
RallyType rally_type(const std::string& t) {
  if (t == "buff_self") return RallyType::kBuffSelf;
  if (t == "buff_random_friendly") return RallyType::kBuffRandomFriendly;
  if (t == "buff_tribe") return RallyType::kBuffTribe;
  if (t == "trigger_random_friendly_dr") return RallyType::kTriggerRandomFriendlyDr;
  if (t == "summon_token") return RallyType::kSummonToken;
  return RallyType::kUnhandled;
}

// The golden variant of a Rally parameter when the unit is golden and the entry has one.
int rally_pick_param(const json& params, const std::string& key, bool golden) {
  // The presence of the golden key decides, not its value: with atk 2 and golden_atk 4 a golden
  // unit gets 4, but a golden_atk that is not a number gives 0 and does not fall back to 2.
  if (golden && params.is_object() && params.contains("golden_" + key)) {
    return int_member(params, "golden_" + key);
  }
  return int_member(params, key);
}

constexpr int kMaxRallyTriggers = 16;

// The position sets the bit that from_documents hands out: BEAST 1, DEMON 2, DRAGON 4, up to
// UNDEAD 512. Reordering the words changes the masks in the profiles, which combat code tests
// against constants such as kBeast.
constexpr const char* kTribeWords[] = {"BEAST",  "DEMON", "DRAGON", "ELEMENTAL", "MECH",
                                       "MURLOC", "NAGA",  "PIRATE", "QUILBOAR",  "UNDEAD"};

}  // namespace

const std::vector<std::pair<const char*, std::pair<int, int>>>& stat_overrides_legacy() {
  // Second in line in _get_stats: a valid entry in stat_overrides.json beats these pairs, and
  // these pairs beat the card record.
  static const std::vector<std::pair<const char*, std::pair<int, int>>> t = {
      {"Rylak Metalhead", {5, 3}},
      {"Monstrous Macaw", {5, 4}},
      {"Drakkari Enchanter", {1, 5}},
      {"Gem Smuggler", {4, 5}},
      {"Leeroy the Reckless", {6, 2}},
      {"Titus Rivendare", {1, 7}},
      {"Tunnel Blaster", {3, 7}},
      {"Mantid King", {3, 3}},
      {"Brann Bronzebeard", {2, 4}},
      {"King Bagurgle", {4, 4}},
      {"Goldrinn, the Great Wolf", {8, 8}},
      {"Tichondrius", {3, 6}},
      {"Ship Master Eudora", {10, 5}},
      {"Tidemistress Athissa", {6, 7}},
      {"Deflect-o-Bot", {3, 2}},
      {"Tarecgosa", {4, 4}},
      {"Eternal Summoner", {8, 1}},
      {"Sinrunner Blanchy", {8, 8}},
      {"Catacomb Crasher", {4, 10}},
      {"Stalwart Kodo", {16, 32}},
      {"Demon Fodder", {2, 2}},
      {"Laboratory Assistant", {3, 4}},
      {"Woodland Defiler", {5, 6}},
      {"Malchezaar, Prince of Dance", {5, 4}},
      {"Soul Rewinder", {4, 1}},
      {"Wrath Weaver", {1, 4}},
      {"Leeching Felhound", {3, 3}},
      {"Famished Felbat", {6, 3}},
  };
  return t;
}

const std::vector<const char*>& cleave_cards() {
  // The sole source of a profile's cleave flag; the card data is not asked.
  static const std::vector<const char*> t = {"Tunnel Blaster", "Blade Collector",
                                             "Obsidian Ravager"};
  return t;
}

const std::vector<const char*>& scam_cards() {
  // Makes a card venomous in its profile even when its record has no such flag; table_venomous
  // still shows what the record says.
  static const std::vector<const char*> t = {"Mantid King", "Bile Spitter", "Deadly Spore",
                                             "Leeroy the Reckless"};
  return t;
}

const std::vector<const char*>& dr_refire_on_reborn() {
  // Leeroy is not listed, yet refires too: build_profile adds him through his card code.
  static const std::vector<const char*> t = {
      "Scarlet Skull",      "Tunnel Blaster",      "Eternal Summoner",
      "Cadaver Caretaker",  "Harmless Bonehead",   "Stitched Salvager",
      "Ship Master Eudora", "Kangor's Apprentice", "Goldrinn, the Great Wolf"};
  return t;
}

// Names the compiled effect, size and start-of-combat tables use (the analyses add theirs).
std::vector<std::string> _engine_table_names() {
  // Serves two callers: compiled_card_names, and from_documents, which gives each of these names a
  // profile even when no data file mentions it. Repeats are expected, as Tunnel Blaster alone
  // comes from four of the tables; intern returns the existing profile for them and
  // compiled_card_names drops them.
  std::vector<std::string> out;
  for (const auto& [n, s] : stat_overrides_legacy()) out.emplace_back(n);
  for (auto* n : cleave_cards()) out.emplace_back(n);
  for (auto* n : scam_cards()) out.emplace_back(n);
  for (auto* n : dr_refire_on_reborn()) out.emplace_back(n);
  for (const auto& c : code_names()) out.emplace_back(c.name);
  for (const auto& s : soc_buff_defaults()) out.emplace_back(s.name);
  // Neither token is in the tables above, but from_documents looks both up for the summoning
  // deathrattles. Without these two lines the lookups could return null.
  out.emplace_back("Skeleton");
  out.emplace_back("Eternal Knight");
  return out;
}

namespace {

// What the simulator needs of each of its files, and what it does without them.
struct FileNeed {
  const char* file;
  common::JsonShape shape;
  const char* consequence;
};
// The card data must stay the first entry, because CombatKnowledge::load takes its consequence
// text by index 0. The other entries are found by file name, so their order is free.
constexpr FileNeed kFileNeeds[] = {
    {"bg_card_data.json", common::JsonShape::kFilled,
     "the combat simulator plays every card with default stats and no tribe"},
    {"stat_overrides.json", common::JsonShape::kObject,
     "the combat simulator uses no stat overrides"},
    {"dual_tribe_db.json", common::JsonShape::kObject,
     "the combat simulator knows no dual-tribe minions"},
    {"soc_db.json", common::JsonShape::kObject,
     "start-of-combat effects use their built-in values"},
    {"avenge_db.json", common::JsonShape::kObject, "avenge effects use their built-in values"},
    {"rally_db.json", common::JsonShape::kObject, "rally effects use their built-in values"},
    {"pool_db.json", common::JsonShape::kObject, "it is not used"},
    {"tier7_capstones_db.json", common::JsonShape::kObject, "it is not used"},
};

// Runs for its checks alone: the documents are const and nothing is returned. from_documents
// therefore tests the kinds of these members again and treats a wrong one as absent.
void check_members(const CombatKnowledge::Documents& d) {
  using common::JsonKind;
  common::check_data_members(d.stat_overrides, "stat_overrides.json",
                             {{"overrides", JsonKind::kObject}},
                             "the combat simulator uses no stat overrides");
  common::check_data_members(
      d.dual_tribe, "dual_tribe_db.json",
      {{"dual_tribe_minions", JsonKind::kArray}, {"all_tribe_minions", JsonKind::kArray}},
      "that list is not used");
  common::check_data_members(d.rally, "rally_db.json", {{"minions", JsonKind::kObject}},
                             "rally effects use their built-in values");
  common::check_data_entries(d.soc, "soc_db.json", JsonKind::kObject,
                             "those cards use their built-in start-of-combat values");
  common::check_data_entries(d.avenge, "avenge_db.json", JsonKind::kObject,
                             "those cards use their built-in avenge values");
  // Card data may also be a map from name to record, which _load_card_stats accepts; only the list
  // form has its entries checked here.
  if (d.card_data.is_array()) {
    common::check_data_entries(d.card_data, "bg_card_data.json", JsonKind::kObject,
                               "those records are passed over");
  }
}

}  // namespace

json _try_load_json(const std::string& file_name, const common::Folders& folders) {
  common::JsonShape shape = common::JsonShape::kAny;
  const char* consequence = "an empty table is used";
  for (const auto& n : kFileNeeds) {
    // The comma makes both assignments depend on the if. A file name not in the table keeps the
    // permissive shape and the general consequence set above.
    if (file_name == n.file) shape = n.shape, consequence = n.consequence;
  }
  auto doc = common::load_shared_data_file(folders, file_name, shape, consequence);
  // A file that could not be loaded becomes an empty object, so later lookups simply find nothing.
  return doc ? std::move(*doc) : json::object();
}

std::unordered_map<std::string, json> _load_card_stats(const json& card_data) {
  // A list of records keyed by their names (later ones win), or a map as it is.
  std::unordered_map<std::string, json> db;
  if (card_data.is_array()) {
    for (const auto& rec : card_data) {
      if (rec.is_object() && rec.contains("name") && rec["name"].is_string()) {
        db[rec["name"].get<std::string>()] = rec;
      }
    }
  } else if (card_data.is_object()) {
    // Values are taken whatever their kind, which is why _get_stats still tests a record with
    // is_object before using it.
    for (const auto& [name, rec] : card_data.items()) db[name] = rec;
  }
  return db;
}

// Every tribe word is stored in upper case, since has_tribe and the bit table compare words
// exactly. A card for which no source gives a tribe has no entry at all.
std::unordered_map<std::string, std::vector<std::string>> _build_tribe_lookup(
    const std::unordered_map<std::string, json>& card_db, const json& dual_tribe_db) {
  // Card records first, then the dual-tribe and all-tribe lists over them.
  std::unordered_map<std::string, std::vector<std::string>> lookup;
  auto upper_list = [](const std::vector<std::string>& words) {
    std::vector<std::string> out;
    out.reserve(words.size());
    for (const auto& w : words) out.push_back(common::to_upper_ascii(w));
    return out;
  };
  for (const auto& [name, rec] : card_db) {
    std::string race = common::json_text(rec, "race");
    // A filled races list wins over the single race field; an empty list falls through to race.
    if (rec.is_object() && rec.contains("races") && rec["races"].is_array() &&
        !rec["races"].empty()) {
      lookup[name] = upper_list(common::json_texts(rec, "races"));
    } else if (!race.empty()) {
      lookup[name] = {common::to_upper_ascii(race)};
    }
  }
  if (const json* dual = member(dual_tribe_db, "dual_tribe_minions"); dual && dual->is_array()) {
    for (const auto& e : *dual) {
      std::string name = common::json_text(e, "name");
      // Replaces the words from the card record and does not merge them: a card recorded as BEAST
      // but listed here with Mech and Dragon ends up as MECH and DRAGON only.
      if (!name.empty()) lookup[name] = upper_list(common::json_texts(e, "races"));
    }
  }
  // Runs last, so a name in both lists ends up with the single word ALL.
  if (const json* all = member(dual_tribe_db, "all_tribe_minions"); all && all->is_array()) {
    for (const auto& e : *all) {
      std::string name = common::json_text(e, "name");
      if (!name.empty()) lookup[name] = {"ALL"};
    }
  }
  return lookup;
}

// Makes the file-local helper callable from other files.
int _rally_pick_param(const json& params, const std::string& key, bool golden) {
  return rally_pick_param(params, key, golden);
}

CombatKnowledge CombatKnowledge::load(const common::Folders& folders) {
  // The loaded records need to last only until this statement ends, because the other overload
  // copies the card data it uses.
  return load(folders, *common::CardRecords::load(folders));
}

CombatKnowledge CombatKnowledge::load(const common::Folders& folders,
                                      const common::CardRecords& records) {
  Documents d;
  // The card data is the copy every reader shares, read once with the records.
  if (const json* cards = records.card_data_file().use(kFileNeeds[0].consequence)) {
    d.card_data = *cards;
  }
  d.stat_overrides = _try_load_json("stat_overrides.json", folders);
  d.pool = _try_load_json("pool_db.json", folders);
  d.tier7 = _try_load_json("tier7_capstones_db.json", folders);
  d.dual_tribe = _try_load_json("dual_tribe_db.json", folders);
  d.soc = _try_load_json("soc_db.json", folders);
  d.avenge = _try_load_json("avenge_db.json", folders);
  d.rally = _try_load_json("rally_db.json", folders);
  check_members(d);
  return from_documents(d);
}

// The order of the steps matters. The tables are filled first, the tribe lookup is built from
// them, the tribe bits are handed out from that lookup, and only then are profiles built, since
// build_profile reads all of these. A profile is never rebuilt, so a table filled later would be
// missing from it. Token links come last because they need finished profiles to point to.
CombatKnowledge CombatKnowledge::from_documents(const Documents& d) {
  CombatKnowledge k;
  k.card_db = _load_card_stats(d.card_data);
  // The overrides sit one level down in their file, as the rally entries do under "minions"; the
  // soc and avenge files are themselves maps from card name to entry.
  k.stat_overrides_db = object_or_empty(member(d.stat_overrides, "overrides"));
  k.pool_db = d.pool;
  k.tier7_db = d.tier7;
  k.dual_tribe_db = object_or_empty(&d.dual_tribe);
  k.soc_db = object_or_empty(&d.soc);
  k.avenge_db = object_or_empty(&d.avenge);
  k.rally_db = object_or_empty(member(d.rally, "minions"));

  k.tribe_lookup = _build_tribe_lookup(k.card_db, k.dual_tribe_db);

  // Each word gets one bit, doubling from 1, so the ten built-in words use 1 to 512 and leave next
  // at 1024 for words found only in the data.
  TribeMask next = 1;
  for (const char* w : kTribeWords) {
    k.tribe_bits_[w] = next;
    next <<= 1;
  }
  for (const auto& [name, words] : k.tribe_lookup) {
    for (const auto& w : words) {
      // ALL needs no bit because build_profile turns it into the full mask, and a known word keeps
      // the bit it has. Once next reaches kAllTribes no more bits are given, so no single tribe
      // shares the value that means all; later words then get 0 from tribe_bit. The lookup is
      // unordered, so the bits of extra words can differ between builds and must be asked for
      // through tribe_bit.
      if (w == "ALL" || k.tribe_bits_.contains(w) || next == kAllTribes) continue;
      k.tribe_bits_[w] = next;
      next <<= 1;
    }
  }

  // Every name a source mentions gets its profile now; tokens are resolved in a second pass.
  k.plain_ = std::make_unique<CardProfile>();
  for (const auto& [name, rec] : k.card_db) k.intern(name);
  for (const auto& [name, e] : k.stat_overrides_db.items()) k.intern(name);
  for (const auto& [name, words] : k.tribe_lookup) k.intern(name);
  for (const auto& [name, e] : k.soc_db.items()) k.intern(name);
  for (const auto& [name, e] : k.avenge_db.items()) k.intern(name);
  for (const auto& [name, e] : k.rally_db.items()) k.intern(name);
  for (const auto& name : _engine_table_names()) k.intern(name);
  // Tokens are collected first and interned afterwards, so profiles_ does not grow while it is
  // being walked.
  std::vector<std::string> tokens;
  for (auto& [name, p] : k.profiles_) {
    if (p->rally && !p->rally->token.empty()) tokens.push_back(p->rally->token);
  }
  for (const auto& t : tokens) k.intern(t);
  // No third pass is needed: every name in rally_db already has its profile, so a token interned
  // just now has no rally and no token of its own. Each find here succeeds because its token was
  // interned above.
  for (auto& [name, p] : k.profiles_) {
    if (p->rally && !p->rally->token.empty()) p->rally->token_card = k.find(p->rally->token);
  }
  k.skeleton_ = k.find("Skeleton");
  k.eternal_knight_ = k.find("Eternal Knight");
  return k;
}

// Builds a profile at the first mention and returns the same one afterwards. Each profile sits in
// its own heap allocation, so the returned pointer stays valid while the map grows and when the
// whole CombatKnowledge is moved.
const CardProfile* CombatKnowledge::intern(const std::string& name) {
  auto it = profiles_.find(name);
  if (it != profiles_.end()) return it->second.get();
  auto p = std::make_unique<CardProfile>(build_profile(name));
  const CardProfile* raw = p.get();
  profiles_.emplace(name, std::move(p));
  return raw;
}

// Only looks up and never builds, so a name that was not interned during loading gives null.
const CardProfile* CombatKnowledge::find(std::string_view name) const {
  auto it = profiles_.find(std::string(name));
  return it == profiles_.end() ? nullptr : it->second.get();
}

const json* CombatKnowledge::card_record(std::string_view name) const {
  auto it = card_db.find(std::string(name));
  return it == card_db.end() ? nullptr : &it->second;
}

// Tries four sources in turn: the override file, the compiled pairs, the card record, and finally
// 3/3. With no valid override Goldrinn is 8/8, whatever his record says.
std::pair<int, int> CombatKnowledge::_get_stats(std::string_view name) const {
  const std::string key(name);
  if (const json* entry = member(stat_overrides_db, key)) {
    const json* stats = member(*entry, "stats");
    // Anything but exactly two numbers is passed over, and the search goes on with the next source
    // as if there were no override.
    if (stats && stats->is_array() && stats->size() == 2 && (*stats)[0].is_number() &&
        (*stats)[1].is_number()) {
      return {to_int((*stats)[0].get<double>()), to_int((*stats)[1].get<double>())};
    }
  }
  for (const auto& [n, s] : stat_overrides_legacy()) {
    if (name == n) return s;
  }
  if (const json* rec = card_record(name); rec && rec->is_object() && !rec->empty()) {
    // A stat of 0 counts as missing, for attack under either key as well as for health: a record
    // with atk 0 and health 2 gives 3/2.
    double atk = number_member(*rec, "atk");
    if (atk == 0) atk = number_member(*rec, "attack");
    if (atk == 0) atk = 3;
    double health = number_member(*rec, "health");
    if (health == 0) health = 3;
    return {to_int(atk), to_int(health)};
  }
  return {3, 3};
}

// Accepts any letter case. An unknown tribe gives 0, which leaves a mask unchanged when it is
// added with OR.
TribeMask CombatKnowledge::tribe_bit(std::string_view tribe) const {
  auto it = tribe_bits_.find(common::to_upper_ascii(tribe));
  return it == tribe_bits_.end() ? 0 : it->second;
}

// Compares words and not bits, so it also answers for a tribe that got no bit. A card marked ALL
// matches whatever tribe is asked for.
bool CombatKnowledge::has_tribe(std::string_view name, std::string_view tribe) const {
  auto it = tribe_lookup.find(std::string(name));
  if (it == tribe_lookup.end()) return false;
  const std::string want = common::to_upper_ascii(tribe);
  return std::any_of(it->second.begin(), it->second.end(),
                     [&](const std::string& w) { return w == "ALL" || w == want; });
}

// An override can add a deathrattle but not take one away: with any other trigger the flag in the
// card record still decides.
bool CombatKnowledge::_has_deathrattle(std::string_view name) const {
  if (const json* entry = member(stat_overrides_db, std::string(name))) {
    const json* logic = member(*entry, "engine_logic");
    if (logic && common::json_text(*logic, "trigger") == "deathrattle") return true;
  }
  const json* rec = card_record(name);
  return rec && common::json_flag(*rec, "deathrattle");
}

// Gathers everything known about one name, reading the tables and the tribe bits, so intern may
// call it only once those are complete. A name without a record still gets a usable profile from
// the fallback stats and the compiled lists.
CardProfile CombatKnowledge::build_profile(const std::string& name) const {
  CardProfile p;
  p.name = name;
  std::tie(p.atk, p.health) = _get_stats(name);
  // Static, so the references rec and params can bind to it when there is no record or no params,
  // and the reads below need no null checks.
  static const json kEmpty = json::object();
  const json* rec_ptr = card_record(name);
  const json& rec = rec_ptr ? *rec_ptr : kEmpty;
  // The table_ fields keep what the card record says, apart from the values used in play, which a
  // compiled list may change, as it does for venomous.
  p.taunt = p.table_taunt = common::json_flag(rec, "taunt");
  p.reborn = p.table_reborn = common::json_flag(rec, "reborn");
  p.divine_shield = p.table_divine_shield = common::json_flag(rec, "divine_shield");
  p.windfury = common::json_flag(rec, "windfury");
  p.table_venomous = common::json_flag(rec, "venomous");
  p.venomous = p.table_venomous || listed(scam_cards(), name);
  p.cleave = listed(cleave_cards(), name);
  // The record's own number, 0 when absent, whereas p.atk may come from an override or the default
  // of 3.
  p.table_atk = number_member(rec, "atk");
  // A tier that is missing or below 1 leaves the profile's default in place.
  if (const double t = number_member(rec, "tier"); t >= 1) p.tier = to_int(t);
  if (auto it = tribe_lookup.find(name); it != tribe_lookup.end()) {
    // BEAST and DRAGON together give 1 | 4 = 5, so one mask answers for both tribes.
    for (const auto& w : it->second) p.tribes |= (w == "ALL") ? kAllTribes : tribe_bit(w);
  }
  // The code selects the built-in rules in combat, so a card whose name differs from the table
  // even by a comma keeps the default code and has none of them.
  for (const auto& c : code_names()) {
    if (name == c.name) p.code = c.code;
  }
  // Stricter than has_deathrattle: only the override file can set it, not the flag in the card
  // record. The deathrattles of Goldrinn, Eudora and Eternal Summoner do nothing without it.
  if (const json* entry = member(stat_overrides_db, name)) {
    const json* logic = member(*entry, "engine_logic");
    p.dr_gate = logic && common::json_text(*logic, "trigger") == "deathrattle";
  }
  p.has_deathrattle = _has_deathrattle(name);
  p.refires_on_reborn = listed(dr_refire_on_reborn(), name) || p.code == CardCode::kLeeroy;
  if (const json* entry = member(avenge_db, name)) {
    const json* t = member(*entry, "threshold");
    // Only a JSON integer is taken, so 4 counts but 4.0 does not. A threshold of 0 leaves avenges
    // false.
    if (t && t->is_number_integer()) p.avenge_threshold = to_int(t->get<double>());
    p.avenges = p.avenge_threshold != 0;
  }
  if (const json* entry = member(soc_db, name)) {
    p.soc = soc_type(common::json_text(*entry, "effect_type"));
    if (p.soc == SocType::kBuffDragons || p.soc == SocType::kBuffElementals) {
      // Starts with 3/3 for dragons or 4/4 for elementals, then a card with its own size replaces
      // that: Amber Guardian as a dragon buff ends at 2/2.
      p.soc_atk = p.soc_hp = (p.soc == SocType::kBuffDragons) ? 3 : 4;
      for (const auto& s : soc_buff_defaults()) {
        if (name == s.name) p.soc_atk = s.atk, p.soc_hp = s.hp;
      }
    }
  }
  if (const json* entry = member(rally_db, name)) {
    RallyEntry r;
    r.effect_type = common::json_text(*entry, "effect_type");
    r.type = rally_type(r.effect_type);
    const json* params_ptr = member(*entry, "params");
    const json& params = params_ptr ? *params_ptr : kEmpty;
    // Index 0 holds the values of a plain unit and index 1 those of a golden one, so combat can
    // pick by the golden flag without reading JSON.
    for (int g = 0; g < 2; ++g) {
      r.atk[g] = rally_pick_param(params, "atk", g == 1);
      r.hp[g] = rally_pick_param(params, "hp", g == 1);
      int count = rally_pick_param(params, "trigger_count", g == 1);
      // No card fires more than a few; a huge count in a data file must not stall a combat.
      r.trigger_count[g] = count == 0 ? 1 : std::min(count, kMaxRallyTriggers);
    }
    r.tribe_word = common::to_upper_ascii(common::json_text(params, "tribe"));
    // 0 stands for no tribe given as well as for an unknown one; tribe_word tells the two apart.
    r.tribe = r.tribe_word.empty() ? 0 : tribe_bit(r.tribe_word);
    // Only the name is stored here. The token's profile may not exist yet, so from_documents fills
    // token_card once every profile is built.
    r.token = common::json_text(params, "token");
    p.rally = std::move(r);
  }
  return p;
}

}  // namespace combat_engine
