#include "drills/ui/drills/memory_drill.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>

#include "anim3d/menu3d_ops.h"
#include "anim3d/root_menu.h"
#include "app/common_utils.h"
#include "app/text_table.h"
#include "board/board_view.h"
#include "board/board_window.h"
#include "board/set_up_position.h"
#include "drills/memory_drill_positions.h"
#include "drills/ui/drills/drill_starts.h"
#include "drills/ui/drills/follow_drill.h"
#include "game/game_record.h"
#include "game/pgn_reader.h"
#include "gui/dialogs/message_box.h"
#include "lessons/curriculum/lesson_results.h"
#include "lessons/room_games.h"
#include "lessons/ui/curriculum/curriculum_window.h"
#include "lessons/ui/rooms/lesson_room_parts.h"
#include "lessons/ui/tutorials/move_list_viewer.h"
#include "platform/gui_thread.h"
#include "shell/room_system.h"

namespace qv {
namespace {

constexpr int kTextMemoryInstructions = 428;
constexpr int kTextStudyPosition = 429;
constexpr int kTextRecreatedRight = 430;
constexpr int kTextWhiteToMove = 60031;
constexpr int kTextBlackToMove = 60032;
constexpr std::uint32_t kWholeCamera = 0xFFFFFF;

// The GUI thread's alone (checked in the check build).
QPointer<QWidget>& OpenMemoryWindow() {
  QV_ASSERT_GUI_THREAD();
  static QPointer<QWidget> window;
  return window;
}
// The GUI thread's alone (checked in the check build).
QPointer<QLabel>& MemoryOverlay() {
  QV_ASSERT_GUI_THREAD();
  static QPointer<QLabel> overlay;
  return overlay;
}
// The GUI thread's alone (checked in the check build).
Board88& TargetBoard() {
  QV_ASSERT_GUI_THREAD();
  static Board88 target;
  return target;
}
// The GUI thread's alone (checked in the check build).
int& TargetSide() {
  QV_ASSERT_GUI_THREAD();
  static int targetSide = kWhite;
  return targetSide;
}
// The GUI thread's alone (checked in the check build).
Board88& AnswerBoard() {
  QV_ASSERT_GUI_THREAD();
  static Board88 answer;
  return answer;
}

int ExerciseRoom() {
  return CurrentRoomId() == kRoomKidsAcademy ? kRoomKidsAcademy : kRoomAcademy;
}

// A whole frame of the main loop: the board shows what was just put on it.
void RenderFrame() {
  QApplication::processEvents();
}

// The position to memorise: a random one for few men, else one from the
// classic games; a random one also when no classic game has it.
void ChooseMemoryPosition(int men, Board88& board, int& side) {
  const RandomBelowFn random = [](int n) { return RandomBelow(n); };
  if (men <= kRandomMemoryMaxMen) {
    RandomMemoryPosition(men, board, side, random);
    return;
  }
  ClosePgnIndex();
  int count = 0;
  GameRecord* game = nullptr;
  if (OpenPgnIndex(ClassicGamesPath(), count) == kPgnReadOk)
    game = DrawClassicPosition(men, count, random);
  ClosePgnIndex();
  if (game == nullptr) {
    ShowMessageBox(kNoFittingClassicGameText, kMbOk);
    RandomMemoryPosition(men, board, side, random);
    return;
  }
  board = game->board;
  side = game->sideToMove;
  DestroyGame(game);
}

}  // namespace

void StartPositionMemoryDrill(QWidget* /*owner*/, int level) {
  ShowMessageBox(LoadText(kTextMemoryInstructions), kMbOk);
  SetClassicDrillWindow(nullptr);
  const int men = MemoryDrillMen(level, [](int n) { return RandomBelow(n); });
  Board88 position;
  int side = kWhite;
  ChooseMemoryPosition(men, position, side);

  GameRecord* record = NewExerciseGame();
  if (record == nullptr) return;
  // The position stands alone, without the moves that led to it.
  record->startBoard = record->board = position;
  record->startSide = record->sideToMove = static_cast<std::uint8_t>(side);

  BoardView* view = ExerciseBoardView();
  int savedHighlight = 0;
  if (view != nullptr) {
    savedHighlight = view->Options()->highlightMoves;
    view->Options()->highlightMoves = 0;
    view->ClearLastMoveHighlights();
    view->UpdateCamera(kWholeCamera);
  }
  GameRecord* game = StartLessonRoomGame(ExerciseRoom(), record);
  DestroyGame(record);
  if (game != nullptr) {
    SetRecreationTarget(game->board, game->sideToMove);
    ShowMenuOverlayText(
        LoadText(game->sideToMove == kWhite ? kTextWhiteToMove : kTextBlackToMove).c_str(), 1);
    RenderFrame();
    ShowMessageBox(LoadText(kTextStudyPosition), kMbOk);
    ShowMenuOverlayText(nullptr, 0);
    RenderFrame();
  }
  if (view != nullptr && view == ExerciseBoardView()) {
    view->Options()->highlightMoves = savedHighlight;
    view->ClearLastMoveHighlights();
    view->UpdateCamera(kWholeCamera);
  }
  if (game == nullptr) {
    ShowCurriculumWindow(true);
    return;
  }
  OpenRecreationDialog(1);
}

BoardView* ExerciseBoardView() {
  RoomInfo* room = RoomByIndex(CurrentRoomId());
  if (room != nullptr && room->boardView != nullptr) return room->boardView;
  return CurrentBoardView();
}

QWidget* ClassicDrillWindow() {
  return OpenMemoryWindow().data();
}

void SetClassicDrillWindow(QWidget* window) {
  OpenMemoryWindow() = window;
}

void CloseClassicDrillWindow() {
  QWidget* window = OpenMemoryWindow().data();
  if (auto* setUp = qobject_cast<SetUpBoardDialog*>(window))
    setUp->Command(kSetUpCancel);
  else if (auto* follow = qobject_cast<FollowGameDialog*>(window))
    follow->Command(2);
  else if (window != nullptr)
    window->close();
}

void SetRecreationTarget(const Board88& board, int side) {
  TargetBoard() = board;
  TargetSide() = side;
}

Board88* RecreationAnswer(bool initialPosition) {
  if (initialPosition)
    SetInitialPosition(AnswerBoard());
  else
    ClearBoard(AnswerBoard());
  return &AnswerBoard();
}

void OpenRecreationDialog(int mode) {
  Board88* answer = RecreationAnswer(mode == 2);
  SetClassicDrillWindow(ShowSetUpBoardPosition(answer, CheckRecreatedPosition, mode));
}

int CheckRecreatedPosition(int code, Board88* answer, int side) {
  SetClassicDrillWindow(nullptr);
  if (code != kSetUpCancel && answer != nullptr) {
    const std::string errors = RecreationErrors(TargetBoard(), TargetSide(), *answer, side);
    if (errors.empty()) {
      ShowMessageBox(LoadText(kTextRecreatedRight), kMbOk);
      RecordLessonResult(1, 0, CurrentRoomId());
    } else {
      ShowMessageBox(errors, kMbOk);
    }
  }
  if (CurrentRoomId() == kRoomKidsAcademy) SetKidsBoardMouseFilter(true);
  ShowCurriculumWindow(true);
  return 1;
}

void ShowMenuOverlayText(const char* text, int show) {
  // The 3D menu carries the notice over the board; a board without one gets
  // a label of its own.
  if (RootMenu() != nullptr) {
    SetMenu3DNoticeText(text, show != 0);
    return;
  }
  BoardView* view = ExerciseBoardView();
  QWidget* board = view != nullptr ? static_cast<QWidget*>(view->Window()) : nullptr;
  if (board == nullptr) return;
  if (!MemoryOverlay() || MemoryOverlay()->parentWidget() != board) {
    delete MemoryOverlay().data();
    MemoryOverlay() = new QLabel(board);
    MemoryOverlay()->setObjectName("menuOverlayText");
    MemoryOverlay()->setAlignment(Qt::AlignCenter);
    MemoryOverlay()->setStyleSheet(
        "QLabel { background: rgba(0, 0, 0, 160); color: white; padding: 6px 14px; "
        "border-radius: 6px; font-weight: 600; }");
    MemoryOverlay()->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  if (text != nullptr) MemoryOverlay()->setText(QString::fromStdString(text));
  MemoryOverlay()->adjustSize();
  MemoryOverlay()->move((board->width() - MemoryOverlay()->width()) / 2, 12);
  MemoryOverlay()->setVisible(show != 0);
  if (show != 0) MemoryOverlay()->raise();
}

}  // namespace qv
