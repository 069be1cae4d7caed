// Cards learned from the player's own log: after a patch the game offers minions our files do
// not know, and the log tells their facts (tier, attack, health, tribes, keywords, name) on the
// entity the game creates. A fact is taken only from a minion in the tavern or in the player's
// own hand or board, at its base state: not golden, not an enchantment, with no enchantment on
// it. A record naming nonsense (an empty name, a tier outside 1 to 7, negative stats) teaches
// nothing.
//
// The learned cards are kept in learned_cards.json in the player's data folder, written by an
// atomic replace, and merged at start under the shipped card data: shipped facts win, and a
// learned fact that disagrees with a shipped one is kept aside, since it means our data is stale.
#pragma once

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "hs_log_reader/entity_registry.h"

namespace hs_log_reader {

inline constexpr const char* kLearnedCardsFile = "learned_cards.json";
// While replaying a log, the learner looks at the entities after every this many lines: often
// enough to see each tavern offer before it is bought or rolled away.
inline constexpr size_t kLearnEveryLines = 40;

struct LearnedCard {
  std::string card_id;
  std::string name;
  int tier = 0;
  int atk = 0;
  int health = 0;
  std::vector<std::string> tribes;    // our tribe names ("Beast", "Mech", ...); "All" alone
  std::vector<std::string> keywords;  // the card data's flag names ("taunt", "deathrattle", ...)
  std::string seen_in;                // "tavern", "hand" or "board"

  nlohmann::json to_json() const;
  // Absent when the record is malformed or names nonsense.
  static std::optional<LearnedCard> from_json(const nlohmann::json& j);
  // Whether the facts are sane: a name, a tier 1 to 7, stats not negative, health above 0.
  bool sane() const;
  bool operator==(const LearnedCard&) const = default;
};

// Watches a game's entities and learns each minion the first time it is seen at its base state,
// during the recruit half of a turn (the combat half shows the opponent's board under the tavern's
// controller and combat copies on the player's).
class CardLearner {
 public:
  // Looks over the registry's current entities and returns the cards learned by this call.
  // Cheap to call often: an entity judged once is not looked at again.
  std::vector<LearnedCard> observe(const EntityRegistry& reg);

  // Every card learned, by card id.
  const std::map<std::string, LearnedCard>& cards() const { return cards_; }
  // Cards already known (learned earlier, or loaded from the file) are not learned again.
  void add_known(const LearnedCard& c) { cards_.emplace(c.card_id, c); }

 private:
  std::map<std::string, LearnedCard> cards_;
  std::set<std::pair<int64_t, int64_t>> judged_;  // (game number, entity id)
};

// One learned fact against the shipped one.
struct Disagreement {
  std::string name;
  std::string fact;  // "tier", "atk", "health", "tribes", "card_id"
  nlohmann::json learned;
  nlohmann::json shipped;
};

// The learned cards file: read it (a missing file is empty; a broken one is reported and read as
// empty, never overwritten until a card is learned), add to it, write it by an atomic replace.
class LearnedCardStore {
 public:
  explicit LearnedCardStore(std::filesystem::path path) : path_(std::move(path)) {}

  // Reads the file; the problem in one line when it could not be read (the store is then empty).
  std::optional<std::string> load();
  const std::vector<LearnedCard>& cards() const { return cards_; }
  // Adds the cards not yet in the store (by card id); true when any was new.
  bool add(const std::vector<LearnedCard>& cards);
  // Writes every card to a temporary file beside the store and renames it over the store.
  // Throws std::runtime_error naming the path when it cannot.
  void save() const;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::vector<LearnedCard> cards_;
};

// The shipped card records (bg_card_data.json's array) with the learned cards the shipped data
// lacks appended as records of the same shape, and the learned facts that disagree with shipped
// ones. Matching is by card id, then by name.
struct MergedCards {
  nlohmann::json records;
  std::vector<std::string> added;  // names of the learned cards taken in
  std::vector<Disagreement> disagreements;
};
MergedCards merge_learned(const nlohmann::json& shipped, const std::vector<LearnedCard>& learned);

// The card data record (bg_card_data.json's shape) of a learned card.
nlohmann::json card_record(const LearnedCard& c);

}  // namespace hs_log_reader
