// The famous-games room in the running program: the list window shown by its
// command takes the program's input, "Watch Game" loads the game and gives
// the input back, the move commands step through it, and leaving the room
// while the list is up hides the list and re-enables the menus.
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>

#include <filesystem>
#include <fstream>

#include "../reference/classic_games_fixture.h"
#include "app/app_state.h"
#include "board/board_view.h"
#include "chess/board.h"
#include "chess/files/pgn_index.h"
#include "game/game_cursor.h"
#include "game/game_record.h"
#include "program_fixture.h"
#include "reference/classic_games.h"
#include "reference/ui/famous/classic_games_window.h"
#include "reference/ui/famous/famous_room.h"
#include "shell/main_frame.h"
#include "shell/room_menus.h"
#include "shell/room_system.h"

namespace qv {
namespace {

BoardView* FamousView() {
  RoomInfo* room = RoomByIndex(kRoomFamous);
  return room != nullptr ? room->boardView : nullptr;
}

BoardEventHandler Handler() {
  BoardView* view = FamousView();
  return view != nullptr ? view->EventHandler() : nullptr;
}

bool MenusEnabled() {
  return TheMainFrame() != nullptr && TheMainFrame()->menuBar()->isEnabled();
}

using FamousRoom = RunningProgram;

TEST_F(FamousRoom, TheListTakesTheInputUntilAGameIsWatchedAndTheMovesStepThroughIt) {
  ASSERT_TRUE(Run([&] {
    ASSERT_EQ(SwitchRoom(kRoomFamous), kRoomFamous);
    EXPECT_EQ(FamousRoomMode(), 0);
    EXPECT_EQ(IsMenuCommandEnabled(TheMainFrame(), kCommandPreviousMove), 0);
    // The collection of the test, where the room looks for it.
    const std::string path = ClassicGamesFile();
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::trunc) << classic_fixture::kClassicFixture;
    std::filesystem::remove(PgnIndexPath(path));
    ClassicGamesWindow* window = TheClassicGamesWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->Fill({}));

    EXPECT_EQ(HandleFamousRoomCommand(TheMainFrame(), kCommandFamousGames, 0), 1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(MenusEnabled());
    EXPECT_EQ(Handler(), FamousListBoardEvents);
    EXPECT_EQ(FamousListBoardEvents(nullptr, kBoardLButtonDown, 0, 0, 0), 1);

    window->list()->setCurrentRow(2);  // game 0: seven plies to mate
    ASSERT_EQ(window->SelectedGame(), 0);
    window->Watch();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(MenusEnabled());
    EXPECT_EQ(FamousRoomMode(), 1);
    EXPECT_EQ(FamousListHidden(), 1);
    EXPECT_EQ(Handler(), FamousRoomBoardEvents);
    EXPECT_NE(IsMenuCommandEnabled(TheMainFrame(), kCommandPreviousMove), 0);
    GameRecord* game = GameOfRoom(kRoomFamous);
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(CurrentGame(), game);
    EXPECT_EQ(MoveCount(game), 7);
    // The board is for watching only.
    EXPECT_EQ(FamousRoomBoardEvents(nullptr, kBoardLButtonDown, 0, 0, 0), 2);
    EXPECT_EQ(FamousRoomBoardEvents(nullptr, kBoardMouseMove, 0, 0, 0), 0);

    EXPECT_EQ(HandleFamousRoomCommand(TheMainFrame(), kCommandLastMove, 0), 1);
    EXPECT_EQ(game->board[SquareOf(1, 5)], kWhite | kQueen);  // f7
    EXPECT_EQ(HandleFamousRoomCommand(TheMainFrame(), kCommandFirstMove, 0), 1);
    EXPECT_EQ(game->board[SquareOf(7, 3)], kWhite | kQueen);  // back on d1
    EXPECT_EQ(HandleFamousRoomCommand(TheMainFrame(), kCommandNextMove, 0), 1);
    EXPECT_EQ(game->board[SquareOf(4, 4)], kWhite | kPawn);  // e4

    // "Load Famous Game" brings the list back; leaving the room takes it away
    // and gives the input back.
    EXPECT_EQ(HandleFamousRoomCommand(TheMainFrame(), kCommandLoadFamousGame, 0), 1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(MenusEnabled());
    EXPECT_EQ(SwitchRoom(kRoomLobby), kRoomLobby);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(MenusEnabled());

    ASSERT_EQ(SwitchRoom(kRoomFamous), kRoomFamous);
    EXPECT_EQ(HandleFamousRoomCommand(TheMainFrame(), kCommandCloseFamousGame, 0), 1);
    EXPECT_EQ(FamousRoomMode(), 0);
    EXPECT_EQ(IsMenuCommandEnabled(TheMainFrame(), kCommandPreviousMove), 0);
    EXPECT_NE(GameOfRoom(kRoomFamous), game);
  }));
}

}  // namespace
}  // namespace qv
