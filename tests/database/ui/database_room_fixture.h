// The database room's windows offscreen, on real databases of the game
// store that the test makes in its own folder. Message boxes are recorded and
// answered (No unless the test queues another answer); the file dialogs take
// queued answers.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <QApplication>
#include <QItemSelectionModel>
#include <QTableView>
#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../../gui/qt_test_app.h"
#include "../engine/test_database.h"
#include "app/app_state.h"
#include "database/engine/transfer.h"
#include "database/ui/database_engine_calls.h"
#include "database/ui/database_progress.h"
#include "database/ui/database_window.h"
#include "gui/data/data_slots.h"
#include "gui/dialogs/file_dialog.h"
#include "gui/dialogs/message_box.h"

namespace qv::testing {

// The players of one game of a made-up database.
struct Players {
  std::string white;
  std::string black;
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
    SetDatabaseReportObserver({});
    ClearFileDialogAnswers();
    window_.reset();
    // The key template's slot was found in this test's folder.
    CloseAllDataSlots();
    FreeAppState();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // Writes a PGN file of the games given at path; the games numbered in bad
  // (from 1) have an illegal move, so that the reader refuses them.
  static void WritePgn(const std::string& path, const std::vector<Players>& games,
                       const std::vector<int>& bad = {}) {
    std::ofstream out(path);
    for (std::size_t i = 0; i < games.size(); ++i) {
      const bool refused = std::find(bad.begin(), bad.end(), int(i + 1)) != bad.end();
      out << "[Event \"Test\"]\n[White \"" << games[i].white << "\"]\n[Black \"" << games[i].black
          << "\"]\n[Result \"*\"]\n\n"
          << (refused ? "1. e4 e5 2. Ke3 *\n\n" : "1. e4 e5 2. Nf3 *\n\n");
    }
  }
  // n games named for their numbers ("W1", "B1", ...).
  static std::vector<Players> Numbered(int n, const std::string& white = "W",
                                       const std::string& black = "B") {
    std::vector<Players> games;
    for (int i = 1; i <= n; ++i)
      games.push_back(Players{white + std::to_string(i), black + std::to_string(i)});
    return games;
  }
  // A new database of the games given at path, made from the test key.
  void MakeDatabase(const std::string& path, const std::vector<Players>& games) {
    namespace fs = std::filesystem;
    const fs::path keys = dir_ / "keys";
    fs::create_directories(keys);
    const fs::path key = db::test::WriteTestKeyTemplate(keys);
    db::DbError error;
    ASSERT_TRUE(db::DbCreate(path, key, &error)) << error.message;
    if (games.empty()) return;
    const std::string pgn = (keys / "games.pgn").string();
    WritePgn(pgn, games);
    db::Database db;
    ASSERT_TRUE(db.Open(path, false, &error)) << error.message;
    db::DbImportReport report;
    ASSERT_TRUE(db::DbImportPgn(db, pgn, {}, report, &error)) << error.message;
    ASSERT_EQ(report.imported, games.size());
  }
  // A database of n games named for their numbers at path.
  void MakeGames(int n, const std::string& path) { MakeDatabase(path, Numbered(n)); }
  // The sort indexes of the database at path, as Update Index Files makes them.
  static void BuildIndexes(const std::string& path) {
    ASSERT_TRUE(BuildStoreIndexes(path, false, {}));
  }
  // The row's game is marked deleted, as its status cell says.
  bool Deleted(int row) const {
    const QModelIndex status = window_->Model()->index(row, 0);
    return window_->Model()->data(status, Qt::ToolTipRole).toString().contains('D');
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
  std::unique_ptr<DatabaseWindow> window_;
  std::vector<std::string> boxes_;
  std::deque<int> answers_;
  std::vector<std::string> progressDialogs_;
  DatabaseProgressDialog* progress_ = nullptr;
};

}  // namespace qv::testing
