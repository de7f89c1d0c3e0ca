// A lesson's record becomes a lesson room's live game, and the rooms' empty
// records.
#include "lessons/room_games.h"

#include <gtest/gtest.h>

#include "chess/board.h"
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
    while (GameRecord* game = GameOfRoom(kRoomLibrary)) {
      UnregisterGame(game);
      DestroyGame(game);
    }
  }
};

TEST_F(LibraryRoomGameTest, TheRecordBecomesTheRoomsGameInPlaceOfTheOldOne) {
  GameRecord* old =
      CreateGame(kPlainGame, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
  ASSERT_TRUE(RegisterGame(old, kRoomLibrary));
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
  EXPECT_EQ(GameOfRoom(kRoomLibrary), game);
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
  EXPECT_EQ(GameOfRoom(kRoomLibrary), game);
}

// What each room's start keeps of one record that has everything: a rated
// online game with a remote player, a mentor, a result and a move.
struct RoomStartCase {
  const char* name;
  GameRecord* (*start)(const GameRecord*);
  int room;
  std::uint32_t flags;
  bool mentor;
  int result;
};

class LessonRoomGameTest : public ::testing::TestWithParam<RoomStartCase> {
 protected:
  void TearDown() override {
    for (int room : {kRoomKids, kRoomKidsAcademy, kRoomAcademy})
      while (GameRecord* game = GameOfRoom(room)) {
        UnregisterGame(game);
        DestroyGame(game);
      }
  }
};

TEST_P(LessonRoomGameTest, TheRoomKeepsWhatItsRuleSays) {
  const RoomStartCase& c = GetParam();
  EngineSlot remote;
  remote.name = "Faraway";
  remote.kind = kRemotePlayer;
  remote.role = kRoleWhite;
  EngineSlot local;
  local.name = "Here";
  EngineSlot mentor;
  mentor.name = "Quorvane";
  mentor.kind = kEnginePlayer;
  mentor.role = kRoleMentor;
  GameRecord* record = CreateGame(kRatedGame | kOnlineGame | kPlainGame, nullptr, &remote, &local,
                                  &mentor, nullptr, nullptr, kWhite, 1, 3);
  ASSERT_NE(record, nullptr);
  const MoveRecord e4 = LegalMove(record->board, kWhite, 100, 68);
  ASSERT_NE(AddMove(record, &e4), nullptr);

  GameRecord* game = c.start(record);
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(GameOfRoom(c.room), game);
  EXPECT_EQ(game->flags, c.flags);
  EXPECT_EQ(game->white.kind, kHumanPlayer);
  EXPECT_EQ(game->white.name, "Faraway");
  EXPECT_EQ(game->mentor.name == "Quorvane", c.mentor);
  EXPECT_EQ(game->result, c.result);
  // The moves are a copy: taking the record's move back leaves the game's.
  EXPECT_NE(game->tree, record->tree);
  StepBack(record, false);
  EXPECT_EQ(MoveCount(game), 1);
  DestroyGame(record);

  // A second start puts its game in the first one's place.
  GameRecord fresh;
  ASSERT_NE(InitKidsGameRecord(&fresh), nullptr);
  GameRecord* second = c.start(&fresh);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(GameOfRoom(c.room), second);
  EXPECT_EQ(c.start(nullptr), nullptr);
  EXPECT_EQ(GameOfRoom(c.room), second);
}

INSTANTIATE_TEST_SUITE_P(
    Rooms, LessonRoomGameTest,
    ::testing::Values(RoomStartCase{"Academy", StartAcademyGame, kRoomAcademy, kPlainGame, true, 0},
                      RoomStartCase{"KidsAcademy", StartKidsAcademyGame, kRoomKidsAcademy,
                                    kPlainGame | kRatedGame, false, 3},
                      RoomStartCase{"KidsRoom", StartKidsRoomGame, kRoomKids,
                                    kPlainGame | kRatedGame, false, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LessonRoomRecords, TheAcademyRecordHasNoPositionAndTheKidsRecordsTheInitialOne) {
  GameRecord academy;
  academy.flags = kRatedGame;
  academy.result = 2;
  ASSERT_EQ(InitGameRecord(&academy), &academy);
  EXPECT_EQ(academy.flags, kClocksStopped | kEnginesWait | kScriptedGame | kPositionGame);
  EXPECT_EQ(academy.startBoard, Board88{});
  EXPECT_EQ(academy.startSide, kWhite);
  EXPECT_EQ(academy.startMoveNumber, 1);
  EXPECT_EQ(academy.result, 0);
  EXPECT_EQ(academy.white.role, kRoleWhite);
  EXPECT_EQ(academy.black.role, kRoleBlack);

  for (auto init : {InitKidsGameRecord, InitKidsRoomGameRecord}) {
    GameRecord kids;
    ASSERT_EQ(init(&kids), &kids);
    EXPECT_EQ(kids.flags, kPlainGame);
    EXPECT_TRUE(IsInitialPosition(&kids.startBoard));
  }
  EXPECT_EQ(InitGameRecord(nullptr), nullptr);
  EXPECT_EQ(InitKidsGameRecord(nullptr), nullptr);
  EXPECT_EQ(InitKidsRoomGameRecord(nullptr), nullptr);
}

// The academy's lessons set their own position; a record that set none
// still makes a game that can be played from the initial position.
TEST(LessonRoomRecords, AnAcademyRecordWithoutAPositionStartsFromTheInitialOne) {
  GameRecord record;
  InitGameRecord(&record);
  GameRecord* game = StartAcademyGame(&record);
  ASSERT_NE(game, nullptr);
  EXPECT_TRUE(IsInitialPosition(&game->board));
  EXPECT_EQ(game->flags, kClocksStopped | kEnginesWait | kScriptedGame | kPositionGame);
  UnregisterGame(game);
  DestroyGame(game);
}

}  // namespace
}  // namespace qv
