// The engine monitor windows: what they keep of the text, how the view
// follows it, pausing, logging, sending a typed command to the attached
// engine, and their place among the program's windows and menus.
#include "game/ui/engine_monitor.h"

#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFontDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../../gui/qt_test_app.h"
#include "app/app_state.h"
#include "game/engine/engine_player.h"
#include "game/engine_connection.h"
#include "platform/native_path.h"
#include "platform/profile_ini.h"
#include "platform/qt/app_event.h"
#include "platform/qt/modality.h"
#include "shell/main_frame.h"
#include "shell/room_commands.h"
#include "shell/room_menus.h"
#include "shell/startup.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void Pump(int ms = 0) {
  QElapsedTimer clock;
  clock.start();
  do {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  } while (clock.elapsed() < ms);
}

bool WaitFor(const std::function<bool()>& done, int ms = 5000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// Acts on the next modal dialog of type T once it runs.
template <typename T>
void WhenDialogRuns(std::function<void(T&)> act) {
  auto* timer = new QTimer(QCoreApplication::instance());
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
    if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
      timer->stop();
      timer->deleteLater();
      act(*dialog);
    }
  });
  timer->start();
}

// The display without the view's own line breaks: the lines as shown.
std::string FirstVisibleLine(QPlainTextEdit* edit) {
  return edit->document()
      ->findBlockByNumber(edit->verticalScrollBar()->value())
      .text()
      .toStdString();
}

std::string Numbered(int n) {
  char line[32];
  std::snprintf(line, sizeof line, "-> line %05d ", n);
  return std::string(line) + std::string(80, 'x') + "\n";
}

// Counts the refresh messages a monitor receives.
class RefreshCounter : public QObject {
 public:
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == AppMessageEvent::EventType() &&
        static_cast<AppMessageEvent*>(event)->id() == kMonitorRefreshMessage)
      ++count;
    return false;
  }
};

class EngineMonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("qv_monitor_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "Data");
    fs::create_directories(dir_ / "home");
    oldHome_ = qgetenv("HOME");
    qputenv("HOME", (dir_ / "home").string().c_str());
    ASSERT_EQ(CreateAppState(dir_.string()), 1);
    ResetWindowTable();
    InstallWindowTableBackend();
  }
  void TearDown() override {
    // The engine says its last lines to the window: it goes first.
    if (connection_) CloseEngineConnection(connection_);
    window_.reset();
    DestroyEngineMonitors();
    SetWindowTableBackend({});
    ResetWindowTable();
    FreeAppState();
    qputenv("HOME", oldHome_);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // A shown White monitor of the given size, outside the window table.
  EngineMonitorWindow& Shown(int width = 480, int height = 300) {
    window_ = std::make_unique<EngineMonitorWindow>(nullptr, 0, "White Engine Monitor");
    window_->resize(width, height);
    window_->show();
    Pump();
    return *window_;
  }
  // Fills the monitor with numbered lines, from `from` up to `to`.
  static void Lines(EngineMonitorWindow& w, int from, int to) {
    for (int i = from; i < to; ++i)
      w.Append(Numbered(i));
    Pump();
  }
  static std::vector<std::string> ContextMenu(EngineMonitorWindow& w) {
    QMenu menu;
    w.FillContextMenu(&menu);
    std::vector<std::string> items;
    for (QAction* action : menu.actions())
      items.push_back(action->text().toStdString());
    return items;
  }
  std::string Ini(const std::string& key) {
    return GetProfileString(GlobalIniPath(), "debug", key, "");
  }

  fs::path dir_;
  QByteArray oldHome_;
  std::unique_ptr<EngineMonitorWindow> window_;
  std::unique_ptr<EngineConnection> connection_;
};

TEST_F(EngineMonitorTest, StoredTextHasCrLfLinesThreeBlankTabsAndNoControlCharacters) {
  const struct {
    const char* in;
    const char* stored;
  } kCases[] = {
      {"move e2e4\n", "move e2e4\r\n"},
      {"-> a\r\n<- b\r\n", "-> a\r\n<- b\r\n"},
      {"1\t2", "1   2"},
      {"\a\bbell\x1b[0m\f", "bell[0m"},
      {"caf\xc3\xa9\n", "caf\xc3\xa9\r\n"},
      {"%s %n %d", "%s %n %d"},  // engine text is never a format
      {"\r\r", ""},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(MonitorStoredText(c.in), c.stored) << c.in;
}

// Past 30000 characters whole lines leave the front; a view at the bottom
// stays there and shows the newest line.
TEST_F(EngineMonitorTest, TrimmingKeepsABottomViewAtTheBottom) {
  EngineMonitorWindow& w = Shown();
  Lines(w, 0, 200);
  QScrollBar* bar = w.Edit()->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  ASSERT_EQ(bar->value(), bar->maximum());
  Lines(w, 200, 800);  // 800 lines of 96 characters: far past the limit
  const std::string stored = w.StoredText();
  EXPECT_LE(stored.size(), static_cast<std::size_t>(kMonitorTextLimit));
  EXPECT_GT(stored.size(), static_cast<std::size_t>(kMonitorTextLimit) - 100);
  EXPECT_EQ(stored.rfind("-> line ", 0), 0u) << "whole lines only";
  EXPECT_EQ(stored.substr(stored.size() - 2), "\r\n");
  EXPECT_EQ(bar->value(), bar->maximum());
  const QString shown = w.Edit()->toPlainText();
  EXPECT_TRUE(shown.contains("line 00799"));
  EXPECT_FALSE(shown.contains("line 00200 "));
  EXPECT_FALSE(shown.contains('\r'));
}

// A view scrolled up keeps its lines in view, and a selection its text,
// while old lines are dropped in front of them.
TEST_F(EngineMonitorTest, TrimmingKeepsAScrolledUpViewOnTheSameLines) {
  EngineMonitorWindow& w = Shown();
  Lines(w, 0, 400);  // full: lines 88 to 399 or so
  QScrollBar* bar = w.Edit()->verticalScrollBar();
  bar->setValue(bar->maximum() / 2);
  const std::string first = FirstVisibleLine(w.Edit());
  ASSERT_NE(first.find("-> line "), std::string::npos);
  // Select the number of the line below the first one in view.
  const QTextBlock below = w.Edit()->document()->findBlockByNumber(bar->value() + 1);
  QTextCursor cursor(below);
  cursor.setPosition(below.position() + 8);
  cursor.setPosition(below.position() + 13, QTextCursor::KeepAnchor);
  w.Edit()->setTextCursor(cursor);
  const QString selected = w.Edit()->textCursor().selectedText();
  ASSERT_EQ(selected.size(), 5);

  Lines(w, 400, 450);  // 50 more lines push 50 out in front
  EXPECT_EQ(FirstVisibleLine(w.Edit()), first);
  EXPECT_EQ(w.Edit()->textCursor().selectedText(), selected);
  EXPECT_LT(bar->value(), bar->maximum());
}

// Text that comes while the display is paused is never shown, also not once
// it resumes; a hidden monitor keeps nothing either. The log has it all.
TEST_F(EngineMonitorTest, PausedAndHiddenTextIsLostToTheDisplayButLogged) {
  EngineMonitorWindow& w = Shown();
  const fs::path log = dir_ / "paused.txt";
  ASSERT_TRUE(w.StartLog(log.string()));
  w.Append("-> one\n");
  w.RunCommand(kMonitorPause);
  EXPECT_TRUE(w.Paused());
  w.Append("-> two\n");
  Pump();
  w.RunCommand(kMonitorResume);
  w.Append("-> three\n");
  Pump();
  EXPECT_EQ(w.StoredText(), "-> one\r\n-> three\r\n");
  EXPECT_EQ(w.Edit()->toPlainText().toStdString(), "-> one\n-> three\n");
  w.hide();
  w.Append("-> four\n");
  w.show();
  Pump();
  EXPECT_EQ(w.Edit()->toPlainText().toStdString(), "-> one\n-> three\n");
  const std::string logged = ReadFile(log);
  EXPECT_NE(logged.find("-> one\r\n-> two\r\n-> three\r\n-> four\r\n"), std::string::npos)
      << logged;
  // Clear empties the window; what comes next shows alone.
  w.RunCommand(kMonitorClear);
  w.Append("-> five\n");
  Pump();
  EXPECT_EQ(w.Edit()->toPlainText().toStdString(), "-> five\n");
}

// A log starts with its header and goes on at the end of the file; the file
// is remembered per slot, so a monitor made later (the next run) logs into
// it again; stopping writes the closing header and forgets the file.
TEST_F(EngineMonitorTest, LogHeaderAndAppendOnRestartWithTheRememberedFile) {
  const fs::path log = dir_ / "white.txt";
  std::ofstream(log, std::ios::binary) << "earlier text\n";
  {
    EngineMonitorWindow w(nullptr, kWhiteMonitorSlot, "White Engine Monitor");
    ASSERT_TRUE(w.StartLog(log.string()));
    EXPECT_EQ(Ini("dbgwnd_logfile_38"), log.string());
    w.Append("-> first run\n");
  }
  EXPECT_EQ(Ini("dbgwnd_logfile_38"), log.string()) << "kept for the next run";
  {
    EngineMonitorWindow w(nullptr, kWhiteMonitorSlot, "White Engine Monitor");
    EXPECT_TRUE(w.Logging());
    EXPECT_EQ(w.LogPath(), log.string());
    w.Append("<- second run\n");
    w.RunCommand(kMonitorStopLog);
    EXPECT_FALSE(w.Logging());
    EXPECT_EQ(Ini("dbgwnd_logfile_38"), "");
    w.Append("-> not logged\n");
  }
  {
    EngineMonitorWindow w(nullptr, kWhiteMonitorSlot, "White Engine Monitor");
    EXPECT_FALSE(w.Logging());
  }
  const std::string text = ReadFile(log);
  const std::string rule = "---------------------------\n";
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  ASSERT_EQ(lines.size(), 12u) << text;
  EXPECT_EQ(lines[0], "earlier text");
  for (int header : {1, 5, 9}) {
    EXPECT_EQ(lines[header] + "\n", rule);
    EXPECT_EQ(lines[header + 2] + "\n", rule);
  }
  EXPECT_EQ(lines[2].rfind("--- Log started: ", 0), 0u) << lines[2];
  EXPECT_EQ(lines[2].size(), std::string("--- Log started: 01/02/26 03:04:05").size());
  EXPECT_EQ(lines[4], "-> first run\r");
  EXPECT_EQ(lines[6].rfind("--- Log started: ", 0), 0u);
  EXPECT_EQ(lines[8], "<- second run\r");
  EXPECT_EQ(lines[10].rfind("--- Log stopped: ", 0), 0u);
  EXPECT_EQ(text.find("not logged"), std::string::npos);
}

// "Log to Output File..." asks for the file in the home folder, offering the
// caption as its name, and an unwritable choice leaves the monitor unlogged.
TEST_F(EngineMonitorTest, TheLogFileIsChosenFromTheHomeFolder) {
  EngineMonitorWindow& w = Shown();
  std::string folder, offered;
  const fs::path chosen = dir_ / "home" / "chosen.txt";
  WhenDialogRuns<QFileDialog>([&](QFileDialog& dialog) {
    folder = dialog.directory().absolutePath().toStdString();
    offered = dialog.selectedFiles().value(0).toStdString();
    dialog.selectFile(QString::fromStdString(chosen.string()));
    QMetaObject::invokeMethod(&dialog, "accept");
  });
  w.RunCommand(kMonitorStartLog);
  EXPECT_EQ(fs::path(folder), dir_ / "home");
  EXPECT_EQ(fs::path(offered).filename(), "White Engine Monitor.txt");
  EXPECT_TRUE(w.Logging());
  EXPECT_EQ(w.LogPath(), chosen.string());
  EXPECT_EQ(ReadFile(chosen).rfind("---------------------------\n--- Log started: ", 0), 0u);
  // The menu now offers to stop.
  EXPECT_EQ(ContextMenu(w).back(), "Stop Logging Output");
  w.StopLog();

  // A cancelled dialog and a file that cannot be opened start nothing.
  WhenDialogRuns<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
  w.RunCommand(kMonitorStartLog);
  EXPECT_FALSE(w.Logging());
  EXPECT_FALSE(w.StartLog((dir_ / "missing" / "folder.txt").string()));
  EXPECT_FALSE(w.Logging());
}

// "Send Engine Command..." is offered only while an engine is attached, and
// the line typed reaches that engine and shows as sent.
TEST_F(EngineMonitorTest, TypedCommandReachesTheAttachedEngine) {
  EngineMonitorWindow& w = Shown();
  using Items = std::vector<std::string>;
  EXPECT_EQ(ContextMenu(w), (Items{"Clear window", "Pause Display", "Log to Output File..."}));

  const fs::path engineLog = dir_ / "engine.log";
  EngineSettings settings;
  settings.name = settings.executable = std::string(QV_SOURCE_DIR) + "/tests/game/fake_engine.sh";
  settings.arguments = {engineLog.string(), "record"};
  EngineMonitorWindow* monitor = &w;
  connection_ = OpenEngineConnection(
      settings,
      [monitor](const EngineSettings&, const EngineOutput& out) {
        if (out.kind == EngineLineKind::kLog) monitor->Append(out.text);
      },
      [](CoordMove&, std::string_view, bool) { return false; }, 0);
  ASSERT_NE(connection_, nullptr);
  w.AttachEngine(connection_.get());
  EXPECT_EQ(ContextMenu(w), (Items{"Clear window", "Send Engine Command...", "Pause Display",
                                   "Log to Output File..."}));

  WhenDialogRuns<SendEngineMessageDialog>([](SendEngineMessageDialog& dialog) {
    EXPECT_EQ(dialog.Line()->maxLength(), 4096);
    dialog.Line()->setText("ping 7");
    dialog.SendButton()->click();
  });
  w.RunCommand(kMonitorSendCommand);
  EXPECT_TRUE(WaitFor([&] { return ReadFile(engineLog).find("\nping 7\n") != std::string::npos; }))
      << ReadFile(engineLog);
  EXPECT_TRUE(WaitFor([&] { return w.Edit()->toPlainText().contains("<- ping 7"); }));

  // Cancel and an empty line send nothing.
  WhenDialogRuns<SendEngineMessageDialog>([](SendEngineMessageDialog& dialog) {
    dialog.Line()->setText("never");
    dialog.reject();
  });
  w.RunCommand(kMonitorSendCommand);
  WhenDialogRuns<SendEngineMessageDialog>(
      [](SendEngineMessageDialog& dialog) { dialog.SendButton()->click(); });
  w.RunCommand(kMonitorSendCommand);
  Pump(50);
  EXPECT_EQ(ReadFile(engineLog).find("never"), std::string::npos);

  // Another engine that stops leaves this one attached; its own stop does not.
  EngineConnection other;
  w.DetachEngine(&other);
  EXPECT_EQ(w.AttachedEngine(), connection_.get());
  w.DetachEngine(connection_.get());
  EXPECT_EQ(ContextMenu(w).size(), 3u);
}

// Readers append from their threads while the main thread refreshes: every
// line is kept whole and the display ends equal to the stored text.
TEST_F(EngineMonitorTest, ConcurrentAppendsFromReaderThreads) {
  CreateEngineMonitors(nullptr);
  EngineMonitorWindow* w = MonitorBySlot(kBlackMonitorSlot);
  ASSERT_NE(w, nullptr);
  w->show();
  Pump();
  std::atomic<int> running{4};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t)
    readers.emplace_back([t, &running] {
      for (int i = 0; i < 1500; ++i)
        AppendMonitorText(kEngineBlack, "-> reader " + std::to_string(t) + " line " +
                                            std::to_string(i) + " " + std::string(40, 'y') + "\n");
      --running;
    });
  while (running > 0)
    Pump();
  for (std::thread& reader : readers)
    reader.join();
  Pump();
  const std::string stored = w->StoredText();
  EXPECT_LE(stored.size(), static_cast<std::size_t>(kMonitorTextLimit));
  std::istringstream in(stored);
  for (std::string line; std::getline(in, line);) {
    ASSERT_EQ(line.rfind("-> reader ", 0), 0u) << line;
    ASSERT_EQ(line.substr(line.size() - 41), std::string(40, 'y') + "\r") << line;
  }
  // The last text of all is the last line of the reader that ended last.
  const std::size_t lastLine = stored.rfind("-> reader ");
  ASSERT_NE(lastLine, std::string::npos);
  EXPECT_EQ(stored.substr(lastLine + 12, 11), "line 1499 y") << stored.substr(lastLine);
  std::string shown = stored;
  std::erase(shown, '\r');
  EXPECT_EQ(w->Edit()->toPlainText().toStdString(), shown);
  // The other monitors got nothing.
  EXPECT_EQ(MonitorBySlot(kWhiteMonitorSlot)->StoredText(), "");
}

// A burst of text asks for one refresh, which shows all of it.
TEST_F(EngineMonitorTest, OneRefreshIsQueuedPerBurst) {
  EngineMonitorWindow& w = Shown();
  RefreshCounter counter;
  w.installEventFilter(&counter);
  for (int i = 0; i < 100; ++i)
    w.Append("-> burst " + std::to_string(i) + "\n");
  Pump();
  EXPECT_EQ(counter.count, 1);
  EXPECT_TRUE(w.Edit()->toPlainText().contains("-> burst 99\n"));
  w.Append("-> after\n");
  Pump();
  EXPECT_EQ(counter.count, 2);
}

// The font chosen is set and remembered in the global ini.
TEST_F(EngineMonitorTest, ChangeFontStoresFaceAndHeight) {
  EngineMonitorWindow& w = Shown();
  QFont chosen(QStringLiteral("DejaVu Sans"));
  chosen.setPixelSize(17);
  WhenDialogRuns<QFontDialog>([chosen](QFontDialog& dialog) {
    dialog.setCurrentFont(chosen);
    dialog.accept();
  });
  w.RunCommand(kMonitorChangeFont);
  EXPECT_EQ(w.Edit()->font().family(), chosen.family());
  EXPECT_EQ(Ini("dbgwnd_fontname"), chosen.family().toStdString());
  EXPECT_EQ(GetProfileInt(GlobalIniPath(), "debug", "dbgwnd_fontsize", 0),
            -QFontInfo(w.Edit()->font()).pixelSize());
}

// The monitors among the program's windows: made hidden in the window table
// with the tool windows, shown and checked by their Windows menu commands,
// hidden and unchecked by the close box, reached by the engine layer's
// hooks, and opened when an engine starts under dbgwnd_show.
class EngineMonitorWiringTest : public EngineMonitorTest {
 protected:
  void SetUp() override {
    EngineMonitorTest::SetUp();
    std::string menus;
    ASSERT_TRUE(ReadWholeFile(std::string(QV_SOURCE_DIR) + "/data/Menus/menus.txt", menus));
    ASSERT_TRUE(ParseMenuResources(menus));
    frame_ = CreateMainWindow();
    menu_ = LoadRoomMenu(kGameRoomMenu);
    ASSERT_NE(menu_, nullptr);
    SetRoomMenu(menu_, [](QWidget*, int, std::intptr_t) { return 0; });
    InstallEngineMonitors();
    TheStartupServices().createToolWindows();
  }
  void TearDown() override {
    TheStartupServices().destroyToolWindows();
    SetStartupServices({});
    SetRoomCommandServices({});
    TheEngineServices() = EngineServices{};
    delete frame_;
    delete menu_;
    FreeMenuResources();
    EngineMonitorTest::TearDown();
  }
  bool Checked(int command) { return (MenuCommandState(menu_, command) & kMenuChecked) != 0; }

  QWidget* frame_ = nullptr;
  QMenu* menu_ = nullptr;
};

TEST_F(EngineMonitorWiringTest, MenuCommandsCloseBoxAndHooks) {
  const struct {
    int command;
    int slot;
    int side;
    const char* caption;
  } kMonitors[] = {
      {kCommandWhiteMonitor, kWhiteMonitorSlot, kEngineWhite, "White Engine Monitor"},
      {kCommandBlackMonitor, kBlackMonitorSlot, kEngineBlack, "Black Engine Monitor"},
      {kCommandMentorMonitor, kMentorMonitorSlot, kEngineMentor, "Mentor Engine Monitor"}};
  for (const auto& m : kMonitors) {
    EngineMonitorWindow* w = MonitorBySlot(m.slot);
    ASSERT_NE(w, nullptr) << m.caption;
    EXPECT_EQ(WindowBySlot(m.slot), w);
    EXPECT_EQ(w->windowTitle().toStdString(), m.caption);
    EXPECT_FALSE(w->isVisible()) << "made hidden";
    ASSERT_EQ(HandleRoomCommand(frame_, m.command, 0), 1);
    EXPECT_TRUE(w->isVisible()) << m.caption;
    EXPECT_TRUE(IsWindowSlotShown(m.slot));
    EXPECT_TRUE(Checked(m.command)) << m.caption;
    // The engine layer's text reaches the monitor of its side.
    TheEngineServices().appendMonitorText(m.side, std::string("-> hello ") + m.caption + "\n");
    Pump();
    EXPECT_EQ(w->Edit()->toPlainText().toStdString(), std::string("-> hello ") + m.caption + "\n");
    w->close();
    EXPECT_FALSE(w->isVisible()) << "the close box hides";
    EXPECT_FALSE(IsWindowSlotShown(m.slot));
    EXPECT_FALSE(Checked(m.command));
    EXPECT_EQ(MonitorBySlot(m.slot), w) << "only hidden";
    // The command toggles.
    HandleRoomCommand(frame_, m.command, 0);
    HandleRoomCommand(frame_, m.command, 0);
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(Checked(m.command));
    // The engine layer opens the monitor of a side and attaches its engine.
    TheEngineServices().showEngineMonitor(m.side);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(Checked(m.command));
    EngineConnection engine;  // no program behind it
    TheEngineServices().attachMonitorEngine(m.side, &engine, true);
    EXPECT_EQ(w->AttachedEngine(), &engine);
    TheEngineServices().attachMonitorEngine(m.side, &engine, false);
    EXPECT_EQ(w->AttachedEngine(), nullptr);
  }
  // The size stays within the monitor's limits.
  EngineMonitorWindow* w = MonitorBySlot(kWhiteMonitorSlot);
  w->resize(100, 50);
  EXPECT_EQ(w->size(), QSize(330, 100));
  w->resize(3000, 3000);
  EXPECT_EQ(w->size(), QSize(1600, 1280));
  // A modal dialog disables the tool windows; the monitor's dialogs stay
  // usable, belonging to the main window.
  InstallModalHooks();
  EngineConnection engine;
  w->AttachEngine(&engine);
  std::vector<std::string> disabled;
  auto check = [&](QDialog& dialog) {
    if (!dialog.isEnabled()) disabled.push_back(dialog.metaObject()->className());
    EXPECT_FALSE(w->isEnabled());
    dialog.reject();
  };
  WhenDialogRuns<SendEngineMessageDialog>(check);
  w->RunCommand(kMonitorSendCommand);
  WhenDialogRuns<QFileDialog>(check);
  w->RunCommand(kMonitorStartLog);
  WhenDialogRuns<QFontDialog>(check);
  w->RunCommand(kMonitorChangeFont);
  EXPECT_TRUE(disabled.empty()) << disabled.front();
  EXPECT_TRUE(w->isEnabled());
  SetOutermostModalHook({});
  // Made once however often the tool windows are made.
  TheStartupServices().createToolWindows();
  EXPECT_EQ(MonitorBySlot(kWhiteMonitorSlot), w);
}

}  // namespace
}  // namespace qv
