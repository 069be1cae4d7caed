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
    return load(folders, common::CardRecords::load(folders));
  }
  // The same over card records already read (the heroes are read from `folders`).
  static Engine load(const common::Folders& folders,
                     std::shared_ptr<const common::CardRecords> records) {
    return Engine{CardKnowledge::load(std::move(records)), HeroKnowledge::load(folders)};
  }
};

}  // namespace synergy_engine
