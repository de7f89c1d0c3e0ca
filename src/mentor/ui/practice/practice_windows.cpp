#include "mentor/ui/practice/practice_windows.h"

#include <QCoreApplication>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "app/common_utils.h"
#include "app/frame_tasks.h"
#include "app/window_table.h"
#include "board/board_view.h"
#include "board/board_window.h"
#include "game/game_cursor.h"
#include "game/game_events.h"
#include "game/game_flags.h"
#include "game/game_record.h"
#include "gui/dialogs/message_box.h"
#include "lessons/lesson_script.h"
#include "lessons/room_games.h"
#include "mentor/ui/practice/demo_script.h"
#include "mentor/ui/practice/practice_dialogs.h"
#include "mentor/ui/practice/practice_drill.h"
#include "mentor/ui/practice/practice_state.h"
#include "platform/app_messages.h"
#include "platform/gui_thread.h"
#include "platform/qt/modality.h"
#include "shell/library_room_hooks.h"
#include "shell/main_frame.h"
#include "shell/room_system.h"
#include "shell/sound/voice_requests.h"

namespace qv {
namespace {

constexpr const char* kCaption = "Practice Openings";
// The windows stand this far in from the main window's top right corner.
constexpr int kWindowMargin = 10;

GameRecord* PracticeGame() {
  GameRecord* game = GameOfRoom(kRoomLibrary);
  return game != nullptr && (game->flags & kPracticeGame) != 0 ? game : nullptr;
}

BoardView* LibraryBoard() {
  RoomInfo* room = RoomByIndex(kRoomLibrary);
  return room != nullptr ? room->boardView : nullptr;
}

void ClearBoardHighlights() {
  if (BoardView* view = LibraryBoard()) {
    view->ClearHighlights();
    view->Refresh();
  }
}

// The practice game and its board back at the opening's start.
void ResetPracticeBoard() {
  GameRecord* game = PracticeGame();
  if (game == nullptr) return;
  ClearGameMoves(game);
  game->board = game->startBoard;
  game->sideToMove = kWhite;
  if (BoardView* view = LibraryBoard()) {
    view->SetPosition(&game->board);
    view->SetSideToMove(kWhite);
    view->ClearHighlights();
    view->ClearArrows();
    view->Refresh();
  }
}

void PlaceAtTopRight(QWidget* window) {
  MainFrame* frame = TheMainFrame();
  if (frame == nullptr) return;
  window->adjustSize();
  const QRect client = frame->rect();
  const QPoint corner = frame->mapToGlobal(client.topRight());
  const int left = std::max(0, corner.x() - kWindowMargin - window->frameGeometry().width());
  window->move(left, corner.y() + kWindowMargin);
}

QLineEdit* ReadOnlyEdit(QWidget* parent, const char* name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setReadOnly(true);
  return edit;
}

QTextEdit* ReadOnlyText(QWidget* parent, const char* name) {
  auto* text = new QTextEdit(parent);
  text->setObjectName(name);
  text->setReadOnly(true);
  return text;
}

QPushButton* Button(const char* text, const char* name, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  button->setAutoDefault(false);
  return button;
}

// The line of the opening's name, moves and ECO code both windows begin with.
PracticeLineControls AddLineControls(QWidget* window, QVBoxLayout* layout) {
  PracticeLineControls controls;
  controls.name = ReadOnlyEdit(window, "name");
  controls.moves = ReadOnlyText(window, "moves");
  controls.moves->setMinimumHeight(70);
  controls.eco = ReadOnlyEdit(window, "eco");
  controls.eco->setMaximumWidth(60);
  layout->addWidget(controls.name);
  layout->addWidget(controls.moves, 1);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel("ECO:", window));
  row->addWidget(controls.eco);
  row->addStretch(1);
  layout->addLayout(row);
  return controls;
}

// --- the demonstration ---

std::uintptr_t& VoiceSerial() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static std::uintptr_t serial = 0;
  return serial;
}

class DemoWindow : public QDialog {
 public:
  explicit DemoWindow(QWidget* owner) : QDialog(owner) {
    setWindowTitle(kCaption);
    setObjectName("demonstrationWindow");
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    controls_ = AddLineControls(this, layout);
    narration_ = ReadOnlyText(this, "narration");
    narration_->setMinimumHeight(90);
    layout->addWidget(narration_, 2);
    auto* row = new QHBoxLayout;
    play_ = Button("Play", "play", this);
    stop_ = Button("Stop", "stop", this);
    skip_ = Button("Skip Move", "skip", this);
    auto* practise = Button("Practice", "practice", this);
    auto* cancel = Button("Cancel", "cancel", this);
    for (QPushButton* button : {play_, stop_, skip_, practise, cancel})
      row->addWidget(button);
    layout->addLayout(row);
    resize(380, 320);

    connect(play_, &QPushButton::clicked, this, [this] { Guarded([this] { Play(); }); });
    connect(stop_, &QPushButton::clicked, this, [this] { Guarded([this] { Stop(); }); });
    connect(skip_, &QPushButton::clicked, this, [this] { Guarded([this] { Skip(); }); });
    connect(practise, &QPushButton::clicked, this, [this] { Guarded([this] { Practise(); }); });
    connect(cancel, &QPushButton::clicked, this, [this] { Guarded([this] { Cancel(); }); });

    stop_->setEnabled(false);
    skip_->setEnabled(false);
    ResetPracticeBoard();
    ClearPracticeStatus();
    ThePractice().demoStep = 0;
    ShowStep(0);
  }
  ~DemoWindow() override;

  void Play() {
    StopVoice();
    PlayFrom(ThePractice().demoStep);
  }

  void Stop() {
    PracticeState& practice = ThePractice();
    practice.demoStep = static_cast<int>(practice.demoSteps.size());
    StopVoice();
  }

  void Skip() {
    PracticeState& practice = ThePractice();
    VoiceRequest* voice = ActiveVoice();
    if (voice == nullptr || voice != voice_) return;
    if (practice.demoStep >= static_cast<int>(practice.demoSteps.size())) {
      // The last step: the demonstration ends as Stop would end it.
      StopVoice();
      return;
    }
    // The board keeps the step's moves; the next step starts from there.
    if (voice->player != nullptr) SetLessonScriptKeepBoard(voice->player);
    skipping_ = true;
    StopVoice();
  }

  void Practise() {
    StopVoice();
    ClearBoardHighlights();
    PracticeState& practice = ThePractice();
    const int answer = AskPracticeColour(this, static_cast<int>(practice.moves.size()));
    if (answer == 0) return;
    practice.playWhite = answer != 2;
    practice.playBlack = answer != 1;
    closing_ = true;
    close();
    OpenDrillWindow();
  }

  void Cancel() {
    StopVoice();
    ClearBoardHighlights();
    closing_ = true;
    close();
    QTimer::singleShot(0, qApp, [] { StartPracticeOpenings(nullptr, false); });
  }

  // The voice's events for this window.
  void VoiceEvent(int event) {
    PracticeState& practice = ThePractice();
    const int steps = static_cast<int>(practice.demoSteps.size());
    if (event == 0) {
      play_->setEnabled(false);
      stop_->setEnabled(true);
      skip_->setEnabled(true);
    } else if (event == 2) {
      const int step = std::clamp(practice.demoStep, 0, std::max(0, steps - 1));
      ShowStep(step);
      practice.demoStep = step + 1;
    } else if (event == 1) {
      voice_ = nullptr;
      if (skipping_) {
        // The skipped step's end: the next step plays once the voice is gone.
        skipping_ = false;
        QTimer::singleShot(0, this, [this] { PlayFrom(ThePractice().demoStep); });
        return;
      }
      practice.demoStep = 0;
      ResetPracticeBoard();
      ShowStep(0);
      play_->setEnabled(true);
      stop_->setEnabled(false);
      skip_->setEnabled(false);
    }
  }

  void PlayFrom(int step) {
    PracticeState& practice = ThePractice();
    if (step < 0 || step >= static_cast<int>(practice.demoSteps.size())) return;
    play_->setEnabled(false);
    stop_->setEnabled(true);
    skip_->setEnabled(false);
    practice.demoStep = step;
    const std::string script = JoinDemoSteps(practice.demoSteps, static_cast<std::size_t>(step));
    // Events of a voice this window has left behind are not this voice's.
    const std::uintptr_t serial = ++VoiceSerial();
    voice_ = PlayVoiceWithCallback(
        kMentorVoiceSlot, script,
        [serial](int event, void*) {
          if (serial == VoiceSerial()) PracticeVoiceCallback(event);
        },
        nullptr);
    if (voice_ == nullptr && serial == VoiceSerial()) VoiceEvent(1);
  }

 protected:
  void reject() override {
    if (closing_) {
      QDialog::reject();
      return;
    }
    Guarded([this] { Cancel(); });
  }

 private:
  // The window's commands wait while the main loop runs the voice's task.
  template <typename F>
  void Guarded(F&& action) {
    if (FrameTasksRunning()) return;
    action();
  }

  void ShowStep(int step) {
    ShowPracticeLine(controls_, step + 1);
    const PracticeState& practice = ThePractice();
    std::string text;
    if (step >= 0 && step < static_cast<int>(practice.demoSteps.size()))
      CopyWithoutBraceCommands(practice.demoSteps[static_cast<std::size_t>(step)], text);
    narration_->setPlainText(QString::fromStdString(text).trimmed());
  }

  PracticeLineControls controls_;
  QTextEdit* narration_;
  QPushButton* play_;
  QPushButton* stop_;
  QPushButton* skip_;
  VoiceRequest* voice_ = nullptr;
  bool skipping_ = false;
  bool closing_ = false;
};

// --- the drill ---

class DrillWindow : public QDialog, public DrillView {
 public:
  explicit DrillWindow(QWidget* owner) : QDialog(owner) {
    setWindowTitle(kCaption);
    setObjectName("drillWindow");
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    prompt_ = new QLabel(this);
    prompt_->setObjectName("prompt");
    QFont font = prompt_->font();
    font.setBold(true);
    prompt_->setFont(font);
    layout->addWidget(prompt_);
    controls_ = AddLineControls(this, layout);
    auto* row = new QHBoxLayout;
    hint_ = Button("Hint", "hint", this);
    auto* back = Button("Back", "back", this);
    row->addStretch(1);
    row->addWidget(hint_);
    row->addWidget(back);
    layout->addLayout(row);
    resize(360, 240);
    connect(hint_, &QPushButton::clicked, this, [this] { Hint(); });
    connect(back, &QPushButton::clicked, this, [this] { Back(); });
  }
  ~DrillWindow() override;

  void Start() {
    ResetPracticeBoard();
    if (BoardView* view = LibraryBoard()) {
      savedHandler_ = view->EventHandler();
      savedData_ = view->EventHandlerData();
      view->SetEventHandler(PracticeBoardHandler, 0);
      handlerInstalled_ = true;
    }
    MarkUserMoves(ThePractice());
    if (GameRecord* game = PracticeGame()) PracticeStep(game, *this);
  }

  void Hint() {
    if (FrameTasksRunning()) return;
    StopVoice();
    GameRecord* game = PracticeGame();
    MoveRecord move;
    if (game == nullptr || !PracticeHintMove(game, move)) return;
    if (BoardView* view = LibraryBoard()) {
      view->ShowLastMove(&move, game->sideToMove, 1);
      view->Refresh();
    }
    ShowMoves(CurrentPly(game));
  }

  void Back() {
    if (FrameTasksRunning()) return;
    StopVoice();
    ClearBoardHighlights();
    ClearPracticeStatus();
    closing_ = true;
    close();
    QTimer::singleShot(0, qApp, [] { StartPracticeOpenings(nullptr, true); });
  }

  // The board's move while the drill runs.
  void BoardMove(GameRecord* game, const MoveRecord& move) {
    if (!PracticeUserMove(game, move, *this)) {
      // Not the opening's move: it is not kept, and the board shows the
      // position it came from.
      if (BoardView* view = LibraryBoard()) {
        view->SetPosition(&game->board);
        view->Refresh();
      }
      ShowMoves(CurrentPly(game));
    }
  }

  // DrillView.
  void ShowMoves(int count) override { ShowPracticeLine(controls_, count); }
  void Prompt(const std::string& text) override { prompt_->setText(QString::fromStdString(text)); }
  void EnableHint(bool on) override { hint_->setEnabled(on); }
  void ClearHighlights() override { ClearBoardHighlights(); }
  void ProgramMoved(GameRecord* game) override { PublishGameEvent(game, kEventMovePlayed); }
  void UserMoved(GameRecord* game) override { PublishGameEvent(game, kEventUserMovePlayed); }
  void Finished(int accuracy) override {
    RestoreHandler();
    // After the board's move is through: the box runs its own event loop.
    QTimer::singleShot(0, this, [accuracy] { ShowMessageBox(AccuracyMessage(accuracy), kMbOk); });
  }

 protected:
  void accept() override {
    // Enter: back to the choice of an opening.
    if (FrameTasksRunning()) return;
    RestoreHandler();
    StopVoice();
    ClearBoardHighlights();
    closing_ = true;
    close();
    QTimer::singleShot(0, qApp, [] { StartPracticeOpenings(nullptr, false); });
  }
  // Closing the window gives the board back to the room; closed by itself
  // (not by Back or Enter) it brings the room's launcher back too.
  void reject() override {
    RestoreHandler();
    if (!closing_) ShowLibraryLauncher(true);
    closing_ = true;
    QDialog::reject();
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      accept();
      return;
    }
    QDialog::keyPressEvent(event);
  }

 private:
  void RestoreHandler() {
    if (!handlerInstalled_) return;
    handlerInstalled_ = false;
    if (BoardView* view = LibraryBoard()) view->SetEventHandler(savedHandler_, savedData_);
  }

  PracticeLineControls controls_;
  QLabel* prompt_;
  QPushButton* hint_;
  BoardEventHandler savedHandler_ = nullptr;
  std::intptr_t savedData_ = 0;
  bool handlerInstalled_ = false;
  bool closing_ = false;

 public:
  void Unhook() { RestoreHandler(); }
};

QPointer<DemoWindow>& Demo() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static QPointer<DemoWindow> window;
  return window;
}

QPointer<DrillWindow>& Drill() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static QPointer<DrillWindow> window;
  return window;
}

DemoWindow::~DemoWindow() = default;

// At the program's end the rooms may be gone before the window: a window
// that closes while the program runs has given the board back already.
DrillWindow::~DrillWindow() = default;

}  // namespace

void OpenDemonstrationWindow() {
  ClosePracticeWindow();
  auto* window = new DemoWindow(TheMainFrame());
  Demo() = window;
  PlaceAtTopRight(window);
  window->show();
}

void OpenDrillWindow() {
  ClosePracticeWindow();
  auto* window = new DrillWindow(TheMainFrame());
  Drill() = window;
  PlaceAtTopRight(window);
  window->show();
  window->Start();
}

QDialog* PracticeWindow() {
  if (!Demo().isNull()) return Demo().data();
  if (!Drill().isNull()) return Drill().data();
  return nullptr;
}

void EnablePracticeWindow(bool enable) {
  if (QDialog* window = PracticeWindow()) window->setEnabled(enable);
}

bool ShowPracticeWindow(bool show) {
  QDialog* window = PracticeWindow();
  if (window == nullptr) return false;
  // The room's practice game went meanwhile (a change of user closes the
  // rooms' games): its window goes with it.
  if (show && PracticeGame() == nullptr) {
    ClosePracticeWindow();
    return false;
  }
  window->setVisible(show);
  return true;
}

// The window may be the caller (its own button opened the next window): it
// goes at the next pass of the event loop.
void ClosePracticeWindow() {
  ++VoiceSerial();
  if (DemoWindow* demo = Demo().data()) {
    Demo() = nullptr;
    demo->hide();
    demo->deleteLater();
  }
  if (DrillWindow* drill = Drill().data()) {
    Drill() = nullptr;
    drill->Unhook();
    drill->hide();
    drill->deleteLater();
  }
}

int AskPracticeColour(QWidget* owner, int moveCount) {
  QDialog dialog(owner);
  dialog.setWindowTitle(kCaption);
  dialog.setObjectName("practiceColour");
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel("Which color do you want to play?", &dialog));
  auto* row = new QHBoxLayout;
  int answer = 0;
  const struct {
    const char* text;
    const char* name;
    int answer;
  } kChoices[] = {
      {"White", "white", 1}, {"Black", "black", 2}, {"Both", "both", 3}, {"Cancel", "cancel", 0}};
  for (const auto& choice : kChoices) {
    QPushButton* button = Button(choice.text, choice.name, &dialog);
    // With one move there is nothing for Black to play.
    if (moveCount < 2 && (choice.answer == 2 || choice.answer == 3)) button->setEnabled(false);
    const int value = choice.answer;
    QObject::connect(button, &QPushButton::clicked, &dialog, [&dialog, &answer, value] {
      answer = value;
      dialog.done(value == 0 ? QDialog::Rejected : QDialog::Accepted);
    });
    row->addWidget(button);
  }
  layout->addLayout(row);
  RunModalDialog(&dialog, false);
  return answer;
}

int PracticeBoardHandler(BoardWindow* /*window*/, std::uint32_t event, std::uintptr_t /*wParam*/,
                         std::intptr_t /*lParam*/, std::intptr_t /*data*/) {
  if (event != WM_QV_BOARDMOVE) return 0;
  const auto [move, game] = BoardMoveOf(event);
  if (game == nullptr || move == nullptr) return 0;
  DrillWindow* drill = Drill().data();
  if ((game->flags & kPracticeGame) == 0 || drill == nullptr) return 0;
  drill->BoardMove(game, *move);
  return 1;
}

void PracticeVoiceCallback(int event) {
  if (DemoWindow* demo = Demo().data()) demo->VoiceEvent(event);
}

}  // namespace qv
