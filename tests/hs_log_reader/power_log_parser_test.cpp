// The parser's rules on lines in the game's own format.
#include "hs_log_reader/power_log_parser.h"

#include <gtest/gtest.h>

#include <sstream>

#include "registry_fixture.h"

namespace hs_log_reader {
namespace {

using test_support::P;

// Each test gets an empty registry and a parser bound to it. Lines go in through the parser and
// results are read back from the registry. The registry must be declared before the parser,
// because members are built in declaration order and the parser takes it at construction.
struct Fixture {
  EntityRegistry r;
  PowerLogParser parser{r};
  void feed(std::initializer_list<std::string> lines) {
    for (const auto& l : lines) parser.parse_line(l);
  }
  // Throws when the id has no record, so a failed lookup ends the test with the id in the message
  // instead of dereferencing a null pointer.
  const EntityRecord& e(int64_t id) {
    const EntityRecord* rec = r.get_entity_by_id(id);
    if (!rec) throw std::runtime_error("no entity " + std::to_string(id));
    return *rec;
  }
};

TEST(PowerLogParser, OnlyTheGameStatePrinterStartsANewGame) {
  struct Case {
    std::string line;
    bool resets;
  };
  // The printer's name decides, not the start of the line: the task list's copy of CREATE_GAME is
  // ignored, while junk ahead of the game state printer does not stop a reset.
  for (const Case& c : {Case{P("CREATE_GAME"), true},
                        Case{"D 1:2:3.4 PowerTaskList.DebugPrintPower() - CREATE_GAME", false},
                        Case{"junk GameState.DebugPrintPower() - CREATE_GAME", true}}) {
    Fixture f;
    // Planted so that a reset is visible: the registry ends empty after a new game and still holds
    // entity 1 otherwise.
    f.r.set_tag(1, "X", "1");
    f.parser._current_entity_id = 1;
    f.feed({c.line});
    EXPECT_EQ(f.r.game_number, c.resets ? 1 : 0) << c.line;
    EXPECT_EQ(f.r.entities().empty(), c.resets) << c.line;
  }
}

TEST(PowerLogParser, TurnStepAndBoardMarkers) {
  Fixture f;
  f.feed({P("TAG_CHANGE Entity=GameEntity tag=TURN value=4 ")});
  // The latch and the flag are set by hand after turn 4, so the next two turn lines show which of
  // them clears this state.
  f.r.shop_latch_seen[7] = "Offer";
  f.r.saw_main_ready_since_turn_advance = true;
  f.feed({P("TAG_CHANGE Entity=GameEntity tag=TURN value=3 ")});
  // The tag holds the latest value, 3, without the trailing blank, while the high-water mark stays
  // at the largest turn seen, 4.
  EXPECT_EQ(f.r.game_tags.value(kTURN), "3");
  EXPECT_EQ(f.r.turn_high_water, 4);
  EXPECT_EQ(f.r.shop_latch_seen.size(), 1u) << "a lower turn leaves the latch alone";
  // Turn 5 exceeds the mark of 4, so it counts as an advance: the mark rises and the per-turn
  // state is cleared.
  f.feed({P("TAG_CHANGE Entity=GameEntity tag=TURN value=5 ")});
  EXPECT_EQ(f.r.turn_high_water, 5);
  EXPECT_TRUE(f.r.shop_latch_seen.empty());
  EXPECT_FALSE(f.r.saw_main_ready_since_turn_advance);
  EXPECT_FALSE(f.r.saw_main_action_since_turn_advance);
  // Step and board markers are stamped with the turn reached so far, so they have to follow the
  // line for turn 5. The last line gives a turn that is not a number.
  f.feed({P("TAG_CHANGE Entity=GameEntity tag=STEP value=MAIN_START "),
          P("TAG_CHANGE Entity=GameEntity tag=STEP value=MAIN_ACTION "),
          P("TAG_CHANGE Entity=GameEntity tag=BOARD_VISUAL_STATE value=2"),
          P("TAG_CHANGE Entity=GameEntity tag=TURN value=x")});
  EXPECT_EQ(f.r.main_start_at_turn, 5);
  EXPECT_EQ(f.r.main_action_at_turn, 5);
  EXPECT_EQ(f.r.board_visual_combat_at_turn, 5);
  // Board state 2 stamps only the combat marker, so the recruit marker keeps its initial 0.
  EXPECT_EQ(f.r.board_visual_recruit_at_turn, 0);
  EXPECT_EQ(*f.r.current_step, "MAIN_ACTION");
  // The value "x" is stored as the tag's text but cannot move the mark.
  EXPECT_EQ(f.r.turn_high_water, 5);
  EXPECT_EQ(f.r.game_tags.value(kTURN), "x");
}

TEST(PowerLogParser, OnlyTheBracketedFormMovesZonesAndKeepsKnownFields) {
  Fixture f;
  // A bare id is enough to create the record and store the tag, yet the zone field stays unset.
  f.feed({P("TAG_CHANGE Entity=57 tag=ZONE value=PLAY")});
  EXPECT_FALSE(f.e(57).zone.has_value());
  EXPECT_EQ(f.e(57).tags.value(kZONE), "PLAY");
  // The descriptor still shows the old zone, HAND, and the tag's PLAY wins. Position 3 and player
  // 7 come from the descriptor because the record has neither yet. The DEF CHANGE suffix is not
  // part of the value.
  f.feed(
      {P("TAG_CHANGE Entity=[entityName=Rat id=57 zone=HAND zonePos=3 cardId=BG_X_1 "
         "player=7] tag=ZONE value=PLAY DEF CHANGE")});
  EXPECT_EQ(*f.e(57).zone, "PLAY");
  EXPECT_EQ(*f.e(57).zone_pos, 3);
  EXPECT_EQ(*f.e(57).player, 7);
  // A later descriptor showing other fields does not overwrite; mirrored tags do.
  f.feed({P("TAG_CHANGE Entity=[entityName=Other id=57 zone=GRAVEYARD zonePos=6 cardId=BG_Y_2 "
            "player=9] tag=ZONE_POSITION value=2"),
          P("TAG_CHANGE Entity=[entityName=Other id=57 zone=GRAVEYARD zonePos=6 cardId=BG_Y_2 "
            "player=9] tag=CONTROLLER value=bad")});
  EXPECT_EQ(*f.e(57).name, "Rat");
  EXPECT_EQ(*f.e(57).card_id, "BG_X_1");
  EXPECT_EQ(*f.e(57).zone, "PLAY");
  // The 2 comes from the ZONE_POSITION tag; the descriptor's 6 is ignored because a position was
  // already known.
  EXPECT_EQ(*f.e(57).zone_pos, 2);
  // "bad" is not a number, so the player field keeps 7 even though the raw tag below takes the new
  // text.
  EXPECT_EQ(*f.e(57).player, 7);
  EXPECT_EQ(f.e(57).tags.value(kCONTROLLER), "bad");
}

TEST(PowerLogParser, FullEntityUpdateReplacesCardIdButKeepsName) {
  Fixture f;
  f.feed({P("FULL_ENTITY - Updating [entityName=First id=8 zone=HAND zonePos=1 cardId=A_1 "
            "player=2] CardID=A_1"),
          P("FULL_ENTITY - Updating [entityName=Second id=8 zone=PLAY zonePos=4 cardId=B_2 "
            "player=3] CardID=B_2")});
  EXPECT_EQ(*f.e(8).card_id, "B_2");
  EXPECT_EQ(*f.e(8).name, "First");
  // The descriptor's PLAY does not replace the known HAND; in this form only the card id is
  // overwritten.
  EXPECT_EQ(*f.e(8).zone, "HAND");
  // The entity stays current after its header, which is how the indented tag lines that follow
  // find their owner.
  EXPECT_EQ(f.parser._current_entity_id, 8);
}

TEST(PowerLogParser, BlockTagLinesGoToTheEntityOfTheirHeader) {
  Fixture f;
  // One continuous stream, since an indented tag has no id of its own and belongs to the last
  // header. The owner goes 12, 13, back to 12, then game entity 1 and player entity 2, until
  // BLOCK_START leaves none.
  f.feed({
      P("FULL_ENTITY - Creating ID=12 CardID=BG21_001"),
      P("    tag=ZONE value=PLAY"),
      P("    tag=ZONE_POSITION value=2"),
      "    tag=ATK value=3",  // the bare indented form keeps working
      P("SHOW_ENTITY - Updating Entity=[entityName=UNKNOWN ENTITY [cardType=INVALID] id=13 "
        "zone=SETASIDE zonePos=0 cardId= player=2] CardID=BG25_008"),
      P("    tag=ZONE value=HAND"),
      P("CHANGE_ENTITY - Updating Entity=[entityName=Old id=12 zone=PLAY zonePos=2 cardId=BG21_001 "
        "player=2] CardID=BG21_001_G"),
      P("    tag=HEALTH value=8"),
      P("    GameEntity EntityID=1"),
      P("        tag=TURN value=1"),
      P("    Player EntityID=2 PlayerID=7 GameAccountId=[hi=1 lo=2]"),
      P("        tag=HERO_ENTITY value=30"),
      P("BLOCK_START BlockType=TRIGGER Entity=GameEntity"),
      P("    tag=ARMOR value=99"),  // no open block any more: dropped
      P("FULL_ENTITY - Creating ID=14 CardID=BG21_002"),
      "D 10:00:00.0 GameState.DebugPrintOptions() - id=3",  // another component: block stays open
      P("    tag=ZONE value=HAND"),
      P("FULL_ENTITY - Creating ID=15 CardID="),  // a hidden card: its tags are not 14's
      P("    tag=ZONE value=DECK"),
  });
  EXPECT_EQ(*f.e(12).zone, "PLAY");
  EXPECT_EQ(*f.e(12).zone_pos, 2);
  EXPECT_EQ(f.e(12).tags.value(kATK), "3");
  EXPECT_EQ(f.e(12).tags.value(kHEALTH), "8");
  EXPECT_EQ(*f.e(12).card_id, "BG21_001_G");
  EXPECT_EQ(*f.e(13).card_id, "BG25_008");
  // The header's descriptor says SETASIDE, and the tag line below it then moves the card to HAND.
  EXPECT_EQ(*f.e(13).zone, "HAND");
  EXPECT_FALSE(f.e(13).name.has_value()) << "an unrevealed card's placeholder is not a name";
  EXPECT_EQ(f.e(1).tags.value(kTURN), "1");
  // The game entity's block holds game tags (a rejoined game's creation block carries its turn).
  EXPECT_EQ(f.r.game_tags.value(kTURN), "1");
  EXPECT_EQ(f.r.turn_high_water, 1);
  EXPECT_EQ(f.e(2).tags.value(kHERO_ENTITY), "30");
  // The Player header links entity id 2 to player id 7; the two numbers are separate and must not
  // be swapped.
  EXPECT_EQ(f.r.player_entity_pids.at(2), 7);
  for (const auto& e : f.r.entities()) EXPECT_NE(e.tags.value(kARMOR), "99") << e.id;
  EXPECT_EQ(*f.e(14).zone, "HAND");
  // An empty CardID creates no record but still ends the block of 14. Otherwise the DECK line
  // would have changed 14's zone from HAND.
  EXPECT_EQ(f.r.get_entity_by_id(15), nullptr);
}

TEST(PowerLogParser, UnrevealedEntitiesStillMove) {
  Fixture f;
  // The placeholder name contains brackets of its own, so reading the descriptor must not stop at
  // the first closing bracket, or id 57 would be missed.
  f.feed(
      {P("TAG_CHANGE Entity=[entityName=UNKNOWN ENTITY [cardType=INVALID] id=57 zone=SETASIDE "
         "zonePos=0 cardId=BG29_813e player=2] tag=ZONE value=PLAY ")});
  EXPECT_EQ(*f.e(57).zone, "PLAY");
  EXPECT_EQ(*f.e(57).card_id, "BG29_813e");
  EXPECT_FALSE(f.e(57).name.has_value());
  // The shared card names must not learn the placeholder either, or it would be given as the name
  // of this card id.
  EXPECT_FALSE(f.r.cardid_to_name.contains("BG29_813e"));
}

TEST(PowerLogParser, FriendlyLatchIsTheFirstHeroChangeAndFollowsOnlyItsOwnPlayer) {
  Fixture f;
  // Entity 40 and its controller come before the hero change, so the player id can be read from
  // the hero's record at the moment of latching.
  f.feed({P("FULL_ENTITY - Creating ID=40 CardID=TB_BaconShop_HERO_40"),
          P("    tag=CONTROLLER value=2"), P("TAG_CHANGE Entity=Me#1 tag=HERO_ENTITY value=40 "),
          P("TAG_CHANGE Entity=Bob tag=HERO_ENTITY value=41 ")});
  EXPECT_EQ(*f.r.friendly_name, "Me#1");
  EXPECT_EQ(f.r.friendly_hero_entity_id, 40);
  EXPECT_EQ(f.r.friendly_player_id, 2);
  // A hero that transforms: the friendly player's own change moves the hero, nobody else's.
  f.feed({P("TAG_CHANGE Entity=Me#1 tag=HERO_ENTITY value=90 "),
          P("TAG_CHANGE Entity=Bob tag=HERO_ENTITY value=91 ")});
  EXPECT_EQ(f.r.friendly_hero_entity_id, 90);
  EXPECT_EQ(*f.r.friendly_name, "Me#1");
  // No line gives entity 90 a controller, so the id found through hero 40 is kept rather than
  // cleared.
  EXPECT_EQ(f.r.friendly_player_id, 2);
}

TEST(PowerLogParser, HeroLatchWithoutAHeroRecordLeavesThePlayerIdAbsent) {
  Fixture f;
  f.feed({P("TAG_CHANGE Entity=Me#1 tag=HERO_ENTITY value=40 ")});
  EXPECT_EQ(*f.r.friendly_name, "Me#1");
  // Entity 40 has no record here, so there is no controller to read. The name latches anyway and
  // the id stays empty instead of being guessed.
  EXPECT_FALSE(f.r.friendly_player_id.has_value());
}

TEST(PowerLogParser, AGameJoinedWithItsHeroAlreadyChosenLatchesFromTheCreationBlocks) {
  std::string game = "D 10:00:00.0000000 GameState.DebugPrintGame() - ";
  struct Case {
    const char* hero_cid;
    bool latches;
  };
  // The two runs differ only in the hero's card id: a chosen hero latches, the HERO_PH card does
  // not.
  for (const Case& c : {Case{"BG20_HERO_101", true}, Case{"TB_BaconShop_HERO_PH", false}}) {
    Fixture f;
    // The pieces arrive separately: player 2's block points to hero 77, a later block gives that
    // hero's card, and the name line ties player 2 to Me#1. The Bartender has the same chain
    // through hero 46, and his name line comes first, yet he must not be latched.
    f.feed({P("CREATE_GAME"), P("    Player EntityID=5 PlayerID=2 GameAccountId=[hi=1 lo=2]"),
            P("        tag=HERO_ENTITY value=77"),
            P("    Player EntityID=6 PlayerID=10 GameAccountId=[hi=0 lo=0]"),
            P("        tag=HERO_ENTITY value=46"),
            P(std::string("FULL_ENTITY - Creating ID=77 CardID=") + c.hero_cid),
            P("    tag=CONTROLLER value=2"),
            P("FULL_ENTITY - Creating ID=46 CardID=TB_BaconShopBob"),
            P("    tag=CONTROLLER value=10"), game + "PlayerID=10, PlayerName=Bartender",
            game + "PlayerID=2, PlayerName=Me#1"});
    EXPECT_EQ(f.r.friendly_hero_entity_id.has_value(), c.latches) << c.hero_cid;
    if (c.latches) {
      EXPECT_EQ(*f.r.friendly_name, "Me#1");
      EXPECT_EQ(f.r.friendly_hero_entity_id, 77);
      EXPECT_EQ(f.r.friendly_player_id, 2);
    }
  }
}

TEST(PowerLogParser, ARejoinsCreationBlocksGiveTheGameAndPlayerTagsAsTheyStand) {
  std::string game = "D 10:00:00.0000000 GameState.DebugPrintGame() - ";
  // The game's step and turn in either order; both put the turn's recruit under way.
  for (bool step_first : {true, false}) {
    Fixture f;
    std::vector<std::string> lines{P("CREATE_GAME"), P("    GameEntity EntityID=1")};
    std::vector<std::string> game_tags{P("        tag=STEP value=MAIN_ACTION"),
                                       P("        tag=TURN value=9")};
    if (!step_first) std::swap(game_tags[0], game_tags[1]);
    lines.insert(lines.end(), game_tags.begin(), game_tags.end());
    for (const auto& l :
         {P("    Player EntityID=5 PlayerID=2 GameAccountId=[hi=1 lo=2]"),
          P("        tag=RESOURCES value=7"), P("        tag=NEXT_OPPONENT_PLAYER_ID value=4"),
          P("        tag=PLAYSTATE value=PLAYING"),
          // Set on the name before the name line: newer than the block.
          P("TAG_CHANGE Entity=Me#1 tag=PLAYSTATE value=CONCEDED "),
          game + "PlayerID=2, PlayerName=Me#1"}) {
      lines.push_back(l);
    }
    // Fed one by one because feed takes an initializer list and this sequence is built at run
    // time.
    for (const auto& l : lines) f.parser.parse_line(l);
    EXPECT_EQ(f.r.game_tags.value(kTURN), "9") << step_first;
    EXPECT_EQ(f.r.turn_high_water, 9) << step_first;
    EXPECT_EQ(f.r.current_step, "MAIN_ACTION") << step_first;
    // No MAIN_START line was fed: MAIN_ACTION alone also marks the start as reached, at turn 9 in
    // both orders.
    EXPECT_EQ(f.r.main_start_at_turn, 9) << step_first;
    EXPECT_EQ(f.r.main_action_at_turn, 9) << step_first;
    // The block names the player only by number, so its tags can be found under Me#1 only once the
    // name line has joined the two.
    const TagMap* row = f.r.player_row("Me#1");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->value(kRESOURCES), "7");
    EXPECT_EQ(row->value(kNEXT_OPPONENT_PLAYER_ID), "4");
    // The block's PLAYING must not overwrite the newer value, so merging the block in fills only
    // what the named row lacks.
    EXPECT_EQ(row->value(f.r.tag_names.find("PLAYSTATE")), "CONCEDED");
  }
}

TEST(PowerLogParser, GameTypeLines) {
  Fixture f;
  f.feed({"D 1:2:3.4 GameState.DebugPrintGame() - GameType=GT_BATTLEGROUNDS_DUO"});
  // The type's name is turned into its number and stored as text, like other tag values.
  EXPECT_EQ(f.r.game_tags.value(kGAMETYPE), "37");
  f.feed({"D 1:2:3.4 GameState.DebugPrintGame() - GameType=GT_RANKED"});
  // GT_RANKED leaves the stored type as it was.
  EXPECT_EQ(f.r.game_tags.value(kGAMETYPE), "37");
}

TEST(PowerLogParser, AnnouncedChoicesOpenAndCloseByTheirId) {
  std::string choices = "D 1:2:3.4 GameState.DebugPrintEntityChoices() - ";
  Fixture f;
  // The first line opens the choice under id 3 and the indented lines add to it.
  f.feed(
      {choices + "id=3 Player=Me#1 TaskList=64 ChoiceType=GENERAL CountMin=1 CountMax=1",
       choices + "  Source=[entityName=Triple Reward id=90 zone=PLAY zonePos=0 cardId=X player=2]",
       choices + "  Entities[0]=[entityName=A id=82 zone=SETASIDE zonePos=0 cardId=BG1_1 player=2]",
       choices + "  Entities[1]=[entityName=UNKNOWN ENTITY [cardType=INVALID] id=83 "
                 "zone=SETASIDE zonePos=0 cardId= player=2]"});
  ASSERT_TRUE(f.r.open_choice.has_value());
  EXPECT_EQ(f.r.open_choice->player, "Me#1");
  EXPECT_EQ(f.r.open_choice->choice_type, "GENERAL");
  // Listed entities are kept in order, including the unrevealed one; the source, 90, is not an
  // option and is left out.
  EXPECT_EQ(f.r.open_choice->entity_ids, (std::vector<int64_t>{82, 83}));
  EXPECT_EQ(*f.e(82).name, "A") << "the listing names cards the log has not named yet";
  EXPECT_FALSE(f.e(83).name.has_value());
  f.feed({"D 1:2:3.4 GameState.SendChoices() - id=2 ChoiceType=GENERAL"});
  EXPECT_TRUE(f.r.open_choice.has_value()) << "another choice's id closes nothing";
  f.feed({"D 1:2:3.4 GameState.SendChoices() - id=3 ChoiceType=GENERAL"});
  EXPECT_FALSE(f.r.open_choice.has_value());
  // A new game drops a choice that was never answered, so it cannot carry over.
  f.feed({choices + "id=4 Player=Me#1 TaskList=64 ChoiceType=GENERAL CountMin=1 CountMax=1",
          P("CREATE_GAME")});
  EXPECT_FALSE(f.r.open_choice.has_value());
}

TEST(PowerLogParser, NeverFailsOnOddLines) {
  Fixture f;
  // The long id is beyond the 64-bit maximum of 9223372036854775807, so converting it must fail
  // quietly. The other lines are blank, cut short or missing their values.
  for (const std::string& l : std::vector<std::string>{
           "", " ", "\t",
           "TAG_CHANGE Entity=", "FULL_ENTITY - Creating ID=99999999999999999999 CardID=X",
           "    tag= value=", P("Player EntityID=x"),
           P("SHOW_ENTITY - Updating Entity=[x] CardID=Y"),
           "D 1:2:3.4 GameState.DebugPrintEntityChoices() -   Entities[0]=[nothing",
           "D 1:2:3.4 GameState.DebugPrintGame() - PlayerID=, PlayerName="}) {
    f.parser.parse_line(l);
  }
  // Besides not throwing, none of these lines may leave a half-read record behind.
  EXPECT_TRUE(f.r.entities().empty());
}

}  // namespace
}  // namespace hs_log_reader
