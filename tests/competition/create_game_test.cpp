/*
 * Checks how the choices for creating or finding a game are stored as comma-separated numbers,
 * edited, validated and turned into session arguments. CreateGameSettings takes the longest path:
 * parsed from text, shaped by ApplyGameMode and its helpers, checked by CheckCreateGameSettings
 * and passed to CreateGameSessionArgs. Its flags hold the time kind and the session properties in
 * one word, so changing one part must leave the other correct.
 */
#include "competition/create_game.h"

#include <gtest/gtest.h>

#include "online/time_control.h"

namespace qv {
namespace {

// The numbers are private, flags, minutes, bonus, colour, spectator limit, chat mode and variant
// index, in that order.
TEST(CreateGameDefaults, ReadsAStoredValueAndWritesTheBuiltInOne) {
  CreateGameSettings settings;
  bool isPrivate = false;
  ASSERT_TRUE(ParseCreateGameDefaults("1,258,15,0,1,5,1,0", settings, isPrivate));
  EXPECT_TRUE(isPrivate);
  EXPECT_EQ(settings.flags, kSessionRated | kKindMinutesPerGame);
  EXPECT_EQ(settings.minutes, 15);
  EXPECT_EQ(settings.colour, 1);
  EXPECT_EQ(settings.spectatorLimit, 5);
  EXPECT_EQ(settings.chatMode, 1);
  EXPECT_EQ(settings.variantIndex, 0);
  EXPECT_EQ(FormatCreateGameDefaults(CreateGameSettings{}, false), "0,4,5,3,0,10,0,0");
  // Flags keep 16 bits, the colour 8.
  ASSERT_TRUE(ParseCreateGameDefaults("0,65794,5,3,257,10,0,-1", settings, isPrivate));
  // Large values are narrowed, not refused: 65794 - 65536 is 258, and 257 - 256 is colour 1.
  EXPECT_EQ(settings.flags, 258u);
  EXPECT_EQ(settings.colour, 1);
  EXPECT_EQ(settings.variantIndex, -1);
  // Writer and reader must agree on the order of the fields; comparing whole structs shows a field
  // that one of them leaves out.
  const CreateGameSettings round{kKindFischer | kSessionRated, 7, 2, 3, 1, 1, 4};
  ASSERT_TRUE(ParseCreateGameDefaults(FormatCreateGameDefaults(round, true), settings, isPrivate));
  EXPECT_EQ(settings, round);
}

TEST(CreateGameDefaults, RefusesWhatIsNotEightNumbers) {
  const CreateGameSettings before{};
  for (const char* text :
       {"", "1,2,3", "1,2,3,4,5,6,7,8,9", "1,2,3,4,5,6,7,x", "1,,3,4,5,6,7,8", "-1,4,5,3,0,10,0,0",
        "1,4,5,3,0,10,0,0,", "1,4,5,3,0,10,0,99999999999", " 1,4,5,3,0,10,0,0"}) {
    // The settings start fresh for each text, because a failed parse must leave them untouched. A
    // caller can therefore fill in defaults first and keep them when the stored text is bad.
    CreateGameSettings settings;
    bool isPrivate = false;
    EXPECT_FALSE(ParseCreateGameDefaults(text, settings, isPrivate)) << text;
    EXPECT_EQ(settings, before) << text;
  }
}

TEST(GetGameDefaults, ReadsAndWritesTheChoice) {
  GetGameChoice choice;
  ASSERT_TRUE(ParseGetGameDefaults("1,3,1,13", choice));
  EXPECT_EQ(choice.mode, 1);
  EXPECT_EQ(choice.gameType, 3);
  EXPECT_EQ(choice.wantsWhite, 1);
  EXPECT_EQ(choice.variantType, 13);
  // 13 is a variant type, not a table position, so it is converted first. An unknown type gives
  // -1, which must not be used as an index. The std::string makes the comparison go by letters,
  // not by pointers.
  EXPECT_EQ(kVariantTable[static_cast<std::size_t>(VariantIndexOfType(13))].name,
            std::string("Crazyhouse"));
  EXPECT_EQ(FormatGetGameDefaults(GetGameChoice{}), "0,0,0,0");
  ASSERT_TRUE(ParseGetGameDefaults("0,1,257,0", choice));
  EXPECT_EQ(choice.wantsWhite, 1);
  EXPECT_FALSE(ParseGetGameDefaults("0,1,1", choice));
  EXPECT_EQ(VariantIndexOfType(99), -1);
}

TEST(GetGameChoices, AnotherTypeDropsTheWantedVariant) {
  GetGameChoice choice;
  SetGetGameType(choice, kCategoryVariants);
  SetGetGameVariant(choice, VariantIndexOfType(13));
  EXPECT_EQ(choice.variantType, 13);
  SetGetGameVariant(choice, kVariantTableSize);  // no such entry
  EXPECT_EQ(choice.variantType, 13);
  // A wanted variant has meaning only in the variants category, so choosing another category
  // resets it to 0.
  SetGetGameType(choice, kCategoryStandard);
  EXPECT_EQ(choice.gameType, kCategoryStandard);
  EXPECT_EQ(choice.variantType, 0);
}

// An expected 0 means no problem. The base time is not looked at for an infinite game. A bonus of
// 0 is fine for Fischer but not for moves in minutes, where it holds the number of moves. Of 16
// places two go to the players, so 14 spectators pass and 15 do not; a lesson has one player and
// allows 15.
TEST(CreateGameChecks, RefuseTheFirstBadField) {
  struct Case {
    std::uint32_t kind;
    int minutes;
    int bonus;
    int spectators;
    std::uint32_t extra;
    int expected;
  } cases[] = {
      {kKindMinutesPerGame, 0, 0, 5, 0, kTextBadBaseTime},
      {kKindMinutesPerGame, 1000, 0, 5, 0, kTextBadBaseTime},
      {kKindInfinite, 0, 0, 5, 0, 0},
      {kKindMovesInMinutes, 30, 0, 5, 0, kTextBadBonusTime},
      {kKindFischer, 5, 1000, 5, 0, kTextBadBonusTime},
      {kKindFischer, 5, 0, 5, 0, 0},
      {kKindFischer, 5, 3, 15, 0, kTextBadSpectators},
      {kKindFischer, 5, 3, 14, 0, 0},
      {kKindFischer, 5, 3, 15, kSessionLesson, 0},
      {kKindFischer, 5, 3, -1, 0, kTextBadSpectators},
  };
  for (const Case& c : cases) {
    CreateGameSettings s;
    s.flags = c.kind | c.extra;
    s.minutes = c.minutes;
    s.bonus = c.bonus;
    s.spectatorLimit = c.spectators;
    EXPECT_EQ(CheckCreateGameSettings(s, 16), c.expected)
        << c.kind << " " << c.minutes << " " << c.bonus;
  }
  EXPECT_STREQ(CreateGameProblemText(kTextBadSpectators), "Incorrect spectator nr.");
}

// s is handed on from mode to mode, so each ApplyGameMode also has to undo what the one before it
// left behind.
TEST(CreateGameModes, ShapeTheFlagsAndTheSessionArguments) {
  CreateGameSettings s;
  SelectTimeKind(s, kKindInfinite);
  ChooseVariant(s, 4);
  EXPECT_TRUE(s.flags & kSessionVariant);
  // Expert games are played on a clock and rated, so the infinite kind chosen above is replaced.
  ApplyGameMode(s, kModeExpert);
  EXPECT_EQ(s.flags & kTimeKindMask, kKindMinutesPerGame);
  EXPECT_TRUE(s.flags & kSessionRated);
  ApplyGameMode(s, kModeTeaching);
  EXPECT_EQ(s.variantIndex, 0);
  EXPECT_EQ(s.flags & (kSessionRated | kSessionVariant), 0u);
  const CreateSessionArgs lesson = CreateGameSessionArgs(s, true);
  EXPECT_EQ(lesson.maxPlayers, 1);
  EXPECT_EQ(lesson.flags, kSessionLesson | kKindInfinite);
  EXPECT_EQ(lesson.minutes, 10);
  EXPECT_TRUE(lesson.isPrivate);
  ApplyGameMode(s, kModeTraining);
  EXPECT_EQ(s.flags & (kSessionRated | kSessionLesson), 0u);
  s.colour = 1;
  s.chatMode = 1;
  const CreateSessionArgs game = CreateGameSessionArgs(s, false);
  EXPECT_EQ(game.maxPlayers, 2);
  // Colour 1 gives the host Black.
  EXPECT_EQ(game.hostPlaysWhite, 0);
  EXPECT_EQ(game.chatMode, 1);
  EXPECT_EQ(game.port, 18900);
  EXPECT_EQ(MaxSpectatorLimit(16, true), 15);
  EXPECT_EQ(MinimumOfTimeField(kKindHourglass), 5);
  EXPECT_EQ(MinimumOfTimeField(kKindFischer), 1);
}

}  // namespace
}  // namespace qv
