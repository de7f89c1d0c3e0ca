#include "mentor/ui/windows/annotation_window.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>
#include <mutex>

#include "app/app_state.h"
#include "app/text_table.h"
#include "app/window_table.h"
#include "board/panels/game_status_window.h"
#include "board/panels/memo_board_window.h"
#include "board/panels/panel_hooks.h"
#include "chess/move_tree.h"
#include "chess/notation.h"
#include "game/engine/mentor_services.h"
#include "game/game_cursor.h"
#include "game/game_events.h"
#include "game/game_record.h"
#include "game/game_services.h"
#include "platform/app_messages.h"
#include "platform/profile_ini.h"
#include "platform/qt/app_event.h"
#include "shell/room_menus.h"
#include "shell/sound/voice_requests.h"
#include "shell/startup.h"
#include "shell/window_slots.h"

namespace qv {

namespace {

AnnotationWindow* gWindow = nullptr;

constexpr int kVoiceSlot = 6;  // the mentor's voice archive
constexpr int kAnalysisText = 1016;
constexpr int kAutoAnnotationText = 1015;

// Comments keep CR LF line ends; the edit boxes show plain line feeds.
QString ToEditText(const std::string& text) {
  QString q = QString::fromStdString(text);
  q.replace("\r\n", "\n");
  return q;
}

std::string FromEditText(const QString& text) {
  QString q = text;
  q.replace("\r\n", "\n");
  q.replace('\n', "\r\n");
  return q.toStdString();
}

std::string CommentOf(GameRecord* game, int which) {
  if (MoveRecord* move = CurrentMove(game)) {
    const char* text = GameMoveComment(game, move, which);
    return text != nullptr ? text : "";
  }
  const std::optional<std::string>& start = game->header.StartComment(which);
  return start ? *start : "";
}

bool SlotShown() {
  if (GamePanelHooks().slotShown) return GamePanelHooks().slotShown(kAnnotationSlot);
  return IsWindowSlotShown(kAnnotationSlot);
}

void BroadcastAnnotationChanged(GameRecord* game) {
  PublishGameEvent(game, kEventAnnotationsChanged);
}

void MemoBoardButton(bool enable) {
  SendToWindowSlot(kMemoBoardSlot, WM_QV_MEMOENABLE, enable ? 1 : 0, 0);
}

void StopOwnVoice(VoiceRequest* request) {
  if (request != nullptr && IsLiveVoiceRequest(request)) StopVoice();
}

// A request that outlives its owner calls nobody.
void ForgetOwner(VoiceRequest* request) {
  if (request != nullptr && IsLiveVoiceRequest(request)) {
    request->callback = nullptr;
    RequestVoiceStop(request);
  }
}

void AppendStartComment(GameRecord* game, int which, const std::string& text) {
  const std::optional<std::string>& old = game->header.StartComment(which);
  game->header.SetStartComment(which, old && !old->empty() ? *old + "\r\n" + text : text);
}

QPushButton* MakeButton(const char* text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setAutoDefault(false);
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

}  // namespace

// --- the window ---

AnnotationWindow::AnnotationWindow(QWidget* parent) : QWidget(parent, Qt::Tool) {
  setWindowTitle("Annotation");
  splitter_ = new QSplitter(Qt::Vertical, this);
  splitter_->setChildrenCollapsible(false);

  upperFrame_ = new QGroupBox("Analysis and Auto Annotation", splitter_);
  upperEdit_ = new QPlainTextEdit(upperFrame_);
  upperEdit_->setReadOnly(true);
  play_ = MakeButton("Play", upperFrame_);
  pause_ = MakeButton("Pause", upperFrame_);
  stop_ = MakeButton("Stop", upperFrame_);
  ivaButton_ = MakeButton("IVA", upperFrame_);
  auto* upperButtons = new QVBoxLayout;
  for (QPushButton* b : {play_, pause_, stop_, ivaButton_})
    upperButtons->addWidget(b);
  upperButtons->addStretch();
  auto* upper = new QHBoxLayout(upperFrame_);
  upper->addWidget(upperEdit_, 1);
  upper->addLayout(upperButtons);

  lowerFrame_ = new QGroupBox("Player annotation", splitter_);
  playerEdit_ = new QPlainTextEdit(lowerFrame_);
  save_ = MakeButton("Save", lowerFrame_);
  undo_ = MakeButton("Undo", lowerFrame_);
  auto* lowerButtons = new QVBoxLayout;
  lowerButtons->addWidget(save_);
  lowerButtons->addWidget(undo_);
  lowerButtons->addStretch();
  auto* lower = new QHBoxLayout(lowerFrame_);
  lower->addWidget(playerEdit_, 1);
  lower->addLayout(lowerButtons);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(splitter_);

  // The panes' smallest heights follow the buttons: three in the upper one,
  // two in the lower one.
  const int h = play_->sizeHint().height();
  upperFrame_->setMinimumHeight(3 * h + 24);
  lowerFrame_->setMinimumHeight(2 * h + 18);
  splitter_->setStretchFactor(0, 3);
  splitter_->setStretchFactor(1, 2);
  setMinimumWidth(380);
  setMaximumSize(1000, 800);
  resize(420, 360);

  ivaButton_->setVisible(GetProfileInt(UserIniPath(), "debug", "show_embedded_commands", 0) != 0);
  play_->setEnabled(false);
  pause_->setEnabled(false);
  stop_->setEnabled(false);
  save_->setEnabled(false);
  undo_->setEnabled(false);

  connect(play_, &QPushButton::clicked, this, &AnnotationWindow::Play);
  connect(pause_, &QPushButton::clicked, this, &AnnotationWindow::Pause);
  connect(stop_, &QPushButton::clicked, this, &AnnotationWindow::Stop);
  connect(ivaButton_, &QPushButton::clicked, this, &AnnotationWindow::OpenIvaPane);
  connect(save_, &QPushButton::clicked, this, &AnnotationWindow::Save);
  connect(undo_, &QPushButton::clicked, this, &AnnotationWindow::Undo);
  connect(playerEdit_, &QPlainTextEdit::textChanged, this, [this] {
    if (settingText_ || readOnly_) return;
    save_->setEnabled(true);
    undo_->setEnabled(true);
  });
  gameEvents_ =
      SubscribeSlotWindow(kAnnotationSlot, this,
                          [this](GameRecord* game, GameEvent event) { OnGameEvent(event, game); });
}

AnnotationWindow::~AnnotationWindow() {
  ForgetOwner(voice_);
  delete iva_;
  if (gWindow == this) gWindow = nullptr;
}

void AnnotationWindow::SetPaneText(int which, const std::string& text) {
  switch (which) {
    case 0:
      savedText_ = text;
      settingText_ = true;
      playerEdit_->setPlainText(ToEditText(text));
      settingText_ = false;
      save_->setEnabled(false);
      undo_->setEnabled(false);
      break;
    case 1:
      comment1_ = text;
      ComposeUpperText();
      break;
    case 2:
      comment2_ = text;
      ComposeUpperText();
      break;
    case 3: {
      const bool speakable = text.find('{') != std::string::npos;
      // A script being spoken keeps its buttons until it ends.
      if (voice_ == nullptr) play_->setEnabled(speakable);
      if (iva_ != nullptr) iva_->SetScript(text);
      break;
    }
    default:
      break;
  }
}

void AnnotationWindow::ComposeUpperText() {
  std::string text;
  if (!comment2_.empty()) text += LoadText(kAnalysisText) + ":\r\n\r\n" + comment2_ + "\r\n\r\n";
  if (!comment1_.empty()) text += LoadText(kAutoAnnotationText) + ":\r\n\r\n" + comment1_;
  // The annotator's diagrams are in a chess font's codes; the pane shows them as figurines.
  upperEdit_->setPlainText(ToEditText(DiagramRowsAsFigurines(text)));
}

std::string AnnotationWindow::UpperText() const {
  return FromEditText(upperEdit_->toPlainText());
}

std::string AnnotationWindow::PlayerText() const {
  return FromEditText(playerEdit_->toPlainText());
}

void AnnotationWindow::ClearPanes() {
  for (int which = 0; which < 5; ++which)
    SetPaneText(which, "");
}

void AnnotationWindow::OnGameEvent(GameEvent code, GameRecord* game) {
  GameRecord* current = CurrentGame();
  if (game != nullptr && game != current) return;  // another game's news
  if (code == kEventJumpBegins) {
    // The panes stay empty until the jump has ended.
    jumpInProgress_ = true;
    ClearPanes();
    return;
  }
  if (code == kEventJumpEnded) jumpInProgress_ = false;
  // Another game or position: the old move's annotation is not spoken on.
  if (code == kEventGameReplaced && voice_ != nullptr) Stop();
  switch (code) {
    case kEventGameReplaced:
    case kEventMovePlayed:
    case kEventUserMovePlayed:
    case kEventMoveTakenBack:
    case kEventMoveForward:
    case kEventJumpEnded:
    case kEventAnnotationsChanged:
      ShowMove(code, current);
      break;
    default:
      break;
  }
}

void AnnotationWindow::ShowMove(GameEvent code, GameRecord* game) {
  if (game == nullptr || game->tree == nullptr || jumpInProgress_) return;
  for (int which = 0; which < 5; ++which)
    SetPaneText(which, CommentOf(game, which));
  if (CurrentMove(game) == nullptr) return;
  // Stepping through an annotated game, its spoken annotation starts by itself.
  const AppSettings* settings = TheAppSettings();
  const bool stepped =
      code == kEventMoveTakenBack || code == kEventMoveForward || code == kEventJumpEnded;
  if (stepped && !comment1_.empty() && settings != nullptr && settings->ivaVoice != 0 &&
      SlotShown())
    Play();
}

void AnnotationWindow::Play() {
  GameRecord* game = CurrentGame();
  MoveRecord* move = game != nullptr ? CurrentMove(game) : nullptr;
  if (move == nullptr) return;
  if (voice_ != nullptr && IsLiveVoiceRequest(voice_) && (VoiceState(voice_) & kVoicePaused)) {
    play_->setEnabled(false);
    stop_->setEnabled(true);
    pause_->setEnabled(true);
    ResumeVoice(voice_);
  } else {
    const char* script = GameMoveComment(game, move, kCommentHidden);
    if (script == nullptr || *script == '\0') return;
    VoiceRequest* request = PlayVoiceWithCallback(
        kVoiceSlot, script,
        [](int event, void* data) { static_cast<AnnotationWindow*>(data)->OnVoiceEvent(event); },
        this);
    if (request != nullptr) {
      // Until the voice starts, no button may act on it.
      play_->setEnabled(false);
      stop_->setEnabled(false);
      pause_->setEnabled(false);
      PauseAutoReplay(WindowBySlot(kGameStatusSlot));
      voice_ = request;
    }
  }
  SendToWindowSlot(kMemoBoardSlot, WM_QV_MEMOLEAVE, 0, 0);
}

void AnnotationWindow::OnVoiceEvent(int event) {
  if (event == 0) {
    stop_->setEnabled(true);
    pause_->setEnabled(true);
    play_->setEnabled(false);
  } else if (event == 1) {
    play_->setEnabled(true);
    stop_->setEnabled(false);
    pause_->setEnabled(false);
    voice_ = nullptr;
    // An auto replay of the game waits for each spoken annotation.
    ResumeAutoReplay(WindowBySlot(kGameStatusSlot));
    MemoBoardButton(true);
  }
}

void AnnotationWindow::Pause() {
  if (voice_ == nullptr || !IsLiveVoiceRequest(voice_)) return;
  PauseVoice(voice_);
  stop_->setEnabled(false);
  pause_->setEnabled(false);
  play_->setEnabled(true);
}

void AnnotationWindow::Stop() {
  if (voice_ != nullptr && IsLiveVoiceRequest(voice_)) {
    StopVoice();
    StopAutoReplay(WindowBySlot(kGameStatusSlot));
    stop_->setEnabled(false);
    pause_->setEnabled(false);
    play_->setEnabled(true);
  }
  MemoBoardButton(true);
}

void AnnotationWindow::Save() {
  savedText_ = PlayerText();
  ReplaceCurrentComment(savedText_, kCommentPlayer);
  save_->setEnabled(false);
  undo_->setEnabled(false);
}

void AnnotationWindow::Undo() {
  settingText_ = true;
  playerEdit_->setPlainText(ToEditText(savedText_));
  settingText_ = false;
  save_->setEnabled(false);
  undo_->setEnabled(false);
}

void AnnotationWindow::OpenIvaPane() {
  if (iva_ != nullptr) return;
  auto* pane = new IvaPane(this, WindowBySlot(kMainFrameSlot));
  iva_ = pane;
  if (GameRecord* game = CurrentGame()) pane->SetScript(CommentOf(game, kCommentHidden));
  pane->show();
}

void AnnotationWindow::SetReadOnly(bool on) {
  readOnly_ = on;
  if (on) {
    save_->setEnabled(false);
    undo_->setEnabled(false);
  }
  playerEdit_->setReadOnly(on);
}

void AnnotationWindow::SetEnginePaneShown(bool shown) {
  upperFrame_->setVisible(shown);
}

void AnnotationWindow::SetButtonsHidden(bool hide) {
  save_->setVisible(!hide);
  undo_->setVisible(!hide);
  lowerFrame_->setFlat(hide);
  lowerFrame_->setTitle(hide ? QString() : QString("Player annotation"));
}

void AnnotationWindow::EnableEdits(bool enable) {
  upperEdit_->setEnabled(enable);
  playerEdit_->setEnabled(enable);
}

void AnnotationWindow::OnShown(bool shown) {
  StopOwnVoice(voice_);
  if (!shown) {
    // Unsaved edits are dropped with the IVA pane.
    delete iva_;
    iva_ = nullptr;
    Undo();
  }
  MemoBoardButton(!shown);
}

bool AnnotationWindow::event(QEvent* e) {
  if (e->type() == AppMessageEvent::EventType()) {
    auto* m = static_cast<AppMessageEvent*>(e);
    switch (m->id()) {
      case kToolWindowCommand:
        // Command 4 is the Stop button's: quick start silences the window so.
        if (m->wParam() == 4) Stop();
        m->setResult(0);
        return true;
      case WM_QV_LAYOUT:
        if (m->lParam() == 0) {
          const bool compact = m->wParam() != 0;
          WindowLayoutCommand(kLayoutWriteValue, kAnnotationSlot, compact ? 1 : 0);
          EnableEdits(!compact);
          if (!compact) upperEdit_->setFocus();
        } else if (m->lParam() == 2) {
          EnableEdits(true);
        }
        m->setResult(0);
        return true;
      default:
        break;
    }
  }
  if (e->type() == QEvent::Show || e->type() == QEvent::Hide) {
    const bool r = QWidget::event(e);
    OnShown(e->type() == QEvent::Show);
    return r;
  }
  return QWidget::event(e);
}

void AnnotationWindow::keyPressEvent(QKeyEvent* e) {
  if (!ForwardTypedKey(e)) QWidget::keyPressEvent(e);
}

void AnnotationWindow::closeEvent(QCloseEvent* e) {
  // Closing hides the window, and the Windows menu shows it hidden.
  e->ignore();
  HideClosedToolWindow(this, kAnnotationSlot, kCommandAnnotation);
}

void AnnotationWindow::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  StoreToolWindowPlace(kAnnotationSlot, this, true);
}

void AnnotationWindow::moveEvent(QMoveEvent* e) {
  QWidget::moveEvent(e);
  StoreToolWindowPlace(kAnnotationSlot, this, false);
}

// --- the IVA pane ---

IvaPane::IvaPane(AnnotationWindow* owner, QWidget* parent)
    : QWidget(parent, Qt::Tool), owner_(owner) {
  setWindowTitle("IVA");
  editor_ = new QPlainTextEdit(this);
  editor_->setReadOnly(true);
  edit_ = MakeButton("Edit", this);
  ok_ = MakeButton("OK", this);
  cancel_ = MakeButton("Cancel", this);
  play_ = MakeButton("Play", this);
  stop_ = MakeButton("Stop", this);
  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : {edit_, ok_, cancel_, play_, stop_})
    buttons->addWidget(b);
  buttons->addStretch();
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(editor_, 1);
  layout->addLayout(buttons);
  ok_->setEnabled(false);
  cancel_->setEnabled(false);
  stop_->setEnabled(false);
  play_->setEnabled(false);
  resize(420, 240);
  connect(edit_, &QPushButton::clicked, this, &IvaPane::Edit);
  connect(ok_, &QPushButton::clicked, this, &IvaPane::Ok);
  connect(cancel_, &QPushButton::clicked, this, &IvaPane::Cancel);
  connect(play_, &QPushButton::clicked, this, &IvaPane::Play);
  connect(stop_, &QPushButton::clicked, this, &IvaPane::Stop);
}

IvaPane::~IvaPane() {
  ForgetOwner(voice_);
}

void IvaPane::SetScript(const std::string& text) {
  editor_->setPlainText(ToEditText(text));
  if (voice_ == nullptr) play_->setEnabled(text.find('{') != std::string::npos);
}

std::string IvaPane::Script() const {
  return FromEditText(editor_->toPlainText());
}

void IvaPane::Edit() {
  editor_->setReadOnly(false);
  backup_ = Script();
  edit_->setEnabled(false);
  ok_->setEnabled(true);
  cancel_->setEnabled(true);
}

void IvaPane::Ok() {
  if (!backup_) return;
  backup_.reset();
  ReplaceCurrentComment(Script(), kCommentHidden);
  Cancel();
}

void IvaPane::Cancel() {
  if (backup_) editor_->setPlainText(ToEditText(*backup_));
  backup_.reset();
  editor_->setReadOnly(true);
  edit_->setEnabled(true);
  ok_->setEnabled(false);
  cancel_->setEnabled(false);
}

void IvaPane::Play() {
  GameRecord* game = CurrentGame();
  if (game == nullptr || game->tree == nullptr) return;
  const std::string script = CommentOf(game, kCommentHidden);
  if (script.empty()) return;
  VoiceRequest* request = PlayVoiceWithCallback(
      kVoiceSlot, script,
      [](int event, void* data) { static_cast<IvaPane*>(data)->OnVoiceEvent(event); }, this);
  if (request == nullptr) return;
  play_->setEnabled(false);
  stop_->setEnabled(false);
  PauseAutoReplay(WindowBySlot(kGameStatusSlot));
  voice_ = request;
}

void IvaPane::OnVoiceEvent(int event) {
  if (event == 0) {
    stop_->setEnabled(true);
    play_->setEnabled(false);
  } else if (event == 1) {
    play_->setEnabled(true);
    stop_->setEnabled(false);
    voice_ = nullptr;
    ResumeAutoReplay(WindowBySlot(kGameStatusSlot));
    MemoBoardButton(true);
  }
}

void IvaPane::Stop() {
  if (voice_ == nullptr || !IsLiveVoiceRequest(voice_)) return;
  StopVoice();
  StopAutoReplay(WindowBySlot(kGameStatusSlot));
  stop_->setEnabled(false);
  play_->setEnabled(true);
}

void IvaPane::closeEvent(QCloseEvent* e) {
  e->accept();
  if (owner_ != nullptr && owner_->iva_ == this) owner_->iva_ = nullptr;
  deleteLater();
}

// --- the program's calls ---

int CreateAnnotationWindow(QWidget* parent) {
  if (gWindow != nullptr) return 0;
  gWindow = new AnnotationWindow(parent);
  RegisterWindow(kAnnotationSlot, gWindow);
  return 0;
}

int DestroyAnnotationWindow() {
  if (gWindow == nullptr) return 0;
  AnnotationWindow* window = gWindow;
  gWindow = nullptr;
  WindowLayoutCommand(kLayoutForgetWindow, kAnnotationSlot, 0);
  delete window;
  return 0;
}

AnnotationWindow* TheAnnotationWindow() {
  return gWindow;
}

void ShowAnnotationWindow() {
  if (gWindow == nullptr || IsWindowSlotShown(kAnnotationSlot)) return;
  ShowWindowSlot(kAnnotationSlot, kShowShow);
  CheckMenuCommand(WindowBySlot(kMainFrameSlot), kCommandAnnotation);
}

void StopAnnotationVoice() {
  if (gWindow != nullptr) gWindow->Stop();
}

void SetAnnotationReadOnly(bool on) {
  if (gWindow != nullptr) gWindow->SetReadOnly(on);
}

void SetAnnotationLayout(bool showEnginePane) {
  if (gWindow != nullptr) gWindow->SetEnginePaneShown(showEnginePane);
}

void ShowAnnotationButtons(bool hide) {
  if (gWindow != nullptr) gWindow->SetButtonsHidden(hide);
}

int ReplaceCurrentComment(const std::string& text, int which) {
  GameRecord* game = CurrentGame();
  if (game == nullptr || game->tree == nullptr || which < 0 || which >= kCommentSetCount) return 0;
  if (MoveRecord* move = CurrentMove(game)) {
    SetGameMoveComment(game, move, text.c_str(), which, false);
  } else if (text.empty()) {
    game->header.SetStartComment(which, std::nullopt);
  } else {
    game->header.SetStartComment(which, text);
  }
  BroadcastAnnotationChanged(game);
  return 1;
}

void SetMoveAnnotation(const std::string& text, int which, int toStart) {
  if (which < 0 || which >= kCommentSetCount) return;
  std::string plain = text;
  for (char& c : plain) {
    if (c == '{') c = '(';
    if (c == '}') c = ')';
  }
  GameRecord* current = CurrentGame();
  if (Services().IsSimulHost && Services().IsSimulHost()) {
    // Every board of the exhibition: the open games of the current game's room.
    OpenGameTable& table = OpenGames();
    std::lock_guard<std::mutex> guard(table.lock);
    int room = -1;
    for (const OpenGameEntry& entry : table.entries)
      if (entry.game == current) room = entry.room;
    for (const OpenGameEntry& entry : table.entries) {
      GameRecord* game = entry.game;
      if (game == nullptr || entry.room != room || game->tree == nullptr) continue;
      if (MoveRecord* move = CurrentMove(game))
        SetGameMoveComment(game, move, plain.c_str(), kCommentPlayer, true);
      else
        AppendStartComment(game, kCommentPlayer, plain);
    }
  } else {
    if (current == nullptr || current->tree == nullptr) return;
    MoveRecord* move = CurrentMove(current);
    if (move != nullptr && toStart != 1)
      SetGameMoveComment(current, move, plain.c_str(), which, true);
    else
      AppendStartComment(current, which, plain);
  }
  if (current != nullptr) BroadcastAnnotationChanged(current);
}

void InstallAnnotationWindow() {
  StartupServices& startup = TheStartupServices();
  startup.createToolWindows = [create = startup.createToolWindows] {
    if (create) create();
    CreateAnnotationWindow(WindowBySlot(kMainFrameSlot));
  };
  startup.destroyToolWindows = [destroy = startup.destroyToolWindows] {
    DestroyAnnotationWindow();
    if (destroy) destroy();
  };
  Services().AnnotationWindowShown = [] {
    return gWindow != nullptr && IsWindowSlotShown(kAnnotationSlot);
  };
  SetMoveAnnotationHandler([](const char* text, int index, int mode) {
    SetMoveAnnotation(text != nullptr ? text : "", index, mode);
  });
  TheMentorServices().showAnnotationWindow = ShowAnnotationWindow;
}

}  // namespace qv
