// The composition engine's knowledge, loaded once: the card knowledge base and the heroes.
#pragma once

#include "synergy_engine/card_knowledge.h"
#include "synergy_engine/comp_library.h"

namespace synergy_engine {

struct Engine {
  CardKnowledge cards;
  HeroKnowledge heroes;

  // Loads both from the shared data-file places; throws CardDataError (or the hero file's parse
  // error).
  static Engine load(const common::Folders& folders) {
    return Engine{CardKnowledge::load(folders), HeroKnowledge::load(folders)};
  }
};

}  // namespace synergy_engine
