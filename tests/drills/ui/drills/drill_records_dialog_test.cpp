// The Drill Records view offscreen: the cells of each kind, the rows a kind
// hides, and the menu's command, which reads the file and never writes it.
#include "drills/ui/drills/drill_records_dialog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../../../gui/qt_test_app.h"
#include "app/app_state.h"
#include "drills/puzzle_builder.h"
#include "drills/ui/drills/install_drills.h"
#include "gui/dialogs/message_box.h"
#include "shell/room_commands.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Runs the action on the records view once it is up, then closes it.
void WhenShown(std::function<void(QDialog*)> action) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, action] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr || dialog->objectName() != "DRILL_RESULTS") return;
    poll->stop();
    poll->deleteLater();
    action(dialog);
    dialog->findChild<QPushButton*>("ok")->click();
  });
  poll->start(5);
}

// The visible rows as "name time", hidden ones as "-".
std::vector<std::string> Rows(QDialog* dialog) {
  std::vector<std::string> rows;
  for (int row = 0; row < 5; ++row) {
    auto* name = dialog->findChild<QLabel*>(QString("cell%1").arg(6200 + row));
    auto* time = dialog->findChild<QLabel*>(QString("cell%1").arg(6225 + row));
    if (name->isHidden() || time->isHidden())
      rows.push_back("-");
    else
      rows.push_back(name->text().toStdString() + " " + time->text().toStdString());
  }
  return rows;
}

class DrillRecordsDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("qv_records_dialog_" + std::to_string(::getpid()));
    fs::create_directories(root_ / "Data");
    CreateAppState(root_.string());
    SetMessageBoxObserver([this](MessageBoxDialog& box) {
      messages_.push_back(box.Text().toStdString());
      box.End(kIdOk);
    });
  }
  void TearDown() override {
    SetMessageBoxObserver({});
    FreeAppState();
    std::error_code error;
    fs::remove_all(root_, error);
  }

  fs::path root_;
  std::vector<std::string> messages_;
};

TEST_F(DrillRecordsDialogTest, EachKindShowsItsRowsAndHidesTheOnesItHasNot) {
  DrillRecords records;
  records.Offer(kPuzzleAvoidMate, kPuzzleRandomPiece, 75, "Ada");
  records.Offer(kPuzzlePin, kQueen, 600, "Bo");
  records.Offer(kPuzzlePin, kKnight, 5, "Ghost");  // a row the table never shows
  struct Case {
    int button;
    std::vector<std::string> rows;
  };
  const std::string none = "***** *****";
  const Case cases[] = {
      {620, {none, none, none, none, none}},
      {625, {"-", "-", "-", "-", "Ada 1:15"}},
      {627, {"Bo 10:00", none, none, "-", none}},
      {640, {none, none, none, none, none}},  // no such button: Hung Piece
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    std::vector<std::string> rows;
    std::string checked;
    WhenShown([&](QDialog* dialog) {
      rows = Rows(dialog);
      for (auto* button : dialog->findChildren<QRadioButton*>())
        if (button->isChecked()) checked = button->objectName().toStdString();
    });
    RunDrillRecordsDialog(nullptr, records, c.button);
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(checked, "kind" + std::to_string(c.button == 640 ? 620 : c.button));
  }

  // A kind button shows its own table.
  std::vector<std::string> before, after;
  WhenShown([&](QDialog* dialog) {
    before = Rows(dialog);
    dialog->findChild<QRadioButton*>("kind625")->click();
    after = Rows(dialog);
  });
  RunDrillRecordsDialog(nullptr, records, 627);
  EXPECT_EQ(before[0], "Bo 10:00");
  EXPECT_EQ(after[4], "Ada 1:15");
}

TEST_F(DrillRecordsDialogTest, TheMenuCommandReadsTheFileAndNeverWritesIt) {
  InstallDrills();
  const fs::path file = root_ / "Data" / "Drills.rec";
  // A fresh installation: nothing to say, every cell empty, no file made.
  std::vector<std::string> rows;
  WhenShown([&](QDialog* dialog) { rows = Rows(dialog); });
  TheRoomCommandServices().showDrillRecords();
  EXPECT_EQ(rows, std::vector<std::string>(5, "***** *****"));
  EXPECT_TRUE(messages_.empty());
  EXPECT_FALSE(fs::exists(file));

  // A short file is shown as far as it goes, said to be short, and left so.
  DrillRecords records;
  records.Offer(kPuzzleHungPiece, kRook, 61, "Ada");
  const auto& bytes = records.Bytes();
  const std::string shortImage(reinterpret_cast<const char*>(bytes.data()), 100);
  std::ofstream(file, std::ios::binary) << shortImage;
  WhenShown([&](QDialog* dialog) { rows = Rows(dialog); });
  TheRoomCommandServices().showDrillRecords();
  EXPECT_EQ(rows[1], "Ada 1:01");
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find("shorter than it should be"), std::string::npos);
  EXPECT_NE(messages_[0].find(file.string()), std::string::npos);
  EXPECT_EQ(fs::file_size(file), 100u);
}

}  // namespace
}  // namespace qv
