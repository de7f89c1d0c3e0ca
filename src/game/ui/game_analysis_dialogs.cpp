/*
 * Runs the mentor's analysis of the current game behind two dialogs, one asking for the seconds
 * per move and one showing the percentage. RunGameAnalysis is the way in: it turns away games
 * without moves and simultaneous games, gets the seconds, then builds the progress dialog, whose
 * constructor already starts the analysis. From then on the analysis reports by
 * WM_QV_ANALYSISPROGRESS messages, which event() unpacks and Progress turns into text, bar or an
 * ending. The ending also goes to one waiting window, held in a guarded pointer that is cleared
 * once it has been told. InstallGameAnalysisUi supplies the hook that posts the messages and the
 * hooks that start the command.
 */
#include "game/ui/game_analysis_dialogs.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <utility>

#include "app/text_table.h"
#include "app/window_table.h"
#include "board/board_view.h"
#include "game/engine/game_analysis.h"
#include "game/engine/mentor_services.h"
#include "game/game_cursor.h"
#include "game/game_events.h"
#include "game/game_flags.h"
#include "game/game_record.h"
#include "game/game_services.h"
#include "game/ui/game_commands.h"
#include "gui/data/text_tables.h"
#include "gui/dialogs/window_utils.h"
#include "platform/gui_thread.h"
#include "platform/qt/app_event.h"
#include "platform/qt/modality.h"
#include "shell/main_frame.h"
#include "shell/main_loop.h"
#include "shell/room_commands.h"
#include "shell/room_menus.h"
#include "shell/window_slots.h"

namespace qv {

namespace {

constexpr int kSpinId = 5250;
constexpr int kPercentTextId = 5251;
constexpr int kDefaultSeconds = 10;
constexpr int kMaxSeconds = 999;
constexpr int kPercentText = 146;  // of the current text table
constexpr int kNoMovesText = 612;
constexpr int kSimulText = 59713;
constexpr int kCompleteText = 10121;
constexpr int kBuildingText = 10132;
constexpr int kGameStatusShowKind = 5;
constexpr const char* kNotStartedText = "The mentor could not start the game analysis.";

// A QPointer turns null by itself when its object is destroyed, so a waiting window closed during
// the analysis is simply no longer told.
QPointer<QObject>& WaitingWindow() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static QPointer<QObject> window;
  return window;
}

// Posts the outcome (5 or 6) to the waiting window once and forgets it.
void NotifyWaitingWindow(int outcome) {
  // Held by reference, so the reset below clears the shared pointer itself. A second call, such as
  // the destructor's after End, then finds null and posts nothing.
  QPointer<QObject>& window = WaitingWindow();
  if (window) PostAppMessage(window.data(), WM_QV_ANALYSISPROGRESS, outcome, 0);
  window = nullptr;
}

void Tell(const std::string& text) {
  if (Services().ShowMessageBox) Services().ShowMessageBox(text, kMbOk);
}

// The percentage in the table's text ("%d" the number, "%%" a percent sign);
// the text is never used as a printf format.
std::string PercentText(int percent) {
  std::string format = GetTableText(kPercentText, 0, 0);
  // With an empty table text the fallback still gives a percentage: 42 reads "42%".
  if (format.empty()) format = "%d%%";
  std::string out;
  // For 50 and "%d%%" the first pair adds "50" and the second one "%". The extra step of i skips
  // the second character of a pair; a lone "%" at the end is copied as it is.
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 'd') {
      out += std::to_string(percent);
      ++i;
    } else if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '%') {
      out += '%';
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

// While the analysis runs the board follows the analysis's jumps through the
// game and takes nothing else: no input, no other game event.
int AnalysisBoardHandler(BoardWindow*, std::uint32_t event, std::uintptr_t wParam, std::intptr_t,
                         std::intptr_t) {
  // The conditional binds last: 0 is returned only for a game-changed message that carries a
  // finished jump, 1 for any other event.
  return event == WM_QV_GAMECHANGED && GameEventOfCode(wParam) == kEventJumpEnded ? 0 : 1;
}

}  // namespace

AnalysisTimeDialog::AnalysisTimeDialog(QWidget* owner) : QDialog(owner) {
  setObjectName("136");
  setWindowTitle("Analysis Time");
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel("Seconds per move:", this));
  spin_ = new QSpinBox(this);
  spin_->setObjectName(QString::number(kSpinId));
  // The minimum of 1 keeps 0 free, which Seconds() and RunGameAnalysis take as Cancel.
  spin_->setRange(1, kMaxSeconds);
  spin_->setSingleStep(1);
  spin_->setValue(kDefaultSeconds);
  row->addWidget(spin_);
  layout->addLayout(row);
  auto* buttons = new QHBoxLayout;
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName("1");
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName("2");
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  // The value is stored before accept() ends the dialog, since Seconds() gives it out only for an
  // accepted result.
  connect(ok, &QPushButton::clicked, this, [this] {
    seconds_ = spin_->value();
    accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Wide enough that the title is not cut to "Analysis T...".
  setMinimumWidth(TitleFitWidth(this));
}

GameAnalysisProgressDialog::GameAnalysisProgressDialog(GameRecord* game, int seconds,
                                                       QWidget* owner)
    : QDialog(owner) {
  setObjectName("137");
  setWindowTitle("Game Analysis In Progress");
  auto* layout = new QVBoxLayout(this);
  text_ = new QLabel("Percent complete", this);
  text_->setObjectName(QString::number(kPercentTextId));
  layout->addWidget(text_);
  bar_ = new QProgressBar(this);
  bar_->setRange(0, 100);
  bar_->setValue(0);
  bar_->setTextVisible(false);  // the text above says it
  setMinimumWidth(320);         // room for the title
  layout->addWidget(bar_);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancel_->setObjectName("2");
  layout->addWidget(cancel_, 0, Qt::AlignHCenter);
  connect(cancel_, &QPushButton::clicked, this, &GameAnalysisProgressDialog::reject);

  // Without a board there is nothing to show the analysis on.
  view_ = CurrentBoardView();
  if (view_ == nullptr || game == nullptr) return;
  // The board's own handler is saved before it is replaced, and the replacement stands before the
  // analysis starts, so even the first jump meets the restricted handler.
  savedHandler_ = view_->EventHandler();
  savedHandlerData_ = view_->EventHandlerData();
  view_->SetEventHandler(AnalysisBoardHandler, 0);
  // The cast matters: the window travels as a void pointer, and the postProgress hook turns it
  // back into a QObject pointer. Only a return of 1 counts as started.
  started_ = StartGameAnalysis(game, seconds, static_cast<QObject*>(this)) == 1;
  if (!started_) {
    // A failed start gives the handler back here; clearing view_ keeps the destructor from doing
    // it a second time.
    view_->SetEventHandler(savedHandler_, savedHandlerData_);
    view_ = nullptr;
    return;
  }
  // The guid is kept instead of the pointer, so a game that has gone in the meantime is looked up
  // as null.
  guid_ = game->guid;
}

GameAnalysisProgressDialog::~GameAnalysisProgressDialog() {
  // The handler is given back only if the same view is still the current one; a view that has been
  // replaced is left alone.
  if (view_ != nullptr && view_ == CurrentBoardView())
    view_->SetEventHandler(savedHandler_, savedHandlerData_);
  // Closed under a running analysis: it is cancelled, the game back on its ply.
  if (started_ && outcome_ < 0) {
    if (GameRecord* running = GameByGuid(guid_)) FinishGameAnalysis(running);
  }
  // After a normal ending the pointer is already cleared and this does nothing. It matters when
  // the dialog goes away without End having run.
  NotifyWaitingWindow(kAnalysisCancelled);
}

bool GameAnalysisProgressDialog::event(QEvent* event) {
  if (event->type() == AppMessageEvent::EventType()) {
    auto* message = static_cast<AppMessageEvent*>(event);
    if (message->id() == WM_QV_ANALYSISPROGRESS) {
      Progress(static_cast<int>(message->wParam()), static_cast<int>(message->lParam()));
      message->setResult(1);
      return true;
    }
  }
  return QDialog::event(event);
}

void GameAnalysisProgressDialog::Progress(int code, int percent) {
  // Messages still queued when the dialog has ended must not change its outcome.
  if (outcome_ >= 0) return;
  switch (code) {
    case kAnalysisProgress: {
      LimitFrameRate();
      std::string text = PercentText(percent);
      // Only the bar is clamped; the text shows the number as it was reported.
      bar_->setValue(std::clamp(percent, 0, 100));
      if (percent >= 100) {
        // Never cleared again: from 100 percent on reject() ignores Cancel.
        buildingText_ = true;
        text += LoadText(kBuildingText);
      }
      text_->setText(QString::fromStdString(text));
      return;
    }
    case kAnalysisDone: {
      hide();
      // Set before the message box and the window calls, ahead of End. Should another progress
      // message or a Cancel be handled meanwhile, Progress and reject() both stop at an outcome of
      // 0 or more.
      outcome_ = kAnalysisDone;
      Tell(LoadText(kCompleteText));
      if (TheMentorServices().showAnnotationWindow) TheMentorServices().showAnnotationWindow();
      PublishGameEvent(CurrentGame(), kEventAnnotationsChanged);
      if (IsWindowSlotShown(kGameStatusSlot)) {
        if (QWidget* status = WindowBySlot(kGameStatusSlot)) status->raise();
      } else {
        ShowWindowSlot(kGameStatusSlot, kGameStatusShowKind);
      }
      UpdateRoomMenus();
      // End comes last, so the waiting window is told only after the annotations have been
      // announced and the menus updated.
      End(kAnalysisDone);
      return;
    }
    case kAnalysisCancelled:
      End(kAnalysisCancelled);
      return;
    case kAnalysisFailed:
      // The mentor stopped or went silent (the user has been told) and the
      // analysis has been undone.
      End(kAnalysisFailed);
      return;
    default:
      return;
  }
}

// Escape and the title bar's close button also arrive here, as QDialog sends both to reject(). A
// running analysis is finished before End closes the dialog.
void GameAnalysisProgressDialog::reject() {
  // Once the comments are being written the analysis runs to its end.
  if (buildingText_ || outcome_ >= 0) return;
  if (started_) {
    if (GameRecord* running = GameByGuid(guid_)) FinishGameAnalysis(running);
  }
  End(kAnalysisCancelled);
}

void GameAnalysisProgressDialog::End(int outcome) {
  outcome_ = outcome;
  // The waiting window hears only of done or cancelled: a failure is passed on as cancelled, while
  // outcome_ keeps the real code.
  NotifyWaitingWindow(outcome == kAnalysisDone ? kAnalysisDone : kAnalysisCancelled);
  done(0);
}

int RunGameAnalysis() {
  GameRecord* game = CurrentGame();
  if (game == nullptr) return 0;
  if (MoveCount(game) == 0) {
    Tell(LoadText(kNoMovesText));
    NotifyWaitingWindow(kAnalysisCancelled);
    return 0;
  }
  if ((game->flags & kSimulGame) != 0) {
    Tell(LoadText(kSimulText));
    NotifyWaitingWindow(kAnalysisCancelled);
    return 0;
  }
  if (Services().StopVoice) Services().StopVoice();
  // The game may be closed while the time dialog is open, so it is found again by its guid
  // afterwards instead of through the old pointer.
  const GameGuid guid = game->guid;
  int seconds = 0;
  {
    AnalysisTimeDialog time(TheMainFrame());
    RunModalDialog(&time, true);
    seconds = time.Seconds();
  }
  game = GameByGuid(guid);
  if (seconds == 0 || game == nullptr) {
    NotifyWaitingWindow(kAnalysisCancelled);
    return 0;
  }
  {
    // The mentor's answers must reach the analysis: the dialog leaves the
    // engine answers running (the analysis stops the game's own engines).
    GameAnalysisProgressDialog progress(game, seconds, TheMainFrame());
    // The failure text is shown only when there is a board; without one the command ends without a
    // word.
    if (progress.Started())
      RunModalDialog(&progress, false);
    else if (CurrentBoardView() != nullptr)
      Tell(kNotStartedText);
  }
  WaitingWindow() = nullptr;
  return 1;
}

// A later call replaces the window set before, which then gets no message.
void SetAnalysisWaitingWindow(QObject* window) {
  WaitingWindow() = window;
}

void InstallGameAnalysisUi() {
  AnalysisServices& analysis = TheAnalysisServices();
  analysis.postProgress = [](void* window, int code, int percent) {
    PostAppMessage(static_cast<QObject*>(window), WM_QV_ANALYSISPROGRESS,
                   static_cast<std::uintptr_t>(code), percent);
  };
  analysis.tableText = [](int id, int key1, int key2) { return GetTableText(id, key1, key2); };
  // The record handed over by the room command is not used: RunGameAnalysis takes the current game
  // itself.
  TheRoomCommandServices().runGameAnalysis = [](GameRecord*) { RunGameAnalysis(); };
  TheGameCommandServices().runGameAnalysis = [] { RunGameAnalysis(); };
}

}  // namespace qv
