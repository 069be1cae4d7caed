// Card identity: names, heroes, skins, kinds of card id and minion stats.
#include "hs_log_reader/card_identity.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "common/text.h"

namespace hs_log_reader {

namespace {

// The size must equal the number of entries: a missing one would leave an empty prefix, which
// matches each id and would turn all cards into UI cards. Matching is case-sensitive, hence both
// "8P_" and "8p_Reroll".
constexpr std::array<std::string_view, 12> kIgnorePrefixes{
    "TB_BaconShop_HERO_PH", "TB_BaconShop_HP_",       "TB_BaconShop_8P_",      "TB_BaconShopBob_",
    "TB_BaconShop_LockAll", "TB_BaconShop_DragBuy",   "TB_BaconShop_DragSell", "TB_BaconShopTechUp",
    "TB_BaconShop_Reroll",  "TB_BaconShop_8p_Reroll", "TB_BaconShop_3ofKind",  "BG_Consumed",
};

bool is_alnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Length of a trailing "_SKIN_" plus letters and digits (in any letter case), or 0.
size_t skin_suffix_length(std::string_view cid) {
  // Walks back over the trailing letters and digits, then checks the six characters before them.
  // For an id ending in "_SKIN_A" the walk stops before "A" and the result is 7.
  size_t i = cid.size();
  while (i > 0 && is_alnum(cid[i - 1])) --i;
  // No tail means nothing follows the marker, and fewer than six characters before it would make
  // `i - 6` wrap around.
  if (i == cid.size() || i < 6) return 0;
  constexpr std::string_view kSkin = "_SKIN_";
  for (size_t k = 0; k < 6; ++k) {
    // `toupper` is undefined for negative values, so the character goes through `unsigned char`
    // first.
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(cid[i - 6 + k])));
    if (c != kSkin[k]) return 0;
  }
  return cid.size() - (i - 6);
}

// Returns null on a miss. The pointer leads to the map's own string, not to the buffer, so a later
// call does not overwrite it.
const std::string* lookup(const std::unordered_map<std::string, std::string>& m,
                          std::string_view key) {
  if (m.empty()) return nullptr;
  // The maps take only whole strings as keys; one kept buffer spares an allocation per call.
  thread_local std::string k;
  // `assign` reuses the capacity the buffer has already grown to.
  k.assign(key);
  auto it = m.find(k);
  return it == m.end() ? nullptr : &it->second;
}

// Only the exact texts "1" and "True" count as set.
bool flag(const TagMap& tags, TagId id) {
  std::string_view v = tags.value(id);
  return v == "1" || v == "True";
}

}  // namespace

bool is_bartender_cardid(std::string_view cid) {
  return !cid.empty() && (cid.starts_with("TB_BaconShopBob") || cid.starts_with("BG31_BOB"));
}

bool is_pending_reward_cardid(std::string_view cid) {
  return cid.find("Triples") != std::string_view::npos;
}

std::string _base_hero_cardid(std::string_view cid) {
  return std::string(cid.substr(0, cid.size() - skin_suffix_length(cid)));
}

// An empty fallback is treated like none and becomes "Unknown", so the result is never blank
// through the fallback.
std::string _resolve_hero_name(const ReferenceData& ref, std::string_view cid,
                               std::optional<std::string_view> fallback_name) {
  std::string fallback = fallback_name && !fallback_name->empty() ? std::string(*fallback_name)
                                                                  : std::string("Unknown");
  if (cid.empty()) return fallback;
  // The base id goes first so that a skin reports the name of its hero; the full id is tried only
  // when the base has no name.
  if (const auto* n = lookup(ref.hero_id_to_name, _base_hero_cardid(cid))) return *n;
  if (const auto* n = lookup(ref.hero_id_to_name, cid)) return *n;
  return fallback;
}

std::optional<std::string> _resolve_hero_skin_name(const ReferenceData& ref, std::string_view cid) {
  if (cid.empty() || skin_suffix_length(cid) == 0) return std::nullopt;
  const auto* skin = lookup(ref.hero_id_to_name, cid);
  if (!skin) return std::nullopt;
  const auto* base = lookup(ref.hero_id_to_name, _base_hero_cardid(cid));
  // A skin named like its base hero adds nothing to show. When the base has no name, the skin's
  // name is still returned.
  if (base && *base == *skin) return std::nullopt;
  return *skin;
}

bool _is_ui_card(std::string_view card_id) {
  // An entity without a card id is hidden as well.
  if (card_id.empty()) return true;
  for (auto p : kIgnorePrefixes) {
    if (card_id.starts_with(p)) return true;
  }
  return false;
}

bool _is_ui_entity(const EntityRecord& e) {
  std::string_view c = e.card_id ? std::string_view(*e.card_id) : std::string_view();
  constexpr std::string_view kHeroPower = "TB_BaconShop_HP_";
  // Ids with the hero power prefix need a closer look, since the prefix list alone would hide all
  // of them, including cards that are neither powers nor enchantments.
  if (!c.starts_with(kHeroPower)) return _is_ui_card(c);
  // The hero power's own enchantments ("TB_BaconShop_HP_022e") are no cards either.
  if (const std::string* type = e.tags.get(kCARDTYPE)) {
    return *type == "HERO_POWER" || *type == "ENCHANTMENT";
  }
  // Without the tag, the shape of the id decides: "022" and "022e" are UI, while "022t" is not.
  std::string_view rest = c.substr(kHeroPower.size());
  bool digits = !rest.empty() && std::all_of(rest.begin(), rest.end(),
                                             [](char ch) { return ch >= '0' && ch <= '9'; });
  return digits || c.ends_with("e");
}

bool _is_bg_minion_cardid(std::string_view cid) {
  // "^BG(\d+|_[A-Z]+|DUO\d*|S)_": a number, "_" and capitals, "DUO" with an optional number,
  // or "S" (the original set's ids), each followed by "_".
  if (!cid.starts_with("BG")) return false;
  std::string_view r = cid.substr(2);
  auto followed_by_underscore = [&](size_t n) { return n < r.size() && r[n] == '_'; };
  size_t n = 0;
  while (n < r.size() && r[n] >= '0' && r[n] <= '9') ++n;
  // Once digits are found the other forms are ruled out: "BG25_" passes and "BG25A_" fails.
  if (n > 0) return followed_by_underscore(n);
  if (!r.empty() && r[0] == '_') {
    size_t k = 1;
    while (k < r.size() && r[k] >= 'A' && r[k] <= 'Z') ++k;
    // `k > 1` demands at least one capital between the underscores, so "BG__" fails while
    // "BG_CFM_" passes.
    return k > 1 && followed_by_underscore(k);
  }
  if (r.starts_with("DUO")) {
    size_t k = 3;
    while (k < r.size() && r[k] >= '0' && r[k] <= '9') ++k;
    // The digits are optional, so "BGDUO_" and "BGDUO2_" both pass.
    return followed_by_underscore(k);
  }
  return r.starts_with("S_");
}

bool _is_hero_card(const ReferenceData& ref, std::string_view cid) {
  if (cid.empty()) return false;
  if (cid.starts_with("TB_BaconShop_HERO_")) return true;
  if (cid.starts_with("BG2") && cid.find("HERO") != std::string_view::npos) return true;
  // Ids outside the two patterns count as heroes only if the hero table names them.
  return lookup(ref.hero_id_to_name, cid) != nullptr;
}

const std::string* _card_name_from_tables(const ReferenceData& ref, std::string_view cid,
                                          const EntityRegistry* registry) {
  if (registry) {
    // Names held by the registry take precedence over the reference table; a null registry just
    // skips this step.
    if (const auto* n = lookup(registry->cardid_to_name, cid)) return n;
  }
  return lookup(ref.card_id_to_name, cid);
}

// Tries the tables, then the entity's own name, then its card id, then "?". The reference may
// point into the tables or into `e`, so it must not outlive them; `_resolve_card_name` gives a
// copy to keep.
const std::string& _resolve_card_name_ref(const ReferenceData& ref, const EntityRecord& e,
                                          const EntityRegistry* registry) {
  // Static because a reference to it is returned.
  static const std::string kUnknown = "?";
  std::string_view c = e.card_id ? std::string_view(*e.card_id) : std::string_view();
  if (const auto* n = _card_name_from_tables(ref, c, registry)) return *n;
  if (e.name && !e.name->empty()) return *e.name;
  if (!c.empty()) return *e.card_id;
  return kUnknown;
}

std::string _resolve_card_name(const ReferenceData& ref, const EntityRecord& e,
                               const EntityRegistry* registry) {
  return _resolve_card_name_ref(ref, e, registry);
}

std::string _resolve_lobby_hero_name(const ReferenceData& ref, const EntityRecord& e,
                                     const EntityRegistry* registry) {
  const std::string& name = _resolve_card_name_ref(ref, e, registry);
  // Without an id the hero table cannot help, so the card name stands.
  if (!e.card_id || e.card_id->empty()) return name;
  // The card name serves as the fallback, so the hero table wins whenever it knows the id.
  return _resolve_hero_name(ref, *e.card_id, name);
}

MinionStats _extract_minion_stats(const EntityRecord& e) {
  MinionStats s;
  s.atk = common::read_int_or(e.tags.value(kATK), 0);
  // This is the health tag as recorded; no damage is subtracted here.
  s.hp = common::read_int_or(e.tags.value(kHEALTH), 0);
  s.divine_shield = flag(e.tags, kDIVINE_SHIELD);
  s.taunt = flag(e.tags, kTAUNT);
  s.poisonous = flag(e.tags, kPOISONOUS);
  s.venomous = flag(e.tags, kVENOMOUS);
  s.reborn = flag(e.tags, kREBORN);
  s.magnetic = flag(e.tags, kMAGNETIC);
  s.windfury = flag(e.tags, kWINDFURY);
  return s;
}

}  // namespace hs_log_reader
