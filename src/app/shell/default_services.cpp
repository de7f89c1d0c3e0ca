/*
 * Fills three tables of callbacks and hands each to its setter, so that the shell reaches sound,
 * data slots, skins, users, games and the answer queue without calling them directly. Small
 * lambdas adapt signatures, mostly by turning integer results into bool. The message box is shared
 * by the startup and main frame tables, and the pause function at the top is registered last, as
 * the modal hook.
 */
#include "app/shell/default_services.h"

#include <QMessageBox>

#include "app/app_state.h"
#include "app/shell/answer_queue_link.h"
#include "app/shell/main_frame.h"
#include "app/shell/room_system.h"
#include "app/shell/startup.h"
#include "app/text_table.h"
#include "app/users.h"
#include "game/chess_clock.h"
#include "game/game_record.h"
#include "game/submit_move.h"
#include "gui/data/data_slots.h"
#include "gui/data/text_tables.h"
#include "gui/media_standins.h"
#include "gui/skin/gui_skin.h"
#include "platform/qt/modality.h"

namespace qv {
namespace {

constexpr std::uint32_t kOnlineGameFlag = 0x400;

// Pauses the current game's clock and the engine answers around a modal
// dialog. The previous pause value comes back whatever the dialog did, also
// when it destroyed the game: a dialog must never leave every game frozen.
std::function<void()> PauseCurrentGame() {
  GameRecord* game = CurrentGame();
  // An empty function tells the caller that nothing was paused. A clock that was already stopped
  // takes this way out too, so closing the dialog cannot restart it.
  if (game == nullptr || (game->flags & kOnlineGameFlag) != 0 || IsClockPaused(*game)) return {};
  // The closure keeps the guid, not the pointer, because the pointer would dangle if the game were
  // destroyed while the dialog is up.
  const GameGuid guid = game->guid;
  PauseClock(*game);
  // If the answers were paused before, previous is true and the closure leaves them paused.
  const bool previous = answers::SetPause(true);
  return [guid, previous] {
    if (GameRecord* again = GameByGuid(guid)) ResumeClock(*again);
    answers::SetPause(previous);
  };
}

}  // namespace

int ShellMessageBox(const std::string& text, unsigned flags) {
  QMessageBox box(TheMainFrame());
  box.setWindowTitle(QString::fromStdString(LoadText(1)));
  box.setText(QString::fromStdString(text));
  // The low four bits choose the buttons and the next four the icon: 0x34 splits into 4 and 0x30,
  // a warning with Yes and No. The topmost bit tested below lies outside both masks.
  const unsigned buttons = flags & 0xF;
  const unsigned icon = flags & 0xF0;
  box.setIcon(icon == 0x10   ? QMessageBox::Critical
              : icon == 0x20 ? QMessageBox::Question
              : icon == 0x30 ? QMessageBox::Warning
              : icon == 0x40 ? QMessageBox::Information
                             : QMessageBox::NoIcon);
  if (buttons == 4 || buttons == 3) {
    box.addButton(QMessageBox::Yes);
    box.addButton(QMessageBox::No);
    if (buttons == 3) box.addButton(QMessageBox::Cancel);
  } else {
    box.addButton(QMessageBox::Ok);
  }
  if ((flags & 0x40000) != 0) box.setWindowFlag(Qt::WindowStaysOnTopHint);
  // exec runs its own event loop and returns only when the box has closed, so these two calls
  // bracket the whole time it is up.
  SetModalState(0);
  const int answer = box.exec();
  SetModalState(1);
  // Callers get these plain numbers instead of Qt's button values; Ok falls to the default and
  // gives 1.
  switch (answer) {
    case QMessageBox::Yes:
      return 6;
    case QMessageBox::No:
      return 7;
    case QMessageBox::Cancel:
      return 2;
    default:
      return 1;
  }
}

void InstallDefaultServices() {
  StartupServices startup;
  startup.startSoundLayer = [] { return StartSoundLayer(1) != 0; };
  startup.loadEventSounds = LoadEventSounds;
  startup.stopSoundLayer = StopSoundLayer;
  startup.closeAllDataSlots = CloseAllDataSlots;
  startup.openDataSlot = [](const std::string& name, int slot) {
    // An empty name reaches OpenDataSlot as a null pointer, not as a pointer to an empty string.
    return OpenDataSlot(name.empty() ? nullptr : name.c_str(), slot) != 0;
  };
  startup.buildDatCatalogue = [] { return BuildDatCatalogue() != 0; };
  startup.freeDatCatalogue = FreeDatCatalogue;
  startup.loadSkin = LoadStartupSkin;
  // Slot 9 is the current skin's "QV256Data" library.
  startup.openSkinSlot = [](const std::string&) { return OpenSkinResourceSlot(); };
  startup.loadTextTable = [](const std::string& name) {
    // The result is stored first because the selection follows whether or not the load succeeded.
    const bool loaded = LoadTextTable(name) != 0;
    SelectTextTable(name);
    return loaded;
  };
  startup.freeTextTables = FreeTextTables;
  startup.startGuiLibrary = [] { InitGuiSkin(); };
  startup.stopGuiLibrary = ShutdownGui;
  startup.showMessageBox = ShellMessageBox;
  startup.createUserRecordBuffer = [] { return CreateUserRecordBuffer() != 0; };
  startup.freeUserRecordBuffer = FreeUserRecordBuffer;
  startup.userIsNewToChess = [] {
    const UserRecord* user = CurrentUserRecord();
    // Without a current user record the answer is false.
    return user != nullptr && user->newToChess != 0;
  };
  startup.freeOpenGames = DestroyAllGames;
  SetStartupServices(std::move(startup));

  RoomServices rooms;
  rooms.scanDatCatalogue = ScanDatCatalogue;
  rooms.applySkin = [](const std::string& skin) { ApplySkin(skin, 0); };
  rooms.createAnswerQueue = answers::CreateQueue;
  rooms.destroyAnswerQueue = answers::DestroyQueue;
  rooms.pollEngineAnswers = [] { return !answers::Paused(); };
  rooms.clockTick = [](std::uint32_t now) {
    // Static, so that the ticker keeps its state from one tick to the next; the current game is
    // looked up afresh each time.
    static ClockTicker ticker;
    ticker.ClockTick(now, CurrentGame());
  };
  SetRoomServices(std::move(rooms));

  MainFrameServices frame;
  frame.showMessageBox = ShellMessageBox;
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

  SetModalPauseHook(PauseCurrentGame);
}

}  // namespace qv
