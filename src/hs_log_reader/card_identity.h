// Turning entity records into card names, hero names and skins, and minion stats; sorting card
// ids into interface cards, Battlegrounds minions and heroes. Pure and never failing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "hs_log_reader/entity_registry.h"
#include "hs_log_reader/reference_data.h"

namespace hs_log_reader {

struct MinionStats {
  int64_t atk = 0;
  int64_t hp = 0;
  bool divine_shield = false;
  bool taunt = false;
  bool poisonous = false;
  bool venomous = false;
  bool reborn = false;
  bool magnetic = false;
  bool windfury = false;
};

std::string _base_hero_cardid(std::string_view cid);
std::string _resolve_hero_name(const ReferenceData& ref, std::string_view cid,
                               std::optional<std::string_view> fallback_name);
std::optional<std::string> _resolve_hero_skin_name(const ReferenceData& ref, std::string_view cid);
bool _is_ui_card(std::string_view card_id);
// The interface test of one entity: `_is_ui_card` of its card id, except that a card a hero
// power made (its id begins with the hero power's, as "TB_BaconShop_HP_047t") is a real card.
// Only the hero power entity itself (card type HERO_POWER, or without a card type a bare
// hero-power id of digits) and its enchantments are interface cards.
bool _is_ui_entity(const EntityRecord& entity);
bool _is_bg_minion_cardid(std::string_view card_id);
bool _is_hero_card(const ReferenceData& ref, std::string_view card_id);
// `registry` may be null.
std::string _resolve_card_name(const ReferenceData& ref, const EntityRecord& entity,
                               const EntityRegistry* registry);
// The name the learned names (`registry`, may be null) or the card table give a card id, or
// null; the first step of `_resolve_card_name`, which depends on nothing else.
const std::string* _card_name_from_tables(const ReferenceData& ref, std::string_view cid,
                                          const EntityRegistry* registry);
// The same name without a copy: a reference into the tables or the entity record (or a
// constant), valid while they are unchanged.
const std::string& _resolve_card_name_ref(const ReferenceData& ref, const EntityRecord& entity,
                                          const EntityRegistry* registry);
MinionStats _extract_minion_stats(const EntityRecord& entity);
// The name of a hero entity for the lobby, as the friendly hero is named: the hero-id lookup's
// base hero name, else its card name. A hero is named alike whether the log named it (by the
// card table of the game's build) or created it in a bare FULL_ENTITY line, as on a rejoin.
std::string _resolve_lobby_hero_name(const ReferenceData& ref, const EntityRecord& entity,
                                     const EntityRegistry* registry);

// The bartender's card ids begin with "TB_BaconShopBob" or "BG31_BOB".
bool is_bartender_cardid(std::string_view cid);
// "TB_BaconShop_Triples_01" to "_07", or any id containing "Triples".
bool is_pending_reward_cardid(std::string_view cid);

}  // namespace hs_log_reader
