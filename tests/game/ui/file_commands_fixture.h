// Shared set-up of the game window tests: the game fixture with a scratch
// folder, queued answers for the message boxes and the file dialog, and a
// record of the file dialogs shown.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>

#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <fstream>
#include <iterator>

#include "../../gui/qt_test_app.h"
#include "../game_fixture.h"
#include "gui/clipboard/annotation_type.h"
#include "gui/dialogs/file_dialog.h"
#include "platform/qt/modality.h"
#include "shell/room_system.h"

namespace qv::testing {

struct ShownFileDialog {
  int mode;
  int fileType;
  std::string name;
};

class FileCommandsFixture : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    char pattern[] = "/tmp/qv-filecmds-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    Services().ShowMessageBox = [this](const std::string& text, unsigned flags) {
      boxes_.push_back(text);
      flags_.push_back(flags);
      if (answers_.empty()) return kIdOk;
      const int answer = answers_.front();
      answers_.pop_front();
      return answer;
    };
    SetFileDialogObserver([this](FileDialog& dialog) {
      dialogs_.push_back(
          {dialog.Mode(), dialog.FileType(), dialog.NameField()->text().toStdString()});
    });
    SetAnnotationTypeAsker([](QWidget*) { return 0; });
    // A room window of its own, so that the commands see a current room.
    static QWidget* const frame = [] {
      auto* window = new QWidget;
      CreateRoomWindow(window);
      return window;
    }();
    (void)frame;
    SetCurrentRoomId(kRoomGame);
  }

  void TearDown() override {
    ClearFileDialogAnswers();
    SetFileDialogObserver({});
    SetAnnotationTypeAsker({});
    ResetModalState();
    SetWindowSlot(4, {});
    SetCurrentRoomId(kNoRoomYet);  // as if there were no room window
    std::system(("rm -rf '" + root_ + "'").c_str());
    GameFixture::TearDown();
  }

  std::string Path(const std::string& name) const { return root_ + "/" + name; }

  std::string WriteFile(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
    return Path(name);
  }

  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  // The next file dialog ends with this file of the scratch folder.
  void Choose(const std::string& name, int fileType = -1, int openAs = -1) {
    AnswerNextFileDialog({true, name, root_, fileType, openAs});
  }

  // The next file dialog is cancelled.
  static void CancelDialog() {
    FileDialogAnswer answer;
    answer.chosen = false;
    AnswerNextFileDialog(answer);
  }

  static void DeleteLater() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  std::string root_;
  std::deque<int> answers_;
  std::vector<unsigned> flags_;
  std::vector<ShownFileDialog> dialogs_;
};

inline int Count(const std::string& text, const std::string& piece) {
  int count = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
    ++count;
  return count;
}

}  // namespace qv::testing
