// What a combat needs to know about one card, resolved once from the data files and the built-in
// tables: stats, keywords, tribes as bits, and small codes for every card-specific rule, so the
// attack loop never looks at a card name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace combat_engine {

// One bit per tribe word; the ten tribes have fixed bits, other words found in the data get the
// next free ones. kAllTribes marks a card of every tribe.
using TribeMask = uint64_t;
inline constexpr TribeMask kBeast = 1ull << 0;
inline constexpr TribeMask kDemon = 1ull << 1;
inline constexpr TribeMask kDragon = 1ull << 2;
inline constexpr TribeMask kElemental = 1ull << 3;
inline constexpr TribeMask kMech = 1ull << 4;
inline constexpr TribeMask kMurloc = 1ull << 5;
inline constexpr TribeMask kNaga = 1ull << 6;
inline constexpr TribeMask kPirate = 1ull << 7;
inline constexpr TribeMask kQuilboar = 1ull << 8;
inline constexpr TribeMask kUndead = 1ull << 9;
inline constexpr TribeMask kAllTribes = 1ull << 63;

// True when a card with `tribes` belongs to the tribe `bit` (0 for a word no card uses).
inline bool in_tribe(TribeMask tribes, TribeMask bit) { return (tribes & (bit | kAllTribes)) != 0; }

// The cards whose rules are built in by name.
enum class CardCode : uint8_t {
  kPlain,
  kLeeroy,
  kTunnelBlaster,
  kScarletSkull,
  kHarmlessBonehead,
  kCadaverCaretaker,
  kKangorsApprentice,
  kStitchedSalvager,
  kGoldrinn,
  kEudora,
  kEternalSummoner,
  kTitus,
  kCatacombCrasher,
  kStalwartKodo,
  kBristlebach,
  kSkeletalStrafer,
  kPoultron,
  kGraveNarrator,
  kEternalTycoon,
  kChoralMrrrglr,
  kFlightyScout,
  kPrizedPromoDrake,
  kAmberGuardian,
};

// The cards whose death does something (the deathrattles death processing resolves).
inline constexpr bool has_deathrattle_code(CardCode c) {
  constexpr auto bit = [](CardCode x) { return 1ull << static_cast<int>(x); };
  constexpr uint64_t codes = bit(CardCode::kLeeroy) | bit(CardCode::kGoldrinn) |
                             bit(CardCode::kEudora) | bit(CardCode::kEternalSummoner) |
                             bit(CardCode::kTunnelBlaster) | bit(CardCode::kScarletSkull) |
                             bit(CardCode::kHarmlessBonehead) | bit(CardCode::kCadaverCaretaker) |
                             bit(CardCode::kKangorsApprentice) | bit(CardCode::kStitchedSalvager);
  static_assert(static_cast<int>(CardCode::kAmberGuardian) < 64);
  return ((codes >> static_cast<int>(c)) & 1) != 0;
}

enum class SocType : uint8_t {
  kNone,  // no start-of-combat entry
  kBuffDragons,
  kBuffElementals,
  kBuffBeasts,
  kBuffGeneric,
  kSummon,
  kTransform,
  kOther,  // an entry of a type the simulator does not act on
};

enum class RallyType : uint8_t {
  kBuffSelf,
  kBuffRandomFriendly,
  kBuffTribe,
  kTriggerRandomFriendlyDr,
  kSummonToken,
  kUnhandled,
};

struct CardProfile;

// A Rally entry with its parameters already chosen for plain [0] and golden [1] units.
struct RallyEntry {
  RallyType type = RallyType::kUnhandled;
  std::string effect_type;  // as written, for the unhandled-type line
  int atk[2] = {0, 0};
  int hp[2] = {0, 0};
  int trigger_count[2] = {0, 0};
  std::string tribe_word;  // upper case; empty: the tribe buff does nothing
  TribeMask tribe = 0;
  std::string token;  // empty: the summon does nothing
  const CardProfile* token_card = nullptr;
};

struct CardProfile {
  std::string name;
  int atk = 3, health = 3;  // by the stat precedence
  int tier = 1;             // tavern tier of the card record (1 when missing); sets combat damage
  bool taunt = false, reborn = false, divine_shield = false, windfury = false;
  bool venomous = false, cleave = false;
  TribeMask tribes = 0;
  CardCode code = CardCode::kPlain;
  bool dr_gate = false;          // stat_overrides.json switches its deathrattle on
  bool has_deathrattle = false;  // counts as a deathrattle unit for Rally
  bool refires_on_reborn = false;
  bool avenges = false;  // has an avenge entry with a non-zero threshold
  int avenge_threshold = 0;
  SocType soc = SocType::kNone;
  int soc_atk = 0, soc_hp = 0;  // buff size of a dragon or elemental start-of-combat buff
  std::optional<RallyEntry> rally;

  // The card table's own facts, read by the quick analyses.
  bool table_taunt = false, table_venomous = false, table_divine_shield = false;
  bool table_reborn = false;
  double table_atk = 0;  // `atk` of the card record, 0 when missing
};

}  // namespace combat_engine
