// Combo and combo-pair detection and their notes.
#include "synergy_engine/combos.h"

#include <algorithm>

#include "common/data_file.h"
#include "common/data_search.h"
#include "common/json_read.h"
#include "common/text.h"

namespace synergy_engine {

namespace {

using json = nlohmann::json;

std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// The part before the first of the separators that occurs (tried in order), or the whole text.
std::string cut(const std::string& s, std::initializer_list<const char*> seps) {
  for (const char* sep : seps) {
    size_t at = s.find(sep);
    if (at != std::string::npos) return s.substr(0, at);
  }
  return s;
}

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    size_t at = s.find(sep, start);
    out.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return out;
    start = at + 1;
  }
}

bool has(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

std::string joined(const std::vector<std::string>& v, const std::string& sep) {
  std::string out;
  for (const auto& s : v) out += (out.empty() ? "" : sep) + s;
  return out;
}

int level_rank(const std::string& level) {
  if (level == "ACTIVE") return 0;
  if (level == "NEAR_1") return 1;
  if (level == "NEAR_2") return 2;
  return 3;
}

std::string bonus_text(double v) {
  if (v == static_cast<double>(static_cast<long long>(v)))
    return std::to_string(static_cast<long long>(v));
  return json(v).dump();
}

}  // namespace

ComboAdvice ComboAdvice::load(const CardKnowledge& cards, const common::Folders& folders) {
  std::optional<json> combos = common::load_shared_data_file(
      folders, "combo_db.json", common::JsonShape::kObject, "combo advice finds no combos");
  if (combos) {
    common::check_data_members(*combos, "combo_db.json", {{"combos", common::JsonKind::kArray}},
                               "combo advice finds no combos");
  }
  json pairs = json::array();
  // The same places as combo_db.json and every other data file.
  for (const auto& path : common::shared_data_paths("combo_pairs.json", folders)) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) continue;
    // Unreadable: an empty list at once; a document of another shape passes to the next place.
    auto doc = common::read_data_file(std::optional(path), "combo_pairs.json",
                                      common::JsonShape::kAny, "combo pair advice finds no pairs");
    if (!doc) break;
    if (doc->is_array()) {
      common::check_data_entries(*doc, "combo_pairs.json", common::JsonKind::kObject,
                                 "those pairs are passed over");
      pairs = *doc;
      break;
    }
    common::report_data_problem("combo_pairs.json", path.string() + " is not a JSON array",
                                "the next copy is looked for");
  }
  return ComboAdvice(cards, std::move(combos), std::move(pairs));
}

std::vector<std::string> ComboAdvice::_names_in_entry(const std::string& raw) const {
  std::vector<std::string> out;
  auto known = [&](const std::string& name) { return cards_->card_db.contains(name); };
  std::string s = trim(raw);
  if (s.empty()) return out;
  size_t i = 0;
  while (i < s.size() && s[i] == '-') ++i;
  while (i < s.size() && s[i] == '*') ++i;
  s = trim(s.substr(i));
  std::string lower = common::to_lower_ascii(s);
  if (lower.starts_with("adjacent:")) {
    for (const auto& part : split(s.substr(s.find(':') + 1), '/')) {
      if (known(trim(part))) out.push_back(trim(part));
    }
  } else if (lower.starts_with("magnetic mechs (")) {
    size_t open = s.find('(');
    size_t close = s.rfind(')');
    std::string inner =
        (close == std::string::npos || close < open) ? "" : s.substr(open + 1, close - open - 1);
    for (const auto& part : split(inner, ',')) {
      if (known(trim(part))) out.push_back(trim(part));
    }
  } else if (lower == "best targets:") {
    return out;
  } else {
    std::string candidate = trim(cut(s, {" (", " \u2014 ", " -- ", " - "}));
    if (known(candidate)) out.push_back(candidate);
  }
  return out;
}

std::vector<DetectedCombo> ComboAdvice::detect_combos(
    const std::vector<std::string>& board, const std::vector<std::string>& shop,
    const std::vector<std::string>& tribes) const {
  std::vector<DetectedCombo> out;
  if (!combo_db_ || !combo_db_->is_object() || !combo_db_->contains("combos") ||
      !(*combo_db_)["combos"].is_array()) {
    return out;
  }
  for (const auto& rec : (*combo_db_)["combos"]) {
    if (!rec.is_object()) continue;
    std::vector<std::string> gates;
    if (auto g = rec.find("tribe_gates"); g != rec.end() && g->is_array()) {
      for (const auto& t : *g) {
        if (t.is_string()) gates.push_back(t.get<std::string>());
      }
    }
    if (!tribes.empty() && !gates.empty() &&
        std::any_of(gates.begin(), gates.end(), [&](const auto& t) { return !has(tribes, t); })) {
      continue;
    }
    DetectedCombo c;
    c.id = rec.contains("id") ? rec["id"] : json(nullptr);
    c.name = common::json_text(rec, "name", "");
    c.notes = common::json_text(rec, "notes", "");
    c.tribe_gated = !gates.empty();
    c.anchor = trim(cut(common::json_text(rec, "anchor", ""), {" (", " \u2014 ", " -- "}));
    std::vector<std::string> pieces;
    if (auto cs = rec.find("cards"); cs != rec.end() && cs->is_array()) {
      for (const auto& entry : *cs) {
        if (!entry.is_string()) continue;
        for (const auto& n : _names_in_entry(entry.get<std::string>())) {
          if (!has(pieces, n)) pieces.push_back(n);
        }
      }
    }
    if (!c.anchor.empty() && !has(pieces, c.anchor)) pieces.insert(pieces.begin(), c.anchor);
    if (pieces.empty()) continue;
    c.anchor_present = !c.anchor.empty() && has(board, c.anchor);
    for (const auto& p : pieces) {
      if (has(board, p)) {
        c.have.push_back(p);
      } else {
        c.missing.push_back(p);
        if (has(shop, p)) c.shop_has.push_back(p);
      }
    }
    c.missing_count = static_cast<int>(c.missing.size());
    if (c.missing.empty()) {
      c.level = "ACTIVE";
    } else if (c.anchor_present && c.missing.size() == 1) {
      c.level = "NEAR_1";
    } else if (c.anchor_present && c.missing.size() == 2) {
      c.level = "NEAR_2";
    } else if ((!c.anchor.empty() && has(shop, c.anchor)) || c.have.size() >= 2) {
      c.level = "POTENTIAL";
    } else {
      continue;
    }
    out.push_back(std::move(c));
  }
  std::stable_sort(out.begin(), out.end(), [](const DetectedCombo& a, const DetectedCombo& b) {
    return std::pair(level_rank(a.level), a.missing_count) <
           std::pair(level_rank(b.level), b.missing_count);
  });
  return out;
}

std::vector<std::string> ComboAdvice::get_combo_notes(const std::vector<std::string>& board,
                                                      const std::vector<std::string>& shop,
                                                      const std::vector<std::string>& tribes,
                                                      int max_notes) const {
  std::vector<std::string> lines;
  auto combos = detect_combos(board, shop, tribes);
  for (size_t i = 0; i < combos.size() && static_cast<int>(i) < max_notes; ++i) {
    const auto& c = combos[i];
    if (c.level == "ACTIVE") {
      lines.push_back("[COMBO ACTIVE] " + c.name + " - all pieces on board.");
    } else if (c.level == "NEAR_1") {
      std::string hint = has(c.shop_has, c.missing[0]) ? " (IN SHOP)" : "";
      lines.push_back("[COMBO 1-piece] " + c.name + " - need: " + c.missing[0] + hint);
    } else if (c.level == "NEAR_2") {
      std::string hint =
          c.shop_has.empty() ? "" : " (" + std::to_string(c.shop_has.size()) + " in shop)";
      lines.push_back("[COMBO 2-piece] " + c.name + " - need: " + c.missing[0] + ", " +
                      c.missing[1] + hint);
    } else if (!c.anchor.empty() && has(shop, c.anchor)) {
      lines.push_back("[COMBO seed] " + c.name + " - anchor " + c.anchor + " in shop");
    } else {
      lines.push_back("[COMBO building] " + c.name + " - have " + std::to_string(c.have.size()) +
                      " pieces");
    }
  }
  return lines;
}

std::vector<DetectedPair> ComboAdvice::detect_combo_pairs(
    const std::vector<std::string>& board, const std::vector<std::string>& shop) const {
  std::vector<DetectedPair> out;
  if (!pairs_.is_array()) return out;
  for (const auto& rec : pairs_) {
    if (!rec.is_object()) continue;
    DetectedPair p;
    if (auto cs = rec.find("cards"); cs != rec.end() && cs->is_array()) {
      for (const auto& c : *cs) {
        if (c.is_string()) p.cards.push_back(c.get<std::string>());
      }
    }
    if (p.cards.empty()) continue;
    for (const auto& c : p.cards) {
      if (has(board, c)) {
        p.have.push_back(c);
      } else {
        p.missing.push_back(c);
        if (has(shop, c)) p.shop_has.push_back(c);
      }
    }
    if (p.have.empty()) continue;
    if (p.missing.empty()) {
      p.level = "ACTIVE";
    } else if (p.missing.size() == 1) {
      p.level = "NEAR_1";
    } else if (p.have.size() >= std::max<size_t>(1, p.cards.size() / 2)) {
      p.level = "POTENTIAL";
    } else {
      continue;
    }
    p.condition = common::json_text(rec, "condition", "");
    p.slot_note = common::json_text(rec, "slot_note", "");
    p.note = common::json_text(rec, "note", "");
    p.category = common::json_text(rec, "category", "?");
    if (auto b = rec.find("score_bonus"); b != rec.end() && b->is_number())
      p.score_bonus = b->get<double>();
    out.push_back(std::move(p));
  }
  std::stable_sort(out.begin(), out.end(), [](const DetectedPair& a, const DetectedPair& b) {
    if (level_rank(a.level) != level_rank(b.level))
      return level_rank(a.level) < level_rank(b.level);
    return a.score_bonus > b.score_bonus;
  });
  return out;
}

std::vector<std::string> ComboAdvice::get_combo_pairs_advice(const std::vector<std::string>& board,
                                                             const std::vector<std::string>& shop,
                                                             int max_notes) const {
  std::vector<std::string> lines;
  auto pairs = detect_combo_pairs(board, shop);
  for (size_t i = 0; i < pairs.size() && static_cast<int>(i) < max_notes; ++i) {
    const auto& p = pairs[i];
    std::string marker = p.level == "ACTIVE"   ? "[*ACTIVE*]"
                         : p.level == "NEAR_1" ? "[1-piece]"
                                               : "[building]";
    lines.push_back(marker + " " + joined(p.cards, " + ") + "  (+" + bonus_text(p.score_bonus) +
                    " " + p.category + ")");
    if (!p.slot_note.empty() &&
        (p.category == "positioning_adjacent" || p.category == "reborn_loop")) {
      lines.push_back("    POSITION: " + p.slot_note);
    }
    if (!p.note.empty()) lines.push_back("    NOTE: " + p.note);
    if (!p.missing.empty()) {
      std::string need = "    NEED: " + joined(p.missing, ", ");
      if (!p.shop_has.empty()) need += "  (in shop: " + joined(p.shop_has, ", ") + ")";
      lines.push_back(need);
    }
  }
  return lines;
}

}  // namespace synergy_engine
