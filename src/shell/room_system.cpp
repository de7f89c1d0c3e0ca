#include "shell/room_system.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "app/settings.h"
#include "app/window_table.h"
#include "game/chess_clock.h"
#include "game/game_events.h"
#include "game/game_record.h"
#include "game/game_services.h"
#include "platform/gui_thread.h"
#include "platform/profile_ini.h"
#include "platform/qt/app_event.h"
#include "platform/qt/message_payloads.h"
#include "shell/lobby_background.h"
#include "shell/login_dialogs.h"
#include "shell/main_frame.h"
#include "shell/room_background.h"
#include "shell/room_commands.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

constexpr int kAnswerTimerMs = 250;
constexpr int kOnlineTimerMs = 100;

struct Rooms {
  std::array<std::unique_ptr<RoomInfo>, kRoomCount> records;
  std::array<RoomHandlers, kRoomCount> handlers;
  RoomServices services;
  QPointer<RoomWindow> window;
  // Menus taken out of use, waiting for the event loop to delete them.
  std::vector<QPointer<QMenu>> retiredMenus;
};

Rooms& TheRooms() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static Rooms rooms;
  return rooms;
}

bool ValidRoom(int room) {
  return room >= 0 && room < kRoomCount;
}

void PublishRooms() {
  AppState* state = TheAppState();
  if (state == nullptr) return;
  for (int i = 0; i < kRoomCount; ++i)
    state->rooms[static_cast<std::size_t>(i)] =
        TheRooms().records[static_cast<std::size_t>(i)].get();
}

void SetAppCurrentRoom(RoomInfo* room) {
  if (AppState* state = TheAppState()) state->currentRoom = room;
}

template <typename F>
void Call(const F& function) {
  if (function) function();
}

}  // namespace

void SetRoomHandlers(int room, RoomHandlers handlers) {
  if (ValidRoom(room)) TheRooms().handlers[static_cast<std::size_t>(room)] = std::move(handlers);
}

void SetRoomServices(RoomServices services) {
  TheRooms().services = std::move(services);
  // An online service plugged in or taken out starts or stops its timer.
  if (TheRooms().window) TheRooms().window->UpdateTimers();
}

RoomServices& TheRoomServices() {
  return TheRooms().services;
}

RoomInfo* NewRoomInfo(int room) {
  auto* info = new (std::nothrow) RoomInfo;
  if (info == nullptr) return nullptr;
  info->id = static_cast<std::uint32_t>(room);
  return info;
}

bool CreateRooms() {
  for (int i = 0; i < kRoomCount; ++i) {
    RoomInfo* info = NewRoomInfo(i);
    if (info == nullptr) return false;
    TheRooms().records[static_cast<std::size_t>(i)].reset(info);
  }
  PublishRooms();
  SetAppCurrentRoom(TheRooms().records[0].get());
  return true;
}

namespace {
void FreeRoomRecord(int room, bool keepMenu) {
  std::unique_ptr<RoomInfo>& record = TheRooms().records[static_cast<std::size_t>(room)];
  if (!record) return;
  if (record->destroy) record->destroy(record.get(), keepMenu);
  if (record->boardView != nullptr && TheRooms().services.freeBoardView)
    TheRooms().services.freeBoardView(record.get());
  record->boardView = nullptr;
  RetireRoomMenu(record->menu);
  record.reset();
}
}  // namespace

void RetireRoomMenu(QMenu* menu) {
  if (menu == nullptr) return;
  std::vector<QPointer<QMenu>>& retired = TheRooms().retiredMenus;
  std::erase_if(retired, [](const QPointer<QMenu>& waiting) { return waiting.isNull(); });
  retired.emplace_back(menu);
  menu->deleteLater();
}

void FreeRooms() {
  const int current = CurrentRoomId();
  for (int i = 0; i < kRoomCount; ++i)
    FreeRoomRecord(i, i == current);
  SetAppCurrentRoom(nullptr);
  PublishRooms();
  // The main loop is over: no menu's command runs any more, and no event loop
  // would delete the menus still waiting.
  for (const QPointer<QMenu>& waiting : TheRooms().retiredMenus)
    delete waiting.data();
  TheRooms().retiredMenus.clear();
}

void ResetRoom(int room) {
  if (!ValidRoom(room) || room == CurrentRoomId()) return;
  FreeRoomRecord(room, true);
  TheRooms().records[static_cast<std::size_t>(room)].reset(NewRoomInfo(room));
  PublishRooms();
}

RoomInfo* RoomByIndex(int room) {
  return ValidRoom(room) ? TheRooms().records[static_cast<std::size_t>(room)].get() : nullptr;
}

void* RoomData(int room) {
  RoomInfo* info = RoomByIndex(room);
  return info != nullptr ? info->roomData : nullptr;
}

int CurrentRoomId() {
  if (TheRooms().window) return TheRooms().window->roomId();
  return kNoRoomYet;
}

void SetCurrentRoomId(int room) {
  if (TheRooms().window) TheRooms().window->setRoomId(room);
  // The game layer's rules ask which room they run in.
  PlayOptions().currentRoom = room;
}

int SwitchRoom(int room) {
  Rooms& rooms = TheRooms();
  RoomServices& services = rooms.services;
  MainFrame* frame = TheMainFrame();
  // 1, 2: the frame comes up, the data packs are looked at again.
  if (frame != nullptr) {
    if (frame->isMinimized())
      frame->showNormal();
    else if (frame->isVisible())
      frame->show();
  }
  Call(services.scanDatCatalogue);
  const int old = CurrentRoomId();
  if (room == old || !ValidRoom(room)) return old;
  Call(services.stopVoice);

  // 5: the online room needs a live LAN connection or an online login.
  if (room == kRoomOnline) {
    const bool fromLan =
        old == kRoomLan && services.lanConnectionLive && services.lanConnectionLive();
    if (!fromLan && !(services.onlineLogin && services.onlineLogin())) {
      if (old != kRoomLobby) Call(services.menu3DSwitchRefused);
      return old;
    }
  }
  // 6: the room being left may refuse.
  RoomInfo* oldRoom = RoomByIndex(old);
  if (oldRoom != nullptr) {
    const RoomHandlers& handlers = rooms.handlers[static_cast<std::size_t>(old)];
    if (handlers.leave && handlers.leave(oldRoom, room) == 0) {
      Call(services.menu3DSwitchRefused);
      return old;
    }
  }
  Call(services.closeModelessMessageBox);
  if (oldRoom != nullptr && oldRoom->boardView != nullptr && services.leaveBoardView)
    services.leaveBoardView(oldRoom);

  // 9-13: the new room becomes current; skin, menu and layout follow.
  RoomInfo* info = RoomByIndex(room);
  SetAppCurrentRoom(info);
  SetCurrentRoomId(room);
  ForgetStatusText();
  if (old != kNoRoomYet && services.applySkin) services.applySkin(CurrentSkinFile());
  if (room == kRoomLobby && frame != nullptr) frame->setRoomMenu(nullptr, false);
  // The size limits are lifted while the new room's layout places the frame:
  // the lobby's fixed size would clamp the game room's place, and sizing the
  // frame to the lobby's before the lobby's layout is in force would record
  // that size as the room being left. The new room's own limits follow.
  if (frame != nullptr) frame->LiftSizeRules();
  ApplyRoomLayout(room, true);
  if (frame != nullptr) {
    frame->ApplySizeRules();
    SetStatusBarParts(frame, frame->width());
  }
  // 14: the tutorial proposal stays only beside the game room's tutorial panel
  // (or for a beginner, whose entry shows both).
  if (room == kRoomGame && BeginnerMode() == 0) {
    const auto& shown = TheRoomCommandServices().tutorialPanelShown;
    if (!(shown && shown(kRoomGame))) ShowWindowSlot(kTutorialPanelSlot, kShowHide);
  }

  // 15-17: background and board view.
  if (info != nullptr) {
    if ((!info->setUp || room == kRoomLobby) && services.loadRoomWallpaper)
      services.loadRoomWallpaper(info);
    UpdateRoomBackground(info, false);
    if (rooms.window) rooms.window->update();
    if (info->boardView != nullptr && services.startBoardView) services.startBoardView(info);
  }
  if (services.setNetworkMode) services.setNetworkMode(0);

  // 19, 20: the room's own entry, then its menu, accelerators and callback.
  const RoomHandlers& handlers = rooms.handlers[static_cast<std::size_t>(room)];
  if (handlers.enter && info != nullptr) handlers.enter(info);
  if (info != nullptr) {
    SetRoomMenu(info->menu, info->command);
    SetCurrentAccelerators(info->accelerators.empty() ? nullptr : &info->accelerators);
  }
  Call(services.updateRoomMenus);

  // 21, 22: the room's game on its board; a layout file read while the room
  // was not shown gives its board a new place first.
  GameRecord* game = GameOfRoom(room);
  if (info != nullptr && info->boardView != nullptr) {
    if (services.boardFromLobby) services.boardFromLobby(info, old == kRoomLobby);
    if (game != nullptr) {
      if (info->layoutChanged) {
        if (services.reloadBoardPlacement) services.reloadBoardPlacement(info);
        if (rooms.window) rooms.window->update();
        if (services.loadRoomWallpaper) services.loadRoomWallpaper(info);
        UpdateRoomBackground(info, false);
        info->layoutChanged = false;
      } else if (services.notifyBoardView) {
        services.notifyBoardView(info);
      }
      if (services.setBoardPosition) services.setBoardPosition(info, game);
    }
  }
  // 23, 24: the shortcut tile, the background, the board window in slot 4.
  if (info != nullptr) {
    if (info->shortcutTile != 0)
      SetShortcutsPage(room, static_cast<int>(info->shortcutTile), info->tileName);
    UpdateRoomBackground(info, false);
    if (info->boardView != nullptr && services.showBoardView) services.showBoardView(info);
  }
  // 26: every panel hears of the room's game.
  PublishGameEvent(game, kEventGameReplaced);
  if (frame != nullptr) {
    frame->setFocus();
    frame->update();
    if (QWidget* board = WindowBySlot(kBoardSlot)) board->setFocus();
  }
  return room;
}

void CallRoomPopupHandler(QWidget* window, int flags, std::intptr_t argument) {
  RoomInfo* room = CurrentRoom();
  if (room != nullptr && room->popup) room->popup(window, flags, argument);
}

namespace {
RoomPlayer PlayerOf(const EngineSlot& slot) {
  RoomPlayer player;
  player.name = slot.name;
  player.role = slot.role;
  player.kind = slot.kind;
  player.timeControlKind = slot.timeControl.type;
  player.mainTime = slot.timeControl.base;
  player.secondValue = slot.timeControl.movesOrIncrement;
  player.thirdValue = slot.timeControl.secondPeriod;
  return player;
}
}  // namespace

void SaveAllRoomSettings() {
  RoomServices& services = TheRooms().services;
  const int current = CurrentRoomId();
  // The lobby keeps nothing of its own.
  for (int id = kRoomLobby + 1; id < kRoomCount; ++id) {
    RoomInfo* room = RoomByIndex(id);
    if (room == nullptr || !room->setUp) continue;
    if (room->saveVeto && room->saveVeto(id, id == current) != 0) continue;
    if (const GameRecord* game = GameOfRoom(id)) {
      // In memo mode the players are those of the linked copy.
      if (game->memoModeOn != 0 && game->linkedGame != nullptr) game = game->linkedGame;
      const RoomPlayer white = PlayerOf(game->white);
      const RoomPlayer black = PlayerOf(game->black);
      SaveRoomPlayers(&white, &black, id);
    }
    if (room->boardView != nullptr && services.saveBoardSettings) services.saveBoardSettings(room);
  }
  SaveSettings();
  Call(services.saveDatabaseRoomSettings);
}

// ---- Room window ---------------------------------------------------------------

RoomWindow::RoomWindow(QWidget* parent) : QWidget(parent) {
  setObjectName("Room");
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_InputMethodEnabled, false);
  setFocusPolicy(Qt::StrongFocus);
  RoomServices& services = TheRoomServices();
  if (services.createAnswerQueue) services.createAnswerQueue();
  RegisterWindow(kRoomSlot, this);
  answerTimer_ = new QTimer(this);
  answerTimer_->setInterval(kAnswerTimerMs);
  connect(answerTimer_, &QTimer::timeout, this, &RoomWindow::RunAnswerTimer);
  onlineTimer_ = new QTimer(this);
  onlineTimer_->setInterval(kOnlineTimerMs);
  connect(onlineTimer_, &QTimer::timeout, this, &RoomWindow::RunOnlineTimer);
  UpdateTimers();
}

void RoomWindow::setRoomId(int room) {
  roomId_ = room;
  UpdateTimers();
}

void RoomWindow::UpdateTimers() {
  const bool answers = roomId_ != kRoomLobby;
  if (answers != answerTimer_->isActive()) answers ? answerTimer_->start() : answerTimer_->stop();
  // The online step belongs to the online and LAN rooms: leaving them ends
  // the session, so anywhere else it would only wake an idle program.
  const bool online = static_cast<bool>(TheRoomServices().pollOnlineServices) &&
                      (roomId_ == kRoomOnline || roomId_ == kRoomLan);
  if (online != onlineTimer_->isActive()) online ? onlineTimer_->start() : onlineTimer_->stop();
}

RoomWindow::~RoomWindow() {
  // From here on this is no room window any more: the widget's own end still
  // runs code (focus changes) that asks for the current room.
  if (TheRooms().window == this) TheRooms().window = nullptr;
  answerTimer_->stop();
  onlineTimer_->stop();
  RoomServices& services = TheRoomServices();
  if (services.destroyAnswerQueue) services.destroyAnswerQueue();
  if (WindowBySlot(kRoomSlot) == this) WindowLayoutCommand(kLayoutForgetWindow, kRoomSlot, 0);
}

void RoomWindow::RunAnswerTimer() {
  RoomServices& services = TheRoomServices();
  if (services.pollEngineAnswers && !services.pollEngineAnswers()) return;
  if (services.clockTick) services.clockTick(SystemTickCount());
  if (services.updateGameStatusClocks) services.updateGameStatusClocks();
}

void RoomWindow::RunOnlineTimer() {
  if (TheRoomServices().pollOnlineServices) TheRoomServices().pollOnlineServices();
}

bool RoomWindow::event(QEvent* event) {
  if (event->type() != AppMessageEvent::EventType()) return QWidget::event(event);
  auto* message = static_cast<AppMessageEvent*>(event);
  switch (message->id()) {
    case WM_QV_SETROOMRECT: {
      // The room area: the window takes its size where it stands, and the
      // area is kept in slot 1 after the resize has recorded the window's own.
      if (const MessageRect* rect = RoomAreaOf(*message)) {
        const WindowPlace place{rect->left, rect->top, rect->right - rect->left,
                                rect->bottom - rect->top};
        resize(std::max(place.width, 0), std::max(place.height, 0));
        WindowLayoutCommand(kLayoutStoreRect, kRoomSlot, &place);
      }
      message->setResult(0);
      return true;
    }
    case WM_QV_ONLINEEVENT:
      message->setResult(0);
      return true;
    case WM_QV_TOURNAMENTSTEP:
      if ((roomId_ == kRoomTournament || roomId_ == kRoomTournament2) &&
          TheRoomServices().tournamentStep)
        TheRoomServices().tournamentStep();
      message->setResult(0);
      return true;
    default:
      return QWidget::event(event);
  }
}

bool SendToBoardWindow(QWidget* from, QEvent* event) {
  // An event the board leaves unhandled goes up to its parents, which would
  // hand it back: while one is on its way it stops at the first parent, and
  // once handed on it climbs no further, so the board sees it once.
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static bool sending = false;
  QWidget* board = WindowBySlot(kBoardSlot);
  if (board == nullptr || board == from) return false;
  if (sending) {
    event->accept();
    return true;
  }
  sending = true;
  QCoreApplication::sendEvent(board, event);
  sending = false;
  event->accept();
  return true;
}

void RoomWindow::contextMenuEvent(QContextMenuEvent* event) {
  // The board and the tool windows send their right clicks here; the point
  // goes on relative to the room window, packed as y in the high word.
  const QPoint p = event->pos();
  CallRoomPopupHandler(this, 0, (static_cast<std::intptr_t>(p.y()) << 16) | (p.x() & 0xFFFF));
  event->accept();
}

void RoomWindow::setBackground(const QImage& image, bool keepOld) {
  previous_ = keepOld ? background_ : QImage();
  background_ = image;
}

void RoomWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  MainFrame* frame = TheMainFrame();
  const bool smallLobby = frame == nullptr || (frame->width() <= 512 && frame->height() <= 512);
  if (!background_.isNull() && (roomId_ != kRoomLobby || smallLobby))
    painter.drawImage(QPoint(0, 0), background_);
  else
    painter.fillRect(rect(), Qt::black);
}

void RoomWindow::keyPressEvent(QKeyEvent* event) {
  if (!SendToBoardWindow(this, event)) QWidget::keyPressEvent(event);
}

void RoomWindow::keyReleaseEvent(QKeyEvent* event) {
  if (!SendToBoardWindow(this, event)) QWidget::keyReleaseEvent(event);
}

void RoomWindow::wheelEvent(QWheelEvent* event) {
  if (!SendToBoardWindow(this, event)) QWidget::wheelEvent(event);
}

void RoomWindow::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  WindowLayoutCommand(kLayoutStorePlace, kRoomSlot, 0);
  if (roomId_ == kRoomLobby) FitLobbyBackground(geometry());
}

void RoomWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  WindowLayoutCommand(kLayoutStorePlace, kRoomSlot, 0);
  if (roomId_ == kRoomLobby) FitLobbyBackground(geometry());
  if (window()->isMinimized()) return;
  RoomInfo* room = RoomByIndex(roomId_);
  if (room != nullptr) UpdateRoomBackground(room, false);
}

int CreateRoomWindow(QWidget* mainFrame) {
  const int previous = CurrentRoomId();
  auto* frame = qobject_cast<QMainWindow*>(mainFrame);
  auto* window = new RoomWindow(mainFrame);
  if (frame != nullptr) frame->setCentralWidget(window);
  TheRooms().window = window;
  window->setRoomId(kNoRoomYet);
  return previous;
}

RoomWindow* TheRoomWindow() {
  return TheRooms().window;
}

int UpdateRoomBackground(RoomInfo* room, bool keepOld) {
  RoomWindow* window = TheRooms().window;
  if (room == nullptr || window == nullptr) return 0;
  const QSize size = window->size();
  const QImage image = RenderRoomBackground(room, size);
  if (image.isNull()) return 0;
  window->setBackground(image, keepOld);
  // The current room's board draws the background behind itself.
  RoomServices& services = TheRooms().services;
  if (room == CurrentRoom() && room->boardView != nullptr && services.setBoardBackground) {
    // The gradient becomes the room's picture as well: one shared image that
    // the room, the window and the board each let go of on their own.
    if (room->wallpaperKind == 0) room->wallpaper = image;
    services.setBoardBackground(room, room->id == kRoomLobby ? nullptr : &image,
                                QRect(QPoint(0, 0), size));
  }
  window->update();
  return 1;
}

std::string RoomTitle(int room) {
  static constexpr const char* kTitles[kRoomCount] = {
      "Lobby",           "Game Room",    "Kids Room",   "Kids Academy", "Academy",
      "Library",         "Famous Games", "Puzzles",     "Database",     "Ranked Play",
      "Tournaments",     "Online",       "Online Game", "Start",        "Encyclopedia",
      "Set-up Position", "LAN",          "LAN Game",    "Mini Games"};
  return ValidRoom(room) ? kTitles[room] : "";
}

bool IsAsciiLetter(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsAsciiDigit(int c) {
  return c >= '0' && c <= '9';
}

bool IsNamePunctuation(int c) {
  return c == '-' || c == '.' || c == '_';
}

void VisitSlots(const RoomServices& table, const SlotVisit& visit) {
  QV_VISIT_SLOT(visit, table, scanDatCatalogue);
  QV_VISIT_SLOT(visit, table, stopVoice);
  QV_VISIT_SLOT(visit, table, lanConnectionLive);
  QV_VISIT_SLOT(visit, table, onlineLogin);
  QV_VISIT_SLOT(visit, table, menu3DSwitchRefused);
  QV_VISIT_SLOT(visit, table, closeModelessMessageBox);
  QV_VISIT_SLOT(visit, table, leaveBoardView);
  QV_VISIT_SLOT(visit, table, applySkin);
  QV_VISIT_SLOT(visit, table, loadRoomWallpaper);
  QV_VISIT_SLOT(visit, table, startBoardView);
  QV_VISIT_SLOT(visit, table, setNetworkMode);
  QV_VISIT_SLOT(visit, table, updateRoomMenus);
  QV_VISIT_SLOT(visit, table, showBoardView);
  QV_VISIT_SLOT(visit, table, freeBoardView);
  QV_VISIT_SLOT(visit, table, boardFromLobby);
  QV_VISIT_SLOT(visit, table, reloadBoardPlacement);
  QV_VISIT_SLOT(visit, table, notifyBoardView);
  QV_VISIT_SLOT(visit, table, setBoardPosition);
  QV_VISIT_SLOT(visit, table, setBoardBackground);
  QV_VISIT_SLOT(visit, table, saveBoardSettings);
  QV_VISIT_SLOT(visit, table, saveDatabaseRoomSettings);
  QV_VISIT_SLOT(visit, table, createAnswerQueue);
  QV_VISIT_SLOT(visit, table, destroyAnswerQueue);
  QV_VISIT_SLOT(visit, table, pollEngineAnswers);
  QV_VISIT_SLOT(visit, table, clockTick);
  QV_VISIT_SLOT(visit, table, updateGameStatusClocks);
  QV_VISIT_SLOT(visit, table, pollOnlineServices);
  QV_VISIT_SLOT(visit, table, tournamentStep);
}

}  // namespace qv
