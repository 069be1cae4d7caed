// The hand-curated card overrides: tags added after the automatic ones, roles and priorities
// that replace the automatic ones. Rows are in their table order.
//
// These tables hold the reviewed core rows so far; the remaining rows of the full tables are
// still to be written (the composition engine's own change).
#include "synergy_engine/card_knowledge.h"

namespace synergy_engine {

const std::vector<TagOverride>& _MANUAL_TAG_OVERRIDES() {
  static const std::vector<TagOverride> rows = {
      {"Brann Bronzebeard", {"battlecry", "scaling", "engine", "trigger_abuse", "flex_scaler"}},
      {"Rylak Metalhead",
       {"beast_synergy", "trigger_abuse", "engine", "adjacent_trigger", "positioning_critical"}},
      {"Titus Rivendare", {"trigger_abuse", "support", "deathrattle", "engine", "flex_scaler"}},
      {"Drakkari Enchanter",
       {"end_of_turn", "scaling", "support", "trigger_abuse", "engine", "flex_scaler"}},
      {"Balinda Stonehearth",
       {"scaling", "support", "tavern_spell", "spellcraft", "trigger_abuse", "engine",
        "flex_scaler"}},
      {"Stalwart Kodo", {"beast_synergy", "carry"}},
      {"Cataclysmic Harbinger", {"economy", "scaling", "tavern_spell", "end_of_turn", "engine"}},
      {"Ship Master Eudora",
       {"pirate_synergy", "carry", "engine", "deathrattle", "scaling", "golden_payoff"}},
      {"Junk Jouster", {"mech_synergy", "magnetic", "scaling", "engine", "battlecry"}},
      {"One-Amalgam Tour Group", {"scaling", "all_tribes", "engine", "flex_scaler"}},
      {"Pokey Thornmantle", {"blood_gems", "scaling", "engine", "quilboar_synergy"}},
      {"Sanguine Champion", {"blood_gems", "carry", "quilboar_synergy"}},
      {"Kalecgos, Arcane Aspect", {"dragon_synergy", "elemental_synergy", "scaling", "carry"}},
      {"Captain Sanders",
       {"pirate_synergy", "engine", "deathrattle", "hand_synergy", "buff_giver"}},
      {"Maelstrom Emergent",
       {"elemental_synergy", "naga_synergy", "scaling", "tavern_spell", "engine", "flex_scaler"}},
      {"Farseer Nobundo", {"tavern_spell", "scaling", "trigger_abuse", "engine", "flex_scaler"}},
      {"Charlga", {"blood_gems", "end_of_turn", "scaling", "engine", "quilboar_synergy"}},
      {"Tidemistress Athissa", {"naga_synergy", "scaling", "engine"}},
      {"Goldrinn, the Great Wolf", {"beast_synergy", "scaling", "engine", "deathrattle"}},
      {"King Bagurgle", {"murloc_synergy", "scaling", "engine"}},
      {"Tichondrius", {"demon_synergy", "scaling", "engine"}},
      {"Monstrous Macaw", {"trigger_abuse", "rally", "beast_synergy"}},
      {"Eternal Summoner", {"undead_synergy", "engine"}},
      {"Leeroy the Reckless", {"scam", "deathrattle", "disruption"}},
      {"Gem Smuggler",
       {"blood_gems", "scaling", "support", "quilboar_synergy", "battlecry", "engine"}},
      {"Bongo Bopper", {"blood_gems", "economy", "quilboar_synergy"}},
      {"Wrath Weaver", {"demon_synergy", "scaling", "self_scaling", "hero_damage", "engine"}},
      {"Demon Fodder", {"demon_synergy", "demon_fodder", "scaling", "token"}},
      {"Sin'dorei Straight Shot",
       {"rally", "divine_shield", "windfury", "disruption", "anti_reborn", "anti_taunt"}},
      {"Ominous Seer", {"naga_synergy", "tavern_spell", "economy", "battlecry"}},
  };
  return rows;
}

const std::vector<RoleOverride>& _MANUAL_ROLE_OVERRIDES() {
  static const std::vector<RoleOverride> rows = {
      {"Brann Bronzebeard", {"engine", "support", "backline"}},
      {"Rylak Metalhead", {"engine", "frontline", "trigger_core"}},
      {"Titus Rivendare", {"support", "trigger_core", "backline"}},
      {"Drakkari Enchanter", {"engine", "support", "backline"}},
      {"Balinda Stonehearth", {"backline", "support"}},
      {"Stalwart Kodo", {"carry", "frontline"}},
      {"Cataclysmic Harbinger", {"utility", "backline"}},
      {"Ship Master Eudora", {"carry", "engine", "backline"}},
      {"Junk Jouster", {"frontline", "scaling"}},
      {"One-Amalgam Tour Group", {"frontline"}},
      {"Pokey Thornmantle", {"engine", "carry", "scaling"}},
      {"Sanguine Champion", {"carry", "frontline"}},
      {"Kalecgos, Arcane Aspect", {"carry", "receiver", "backline"}},
      {"Captain Sanders", {"engine", "support", "backline"}},
      {"Maelstrom Emergent", {"backline"}},
      {"Farseer Nobundo", {"backline"}},
      {"Charlga", {"engine", "scaling", "backline"}},
      {"Tidemistress Athissa", {"engine", "scaling", "backline"}},
      {"Goldrinn, the Great Wolf", {"engine", "deathrattle", "backline"}},
      {"King Bagurgle", {"engine", "scaling", "backline"}},
      {"Tichondrius", {"engine", "scaling", "backline"}},
      {"Monstrous Macaw", {"trigger_core", "frontline"}},
      {"Eternal Summoner", {"engine", "deathrattle", "backline"}},
      {"Leeroy the Reckless", {"scam", "utility"}},
      {"Gem Smuggler", {"scaling", "payoff", "support", "backline"}},
      {"Bongo Bopper", {"economy", "support"}},
      {"Wrath Weaver", {"frontline"}},
      {"Demon Fodder", {"token", "utility"}},
      {"Sin'dorei Straight Shot", {"frontline"}},
      {"Ominous Seer", {"utility"}},
  };
  return rows;
}

const std::vector<PriorityOverride>& _MANUAL_PRIORITY_OVERRIDES() {
  static const std::vector<PriorityOverride> rows = {
      {"Brann Bronzebeard", 100},
      {"Rylak Metalhead", 95},
      {"Titus Rivendare", 92},
      {"Drakkari Enchanter", 90},
      {"Balinda Stonehearth", 90},
      {"Stalwart Kodo", 90},
      {"Cataclysmic Harbinger", 88},
      {"Ship Master Eudora", 88},
      {"Junk Jouster", 88},
      {"One-Amalgam Tour Group", 88},
      {"Pokey Thornmantle", 86},
      {"Sanguine Champion", 86},
      {"Kalecgos, Arcane Aspect", 85},
      {"Captain Sanders", 85},
      {"Maelstrom Emergent", 85},
      {"Farseer Nobundo", 85},
      {"Charlga", 84},
      {"Tidemistress Athissa", 82},
      {"Goldrinn, the Great Wolf", 82},
      {"King Bagurgle", 82},
      {"Tichondrius", 80},
      {"Monstrous Macaw", 78},
      {"Eternal Summoner", 78},
      {"Leeroy the Reckless", 75},
      {"Gem Smuggler", 74},
      {"Bongo Bopper", 55},
      {"Kangor's Apprentice", 80},
  };
  return rows;
}

}  // namespace synergy_engine
