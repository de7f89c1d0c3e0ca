#include "shell/startup.h"

#include "app/common_utils.h"

#include <unistd.h>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "app/app_state.h"
#include "app/command_line.h"
#include "app/settings.h"
#include "app/text_table.h"
#include "game/chess_clock.h"
#include "platform/gui_thread.h"
#include "platform/native_path.h"
#include "platform/profile_ini.h"
#include "platform/qt/accelerators.h"
#include "platform/qt/loop_control.h"
#include "platform/qt/modality.h"
#include "shell/main_frame.h"
#include "shell/main_loop.h"
#include "shell/room_commands.h"
#include "shell/room_system.h"
#include "shell/single_instance.h"
#include "shell/splash.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

constexpr int kFatalResources = 314;
constexpr int kFatalMentorBook = 316;
constexpr int kAnotherUserRuns = 100;
constexpr int kBookSlotReference = 0;
constexpr int kBookSlotMentor = 4;
constexpr int kBookSlots = 6;
constexpr unsigned kMbOkOnly = 0;

StartupServices& Services() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static StartupServices services;
  return services;
}

std::function<void(const char*)>& StartupTrace() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static std::function<void(const char*)> trace;
  return trace;
}

void Trace(const char* step) {
  if (StartupTrace()) StartupTrace()(step);
}

template <typename F>
void Call(const F& function) {
  if (function) function();
}

void ShowFatal(int textId) {
  if (Services().showMessageBox) Services().showMessageBox(LoadText(textId), kMbFatal);
}

// The GUI thread's alone (checked in the check build).
bool& StartupFinished() {
  QV_ASSERT_GUI_THREAD();
  static bool startupDone = false;
  return startupDone;
}
// The GUI thread's alone (checked in the check build).
bool& ShutdownFinished() {
  QV_ASSERT_GUI_THREAD();
  static bool shutdownDone = true;
  return shutdownDone;
}

// ---- Crash filter ----------------------------------------------------------------

char g_crashName[64] = {};
CrashCleanup g_crashCleanup = nullptr;

void CrashHandler(int signal) {
  if (g_crashCleanup != nullptr) g_crashCleanup();
  // The next start would take over the files anyway; a crash leaves none.
  RemoveSingleInstanceFilesAfterCrash();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// Dialog 162: the display has fewer than 16 bits per pixel.
void RunVideoModeCheck() {
  QDialog dialog;
  dialog.setWindowTitle(QStringLiteral("Quorvane: Tidewater Edition Video Mode Check"));
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel(
      QStringLiteral("Quorvane: Tidewater Edition requires a 16-bit video mode. Please change the "
                     "display's colour depth and start the program again.")));
  auto* buttons = new QDialogButtonBox(&dialog);
  buttons->addButton(QStringLiteral("Quit"), QDialogButtonBox::RejectRole);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  dialog.exec();
}

}  // namespace

void SetStartupServices(StartupServices services) {
  Services() = std::move(services);
}

StartupServices& TheStartupServices() {
  return Services();
}

void SetStartupTrace(std::function<void(const char* step)> trace) {
  StartupTrace() = std::move(trace);
}

bool SetCrashFilter(const char* name) {
  if (g_crashName[0] != '\0') return false;
  std::strncpy(g_crashName, name != nullptr ? name : "Application", sizeof g_crashName - 1);
  struct sigaction action = {};
  action.sa_handler = CrashHandler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
    sigaction(signal, &action, nullptr);
  return true;
}

void SetCrashCleanup(CrashCleanup cleanup) {
  g_crashCleanup = cleanup;
}

bool CheckDisplayDepth() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr && screen->depth() > 15;
}

bool CreateAppStateOrFail() {
  if (TheAppState() != nullptr) return true;
  if (CreateAppState() != 0) return true;
  ShowFatal(kFatalResources);
  return false;
}

void BringProgramToFront() {
  MainFrame* frame = TheMainFrame();
  if (frame == nullptr) return;
  // Restored to what it was before it was minimised (maximised stays so).
  if (frame->isMinimized()) frame->setWindowState(frame->windowState() & ~Qt::WindowMinimized);
  frame->show();
  frame->raise();
  frame->activateWindow();
  // A dialog the program waits on stays above its window.
  if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal != frame) {
    modal->raise();
    modal->activateWindow();
  }
}

int InitStartup(const QString& instanceName) {
  Trace("single instance");
  const QString name = instanceName.isEmpty() ? DefaultInstanceName() : instanceName;
  const InstanceCheck check = CheckSingleInstance(name, BringProgramToFront);
  if (check == InstanceCheck::kRaisedOther) {
    // The window that came to the front says the rest; a terminal gets a line.
    std::fputs(
        "Quorvane: Tidewater Edition is already running on this display; "
        "its window was brought to the front.\n",
        stderr);
    return 0;
  }
  if (check == InstanceCheck::kNoAnswer) {
    if (Services().showMessageBox) Services().showMessageBox(LoadText(kAnotherUserRuns), 0);
    return 0;
  }
  QCoreApplication::setOrganizationName("Norvexa");
  QCoreApplication::setApplicationName("Quorvane Tidewater Edition");
  Trace("cursor manager");
  Call(Services().startCursorManager);
  SeedRandom();
  Trace("window table");
  ResetWindowTable();
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    DisplayMetrics metrics;
    metrics.desktopWidth = metrics.screenWidth = screen->geometry().width();
    metrics.desktopHeight = metrics.screenHeight = screen->geometry().height();
    const QRect work = screen->availableGeometry();
    metrics.workLeft = work.left();
    metrics.workTop = work.top();
    metrics.workRight = work.left() + work.width();
    metrics.workBottom = work.top() + work.height();
    SetDisplayMetrics(metrics);
  }
  Trace("gui library");
  Call(Services().startGuiLibrary);
  Call(Services().giveSessionController);
  return 1;
}

int InitSubsystems() {
  StartupServices& services = Services();
  const std::string ini = GlobalIniPath();
  // 1: the audio probe. The event sounds are loaded whenever the sound layer
  // starts, also when the last run had it switched off.
  Trace("audio");
  const bool started = services.startSoundLayer && services.startSoundLayer();
  if (started) Call(services.loadEventSounds);
  if (IsAudioOff() == 0 || started)
    WriteProfileString(ini, "settings", "NoAudio", started ? "0" : "1");

  Trace("data slots");
  Call(services.closeAllDataSlots);
  const bool userRecord = !services.createUserRecordBuffer || services.createUserRecordBuffer();
  const bool rooms = CreateRooms();
  const bool facesSlot = !services.openDataSlot || services.openDataSlot("data\\tdata\\faces", 1);
  const bool catalogue = !services.buildDatCatalogue || services.buildDatCatalogue();
  if (!userRecord || !rooms || !facesSlot || !catalogue) {
    ShowFatal(kFatalResources);
    return 0;
  }
  if (services.openDataSlot) {
    static constexpr struct {
      int slot;
      const char* path;
    } kSlots[] = {{7, "data\\tdata\\moves"},
                  {3, "data\\tdata\\varektut"},
                  {2, "data\\tdata\\tutorial"},
                  {4, "data\\tdata\\vsaudio"},
                  {5, "data\\tdata\\tbaudio"},
                  {6, "data\\tdata\\nla"},
                  {10, nullptr},
                  {11, nullptr},
                  {12, nullptr},
                  {13, "data\\tdata\\NewBase.dat"}};
    // The names stay relative, as for the faces: the slots locate them below
    // the program folder and refuse a name that starts at the root.
    for (const auto& entry : kSlots)
      services.openDataSlot(entry.path != nullptr ? entry.path : std::string(), entry.slot);
  }

  Trace("skin");
  std::string skin = CurrentUserName().empty() ? std::string() : UserSkinFile(CurrentUserName());
  if (skin.empty()) skin = kDefaultSkin;
  const std::string skinPath = ResolveDataPath(SkinFolder(), skin);
  // The skin slot names its file from the program folder.
  const std::string skinName =
      std::filesystem::path(skinPath).lexically_relative(ProgramFolder()).string();
  const bool skinLoaded = !services.loadSkin || services.loadSkin(skinPath);
  if (!skinLoaded || (services.openSkinSlot && !services.openSkinSlot(skinName))) {
    ShowFatal(kFatalResources);
    return 0;
  }
  if (!ProgramFolder().empty() && chdir(ProgramFolder().c_str()) != 0) {
    ShowFatal(kFatalResources);
    return 0;
  }

  Trace("text table");
  const std::string table = GetProfileString(ini, "language", "NLA", "ENGMESS", 20);
  if (services.loadTextTable) services.loadTextTable(table);
  Call(services.setImportDefaults);

  Trace("mentor books");
  if (services.loadOpeningBook) {
    if (services.selectBookSlot) services.selectBookSlot(kBookSlotMentor);
    const std::string coach = GetProfileString(ini, "settings", "coachbook", "Mentor.obk", 20);
    if (!services.loadOpeningBook(ResolveDataPath(OpeningBooksFolder(), coach)) &&
        !services.loadOpeningBook(ResolveDataPath(OpeningBooksFolder(), "Mentor.obk"))) {
      ShowFatal(kFatalMentorBook);
      return 0;
    }
    if (services.selectBookSlot) services.selectBookSlot(kBookSlotReference);
    const std::string book = GetProfileString(ini, "engine", "book", "mentor.obk", 128);
    if (!services.loadOpeningBook(ResolveDataPath(OpeningBooksFolder(), book))) {
      ShowFatal(kFatalMentorBook);
      return 0;
    }
  }
  return 1;
}

void FreeOpeningBooks() {
  StartupServices& services = Services();
  if (!services.closeOpeningBook) return;
  for (int slot = 0; slot < kBookSlots; ++slot) {
    if (services.selectBookSlot) services.selectBookSlot(slot);
    services.closeOpeningBook();
  }
}

void ShutdownApp() {
  if (ShutdownFinished()) return;
  ShutdownFinished() = true;
  StartupServices& services = Services();
  Trace("shutdown: exit game");
  Call(services.finishExitGame);
  Trace("shutdown: web requests");
  Call(services.resetWebRequests);
  Trace("shutdown: network");
  Call(services.netShutdown);
  Trace("shutdown: tool windows");
  Call(services.destroyToolWindows);
  Trace("shutdown: database host");
  Call(services.stopDatabaseHost);
  Trace("shutdown: rooms");
  FreeRooms();
  if (IsAudioOff() == 0) {
    Trace("shutdown: sound");
    Call(services.stopSoundLayer);
  }
  Trace("shutdown: open games");
  Call(services.freeOpenGames);
  Trace("shutdown: user record");
  Call(services.freeUserRecordBuffer);
  Trace("shutdown: data catalogue");
  Call(services.freeDatCatalogue);
  Trace("shutdown: opening books");
  FreeOpeningBooks();
  Trace("shutdown: text tables");
  Call(services.freeTextTables);
  Trace("shutdown: cursor manager");
  Call(services.freeCursorManager);
  Trace("shutdown: data slots");
  Call(services.closeAllDataSlots);
  Trace("shutdown: gui library");
  Call(services.stopGuiLibrary);
  Trace("shutdown: app state");
  FreeAppState();
  Trace("shutdown: single instance");
  ReleaseSingleInstance();
}

int RunProgram(int argc, char** argv, const ProgramOptions& options) {
  StartupServices& services = Services();
  std::string words;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) words += ' ';
    words += argv[i];
  }
  ParseCommandLine(words);
  SetCrashFilter("QuorvaneTidewater");
  InstallAcceleratorFilter(qApp);
  SetAcceleratorRoomSource([] { return CurrentRoomId(); });
  SetAcceleratorCommandGate([](int command) { return RoomCommandReady(command); });
  if (!CheckDisplayDepth()) {
    Trace("display depth");
    RunVideoModeCheck();
    return 0;
  }
  Trace("splash");
  StartSplash();
  // A counter whose scale comes out 0 still times the voice requests (one
  // count a millisecond), but the user hears of it.
  if (!InitMilliseconds() && services.showMessageBox)
    services.showMessageBox(std::string(MillisecondStopwatch::kScaleErrorCaption) + "\r\n\n" +
                                MillisecondStopwatch::kScaleErrorText,
                            kMbOkOnly);
  Trace("app state");
  if (!CreateAppState(options.programFolder)) {
    ShowFatal(kFatalResources);
    EndSplash();
    return 0;
  }
  if (!InitStartup(options.instanceName)) {
    EndSplash();
    FreeAppState();
    return 0;
  }
  ShutdownFinished() = false;
  PumpSplash();
  Trace("main window");
  MainFrame* frame = CreateMainWindow();
  CenterWindow(frame);
  InstallModalHooks();
  InstallWindowTableBackend();
  Trace("subsystems");
  const bool subsystems = InitSubsystems() != 0;
  PumpSplash();
  bool ok = subsystems;
  if (ok && GetProfileInt(GlobalIniPath(), "settings", "IntroMovie", 1) != 0) {
    Trace("intro movie");
    Call(services.playIntroMovie);
  }
  if (ok) {
    Trace("frame task lists");
    CreateFrameTaskList(0);
    CreateFrameTaskList(1);
    Trace("room window");
    CreateRoomWindow(frame);
    Trace("database board classes");
    ok = !services.registerDatabaseBoardClasses || services.registerDatabaseBoardClasses();
  }
  if (ok) {
    Trace("tool windows");
    Call(services.createToolWindows);
    Trace("web settings");
    const std::string ini = GlobalIniPath();
    if (AppSettings* settings = TheAppSettings()) {
      settings->webSite = GetProfileString(ini, "web", "website", "", 128);
      settings->webHost = GetProfileString(ini, "web", "host", "", 128);
      settings->webPath = GetProfileString(ini, "web", "path", "", 128);
      if (services.setWebHost) services.setWebHost(settings->webHost);
    }
    Trace("database host");
    Call(services.startDatabaseHost);
    Trace("first room");
    SwitchRoom(GetProfileInt(ini, "debug", "auto_room_select", 0));
    Call(services.initRoomBoard3D);
    PumpSplash();
    EndSplash();
    Trace("show main window");
    ShowMainWindow();
    if (CurrentUserName() == "no user") {
      LimitFrameRate();
      if (services.runLoginDialog) services.runLoginDialog(false);
    } else if (services.userIsNewToChess && services.userIsNewToChess()) {
      LimitFrameRate();
      if (services.runLoginDialog) services.runLoginDialog(true);
    }
    StartupFinished() = true;
    if (options.runLoop) {
      Trace("main loop");
      SetMainLoopRunning(true);
      RunMainLoop();
    }
  }
  EndSplash();
  // Every way out runs the shutdown; no message is waited for after the loop.
  if (MainFrame* remaining = TheMainFrame()) delete remaining;
  QCoreApplication::sendPostedEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ShutdownApp();
  Trace("frame task lists freed");
  DestroyFrameTaskList(0);
  DestroyFrameTaskList(1);
  StartupFinished() = false;
  return 0;
}

void VisitSlots(const StartupServices& table, const SlotVisit& visit) {
  QV_VISIT_SLOT(visit, table, startSoundLayer);
  QV_VISIT_SLOT(visit, table, loadEventSounds);
  QV_VISIT_SLOT(visit, table, stopSoundLayer);
  QV_VISIT_SLOT(visit, table, closeAllDataSlots);
  QV_VISIT_SLOT(visit, table, openDataSlot);
  QV_VISIT_SLOT(visit, table, buildDatCatalogue);
  QV_VISIT_SLOT(visit, table, freeDatCatalogue);
  QV_VISIT_SLOT(visit, table, loadSkin);
  QV_VISIT_SLOT(visit, table, openSkinSlot);
  QV_VISIT_SLOT(visit, table, loadTextTable);
  QV_VISIT_SLOT(visit, table, setImportDefaults);
  QV_VISIT_SLOT(visit, table, freeTextTables);
  QV_VISIT_SLOT(visit, table, startCursorManager);
  QV_VISIT_SLOT(visit, table, freeCursorManager);
  QV_VISIT_SLOT(visit, table, startGuiLibrary);
  QV_VISIT_SLOT(visit, table, stopGuiLibrary);
  QV_VISIT_SLOT(visit, table, showMessageBox);
  QV_VISIT_SLOT(visit, table, playIntroMovie);
  QV_VISIT_SLOT(visit, table, selectBookSlot);
  QV_VISIT_SLOT(visit, table, loadOpeningBook);
  QV_VISIT_SLOT(visit, table, closeOpeningBook);
  QV_VISIT_SLOT(visit, table, createUserRecordBuffer);
  QV_VISIT_SLOT(visit, table, freeUserRecordBuffer);
  QV_VISIT_SLOT(visit, table, userIsNewToChess);
  QV_VISIT_SLOT(visit, table, runLoginDialog);
  QV_VISIT_SLOT(visit, table, registerDatabaseBoardClasses);
  QV_VISIT_SLOT(visit, table, startDatabaseHost);
  QV_VISIT_SLOT(visit, table, stopDatabaseHost);
  QV_VISIT_SLOT(visit, table, setWebHost);
  QV_VISIT_SLOT(visit, table, resetWebRequests);
  QV_VISIT_SLOT(visit, table, finishExitGame);
  QV_VISIT_SLOT(visit, table, netShutdown);
  QV_VISIT_SLOT(visit, table, giveSessionController);
  QV_VISIT_SLOT(visit, table, freeOpenGames);
  QV_VISIT_SLOT(visit, table, createToolWindows);
  QV_VISIT_SLOT(visit, table, destroyToolWindows);
  QV_VISIT_SLOT(visit, table, initRoomBoard3D);
}

}  // namespace qv
