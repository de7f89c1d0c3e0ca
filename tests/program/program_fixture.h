// The program as main starts it, for tests that look at it while it runs: a
// temporary program folder laid out as the build lays out build/check/bin (the
// Data tree with the opening books, the files of the program folder, the
// engine), the start-up, and the test's body called from the main loop, after
// which the program quits and shuts down. A first start has no player yet: the login dialog that
// comes up is closed. Message boxes are answered (No to a question, else OK) and recorded; any
// other modal dialog a command opens is cancelled.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/users.h"
#include "gui/dialogs/message_box.h"
#include "platform/qt/loop_control.h"
#include "shell/login_dialogs.h"
#include "shell/startup.h"

namespace qv {

namespace fs = std::filesystem;

// File > Lobby.
inline constexpr int kLobbyCommand = 40207;

// The answer queue's drain interval for games that should not wait on it.
inline constexpr int kQuickDrainMs = 5;

class TempProgramFolder {
 public:
  TempProgramFolder() {
    static int counter = 0;
    root_ = fs::temp_directory_path() /
            ("qv_program_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
    fs::remove_all(root_);
    fs::create_directories(root_ / "Data");
    for (const auto& entry : fs::directory_iterator(fs::path(QV_SOURCE_DIR) / "data")) {
      if (entry.path().filename() == "program")
        fs::copy(entry.path(), root_, fs::copy_options::recursive);
      else
        fs::copy(entry.path(), root_ / "Data" / entry.path().filename(),
                 fs::copy_options::recursive);
    }
    // The opening books the build makes.
    fs::copy(fs::path(QV_PROGRAM_DIR) / "Data" / "Opening Books", root_ / "Data" / "Opening Books",
             fs::copy_options::recursive);
    // The endgame tables the build makes (three men).
    fs::copy(fs::path(QV_PROGRAM_DIR) / "Data" / "EGDB", root_ / "Data" / "EGDB",
             fs::copy_options::recursive);
    // The start page's 3D scene the build makes, in the data folder and in
    // each skin.
    const fs::path made = fs::path(QV_PROGRAM_DIR) / "Data";
    fs::copy(made / "DAT" / "MENU3D", root_ / "Data" / "DAT" / "MENU3D",
             fs::copy_options::recursive);
    for (const char* skin : {"Default", "Slate"}) {
      const fs::path scene = fs::path("Skin") / skin / "MenuData" / "MENU3D";
      fs::copy(made / scene, root_ / "Data" / scene, fs::copy_options::recursive);
    }
    // The engine the personalities play with, under its three names.
    const fs::path engine = fs::path(QV_PROGRAM_DIR) / "Corvid350";
    fs::copy_file(engine, root_ / "Corvid350");
    for (const char* alias : {"Corvid350_64", "Corvid333"})
      fs::create_symlink("Corvid350", root_ / alias);
  }
  ~TempProgramFolder() {
    std::error_code error;
    fs::current_path(fs::temp_directory_path(), error);
    fs::remove_all(root_, error);
  }
  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
};

class RunningProgram : public testing::Test {
 protected:
  // Starts the program, calls body from its main loop, then quits. False when
  // the start-up did not reach the main loop.
  bool Run(const std::function<void()>& body) {
    TempProgramFolder folder;
    bool ran = false;
    SetStartupTrace([&](const char* step) {
      if (std::string(step) != "main loop") return;
      QTimer::singleShot(0, [&] {
        body();
        ran = true;
        PostQuitMessage(0);
      });
    });
    SetLoginDialogObserver([](QDialog& dialog) { dialog.done(0); });
    SetMessageBoxObserver([this](MessageBoxDialog& box) {
      messages.push_back(box.Text().toStdString());
      const int answer = onMessageBox ? onMessageBox(box) : 0;
      box.End(answer != 0 ? answer : box.ButtonSet() == 4 ? 7 : 1);
    });
    // Every other modal dialog is cancelled once it is up.
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [this] {
      if (!closeDialogs) return;
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (dialog != nullptr && qobject_cast<MessageBoxDialog*>(dialog) == nullptr) dialog->reject();
    });
    closer.start();
    ProgramOptions options;
    options.programFolder = folder.root().string();
    options.instanceName = QStringLiteral("qv-program-test-%1").arg(getpid());
    char name[] = "qvtw";
    char* argv[] = {name, nullptr};
    RunProgram(1, argv, options);
    closer.stop();
    SetStartupTrace({});
    SetLoginDialogObserver({});
    SetMessageBoxObserver({});
    return ran;
  }

  // Answers a message box (0: the default answer).
  std::function<int(MessageBoxDialog&)> onMessageBox;
  // Whether other modal dialogs are cancelled (a test may answer its own).
  bool closeDialogs = true;
  std::vector<std::string> messages;
};

// Runs the main loop until done answers true or ms milliseconds have passed;
// false on the time-out.
inline bool WaitFor(const std::function<bool()>& done, int ms = 10000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// A new player, made as the new-player dialog makes one, and logged in.
inline bool LogInNewPlayer(const char* name, int rating) {
  std::string player = name;
  return CreateUser(player, nullptr, rating, false, false, 0) == 1 && SwitchUser(player) == 1;
}

}  // namespace qv
