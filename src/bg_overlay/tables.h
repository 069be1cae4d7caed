// The overlay's own data tables, each loaded once at start and read-only afterwards: the win
// impacts of minions and tavern spells, the offer tables, the shop odds, the name-to-tribes
// table and the hero records.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/card_records.h"
#include "common/folders.h"

namespace bg_overlay {

using Json = nlohmann::ordered_json;

struct OverlayTables {
  std::unordered_map<std::string, double> meta_minions;                      // _META_MINIONS
  std::unordered_map<std::string, double> meta_spells;                       // _META_SPELLS
  Json trinket_db = Json::object();                                          // _TRINKET_DB
  Json timewarp_db = Json::object();                                         // _TIMEWARP_DB
  Json tavern_spell_db = Json::object();                                     // _TAVERN_SPELL_DB
  Json buddy_db = Json::object();                                            // _BUDDY_DB
  Json shop_prob_db = Json::object();                                        // _SHOP_PROB_DB
  std::unordered_map<std::string, std::vector<std::string>> name_to_tribes;  // _NAME_TO_TRIBES
  Json hero_db = Json::object();                                             // _HERO_DB

  // Loads every table in start-up order from the program's folders. Never fails; a missing
  // meta_minions.json is reported on the console.
  static OverlayTables load(const common::Folders& folders);
  // The same with the name-to-tribes table from the card records read once at start.
  static OverlayTables load(const common::Folders& folders, const common::CardRecords& records);
};

// The first copy that is a JSON map in the search every reader of a shared file uses
// (common::load_shared_data_file), as parsed; else an empty map. A broken copy is named in
// one console line.
Json _load_named_db(const common::Folders& folders, const std::string& filename);

// The win-impact table of `audit/{file}` under member `member` ("minions" or "spells").
// `report` prints the console lines that the minion table has.
std::unordered_map<std::string, double> _load_win_impacts(const std::filesystem::path& path,
                                                          const char* member, bool report);
std::unordered_map<std::string, double> _load_meta_minions(const common::Folders& folders);
std::unordered_map<std::string, double> _load_meta_spells(const common::Folders& folders);
// Card name to tribe words, from a parsed card-truth document ({"cards": [...]}).
std::unordered_map<std::string, std::vector<std::string>> _name_to_tribes_from(const Json& truth);
std::unordered_map<std::string, std::vector<std::string>> _name_to_tribes_from(
    const nlohmann::json& truth);
std::unordered_map<std::string, std::vector<std::string>> _load_name_to_tribes(
    const common::Folders& folders);

}  // namespace bg_overlay
