// The guide compositions: a season's editable tier list read from comp_db.json, mapped to the
// engine's compositions, with commitment detection, ranked recommendations and advice lines.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/folders.h"

namespace vantor_overlay {

using Record = nlohmann::ordered_json;

// Engine composition name to its guide compositions, in order; the first is the default
// variant. All sixteen engine compositions have a row, some of them empty.
const std::vector<std::pair<std::string, std::vector<std::string>>>&
synergy_to_vantor();  // _SYNERGY_TO_VANTOR
// The finishing cards the commitment advice points at.
const std::vector<std::string>& capstone_cards();  // _CAPSTONE_CARDS

struct Commitment {
  const Record* comp = nullptr;
  std::vector<std::string> matched;  // owned core cards, in core order
  int count = 0;
  nlohmann::ordered_json to_json() const;
};

struct Recommendation {
  const Record* comp = nullptr;
  int score = 0;
  std::vector<std::string> matched;
  nlohmann::ordered_json to_json() const;
};

// Loaded once and read-only afterwards: safe on any thread. Records handed out point into the
// library and live as long as it does (moving the library keeps them valid; copying does not
// carry them over).
class GuideLibrary {
 public:
  // The first comp_db.json of the six-place search that parses; none found gives an empty
  // library. A file whose top level is not an object leaves the library unavailable.
  static GuideLibrary load(const common::Folders& folders);
  static GuideLibrary from_json(nlohmann::ordered_json doc);

  GuideLibrary(const GuideLibrary&) = delete;
  GuideLibrary& operator=(const GuideLibrary&) = delete;
  GuideLibrary(GuideLibrary&&) = default;
  GuideLibrary& operator=(GuideLibrary&&) = default;

  // False when the file was unusable as a whole: callers then treat the guide as missing.
  bool available() const { return available_; }

  const Record* get_vantor_comp(const std::string& synergy_comp_name) const;
  std::vector<const Record*> get_all_vantor_variants(const std::string& synergy_comp_name) const;
  // {"S": [...], "A": [...], "B": [...], "C": [...]} in file order; no tier counts as "C".
  nlohmann::ordered_json get_top_comps_by_tier() const;
  std::optional<Commitment> detect_committed_comp(const std::vector<std::string>& board,
                                                  int threshold = 3) const;
  std::vector<Recommendation> recommend_vantor_comps(const std::vector<std::string>& board,
                                                     const std::vector<std::string>& active_tribes,
                                                     int max_n = 3) const;
  // The state supplies `board` (names or maps with `name`), `active_tribes` and `best_comp`.
  std::vector<std::string> get_comp_advice(const nlohmann::json& state) const;
  nlohmann::ordered_json db_info() const;

  const Record* _find_comp_by_name(const std::string& name) const;

  nlohmann::ordered_json comp_db = nlohmann::ordered_json::object();  // _COMP_DB
  std::vector<Record> comps;  // _COMPS: the records of `comps` that are objects, in file order

 private:
  GuideLibrary() = default;
  bool available_ = true;
};

// Where comp_db.json is looked for (the six-place search), in order.
std::vector<std::filesystem::path> _comp_db_paths(const common::Folders& folders);
// The first candidate that exists and parses, or absent.
std::optional<nlohmann::ordered_json> _try_load_json(const common::Folders& folders,
                                                     const std::string& filename);

bool _comp_filterable_by_tribes(const Record& comp, const std::vector<std::string>& active_tribes);
// The owned core cards, in core order (a core card listed twice counts twice).
std::vector<std::string> _matched_core(const Record& comp, const std::vector<std::string>& board);
// -1 when not playable in this lobby, else tier weight + 100 per owned core card, -25 when
// hero-locked, plus a difficulty bonus when no core card is owned.
int _score_vantor_comp_for_player(const Record& comp, const std::vector<std::string>& board,
                                  const std::vector<std::string>& active_tribes);
// The score of a playable composition with `owned` core cards on the board.
int _score_with_owned(const Record& comp, int owned);

// A record's tier and difficulty, with the guide's defaults ("C", "Medium") when absent.
std::string _tier_of(const Record& comp);
std::string _difficulty_of(const Record& comp);

}  // namespace vantor_overlay
