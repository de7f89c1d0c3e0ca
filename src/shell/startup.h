// The program's entry, start-up and shutdown: the fixed order in which every
// subsystem starts, the main loop, and the teardown in reverse order. What the
// start-up calls in the other layers comes through StartupServices, so that
// the layers built later plug in and tests can follow the order.
#pragma once

#include <QString>
#include <functional>
#include <string>

#include "platform/hook_slots.h"

namespace qv {

struct StartupServices {
  // Media and GUI framework.
  std::function<bool()> startSoundLayer;
  std::function<void()> loadEventSounds;
  std::function<void()> stopSoundLayer;
  std::function<void()> closeAllDataSlots;
  // Names relative to the program folder in the program's spelling ("" none).
  std::function<bool(const std::string& name, int slot)> openDataSlot;
  std::function<bool()> buildDatCatalogue;
  std::function<void()> freeDatCatalogue;
  std::function<bool(const std::string& skinPath)> loadSkin;      // control files and "QV256Data"
  std::function<bool(const std::string& skinName)> openSkinSlot;  // relative, as above
  std::function<bool(const std::string& name)> loadTextTable;     // also makes it current
  std::function<void()> setImportDefaults;
  std::function<void()> freeTextTables;
  std::function<void()> startCursorManager;
  std::function<void()> freeCursorManager;
  std::function<void()> startGuiLibrary;
  std::function<void()> stopGuiLibrary;
  std::function<int(const std::string& text, unsigned flags)> showMessageBox;
  std::function<void()> playIntroMovie;
  // Opening books.
  std::function<void(int slot)> selectBookSlot;
  std::function<bool(const std::string& path)> loadOpeningBook;
  std::function<void()> closeOpeningBook;
  // Users.
  std::function<bool()> createUserRecordBuffer;
  std::function<void()> freeUserRecordBuffer;
  std::function<bool()> userIsNewToChess;
  std::function<void(bool beginner)> runLoginDialog;
  // Database, network, web.
  std::function<bool()> registerDatabaseBoardClasses;
  std::function<void()> startDatabaseHost;
  std::function<void()> stopDatabaseHost;
  std::function<void(const std::string& host)> setWebHost;
  std::function<void()> resetWebRequests;
  // Before anything is torn down: the network's exit-game task, started
  // when the program was closed during an online game, runs to its end
  // (bounded in time).
  std::function<void()> finishExitGame;
  std::function<void()> netShutdown;
  std::function<void()> giveSessionController;
  // Games and windows.
  std::function<void()> freeOpenGames;
  std::function<void()> createToolWindows;
  std::function<void()> destroyToolWindows;
  std::function<void()> initRoomBoard3D;
};
void SetStartupServices(StartupServices services);
StartupServices& TheStartupServices();
void VisitSlots(const StartupServices& table, const SlotVisit& visit);

// Tests: told each step the start-up and the shutdown take, by name.
void SetStartupTrace(std::function<void(const char* step)> trace);

struct ProgramOptions {
  std::string programFolder;  // "" the executable's folder
  QString instanceName;       // "" the user's default
  bool runLoop = true;        // false: start up, then shut down at once (tests)
};

// The whole program: start-up, main loop, shutdown. Answers the exit code.
int RunProgram(int argc, char** argv, const ProgramOptions& options);

// The start-up routines.
bool CreateAppStateOrFail();
int InitStartup(const QString& instanceName);
// What the running copy does when a second start hands over to it: its main
// window comes back from the task bar and to the front, with the dialog it
// waits on, if any, above it.
void BringProgramToFront();
int InitSubsystems();
void ShutdownApp();
bool CheckDisplayDepth();
void FreeOpeningBooks();

// Installed once: a fatal signal tells the engines to quit before the default
// handling ends the process. A second call changes nothing (answers false).
bool SetCrashFilter(const char* name);
using CrashCleanup = void (*)();
void SetCrashCleanup(CrashCleanup cleanup);

inline constexpr unsigned kMbFatal = 0x00051030;  // topmost, set-foreground, system-modal, warning

}  // namespace qv
