// The room system: 19 rooms with fixed ids, one shown at a time in the room
// window; SwitchRoom leaves the current room (which may refuse), applies the
// new room's window layout, enters it and installs its menu, accelerators and
// command callback. The room window also runs the program's periodic work:
// every 250 ms the engine answers and the clocks, every 100 ms the online
// services. Main thread only.
#pragma once

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "app/app_state.h"
#include "app/room_ids.h"
#include "platform/hook_slots.h"
#include "platform/qt/accelerators.h"
#include "shell/room_command_table.h"

class QMenu;
class QTimer;

namespace qv {

class BoardView;  // the board windows' view of a room
struct GameRecord;

struct RoomInfo {
  bool setUp = false;
  std::uint32_t id = 0;
  bool layoutChanged = false;
  BoardView* boardView = nullptr;
  // Menu commands first go here; nonzero = handled.
  std::function<int(QWidget* window, int command, std::intptr_t lParam)> command;
  // The room's own commands, for a room that fills a table when it is set up
  // (its command callback then looks the command up here).
  RoomCommandTable commands;
  std::function<void(QWidget* window, int flags, std::intptr_t argument)> popup;
  std::function<int(int room, bool isCurrent)> saveVeto;
  std::function<void(RoomInfo* room, bool keepMenu)> destroy;
  // The menu bar's menus are this menu's entries; owned by the room.
  QMenu* menu = nullptr;
  AcceleratorTable accelerators;
  // The wallpaper bitmap (or, for a gradient, the picture last rendered).
  QImage wallpaper;
  int wallpaperKind = 0;  // 1 bitmap, 0 gradient
  std::string wallpaperPath;
  std::string secondPicture;
  // Top and bottom colour, red in the low byte (as the layout files keep them).
  std::uint32_t gradient[2] = {0x000000, 0xFFFFFF};
  std::uint32_t shortcutTile = 0;
  std::string tileName;
  std::function<int(int command)> menu3DCommand;
  std::uint32_t roomFlag = 0;
  void* roomData = nullptr;
};

// A room's owner: leave answers 0 to refuse (it is told the target room);
// enter sets the room up on its first entry.
struct RoomHandlers {
  std::function<int(RoomInfo* room, int target)> leave;
  std::function<void(RoomInfo* room)> enter;
};
void SetRoomHandlers(int room, RoomHandlers handlers);

// Hands a key or wheel event that the frame or the room window got to the
// board window (slot 4). False when there is no board window, or it is the
// sender itself.
bool SendToBoardWindow(QWidget* from, QEvent* event);

// What the room switch and the room window call in the other layers. Every
// entry may be empty; an empty one does nothing (or answers as noted).
struct RoomServices {
  std::function<void()> scanDatCatalogue;
  std::function<void()> stopVoice;
  std::function<bool()> lanConnectionLive;  // network state above 3; empty: false
  std::function<bool()> onlineLogin;        // empty: the login fails
  std::function<void()> menu3DSwitchRefused;
  std::function<void()> closeModelessMessageBox;
  std::function<void(RoomInfo* room)> leaveBoardView;  // shut 3D down, recreate, hide
  std::function<void(const std::string& skin)> applySkin;
  std::function<void(RoomInfo* room)> loadRoomWallpaper;
  std::function<void(RoomInfo* room)> startBoardView;
  std::function<void(int mode)> setNetworkMode;
  std::function<void()> updateRoomMenus;
  std::function<void(RoomInfo* room)> showBoardView;  // registers slot 4 and shows it
  std::function<void(RoomInfo* room)> freeBoardView;
  // The board view's coming-from-the-lobby flag.
  std::function<void(RoomInfo* room, bool fromLobby)> boardFromLobby;
  // The room's board size, tilt, rotation and offset read again from the
  // current layout file (it changed while the room was not shown).
  std::function<void(RoomInfo* room)> reloadBoardPlacement;
  std::function<void(RoomInfo* room)> notifyBoardView;
  std::function<void(RoomInfo* room, GameRecord* game)> setBoardPosition;
  // The room's background for the board (null: none, as in the lobby) and the
  // room area in the room window's coordinates.
  std::function<void(RoomInfo* room, const QImage* background, const QRect& roomArea)>
      setBoardBackground;
  // Settings kept at log-off: the room's board options in its section, and
  // the database room's own settings.
  std::function<void(RoomInfo* room)> saveBoardSettings;
  std::function<void()> saveDatabaseRoomSettings;
  // Room window timers.
  std::function<bool()> createAnswerQueue;
  std::function<void()> destroyAnswerQueue;
  // Drains the engine answers; false while they are paused (the tick stops).
  std::function<bool()> pollEngineAnswers;
  std::function<void(std::uint32_t now)> clockTick;
  std::function<void()> updateGameStatusClocks;
  std::function<void()> pollOnlineServices;
  std::function<void()> tournamentStep;
};
void SetRoomServices(RoomServices services);
RoomServices& TheRoomServices();
void VisitSlots(const RoomServices& table, const SlotVisit& visit);

bool CreateRooms();
RoomInfo* NewRoomInfo(int room);
// At the end, after the main loop: every room's record and menu go at once.
void FreeRooms();
// The room starts afresh with a new record; its menu goes as RetireRoomMenu
// has it, since the command asking for the reset may be one of that menu's.
void ResetRoom(int room);
// Takes a room's menu out of use: it is deleted once control is back in the
// event loop, never while one of its commands may still be running (File >
// Lobby resets the other rooms from inside its own handler, the handler of a
// menu that QMenu goes on using once it returns). FreeRooms deletes those
// still waiting.
void RetireRoomMenu(QMenu* menu);
RoomInfo* RoomByIndex(int room);
void* RoomData(int room);

// 9999 without a room window or before the first room.
int CurrentRoomId();
void SetCurrentRoomId(int room);

// Answers the room now current (the old one when the switch was refused).
int SwitchRoom(int room);

// The current room's popup menu (a right click on its board or a tool
// window); nothing when the room has no popup callback.
void CallRoomPopupHandler(QWidget* window, int flags, std::intptr_t argument);

// At log-off: the players of every set-up room's game (rooms 1 to 18, unless
// the room vetoes), the rooms' board options, the settings record and the
// database room's settings.
void SaveAllRoomSettings();

// The room window: a child of the main frame.
class RoomWindow : public QWidget {
  Q_OBJECT
 public:
  explicit RoomWindow(QWidget* parent);
  ~RoomWindow() override;

  int roomId() const { return roomId_; }
  // Also starts or stops the timers for the room (UpdateTimers).
  void setRoomId(int room);
  // keepOld: the background it replaces stays available (previousBackground)
  // for whoever still draws it; otherwise it is let go.
  void setBackground(const QImage& image, bool keepOld = false);
  const QImage& background() const { return background_; }
  const QImage& previousBackground() const { return previous_; }
  // Timer 1: engine answers and clocks; timer 13: online services.
  void RunAnswerTimer();
  void RunOnlineTimer();
  // A timer runs only while its tick can change something: the answer timer
  // outside the lobby (the lobby keeps no game, clock or engine), the online
  // timer while an online service is plugged in to poll.
  void UpdateTimers();
  QTimer* answerTimer() const { return answerTimer_; }
  QTimer* onlineTimer() const { return onlineTimer_; }

 protected:
  bool event(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  int roomId_ = kNoRoomYet;
  QImage background_;
  QImage previous_;
  QTimer* answerTimer_ = nullptr;
  QTimer* onlineTimer_ = nullptr;
};

// Creates the room window in the main frame; answers the previous room id.
int CreateRoomWindow(QWidget* mainFrame);
RoomWindow* TheRoomWindow();

// Builds the room's background for the room window's size from its
// wallpaper; 0 (nothing changed) for an empty size. When the room is current
// and has a board view, the board gets the background (none in the lobby)
// and the room area; a gradient becomes the room's wallpaper picture.
int UpdateRoomBackground(RoomInfo* room, bool keepOld);

// The room names as the stand-in pages show them.
std::string RoomTitle(int room);

bool IsAsciiLetter(int c);
bool IsAsciiDigit(int c);
bool IsNamePunctuation(int c);

}  // namespace qv
