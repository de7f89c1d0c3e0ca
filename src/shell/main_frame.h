// The main frame: the program's one application window, with its menu bar,
// status area and the room window. It routes menu commands (current room,
// then its own, then the commands the game rooms share), keeps the lobby's
// fixed size, moves the tool windows along, reacts to activation and runs the
// orderly close.
#pragma once

#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "app/command_ids.h"
#include "platform/hook_slots.h"

class QProgressBar;
class QTimer;

namespace qv {

using RoomCommandCallback = std::function<int(QWidget* window, int command, std::intptr_t lParam)>;

// What the frame calls in the other layers; every entry may be empty.
struct MainFrameServices {
  // The program's message box (text, flags) -> button id; empty: IDYES.
  std::function<int(const std::string& text, unsigned flags)> showMessageBox;
  std::function<void()> stopVoice;
  std::function<void()> stopMoveListTimers;
  std::function<void()> stopGameEngines;
  // Before the program ends: asks about every game whose moves would be lost
  // (save, let go or stay). 0 when none, 1 when the close may go on, -1 when
  // the user chose to stay. Empty: 0.
  std::function<int()> confirmUnsavedGames;
  std::function<void()> leaveOnlineGame;
  std::function<void()> netExitGameTask;
  std::function<void()> logOffUser;
  std::function<bool()> resumeSound;  // empty: running
  std::function<void()> pauseSound;
  std::function<void(int event)> playEventSound;
  std::function<void(bool active)> onlinePopupsActivated;
  std::function<int(QWidget* window, int command, std::intptr_t lParam)> handleRoomCommand;
  std::function<void()> clearPendingTypedMove;
  std::function<void()> refreshBoardView;
  // The famous-games list window takes part in the modal phases.
  std::function<void(bool enable)> enableClassicGamesWindow;
};
void SetMainFrameServices(MainFrameServices services);
MainFrameServices& TheMainFrameServices();
void VisitSlots(const MainFrameServices& table, const SlotVisit& visit);

// The text control that shortens a text which does not fit its width with
// "..." and reports a double click to its parent as a command with its id.
class FittedLabel : public QLabel {
  Q_OBJECT
 public:
  explicit FittedLabel(QWidget* parent = nullptr, int controlId = 0);
  void setFullText(const QString& text);
  const QString& fullText() const { return full_; }
  int controlId() const { return controlId_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void Fit();
  QString full_;
  int controlId_;
};
// Nothing to register on Qt; kept for the start-up order. Answers 1.
int RegisterStaticExClass();

class MainFrame : public QMainWindow {
  Q_OBJECT
 public:
  MainFrame();
  ~MainFrame() override;

  void setRoomMenu(QMenu* menu, bool show);
  // The menu whose entries the menu bar shows (null: none).
  QMenu* roomMenu() const { return roomMenu_; }
  bool lobbyMaximised() const { return lobbyMaximised_; }
  void setLobbyMaximised(bool on) { lobbyMaximised_ = on; }
  // The tracking limits of the current room (lobby fixed, other rooms 320 x 280 up).
  void ApplySizeRules();
  // The limits of the rooms other than the lobby, without resizing: a room
  // switch places the frame where the new room's layout says under these and
  // applies the new room's own limits afterwards.
  void LiftSizeRules();
  // The lobby's restore and maximise commands.
  void LobbyRestore();
  void LobbyMaximise();
  // Sets the lobby's size state, then fills the work area or centres the frame.
  void PlaceLobby(bool maximised);

  // Status area.
  std::array<int, 3> statusEdges() const { return edges_; }
  void setStatusEdges(const std::array<int, 3>& edges);
  QString statusText(int line) const;
  bool statusTextHidden() const { return textHidden_; }
  int progressValue() const;
  int progressMaximum() const;
  bool soundRetryPending() const;

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void OnActivation(bool active, bool byClick);
  void TryResumeSound();

  bool lobbyMaximised_ = false;
  QPointer<QMenu> roomMenu_;
  std::array<FittedLabel*, 3> parts_{};
  QProgressBar* progress_ = nullptr;
  bool progressInPixels_ = false;
  bool textHidden_ = false;
  std::array<int, 3> edges_{};
  QTimer* soundRetry_ = nullptr;
  QPoint lastPos_;
  bool placed_ = false;
};

// The frame (null before CreateMainWindow and after it is gone).
MainFrame* TheMainFrame();
MainFrame* CreateMainWindow();
void ShowMainWindow();
void CenterWindow(QWidget* window);

// Installs the room's menu and command callback; 0 (nothing done) without a callback.
int SetRoomMenu(QMenu* menu, RoomCommandCallback callback);
int DispatchMenuCommand(QWidget* window, int command, std::intptr_t lParam);
bool AppClosing();
void SetAppClosing(bool closing);

// Status-bar parts of a frame width for a room: right edges of the three parts.
std::array<int, 3> StatusBarEdges(int room, int width);
std::array<int, 3> SetStatusBarParts(QWidget* frame, int width);
void ShowStatusText(int line, const std::string& text);
void ClearStatusText(int line);
void HideStatusText();
// Hides the status lines and forgets their texts: a new room's first line
// does not bring back what the room before it said.
void ForgetStatusText();
void ShowStatusProgress(int percent);
void PostStatusProgress(int percent);

// A room's shortcut tile (page template and background picture) on the
// Shortcuts panel of slot 12; nothing while no panel is registered there.
void SetShortcutsPage(int room, int page, const std::string& bitmap);

// Takes the frame's modal-phase part: menus, accelerators, tool windows.
void InstallModalHooks();

}  // namespace qv
