// The bench's frozen card set and match-ups.
#include "combat_engine/bench_matchups.h"

#include "combat_engine/simulator.h"

namespace combat_engine {

namespace {

// name, race, attack, health, then the keyword letters: t taunt, d divine shield, r reborn,
// w windfury, v venomous, x deathrattle.
struct Rec {
  const char* name;
  const char* race;
  int atk, health;
  const char* keys;
};

const Rec kCards[] = {
    // Effect boards.
    {"Titus Rivendare", "Neutral", 1, 7, ""},
    {"Cadaver Caretaker", "Undead", 3, 3, "x"},
    {"Harmless Bonehead", "Undead", 0, 2, "x"},
    {"Scarlet Skull", "Undead", 2, 1, "rx"},
    {"Eternal Summoner", "Undead", 8, 1, "rx"},
    {"Catacomb Crasher", "Undead", 4, 10, ""},
    {"Stalwart Kodo", "Beast", 16, 32, ""},
    {"Goldrinn, the Great Wolf", "Beast", 4, 4, "x"},
    {"Monstrous Macaw", "Beast", 5, 4, ""},
    {"Kangor's Apprentice", "Mech", 3, 6, "x"},
    {"Deflect-o-Bot", "Mech", 3, 2, "d"},
    {"Tunnel Blaster", "Neutral", 3, 7, "tx"},
    {"Leeroy the Reckless", "Neutral", 6, 2, "x"},
    {"Bristlebach", "Quilboar", 5, 5, ""},
    {"P-0UL-TR-0N", "Mech", 4, 4, ""},
    {"Skeletal Strafer", "Undead", 4, 3, ""},
    {"Stitched Salvager", "Undead", 3, 4, "x"},
    {"Ship Master Eudora", "Pirate", 10, 5, "x"},
    {"Glyph Guardian", "Dragon", 2, 4, ""},
    {"Prized Promo-Drake", "Dragon", 5, 5, ""},
    {"Skeleton", "Undead", 1, 1, ""},
    {"Eternal Knight", "Undead", 4, 1, ""},
    // Tribe sample boards.
    {"Annoy-o-Module", "Mech", 2, 4, "td"},
    {"Junkbot", "Mech", 1, 5, ""},
    {"Bream Counter", "Murloc", 4, 4, ""},
    {"Mama Mrrglton", "Murloc", 4, 6, ""},
    {"Primalfin Lookout", "Murloc", 3, 2, ""},
    {"Coldlight Seer", "Murloc", 2, 3, ""},
    {"Savannah Highmane", "Beast", 6, 5, "x"},
    {"Mama Bear", "Beast", 5, 5, ""},
    {"Goldgrubber", "Pirate", 2, 2, ""},
    {"Sly Raptor", "Beast", 1, 3, "x"},
    {"Kalecgos, Arcane Aspect", "Dragon", 4, 12, ""},
    {"Murozond", "Dragon", 5, 5, ""},
    {"Razorgore the Untamed", "Dragon", 2, 4, ""},
    {"Bronze Chromadrake", "Dragon", 4, 6, ""},
    {"Crackling Cyclone", "Elemental", 4, 1, "dw"},
    {"Wildfire Elemental", "Elemental", 6, 3, ""},
    {"Nomi, Kitchen Nightmare", "Neutral", 4, 4, ""},
    {"Glowing Cinder", "Elemental", 3, 3, ""},
    {"Imp Gang Boss", "Demon", 2, 4, ""},
    {"Floating Watcher", "Demon", 4, 4, ""},
    {"Leeching Felhound", "Demon", 3, 3, ""},
    {"Felhorn", "Demon", 4, 4, ""},
    {"Peggy Sturdybone", "Pirate", 2, 1, ""},
    {"Deck Swabbie", "Pirate", 2, 2, ""},
    {"Hooktusk", "Pirate", 8, 8, ""},
    {"Gunpowder Courier", "Pirate", 2, 6, ""},
    {"Nerubian Deathswarmer", "Undead", 1, 3, "v"},
    {"Handless Forsaken", "Undead", 2, 1, "rx"},
    {"Briny Bootlegger", "Pirate", 4, 4, "t"},
    {"Tidemistress Athissa", "Naga", 6, 7, ""},
    {"Ozumat", "Naga", 6, 6, ""},
    {"Deep Blue Crooner", "Naga", 2, 3, ""},
    {"Bristlemane Scrapsmith", "Quilboar", 4, 4, "t"},
    {"Mordresh Fire Eye", "Neutral", 10, 10, ""},
    {"Charlga", "Quilboar", 4, 4, ""},
    {"Briarback Drummer", "Quilboar", 3, 5, ""},
};

nlohmann::json card_data() {
  nlohmann::json out = nlohmann::json::array();
  for (const Rec& r : kCards) {
    std::string k = r.keys;
    auto has = [&](char c) { return k.find(c) != std::string::npos; };
    out.push_back({{"name", r.name},
                   {"race", r.race},
                   {"atk", r.atk},
                   {"health", r.health},
                   {"taunt", has('t')},
                   {"divine_shield", has('d')},
                   {"reborn", has('r')},
                   {"windfury", has('w')},
                   {"venomous", has('v')},
                   {"deathrattle", has('x')}});
  }
  return out;
}

CombatKnowledge build() {
  CombatKnowledge::Documents d;
  d.card_data = card_data();
  nlohmann::json gate = {{"engine_logic", {{"trigger", "deathrattle"}}}};
  d.stat_overrides = {{"overrides",
                       {{"Goldrinn, the Great Wolf", gate},
                        {"Ship Master Eudora", gate},
                        {"Eternal Summoner", gate},
                        {"Savannah Highmane", gate}}}};
  d.soc = {{"Prized Promo-Drake", {{"effect_type", "buff_dragons"}}},
           {"Stitched Salvager", {{"effect_type", "summon"}}}};
  d.avenge = {{"Bristlebach", {{"threshold", 2}}},
              {"P-0UL-TR-0N", {{"threshold", 3}}},
              {"Skeletal Strafer", {{"threshold", 3}}},
              {"Catacomb Crasher", {{"threshold", 4}}}};
  d.rally = {
      {"minions",
       {{"Monstrous Macaw",
         {{"effect_type", "trigger_random_friendly_dr"},
          {"params", {{"trigger_count", 1}, {"golden_trigger_count", 2}}}}},
        {"Glyph Guardian", {{"effect_type", "buff_self"}, {"params", {{"atk", 2}, {"hp", 0}}}}},
        {"Bristlebach",
         {{"effect_type", "buff_tribe"},
          {"params", {{"tribe", "Quilboar"}, {"atk", 1}, {"hp", 1}}}}},
        {"Skeletal Strafer",
         {{"effect_type", "summon_token"}, {"params", {{"token", "Skeleton"}}}}},
        {"Mama Bear",
         {{"effect_type", "buff_random_friendly"}, {"params", {{"atk", 2}, {"hp", 2}}}}}}}};
  return CombatKnowledge::from_documents(d);
}

using Names = std::vector<std::string>;

const Names kUndeadEngine = {"Titus Rivendare", "Cadaver Caretaker", "Harmless Bonehead",
                             "Scarlet Skull",   "Eternal Summoner",  "Catacomb Crasher",
                             "Stalwart Kodo"};
const Names kBeastMech = {
    "Goldrinn, the Great Wolf", "Monstrous Macaw",     "Kangor's Apprentice", "Deflect-o-Bot",
    "Tunnel Blaster",           "Leeroy the Reckless", "Stalwart Kodo"};
const Names kAvengeRally = {"Bristlebach",       "P-0UL-TR-0N",        "Skeletal Strafer",
                            "Stitched Salvager", "Ship Master Eudora", "Glyph Guardian",
                            "Prized Promo-Drake"};

}  // namespace

const CombatKnowledge& bench_knowledge() {
  static const CombatKnowledge k = build();
  return k;
}

const std::vector<BenchMatchup>& bench_matchups() {
  static const std::vector<BenchMatchup> m = {
      {"undead engine vs Mech",
       kUndeadEngine,
       {"Annoy-o-Module", "Deflect-o-Bot", "Kangor's Apprentice", "Junkbot"},
       101},
      {"undead engine vs Murloc",
       kUndeadEngine,
       {"Bream Counter", "Mama Mrrglton", "Primalfin Lookout", "Coldlight Seer"},
       102},
      {"beast-mech vs Beast",
       kBeastMech,
       {"Savannah Highmane", "Mama Bear", "Goldgrubber", "Sly Raptor"},
       103},
      {"beast-mech vs Dragon",
       kBeastMech,
       {"Kalecgos, Arcane Aspect", "Murozond", "Razorgore the Untamed", "Bronze Chromadrake"},
       104},
      {"avenge-rally vs Elemental",
       kAvengeRally,
       {"Crackling Cyclone", "Wildfire Elemental", "Nomi, Kitchen Nightmare", "Glowing Cinder"},
       105},
      {"avenge-rally vs Demon",
       kAvengeRally,
       {"Imp Gang Boss", "Floating Watcher", "Leeching Felhound", "Felhorn"},
       106},
      {"undead engine vs Pirate",
       kUndeadEngine,
       {"Peggy Sturdybone", "Deck Swabbie", "Hooktusk", "Gunpowder Courier"},
       107},
      {"beast-mech vs Undead",
       kBeastMech,
       {"Cadaver Caretaker", "Skeletal Strafer", "Nerubian Deathswarmer", "Handless Forsaken"},
       108},
      {"avenge-rally vs Naga",
       kAvengeRally,
       {"Briny Bootlegger", "Tidemistress Athissa", "Ozumat", "Deep Blue Crooner"},
       109},
      {"undead engine vs Quilboar",
       kUndeadEngine,
       {"Bristlemane Scrapsmith", "Mordresh Fire Eye", "Charlga", "Briarback Drummer"},
       110},
      {"undead engine vs beast-mech", kUndeadEngine, kBeastMech, 111},
      {"beast-mech vs avenge-rally", kBeastMech, kAvengeRally, 112},
      {"avenge-rally vs undead engine", kAvengeRally, kUndeadEngine, 113},
  };
  return m;
}

BenchTotals run_bench(int combats_per_matchup) {
  BenchTotals t;
  uint64_t h = 1469598103934665603ull;
  // FNV-1a over the 8 bytes of a value, low byte first, for a value whose bytes from `Bytes` on
  // are zero: those bytes only multiply by the prime, which the compiler folds into one product.
  auto mix = [&h]<int Bytes>(uint64_t v) {
    constexpr uint64_t kPrime = 1099511628211ull;
    for (int i = 0; i < Bytes; ++i) {
      h ^= (v >> (8 * i)) & 0xff;
      h *= kPrime;
    }
    for (int i = Bytes; i < 8; ++i) h *= kPrime;
  };
  for (const auto& m : bench_matchups()) {
    MatchupRunner runner(bench_knowledge(), m.friendly, m.enemy);
    Rng rng(m.seed);
    for (int i = 0; i < combats_per_matchup; ++i) {
      mix.operator()<1>(static_cast<uint8_t>(runner.play(rng)));
      const Combat& c = runner.last();
      mix.operator()<4>(static_cast<uint32_t>(c.rounds()));
      for (int s = 0; s < 2; ++s) {
        const Board& b = c.board(s);
        for (int u = 0; u < b.size; ++u) {
          if (b.units[u].dead) continue;
          mix.operator()<4>(static_cast<uint32_t>(u));
          mix.operator()<4>(static_cast<uint32_t>(b.units[u].atk));
          mix.operator()<4>(static_cast<uint32_t>(b.units[u].health));
        }
      }
      ++t.combats;
    }
  }
  t.checksum = h;
  return t;
}

}  // namespace combat_engine
