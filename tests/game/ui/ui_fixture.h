// Shared set-up of the game-window tests: the game fixture with an
// application state in a scratch folder, the shipped personalities, our own
// engine program, a current user with a user file, and the New Game Details
// dialog driven by the test instead of the user.
#pragma once

#include <unistd.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QSpinBox>
#include <filesystem>
#include <functional>
#include <string>

#include "../../gui/qt_test_app.h"
#include "../game_fixture.h"
#include "app/app_state.h"
#include "app/users.h"
#include "game/engine_answer.h"
#include "game/ui/new_game_details.h"

namespace qv::testing {

class UiFixture : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    namespace fs = std::filesystem;
    dir_ = fs::temp_directory_path() /
           ("qv_gameui_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "Data");
    fs::create_directory_symlink(fs::path(QV_SOURCE_DIR) / "data" / "Personalities",
                                 dir_ / "Data" / "Personalities");
    ASSERT_EQ(CreateAppState(dir_.string()), 1);
    SetProgramFolder(QV_PROGRAM_DIR);
    CreateUserRecordBuffer();
    // Two users; Ann is logged in.
    for (const char* name : {"Bob", "Ann"}) {
      UserRecord user;
      SetFixedText(user.name, name);
      fs::create_directories(fs::path(UsersFolder()) / name);
      ASSERT_EQ(SaveUserRecord(user), 1);
      SetUserRecord(&user);
    }
    ResetTimeControlMemory();
    CreateEngineAnswerQueue();
  }
  void TearDown() override {
    SetNewGameDetailsDriver({});
    GameFixture::TearDown();
    DestroyEngineAnswerQueue();
    FreeUserRecordBuffer();
    FreeAppState();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // The dialog's answers: the driver acts on the open dialog, then OK.
  void Answer(std::function<void(NewGameDetailsDialog&)> act, bool ok = true) {
    SetNewGameDetailsDriver([act = std::move(act), ok](NewGameDetailsDialog& dialog) {
      if (act) act(dialog);
      Press(dialog, ok ? "1" : "2");
    });
  }

  static void Press(NewGameDetailsDialog& dialog, const char* id) {
    auto* button = dialog.findChild<QAbstractButton*>(id);
    ASSERT_NE(button, nullptr) << id;
    button->click();
  }
  static void ChooseTimeType(NewGameDetailsDialog& dialog, int index) {
    auto* combo = dialog.findChild<QComboBox*>("1616");
    combo->setCurrentIndex(index);
    Q_EMIT combo->activated(index);
  }
  static void SetSpin(NewGameDetailsDialog& dialog, const char* id, int value) {
    dialog.findChild<QSpinBox*>(id)->setValue(value);
  }

  std::filesystem::path dir_;
};

}  // namespace qv::testing
