/*
 * Checks the life of a game record: creation, registration, lookup, the current game, player
 * slots, linked records, move comments and destruction. CreateGame gives a record that lookups
 * cannot find until RegisterGame enters it in the table of open games, and UnregisterGame takes it
 * out without freeing it. The fixture's NewGame does creation, registration and activation in one
 * go and makes the game current. Tests that call CreateGame themselves must register the record,
 * put it in loose_ or destroy it, and never leave it to two of these.
 */
#include <gtest/gtest.h>

#include <set>

#include "app/app_state.h"

#include "game_fixture.h"

namespace qv {
namespace {

using testing::GameFixture;

class GameRecordTest : public GameFixture {};

TEST_F(GameRecordTest, CreateGameReplaysACopiedTreeToItsCursor) {
  GameRecord* source = NewGame();
  Add(source, "e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 O-O");
  // Nine plies are in the tree but the cursor goes back to 7, so the copy has to keep the moves
  // beyond its cursor too.
  GoToPly(source, 7);
  const Board88 atSeven = source->board;

  GameRecord* copy = CreateGame(kPlainGame, &source->header, &source->white, &source->black,
                                nullptr, nullptr, source->tree, kWhite, 1, 0);
  ASSERT_NE(copy, nullptr);
  // The copy is not registered, so TearDown frees it through this list.
  loose_.push_back(copy);
  EXPECT_EQ(CurrentPly(copy), 7);
  EXPECT_EQ(copy->board, atSeven);
  // Ply 7 is White's Ba4, which leaves Black to move.
  EXPECT_EQ(copy->sideToMove, kBlack);
  EXPECT_EQ(MoveCount(copy), 9);
  EXPECT_EQ(copy->standardStart, 1u);
  EXPECT_TRUE(IsStandardStart(copy));
  EXPECT_NE(copy->guid, source->guid);
  EXPECT_EQ(copy->white.name, "Ann");
  EXPECT_EQ(copy->black.role, kRoleBlack);
}

TEST_F(GameRecordTest, CreateGameFromASetUpPosition) {
  // Black to move and move number 31 both come from the FEN, and NewGame passes them on to
  // CreateGame.
  GameRecord* game = NewGame(kPlainGame, "4k3/8/8/8/8/8/4P3/4K3 b - - 0 31");
  EXPECT_EQ(game->startSide, kBlack);
  EXPECT_EQ(game->sideToMove, kBlack);
  EXPECT_EQ(game->startMoveNumber, 31);
  EXPECT_EQ(game->standardStart, 0u);
  EXPECT_FALSE(IsStandardStart(game));
  EXPECT_EQ(LastCreatedStartSide(), kBlack);
  EXPECT_EQ(game->header.Version(), kHeaderVersion);
  // The evaluation list exists exactly when the PGA setting is on.
  EXPECT_EQ(game->pgaList != nullptr, PgaEnabled() != 0);
}

TEST_F(GameRecordTest, GuidsAreUniqueAndFindTheirGame) {
  std::set<GameGuid> seen;
  for (int i = 0; i < 5000; ++i) {
    GameGuid guid;
    ASSERT_TRUE(NewGameGuid(guid));
    EXPECT_FALSE(IsNullGameGuid(&guid));
    // The set refuses a value it already holds, so each new id is compared with all earlier ones.
    EXPECT_TRUE(seen.insert(guid).second);
  }
  GameRecord* a = NewGame();
  GameRecord* b = NewGame();
  EXPECT_EQ(GameByGuid(a->guid), a);
  EXPECT_EQ(GameByGuid(b->guid), b);
  EXPECT_EQ(GameByGuid(GameGuid{}), nullptr);
  EXPECT_TRUE(IsNullGameGuid(nullptr));
}

TEST_F(GameRecordTest, A65thGameIsRefusedWithAMessage) {
  std::vector<GameRecord*> games;
  for (int i = 0; i < kMaxOpenGames; ++i) {
    GameRecord* game =
        CreateGame(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
    // Spreads the games over rooms 0 to 18, since the limit counts open games across rooms.
    ASSERT_TRUE(RegisterGame(game, i % 19));
    games.push_back(game);
  }
  EXPECT_TRUE(boxes_.empty());
  GameRecord* extra =
      CreateGame(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
  // Listed at once so that TearDown still frees it if an ASSERT ends the test early.
  loose_.push_back(extra);
  EXPECT_FALSE(RegisterGame(extra, 1));
  EXPECT_EQ(OpenGames().count, kMaxOpenGames);
  EXPECT_EQ(GameByGuid(extra->guid), nullptr);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], kTooManyGamesText);
  // Room is made by closing one.
  UnregisterGame(games.back());
  // Unregistering freed the place in the table; destroying the record is a separate step.
  DestroyGame(games.back());
  EXPECT_TRUE(RegisterGame(extra, 1));
  // The extra game is registered now and goes with DestroyAllGames; left in the list, it would be
  // destroyed twice.
  loose_.clear();
}

TEST_F(GameRecordTest, CurrentGameFollowsRegistrationAndRemoval) {
  EXPECT_EQ(CurrentGame(), nullptr);
  GameRecord* games[3];
  for (GameRecord*& game : games) {
    // CreateGame is used instead of NewGame, which would make each game current and hide what
    // registration alone does.
    game = CreateGame(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
    RegisterGame(game, 1);
  }
  EXPECT_EQ(CurrentGame(), games[0]);  // the first registered game
  // SetCurrentGame answers with the game that was current before the call.
  EXPECT_EQ(SetCurrentGame(games[2]), games[0]);
  EXPECT_EQ(SetCurrentGame(nullptr), games[2]);  // null is refused
  EXPECT_EQ(CurrentGame(), games[2]);
  UnregisterGame(games[2]);
  EXPECT_EQ(CurrentGame(), games[0]);  // the first remaining entry
  UnregisterGame(games[2]);            // not registered: nothing changes
  EXPECT_EQ(OpenGames().count, 2);
  UnregisterGame(games[0]);
  UnregisterGame(games[1]);
  EXPECT_EQ(CurrentGame(), nullptr);
  // Unregistered games are out of the fixture's reach, so the test frees them itself.
  for (GameRecord* game : games)
    DestroyGame(game);
}

TEST_F(GameRecordTest, GameOfRoomSkipsHiddenGames) {
  GameRecord* simulBoard =
      CreateGame(kSimulGame, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
  // Set before registration, so room 1 holds a game and yet shows none; lookup by id still finds
  // it.
  simulBoard->hidden = 1;
  RegisterGame(simulBoard, 1);
  EXPECT_EQ(GameOfRoom(1), nullptr);
  GameRecord* shown = NewGame();
  EXPECT_EQ(GameOfRoom(1), shown);
  EXPECT_EQ(GameOfRoom(2), nullptr);
  EXPECT_EQ(GameByGuid(simulBoard->guid), simulBoard);
}

TEST_F(GameRecordTest, PlayerSlotsSetUpSwapAndNames) {
  GameRecord* game = NewGame();
  EngineSlot white;
  white.name = "A name that is much longer than thirty-one characters";
  white.rating = 1850;
  white.timeControl = {kTimeFischer, 300000, 2000, 0};
  white.blindfold = 1;
  SetUpPlayer(game, &white, kRoleWhite);
  EngineSlot black;
  black.name = "Cleo";
  black.rating = 1400;
  black.timeControl = {kTimeMinutesPerGame, 600000, 0, 0};
  SetUpPlayer(game, &black, kRoleBlack);
  SetUpPlayer(game, &black, 7);  // no such slot: nothing
  EXPECT_EQ(game->white.name.size(), kPlayerNameChars);
  EXPECT_TRUE(IsBlindfold(game, true));
  EXPECT_FALSE(IsBlindfold(game, false));
  // Side 1 is White and 0 is Black. The header's ratings are set by hand because the swap must
  // exchange them along with the slots.
  game->header.SetEloTag(1, "1850");
  game->header.SetEloTag(0, "1400");

  SwapPlayers(game);
  EXPECT_EQ(game->white.name, "Cleo");
  EXPECT_EQ(game->white.rating, 1400);
  EXPECT_EQ(game->black.rating, 1850);
  // Time controls stay with the colours.
  EXPECT_EQ(game->white.timeControl.type, kTimeFischer);
  EXPECT_EQ(game->black.timeControl.type, kTimeMinutesPerGame);
  EXPECT_EQ(game->header.EloTag(1), "1400");
  EXPECT_EQ(game->header.EloTag(0), "1850");

  SetPlayerName(game, 1, "Dora");
  EXPECT_EQ(PlayerName(game, 1), "Dora");
  game->black.hiddenName = 1;
  // Black still has a stored name, the long one cut short; the flag only changes what PlayerName
  // returns.
  EXPECT_EQ(PlayerName(game, 0), "Unknown");
  SetPlayerKind(game, 0, static_cast<std::int8_t>(kRemotePlayer));
  EXPECT_EQ(game->black.kind, kRemotePlayer);
}

TEST_F(GameRecordTest, AnEngineWithoutAPersonalityFallsBackToTheDefault) {
  GameRecord* game = NewGame();
  EngineSlot engine;
  // No personality has this name, so setting up the slot replaces it with the default's.
  engine.name = "Nobody Known";
  engine.kind = kEnginePlayer;
  SetUpPlayer(game, &engine, kRoleMentor);
  EXPECT_EQ(game->mentor.name, "Quorvane");
  EXPECT_EQ(game->mentor.role, kRoleMentor);
  // The engine sits in the mentor slot, and White and Black are still the fixture's humans, so no
  // engine is on the move.
  EXPECT_FALSE(IsEngineToMove(game));
  EXPECT_TRUE(IsHumanToMove(game));
  EXPECT_FALSE(IsEngineVersusEngine(game));
}

TEST_F(GameRecordTest, DestroyingAMemoPairEndsBothRecords) {
  GameRecord* main =
      CreateGame(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
  GameRecord* copy =
      CreateGame(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
  main->linkedGame = copy;
  copy->linkedGame = main;
  // The mark decides what destruction does: a copy clears the main record's link, while a main
  // record destroys its copy. With a stale link, destroying main would free the first copy again.
  copy->isMemoCopy = 1;
  DestroyGame(copy);  // the copy goes: the main record forgets it
  EXPECT_EQ(main->linkedGame, nullptr);
  GameRecord* second =
      CreateGame(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
  main->linkedGame = second;
  second->linkedGame = main;
  second->isMemoCopy = 1;
  DestroyGame(main);  // takes the copy with it (ASan reports a leak otherwise)
}

TEST_F(GameRecordTest, DestroyingTheCurrentGameTellsTheMemoBoard) {
  std::vector<std::uint32_t> messages;
  SetWindowSlot(kMemoBoardSlot, [&](std::uint32_t message, std::uintptr_t, std::intptr_t) {
    messages.push_back(message);
    return std::intptr_t{0};
  });
  GameRecord* kept = NewGame();
  GameRecord* game =
      CreateGame(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
  DestroyGame(game);  // not current
  EXPECT_TRUE(messages.empty());
  GameRecord* shown =
      CreateGame(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
  // Only the current game's destruction is reported, and CreateGame alone did not make this one
  // current.
  SetCurrentGame(shown);
  DestroyGame(shown);
  SetCurrentGame(kept);
  EXPECT_EQ(messages, std::vector<std::uint32_t>{kMemoBoardGameDestroyed});
  // The handler refers to the local vector, and TearDown still destroys games after this function
  // returns.
  SetWindowSlot(kMemoBoardSlot, {});
}

TEST_F(GameRecordTest, MoveCommentsOfTheGame) {
  GameRecord* game = NewGame();
  Add(game, "e4");
  MoveRecord* move = CurrentMove(game);
  SetGameMoveComment(game, move, "A", kCommentPlayer, true);  // append to nothing: alone
  EXPECT_STREQ(GameMoveComment(game, move, kCommentPlayer), "A");
  // Appending puts "\r\n" between the old text and the new; passing false, as for "C", discards
  // the old text.
  SetGameMoveComment(game, move, "B", kCommentPlayer, true);
  EXPECT_STREQ(GameMoveComment(game, move, kCommentPlayer), "A\r\nB");
  SetGameMoveComment(game, move, "C", kCommentPlayer, false);
  EXPECT_STREQ(GameMoveComment(game, move, kCommentPlayer), "C");
}

}  // namespace
}  // namespace qv
