// Blood gem value: replacements, additive cards and trinket bonuses.
#include "synergy_engine/blood_gems.h"

#include <algorithm>
#include <cmath>

#include "common/data_file.h"
#include "common/json_read.h"
#include "synergy_engine/card_knowledge.h"
#include "synergy_engine/scoring.h"

namespace synergy_engine {

namespace {

using json = nlohmann::json;

// Works out the attack and health one gem gives, then words the result as advice lines. The data
// file supplies the base and the cards' numbers, while the trinket bonuses are compiled in. The
// calculation takes the highest base first and then adds cards and trinkets, recording each
// contribution beside the totals. The advice runs it twice, for board-played and hand-played gems,
// and prints the difference from those records. Nothing is changed by either call, so they can be
// made in any order.
const char* const kReplacements[] = {"Charlga", "Pokey Thornmantle"};

struct TrinketBonus {
  const char* name;
  int atk;
  int hp;
  const char* condition;
};
// The names are matched exactly, here and again in the conditions of `calculate_blood_gem_value`,
// so a renamed row must be renamed there too. `condition` is only text for the advice line and
// decides nothing.
const TrinketBonus kTrinketBonuses[] = {
    {"Quilligraphy Set", 1, 1, "after Avenge fires this game"},
    {"Surveyor Portrait", 1, 1, "hand-played gems only"},
    {"Great Boar Sticker", 1, 1, "all gems"},
    {"Thornspike Pauldron", 2, 4, "after triggering a deathrattle (temporary)"},
};

// A number of the file as an int. Past a million (or not finite) it counts as missing: no gem is
// worth that, and such a value would overflow once the sources are added up.
int int_or(const json& obj, const char* key, int fallback) {
  constexpr double kLimit = 1'000'000;
  if (!obj.is_object()) return fallback;
  auto it = obj.find(key);
  if (it == obj.end() || !it->is_number()) return fallback;
  const double v = it->get<double>();
  if (!std::isfinite(v) || v < -kLimit || v > kLimit) return fallback;
  // The cast cuts the fraction, so 2.9 counts as 2. It is in range because of the limit above.
  return static_cast<int>(v);
}

// Presence only: two copies of a card on the board count the same as one.
bool on(const std::vector<std::string>& board, const std::string& card) {
  return std::find(board.begin(), board.end(), card) != board.end();
}

std::string plus(int a, int h) { return "+" + std::to_string(a) + "/+" + std::to_string(h); }

// A trinket's bonus line, "  + NAME: +A/+H  (WHEN)" and `tail`, built in one string.
std::string trinket_line(const std::string& name, int a, int h, const std::string& when,
                         const char* tail = "") {
  std::string line = "  + ";
  line.append(name).append(": ").append(plus(a, h)).append("  (").append(when).append(")");
  return line.append(tail);
}

}  // namespace

BloodGemAdvice BloodGemAdvice::load(const common::Folders& folders) {
  constexpr const char* kDefaults = "blood gem advice uses its built-in values";
  auto doc = common::load_shared_data_file(folders, "blood_gem_db.json", common::JsonShape::kObject,
                                           kDefaults);
  if (doc) {
    common::check_data_members(*doc, "blood_gem_db.json",
                               {{"base", common::JsonKind::kObject},
                                {"cards", common::JsonKind::kObject},
                                {"sources", common::JsonKind::kObject}},
                               "that part of the blood gem advice uses its built-in values");
  }
  // An absent document is a valid state: the calculation then starts from 1/1 and finds no card
  // entries, so only trinkets can raise the value.
  return BloodGemAdvice(std::move(doc));
}

GemValue BloodGemAdvice::calculate_blood_gem_value(const std::vector<std::string>& board,
                                                   const std::vector<std::string>& trinkets,
                                                   bool hand_played, bool avenge_active,
                                                   bool dr_recently_triggered) const {
  GemValue v;
  // A copy that lives for this call. The pointers `entry` returns lead into it and must not be
  // kept beyond the call.
  json cards = json::object();
  if (blood_gem_db && blood_gem_db->is_object()) {
    if (auto b = blood_gem_db->find("base"); b != blood_gem_db->end()) {
      v.base_atk = int_or(*b, "atk", 1);
      v.base_hp = int_or(*b, "health", 1);
    }
    if (auto c = blood_gem_db->find("cards"); c != blood_gem_db->end() && c->is_object())
      cards = *c;
  }
  auto entry = [&](const char* card) -> const json* {
    auto it = cards.find(card);
    return it == cards.end() ? nullptr : &*it;
  };
  // A replacement raises the base instead of adding to it, and needs both a place on the board and
  // an entry in the file. Attack and health are compared separately: over a 1/1 base, cards of 3/1
  // and 2/2 would give 3/2.
  for (const char* card : kReplacements) {
    const json* e = entry(card);
    if (!on(board, card) || !e) continue;
    v.replacements.push_back(card);
    v.base_atk = std::max(v.base_atk, int_or(*e, "gem_atk", 1));
    v.base_hp = std::max(v.base_hp, int_or(*e, "gem_hp", 1));
  }
  // The totals start from the final base, so this has to follow the replacements and precede
  // everything that adds.
  v.atk = v.base_atk;
  v.hp = v.base_hp;
  // Adds one card's bonus to the totals and records it. A card on the board without an entry in
  // the file is passed over, and a missing number adds 0.
  auto additive = [&](const char* card) {
    const json* e = entry(card);
    if (!on(board, card) || !e) return;
    int a = int_or(*e, "gem_atk", 0), h = int_or(*e, "gem_hp", 0);
    v.additives.emplace_back(card, a, h);
    v.atk += a;
    v.hp += h;
  };
  additive("Sanguine Champion");
  if (avenge_active) additive("Dreaming Thornweaver");
  // Walks the trinkets as given, so one listed twice adds its bonus twice. A name missing from the
  // table adds nothing.
  for (const auto& t : trinkets) {
    for (const auto& b : kTrinketBonuses) {
      if (t != b.name) continue;
      std::string name = b.name;
      // An unmet condition leaves the table loop for this trinket only; the next trinket is still
      // looked at.
      if (name == "Quilligraphy Set" && !avenge_active) break;
      if (name == "Surveyor Portrait" && !hand_played) break;
      if (name == "Thornspike Pauldron" && !dr_recently_triggered) break;
      v.trinket_bonus.emplace_back(name, b.atk, b.hp, b.condition);
      v.atk += b.atk;
      v.hp += b.hp;
    }
  }
  if (v.replacements.size() >= 2) {
    v.ceiling_note = std::to_string(v.replacements.size()) +
                     " replacement cards on board (Charlga/Pokey) - they do NOT stack, only "
                     "highest base applies.";
  }
  return v;
}

std::vector<std::string> BloodGemAdvice::get_blood_gem_advice(const json& state) const {
  auto list = [&](const char* key) {
    auto it = state.find(key);
    return it == state.end() ? std::vector<std::string>{} : card_names(*it);
  };
  auto tribes = list("active_tribes");
  // An empty or absent tribe list means the tribes are not known, and the advice is still given.
  // Only a filled list without Quilboar silences it.
  if (!tribes.empty() && std::find(tribes.begin(), tribes.end(), "Quilboar") == tribes.end())
    return {};
  auto board = list("board");
  auto trinkets = list("active_trinkets");
  // Both values assume Avenge is active and no deathrattle was just triggered, so Thornspike
  // Pauldron never shows in the advice. They differ only in `hand_played`: from a 1/1 base, Great
  // Boar Sticker and Surveyor Portrait give +2/+2 from the board and +3/+3 from the hand.
  GemValue b = calculate_blood_gem_value(board, trinkets, false, true, false);
  GemValue h = calculate_blood_gem_value(board, trinkets, true, true, false);
  std::vector<std::string> lines;
  lines.push_back("Blood Gem value: board-played " + plus(b.atk, b.hp) + ", hand-played " +
                  plus(h.atk, h.hp));
  std::string base = "  Base: " + plus(b.base_atk, b.base_hp);
  if (!b.replacements.empty()) {
    std::string names;
    // The separator goes before each name but the first, so the list has no trailing comma.
    for (const auto& r : b.replacements) names += (names.empty() ? "" : ", ") + r;
    base += " (from " + names + ")";
  }
  lines.push_back(base);
  for (const auto& [card, a, hh] : b.additives) lines.push_back("  + " + card + ": " + plus(a, hh));
  for (const auto& [t, a, hh, cond] : b.trinket_bonus) {
    lines.push_back(trinket_line(t, a, hh, cond));
  }
  // The hand-played value's extra bonuses, past those the board-played value already has.
  for (size_t i = 0; i < h.trinket_bonus.size(); ++i) {
    const auto& [t, a, hh, cond] = h.trinket_bonus[i];
    // Compares how often the bonus occurs on the board side with which occurrence this is on the
    // hand side. Two Great Boar Stickers give `same` 2 and `upto` 1, then 2, so neither is
    // repeated. A Surveyor Portrait gives 0 against 1 and is printed. Counting keeps duplicate
    // trinkets right where a plain search would not.
    size_t same = std::count(b.trinket_bonus.begin(), b.trinket_bonus.end(), h.trinket_bonus[i]);
    size_t upto =
        std::count(h.trinket_bonus.begin(), h.trinket_bonus.begin() + i + 1, h.trinket_bonus[i]);
    if (upto > same) lines.push_back(trinket_line(t, a, hh, cond, " -- HAND ONLY"));
  }
  if (!b.ceiling_note.empty()) lines.push_back("  ! " + b.ceiling_note);
  return lines;
}

}  // namespace synergy_engine
