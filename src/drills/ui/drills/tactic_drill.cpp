#include "drills/ui/drills/tactic_drill.h"

#include <QCloseEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "app/app_state.h"
#include "app/named_thread.h"
#include "app/settings.h"
#include "app/text_table.h"
#include "board/board_view.h"
#include "drills/drill_records.h"
#include "drills/puzzle_builder.h"
#include "drills/ui/drills/drill_records_dialog.h"
#include "drills/ui/drills/drill_starts.h"
#include "game/engine_answer.h"
#include "game/game_flags.h"
#include "game/game_record.h"
#include "game/submit_move.h"
#include "gui/dialogs/message_box.h"
#include "lessons/curriculum/lesson_results.h"
#include "lessons/room_games.h"
#include "lessons/ui/curriculum/curriculum_window.h"
#include "lessons/ui/rooms/lesson_room_parts.h"
#include "platform/app_messages.h"
#include "platform/gui_thread.h"
#include "platform/qt/app_event.h"
#include "shell/main_frame.h"
#include "shell/room_system.h"
#include "shell/sound/voice_requests.h"

namespace qv {

namespace {

constexpr const char* kBuilderName = "DrillBuildingThread";
constexpr int kTimerMs = 100;
constexpr int kTextFirstInstructions = 182;
constexpr int kTextFirstPieceName = 162;
constexpr int kTextFirstTitle = 900;
constexpr int kTextWhite = 10105;
constexpr int kTextToMove = 161;
constexpr int kTextCounter = 1093;
constexpr int kTextTimeElapsed = 171;
constexpr int kTextFinalTime = 172;
constexpr int kTextWaiting = 1097;
constexpr int kTextErrors = 1402;
constexpr int kTextNewRecord = 1094;
// How long finishing waits for the worker before it says so; the positions
// stay the worker's until it ends in any case.
constexpr int kBuilderStopMs = 500;
constexpr int kBuilderEndWaitMs = 10000;

// What the worker and the drill share. The worker writes position[ready]
// and then counts it; the drill reads a position only below the count.
struct DrillBuild {
  DrillBuild(int k, int p, std::uint32_t seed) : kind(k), piece(p), search(SeededRandom(seed)) {}

  const int kind;
  const int piece;
  std::array<Board88, kDrillPositionCount> positions{};
  std::atomic<int> ready{0};
  // The worker's own.
  PuzzleSearch search;
  int continueFlag = 0;
};

// One step of the worker: one step of the current position's build. Nonzero
// while positions remain to be built.
int BuildStep(DrillBuild& build) {
  const int index = build.ready.load(std::memory_order_relaxed);
  if (index >= kDrillPositionCount) return 0;
  const int result = GeneratePuzzlePosition(build.search, build.continueFlag, build.kind, kWhite,
                                            build.piece, build.positions[index]);
  if (result == kPuzzleComplete) {
    build.continueFlag = 0;
    build.ready.store(index + 1, std::memory_order_release);
    return index + 1 < kDrillPositionCount ? 1 : 0;
  }
  // A failed search starts afresh in the same buffer.
  build.continueFlag = result == kPuzzleFailed ? 0 : 1;
  return 1;
}

class TacticDrillDialog;

// The running drill.
struct DrillState {
  QPointer<TacticDrillDialog> dialog;
  NamedThreadHandle builder;
  std::shared_ptr<DrillBuild> build;
  int room = 0;
  int kind = 0;
  int piece = 0;
  std::uint32_t startTick = 0;
  std::uint32_t penalty = 0;
  std::uint32_t holdStart = 0;
  std::uint32_t finalSeconds = 0;
  bool counts = true;
  int current = 0;
  bool pending = true;
  bool held = false;
  // What the drill took from the room and gives back at its end.
  BoardView* view = nullptr;
  BoardEventHandler savedHandler = nullptr;
  std::intptr_t savedHandlerData = 0;
  bool savedTeachModeKept = false;
  TeachModeSettings savedTeachMode{};
  bool savedAnswerPause = false;
  // What reading the records found when the drill began (said then).
  DrillRecordsRead recordsAtStart = DrillRecordsRead::kRead;
};

// The GUI thread's alone (checked in the check build).
std::unique_ptr<DrillState>& RunningDrill() {
  QV_ASSERT_GUI_THREAD();
  static std::unique_ptr<DrillState> drill;
  return drill;
}

std::function<std::uint32_t()>& Clock() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static std::function<std::uint32_t()> clock;
  return clock;
}

std::uint32_t Now() {
  if (Clock()) return Clock()();
  using namespace std::chrono;
  return static_cast<std::uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Replaces the first "%s" (or "%d" pairs, in order) of a text table format.
std::string Fill(std::string text, const std::string& value) {
  const std::size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, value);
  return text;
}
std::string FillNumbers(std::string text, std::initializer_list<int> values) {
  for (int value : values) {
    const std::size_t at = text.find("%d");
    if (at == std::string::npos) break;
    text.replace(at, 2, std::to_string(value));
  }
  return text;
}

std::string MinutesSeconds(std::uint32_t seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%u:%02u", seconds / 60, seconds % 60);
  return text;
}

// "Queen " for piece bytes 1..4, nothing for a drawn piece.
std::string PieceWord(int piece) {
  return piece >= 1 && piece <= 4 ? LoadText(kTextFirstPieceName + piece) + " " : std::string();
}

bool LessonRoom(int room) {
  return room == kRoomAcademy || room == kRoomKidsAcademy;
}

// Stops the worker and waits for its end, so that no step of it runs once
// the drill is gone and the next drill can take its name.
void JoinBuilder(DrillState& state) {
  if (!state.builder) return;
  NamedThreadStop(state.builder, kBuilderStopMs);
  for (int waited = 0; NamedThreadExists(kBuilderName) && waited < kBuilderEndWaitMs; waited += 2)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  state.builder.reset();
}

void ShowDrillPosition(DrillState& state);
void FinishCurriculumDrill();

class TacticDrillDialog : public QDialog {
 public:
  explicit TacticDrillDialog(QWidget* owner) : QDialog(owner, Qt::Dialog) {
    setObjectName("IDD_DRILL");
    setWindowTitle("Drill");
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    title_ = new QLabel(this);
    title_->setObjectName("title");
    counter_ = new QLabel(this);
    counter_->setObjectName("counter");
    clock_ = new QLabel(this);
    clock_->setObjectName("clock");
    layout->addWidget(title_);
    layout->addWidget(counter_);
    layout->addWidget(clock_);
    auto* buttons = new QHBoxLayout;
    auto* skip = new QPushButton("Skip", this);
    skip->setObjectName("skip");
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("cancel");
    buttons->addWidget(skip);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(skip, &QPushButton::clicked, this, [] { Skip(); });
    connect(cancel, &QPushButton::clicked, this, [] { Cancel(); });
    timer_.setInterval(kTimerMs);
    connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
  }

  void SetTitle(const std::string& text) { title_->setText(QString::fromStdString(text)); }
  void SetCounter(const std::string& text) { counter_->setText(QString::fromStdString(text)); }
  void StartTimer() { timer_.start(); }
  void StopTimer() { timer_.stop(); }

  // Puts itself in the top right corner of the main window's board area.
  void MoveToCorner() {
    adjustSize();
    MainFrame* frame = TheMainFrame();
    if (frame == nullptr) return;
    QWidget* client = frame->centralWidget() != nullptr ? frame->centralWidget() : frame;
    const QRect area(client->mapToGlobal(QPoint(0, 0)), client->size());
    move(std::max(0, area.right() + 1 - width()), area.top());
  }

  static void Skip() {
    if (!RunningDrill()) return;
    RunningDrill()->counts = false;
    if (++RunningDrill()->current >= kDrillPositionCount) {
      FinishCurriculumDrill();
      return;
    }
    ShowDrillPosition(*RunningDrill());
  }

  static void Cancel() {
    if (!RunningDrill()) return;
    RunningDrill()->counts = false;
    FinishCurriculumDrill();
  }

 protected:
  void closeEvent(QCloseEvent* event) override {
    event->ignore();
    if (RunningDrill() && RunningDrill()->dialog == this) Cancel();
  }
  void reject() override {
    if (RunningDrill() && RunningDrill()->dialog == this) Cancel();
  }

 private:
  void Tick() {
    if (!RunningDrill()) return;
    DrillState& state = *RunningDrill();
    if (state.held) {
      SetClock(LoadText(kTextWaiting));
      ShowDrillPosition(state);
      return;
    }
    const std::uint32_t seconds = (Now() - state.startTick) / 1000;
    SetClock(LoadText(kTextTimeElapsed) + " " + MinutesSeconds(seconds));
    if (state.pending) ShowDrillPosition(state);
  }

  void SetClock(const std::string& text) {
    const QString shown = QString::fromStdString(text);
    if (clock_->text() != shown) clock_->setText(shown);
  }

  QLabel* title_ = nullptr;
  QLabel* counter_ = nullptr;
  QLabel* clock_ = nullptr;
  QTimer timer_;
};

// The drill game of a position: both sides the user, White to move, the
// clocks stopped.
void StartDrillGame(const DrillState& state, const Board88& position) {
  GameRecord record;
  if (state.room == kRoomKidsAcademy)
    InitKidsGameRecord(&record);
  else
    InitGameRecord(&record);
  record.flags = kTacticDrillGameFlags;
  record.startSide = record.sideToMove = kWhite;
  const std::string user = CurrentUserName();
  for (EngineSlot* slot : {&record.white, &record.black}) {
    slot->kind = kHumanPlayer;
    slot->timeControl.type = 7;
    slot->name = user;
  }
  record.startBoard = position;
  record.board = position;
  StartLessonRoomGame(state.room, &record);
}

void ShowDrillPosition(DrillState& state) {
  const int ready = state.build->ready.load(std::memory_order_acquire);
  if (state.current >= ready) {
    if (!state.held) BeginDrillClockHold();
    return;
  }
  if (state.held) EndDrillClockHold();
  state.pending = false;
  StartDrillGame(state, state.build->positions[static_cast<std::size_t>(state.current)]);
  if (state.dialog)
    state.dialog->SetCounter(
        FillNumbers(LoadText(kTextCounter), {state.current + 1, kDrillPositionCount}));
}

// Offers the final time to the records in the file as it is now (another
// user of the installation may have set one meanwhile) and writes them when
// a record was set. Answers whether it was, with the table to show.
bool OfferRecord(const DrillState& state, DrillRecords& records) {
  const std::string path = DrillRecordsFilePath();
  const DrillRecordsRead read = ReadDrillRecords(path, records);
  if (read == DrillRecordsRead::kUnreadable) {
    // Writing over a file that cannot be read would lose what it holds. The
    // user heard of it at the start unless it broke during the drill.
    if (state.recordsAtStart != DrillRecordsRead::kUnreadable)
      ShowMessageBox(DrillRecordsReadProblem(read, path), kMbOk | kMbIconWarning);
    return false;
  }
  if (!records.Offer(state.kind, state.piece, state.finalSeconds, CurrentUserName())) return false;
  if (!WriteDrillRecords(path, records)) {
    ShowMessageBox(DrillRecordsWriteProblem(path), kMbOk | kMbIconWarning);
    return false;
  }
  return true;
}

// Gives the room's board, menu and engines back, as they were before.
void GiveBackRoom(DrillState& state) {
  if (BoardView* view = state.view) {
    if (view->EventHandler() == TacticDrillBoardHandler)
      view->SetEventHandler(state.savedHandler, state.savedHandlerData);
    if (state.savedTeachModeKept) view->SetTeachMode(state.savedTeachMode);
    view->Refresh();
  }
  ReleaseMainMenu();
  SetEngineAnswerPause(state.savedAnswerPause);
}

void FinishCurriculumDrill() {
  if (!RunningDrill()) return;
  DrillState& state = *RunningDrill();
  QPointer<TacticDrillDialog> dialog = state.dialog;
  if (dialog) {
    dialog->StopTimer();
    dialog->hide();
  }
  JoinBuilder(state);
  DrillRecords records;
  bool recordsRead = false;
  if (state.counts) {
    state.finalSeconds = (Now() + state.penalty - state.startTick) / 1000;
    std::string message = LoadText(kTextFinalTime) + ": " + MinutesSeconds(state.finalSeconds);
    if (state.penalty > 0)
      message += FillNumbers(LoadText(kTextErrors), {static_cast<int>(state.penalty / 10000)});
    recordsRead = true;
    if (OfferRecord(state, records)) message += "\n" + LoadText(kTextNewRecord);
    ShowMessageBox(message, kMbOk);
    RecordLessonResult(static_cast<int>(state.finalSeconds), 0, state.room);
  }
  // The drill is over: from here on no hook sees it.
  std::unique_ptr<DrillState> finished = std::move(RunningDrill());
  finished->build.reset();
  if (!recordsRead) ReadDrillRecords(DrillRecordsFilePath(), records);
  RunDrillRecordsDialog(nullptr, records, kFirstDrillKindButton + finished->kind);
  GiveBackRoom(*finished);
  if (dialog) dialog->deleteLater();
  ShowCurriculumWindow(true);
}

}  // namespace

void StartCurriculumDrill(QWidget* owner, int kind, int pieceByte) {
  if (RunningDrill()) return;
  const int room = CurrentRoomId();
  // An item of another kind or outside the lesson rooms starts nothing.
  if (kind < 0 || kind >= kPuzzleKindCount || !LessonRoom(room)) {
    ShowCurriculumWindow(true);
    return;
  }
  auto state = std::make_unique<DrillState>();
  state->room = room;
  state->kind = kind;
  state->piece = pieceByte;
  state->view = CurrentBoardView();
  if (room == kRoomKidsAcademy && state->view != nullptr) {
    state->savedTeachMode = state->view->TeachMode();
    state->savedTeachModeKept = true;
    state->view->SetTeachMode(kTeachModeAllOff);
    state->view->Refresh();
  }
  // A piece byte without a piece of its own draws one for each position (and
  // keeps no record).
  const int buildPiece =
      pieceByte >= kQueen && pieceByte <= kKnight ? pieceByte : kPuzzleRandomPiece;
  state->build = std::make_shared<DrillBuild>(kind, buildPiece, std::random_device{}());
  // The worker holds the build itself: it may outlive the drill by a step.
  std::shared_ptr<DrillBuild> build = state->build;
  state->builder =
      NamedThreadStart(kBuilderName, nullptr, [build](void*) { return BuildStep(*build); }, {}, {});
  if (!state->builder) {
    ShowMessageBox("The drill cannot start now. Please try again.", kMbOk);
    if (state->savedTeachModeKept && state->view != nullptr)
      state->view->SetTeachMode(state->savedTeachMode);
    ShowCurriculumWindow(true);
    return;
  }
  RunningDrill() = std::move(state);
  DrillState& drill = *RunningDrill();

  // The worker builds while the user reads.
  ShowMessageBox(Fill(LoadText(kTextFirstInstructions + kind), PieceWord(pieceByte)), kMbOk);
  if (!RunningDrill()) return;
  HoldMainMenu();
  drill.savedAnswerPause = SetEngineAnswerPause(true);

  auto* dialog = new TacticDrillDialog(owner != nullptr ? owner : TheMainFrame());
  drill.dialog = dialog;
  drill.penalty = 0;
  drill.counts = true;
  {
    // Read now so that a damaged file is said before the clock runs; the
    // records are read again at the end, where a new one is offered.
    DrillRecords records;
    drill.recordsAtStart = LoadDrillRecords(DrillRecordsFilePath(), records);
  }
  dialog->SetTitle(LoadText(kTextFirstTitle + kind) + " - " + LoadText(kTextWhite) + " " +
                   PieceWord(pieceByte) + LoadText(kTextToMove));
  if (drill.view != nullptr) {
    drill.savedHandler = drill.view->EventHandler();
    drill.savedHandlerData = drill.view->EventHandlerData();
    drill.view->SetEventHandler(TacticDrillBoardHandler, 0);
  }
  if (const GameRecord* game = GameOfRoom(room)) {
    const RoomPlayer white{game->white.name, kRoleWhite, game->white.kind};
    const RoomPlayer black{game->black.name, kRoleBlack, game->black.kind};
    SaveRoomPlayers(&white, &black, room);
  }
  if (drill.view != nullptr && drill.view->Options()->blackOnBottom != 0 &&
      TheMainFrame() != nullptr)
    PostAppMessage(TheMainFrame(), WM_QV_FLIPBOARD, 1, 0);
  ShowDrillPosition(drill);
  dialog->MoveToCorner();
  dialog->show();
  dialog->StartTimer();
  drill.startTick = Now();
  // The drill begins held: the first tick releases the hold once the
  // position is there.
  BeginDrillClockHold();
}

QDialog* CurriculumDrillWindow() {
  if (!RunningDrill() || CurrentRoomId() != RunningDrill()->room) return nullptr;
  return RunningDrill()->dialog.data();
}

bool CurriculumDrillRunning() {
  return CurriculumDrillWindow() != nullptr;
}

void BeginDrillClockHold() {
  if (!RunningDrill() || RunningDrill()->held) return;
  RunningDrill()->holdStart = Now();
  RunningDrill()->held = true;
}

void EndDrillClockHold() {
  if (!RunningDrill() || !RunningDrill()->held) return;
  RunningDrill()->startTick += Now() - RunningDrill()->holdStart;
  RunningDrill()->held = false;
}

void CancelCurriculumDrill() {
  if (!RunningDrill() || !RunningDrill()->dialog) return;
  TacticDrillDialog::Cancel();
}

int TacticDrillBoardHandler(BoardWindow* /*window*/, std::uint32_t event, std::uintptr_t /*wParam*/,
                            std::intptr_t /*lParam*/, std::intptr_t /*data*/) {
  if (event == kBoardRButtonDown) return 1;
  if (event != WM_QV_BOARDMOVE) return 0;
  const auto [move, game] = BoardMoveOf(event);
  if (game == nullptr || move == nullptr) return 0;
  const MoveRecord played = *move;
  BoardView* view = CurrentBoardView();
  if ((game->flags & kCurriculumDrillGame) == 0 || !RunningDrill()) {
    SubmitMove(game, &played, true, true);
  } else {
    DrillState& state = *RunningDrill();
    const Board88& position = state.build->positions[static_cast<std::size_t>(state.current)];
    if (played.from == position[kPuzzleAnswerFromIndex] &&
        played.to == position[kPuzzleAnswerToIndex]) {
      SubmitMove(game, &played, true, true);
      // The next position replaces this game.
      if (++state.current >= kDrillPositionCount) {
        StopVoice();
        FinishCurriculumDrill();
      } else {
        ShowDrillPosition(state);
      }
    } else {
      // A wrong move does not stay: the game keeps its position, the board
      // shows it again, and the clock takes the penalty.
      state.penalty += kDrillPenaltyMs;
      if (view != nullptr) view->SetPosition(&game->board);
    }
  }
  if (view != nullptr) {
    view->ShowLastMove(nullptr, 0, 0);
    view->Refresh();
  }
  return 1;
}

int TacticDrillPositionsReady() {
  return RunningDrill() ? RunningDrill()->build->ready.load(std::memory_order_acquire) : 0;
}

bool TacticDrillPosition(int index, Board88& board) {
  if (index < 0 || index >= TacticDrillPositionsReady()) return false;
  board = RunningDrill()->build->positions[static_cast<std::size_t>(index)];
  return true;
}

int TacticDrillCurrent() {
  return RunningDrill() ? RunningDrill()->current : -1;
}

std::uint32_t TacticDrillPenalty() {
  return RunningDrill() ? RunningDrill()->penalty : 0;
}

bool TacticDrillClockHeld() {
  return RunningDrill() && RunningDrill()->held;
}

void SetTacticDrillClock(std::function<std::uint32_t()> clock) {
  Clock() = std::move(clock);
}

}  // namespace qv
