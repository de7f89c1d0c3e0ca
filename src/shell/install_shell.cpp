#include "shell/install_shell.h"

#include "app/app_state.h"
#include "app/text_table.h"
#include "app/users.h"
#include "game/chess_clock.h"
#include "game/engine/engine_answers.h"
#include "game/engine_answer.h"
#include "game/game_record.h"
#include "game/game_services.h"
#include "game/submit_move.h"
#include "gui/data/data_slots.h"
#include "gui/data/text_tables.h"
#include "gui/dialogs/cursor_manager.h"
#include "gui/dialogs/message_box.h"
#include "gui/dialogs/modal_game_pause.h"
#include "gui/media_standins.h"
#include "gui/skin/gui_skin.h"
#include "platform/qt/app_event.h"
#include "platform/qt/modality.h"
#include "shell/login_dialogs.h"
#include "shell/main_frame.h"
#include "shell/play_rooms.h"
#include "shell/room_system.h"
#include "shell/startup.h"
#include "shell/window_slots.h"

namespace qv {

void InstallDefaultServices() {
  StartupServices startup;
  startup.startSoundLayer = [] { return StartSoundLayer(1) != 0; };
  startup.loadEventSounds = LoadEventSounds;
  startup.stopSoundLayer = StopSoundLayer;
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
  startup.startGuiLibrary = [] {
    InitGuiSkin();
    CreateCursorManager();
  };
  startup.stopGuiLibrary = [] {
    DestroyCursorManager();
    ShutdownGui();
  };
  startup.showMessageBox = ShowMessageBox;
  startup.createUserRecordBuffer = [] { return CreateUserRecordBuffer() != 0; };
  startup.freeUserRecordBuffer = FreeUserRecordBuffer;
  startup.userIsNewToChess = [] {
    const UserRecord* user = CurrentUserRecord();
    return user != nullptr && user->newToChess != 0;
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

  RoomServices rooms;
  rooms.closeModelessMessageBox = CloseModelessMessageBox;
  rooms.scanDatCatalogue = ScanDatCatalogue;
  rooms.applySkin = [](const std::string& skin) { ApplySkin(skin, 0); };
  rooms.createAnswerQueue = CreateEngineAnswerQueue;
  rooms.destroyAnswerQueue = [] { DestroyEngineAnswerQueue(); };
  // Timer 1: the engines' answers first (at most one move a tick), then the clocks.
  rooms.pollEngineAnswers = [] { return DrainEngineAnswers(DispatchEngineOutput); };
  rooms.clockTick = [](std::uint32_t now) {
    static ClockTicker ticker;
    ticker.ClockTick(now, CurrentGame());
  };
  SetRoomServices(std::move(rooms));

  // A log-off keeps every room's players and board options with the user.
  TheUserHooks().beforeLogOff = SaveAllRoomSettings;

  // The window table's calls into the frame: the room area follows the frame's
  // client area (what the frame's menu bar and status bar leave of it).
  WindowTableHooks table;
  table.currentRoom = CurrentRoomId;
  table.setLobbyMaximised = [](bool maximised) {
    if (MainFrame* frame = TheMainFrame()) frame->setLobbyMaximised(maximised);
  };
  table.setRoomRect = [](const MessageRect&) {
    RoomWindow* room = TheRoomWindow();
    if (room == nullptr) return;
    const QRect area = room->geometry();
    const MessageRect rect{area.left(), area.top(), area.left() + area.width(),
                           area.top() + area.height()};
    SendAppMessage(room, WM_QV_SETROOMRECT, 0, reinterpret_cast<std::intptr_t>(&rect));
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
  frame.resumeSound = [] { return ResumeSoundOutput() != 0; };
  frame.pauseSound = PauseSoundOutput;
  frame.playEventSound = PlayEventSound;
  SetMainFrameServices(std::move(frame));

  // The game layer's notices and questions go to the program's message box.
  GameServices& game = Services();
  game.ShowMessageBox = ShowMessageBox;
  game.ShowModelessMessageBoxTimed = [](const std::string& text, unsigned flags, int countdown) {
    ShowModelessMessageBoxTimed(text, flags, nullptr, 0, countdown);
  };
  game.CloseModelessMessageBox = CloseModelessMessageBox;

  InstallModalGamePause();
}

void InstallShell() {
  InstallDefaultServices();
  InstallRoomStandIns();
  InstallPlayRooms();
}

}  // namespace qv
