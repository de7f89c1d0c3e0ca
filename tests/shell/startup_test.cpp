#include <gtest/gtest.h>
#include <unistd.h>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "game/chess_clock.h"
#include "game/engine_answer.h"
#include "game/game_record.h"
#include "gui/data/data_archive.h"
#include "gui/data/data_slots.h"
#include "gui/sound/sound_layer.h"
#include "platform/profile_ini.h"
#include "platform/qt/modality.h"
#include "reference/opening_book.h"
#include "shell/install_shell.h"
#include "shell/single_instance.h"
#include "shell/startup.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// A program folder laid out as the build lays it out: data/program beside the
// program, every other folder of data/ under Data, and the opening books the
// build makes.
class ProgramFolder {
 public:
  ProgramFolder() {
    root_ = fs::temp_directory_path() /
            ("qv_shell_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++));
    fs::remove_all(root_);
    fs::create_directories(root_ / "Data");
    const fs::path data = fs::path(QV_SOURCE_DIR) / "data";
    for (const auto& entry : fs::directory_iterator(data)) {
      if (entry.path().filename() == "program")
        fs::copy(entry.path(), root_, fs::copy_options::recursive);
      else
        fs::copy(entry.path(), root_ / "Data" / entry.path().filename(),
                 fs::copy_options::recursive);
    }
    fs::copy(fs::path(QV_PROGRAM_DIR) / "Data" / "Opening Books", root_ / "Data" / "Opening Books",
             fs::copy_options::recursive);
  }
  ~ProgramFolder() {
    std::error_code error;
    fs::current_path(fs::temp_directory_path(), error);
    fs::remove_all(root_, error);
  }
  const fs::path& root() const { return root_; }

 private:
  static inline int counter_ = 0;
  fs::path root_;
};

class StartupTest : public testing::Test {
 protected:
  void SetUp() override {
    InstallDefaultServices();
    StartupServices& services = TheStartupServices();
    // A machine with a sound device: the sound layer on the null output.
    services.startSoundLayer = [] {
      return SoundStartupWith(std::make_unique<NullSoundOutput>([] { return 0; })) ==
             kSoundModeDriver;
    };
    services.selectBookSlot = [](int slot) { SelectBookSlot(slot); };
    services.loadOpeningBook = [](const std::string& path) { return LoadOpeningBook(path) != 0; };
    services.closeOpeningBook = CloseOpeningBook;
    services.showMessageBox = [this](const std::string& text, unsigned) {
      messages.push_back(text);
      return 1;
    };
    SetStartupTrace([this](const char* step) { steps.emplace_back(step); });
  }
  void TearDown() override {
    SetStartupTrace({});
    SetStartupServices({});
  }

  int Run() {
    ProgramOptions options;
    options.programFolder = folder.root().string();
    options.instanceName = QStringLiteral("qv-shell-test-%1").arg(::getpid());
    options.runLoop = false;
    char name[] = "qvtw";
    char* argv[] = {name, nullptr};
    return RunProgram(1, argv, options);
  }
  bool Took(const std::string& step) const {
    return std::find(steps.begin(), steps.end(), step) != steps.end();
  }

  ProgramFolder folder;
  std::vector<std::string> steps;
  std::vector<std::string> messages;
};

TEST_F(StartupTest, StartsInOrderAndShutsDownInOrder) {
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(messages.empty());
  const std::vector<std::string> expected = {"splash",
                                             "app state",
                                             "single instance",
                                             "cursor manager",
                                             "window table",
                                             "gui library",
                                             "main window",
                                             "subsystems",
                                             "audio",
                                             "data slots",
                                             "skin",
                                             "text table",
                                             "mentor books",
                                             "intro movie",
                                             "frame task lists",
                                             "room window",
                                             "database board classes",
                                             "tool windows",
                                             "web settings",
                                             "database host",
                                             "first room",
                                             "show main window",
                                             "shutdown: exit game",
                                             "shutdown: web requests",
                                             "shutdown: network",
                                             "shutdown: tool windows",
                                             "shutdown: database host",
                                             "shutdown: rooms",
                                             "shutdown: sound",
                                             "shutdown: open games",
                                             "shutdown: user record",
                                             "shutdown: data catalogue",
                                             "shutdown: opening books",
                                             "shutdown: text tables",
                                             "shutdown: cursor manager",
                                             "shutdown: data slots",
                                             "shutdown: gui library",
                                             "shutdown: app state",
                                             "shutdown: single instance",
                                             "frame task lists freed"};
  EXPECT_EQ(steps, expected);
}

TEST_F(StartupTest, IntroMovieZeroInQvIniSkipsTheMovie) {
  WriteProfileString((folder.root() / "qv.ini").string(), "settings", "IntroMovie", "0");
  EXPECT_EQ(Run(), 0);
  EXPECT_FALSE(Took("intro movie"));
  EXPECT_TRUE(Took("first room"));
}

TEST_F(StartupTest, MissingMentorBooksEndTheStartWithMessage316AndAFullShutdown) {
  fs::remove(folder.root() / "Data" / "Opening Books" / "Mentor.obk");
  EXPECT_EQ(Run(), 0);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0],
            "A fatal error occurred loading the Mentor Opening Book. The program will now "
            "terminate.");
  EXPECT_FALSE(Took("first room"));
  EXPECT_TRUE(Took("shutdown: single instance"));
}

TEST_F(StartupTest, TheCoachBookAloneIsNotEnoughButAnyNamedCoachBookIs) {
  const fs::path books = folder.root() / "Data" / "Opening Books";
  fs::rename(books / "Mentor.obk", books / "Coach.obk");
  WriteProfileString((folder.root() / "qv.ini").string(), "settings", "coachbook", "Coach.obk");
  WriteProfileString((folder.root() / "qv.ini").string(), "engine", "book", "Coach.obk");
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(Took("first room"));
}

TEST_F(StartupTest, AMissingSkinOrFacesSlotEndsTheStartWithMessage314) {
  fs::remove(folder.root() / "Data" / "Skin" / "Default_skin.ini");
  EXPECT_EQ(Run(), 0);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0],
            "A fatal error occurred loading Quorvane resources. The program will now terminate.");
  EXPECT_TRUE(Took("shutdown: app state"));
  messages.clear();
  steps.clear();
  ProgramFolder second;
  fs::remove(second.root() / "Data" / "tdata" / "faces.idx");
  ProgramOptions options;
  options.programFolder = second.root().string();
  options.instanceName = QStringLiteral("qv-shell-test2-%1").arg(::getpid());
  options.runLoop = false;
  char name[] = "qvtw";
  char* argv[] = {name, nullptr};
  EXPECT_EQ(RunProgram(1, argv, options), 0);
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_FALSE(Took("skin"));
}

// The archives below the Data folder open at start-up as the faces do: here
// the two voice archives, which the build puts beside the faces.
TEST_F(StartupTest, TheVoiceArchivesBesideTheFacesOpen) {
  for (const char* base : {"moves", "nla"}) {
    std::string index, data, error;
    ASSERT_TRUE(PackDataArchive({{"e4.raw", std::string(100, '\0')}}, index, data, error)) << error;
    const fs::path path = folder.root() / "Data" / "tdata" / base;
    std::ofstream(path.string() + ".idx", std::ios::binary) << index;
    std::ofstream(path.string() + ".dat", std::ios::binary) << data;
  }
  std::map<int, bool> opened;
  StartupServices& services = TheStartupServices();
  services.openDataSlot = [&opened, open = services.openDataSlot](const std::string& name,
                                                                  int slot) {
    return opened[slot] = open(name, slot);
  };
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(opened[1]);
  EXPECT_TRUE(opened[7]);
  EXPECT_TRUE(opened[6]);
  EXPECT_FALSE(opened[2]);  // no tutorial archive here
}

TEST_F(StartupTest, AudioThatStartsRewritesNoAudio) {
  const std::string ini = (folder.root() / "qv.ini").string();
  WriteProfileString(ini, "settings", "NoAudio", "1");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(GetProfileInt(ini, "settings", "NoAudio", -1), 0);
  // Without a device the program runs silent and says so.
  TheStartupServices().startSoundLayer = [] { return SoundStartup(kSoundModeOff) != 0; };
  steps.clear();
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(GetProfileInt(ini, "settings", "NoAudio", -1), 1);
  EXPECT_FALSE(Took("shutdown: sound"));
}

// A stopwatch counter too coarse for milliseconds is used as one count a
// millisecond; the start-up says so and goes on.
TEST_F(StartupTest, AStopwatchCounterWithoutAScaleIsReportedAndTheStartGoesOn) {
  SetProgramMillisecondCounter(MillisecondStopwatch::Counter{999, [] { return std::int64_t{0}; }});
  EXPECT_EQ(Run(), 0);
  SetProgramMillisecondCounter(MonotonicMillisecondCounter());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("Timer Resolution Error"), std::string::npos);
  EXPECT_NE(messages[0].find("Bad timer scale conversion!"), std::string::npos);
  EXPECT_TRUE(Took("first room"));
}

TEST(SingleInstance, ASecondCopyRaisesTheFirstAndEnds) {
  const QString name = QStringLiteral("qv-instance-test-%1").arg(::getpid());
  int raised = 0;
  ASSERT_EQ(CheckSingleInstance(name, [&] { ++raised; }), InstanceCheck::kFirst);
  auto runChild = [&] {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QV_INSTANCE_CHILD", name);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {});
    EXPECT_TRUE(child.waitForStarted(5000));
    QElapsedTimer clock;
    clock.start();
    // The first copy answers from its own event handling.
    while (child.state() != QProcess::NotRunning && clock.elapsed() < 20000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      child.waitForFinished(10);
    }
    return child.exitCode() - 10;
  };
  EXPECT_EQ(runChild(), static_cast<int>(InstanceCheck::kRaisedOther));
  EXPECT_EQ(raised, 1);
  ReleaseSingleInstance();
  EXPECT_EQ(runChild(), static_cast<int>(InstanceCheck::kFirst));
}

TEST(SingleInstance, ARequestLongerThanALineIsCutOffNotBuffered) {
  const QString name = QStringLiteral("qv-instance-long-%1").arg(::getpid());
  int raised = 0;
  ASSERT_EQ(CheckSingleInstance(name, [&] { ++raised; }), InstanceCheck::kFirst);
  const struct {
    QByteArray bytes;
    bool answered;
  } cases[] = {
      {QByteArray(1 << 20, 'r'), false},            // a megabyte and no line end
      {QByteArray(100, 'r') + "\nraise\n", false},  // an over-long first line
      {"raise\n", true},
  };
  for (const auto& c : cases) {
    QLocalSocket client;
    client.connectToServer(InstanceSocketPath(name));
    ASSERT_TRUE(client.waitForConnected(2000));
    client.write(c.bytes);
    QByteArray answer;
    QElapsedTimer clock;
    clock.start();
    while (client.state() == QLocalSocket::ConnectedState && answer.isEmpty() &&
           clock.elapsed() < 10000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      client.waitForReadyRead(10);
      answer += client.readAll();
    }
    EXPECT_EQ(answer.startsWith("ok\n"), c.answered) << c.bytes.size();
    if (!c.answered) {
      EXPECT_EQ(client.state(), QLocalSocket::UnconnectedState);
    }
  }
  EXPECT_EQ(raised, 1);
  ReleaseSingleInstance();
}

// Runs the test program as a copy that takes the instance and then ends as
// `how` says ("crash": a fatal signal through the crash filter; "vanish": gone
// without any clean-up); answers its exit status.
int RunDyingCopy(const QString& name, const char* how) {
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QV_INSTANCE_CHILD", name);
  env.insert("QV_INSTANCE_CHILD_END", how);
  child.setProcessEnvironment(env);
  child.start(QCoreApplication::applicationFilePath(), {});
  EXPECT_TRUE(child.waitForStarted(5000));
  EXPECT_TRUE(child.waitForFinished(20000));
  return child.exitStatus() == QProcess::CrashExit ? -1 : child.exitCode();
}

TEST(SingleInstance, NothingIsLeftAfterAnEndAndLeftoversNeverBlockAStart) {
  const QString name = QStringLiteral("qv-leftover-test-%1").arg(::getpid());
  const QString lock = InstanceLockPath(name);
  const QString socket = InstanceSocketPath(name);
  ASSERT_EQ(QFileInfo(lock).absolutePath(), QFileInfo(socket).absolutePath());

  // A normal end removes the lock and the socket.
  ASSERT_EQ(CheckSingleInstance(name, {}), InstanceCheck::kFirst);
  EXPECT_TRUE(QFileInfo::exists(lock));
  EXPECT_TRUE(QFileInfo::exists(socket));
  ReleaseSingleInstance();
  EXPECT_FALSE(QFileInfo::exists(lock));
  EXPECT_FALSE(QFileInfo::exists(socket));

  // A copy that crashes takes its files with it.
  EXPECT_EQ(RunDyingCopy(name, "crash"), -1);
  EXPECT_FALSE(QFileInfo::exists(lock));
  EXPECT_FALSE(QFileInfo::exists(socket));

  // One that vanished without a word left both; the next start takes them over.
  EXPECT_EQ(RunDyingCopy(name, "vanish"), 3);
  EXPECT_TRUE(QFileInfo::exists(lock));
  EXPECT_TRUE(QFileInfo::exists(socket));
  ASSERT_EQ(CheckSingleInstance(name, {}), InstanceCheck::kFirst);
  ReleaseSingleInstance();

  // A lock file naming a process that is alive (its number used again, here
  // this very test) but holds no lock does not block either.
  {
    QFile file(lock);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::number(QCoreApplication::applicationPid()) + "\nshell_tests\n");
  }
  QFile stale(socket);
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  stale.close();
  EXPECT_EQ(CheckSingleInstance(name, {}), InstanceCheck::kFirst);
  ReleaseSingleInstance();
  EXPECT_FALSE(QFileInfo::exists(lock));
}

TEST(SingleInstance, EachDisplayOfAUserRunsItsOwnCopy) {
  struct Case {
    const char* display;
    const char* name;
  };
  const Case cases[] = {
      {"", "quorvane-tidewater-1000"},
      {":0", "quorvane-tidewater-1000-0"},
      {":0.0", "quorvane-tidewater-1000-0"},  // the screen is not the session
      {":23", "quorvane-tidewater-1000-23"},
      {"localhost:10.0", "quorvane-tidewater-1000-localhost_10"},
      {"/tmp/launch-x1/org.xquartz:0", "quorvane-tidewater-1000-org_xquartz_0"},
      {"wayland-1", "quorvane-tidewater-1000-wayland-1"},
      {"../../etc:7", "quorvane-tidewater-1000-etc_7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.display);
    EXPECT_EQ(InstanceNameFor(1000, QString::fromUtf8(c.display)).toStdString(), c.name);
  }
  EXPECT_NE(InstanceNameFor(1000, ":0"), InstanceNameFor(1001, ":0"));
  const QByteArray saved = qgetenv("DISPLAY");
  const QByteArray savedWayland = qgetenv("WAYLAND_DISPLAY");
  qunsetenv("WAYLAND_DISPLAY");
  qputenv("DISPLAY", ":41");
  const QString first = DefaultInstanceName();
  qputenv("DISPLAY", ":42");
  EXPECT_NE(DefaultInstanceName(), first);
  qputenv("DISPLAY", saved);
  if (!savedWayland.isEmpty()) qputenv("WAYLAND_DISPLAY", savedWayland);
}

class ModalPauseTest : public testing::Test {
 protected:
  void SetUp() override {
    CreateAppState(QV_SOURCE_DIR);
    InstallDefaultServices();
    game = CreateGame(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 16, 1, 0);
    ASSERT_NE(game, nullptr);
    RegisterGame(game, 1);
    SetCurrentGame(game);
    ASSERT_EQ(CurrentGame(), game);
    ResumeClock(*game);  // a game in progress
    ASSERT_FALSE(IsClockPaused(*game));
    ASSERT_EQ(game->flags & 0x400u, 0u);
  }
  void TearDown() override {
    DestroyAllGames();
    SetEngineAnswerPause(false);
    SetModalPauseHook({});
    FreeAppState();
  }
  GameRecord* game = nullptr;
};

TEST_F(ModalPauseTest, ADialogThatDestroysTheGameDoesNotLeaveTheAnswersPaused) {
  QDialog dialog;
  bool pausedInside = false;
  QTimer::singleShot(0, &dialog, [&] {
    pausedInside = EngineAnswersPaused();
    UnregisterGame(game);
    DestroyGame(game);
    game = nullptr;
    dialog.accept();
  });
  RunModalDialog(&dialog, true);
  EXPECT_TRUE(pausedInside);
  EXPECT_FALSE(EngineAnswersPaused());
}

TEST_F(ModalPauseTest, APauseThatWasAlreadyOnStaysOn) {
  SetEngineAnswerPause(true);
  QDialog dialog;
  QTimer::singleShot(0, &dialog, [&] { dialog.accept(); });
  RunModalDialog(&dialog, true);
  EXPECT_TRUE(EngineAnswersPaused());
}

}  // namespace
}  // namespace qv
