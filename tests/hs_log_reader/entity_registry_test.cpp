// The registry's own rules: upserts, learned names, player tags and the game reset.
#include "hs_log_reader/entity_registry.h"

#include <gtest/gtest.h>

namespace hs_log_reader {
namespace {

TEST(EntityRegistry, UpsertSetsOnlyGivenFieldsAndLearnsFirstNameForCardId) {
  EntityRegistry r;
  EntityFields f;
  f.card_id = "BG21_001";
  f.name = "First";
  r.upsert_entity(5, f);
  EntityFields zone_only;
  zone_only.zone = "HAND";
  r.upsert_entity(5, zone_only);
  const EntityRecord* e = r.get_entity_by_id(5);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(*e->card_id, "BG21_001");
  EXPECT_EQ(*e->name, "First");
  EXPECT_EQ(*e->zone, "HAND");

  // A later, different name for the same card id replaces the record's name but not the
  // learned pair, which also survives a new game.
  EntityFields other;
  other.card_id = "BG21_001";
  other.name = "Second";
  r.upsert_entity(6, other);
  EntityFields rename;
  rename.name = "Renamed";
  r.upsert_entity(5, rename);
  EXPECT_EQ(*r.get_entity_by_id(5)->name, "Renamed");
  r.reset_game();
  EXPECT_EQ(r.cardid_to_name.at("BG21_001"), "First");
}

TEST(EntityRegistry, BareTagRecordNeverMatchesZoneQueries) {
  EntityRegistry r;
  r.set_tag(9, "ZONE", "PLAY");
  const EntityRecord* e = r.get_entity_by_id(9);
  ASSERT_NE(e, nullptr);
  EXPECT_FALSE(e->zone.has_value());
  EXPECT_EQ(e->tags.value(kZONE), "PLAY");
  EXPECT_TRUE(r.all_in_zone_for_player("PLAY", 0).empty());
}

TEST(EntityRegistry, PlayerTurnAdvanceClearsMainReady) {
  struct Case {
    const char* before;
    const char* after;
    bool cleared;
  };
  for (const Case& c : {Case{"6", "7", true}, Case{"6", "abc", false}, Case{"6", "5", false},
                        Case{"", "1", true}}) {
    EntityRegistry r;
    if (*c.before) r.set_player_tag("P#1", "TURN", c.before);
    r.saw_main_ready_since_turn_advance = true;
    r.set_player_tag("P#1", "TURN", c.after);
    EXPECT_EQ(r.saw_main_ready_since_turn_advance, !c.cleared) << c.before << "->" << c.after;
    EXPECT_EQ(r.player_row("P#1")->value(kTURN), c.after);
  }
}

TEST(EntityRegistry, ResetGameClearsPerGameStateOnly) {
  EntityRegistry r;
  r.set_tag(1, "ZONE", "PLAY");
  r.friendly_name = "Me";
  r.friendly_player_id = 2;
  r.armor_confirmed = true;
  r._player_eliminated = true;
  r.turn_high_water = 9;
  r.shop_latch_seen[4] = "X";
  r.open_choice = OpenChoice{};
  r._lethal_latch_active = true;
  r.reset_game();
  EXPECT_TRUE(r.entities().empty());
  EXPECT_EQ(r.game_number, 1);
  EXPECT_FALSE(r.friendly_name || r.friendly_player_id || r.open_choice);
  EXPECT_FALSE(r.armor_confirmed || r._player_eliminated);
  EXPECT_EQ(r.turn_high_water, 0);
  EXPECT_TRUE(r.shop_latch_seen.empty());
  EXPECT_TRUE(r._lethal_latch_active) << "the lethal latch lives for the reader's life";
}

}  // namespace
}  // namespace hs_log_reader
