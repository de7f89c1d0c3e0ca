/*
 * Runs one endgame exercise from setup to cleanup. Opening it prepares a game record, creates the
 * dialog, which takes over the exercise board, and then starts the game in the lesson room. From
 * then on board events refresh the verdict line and record a success. Finish gives the board, menu
 * and status window back, whichever way the dialog ends. One guarded pointer to the open dialog
 * links the opener, the event handler and the cancel service, and keeps a second exercise from
 * starting.
 */
#include "drills/ui/drills/endgame_drill.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>

#include "app/app_state.h"
#include "app/settings.h"
#include "app/text_table.h"
#include "app/window_table.h"
#include "board/board_window.h"
#include "board/panels/game_status_window.h"
#include "drills/endgame_positions.h"
#include "drills/tablebase_value.h"
#include "drills/ui/drills/memory_drill.h"
#include "game/game_events.h"
#include "game/game_flags.h"
#include "game/game_record.h"
#include "game/game_result.h"
#include "game/game_services.h"
#include "game/personality.h"
#include "game/ui/game_file_commands.h"
#include "gui/dialogs/message_box.h"
#include "gui/dialogs/window_utils.h"
#include "lessons/curriculum/lesson_results.h"
#include "lessons/room_games.h"
#include "lessons/ui/curriculum/curriculum_window.h"
#include "lessons/ui/rooms/lesson_room_parts.h"
#include "lessons/ui/tutorials/move_list_viewer.h"
#include "platform/app_messages.h"
#include "platform/gui_thread.h"
#include "platform/qt/app_event.h"
#include "shell/main_frame.h"
#include "shell/room_system.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

// Base of a run of texts indexed by exercise type: type 3 shows text 193.
constexpr int kTextFirstInstruction = 190;
constexpr int kTextMateIn = 201;
constexpr int kTextDrawn = 227;
constexpr int kTextCheckmateTheKing = 1403;
constexpr int kTimeControlUntimed = 7;
constexpr int kTimeControlPerMove = 2;

// The GUI thread's alone (checked in the check build).
QPointer<EndgameDrillDialog>& OpenEndgameDrill() {
  QV_ASSERT_GUI_THREAD();
  // A QPointer turns null by itself when the dialog is destroyed, so callers need only test it.
  static QPointer<EndgameDrillDialog> dialog;
  return dialog;
}

// The exercise game of the room: the user as White against the engine from
// the position made for the type. False when the position cannot be made.
bool PrepareExerciseRecord(GameRecord& record, int room, int type, bool& tablesMissing) {
  if (room == kRoomKidsAcademy)
    InitKidsGameRecord(&record);
  else
    InitGameRecord(&record);
  // EndgameDrillBoardEvents tests kEndgameDrillGame to tell the exercise from other games on the
  // same board.
  record.flags = kEndgameDrillGame | kPositionGame;
  record.white.name = FitPlayerName(CurrentUserName());
  record.white.kind = kHumanPlayer;
  record.white.timeControl = TimeControl{kTimeControlUntimed, 0, 0, 0};
  record.black.name = kEndgameDrillOpponent;
  record.black.kind = kEnginePlayer;
  record.black.timeControl = TimeControl{kTimeControlPerMove, kEndgameDrillMoveTime, 0, 0};
  record.startSide = record.sideToMove = kWhite;
  const int made = GenerateEndgamePosition(type, kWhite, record.startBoard);
  // Set before the early return, so the caller can tell missing tables from other failures and
  // explain only those.
  tablesMissing = made == kEndgameTablesMissing;
  if (made != kEndgamePositionMade) return false;
  record.board = record.startBoard;
  return true;
}

// What the information line says of the game's position.
void ShowEndgameVerdict(GameRecord* game) {
  int value = 0;
  const bool known = TablebaseValueOfGame(game, value);
  const EndgameVerdict verdict = JudgeEndgameValue(known, value);
  if (verdict.kind == EndgameVerdict::kMate) {
    char text[96];
    // The loaded text is itself the format string and must take mateIn as its single integer
    // argument; output beyond 95 characters is cut.
    std::snprintf(text, sizeof text, LoadText(kTextMateIn).c_str(), verdict.mateIn);
    ShowStatusText(0, text);
  } else if (verdict.kind == EndgameVerdict::kDrawn) {
    ShowStatusText(0, LoadText(kTextDrawn));
  } else {
    // With no verdict to give, the line is emptied, or the previous position's verdict would
    // remain.
    ClearStatusText(0);
  }
}

}  // namespace

EndgameDrillDialog::EndgameDrillDialog(QWidget* owner, int type)
    : QDialog(owner, Qt::Tool), type_(type), room_(CurrentRoomId()) {
  setObjectName("IDD_DRILL");
  setModal(false);
  text_ = new QLabel(QString::fromStdString(LoadText(kTextCheckmateTheKing)), this);
  text_->setObjectName("600");
  cancel_ = new QPushButton(tr("Cancel"), this);
  cancel_->setObjectName("6001");
  connect(cancel_, &QPushButton::clicked, this, [this] { Command(kEndgameDrillCancel); });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text_);
  layout->addLayout(buttons);
  // Registered before the exercise game starts, so board events raised by the start already find
  // the dialog.
  OpenEndgameDrill() = this;

  // The board answers to the exercise while it runs, White at the bottom,
  // with the move marks and the teaching overlays off.
  view_ = ExerciseBoardView();
  if (view_ != nullptr) {
    // The old handler's data is read first, because installing the new handler also passes data of
    // its own; Finish needs both to restore the pair.
    previousData_ = view_->EventHandlerData();
    previousHandler_ = view_->SetEventHandler(EndgameDrillBoardEvents, 0);
    if (view_->Options()->blackOnBottom != 0 && TheMainFrame() != nullptr)
      PostAppMessage(TheMainFrame(), WM_QV_FLIPBOARD, 1, 0);
    savedTeachMode_ = view_->TeachMode();
    view_->SetTeachMode(kTeachModeAllOff);
    savedHighlight_ = view_->Options()->highlightMoves;
    view_->Options()->highlightMoves = 0;
    view_->ClearLastMoveHighlights();
    view_->Refresh();
  }
  // Held even when there is no board view; Finish releases it in either case.
  HoldMainMenu();
}

EndgameDrillDialog::~EndgameDrillDialog() {
  // Covers deletion that did not go through Command, such as a failed game start. After a normal
  // cancel, finished_ makes this call do nothing.
  Finish();
}

void EndgameDrillDialog::Finish() {
  if (finished_) return;
  finished_ = true;
  // Cleared here and not left to the QPointer, since deleteLater keeps the object alive for a
  // while and a new exercise could not open until it was gone.
  if (OpenEndgameDrill() == this) OpenEndgameDrill() = nullptr;
  // The board is restored only if it is still the same view and still carries this drill's
  // handler; otherwise the saved values would overwrite the settings of whoever took it over
  // since.
  if (view_ != nullptr && view_ == ExerciseBoardView() &&
      view_->EventHandler() == EndgameDrillBoardEvents) {
    view_->SetEventHandler(previousHandler_, previousData_);
    view_->SetTeachMode(savedTeachMode_);
    view_->Options()->highlightMoves = savedHighlight_;
    view_->Refresh();
  }
  // The line spoke of the exercise's game.
  ClearStatusText(0);
  if (room_ == kRoomKidsAcademy) SetKidsBoardMouseFilter(true);
  ReleaseMainMenu();
  ShowWindowSlot(kGameStatusSlot, 12);
  if (QWidget* status = WindowBySlot(kGameStatusSlot)) {
    SetGameStatusCloseEnabled(status, true);
    EnableMoveNavigation(status, true);
  }
  ShowCurriculumWindow(true);
}

void EndgameDrillDialog::Command(int id) {
  if (id != kEndgameDrillCancel || finished_) return;
  Finish();
  hide();
  // Command can run inside the Cancel button's own click signal, so deletion waits for the event
  // loop instead of destroying the sender in mid-call.
  deleteLater();
}

QWidget* EndgameDrillDialog::Control(int id) const {
  if (id == kEndgameDrillText) return text_;
  if (id == kEndgameDrillCancel) return cancel_;
  return nullptr;
}

// Escape and the close box arrive here. QDialog's own reject would only hide the window, leaving
// the board and the main menu held.
void EndgameDrillDialog::reject() {
  Command(kEndgameDrillCancel);
}

EndgameDrillDialog* OpenEndgameDrillDialog(QWidget* owner, int type) {
  // While an exercise is open it is returned as it stands, and the requested type is ignored.
  if (OpenEndgameDrill()) return OpenEndgameDrill();
  if (type < 0 || type >= kExerciseTypeCount) return nullptr;
  ShowMessageBox(LoadText(kTextFirstInstruction + type), kMbOk);
  const int room = CurrentRoomId() == kRoomKidsAcademy ? kRoomKidsAcademy : kRoomAcademy;
  GameRecord* record =
      CreateGame(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
  if (record == nullptr) return nullptr;
  bool tablesMissing = false;
  if (!PrepareExerciseRecord(*record, room, type, tablesMissing)) {
    DestroyGame(record);
    if (tablesMissing) ShowMessageBox(kEndgameTablesMissingText, kMbOk);
    ShowCurriculumWindow(true);
    return nullptr;
  }
  // The room keeps its players for after the exercise.
  if (const GameRecord* old = GameOfRoom(room)) {
    // Taken from the room's current game, so this has to come before StartLessonRoomGame puts the
    // exercise there.
    const RoomPlayer white{old->white.name, kRoleWhite, old->white.kind};
    const RoomPlayer black{old->black.name, kRoleBlack, old->black.kind};
    SaveRoomPlayers(&white, &black, room);
  }
  // Created before the game starts, so its constructor has the event handler in place by then.
  auto* dialog = new EndgameDrillDialog(owner != nullptr ? owner : MainWindow(), type);
  GameRecord* game = StartLessonRoomGame(room, record);
  // The prepared record only feeds the start and is destroyed whether or not that succeeded; from
  // here on the code works with the returned game.
  DestroyGame(record);
  if (game == nullptr) {
    // The destructor runs Finish, which undoes the board and menu changes and brings the
    // curriculum window back.
    delete dialog;
    return nullptr;
  }
  // The engine defends with the tables where they know the position.
  if (game->black.personality != nullptr) game->black.personality->useEndgameDatabases = 1;
  ShowEndgameVerdict(game);
  // The Game Status window shows the game, without its close box and move
  // navigation while the exercise runs.
  ShowWindowSlot(kGameStatusSlot, 5);
  if (QWidget* status = WindowBySlot(kGameStatusSlot)) {
    SetGameStatusCloseEnabled(status, false);
    EnableMoveNavigation(status, false);
  }
  // Top right of the main window's client area.
  dialog->adjustSize();
  if (QWidget* main = dialog->parentWidget()) {
    // Uses the dialog's width, hence adjustSize first: a main window 1200 wide and a dialog 200
    // wide give x = 992, y = 8.
    const QPoint corner = main->mapToGlobal(QPoint(main->width() - dialog->width() - 8, 8));
    dialog->move(corner);
  }
  dialog->show();
  return dialog;
}

void CancelEndgameDrill() {
  if (OpenEndgameDrill()) OpenEndgameDrill()->Command(kEndgameDrillCancel);
}

EndgameDrillDialog* DrillDialogWindow() {
  return OpenEndgameDrill().data();
}

// Answers 1 for a right-button press and 0 for everything else, including the game changes it acts
// on.
int EndgameDrillBoardEvents(BoardWindow* /*window*/, std::uint32_t event, std::uintptr_t wParam,
                            std::intptr_t /*lParam*/, std::intptr_t /*data*/) {
  if (event == kBoardRButtonDown) return 1;
  if (event != WM_QV_GAMECHANGED) return 0;
  GameRecord* game = GameChangedGame(event);
  if (game == nullptr || (game->flags & kEndgameDrillGame) == 0) return 0;
  const GameEvent code = GameEventOfCode(wParam);
  if (code == kEventMovePlayed || code == kEventGameReplaced) ShowEndgameVerdict(game);
  // The user plays White, so Black checkmated is the user's success. TakeSuccess stands last in
  // the test so that it is called only once an exercise game has really ended in that mate with
  // the dialog still open.
  if (code == kEventGameStateChanged && game->result == kBlackCheckmated && OpenEndgameDrill() &&
      OpenEndgameDrill()->TakeSuccess())
    RecordLessonResult(1, 0, CurrentRoomId());
  return 0;
}

// Until this has run, the cancel service and the file commands' drill hooks do not lead to this
// code. The file hooks cover the classic drill window as well as this one.
void InstallExerciseDrills() {
  Services().CancelEndgameDrill = CancelEndgameDrill;
  FileCommandHooks& file = FileCommands();
  file.endgameDrillOpen = [] { return DrillDialogWindow() != nullptr; };
  file.classicDrillOpen = [] { return ClassicDrillWindow() != nullptr; };
  file.closeClassicDrill = CloseClassicDrillWindow;
}

}  // namespace qv
