// The database room's windows offscreen, on a database the test makes up:
// FakeDatabase answers the window's reads, marks, sorts and loads from a
// vector of games and records what was asked; the engine calls of the room
// are pointed at it. Message boxes are recorded and answered (No unless the
// test queues another answer); the file dialogs take queued answers.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <QApplication>
#include <QItemSelectionModel>
#include <QTableView>
#include <algorithm>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../../gui/qt_test_app.h"
#include "app/app_state.h"
#include "database/ui/database_engine_calls.h"
#include "database/ui/database_progress.h"
#include "database/ui/database_window.h"
#include "gui/dialogs/file_dialog.h"
#include "gui/dialogs/message_box.h"

namespace qv::testing {

struct FakeGame {
  std::string white;
  std::string black;
  bool deleted = false;
};

// What the fake engine was asked, shared by every source it opened.
struct FakeDatabase {
  std::vector<FakeGame> games;
  int access = 0;
  bool keyFile = true;
  int sortAnswer = 0;
  std::vector<std::string> opened;  // paths, in order
  std::vector<std::pair<int, bool>> sorts;
  int rowReads = 0;
  // Games are given by path: a path not listed does not open.
  std::vector<std::string> existing;
};

class FakeSource : public DatabaseSource {
 public:
  explicit FakeSource(FakeDatabase* db) : db_(db) {}
  std::uint32_t GameCount() const override { return static_cast<std::uint32_t>(db_->games.size()); }
  int AccessState() const override { return db_->access; }
  bool HasKeyFile() const override { return db_->keyFile; }
  bool RowTexts(std::uint32_t game, const std::vector<int>& ids,
                std::vector<std::string>& cells) override {
    ++db_->rowReads;
    if (game == 0 || game > db_->games.size()) return false;
    const FakeGame& g = db_->games[game - 1];
    cells.clear();
    for (int id : ids)
      cells.push_back(id == 5    ? g.white
                      : id == 6  ? g.black
                      : id == 21 ? (g.deleted ? "D" : "")
                                 : "");
    return true;
  }
  bool SetDeleted(std::uint32_t game, bool deleted) override {
    if (game == 0 || game > db_->games.size()) return false;
    db_->games[game - 1].deleted = deleted;
    return true;
  }
  int Sort(std::vector<std::uint32_t>& order, int fieldId, bool descending) override {
    db_->sorts.emplace_back(fieldId, descending);
    if (db_->sortAnswer != 0) return db_->sortAnswer;
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
      const std::string& x = fieldId == 6 ? db_->games[a - 1].black : db_->games[a - 1].white;
      const std::string& y = fieldId == 6 ? db_->games[b - 1].black : db_->games[b - 1].white;
      return descending ? y < x : x < y;
    });
    return 0;
  }
  bool LoadGame(std::uint32_t, GameRecord*) override { return false; }
  bool AppendGame(GameRecord*) override { return false; }

 private:
  FakeDatabase* db_;
};

class DatabaseRoomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    dir_ = fs::temp_directory_path() /
           ("qv_dbroom_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "Data" / "Database");
    ASSERT_EQ(CreateAppState(dir_.string()), 1);
    SetProgramFolder(dir_.string());
    saved_ = TheDatabaseEngineCalls();
    DatabaseEngineCalls& calls = TheDatabaseEngineCalls();
    calls = DatabaseEngineCalls{};
    calls.open = [this](const std::string& path, bool, std::string*) {
      db_.opened.push_back(path);
      const bool known =
          std::find(db_.existing.begin(), db_.existing.end(), path) != db_.existing.end();
      return known ? std::make_unique<FakeSource>(&db_) : std::unique_ptr<FakeSource>();
    };
    SetMessageBoxObserver([this](MessageBoxDialog& box) {
      boxes_.push_back(box.Text().toStdString());
      int answer = kIdNo;
      if (!answers_.empty()) {
        answer = answers_.front();
        answers_.pop_front();
      }
      EndMessageBox(&box, answer);
    });
    SetDatabaseProgressObserver([this](DatabaseProgressDialog& dialog) {
      progressDialogs_.push_back(dialog.windowTitle().toStdString());
      progress_ = &dialog;
    });
  }
  void TearDown() override {
    SetMessageBoxObserver({});
    SetDatabaseProgressObserver({});
    ClearFileDialogAnswers();
    window_.reset();
    TheDatabaseEngineCalls() = saved_;
    FreeAppState();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // A database of n games named for their numbers ("W1", "B1", ...) at path.
  void MakeGames(int n, const std::string& path) {
    db_.games.clear();
    for (int i = 1; i <= n; ++i)
      db_.games.push_back(FakeGame{"W" + std::to_string(i), "B" + std::to_string(i)});
    db_.existing.push_back(path);
  }
  DatabaseWindow* OpenWindow(const std::string& path) {
    window_ = std::make_unique<DatabaseWindow>(nullptr);
    window_->resize(900, 600);
    window_->Settings().path = path;
    EXPECT_TRUE(window_->OpenDatabase(false));
    return window_.get();
  }
  void SelectRows(int first, int last) {
    QTableView* list = window_->GameList();
    list->clearSelection();
    for (int row = first; row <= last; ++row)
      list->selectionModel()->select(list->model()->index(row, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  std::filesystem::path dir_;
  FakeDatabase db_;
  DatabaseEngineCalls saved_;
  std::unique_ptr<DatabaseWindow> window_;
  std::vector<std::string> boxes_;
  std::deque<int> answers_;
  std::vector<std::string> progressDialogs_;
  DatabaseProgressDialog* progress_ = nullptr;
};

}  // namespace qv::testing
