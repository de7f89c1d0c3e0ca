/*
 * Runs the application window: its events, status area, size rules and orderly close. The state
 * behind the module functions sits in one static record, which the constructor points at the new
 * frame and the destructor clears again. Commands and application messages arrive as custom Qt
 * events in event(), which answers them or passes them on to the room's callback and the service
 * table. Status functions callable from elsewhere don't touch the widgets; they send such
 * messages, and event() changes the labels and the progress bar. The layers around the frame are
 * reached through service entries that are tested before use, so an unset one is skipped or
 * replaced by a default.
 */
#include "shell/main_frame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QWindow>

#include "anim3d/menu3d_ops.h"
#include "anim3d/win_input.h"
#include "app/app_state.h"
#include "app/text_table.h"
#include "gui/dialogs/message_box.h"
#include "gui/skin/skin_frame.h"
#include "platform/gui_thread.h"
#include "platform/qt/accelerators.h"
#include "platform/qt/app_event.h"
#include "platform/qt/loop_control.h"
#include "platform/qt/message_payloads.h"
#include "platform/qt/modality.h"
#include "shell/library_room_hooks.h"
#include "shell/main_loop.h"
#include "shell/room_system.h"
#include "shell/win_input_feed.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

// While sound can't be resumed, the repeating timer calls TryResumeSound again at this interval.
constexpr int kSoundRetryMs = 500;

// The record outlives the frame: the destructor still calls a service from it, and the closing
// flag can be read once the window is gone. The frame is held by a QPointer and not owned.
struct FrameState {
  QPointer<MainFrame> frame;
  RoomCommandCallback roomCommand;
  MainFrameServices services;
  bool closing = false;
};

FrameState& State() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static FrameState state;
  return state;
}

// Without a screen the fallback of 1024 x 768 still passes the minimum of 743 x 736 that
// ApplySizeRules asks of a maximised lobby.
QRect WorkArea() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

}  // namespace

// Replaces the whole table, so an entry left unset in the new one becomes empty. To change a
// single entry, assign through TheMainFrameServices instead.
void SetMainFrameServices(MainFrameServices services) {
  State().services = std::move(services);
}

MainFrameServices& TheMainFrameServices() {
  return State().services;
}

// ---- Fitted text ---------------------------------------------------------------

FittedLabel::FittedLabel(QWidget* parent, int controlId) : QLabel(parent), controlId_(controlId) {
  // An explicit minimum overrides QLabel's size hint, which follows the text; otherwise a long
  // text could keep the label from shrinking and there would be nothing to shorten.
  setMinimumWidth(1);
}

void FittedLabel::setFullText(const QString& text) {
  full_ = text;
  Fit();
}

// Works from the full text each time, not from what is displayed, so a label that was shortened
// gets its words back when it grows wider.
void FittedLabel::Fit() {
  if (full_.isEmpty()) {
    setText(QString());
    return;
  }
  const int width = contentsRect().width();
  setText(fontMetrics().horizontalAdvance(full_) <= width
              ? full_
              : fontMetrics().elidedText(full_, Qt::ElideRight, width));
}

void FittedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  Fit();
}

void FittedLabel::mouseDoubleClickEvent(QMouseEvent* event) {
  QLabel::mouseDoubleClickEvent(event);
  if (parentWidget() != nullptr) SendCommand(parentWidget(), controlId_);
}

int RegisterStaticExClass() {
  return 1;
}

// ---- Frame ---------------------------------------------------------------------

MainFrame::MainFrame() {
  setWindowTitle(QString::fromStdString(LoadText(1)));
  setAttribute(Qt::WA_InputMethodEnabled, false);
  QStatusBar* bar = statusBar();
  bar->setSizeGripEnabled(false);
  for (std::size_t i = 0; i < parts_.size(); ++i) {
    // The index is both the control id and the line number that WM_QV_SHOWTEXT uses, so the order
    // of the parts matters.
    parts_[i] = new FittedLabel(bar, static_cast<int>(i));
    parts_[i]->setFrameShape(QFrame::StyledPanel);
    bar->addWidget(parts_[i]);
  }
  progress_ = new QProgressBar(bar);
  progress_->setTextVisible(false);
  progress_->setMaximumHeight(14);
  progress_->hide();
  bar->addPermanentWidget(progress_);
  soundRetry_ = new QTimer(this);
  soundRetry_->setInterval(kSoundRetryMs);
  connect(soundRetry_, &QTimer::timeout, this, [this] { TryResumeSound(); });
  // The frame is entered twice: in the window slots for lookups by number and in the shared state
  // for TheMainFrame. The destructor undoes both, each only if the entry still names this frame.
  RegisterWindow(kMainFrameSlot, this);
  State().frame = this;
}

MainFrame::~MainFrame() {
  // The QPointer would clear itself only later, in the base class destructors. Clearing it here
  // makes TheMainFrame answer null already while the log-off service below runs.
  if (State().frame == this) State().frame = nullptr;
  if (WindowBySlot(kMainFrameSlot) == this)
    WindowLayoutCommand(kLayoutForgetWindow, kMainFrameSlot, 0);
  // The frame's end is the program's end.
  if (State().services.logOffUser) State().services.logOffUser();
  PostQuitMessage(0);
}

// The bar shows the menu's top-level actions, not the menu itself. The actions stay the menu's
// own, so clearing the bar merely takes the previous room's entries off it.
void MainFrame::setRoomMenu(QMenu* menu, bool show) {
  QMenuBar* bar = menuBar();
  bar->clear();
  roomMenu_ = menu;
  if (menu != nullptr)
    for (QAction* action : menu->actions()) {
      bar->addAction(action);
      // Keys released while a menu was open never reached the board.
      if (QMenu* sub = action->menu())
        connect(sub, &QMenu::aboutToHide, this, [] { WinInput().Init(); });
    }
  bar->setVisible(show && menu != nullptr);
}

void MainFrame::ApplySizeRules() {
  const QRect work = WorkArea();
  if (CurrentRoomId() == kRoomLobby) {
    QSize size(512, 512);
    // A work area below 743 x 736 switches the maximised state off here, so the flag tells
    // afterwards what was really applied; PlaceLobby relies on that.
    if (lobbyMaximised_ && work.width() >= 743 && work.height() >= 736)
      size = work.size();
    else
      lobbyMaximised_ = false;
    // The lobby's size is the window's with its frame, as the layout keeps it:
    // a system frame's edges come off the client size.
    size -= frameGeometry().size() - this->size();
    // Equal minimum and maximum fix the lobby's size. With a system frame that adds 8 x 30 pixels,
    // the 512 x 512 window gets a client area of 504 x 482.
    setMinimumSize(size);
    setMaximumSize(size);
    resize(size);
  } else {
    setMinimumSize(320, 280);
    setMaximumSize(work.size());
  }
}

void MainFrame::LiftSizeRules() {
  setMinimumSize(320, 280);
  setMaximumSize(WorkArea().size());
}

// From the minimised state this only brings the window back, keeping its size state. Otherwise it
// toggles between the small and the maximised lobby.
void MainFrame::LobbyRestore() {
  if (isMinimized()) {
    showNormal();
    return;
  }
  PlaceLobby(!lobbyMaximised_);
}

void MainFrame::LobbyMaximise() {
  if (isMinimized()) showNormal();
  PlaceLobby(true);
}

void MainFrame::PlaceLobby(bool maximised) {
  lobbyMaximised_ = maximised;
  // Must come before the placement: it may turn the maximised state off again, and centring needs
  // the final size.
  ApplySizeRules();
  if (lobbyMaximised_)
    move(WorkArea().topLeft());
  else
    CenterWindow(this);
  show();
}

// Edges are cumulative right borders, so a part's width is its edge less the last visible one:
// 590, 790, 980 gives 590, 200 and 190. A part whose width isn't positive is hidden, as the
// lobby's second and third are. The edges are kept even while the text is hidden, so the parts can
// be laid out again later.
void MainFrame::setStatusEdges(const std::array<int, 3>& edges) {
  edges_ = edges;
  int left = 0;
  for (std::size_t i = 0; i < parts_.size(); ++i) {
    const int width = edges[i] - left;
    parts_[i]->setVisible(width > 0 && !textHidden_);
    if (width > 0) {
      parts_[i]->setFixedWidth(width);
      left = edges[i];
    }
  }
}

// Answers the text as displayed, which may be shortened with an ellipsis; a line outside 0 to 2
// gives an empty string.
QString MainFrame::statusText(int line) const {
  if (line < 0 || line > 2) return {};
  return parts_[static_cast<std::size_t>(line)]->text();
}

int MainFrame::progressValue() const {
  return progress_->value();
}

int MainFrame::progressMaximum() const {
  return progress_->maximum();
}

bool MainFrame::soundRetryPending() const {
  return soundRetry_->isActive();
}

// Success or an empty service stops the timer, failure starts it. The timer repeats by itself, so
// it is left alone when already running and its interval isn't begun anew.
void MainFrame::TryResumeSound() {
  MainFrameServices& services = State().services;
  if (!services.resumeSound || services.resumeSound())
    soundRetry_->stop();
  else if (!soundRetry_->isActive())
    soundRetry_->start();
}

bool MainFrame::event(QEvent* event) {
  if (event->type() == CommandEvent::EventType()) {
    auto* command = static_cast<CommandEvent*>(event);
    // Has to be a named local: a temporary would be destroyed at the end of this statement, before
    // the command is dispatched.
    const CommandPayloadScope payload(command->command(), command->payload());
    DispatchMenuCommand(this, command->command(), command->lParam());
    // Marked as handled whatever DispatchMenuCommand answered; its result is dropped here.
    command->setHandled(true);
    return true;
  }
  if (event->type() != AppMessageEvent::EventType()) return QMainWindow::event(event);
  auto* message = static_cast<AppMessageEvent*>(event);
  switch (message->id()) {
    case WM_QV_GETROOMRECT: {
      MessageRect* rect = RoomRectRequestOf(*message);
      if (rect != nullptr) WindowLayoutCommand(kLayoutReadFrameRect, kRoomSlot, rect);
      message->setResult(rect != nullptr ? 1 : 0);
      return true;
    }
    case WM_QV_MAINCOMMAND: {
      // Sub-commands without a branch, such as 3 or 9, answer 0, and so do 4 and 5 although they
      // write the shown state. Sub-command 2 answers 1 only while the close sound is on.
      const auto sub = message->wParam();
      std::intptr_t result = 0;
      if (sub == 2) {
        if (WindowCloseSoundOn() != 0) {
          if (State().services.playEventSound) State().services.playEventSound(14);
          result = 1;
        }
      } else if (sub == 4 || sub == 5) {
        WindowLayoutCommand(kLayoutWriteShown, kMainFrameSlot, sub == 4 ? 1 : 0);
      } else if (sub == 8) {
        // Goes to the room's callback alone, without the fallbacks of DispatchMenuCommand, and the
        // callback's answer is ignored: the result is 1 even with no callback.
        if (State().roomCommand)
          State().roomCommand(this, static_cast<int>(sub), message->lParam());
        result = 1;
      } else if (sub > 9) {
        result = 1;
      }
      message->setResult(result);
      return true;
    }
    case WM_QV_RESUMESOUND:
      TryResumeSound();
      message->setResult(0);
      return true;
    case WM_QV_SHOWTEXT: {
      const auto line = message->wParam();
      // Both values hide the parts, but 256 keeps their texts and 257 empties them. The next
      // message for a line shows the parts again, so after 256 the other lines return with their
      // old words.
      if (line == 256 || line == 257) {
        textHidden_ = true;
        for (FittedLabel* part : parts_) {
          part->hide();
          if (line == 257) part->setFullText(QString());
        }
      } else if (line <= 2) {
        // The hidden flag must be cleared before the edges are applied again, because
        // setStatusEdges keeps the parts invisible while it is set.
        if (textHidden_) {
          textHidden_ = false;
          setStatusEdges(edges_);
        }
        const std::string* text = StatusTextOf(*message);
        // A message that carries no text empties the line, which is how ClearStatusText works.
        parts_[line]->setFullText(text != nullptr ? QString::fromStdString(*text) : QString());
      }
      message->setResult(1);
      return true;
    }
    case WM_QV_STATUSMODE:
      progressInPixels_ = true;
      // In this mode the bar counts in pixels up to the second part's edge. The lower bound of 1
      // matters in the lobby, where that edge is -10; a range of 0 to 0 would turn a QProgressBar
      // into a busy indicator.
      progress_->setRange(0, std::max(1, edges_[1]));
      progress_->setValue(0);
      progress_->show();
      message->setResult(1);
      return true;
    case WM_QV_PROGRESS: {
      const int value = static_cast<int>(message->lParam());
      // Outside the pixel mode the value is a plain percentage.
      if (!progressInPixels_) progress_->setRange(0, 100);
      progress_->setValue(std::clamp(value, 0, progress_->maximum()));
      // Reaching the maximum hides the bar and ends the pixel mode, so the next progress message
      // counts in percent unless WM_QV_STATUSMODE comes first.
      progress_->setVisible(value < progress_->maximum());
      if (value >= progress_->maximum()) progressInPixels_ = false;
      message->setResult(1);
      return true;
    }
    default:
      return QMainWindow::event(event);
  }
}

void MainFrame::closeEvent(QCloseEvent* event) {
  // Refused from the start, so every early return below leaves the window open; only the path to
  // the end accepts the event.
  event->ignore();
  MainFrameServices& services = State().services;
  if (services.stopVoice) services.stopVoice();
  if (services.stopMoveListTimers) services.stopMoveListTimers();
  // No close while a modal window is up. The voice and the move list timers have been stopped by
  // then all the same.
  if (ModalDepth() != 0) return;
  // A caller that has already asked sets this property to skip the exit question; the question
  // about unsaved games is still put.
  const bool confirmed = property("qvCloseConfirmed").toBool();
  // A game with moves that were never saved is not lost without a word; the
  // answer to that question also stands for "Exit Now?".
  const int unsaved = services.confirmUnsavedGames ? services.confirmUnsavedGames() : 0;
  // Negative means stay. With 1 the user has already agreed and isn't asked again; with 0 the exit
  // question follows, unless it was confirmed beforehand.
  if (unsaved < 0) return;
  if (!confirmed && unsaved == 0) {
    const int answer = services.showMessageBox
                           ? services.showMessageBox(LoadText(10147), kMbYesNo | kMbIconQuestion)
                           : kIdYes;
    if (answer != kIdYes) return;
  }
  // Set only once nothing can stop the close any more, so AppClosing stays unchanged after a
  // refused one.
  State().closing = true;
  if (services.stopGameEngines) services.stopGameEngines();
  SetActivityLevel(-1);
  if (services.leaveOnlineGame) services.leaveOnlineGame();
  if (services.netExitGameTask) services.netExitGameTask();
  // The destructor calls this service again, so it has to bear a second call.
  if (services.logOffUser) services.logOffUser();
  event->accept();
  hide();
  // The frame is still inside its own event handler and can't be deleted on the spot. The deletion
  // follows from the event loop, and the destructor then posts the quit message.
  deleteLater();
}

void MainFrame::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  // A minimised frame's position is not reported. The flag is false for a move and true when the
  // size changed.
  if (!isMinimized()) OnMainWindowMoved(WindowScreenRect(this), false);
}

void MainFrame::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  if (!isMinimized()) OnMainWindowMoved(WindowScreenRect(this), true);
  SetStatusBarParts(this, width());
}

void MainFrame::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::ActivationChange) OnActivation(isActiveWindow(), false);
  // The lobby is never maximised by the window system: its maximise command
  // (the frame's button, a double click) switches between 512 x 512 and the
  // whole work area, which its fixed size limits would otherwise refuse.
  if (event->type() == QEvent::WindowStateChange && isMaximized() &&
      CurrentRoomId() == kRoomLobby) {
    // Put off until the window system's state change has been processed. State and room are
    // checked again because either may have changed by then, and with the frame as context the
    // call is dropped if the frame is destroyed first.
    QTimer::singleShot(0, this, [this] {
      if (!isMaximized() || CurrentRoomId() != kRoomLobby) return;
      setWindowState(windowState() & ~Qt::WindowMaximized);
      PlaceLobby(!lobbyMaximised_);
    });
  }
}

// Coming back, the application is marked active before sound is resumed; leaving, sound is paused
// before it is marked inactive. The panels are told last, when the new state already holds.
void MainFrame::OnActivation(bool active, bool byClick) {
  MainFrameServices& services = State().services;
  // Keys and buttons held while we were away were let go where we cannot see.
  WinInput().Init();
  if (active) {
    SetAppActive(1);
    TryResumeSound();
    if (services.onlinePopupsActivated) services.onlinePopupsActivated(true);
  } else {
    if (services.pauseSound) services.pauseSound();
    // A retry still running would otherwise start the sound again in the background.
    soundRetry_->stop();
    SetAppActive(0);
    if (services.onlinePopupsActivated) services.onlinePopupsActivated(false);
  }
  (void)byClick;
  BroadcastToPanels(WM_QV_APPACTIVATE, active ? 1 : 0, 0, true);
}

// Keys and the wheel go on to the board window.
void MainFrame::keyPressEvent(QKeyEvent* event) {
  // The frame's default handling runs only when the board window did not take the event; key
  // releases and the wheel follow the same rule.
  if (!SendToBoardWindow(this, event)) QMainWindow::keyPressEvent(event);
}

void MainFrame::keyReleaseEvent(QKeyEvent* event) {
  if (!SendToBoardWindow(this, event)) QMainWindow::keyReleaseEvent(event);
}

void MainFrame::wheelEvent(QWheelEvent* event) {
  if (!SendToBoardWindow(this, event)) QMainWindow::wheelEvent(event);
}

// The frame's own buttons count for the 3D view's input as the board's do.
void MainFrame::mousePressEvent(QMouseEvent* event) {
  FeedMouseButton(*event, true);
  QMainWindow::mousePressEvent(event);
}

void MainFrame::mouseReleaseEvent(QMouseEvent* event) {
  FeedMouseButton(*event, false);
  QMainWindow::mouseReleaseEvent(event);
}

// ---- Module functions ----------------------------------------------------------

MainFrame* TheMainFrame() {
  return State().frame;
}

// Centres on the whole primary screen, not its work area, and counts the window's frame: 512 x 512
// on 1920 x 1080 lands at 704, 284.
void CenterWindow(QWidget* window) {
  if (window == nullptr) return;
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect desk = screen->geometry();
  const QSize size = window->frameGeometry().size();
  window->move(desk.left() + (desk.width() - size.width()) / 2,
               desk.top() + (desk.height() - size.height()) / 2);
}

// The frame has no parent; an accepted close deletes it, so callers shouldn't delete the pointer
// or keep it past that.
MainFrame* CreateMainWindow() {
  auto* frame = new MainFrame;
  // The skin draws the frame: caption, edges and caption buttons.
  ApplySkinFrame(frame, FrameKind::kMain);
  MessageRect stored;
  WindowLayoutCommand(kLayoutReadFrameRect, kMainFrameSlot, &stored);
  QRect rect(stored.left, stored.top, stored.right - stored.left, stored.bottom - stored.top);
  // A stored rectangle that is empty or larger than the screen in either direction is dropped for
  // 512 x 512 at the origin, and the layout reset is flagged.
  if (rect.isEmpty() || rect.width() > ScreenWidth() || rect.height() > ScreenHeight()) {
    SetLayoutReset(1);
    rect = QRect(0, 0, 512, 512);
  }
  frame->resize(rect.size());
  frame->move(rect.topLeft());
  SetStatusBarParts(frame, frame->width());
  // A display change: the screen size is read again, the room window gets its
  // area and the panels hear of it.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    // The frame is the connection's context object, so the connection ends with it and the
    // captured pointer can't outlive it. The screen size is refreshed first because the steps
    // after it follow the new display.
    QObject::connect(screen, &QScreen::geometryChanged, frame, [frame] {
      UpdateScreenSize();
      if (CurrentRoomId() == kRoomLobby && frame->lobbyMaximised()) frame->ApplySizeRules();
      OnMainWindowMoved(WindowScreenRect(frame), true);
      BroadcastToPanels(WM_QV_DISPLAYCHANGED, 1, 0, true);
    });
  }
  SetAcceleratorTarget(frame);
  SetModalMainWindow(frame);
  return frame;
}

void ShowMainWindow() {
  MainFrame* frame = TheMainFrame();
  if (frame == nullptr) return;
  frame->show();
  ShowWindowSlot(kRoomSlot, kShowShow);
  frame->raise();
  frame->activateWindow();
}

int SetRoomMenu(QMenu* menu, RoomCommandCallback callback) {
  // Refused before anything is touched, so the previous menu and its callback stay together.
  if (!callback) return 0;
  if (MainFrame* frame = TheMainFrame()) frame->setRoomMenu(menu, CurrentRoomId() != kRoomLobby);
  State().roomCommand = std::move(callback);
  return 1;
}

// The room comes first and can claim any command, even exit, by answering nonzero. Exit is next,
// and what remains goes to the shared handler; 0 means nobody took it.
int DispatchMenuCommand(QWidget* window, int command, std::intptr_t lParam) {
  if (State().roomCommand && State().roomCommand(window, command, lParam) != 0) return 1;
  if (command == kCommandExit) {
    // Only asks for the close: closeEvent may still refuse, yet the command counts as handled.
    if (MainFrame* frame = TheMainFrame()) frame->close();
    return 1;
  }
  if (State().services.handleRoomCommand)
    return State().services.handleRoomCommand(window, command, lParam);
  return 0;
}

bool AppClosing() {
  return State().closing;
}

void SetAppClosing(bool closing) {
  State().closing = closing;
}

// Each edge is a percentage of the width less 10 pixels, rounded down. A width of 1000 gives 590,
// 790 and 980; in the lobby it gives 980, -10 and -10, and the negative edges leave just one
// visible part.
std::array<int, 3> StatusBarEdges(int room, int width) {
  static constexpr int kLobby[3] = {99, 0, 0};
  static constexpr int kOther[3] = {60, 80, 99};
  const int* percent = room == kRoomLobby ? kLobby : kOther;
  std::array<int, 3> edges{};
  for (int i = 0; i < 3; ++i)
    edges[static_cast<std::size_t>(i)] = width * percent[i] / 100 - 10;
  return edges;
}

// The edges are computed for any widget but applied only if it is a MainFrame; other callers just
// get the numbers.
std::array<int, 3> SetStatusBarParts(QWidget* frame, int width) {
  const std::array<int, 3> edges = StatusBarEdges(CurrentRoomId(), width);
  if (auto* main = qobject_cast<MainFrame*>(frame)) main->setStatusEdges(edges);
  return edges;
}

namespace {
// The four status text functions end with this, so each change of the status text also runs the
// clearPendingTypedMove service.
void ClearTypedMove() {
  if (State().services.clearPendingTypedMove) State().services.clearPendingTypedMove();
}
}  // namespace

void ShowStatusText(int line, const std::string& text) {
  SendAppMessageWith(TheMainFrame(), WM_QV_SHOWTEXT, text, static_cast<std::uintptr_t>(line));
  ClearTypedMove();
}

void ClearStatusText(int line) {
  SendAppMessage(TheMainFrame(), WM_QV_SHOWTEXT, static_cast<std::uintptr_t>(line), 0);
  ClearTypedMove();
}

void HideStatusText() {
  SendAppMessage(TheMainFrame(), WM_QV_SHOWTEXT, 256, 0);
  ClearTypedMove();
}

void ForgetStatusText() {
  SendAppMessage(TheMainFrame(), WM_QV_SHOWTEXT, 257, 0);
  ClearTypedMove();
}

// The mode message must come first, since it sets the pixel range the value is measured in. With a
// second edge of 790, 50 percent is sent as 395; 0 percent just shows the empty bar.
void ShowStatusProgress(int percent) {
  MainFrame* frame = TheMainFrame();
  SendAppMessage(frame, WM_QV_STATUSMODE, 1, 2);
  if (percent > 0 && frame != nullptr)
    SendAppMessage(frame, WM_QV_PROGRESS, 1, percent * frame->statusEdges()[1] / 100);
}

// Sends the bare percentage without switching to pixels; on the default range, 100 or more hides
// the bar.
void PostStatusProgress(int percent) {
  PostAppMessage(TheMainFrame(), WM_QV_PROGRESS, 1, percent);
}

void SetShortcutsPage(int room, int page, const std::string& bitmap) {
  QWidget* panel = WindowBySlot(kShortcutsSlot);
  if (panel == nullptr) return;
  // The values are left on the panel as dynamic properties, so this code needs no knowledge of the
  // panel's class; update() then schedules a repaint.
  panel->setProperty("shortcutRoom", room);
  panel->setProperty("shortcutPage", page);
  panel->setProperty("shortcutBitmap", QString::fromStdString(bitmap));
  panel->update();
}

void InstallModalHooks() {
  // One hook serves both directions: false switches the frame's surroundings off for the modal
  // phase, true switches them on again.
  SetOutermostModalHook([](bool enable) {
    MainFrame* frame = TheMainFrame();
    if (frame != nullptr) frame->menuBar()->setEnabled(enable);
    SetAcceleratorsActive(enable, false);
    EnableToolWindows(enable);
    if (const auto& openings = TheLibraryRoomHooks().enableOpeningsWindow) openings(enable);
    if (QWidget* navigation = WindowBySlot(kNavigationSlot)) navigation->setEnabled(enable);
    // The 3D menu stands still under a modal window.
    SetMenu3DActive(enable);
    if (const auto& classic = TheMainFrameServices().enableClassicGamesWindow) classic(enable);
    // Focus returns to the board only when the phase ends, after the other windows have been
    // enabled.
    if (enable) {
      if (QWidget* board = WindowBySlot(kBoardSlot))
        if (!board->hasFocus()) board->setFocus();
    }
  });
}

// An entry added to MainFrameServices needs its line here too, or visitors won't see it.
void VisitSlots(const MainFrameServices& table, const SlotVisit& visit) {
  QV_VISIT_SLOT(visit, table, showMessageBox);
  QV_VISIT_SLOT(visit, table, stopVoice);
  QV_VISIT_SLOT(visit, table, stopMoveListTimers);
  QV_VISIT_SLOT(visit, table, stopGameEngines);
  QV_VISIT_SLOT(visit, table, confirmUnsavedGames);
  QV_VISIT_SLOT(visit, table, leaveOnlineGame);
  QV_VISIT_SLOT(visit, table, netExitGameTask);
  QV_VISIT_SLOT(visit, table, logOffUser);
  QV_VISIT_SLOT(visit, table, resumeSound);
  QV_VISIT_SLOT(visit, table, pauseSound);
  QV_VISIT_SLOT(visit, table, playEventSound);
  QV_VISIT_SLOT(visit, table, onlinePopupsActivated);
  QV_VISIT_SLOT(visit, table, handleRoomCommand);
  QV_VISIT_SLOT(visit, table, clearPendingTypedMove);
  QV_VISIT_SLOT(visit, table, refreshBoardView);
  QV_VISIT_SLOT(visit, table, enableClassicGamesWindow);
}

}  // namespace qv
