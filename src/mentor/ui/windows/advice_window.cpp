#include "mentor/ui/windows/advice_window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <algorithm>

#include "app/app_state.h"
#include "app/common_utils.h"
#include "app/window_table.h"
#include "board/panels/panel_hooks.h"
#include "chess/notation.h"
#include "game/engine/mentor_tasks.h"
#include "game/game_cursor.h"
#include "game/game_flags.h"
#include "game/game_record.h"
#include "game/game_services.h"
#include "game/ui/game_commands.h"
#include "gui/data/text_tables.h"
#include "platform/gui_thread.h"
#include "platform/qt/app_event.h"
#include "platform/text_encoding.h"
#include "shell/game/printing.h"
#include "shell/play_rooms.h"
#include "shell/room_commands.h"
#include "shell/room_menus.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

QPointer<AdviceWindow> gAdvice;

// The mentor's own clips.
constexpr int kMentorVoiceSlot = 6;
constexpr std::uint32_t kMemoBoardLeave = 0x8119;
constexpr std::uint32_t kMemoBoardButton = 0x811A;
// A printed line breaks at the next blank once it is longer than this.
constexpr std::size_t kPrintBreak = 66;
// The printer's width in characters (that of the rule): a run without
// blanks is broken here.
constexpr std::size_t kPrintWidth = 97;
constexpr const char* kPrintGap = "\n.n L\n";
constexpr const char* kThinkingFallback = "Waiting for the mentor's advice...";
constexpr const char* kHeadingFallback = "The Mentor's Advice";

QString Q(const std::string& s) {
  return QString::fromStdString(FigurineTextUtf8(s));
}

std::string WithoutBraces(const std::string& text) {
  std::string out;
  CopyWithoutBraceCommands(text, out);
  return out;
}

// A message-table text, or the program's wording when the table lacks it.
std::string TableText(int id, const char* fallback) {
  std::string text = GetTableText(id, 0, 0);
  return text.empty() ? std::string(fallback) : text;
}

// The game the window works on: the current game, or the game a memo-board
// copy stands for.
GameRecord* AdviceGame() {
  GameRecord* game = CurrentGame();
  if (game != nullptr && game->isMemoCopy != 0 && game->linkedGame != nullptr)
    return game->linkedGame;
  return game;
}

std::string Remark(GameRecord* game) {
  const char* remark = CurrentMoveRemark(game);
  return remark != nullptr ? std::string(remark) : std::string();
}

bool AdviceRunning(const GameRecord* game) {
  return (game->mentorTasks & (kTaskAdvice | kTaskAdviceOther)) != 0;
}

bool HumanToMove(GameRecord* game) {
  const EngineSlot* slot = SideToMoveSlot(game);
  return slot != nullptr && slot->kind == kHumanPlayer;
}

void MemoBoard(std::uint32_t message, std::uintptr_t wParam) {
  SendToWindowSlot(kMemoBoardSlot, message, wParam, 0);
}

AdviceWindowHooks DefaultHooks() {
  AdviceWindowHooks hooks;
  hooks.requestAdvice = [](GameRecord* game, int seconds) {
    return RequestAdvice(game, seconds, false);
  };
  hooks.dropAdvice = [](GameRecord* game) {
    if ((game->mentorTasks & kTaskAdvice) != 0) EndMentorTask(game, kTaskAdvice);
  };
  hooks.speak = [](const std::string& script, VoiceCallback callback) -> VoiceRequest* {
    if (!callback) return PlayVoice(kMentorVoiceSlot, script);
    return PlayVoiceWithCallback(kMentorVoiceSlot, script, std::move(callback), nullptr);
  };
  hooks.pauseVoice = [](VoiceRequest* request) { PauseVoice(request); };
  hooks.resumeVoice = [](VoiceRequest* request) { ResumeVoice(request); };
  hooks.stopVoice = [](VoiceRequest* request) {
    if (IsLiveVoiceRequest(request)) RequestVoiceStop(request);
  };
  return hooks;
}

}  // namespace

AdviceWindowHooks& TheAdviceWindowHooks() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static AdviceWindowHooks hooks = DefaultHooks();
  return hooks;
}

// --- printing ---

std::vector<std::string> AdvicePrintLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    line += text[i];
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    const bool full = line.size() >= kPrintWidth && next != '\0';
    if ((line.size() > kPrintBreak && next == ' ') || next == '\n' || full) {
      lines.push_back(std::move(line));
      line.clear();
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

void PrintAdviceText(const std::string& remark) {
  const std::string text = WithoutBraces(remark);
  if (text.empty() || PrintLine("START") != 1) return;
  const std::string rule(kPrintWidth, '-');
  for (const std::string& line :
       {rule, std::string(kPrintGap), WithoutBraces(TableText(13, kHeadingFallback)),
        std::string(kPrintGap), rule, std::string(kPrintGap) + ".n L\n"})
    PrintLine(line);
  for (const std::string& line : AdvicePrintLines(text))
    PrintLine(line);
  for (const std::string& line : {std::string(kPrintGap), rule, std::string(kPrintGap)})
    PrintLine(line);
  PrintLine("DONE");
}

// --- the window ---

AdviceWindow::AdviceWindow(QWidget* parent) : QWidget(parent, Qt::Tool) {
  setWindowTitle("Natural Language Advice");
  edit_ = new QPlainTextEdit(this);
  edit_->setReadOnly(true);
  secondsLabel_ = new QLabel("Seconds to think:", this);
  seconds_ = new QSpinBox(this);
  seconds_->setRange(1, 999);
  seconds_->setValue(10);
  auto button = [this](const char* text, void (AdviceWindow::*command)()) {
    auto* b = new QPushButton(text, this);
    connect(b, &QPushButton::clicked, this, command);
    return b;
  };
  think_ = button("Think", &AdviceWindow::Think);
  play_ = button("Play", &AdviceWindow::Play);
  pause_ = button("Pause", &AdviceWindow::Pause);
  stop_ = button("Stop", &AdviceWindow::Stop);
  print_ = button("Print", &AdviceWindow::Print);
  const QSize thinkSize = think_->sizeHint();
  setMinimumSize(thinkSize.width() + 124, thinkSize.height() * 8 + 54);
  setMaximumSize(1000, 800);
  resize(std::max(420, minimumWidth()), std::max(260, minimumHeight()));
  Refresh();
  gameEvents_ = SubscribeSlotWindow(kAdviceSlot, this,
                                    [this](GameRecord*, GameEvent event) { OnGameEvent(event); });
}

AdviceWindow::~AdviceWindow() {
  StopSpeaking();
  // Taken down with the main frame: the slot lets go of it.
  if (WindowBySlot(kAdviceSlot) == this) {
    WindowLayoutCommand(kLayoutForgetWindow, kAdviceSlot, 0);
    UncheckMenuCommand(WindowBySlot(kMainFrameSlot), kCommandAdvice);
  }
}

void AdviceWindow::StopSpeaking() {
  if (voice_ == nullptr) return;
  VoiceRequest* voice = voice_;
  voice_ = nullptr;
  TheAdviceWindowHooks().stopVoice(voice);
}

void AdviceWindow::SetButtons(bool think, bool play, bool pause, bool stop, bool print) {
  think_->setEnabled(think);
  play_->setEnabled(play);
  pause_->setEnabled(pause);
  stop_->setEnabled(stop);
  print_->setEnabled(print);
}

bool AdviceWindow::ThinkAllowed(GameRecord* game) const {
  if (game == nullptr) return false;
  Board88 board = game->board;
  MoveList moves;
  GenerateLegalMoves(board, moves, game->sideToMove);
  return moves.count > 0;
}

std::string AdviceWindow::Text() const {
  return edit_->toPlainText().toStdString();
}

int AdviceWindow::Seconds() const {
  return seconds_->value();
}

void AdviceWindow::SetSeconds(int seconds) {
  seconds_->setValue(seconds);
}

void AdviceWindow::Refresh() {
  SetButtons(false, false, false, false, false);
  GameRecord* game = AdviceGame();
  if (game == nullptr) return;
  const bool thinking = AdviceRunning(game);
  const std::string remark = Remark(game);
  const std::string text = WithoutBraces(thinking ? TableText(15, kThinkingFallback) : remark);
  // The advice is for the player at the board: with the engine or a remote
  // player to move there is nothing to show.
  if (!HumanToMove(game)) {
    edit_->clear();
    return;
  }
  edit_->setPlainText(Q(text));
  if (thinking) return;
  const bool hasRemark = !remark.empty();
  SetButtons(ThinkAllowed(game), hasRemark, false, false, hasRemark);
}

void AdviceWindow::Think() {
  GameRecord* game = AdviceGame();
  if (game == nullptr) return;
  // A book position is answered at once, without the engine.
  if (Remark(game).empty() && CommentOpening(game) != 0) {
    PostAppMessage(this, WM_QV_ADVICESTATE, kAdviceWritten, 0);
    return;
  }
  if (TheAdviceWindowHooks().requestAdvice(game, Seconds()) == 0) return;
  const std::string waiting = TableText(15, kThinkingFallback);
  edit_->setPlainText(Q(WithoutBraces(waiting)));
  if (NlaVoiceOn() != 0) {
    std::string spoken;
    if (CopyBraceCommands(waiting, spoken)) TheAdviceWindowHooks().speak(spoken, {});
  }
  SetButtons(false, false, false, false, false);
}

void AdviceWindow::OnAdviceState(int state) {
  Refresh();
  if (state == static_cast<int>(kAdviceWritten) && NlaVoiceOn() != 0) Play();
}

void AdviceWindow::Play() {
  // The memo board gives the game back while the advice is spoken.
  MemoBoard(kMemoBoardLeave, 0);
  if (voice_ != nullptr) {
    TheAdviceWindowHooks().resumeVoice(voice_);
    SetButtons(false, false, true, true, false);
    return;
  }
  GameRecord* game = AdviceGame();
  if (game == nullptr || !HumanToMove(game)) return;
  const std::string remark = Remark(game);
  if (remark.empty()) {
    SetButtons(ThinkAllowed(game), false, false, false, false);
    return;
  }
  std::string script;
  CopyBraceCommands(remark, script);
  QPointer<AdviceWindow> self(this);
  voice_ = TheAdviceWindowHooks().speak(script, [self](int event, void*) {
    if (self) self->OnVoiceEvent(event);
  });
  if (voice_ != nullptr) {
    think_->setEnabled(false);
    play_->setEnabled(false);
    print_->setEnabled(false);
  } else {
    SetButtons(ThinkAllowed(game), true, false, false, true);
  }
}

void AdviceWindow::OnVoiceEvent(int event) {
  if (event == 0) {
    SetButtons(false, false, true, true, false);
  } else if (event == 1) {
    SetButtons(ThinkAllowed(AdviceGame()), true, false, false, true);
    MemoBoard(kMemoBoardButton, 1);
    voice_ = nullptr;
  }
}

void AdviceWindow::Pause() {
  if (voice_ != nullptr) TheAdviceWindowHooks().pauseVoice(voice_);
  SetButtons(false, true, false, false, false);
}

void AdviceWindow::Stop() {
  MemoBoard(kMemoBoardButton, 1);
  StopSpeaking();
  SetButtons(ThinkAllowed(AdviceGame()), true, false, false, true);
}

void AdviceWindow::Print() {
  if (GameRecord* game = AdviceGame()) PrintAdviceText(Remark(game));
}

void AdviceWindow::OnGameEvent(GameEvent code) {
  if (code == kEventJumpBegins) {
    jumping_ = true;
    return;
  }
  if (code == kEventJumpEnded) jumping_ = false;
  switch (code) {
    case kEventGameReplaced:
    case kEventMovePlayed:
    case kEventUserMovePlayed:
    case kEventMoveTakenBack:
    case kEventMoveForward:
    case kEventJumpEnded:
      break;
    default:
      return;
  }
  GameRecord* game = AdviceGame();
  if (game == nullptr || jumping_ || (game->flags & kPlainGame) == 0) return;
  if (stop_->isEnabled()) StopSpeaking();
  // An answer for the position left behind is no longer wanted.
  if (AdviceRunning(game)) TheAdviceWindowHooks().dropAdvice(game);
  Refresh();
}

void AdviceWindow::LayOut() {
  const int labelWidth = secondsLabel_->sizeHint().width();
  const int rowHeight = think_->sizeHint().height();
  const int right = width() - labelWidth - 16;
  edit_->setGeometry(8, 6, std::max(10, right - 8), std::max(10, height() - 12));
  const int x = right + 8;
  int y = 6;
  secondsLabel_->setGeometry(x, y, labelWidth, secondsLabel_->sizeHint().height());
  y += secondsLabel_->sizeHint().height() + 6;
  seconds_->setGeometry(x, y, labelWidth, seconds_->sizeHint().height());
  y += seconds_->sizeHint().height() + 6;
  think_->setGeometry(x, y, labelWidth, rowHeight);
  // One empty row between asking and listening.
  y += 2 * (rowHeight + 6);
  for (QPushButton* b : {play_, stop_, pause_, print_}) {
    b->setGeometry(x, y, labelWidth, rowHeight);
    y += rowHeight + 6;
  }
}

void AdviceWindow::resizeEvent(QResizeEvent*) {
  LayOut();
  if (isVisible()) StoreToolWindowPlace(kAdviceSlot, this, true);
}

void AdviceWindow::moveEvent(QMoveEvent*) {
  if (isVisible()) StoreToolWindowPlace(kAdviceSlot, this, false);
}

void AdviceWindow::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(e);
}

void AdviceWindow::closeEvent(QCloseEvent* e) {
  // The close box and Escape end the window, as the menu command does.
  e->ignore();
  ToggleAdviceWindow();
}

bool AdviceWindow::event(QEvent* e) {
  if (e->type() == AppMessageEvent::EventType()) {
    auto* m = static_cast<AppMessageEvent*>(e);
    switch (m->id()) {
      case WM_QV_ADVICESTATE:
        OnAdviceState(static_cast<int>(m->wParam()));
        m->setResult(0);
        return true;
      case kToolWindowCommand:
        // Command 4 is the Stop button's: quick start silences the window so.
        if (m->wParam() == 4) Stop();
        m->setResult(0);
        return true;
      case WM_QV_LAYOUT:
        // The window has one form; a stored compact state is only kept.
        if (m->lParam() == 0)
          WindowLayoutCommand(kLayoutWriteValue, kAdviceSlot, static_cast<int>(m->wParam()));
        m->setResult(0);
        return true;
      default:
        break;
    }
  }
  return QWidget::event(e);
}

// --- the program's one window ---

AdviceWindow* TheAdviceWindow() {
  return gAdvice.data();
}

void ToggleAdviceWindow() {
  if (AdviceWindow* window = gAdvice.data()) {
    gAdvice = nullptr;
    window->StopSpeaking();
    // Closed by the player: the layout keeps it closed.
    ShowWindowSlot(kAdviceSlot, kShowHide);
    WindowLayoutCommand(kLayoutForgetWindow, kAdviceSlot, 0);
    UncheckMenuCommand(WindowBySlot(kMainFrameSlot), kCommandAdvice);
    // The close box and Escape come here from the window's own event.
    window->deleteLater();
    return;
  }
  QWidget* main = WindowBySlot(kMainFrameSlot);
  auto* window = new AdviceWindow(main);
  gAdvice = window;
  RegisterWindow(kAdviceSlot, window);
  CheckMenuCommand(main, kCommandAdvice);
  MessageRect place;
  WindowLayoutCommand(kLayoutReadRect, kAdviceSlot, &place);
  if (place.right > place.left && place.bottom > place.top)
    window->setGeometry(place.left, place.top, place.right - place.left, place.bottom - place.top);
  ShowWindowSlot(kAdviceSlot, kShowShow);
  window->show();
  GameRecord* game = AdviceGame();
  if (game == nullptr || AdviceRunning(game)) return;
  // A book position shows (and says) its comment at once.
  if (CommentOpening(game) != 0) PostAppMessage(window, WM_QV_ADVICESTATE, kAdviceWritten, 0);
  int compact = 0;
  WindowLayoutCommand(kLayoutReadValue, kAdviceSlot, &compact);
  if (compact != 0) SendAppMessage(window, WM_QV_LAYOUT, 0, 0);
}

void StopAdviceVoice() {
  if (AdviceWindow* window = gAdvice.data()) window->Stop();
}

void InstallAdviceWindow() {
  const auto toggle = [](GameRecord*) { ToggleAdviceWindow(); };
  TheRoomCommandServices().toggleAdviceWindow = toggle;
  ThePlayRoomServices().toggleAdviceWindow = toggle;
  TheGameCommandServices().toggleAdvice = toggle;
}

}  // namespace qv
