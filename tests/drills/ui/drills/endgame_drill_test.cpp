// The endgame exercise in the academy on an offscreen board: the exercise
// game it starts, the information line judged by the tables our generator
// makes for the tests, Cancel and the end of the game, and the exercise that
// does not start without its tables.
#include "drills/ui/drills/endgame_drill.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QMenuBar>

#include <memory>
#include <string>
#include <vector>

#include "../../../board/board_fixture.h"
#include "app/text_table.h"
#include "app/window_table.h"
#include "board/board_view.h"
#include "chess/fen.h"
#include "drills/endgame_positions.h"
#include "drills/tablebase/vaze_probe.h"
#include "drills/tablebase_value.h"
#include "game/game_events.h"
#include "game/game_flags.h"
#include "game/game_record.h"
#include "game/game_result.h"
#include "game/game_services.h"
#include "game/ui/game_file_commands.h"
#include "gui/dialogs/message_box.h"
#include "lessons/room_games.h"
#include "platform/app_messages.h"
#include "shell/main_frame.h"
#include "shell/room_system.h"
#include "shown_text.h"

namespace qv {
namespace {

using testing::Shown;

int CountOf(const Board88& board, int piece) {
  int count = 0;
  for (int square = 0; square < 128; ++square)
    if (OnBoard(square) && board[square] == piece) ++count;
  return count;
}

class EndgameDrillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_.setStatusEdges(StatusBarEdges(1, 1000));
    view_ = std::make_unique<BoardView>(kRoomAcademy);
    SetCurrentBoardView(view_.get());
    view_->SelectBoardSet("Tiny");
    SetCurrentRoomId(kRoomAcademy);
    tb::AddTablebaseFolder(nullptr);
    tb::AddTablebaseFolder((std::string(QV_TEST_EGDB) + "/").c_str());
    SetMessageBoxObserver([this](MessageBoxDialog& box) {
      // The box shows line ends as plain new lines.
      messages_.push_back(box.Text().toStdString());
      box.End(kIdOk);
    });
    InstallExerciseDrills();
  }
  void TearDown() override {
    CancelEndgameDrill();
    QApplication::processEvents();
    SetMessageBoxObserver({});
    while (GameRecord* game = GameOfRoom(kRoomAcademy)) {
      UnregisterGame(game);
      DestroyGame(game);
    }
    tb::AddTablebaseFolder(nullptr);
    Services().CancelEndgameDrill = {};
    FileCommands() = FileCommandHooks{};
    SetCurrentRoomId(kNoRoomYet);
    SetCurrentBoardView(nullptr);
    view_.reset();
  }
  std::string Status() const { return frame_.statusText(0).toStdString(); }
  // The handler as the board calls it after a game event.
  int GameEvent(::qv::GameEvent code, GameRecord* game) {
    return CallBoardEventHandler(EndgameDrillBoardEvents, nullptr, WM_QV_GAMECHANGED,
                                 static_cast<std::uintptr_t>(GameEventCode(code)), 0,
                                 {nullptr, game}, 0);
  }

  MainFrame frame_;
  BoardFolder folder_;
  std::unique_ptr<BoardView> view_;
  std::vector<std::string> messages_;
};

TEST_F(EndgameDrillTest, TheExerciseIsAGameAgainstTheEngineFromTheTypesPosition) {
  const BoardEventHandler before = view_->EventHandler();
  EndgameDrillDialog* dialog = OpenEndgameDrillDialog(&frame_, kExerciseQueen);
  ASSERT_NE(dialog, nullptr);
  ASSERT_FALSE(messages_.empty());
  EXPECT_EQ(messages_[0], Shown(LoadText(190)));
  EXPECT_EQ(DrillDialogWindow(), dialog);
  EXPECT_TRUE(FileCommands().endgameDrillOpen());
  EXPECT_FALSE(frame_.menuBar()->isEnabled()) << "the main menu is held while it runs";
  EXPECT_EQ(view_->EventHandler(), EndgameDrillBoardEvents);

  GameRecord* game = GameOfRoom(kRoomAcademy);
  ASSERT_NE(game, nullptr);
  EXPECT_TRUE(game->flags & kEndgameDrillGame);
  EXPECT_EQ(game->white.kind, kHumanPlayer);
  EXPECT_EQ(game->black.kind, kEnginePlayer);
  EXPECT_EQ(game->black.name, kEndgameDrillOpponent);
  EXPECT_EQ(game->black.timeControl.type, 2);
  EXPECT_EQ(game->black.timeControl.base, kEndgameDrillMoveTime);
  EXPECT_EQ(game->sideToMove, kWhite);
  EXPECT_EQ(CountOf(game->startBoard, kWhite | kQueen), 1);
  EXPECT_EQ(CountOf(game->startBoard, kBlack | kKing), 1);
  EXPECT_EQ(game->board, game->startBoard);

  // The information line already tells how far the mate is, by the tables.
  int value = 0;
  ASSERT_TRUE(TablebaseValue(game->board, kWhite, value));
  char expected[64];
  std::snprintf(expected, sizeof expected, "You have a Mate in %d", (10001 - value) / 2);
  EXPECT_EQ(Status(), expected);

  CancelEndgameDrill();
  QApplication::processEvents();
  EXPECT_EQ(DrillDialogWindow(), nullptr);
  EXPECT_FALSE(FileCommands().endgameDrillOpen());
  EXPECT_TRUE(frame_.menuBar()->isEnabled());
  EXPECT_EQ(view_->EventHandler(), before) << "the board's own handler comes back";
}

// After each engine move the line follows the tables: a mate in n, a draw,
// or nothing where they do not know the position.
TEST_F(EndgameDrillTest, TheInformationLineFollowsEveryEngineMove) {
  struct Case {
    const char* fen;
    const char* line;
  };
  const Case cases[] = {
      {"7k/8/6K1/8/8/8/8/1Q6 w - - 0 1", "You have a Mate in 1"},
      {"8/8/8/3k4/8/8/8/R3K3 w - - 0 1", nullptr},  // mate in n, checked by the tables below
      {"8/8/8/4k3/8/8/8/3BK3 w - - 0 1", "Game is Drawn"},
      {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "Game is Drawn"},  // stalemate
      {"r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", ""},            // six men: no table here
  };
  for (const Case& c : cases) {
    Board88 board;
    int side = kWhite, number = 1;
    ASSERT_EQ(ParseFen(c.fen, board, side, number), kFenOk);
    GameRecord* game = CreateGame(kEndgameDrillGame | kPositionGame, nullptr, nullptr, nullptr,
                                  nullptr, &board, nullptr, side, 1, 0);
    ShowStatusText(0, "stale");
    EXPECT_EQ(GameEvent(kEventMovePlayed, game), 0) << "the event goes on to the board";
    std::string line = c.line != nullptr ? c.line : "";
    if (c.line == nullptr) {
      int value = 0;
      ASSERT_TRUE(TablebaseValue(board, side, value));
      line = "You have a Mate in " + std::to_string((10001 - value) / 2);
    }
    EXPECT_EQ(Status(), line) << c.fen;
    DestroyGame(game);
  }
  // The right button does nothing on the exercise's board.
  EXPECT_EQ(EndgameDrillBoardEvents(nullptr, kBoardRButtonDown, 0, 0, 0), 1);
  EXPECT_EQ(EndgameDrillBoardEvents(nullptr, kBoardLButtonDown, 0, 0, 0), 0);
}

TEST_F(EndgameDrillTest, AnExerciseWithoutItsTablesSaysSoAndDoesNotStart) {
  tb::AddTablebaseFolder(nullptr);
  GameRecord* old =
      CreateGame(kPlainGame, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
  ASSERT_TRUE(RegisterGame(old, kRoomAcademy));
  for (const int type : {kExerciseRookKnight, kExercisePawn, kExerciseTwoPawns}) {
    messages_.clear();
    EXPECT_EQ(OpenEndgameDrillDialog(&frame_, type), nullptr) << type;
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_EQ(messages_[0], Shown(LoadText(190 + type)));
    EXPECT_EQ(messages_[1], kEndgameTablesMissingText);
    EXPECT_EQ(DrillDialogWindow(), nullptr);
    EXPECT_EQ(GameOfRoom(kRoomAcademy), old) << "the room keeps its game";
    EXPECT_TRUE(frame_.menuBar()->isEnabled());
  }
}

// The end of the exercise game closes the dialog through the game services.
TEST_F(EndgameDrillTest, TheEndOfTheGameClosesTheExercise) {
  ASSERT_NE(OpenEndgameDrillDialog(&frame_, kExerciseRook), nullptr);
  ASSERT_TRUE(Services().CancelEndgameDrill);
  GameRecord* game = GameOfRoom(kRoomAcademy);
  ASSERT_NE(game, nullptr);
  game->result = kBlackCheckmated;
  EXPECT_EQ(GameEvent(kEventGameStateChanged, game), 0);
  Services().CancelEndgameDrill();
  QApplication::processEvents();
  EXPECT_EQ(DrillDialogWindow(), nullptr);
}

}  // namespace
}  // namespace qv
