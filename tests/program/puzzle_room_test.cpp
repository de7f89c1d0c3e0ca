// The puzzle room in the running program: a puzzle waits on entry, the
// user's move is judged against the answer (a wrong or impossible one is put
// back and the puzzle stays open, the right one locks the board), Solve marks
// the answer, and every type is reachable from the Puzzle Info panel and the
// menu.
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/text_table.h"
#include "board/board_view.h"
#include "chess/board.h"
#include "drills/puzzle_builder.h"
#include "drills/ui/puzzles/puzzle_info_panel.h"
#include "drills/ui/puzzles/puzzle_room.h"
#include "game/game_record.h"
#include "program_fixture.h"
#include "shell/main_frame.h"
#include "shell/room_menus.h"
#include "shell/room_system.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

constexpr std::uint32_t kAnswerMark = 8;

BoardView* PuzzleView() {
  RoomInfo* room = RoomByIndex(kRoomPuzzle);
  return room != nullptr ? room->boardView : nullptr;
}

// The legal White moves of the puzzle: the answer and the others.
struct PuzzleMoves {
  MoveRecord answer;
  bool hasAnswer = false;
  std::vector<MoveRecord> others;
};

PuzzleMoves MovesOf(const GameRecord& game) {
  PuzzleMoves out;
  Board88 work = game.board;
  MoveList list;
  GenerateLegalMoves(work, list, kWhite);
  for (const MoveRecord& move : list) {
    if (move.from == game.board[kPuzzleAnswerFromIndex] &&
        move.to == game.board[kPuzzleAnswerToIndex] && !out.hasAnswer) {
      out.answer = move;
      out.hasAnswer = true;
    } else {
      out.others.push_back(move);
    }
  }
  return out;
}

// The move as the board hands a dropped piece to the room.
int DropMove(GameRecord* game, const MoveRecord& move) {
  BoardView* view = PuzzleView();
  if (view == nullptr || view->EventHandler() == nullptr) return -1;
  MoveRecord dropped = move;
  return CallBoardEventHandler(view->EventHandler(), view->Window(), WM_QV_BOARDMOVE, 0, 0,
                               {&dropped, game}, view->EventHandlerData());
}

// Whether the board lets the pointer lift a piece.
bool BoardTakesClicks() {
  BoardView* view = PuzzleView();
  return view != nullptr && view->EventHandler() != nullptr &&
         view->EventHandler()(view->Window(), kBoardLButtonDown, 0, (40 << 16) | 40,
                              view->EventHandlerData()) == 0;
}

std::string Feedback() {
  PuzzleInfoPanel* panel = ThePuzzleInfoPanel();
  return panel != nullptr ? panel->feedback()->text().toStdString() : std::string();
}

std::string Task() {
  PuzzleInfoPanel* panel = ThePuzzleInfoPanel();
  return panel != nullptr ? panel->task()->text().toStdString() : std::string();
}

using PuzzleRoom = RunningProgram;

TEST_F(PuzzleRoom, AWrongMoveIsPutBackSolveMarksTheAnswerAndTheRightOneLocksTheBoard) {
  bool panelShown = false, boardShown = false;
  std::string firstTask, firstFeedback, afterWrong, afterRight;
  bool wrongPlayed = true, openAfterWrong = false, marked = false, openAfterSolve = false;
  bool solveAfterRight = true, clicksBeforeRight = false, clicksAfterRight = true;
  bool answerPlayed = false, hadWrongMove = false;
  std::string afterIllegal;
  bool openAfterIllegal = false;
  ASSERT_TRUE(Run([&] {
    SwitchRoom(kRoomPuzzle);
    ASSERT_EQ(CurrentRoomId(), kRoomPuzzle);
    panelShown = IsWindowSlotShown(kPuzzleInfoSlot);
    boardShown = WindowBySlot(kBoardSlot) != nullptr && WindowBySlot(kBoardSlot)->isVisible();
    // A puzzle of one answer among several moves.
    GameRecord* game = NewPuzzle(kRoomPuzzle, 0);
    ASSERT_NE(game, nullptr);
    ASSERT_EQ(CurrentGame(), game);
    firstTask = Task();
    firstFeedback = Feedback();
    const PuzzleMoves moves = MovesOf(*game);
    ASSERT_TRUE(moves.hasAnswer);
    const Board88 before = game->board;
    hadWrongMove = !moves.others.empty();
    if (hadWrongMove) {
      EXPECT_EQ(DropMove(game, moves.others.front()), 1);
      afterWrong = Feedback();
      wrongPlayed = !(game->board == before);
      openAfterWrong = PuzzleOpen();
    }
    // A King three files away is no move at all.
    MoveRecord illegal;
    const int king = game->board[kWhiteKingIndex];
    illegal.from = static_cast<std::uint8_t>(king);
    illegal.to = static_cast<std::uint8_t>((king & 0x70) |
                                           ((king & 7) < 4 ? (king & 7) + 3 : (king & 7) - 3));
    illegal.flags = 0;
    EXPECT_EQ(DropMove(game, illegal), 1);
    afterIllegal = Feedback();
    openAfterIllegal = PuzzleOpen() && game->board == before;
    PuzzleInfoCommand(kSolvePuzzleButton);
    BoardView* view = PuzzleView();
    marked = (view->HighlightAt(moves.answer.from) & kAnswerMark) != 0 &&
             (view->HighlightAt(moves.answer.to) & kAnswerMark) != 0;
    openAfterSolve = PuzzleOpen();
    clicksBeforeRight = BoardTakesClicks();
    EXPECT_EQ(DropMove(game, moves.answer), 1);
    afterRight = Feedback();
    answerPlayed = game->board[moves.answer.to] == before[moves.answer.from];
    solveAfterRight = SolvePuzzleEnabled();
    clicksAfterRight = BoardTakesClicks();
  }));
  EXPECT_TRUE(panelShown);
  EXPECT_TRUE(boardShown);
  EXPECT_EQ(firstTask, "White to move. Mate in one.");
  EXPECT_EQ(firstFeedback, "Make your move.");
  ASSERT_TRUE(hadWrongMove);
  EXPECT_EQ(afterWrong, "Incorrect. Try again.");
  EXPECT_FALSE(wrongPlayed);
  EXPECT_TRUE(openAfterWrong);
  EXPECT_EQ(afterIllegal, "Wrong move.");
  EXPECT_TRUE(openAfterIllegal);
  EXPECT_TRUE(marked);
  EXPECT_TRUE(openAfterSolve);
  EXPECT_TRUE(clicksBeforeRight);
  EXPECT_EQ(afterRight, "Correct!");
  EXPECT_TRUE(answerPlayed);
  EXPECT_FALSE(solveAfterRight);
  EXPECT_FALSE(clicksAfterRight);
}

// Each type button with Another Puzzle, and each menu command, builds a
// puzzle of its kind with its task; New Random Puzzle builds a valid one.
TEST_F(PuzzleRoom, EveryTypeIsReachableFromThePanelAndTheMenu) {
  struct Seen {
    int kind = -1;
    std::string task;
    bool valid = false;
    bool answerLegal = false;
    int checked = -1;  // the panel's checked type button
  };
  std::vector<Seen> fromPanel, fromMenu;
  Seen random;
  auto look = [] {
    Seen seen;
    GameRecord* game = GameOfRoom(kRoomPuzzle);
    if (game == nullptr) return seen;
    seen.kind = game->board[kPuzzleKindIndex];
    seen.task = Task();
    seen.valid = IsValidPuzzle(game->board);
    seen.answerLegal = MovesOf(*game).hasAnswer;
    seen.checked = ThePuzzleInfoPanel()->checkedType();
    return seen;
  };
  ASSERT_TRUE(Run([&] {
    SwitchRoom(kRoomPuzzle);
    PuzzleInfoPanel* panel = ThePuzzleInfoPanel();
    ASSERT_NE(panel, nullptr);
    for (const PuzzleTypeRow& row : kPuzzleTypes) {
      auto* radio = panel->findChild<QRadioButton*>(QStringLiteral("control%1").arg(row.button));
      ASSERT_NE(radio, nullptr);
      radio->click();
      panel->button(kAnotherPuzzleButton)->click();
      fromPanel.push_back(look());
    }
    for (const PuzzleTypeRow& row : kPuzzleTypes) {
      EXPECT_EQ(DispatchMenuCommand(TheMainFrame(), row.command, 0), 1);
      fromMenu.push_back(look());
    }
    // Random puzzles until one is not of the checked type: the button of
    // its own type is checked then.
    const int before = panel->checkedType();
    for (int i = 0; i < 20 && (random.kind < 0 || random.checked == before); ++i) {
      panel->button(kRandomPuzzleButton)->click();
      random = look();
    }
  }));
  ASSERT_EQ(fromPanel.size(), kPuzzleTypes.size());
  ASSERT_EQ(fromMenu.size(), kPuzzleTypes.size());
  for (std::size_t i = 0; i < kPuzzleTypes.size(); ++i) {
    const PuzzleTypeRow& row = kPuzzleTypes[i];
    for (const Seen& seen : {fromPanel[i], fromMenu[i]}) {
      EXPECT_EQ(seen.kind, row.kind) << row.command;
      EXPECT_EQ(seen.task, LoadText(row.taskText)) << row.command;
      EXPECT_TRUE(seen.valid) << row.command;
      EXPECT_TRUE(seen.answerLegal) << row.command;
      EXPECT_EQ(seen.checked, row.button) << row.command;
    }
  }
  EXPECT_TRUE(random.valid);
  EXPECT_TRUE(random.answerLegal);
  EXPECT_GE(random.kind, 0);
  EXPECT_LT(random.kind, kPuzzleKindCount);
  for (const PuzzleTypeRow& row : kPuzzleTypes) {
    if (row.kind == random.kind) {
      EXPECT_EQ(random.checked, row.button) << "random kind";
    }
  }
}

// A loaded user's type outside the buttons becomes the first; the checked
// button follows the remembered type.
TEST_F(PuzzleRoom, TheRememberedTypeIsTheCheckedButton) {
  int reset = 0, checked = 0, kept = 0, keptChecked = 0;
  ASSERT_TRUE(Run([&] {
    SetPuzzleType(9999);
    SyncPuzzleTypeButton();
    reset = PuzzleType();
    checked = ThePuzzleInfoPanel()->checkedType();
    SetPuzzleType(5606);
    SyncPuzzleTypeButton();
    kept = PuzzleType();
    keptChecked = ThePuzzleInfoPanel()->checkedType();
  }));
  EXPECT_EQ(reset, kFirstPuzzleTypeButton);
  EXPECT_EQ(checked, kFirstPuzzleTypeButton);
  EXPECT_EQ(kept, 5606);
  EXPECT_EQ(keptChecked, 5606);
}

}  // namespace
}  // namespace qv
