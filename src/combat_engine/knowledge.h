// The simulator's knowledge: its data files, read once by the six-place search, and the card
// profiles resolved from them. Immutable after construction, so any thread may read it.
#pragma once

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "combat_engine/card_profile.h"
#include "common/card_records.h"
#include "common/folders.h"

namespace combat_engine {

// The parsed content of the first copy of `file_name` in the six places that loads with the
// shape the simulator needs of that file, or an empty map when none loads. Broken copies are
// passed over, each named in one console line (common::load_shared_data_file).
nlohmann::json _try_load_json(const std::string& file_name, const common::Folders& folders);

// The card table from bg_card_data.json: a list of records with `name` (a later record of the
// same name wins; other elements are skipped), or a map from name to record used as it is.
std::unordered_map<std::string, nlohmann::json> _load_card_stats(const nlohmann::json& card_data);
// Card name to upper-case tribe words ("ALL" for every tribe): card records, then the dual-tribe
// list, then the all-tribe list, later steps replacing earlier ones.
std::unordered_map<std::string, std::vector<std::string>> _build_tribe_lookup(
    const std::unordered_map<std::string, nlohmann::json>& card_db,
    const nlohmann::json& dual_tribe_db);
// A Rally parameter: "golden_" + key for a golden unit when present, else key, else 0.
int _rally_pick_param(const nlohmann::json& params, const std::string& key, bool golden);

class CombatKnowledge {
 public:
  // The documents the knowledge is built from; any may be an empty map.
  struct Documents {
    nlohmann::json card_data = nlohmann::json::object();       // bg_card_data.json
    nlohmann::json stat_overrides = nlohmann::json::object();  // stat_overrides.json
    nlohmann::json pool = nlohmann::json::object();            // pool_db.json (unread)
    nlohmann::json tier7 = nlohmann::json::object();           // tier7_capstones_db.json (unread)
    nlohmann::json dual_tribe = nlohmann::json::object();      // dual_tribe_db.json
    nlohmann::json soc = nlohmann::json::object();             // soc_db.json
    nlohmann::json avenge = nlohmann::json::object();          // avenge_db.json
    nlohmann::json rally = nlohmann::json::object();           // rally_db.json
  };

  // Reads every file, in the loading order, by the six-place search.
  static CombatKnowledge load(const common::Folders& folders);
  // The same with bg_card_data.json taken from the card records read once at start.
  static CombatKnowledge load(const common::Folders& folders, const common::CardRecords& records);
  // Builds from documents already parsed; a document of an unexpected shape counts as empty.
  static CombatKnowledge from_documents(const Documents& docs);

  // The profile of a card that some source knows, or null.
  const CardProfile* find(std::string_view name) const;
  // The profile every name known to no source shares: a plain 3/3 without keywords.
  const CardProfile& plain() const { return *plain_; }
  // `find`, or the plain profile.
  const CardProfile& profile(std::string_view name) const {
    const CardProfile* p = find(name);
    return p ? *p : *plain_;
  }
  const CardProfile& skeleton() const { return *skeleton_; }
  const CardProfile& eternal_knight() const { return *eternal_knight_; }

  // (attack, health) by the stat precedence: overrides, built-in table, card table, 3/3.
  std::pair<int, int> _get_stats(std::string_view name) const;
  bool has_tribe(std::string_view name, std::string_view tribe) const;
  bool _has_deathrattle(std::string_view name) const;
  // The bit of an upper- or lower-case tribe word; 0 for a word no card uses.
  TribeMask tribe_bit(std::string_view tribe) const;
  // The card record, or null.
  const nlohmann::json* card_record(std::string_view name) const;

  // The loaded tables, keyed by card name.
  std::unordered_map<std::string, nlohmann::json> card_db;                 // _CARD_DB
  nlohmann::json stat_overrides_db = nlohmann::json::object();             // _STAT_OVERRIDES_DB
  nlohmann::json dual_tribe_db = nlohmann::json::object();                 // _DUAL_TRIBE_DB
  nlohmann::json soc_db = nlohmann::json::object();                        // _SOC_DB
  nlohmann::json avenge_db = nlohmann::json::object();                     // _AVENGE_DB
  nlohmann::json rally_db = nlohmann::json::object();                      // _RALLY_DB
  nlohmann::json pool_db = nlohmann::json::object();                       // _POOL_DB
  nlohmann::json tier7_db = nlohmann::json::object();                      // _TIER7_DB
  std::unordered_map<std::string, std::vector<std::string>> tribe_lookup;  // _TRIBE_LOOKUP

 private:
  CardProfile build_profile(const std::string& name) const;
  const CardProfile* intern(const std::string& name);

  std::unordered_map<std::string, std::unique_ptr<CardProfile>> profiles_;
  std::unordered_map<std::string, TribeMask> tribe_bits_;
  std::unique_ptr<CardProfile> plain_;
  const CardProfile* skeleton_ = nullptr;
  const CardProfile* eternal_knight_ = nullptr;
};

// Stable lookups by heterogeneous key need a std::string; these tables are small.
const std::vector<std::pair<const char*, std::pair<int, int>>>&
stat_overrides_legacy();                                // _STAT_OVERRIDES_LEGACY
const std::vector<const char*>& cleave_cards();         // _CLEAVE_CARDS
const std::vector<const char*>& scam_cards();           // _SCAM_CARDS
const std::vector<const char*>& dr_refire_on_reborn();  // _DR_REFIRE_ON_REBORN
// Every card name the compiled tables of this file name.
std::vector<std::string> _engine_table_names();

}  // namespace combat_engine
