// A lesson's record becomes the library room's live game.
#include "lessons/room_games.h"

#include <gtest/gtest.h>

#include "chess/move_tree.h"
#include "game/game_cursor.h"
#include "game/game_flags.h"
#include "game/game_record.h"

namespace qv {
namespace {

MoveRecord LegalMove(const Board88& board, int side, int from, int to) {
  MoveList list;
  Board88 work = board;
  GenerateLegalMoves(work, list, side);
  for (const MoveRecord& move : list)
    if (move.from == from && move.to == to) return move;
  ADD_FAILURE() << "no such move";
  return {};
}

class LibraryRoomGameTest : public ::testing::Test {
 protected:
  void TearDown() override {
    while (GameRecord* game = GameOfRoom(kLibraryRoomNumber)) {
      UnregisterGame(game);
      DestroyGame(game);
    }
  }
};

TEST_F(LibraryRoomGameTest, TheRecordBecomesTheRoomsGameInPlaceOfTheOldOne) {
  GameRecord* old =
      CreateGame(kPlainGame, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
  ASSERT_TRUE(RegisterGame(old, kLibraryRoomNumber));
  const int openBefore = OpenGames().count;

  EngineSlot remote;
  remote.name = "Faraway";
  remote.kind = kRemotePlayer;
  EngineSlot local;
  local.name = "Here";
  local.kind = kHumanPlayer;
  GameRecord* record = CreateGame(kRatedGame | kOnlineGame | kPracticeGame | kEnginesWait, nullptr,
                                  &remote, &local, nullptr, nullptr, nullptr, kWhite, 1, 3);
  ASSERT_NE(record, nullptr);
  // e2-e4 is square 100 to 68 on the 0x88 board.
  const MoveRecord e4 = LegalMove(record->board, kWhite, 100, 68);
  ASSERT_NE(AddMove(record, &e4), nullptr);

  GameRecord* game = StartLibraryRoomGame(record);
  ASSERT_NE(game, nullptr);
  EXPECT_NE(game, record);
  EXPECT_EQ(GameOfRoom(kLibraryRoomNumber), game);
  EXPECT_EQ(OpenGames().count, openBefore);  // the old game went
  EXPECT_EQ(game->flags, kPracticeGame | kEnginesWait);
  EXPECT_EQ(game->white.kind, kHumanPlayer);
  EXPECT_EQ(game->white.name, "Faraway");
  EXPECT_EQ(game->black.name, "Here");
  EXPECT_EQ(game->result, 0);
  // The moves are a copy: the record keeps its own.
  EXPECT_NE(game->tree, record->tree);
  EXPECT_EQ(MoveCount(game), 1);
  EXPECT_EQ(game->sideToMove, kBlack);
  StepBack(record, false);
  EXPECT_EQ(MoveCount(game), 1);
  EXPECT_EQ(CurrentPly(game), 1);
  DestroyGame(record);

  // Nothing to start from: the room keeps its game.
  EXPECT_EQ(StartLibraryRoomGame(nullptr), nullptr);
  EXPECT_EQ(GameOfRoom(kLibraryRoomNumber), game);
}

}  // namespace
}  // namespace qv
