#include "shell/install_shell.h"

#include <QCoreApplication>
#include <QDebug>
#include <QTimer>
#include <map>

#include "app/app_state.h"
#include "app/command_ids.h"
#include "app/common_utils.h"
#include "app/text_table.h"
#include "app/users.h"
#include "app/window_table.h"
#include "chess/notation.h"
#include "chess/variants.h"
#include "game/chess_clock.h"
#include "game/engine/engine_answers.h"
#include "game/engine/engine_player.h"
#include "game/engine/mentor_tasks.h"
#include "game/engine_answer.h"
#include "game/game_cursor.h"
#include "game/game_events.h"
#include "game/game_record.h"
#include "game/game_services.h"
#include "game/submit_move.h"
#include "gui/data/data_slots.h"
#include "gui/data/text_tables.h"
#include "gui/dialogs/cursor_manager.h"
#include "gui/dialogs/file_dialog.h"
#include "gui/dialogs/message_box.h"
#include "gui/skin/board_set_catalogue.h"
#include "gui/skin/gui_skin.h"
#include "gui/sound/sound_layer.h"
#include "gui/sound/sound_options.h"
#include "gui/sound/sound_services.h"
#include "gui/util/desktop_utils.h"
#include "platform/app_messages.h"
#include "platform/gui_thread.h"
#include "platform/qt/app_event.h"
#include "platform/qt/loop_control.h"
#include "platform/qt/modality.h"
#include "shell/game/modal_game_pause.h"
#include "shell/lobby_room.h"
#include "shell/login_dialogs.h"
#include "shell/main_frame.h"
#include "shell/main_loop.h"
#include "shell/navigation_bar.h"
#include "shell/play_rooms.h"
#include "shell/room_commands.h"
#include "shell/room_menus.h"
#include "shell/room_system.h"
#include "shell/sound/event_sounds.h"
#include "shell/sound/voice_requests.h"
#include "shell/startup.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

// The game layer's thread timers: timers without a window that call their
// procedure every period until they are killed. The id is the table's own,
// so a stale id kills nothing.
std::map<std::uintptr_t, QTimer*>& ThreadTimers() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static std::map<std::uintptr_t, QTimer*> timers;
  return timers;
}

std::uintptr_t SetThreadTimer(unsigned ms, void (*proc)()) {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static std::uintptr_t lastId = 0;
  if (proc == nullptr || QCoreApplication::instance() == nullptr) return 0;
  auto* timer = new QTimer(QCoreApplication::instance());
  timer->setInterval(static_cast<int>(ms));
  QObject::connect(timer, &QTimer::timeout, timer, [proc] { proc(); });
  timer->start();
  ThreadTimers()[++lastId] = timer;
  return lastId;
}

void KillThreadTimer(std::uintptr_t id) {
  const auto found = ThreadTimers().find(id);
  if (found == ThreadTimers().end()) return;
  // The timer may be the one whose procedure is running now.
  found->second->stop();
  found->second->deleteLater();
  ThreadTimers().erase(found);
}

// The rooms where the user plays games of their own: only their games are
// offered for saving before they close. A puzzle, a drill or a lesson's game
// is the room's, and remade when the room is entered again.
bool RoomPlaysUsersGames(int room) {
  return room == kRoomGame || room == kRoomKids || room == kRoomSetupBoard;
}

// The rooms' games leave the open-game table and the rooms start afresh when
// another user logs in (the current room keeps its own).
void ResetRoomsForNewUser() {
  const int current = CurrentRoomId();
  for (int room = 1; room < kRoomCount; ++room) {
    if (room == current) continue;
    if (GameRecord* game = GameOfRoom(room);
        game != nullptr && RoomPlaysUsersGames(room) && ThePlayRoomServices().offerToSaveGame)
      ThePlayRoomServices().offerToSaveGame(game);
    // The room's windows go first: a lesson left open there puts its game's
    // position back on the board as it closes.
    ResetRoom(room);
    if (GameRecord* game = GameOfRoom(room)) {
      StopGameEngines(game);
      UnregisterGame(game);
      DestroyGame(game);
    }
  }
}

}  // namespace

void InstallSoundServices() {
  // The sounds and the voice as the game layer, the room commands and the
  // login reach them.
  GameServices& game = Services();
  game.PlayEventSound = [](int event) { PlayEventSound(event); };
  game.StopVoice = [] { StopVoice(); };
  game.ActiveVoice = [] { return ActiveVoice() != nullptr; };
  game.AnnounceMove = [](const MoveRecord& move, const Board88& before, int colour,
                         bool allowSounds) {
    AnnounceMove(move, before, colour, nullptr, allowSounds);
  };

  RoomCommandServices& commands = TheRoomCommandServices();
  // The move just made, spoken from the position before it.
  commands.speakMove = [](GameRecord* game, int side) {
    const MoveRecord* move = game != nullptr ? CurrentMove(game) : nullptr;
    if (move == nullptr) return;
    Board88 before = game->board;
    UnmakeMove(*move, before);
    SpeakMove(*move, before, side);
  };
  commands.stopVoice = [] { StopVoice(); };
  commands.pauseVoice = [] { PauseVoice(ActiveVoice()); };
  commands.resumeVoice = [] { ResumeVoice(ActiveVoice()); };
  commands.soundOptions = [](QWidget* owner) { ShowSoundOptions(owner); };

  TheLoginServices().playSound = [](const std::string& path, float volume) {
    PlaySoundEffect(path, volume, 1);
  };

  // While a voice builds, the pointer is busy and the status line says so.
  SoundServices& sound = TheSoundServices();
  sound.setVoiceCursors = [](int kind) {
    SetCursorKind(TheMainFrame(), kind);
    if (QWidget* board = WindowBySlot(kBoardSlot)) SetCursorKind(board, kind);
  };
  sound.showStatusText = [](int line, const std::string& text) { ShowStatusText(line, text); };
  sound.hideStatusText = HideStatusText;
}

namespace {

// Start-up and shutdown: the sound layer, the data slots, the skin, the text
// tables, the cursors, the user record and the login.
void InstallStartupServices() {
  StartupServices startup;
  startup.startSoundLayer = [] { return SoundStartup(kSoundModeDriver) == kSoundModeDriver; };
  startup.loadEventSounds = RegisterSoundScheme;
  startup.stopSoundLayer = [] { SoundShutdown(); };
  startup.closeAllDataSlots = CloseAllDataSlots;
  startup.openDataSlot = [](const std::string& name, int slot) {
    return OpenDataSlot(name.empty() ? nullptr : name.c_str(), slot) != 0;
  };
  startup.buildDatCatalogue = [] { return BuildDatCatalogue() != 0; };
  startup.freeDatCatalogue = FreeDatCatalogue;
  startup.loadSkin = LoadStartupSkin;
  // Slot 9 is the current skin's "QV256Data" library.
  startup.openSkinSlot = [](const std::string&) { return OpenSkinResourceSlot(); };
  startup.loadTextTable = [](const std::string& name) {
    const bool loaded = LoadTextTable(name) != 0;
    SelectTextTable(name);
    return loaded;
  };
  startup.freeTextTables = FreeTextTables;
  startup.setImportDefaults = SetImportDefaults;
  startup.startCursorManager = [] { CreateCursorManager(); };
  startup.freeCursorManager = [] { DestroyCursorManager(); };
  startup.startGuiLibrary = InitGuiSkin;
  startup.stopGuiLibrary = ShutdownGui;
  startup.showMessageBox = ShowMessageBox;
  startup.createUserRecordBuffer = [] { return CreateUserRecordBuffer() != 0; };
  startup.freeUserRecordBuffer = FreeUserRecordBuffer;
  startup.userIsNewToChess = [] {
    const UserRecord* user = CurrentUserRecord();
    return user != nullptr && user->guidedTutorials != 0;
  };
  // With no player yet, or a beginner, the start-up asks who plays.
  startup.runLoginDialog = [](bool beginner) {
    if (beginner) SetBeginnerMode(1);
    RunLoginDialog(TheMainFrame());
  };
  startup.freeOpenGames = DestroyAllGames;
  // The play rooms read and clear the beginner mode the login set.
  PlayRoomServices& play = ThePlayRoomServices();
  play.beginnerMode = [] { return BeginnerMode() != 0; };
  play.clearBeginnerMode = [] { SetBeginnerMode(0); };
  SetStartupServices(std::move(startup));
}

// The room system's periodic work, the window table's calls into the frame and
// the frame's own services.
void InstallRoomAndFrameServices() {
  RoomServices rooms;
  rooms.closeModelessMessageBox = CloseModelessMessageBox;
  rooms.stopVoice = [] { StopVoice(); };
  rooms.scanDatCatalogue = ScanDatCatalogue;
  rooms.applySkin = [](const std::string& skin) { ApplySkin(skin, 0); };
  rooms.createAnswerQueue = CreateEngineAnswerQueue;
  rooms.destroyAnswerQueue = [] { DestroyEngineAnswerQueue(); };
  // Timer 1: the engines' answers first (at most one move a tick), then the
  // mentor's tasks (the workers' results, a mentor that never answers) and
  // the outside engines that never answered, then the clocks.
  rooms.pollEngineAnswers = [] {
    const bool goOn = DrainEngineAnswers(DispatchEngineOutput);
    PollMentorTasks();
    WatchSilentEngines();
    return goOn;
  };
  rooms.clockTick = [](std::uint32_t now) {
    // The GUI thread's alone (checked in the check build).
    QV_ASSERT_GUI_THREAD();
    static ClockTicker ticker;
    ticker.ClockTick(now, CurrentGame());
  };
  SetRoomServices(std::move(rooms));

  // A log-off keeps every room's players and board options with the user.
  TheUserHooks().beforeLogOff = SaveAllRoomSettings;

  // An address no browser took is said in the program's message box.
  SetOpenFailureNotice([](int, const std::string& text) { ShowMessageBox(text, kMbOk); });

  // The window table's calls into the frame: the room area follows the frame's
  // client area (what the frame's menu bar and status bar leave of it).
  WindowTableHooks table;
  table.currentRoom = CurrentRoomId;
  table.pocketCommandEnabled = [] {
    return IsMenuCommandEnabled(TheMainFrame(), kCommandPocket) != 0;
  };
  table.setLobbyMaximised = [](bool maximised) {
    if (MainFrame* frame = TheMainFrame()) frame->setLobbyMaximised(maximised);
  };
  table.setRoomRect = [](const MessageRect&) {
    RoomWindow* room = TheRoomWindow();
    if (room == nullptr) return;
    const QRect area = room->geometry();
    const MessageRect rect{area.left(), area.top(), area.left() + area.width(),
                           area.top() + area.height()};
    SendAppMessageWith(room, WM_QV_SETROOMRECT, rect);
  };
  SetWindowTableHooks(std::move(table));

  MainFrameServices frame;
  frame.showMessageBox = ShowMessageBox;
  frame.stopGameEngines = [] {
    if (GameRecord* game = CurrentGame()) StopGameEngines(game);
  };
  frame.logOffUser = [] {
    if (TheAppState() != nullptr) LogOffUser();
  };
  frame.resumeSound = [] { return ReacquireSoundDriver() != 0; };
  frame.pauseSound = [] { ReleaseSoundDriver(); };
  frame.playEventSound = [](int event) { PlayEventSound(event); };
  frame.stopVoice = [] { StopVoice(); };
  SetMainFrameServices(std::move(frame));
}

// What the game layer and the main loop ask of the frame.
void InstallGameServices() {
  // The game layer's notices and questions go to the program's message box.
  GameServices& game = Services();
  game.ShowMessageBox = ShowMessageBox;
  game.ShowModelessMessageBoxTimed = [](const std::string& text, unsigned flags, int countdown) {
    ShowModelessMessageBoxTimed(text, flags, nullptr, 0, countdown);
  };
  game.CloseModelessMessageBox = CloseModelessMessageBox;
  // Pause stops the frame tasks while its box is up.
  game.SetActivityLevel = [](int level) { SetActivityLevel(level); };
  game.SetThreadTimer = SetThreadTimer;
  game.KillThreadTimer = KillThreadTimer;
  game.DebugOutput = [](const std::string& line) { qDebug("%s", line.c_str()); };

  RoomCommandServices& commands = TheRoomCommandServices();
  commands.setCursorKind = [](int kind) { SetCursorKind(TheMainFrame(), kind); };

  MainLoopHooks loop = TheMainLoopHooks();
  loop.boardWindow = [] { return WindowBySlot(kBoardSlot); };
  loop.carryOutVoiceStop = CarryOutVoiceStop;
  SetMainLoopHooks(std::move(loop));
}

// Users: complaints in the program's box, its random numbers, the rooms
// reset for a new user, the file dialogs in the new user's folder and the
// new user's name on the start page; the variants' notices and the login's
// quit.
void InstallUserServices() {
  UserHooks& users = TheUserHooks();
  users.complain = [](int textId, const std::string& name) {
    std::string text = LoadText(textId);
    if (const auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, name);
    ShowMessageBox(text, kMbOk | kMbIconWarning);
  };
  users.random = [] { return RandomBelow(0x8000); };
  users.resetRooms = ResetRoomsForNewUser;
  users.afterLogIn = [] {
    // The file dialogs start in the documents folder and then stay in the
    // folder shown last, through the logins of every visit to the lobby;
    // another player starts afresh. The name is the GUI thread's own.
    // The GUI thread's alone (checked in the check build).
    QV_ASSERT_GUI_THREAD();
    static std::string lastPlayer;
    if (CurrentUserName() != lastPlayer) {
      lastPlayer = CurrentUserName();
      SetFileDialogFolder(std::string());
    }
    // Who plays now, on the start page.
    const auto& showName = ThePlayRoomServices().showStartPageName;
    if (const UserRecord* record = CurrentUserRecord(); record != nullptr && showName)
      showName(UserDisplayName(*record));
  };

  AppStateHooks state = TheAppStateHooks();
  state.broadcastWithoutGame = [](int event) {
    PublishGameEvent(nullptr, static_cast<GameEvent>(event));
  };
  SetAppStateHooks(std::move(state));

  // The variants' rules write their notices on the status line and draw
  // from the program's random numbers.
  VariantServices variants = CurrentVariantServices();
  variants.statusLine = [](int line, const std::string& text) { ShowStatusText(line, text); };
  variants.randomBelow = RandomBelow;
  SetVariantServices(std::move(variants));

  // "Exit Now?" in the login dialog ends the program as the frame's own close.
  TheLoginServices().quitProgram = QuitProgramOrderly;
}

}  // namespace

void InstallDefaultServices() {
  InstallStartupServices();
  InstallRoomAndFrameServices();
  InstallGameServices();
  InstallSoundServices();
  InstallUserServices();
  InstallModalGamePause();
}

void InstallShell() {
  InstallDefaultServices();
  InstallRoomStandIns();
  InstallLobbyRoom();
  InstallPlayRooms();
  InstallNavigationBar();
}

}  // namespace qv
