#include "mentor/ui/windows/blunder_alert.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/app_state.h"
#include "app/common_utils.h"
#include "app/text_table.h"
#include "board/board_view.h"
#include "chess/notation.h"
#include "game/chess_clock.h"
#include "game/engine/game_analysis.h"
#include "game/engine_answer.h"
#include "game/game_record.h"
#include "game/submit_move.h"
#include "gui/dialogs/window_utils.h"
#include "platform/gui_thread.h"
#include "platform/qt/app_event.h"
#include "platform/qt/modality.h"
#include "shell/main_frame.h"
#include "shell/room_menus.h"
#include "shell/sound/voice_requests.h"

namespace qv {
namespace {

constexpr int kFirstAlertText = 1099;  // 1099 to 1102
constexpr int kAlertTexts = 4;
constexpr int kPlayText = 1011;
constexpr int kStopText = 1013;
constexpr int kAnalyzingText = 10146;
// The longest caption "Why?" is compared by.
constexpr int kCaptionChars = 16;

QPointer<BlunderAlertDialog>& Alert() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static QPointer<BlunderAlertDialog> alert;
  return alert;
}

// The handler (with its data) the lock replaced, and the one the spoken
// explanation's right-click block passes events on to.
struct KeptHandler {
  BoardEventHandler handler = nullptr;
  std::intptr_t data = 0;
  bool kept = false;
};
KeptHandler& LockKept() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static KeptHandler kept;
  return kept;
}
KeptHandler& SpeechKept() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static KeptHandler kept;
  return kept;
}

QString TableText(int id, const char* fallback) {
  const std::string text = LoadText(id);
  return QString::fromStdString(text.empty() ? std::string(fallback) : text);
}

QPushButton* Button(QWidget* parent, int id, const QString& caption) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QString::number(id));
  button->setAutoDefault(false);
  return button;
}

// The alert the explanation's texts are for, when it is still the open one
// (the pointer is only compared, never followed, until it is known alive).
BlunderAlertDialog* LiveAlert(void* dialog) {
  BlunderAlertDialog* alert = Alert().data();
  return alert != nullptr && static_cast<void*>(static_cast<QObject*>(alert)) == dialog ? alert
                                                                                        : nullptr;
}

// Runs the work on the main thread: at once when called there, else queued.
void OnMainThread(std::function<void()> work) {
  if (IsMainThread()) {
    work();
    return;
  }
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

}  // namespace

int BlockBoardInput(BoardWindow*, std::uint32_t event, std::uintptr_t, std::intptr_t,
                    std::intptr_t) {
  return event == kBoardMouseMove ? 0 : 1;
}

int BlockRightClick(BoardWindow* window, std::uint32_t event, std::uintptr_t wParam,
                    std::intptr_t lParam, std::intptr_t) {
  if (event == kBoardRButtonDown) return 1;
  const KeptHandler& kept = SpeechKept();
  return kept.handler != nullptr ? kept.handler(window, event, wParam, lParam, kept.data) : 0;
}

void LockBoardInput(BoardView* view, bool on) {
  if (view == nullptr) view = CurrentBoardView();
  if (view == nullptr) return;
  KeptHandler& kept = LockKept();
  if (on) {
    if (view->EventHandler() != BlockBoardInput) {
      kept = {view->EventHandler(), view->EventHandlerData(), true};
      view->SetEventHandler(BlockBoardInput, 0);
    }
  } else if (kept.kept) {
    view->SetEventHandler(kept.handler, kept.data);
    kept = KeptHandler{};
  }
  view->CancelPieceDrag();
}

BlunderAlertDialog::BlunderAlertDialog(GameRecord* game, QWidget* owner) : QDialog(owner) {
  setObjectName("IDD_BLUNDER_ALERT");
  setWindowTitle("Blunder Alert!");
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  if (game != nullptr) guid_ = game->guid;

  auto* layout = new QVBoxLayout(this);
  text_ = new QPlainTextEdit(this);
  text_->setObjectName(QString::number(kAlertTextId));
  text_->setReadOnly(true);
  text_->setMinimumSize(360, 120);
  layout->addWidget(text_);
  why_ = Button(this, kAlertWhyId, "Why?");
  takeBack_ = Button(this, kAlertTakeBackId, "I Take It Back");
  disagree_ = Button(this, kAlertDisagreeId, "I Disagree");
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(why_);
  buttons->addWidget(takeBack_);
  buttons->addWidget(disagree_);
  layout->addLayout(buttons);
  switch_ = new QCheckBox("Blunder Alert", this);
  switch_->setObjectName(QString::number(kAlertSwitchId));
  switch_->setChecked(true);
  layout->addWidget(switch_);

  connect(why_, &QPushButton::clicked, this, [this] { Why(); });
  connect(takeBack_, &QPushButton::clicked, this, [this] { TakeBack(); });
  connect(disagree_, &QPushButton::clicked, this, [this] {
    if (Game() != nullptr) close();
  });
  connect(switch_, &QCheckBox::toggled, this, [this](bool checked) {
    if (Game() == nullptr) return;
    SetBlunderAlertOn(checked ? 1 : 0);
    UpdateRoomMenus();
  });

  // The others wait for the user's answer: menus, tool windows and the board.
  SetModalState(0);
  modal_ = true;
  LockBoardInput(nullptr, true);
  text_->setPlainText(TableText(kFirstAlertText + RandomBelow(kAlertTexts),
                                "That may not have been the best move...."));
}

BlunderAlertDialog::~BlunderAlertDialog() {
  Finish();
}

GameRecord* BlunderAlertDialog::Game() const {
  return GameByGuid(guid_);
}

void BlunderAlertDialog::EnableAnswers(bool enable) {
  why_->setEnabled(enable);
  disagree_->setEnabled(enable);
  takeBack_->setEnabled(enable);
}

void BlunderAlertDialog::ShowExplanationText(const std::string& text) {
  if (hasScript_ || text.empty()) return;
  // The explanation ends with a diagram in a chess font's codes: shown as figurines.
  text_->setPlainText(QString::fromStdString(DiagramRowsAsFigurines(text)));
  textShown_ = true;
}

void BlunderAlertDialog::SetExplanation(const std::string& script) {
  if (hasScript_ || script.empty()) return;
  script_ = script;
  hasScript_ = true;
  EnableAnswers(true);
  why_->setText(TableText(kPlayText, "Play"));
  analysing_ = false;
}

void BlunderAlertDialog::Why() {
  GameRecord* game = Game();
  if (game == nullptr) return;
  if (!hasScript_) {
    text_->setPlainText(TableText(kAnalyzingText, "Analyzing") + "....");
    EnableAnswers(false);
    analysing_ = true;
    textShown_ = false;
    if (StartBlunderExplanation(game, kExplanationSeconds, static_cast<QObject*>(this)) == 0) {
      // A refusal may still have restarted the engines: their reply waits.
      SetEngineAnswerPause(true);
      analysing_ = false;
      EnableAnswers(true);
      text_->setPlainText(kExplanationNotStartedText);
      return;
    }
    // The mentor is stepped through the answer queue, so it runs again for
    // the explanation; the explanation stops the player engines, and its end
    // holds their answers again.
    SetEngineAnswerPause(false);
    return;
  }
  const QString caption = why_->text().left(kCaptionChars);
  const QString stop = TableText(kStopText, "Stop");
  if (caption.compare(stop, Qt::CaseInsensitive) != 0) {
    why_->setText(stop);
    why_->setEnabled(false);
    QPointer<BlunderAlertDialog> self(this);
    VoiceRequest* request = PlayVoiceWithCallback(
        kMentorVoiceSlot, script_,
        [self](int event, void*) {
          if (self) self->OnVoiceEvent(event);
        },
        this);
    if (request == nullptr && self) {
      // Nothing to be heard (voices switched off, or no clip): back to Play.
      why_->setText(TableText(kPlayText, "Play"));
      why_->setEnabled(true);
    }
  } else {
    StopVoice();
    why_->setText(TableText(kPlayText, "Play"));
    why_->setEnabled(true);
  }
}

void BlunderAlertDialog::OnVoiceEvent(int event) {
  if (finished_ || Game() == nullptr) return;
  BoardView* view = CurrentBoardView();
  if (event == 0) {
    why_->setEnabled(true);
    if (view != nullptr && view->EventHandler() != BlockRightClick) {
      SpeechKept() = {view->EventHandler(), view->EventHandlerData(), true};
      view->SetEventHandler(BlockRightClick, 0);
    }
  } else if (event == 1) {
    why_->setEnabled(true);
    why_->setText(TableText(kPlayText, "Play"));
    if (view != nullptr && SpeechKept().kept && view->EventHandler() == BlockRightClick)
      view->SetEventHandler(SpeechKept().handler, 0);
    SpeechKept() = KeptHandler{};
  }
}

void BlunderAlertDialog::TakeBack() {
  GameRecord* game = Game();
  if (game == nullptr) return;
  if (ActiveVoice() != nullptr) StopVoice();
  // Taking the move back sets the engines up again from the main line, which
  // also makes the reply they may have sent stale. The board takes part in
  // the take-back's redraw only while the block is lifted.
  LockBoardInput(nullptr, false);
  TakeBackMove(game);
  ResumeClock(*game);
  LockBoardInput(nullptr, true);
  close();
}

void BlunderAlertDialog::AnalysisEnded(int code) {
  if (!analysing_ && hasScript_) return;
  analysing_ = false;
  // The analysis's end started the engines again: their reply still waits.
  SetEngineAnswerPause(true);
  if (hasScript_) return;
  EnableAnswers(true);
  if (code == kAnalysisDone) {
    if (!textShown_) text_->setPlainText(kNoExplanationText);
  } else {
    text_->setPlainText(kExplanationFailedText);
  }
}

bool BlunderAlertDialog::event(QEvent* event) {
  if (event->type() == AppMessageEvent::EventType()) {
    auto* message = static_cast<AppMessageEvent*>(event);
    if (message->id() == WM_QV_ANALYSISPROGRESS) {
      const int code = static_cast<int>(message->wParam());
      if (code == kAnalysisDone || code == kAnalysisFailed || code == kAnalysisCancelled)
        AnalysisEnded(code);
      message->setResult(1);
      return true;
    }
  }
  return QDialog::event(event);
}

// QDialog's own close would reject, which closes again: the window ends here.
void BlunderAlertDialog::closeEvent(QCloseEvent* event) {
  Finish();
  event->accept();
}

void BlunderAlertDialog::reject() {
  close();
}

void BlunderAlertDialog::Finish() {
  if (finished_) return;
  StopVoice();
  why_->setEnabled(true);
  finished_ = true;
  if (analysing_) {
    analysing_ = false;
    // The game goes back to its last ply and its engines start again.
    if (GameRecord* game = Game()) FinishBlunderExplanation(game);
  }
  // A speech block still on goes with the lock.
  SpeechKept() = KeptHandler{};
  LockBoardInput(nullptr, false);
  if (modal_) SetModalState(1);
  modal_ = false;
  script_.clear();
  hasScript_ = false;
  if (Alert() == this) Alert() = nullptr;
  // The reply held since the alert opened is played now.
  SetEngineAnswerPause(false);
}

BlunderAlertDialog* ShowBlunderAlert(GameRecord* game) {
  if (BlunderAlertDialog* open = Alert().data()) {
    open->close();
    Alert() = nullptr;
    // Its end let the answers go; the new alert holds them again.
    SetEngineAnswerPause(true);
  }
  QWidget* owner = TheMainFrame();
  auto* alert = new BlunderAlertDialog(game, owner);
  Alert() = alert;
  alert->adjustSize();
  CenterWindow(alert, owner);
  alert->show();
  alert->raise();
  return alert;
}

BlunderAlertDialog* CurrentBlunderAlert() {
  return Alert().data();
}

void ShowBlunderExplanationText(void* dialog, const std::string& text) {
  OnMainThread([dialog, text] {
    if (BlunderAlertDialog* alert = LiveAlert(dialog)) alert->ShowExplanationText(text);
  });
}

void SetBlunderExplanation(void* dialog, const std::string& script) {
  OnMainThread([dialog, script] {
    if (BlunderAlertDialog* alert = LiveAlert(dialog)) alert->SetExplanation(script);
  });
}

void StopAlertVoice() {
  StopVoice();
}

}  // namespace qv
