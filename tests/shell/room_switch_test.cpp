#include <gtest/gtest.h>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/room_layouts.h"
#include "game/game_flags.h"
#include "game/game_record.h"
#include "platform/qt/accelerators.h"
#include "platform/qt/app_event.h"
#include "platform/qt/modality.h"
#include "shell/login_dialogs.h"
#include "shell/main_frame.h"
#include "shell/room_commands.h"
#include "shell/room_system.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

class RoomSwitchTest : public testing::Test {
 protected:
  void SetUp() override {
    CreateAppState(QV_SOURCE_DIR);
    ResetWindowTable();
    InstallWindowTableBackend();
    ASSERT_TRUE(CreateRooms());
    frame = CreateMainWindow();
    CreateRoomWindow(frame);
    RoomServices services;
    services.stopVoice = [this] { log.push_back("stop voice"); };
    services.menu3DSwitchRefused = [this] { log.push_back("refused"); };
    services.applySkin = [this](const std::string&) { log.push_back("skin"); };
    services.updateRoomMenus = [this] { log.push_back("menus"); };
    SetRoomServices(services);
    for (int room = 0; room < kRoomCount; ++room) {
      SetRoomHandlers(room, RoomHandlers{[this, room](RoomInfo*, int target) {
                                           log.push_back("leave " + std::to_string(room) + ">" +
                                                         std::to_string(target));
                                           return refuseLeave ? 0 : 1;
                                         },
                                         [this, room](RoomInfo* info) {
                                           log.push_back("enter " + std::to_string(room));
                                           info->setUp = true;
                                         }});
    }
    gameEvents = SubscribeToGameEvents([this](GameRecord*, GameEvent event) {
      log.push_back("event " + std::to_string(GameEventCode(event)));
    });
  }
  void TearDown() override {
    gameEvents.Reset();
    for (int room = 0; room < kRoomCount; ++room)
      SetRoomHandlers(room, {});
    SetRoomServices({});
    FreeRooms();
    delete frame;
    SetWindowTableBackend({});
    SetCurrentAccelerators(nullptr);
    FreeAppState();
  }

  MainFrame* frame = nullptr;
  std::vector<std::string> log;
  bool refuseLeave = false;
  GameEventSubscription gameEvents;
};

TEST_F(RoomSwitchTest, SwitchLeavesEntersInstallsAndAnnouncesTheRoomsGame) {
  EXPECT_EQ(CurrentRoomId(), kNoRoomYet);
  EXPECT_EQ(SwitchRoom(kRoomLobby), kRoomLobby);
  EXPECT_EQ(log, (std::vector<std::string>{"stop voice", "enter 0", "menus", "event 0"}));
  log.clear();

  RoomInfo* game = RoomByIndex(kRoomGame);
  game->menu = new QMenu;
  game->menu->addMenu("&File");
  game->accelerators = {{QKeyCombination(Qt::Key_F5), 40200}};
  game->command = [](QWidget*, int, std::intptr_t) { return 0; };
  EXPECT_EQ(SwitchRoom(kRoomGame), kRoomGame);
  EXPECT_EQ(log, (std::vector<std::string>{"stop voice", "leave 0>1", "skin", "enter 1", "menus",
                                           "event 0"}));
  EXPECT_EQ(CurrentRoomId(), kRoomGame);
  EXPECT_EQ(CurrentRoom(), game);
  EXPECT_EQ(CurrentAccelerators(), &game->accelerators);
  EXPECT_EQ(frame->menuBar()->actions().size(), 1);
  EXPECT_EQ(frame->minimumSize(), QSize(320, 280));

  // The room already current: nothing is left or entered.
  log.clear();
  EXPECT_EQ(SwitchRoom(kRoomGame), kRoomGame);
  EXPECT_TRUE(log.empty());
  // Back in the lobby the menu goes and the frame has the lobby's fixed size.
  SwitchRoom(kRoomLobby);
  EXPECT_FALSE(frame->menuBar()->isVisible());
  EXPECT_EQ(frame->minimumSize(), QSize(512, 512));
  EXPECT_EQ(frame->maximumSize(), QSize(512, 512));
  EXPECT_EQ(RoomByIndex(19), nullptr);
  EXPECT_EQ(RoomByIndex(-1), nullptr);
}

TEST_F(RoomSwitchTest, TheFrameLeavesTheLobbysFixedSizeForTheRoomsLayout) {
  SwitchRoom(kRoomLobby);
  ASSERT_EQ(frame->maximumSize(), QSize(512, 512));
  RoomLayout layout;
  layout.slots[0] = SlotLayout{0, 0, 760, 600, 1};
  SetRoomLayoutRecord(kRoomGame, layout);
  SwitchRoom(kRoomGame);
  // The lobby's limits must not clamp the place the game room's layout gives.
  EXPECT_EQ(frame->size(), QSize(760, 600));
}

// Lobby, game room, lobby, game room: each room keeps its own frame size. The
// lobby's fixed size is the lobby's; it never becomes the game room's, neither
// for the next visit nor in the layout that is saved.
TEST_F(RoomSwitchTest, BackToTheLobbyKeepsTheGameRoomsFrameSize) {
  RoomLayout lobby;
  lobby.slots[0] = SlotLayout{100, 50, 612, 562, 1};
  SetRoomLayoutRecord(kRoomLobby, lobby);
  RoomLayout game;
  game.slots[0] = SlotLayout{0, 0, 760, 580, 1};
  SetRoomLayoutRecord(kRoomGame, game);
  // As in the program: a lobby layout larger than 512 x 512 maximises the lobby.
  WindowTableHooks hooks;
  hooks.setLobbyMaximised = [this](bool on) { frame->setLobbyMaximised(on); };
  SetWindowTableHooks(hooks);
  // The skin draws the program's frame; the window has no system frame.
  frame->setWindowFlag(Qt::FramelessWindowHint);
  SwitchRoom(kRoomLobby);
  frame->show();
  for (int visit = 0; visit < 2; ++visit) {
    SwitchRoom(kRoomGame);
    EXPECT_EQ(frame->frameGeometry().size(), QSize(760, 580)) << visit;
    EXPECT_EQ(frame->minimumSize(), QSize(320, 280)) << visit;
    SwitchRoom(kRoomLobby);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->frameGeometry().size(), QSize(512, 512)) << visit;
    const SlotLayout& kept = RoomLayoutRecord(kRoomGame)->slots[0];
    EXPECT_EQ(kept.right - kept.left, 760) << visit;
    EXPECT_EQ(kept.bottom - kept.top, 580) << visit;
  }
  // The frame's maximise button in the lobby: the whole work area, then back.
  const QSize work = QGuiApplication::primaryScreen()->availableGeometry().size();
  ASSERT_GE(work.width(), 743);
  ASSERT_GE(work.height(), 736);
  for (const QSize& expected : {work, QSize(512, 512)}) {
    frame->showMaximized();
    QTest::qWait(20);
    EXPECT_EQ(frame->frameGeometry().size(), expected);
    EXPECT_FALSE(frame->isMaximized());
  }
  frame->hide();
  SetWindowTableHooks({});
}

// A board window that takes no keys and no wheel: it only counts what reaches it.
class DeafBoard : public QWidget {
 public:
  using QWidget::QWidget;
  int keys = 0;
  int wheels = 0;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    ++keys;
    event->ignore();
  }
  void keyReleaseEvent(QKeyEvent* event) override {
    ++keys;
    event->ignore();
  }
  void wheelEvent(QWheelEvent* event) override {
    ++wheels;
    event->ignore();
  }
};

TEST_F(RoomSwitchTest, KeysTheBoardLeavesUnhandledDoNotGoRoundForever) {
  // The board window sits in the room window: Qt hands a key it leaves
  // unhandled back to its parents, which hand keys on to the board.
  auto* board = new DeafBoard(TheRoomWindow());
  ASSERT_EQ(RegisterWindow(kBoardSlot, board), 1);
  for (QWidget* target : {static_cast<QWidget*>(TheRoomWindow()), static_cast<QWidget*>(frame)}) {
    board->keys = 0;
    board->wheels = 0;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &release);
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(target, &wheel);
    // Each reaches the board once, however many parents it passes.
    EXPECT_EQ(board->keys, 2) << target->objectName().toStdString();
    EXPECT_EQ(board->wheels, 1) << target->objectName().toStdString();
  }
  RegisterWindow(kBoardSlot, nullptr);
  delete board;
}

TEST_F(RoomSwitchTest, TheRoomsGameGoesOnItsBoardAfterALayoutReadWhileTheRoomWasAway) {
  RoomServices services = TheRoomServices();
  services.boardFromLobby = [this](RoomInfo*, bool fromLobby) {
    log.push_back(fromLobby ? "from lobby" : "not from lobby");
  };
  services.reloadBoardPlacement = [this](RoomInfo*) { log.push_back("placement"); };
  services.notifyBoardView = [this](RoomInfo*) { log.push_back("notify"); };
  services.loadRoomWallpaper = [this](RoomInfo*) { log.push_back("wallpaper"); };
  services.setBoardPosition = [this](RoomInfo*, GameRecord* game) {
    log.push_back(game != nullptr ? "position" : "no game");
  };
  SetRoomServices(services);
  int board = 0;  // stands for the room's board view
  RoomInfo* room = RoomByIndex(kRoomGame);
  room->boardView = reinterpret_cast<BoardView*>(&board);
  GameRecord* game =
      CreateGame(kPlainGame, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
  ASSERT_TRUE(RegisterGame(game, kRoomGame));
  auto boardSteps = [this] {
    std::vector<std::string> steps;
    for (const std::string& entry : log)
      if (entry.find("enter") != 0 && entry.find("leave") != 0 && entry != "stop voice" &&
          entry != "skin" && entry != "menus" && entry.find("event") != 0)
        steps.push_back(entry);
    log.clear();
    return steps;
  };

  SwitchRoom(kRoomLobby);
  log.clear();
  SwitchRoom(kRoomGame);
  EXPECT_EQ(boardSteps(),
            (std::vector<std::string>{"wallpaper", "from lobby", "notify", "position"}));
  // A layout file read while the room was away: the board is placed again
  // and the wallpaper reloaded, once.
  SwitchRoom(kRoomDatabase);
  room->layoutChanged = true;
  log.clear();
  SwitchRoom(kRoomGame);
  EXPECT_EQ(boardSteps(),
            (std::vector<std::string>{"not from lobby", "placement", "wallpaper", "position"}));
  EXPECT_FALSE(room->layoutChanged);
  // Without a game the board keeps what it shows.
  UnregisterGame(game);
  DestroyGame(game);
  SwitchRoom(kRoomDatabase);
  log.clear();
  SwitchRoom(kRoomGame);
  EXPECT_EQ(boardSteps(), (std::vector<std::string>{"not from lobby"}));
  room->boardView = nullptr;
}

TEST_F(RoomSwitchTest, TheGameRoomShowsItsTileAndKeepsTheTutorialProposalOnlyBesideItsPanel) {
  QWidget shortcuts;
  QWidget proposal;
  RegisterWindow(kShortcutsSlot, &shortcuts);
  RegisterWindow(45, &proposal);
  RoomLayout layout;
  layout.slots[45] = SlotLayout{10, 10, 200, 100, 1};
  SetRoomLayoutRecord(kRoomGame, layout);
  RoomInfo* room = RoomByIndex(kRoomGame);
  room->shortcutTile = 117;
  room->tileName = "SHORTCUT_TILE";
  bool panelShown = false;
  TheRoomCommandServices().tutorialPanelShown = [&](int shownRoom) {
    return shownRoom == kRoomGame && panelShown;
  };
  const struct {
    bool panel;
    int beginner;
    bool proposalStays;
  } kCases[] = {{false, 0, false}, {true, 0, true}, {false, 1, true}};
  for (const auto& c : kCases) {
    SwitchRoom(kRoomLobby);
    SetRoomLayoutRecord(kRoomGame, layout);
    panelShown = c.panel;
    SetBeginnerMode(c.beginner);
    SwitchRoom(kRoomGame);
    EXPECT_EQ(IsWindowSlotShown(45), c.proposalStays) << c.panel << c.beginner;
  }
  SetBeginnerMode(0);
  EXPECT_EQ(shortcuts.property("shortcutRoom").toInt(), kRoomGame);
  EXPECT_EQ(shortcuts.property("shortcutPage").toInt(), 117);
  EXPECT_EQ(shortcuts.property("shortcutBitmap").toString(), "SHORTCUT_TILE");
  TheRoomCommandServices().tutorialPanelShown = {};
  RegisterWindow(kShortcutsSlot, nullptr);
  RegisterWindow(45, nullptr);
}

TEST_F(RoomSwitchTest, TheBackgroundGoesToTheCurrentRoomsBoardAndTheOldOneIsKeptOnlyWhenAsked) {
  struct Handed {
    int calls = 0;
    bool background = false;
    QRect area;
  } handed;
  RoomServices services = TheRoomServices();
  services.setBoardBackground = [&](RoomInfo*, const QImage* background, const QRect& area) {
    ++handed.calls;
    handed.background = background != nullptr && !background->isNull();
    handed.area = area;
  };
  SetRoomServices(services);
  int board = 0;
  RoomInfo* game = RoomByIndex(kRoomGame);
  RoomInfo* lobby = RoomByIndex(kRoomLobby);
  game->boardView = reinterpret_cast<BoardView*>(&board);
  lobby->boardView = reinterpret_cast<BoardView*>(&board);
  RoomWindow* window = TheRoomWindow();
  window->resize(200, 100);

  // Not the current room: the board hears nothing.
  SwitchRoom(kRoomLobby);
  handed = {};
  ASSERT_EQ(UpdateRoomBackground(game, false), 1);
  EXPECT_EQ(handed.calls, 0);
  // The lobby's board gets the room area but no background.
  ASSERT_EQ(UpdateRoomBackground(lobby, false), 1);
  EXPECT_EQ(handed.calls, 1);
  EXPECT_FALSE(handed.background);
  EXPECT_EQ(handed.area, QRect(0, 0, 200, 100));

  SwitchRoom(kRoomGame);
  window->resize(200, 100);
  ASSERT_EQ(UpdateRoomBackground(game, false), 1);
  EXPECT_TRUE(handed.background);
  EXPECT_EQ(window->background().size(), QSize(200, 100));
  // A gradient room keeps the picture as its wallpaper.
  EXPECT_EQ(game->wallpaper, window->background());
  const QImage first = window->background();
  ASSERT_EQ(UpdateRoomBackground(game, true), 1);
  EXPECT_EQ(window->previousBackground().cacheKey(), first.cacheKey());
  ASSERT_EQ(UpdateRoomBackground(game, false), 1);
  EXPECT_TRUE(window->previousBackground().isNull());
  // No size, no picture: everything stays.
  const QImage kept = window->background();
  window->resize(0, 0);
  handed = {};
  EXPECT_EQ(UpdateRoomBackground(game, false), 0);
  EXPECT_EQ(window->background().cacheKey(), kept.cacheKey());
  EXPECT_EQ(handed.calls, 0);
  game->boardView = nullptr;
  lobby->boardView = nullptr;
}

TEST_F(RoomSwitchTest, ARightClickOnTheRoomOpensTheCurrentRoomsPopup) {
  struct Call {
    QWidget* window = nullptr;
    int flags = -1;
    std::intptr_t argument = 0;
  };
  std::vector<Call> calls;
  SwitchRoom(kRoomGame);
  // A room without a popup opens nothing.
  QContextMenuEvent first(QContextMenuEvent::Mouse, QPoint(30, 40), QPoint(130, 140));
  QCoreApplication::sendEvent(TheRoomWindow(), &first);
  RoomByIndex(kRoomGame)->popup = [&](QWidget* window, int flags, std::intptr_t argument) {
    calls.push_back({window, flags, argument});
  };
  // Sent on by a tool window, with the point made relative to the room window.
  QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(30, 40), QPoint(130, 140));
  QCoreApplication::sendEvent(TheRoomWindow(), &click);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].window, TheRoomWindow());
  EXPECT_EQ(calls[0].argument, (std::intptr_t{40} << 16) | 30);
  EXPECT_TRUE(click.isAccepted());
  // Another room current: its own popup (none) is asked.
  SwitchRoom(kRoomDatabase);
  CallRoomPopupHandler(TheRoomWindow(), 0, 0);
  EXPECT_EQ(calls.size(), 1u);
}

TEST_F(RoomSwitchTest, ARefusingRoomAndTheOnlineGateKeepTheOldRoom) {
  SwitchRoom(kRoomGame);
  log.clear();
  refuseLeave = true;
  EXPECT_EQ(SwitchRoom(kRoomDatabase), kRoomGame);
  EXPECT_EQ(log, (std::vector<std::string>{"stop voice", "leave 1>8", "refused"}));
  EXPECT_EQ(CurrentRoomId(), kRoomGame);
  refuseLeave = false;

  // Online: no login, no live LAN connection.
  log.clear();
  EXPECT_EQ(SwitchRoom(kRoomOnline), kRoomGame);
  EXPECT_EQ(log, (std::vector<std::string>{"stop voice", "refused"}));
  // From the LAN room with a live connection no login is needed.
  RoomServices services = TheRoomServices();
  services.lanConnectionLive = [] { return true; };
  SetRoomServices(services);
  SwitchRoom(kRoomLan);
  EXPECT_EQ(SwitchRoom(kRoomOnline), kRoomOnline);
  // A login that succeeds opens it from anywhere.
  SwitchRoom(kRoomLobby);
  services.lanConnectionLive = {};
  services.onlineLogin = [] { return true; };
  SetRoomServices(services);
  EXPECT_EQ(SwitchRoom(kRoomOnline), kRoomOnline);
}

TEST_F(RoomSwitchTest, MenuCommandsGoToTheRoomThenTheFrameThenTheSharedHandler) {
  std::vector<std::string> route;
  RoomInfo* game = RoomByIndex(kRoomGame);
  game->command = [&](QWidget*, int command, std::intptr_t) {
    route.push_back("room " + std::to_string(command));
    return command == 1 ? 1 : 0;
  };
  MainFrameServices services;
  services.handleRoomCommand = [&](QWidget*, int command, std::intptr_t) {
    route.push_back("shared " + std::to_string(command));
    return 1;
  };
  services.showMessageBox = [&](const std::string& text, unsigned) {
    route.push_back(text);
    return 7;  // No
  };
  SetMainFrameServices(services);
  SwitchRoom(kRoomGame);
  SendCommand(frame, 1);
  SendCommand(frame, 2);
  SendCommand(frame, kCommandExit);
  EXPECT_EQ(route,
            (std::vector<std::string>{"room 1", "room 2", "shared 2", "room 40011", "Exit Now?"}));
  EXPECT_FALSE(AppClosing());
  // While a modal phase runs, the close is refused without a question.
  route.clear();
  SetModalState(0);
  frame->close();
  SetModalState(1);
  EXPECT_TRUE(route.empty());
  SetMainFrameServices({});
}

TEST_F(RoomSwitchTest, ClosingAsksAboutUnsavedGamesBeforeExitNow) {
  std::vector<std::string> asked;
  int unsaved = 0;
  MainFrameServices services;
  services.showMessageBox = [&](const std::string& text, unsigned) {
    asked.push_back(text);
    return 7;  // No
  };
  services.confirmUnsavedGames = [&] {
    asked.push_back("unsaved games");
    return unsaved;
  };
  SetMainFrameServices(services);
  // Nothing unsaved: "Exit Now?" decides.
  frame->close();
  EXPECT_EQ(asked, (std::vector<std::string>{"unsaved games", "Exit Now?"}));
  EXPECT_FALSE(AppClosing());
  // The user chose to stay with a game: nothing more is asked.
  asked.clear();
  unsaved = -1;
  frame->close();
  EXPECT_EQ(asked, std::vector<std::string>{"unsaved games"});
  EXPECT_FALSE(AppClosing());
  // Saved or let go: that answer was the one to leave.
  asked.clear();
  unsaved = 1;
  frame->close();
  EXPECT_EQ(asked, std::vector<std::string>{"unsaved games"});
  EXPECT_TRUE(AppClosing());
  SetAppClosing(false);
  SetMainFrameServices({});
}

TEST_F(RoomSwitchTest, RoomWindowKeepsTheRectangleItIsGivenAndTicksItsTimers) {
  MessageRect rect{10, 20, 410, 320};
  const QPoint where = TheRoomWindow()->pos();
  SendAppMessageWith(TheRoomWindow(), WM_QV_SETROOMRECT, rect);
  // The window takes the area's size where it stands.
  EXPECT_EQ(TheRoomWindow()->size(), QSize(400, 300));
  EXPECT_EQ(TheRoomWindow()->pos(), where);
  MessageRect stored;
  WindowLayoutCommand(kLayoutReadFrameRect, kRoomSlot, &stored);
  EXPECT_EQ(stored.left, 10);
  EXPECT_EQ(stored.top, 20);
  EXPECT_EQ(stored.right, 410);
  EXPECT_EQ(stored.bottom, 320);

  EXPECT_EQ(TheRoomWindow()->answerTimer()->interval(), 250);
  EXPECT_EQ(TheRoomWindow()->onlineTimer()->interval(), 100);
  bool paused = true;
  int polls = 0;
  int ticks = 0;
  RoomServices services = TheRoomServices();
  services.pollEngineAnswers = [&] {
    ++polls;
    return !paused;
  };
  services.clockTick = [&](std::uint32_t) { ++ticks; };
  SetRoomServices(services);
  TheRoomWindow()->RunAnswerTimer();  // paused: the clocks stand still
  paused = false;
  TheRoomWindow()->RunAnswerTimer();
  EXPECT_EQ(polls, 2);
  EXPECT_EQ(ticks, 1);
}

// Idle, the program wakes for nothing: the lobby keeps no game, so the answer
// timer stands there, and the online timer runs only with a service to poll
// and only in the rooms that hold a session.
TEST_F(RoomSwitchTest, TheTimersRunOnlyWhereTheirTickCanChangeSomething) {
  ASSERT_EQ(SwitchRoom(kRoomLobby), kRoomLobby);
  EXPECT_FALSE(TheRoomWindow()->answerTimer()->isActive());
  ASSERT_EQ(SwitchRoom(kRoomGame), kRoomGame);
  EXPECT_TRUE(TheRoomWindow()->answerTimer()->isActive());
  ASSERT_EQ(SwitchRoom(kRoomLobby), kRoomLobby);
  EXPECT_FALSE(TheRoomWindow()->answerTimer()->isActive());

  RoomServices services = TheRoomServices();
  services.pollOnlineServices = {};
  SetRoomServices(services);
  EXPECT_FALSE(TheRoomWindow()->onlineTimer()->isActive());
  services.pollOnlineServices = [] {};
  SetRoomServices(services);
  EXPECT_FALSE(TheRoomWindow()->onlineTimer()->isActive());
  ASSERT_EQ(SwitchRoom(kRoomLan), kRoomLan);
  EXPECT_TRUE(TheRoomWindow()->onlineTimer()->isActive());
  services.pollOnlineServices = {};
  SetRoomServices(services);
  EXPECT_FALSE(TheRoomWindow()->onlineTimer()->isActive());
  services.pollOnlineServices = [] {};
  SetRoomServices(services);
  EXPECT_TRUE(TheRoomWindow()->onlineTimer()->isActive());
  ASSERT_EQ(SwitchRoom(kRoomGame), kRoomGame);
  EXPECT_FALSE(TheRoomWindow()->onlineTimer()->isActive());
}

// What a room said stays with it: back in the lobby, whose one status part
// spans the bar, the next line shown does not bring back the game room's
// last words beside it.
TEST_F(RoomSwitchTest, ANewRoomsStatusLinesStartEmpty) {
  ASSERT_EQ(SwitchRoom(kRoomGame), kRoomGame);
  ShowStatusText(0, "Black Resigned");
  ShowStatusText(2, "Game over");
  ASSERT_EQ(frame->statusText(0), "Black Resigned");
  ASSERT_EQ(SwitchRoom(kRoomLobby), kRoomLobby);
  EXPECT_TRUE(frame->statusTextHidden());
  ShowStatusText(1, "Connecting");
  EXPECT_EQ(frame->statusText(0), "");
  EXPECT_EQ(frame->statusText(2), "");
  EXPECT_EQ(frame->statusText(1), "Connecting");
}

// The room window ends while it holds the focus (as when the main window goes
// after a quit from a dialog): the focus change its end causes asks for the
// current room, and there is none by then, not a half-destroyed room window.
TEST_F(RoomSwitchTest, TheRoomWindowsEndWithTheFocusOnItAnswersNoRoom) {
  ASSERT_EQ(SwitchRoom(kRoomLobby), kRoomLobby);
  RoomWindow* room = TheRoomWindow();
  frame->show();
  frame->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
  room->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), room);
  std::vector<int> seen;
  const QMetaObject::Connection watch =
      QObject::connect(qApp, &QApplication::focusChanged, [&] { seen.push_back(CurrentRoomId()); });
  delete room;
  QObject::disconnect(watch);
  EXPECT_EQ(seen, std::vector<int>{kNoRoomYet});
  EXPECT_EQ(TheRoomWindow(), nullptr);
}

TEST(StatusArea, PartsFollowTheRoomAndProgressScalesToTheSecondPart) {
  EXPECT_EQ(StatusBarEdges(kRoomGame, 1000), (std::array<int, 3>{590, 790, 980}));
  EXPECT_EQ(StatusBarEdges(kRoomLobby, 1000), (std::array<int, 3>{980, -10, -10}));
  MainFrame frame;
  frame.setStatusEdges(StatusBarEdges(kRoomGame, 1000));
  ShowStatusText(0, "Reading file");
  EXPECT_EQ(frame.statusText(0), "Reading file");
  ClearStatusText(0);
  EXPECT_EQ(frame.statusText(0), "");
  HideStatusText();
  EXPECT_TRUE(frame.statusTextHidden());
  frame.setStatusEdges({500, 600, 700});
  ShowStatusProgress(50);
  EXPECT_EQ(frame.progressMaximum(), 600);
  EXPECT_EQ(frame.progressValue(), 300);
}

TEST(FittedText, ShortensWithEllipsisAndShowsTheWholeTextWhenWideEnough) {
  QWidget parent;
  FittedLabel label(&parent, 5480);
  parent.show();
  label.resize(60, 20);
  const QString text = "Thinking lines of the mentor at depth twelve";
  label.setFullText(text);
  EXPECT_TRUE(label.text().endsWith(QChar(0x2026)) || label.text().endsWith("..."));
  EXPECT_LT(label.text().size(), text.size());
  EXPECT_EQ(label.fullText(), text);
  label.resize(2000, 20);
  EXPECT_EQ(label.text(), text);
  label.resize(2, 20);  // less room than the ellipsis: no crash, still the full text kept
  EXPECT_EQ(label.fullText(), text);
}

TEST(SoundResume, AFailingResumeRetriesOnATimerNotInALoop) {
  int attempts = 0;
  bool works = false;
  MainFrameServices services;
  services.resumeSound = [&] {
    ++attempts;
    return works;
  };
  SetMainFrameServices(services);
  MainFrame frame;
  SendAppMessage(&frame, WM_QV_RESUMESOUND);
  EXPECT_EQ(attempts, 1);
  EXPECT_TRUE(frame.soundRetryPending());
  // Handling every waiting message does not spin on the failure.
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(attempts, 1);
  works = true;
  QTest::qWait(700);
  EXPECT_GE(attempts, 2);
  EXPECT_FALSE(frame.soundRetryPending());
  SetMainFrameServices({});
}

}  // namespace
}  // namespace qv
