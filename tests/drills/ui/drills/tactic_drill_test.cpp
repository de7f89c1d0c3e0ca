// The tactic drill through its offscreen windows in the academy: moves are
// handed to the board's handler as the board window hands them, the clock is
// a test clock, message boxes are answered and the records view is read and
// closed as it comes up.
#include "drills/ui/drills/tactic_drill.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../../gui/qt_test_app.h"
#include "app/app_state.h"
#include "app/named_thread.h"
#include "board/board_view.h"
#include "drills/drill_records.h"
#include "drills/puzzle_builder.h"
#include "drills/ui/drills/drill_records_dialog.h"
#include "drills/ui/drills/install_drills.h"
#include "game/game_flags.h"
#include "game/game_record.h"
#include "game/ui/game_file_commands.h"
#include "gui/dialogs/message_box.h"
#include "lessons/curriculum/curriculum.h"
#include "lessons/room_games.h"
#include "lessons/ui/rooms/lesson_rooms.h"
#include "shell/room_system.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

int PreviousHandler(BoardWindow*, std::uint32_t, std::uintptr_t, std::intptr_t, std::intptr_t) {
  return 2;
}

// What a records view showed when it came up: the kind button checked and
// the visible cells.
struct RecordsShown {
  std::string kind;
  std::vector<std::string> cells;
};

class TacticDrillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("qv_tactic_drill_" + std::to_string(::getpid()));
    fs::create_directories(root_ / "Data");
    CreateAppState(root_.string());
    UserRecord user;
    std::strcpy(user.name.data(), "Ada");
    SetUserRecord(&user);
    InstallDrills();
    CreateRoomWindow(&frame_);
    SetCurrentRoomId(kRoomAcademy);
    view_.SetEventHandler(PreviousHandler, 7);
    SetCurrentBoardView(&view_);
    SetTacticDrillClock([this] { return now_; });
    SetMessageBoxObserver([this](MessageBoxDialog& box) {
      messages_.push_back(box.Text().toStdString());
      box.End(kIdOk);
    });
    // The records view is read and closed as soon as it is up.
    closer_ = new QTimer;
    QObject::connect(closer_, &QTimer::timeout, [this] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr || dialog->objectName() != "DRILL_RESULTS") return;
      RecordsShown shown;
      for (auto* button : dialog->findChildren<QRadioButton*>())
        if (button->isChecked()) shown.kind = button->text().toStdString();
      for (int row = 0; row < 5; ++row) {
        auto* name = dialog->findChild<QLabel*>(QString("cell%1").arg(6200 + row));
        auto* time = dialog->findChild<QLabel*>(QString("cell%1").arg(6225 + row));
        shown.cells.push_back(name->text().toStdString() + " " + time->text().toStdString());
      }
      records_.push_back(shown);
      dialog->findChild<QPushButton*>("ok")->click();
    });
    closer_->start(5);
  }

  void TearDown() override {
    if (CurriculumDrillWindow() != nullptr) CancelCurriculumDrill();
    delete closer_;
    QApplication::processEvents();
    SetMessageBoxObserver({});
    SetTacticDrillClock({});
    SetCurrentBoardView(nullptr);
    for (int room : {kRoomAcademy, kRoomKidsAcademy})
      while (GameRecord* game = GameOfRoom(room)) {
        UnregisterGame(game);
        DestroyGame(game);
      }
    SetCurrentGame(nullptr);
    SetCurrentRoomId(kNoRoomYet);
    FreeAppState();
    std::error_code error;
    fs::remove_all(root_, error);
  }

  void Start(int kind, int piece) {
    TheLessonRoomHooks().startDrill(kCurriculumDrill, kind, piece);
    ASSERT_NE(CurriculumDrillWindow(), nullptr);
  }

  // Lets the timer tick until the position is up (the builder works in the
  // background meanwhile).
  void WaitForPosition(int index) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 60000 &&
           (TacticDrillPositionsReady() <= index || TacticDrillClockHeld()))
      QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_GT(TacticDrillPositionsReady(), index);
    ASSERT_FALSE(TacticDrillClockHeld());
  }

  QString Text(const char* name) {
    return CurriculumDrillWindow()->findChild<QLabel*>(name)->text();
  }

  // Plays the move on the current drill game as the board window does.
  void Play(bool right) {
    Board88 position;
    ASSERT_TRUE(TacticDrillPosition(TacticDrillCurrent(), position));
    const int from = position[kPuzzleAnswerFromIndex];
    const int to = position[kPuzzleAnswerToIndex];
    MoveList moves;
    Board88 board = position;
    GenerateLegalMoves(board, moves, kWhite);
    for (const MoveRecord& move : moves) {
      if ((move.from == from && move.to == to) != right) continue;
      GameRecord* game = GameOfRoom(kRoomAcademy);
      ASSERT_NE(game, nullptr);
      EXPECT_EQ(CallBoardEventHandler(TacticDrillBoardHandler, nullptr, WM_QV_BOARDMOVE, 0, 0,
                                      {&move, game}, 0),
                1);
      return;
    }
    FAIL() << "no such move";
  }

  std::string RecordsFile() const { return (root_ / "Data" / "Drills.rec").string(); }

  fs::path root_;
  QWidget frame_;
  BoardView view_{1, false};
  std::uint32_t now_ = 1000000;
  std::vector<std::string> messages_;
  std::vector<RecordsShown> records_;
  QTimer* closer_ = nullptr;
};

TEST_F(TacticDrillTest, TenPositionsWithAWrongMoveSetARecordThatIsSaved) {
  Start(kPuzzleMateInOne, kQueen);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find("find the White Queen move that gives checkmate"), std::string::npos);
  EXPECT_EQ(Text("title"), "Mate in 1 - White Queen to move");
  EXPECT_EQ(view_.EventHandler(), TacticDrillBoardHandler);

  WaitForPosition(0);
  EXPECT_EQ(Text("counter"), "Drill 1 of 10");
  const GameRecord* game = GameOfRoom(kRoomAcademy);
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(game->flags, kTacticDrillGameFlags);
  EXPECT_EQ(game->white.name, "Ada");
  EXPECT_EQ(game->black.kind, kHumanPlayer);

  // A wrong move is taken back and costs ten seconds.
  Board88 position;
  ASSERT_TRUE(TacticDrillPosition(0, position));
  Play(false);
  EXPECT_EQ(TacticDrillPenalty(), kDrillPenaltyMs);
  EXPECT_EQ(TacticDrillCurrent(), 0);
  game = GameOfRoom(kRoomAcademy);
  for (int square = 0; square < 128; square += (square & 7) == 7 ? 9 : 1)
    ASSERT_EQ(game->board[square], position[square]) << square;

  // Time held for a question from elsewhere does not count.
  now_ += 4000;
  FileCommands().resumeDrillTimer();
  now_ += 60000;
  FileCommands().pauseDrillTimer();
  for (int index = 0; index < kDrillPositionCount; ++index) {
    WaitForPosition(index);
    now_ += 1000;
    Play(true);
  }
  // 4 + 10 seconds played, one error.
  EXPECT_EQ(CurriculumDrillWindow(), nullptr);
  ASSERT_EQ(messages_.size(), 2u);
  EXPECT_EQ(messages_[1], "Final Time: 0:24 -- 1 error(s)\nA New Record!");
  ASSERT_EQ(records_.size(), 1u);
  EXPECT_EQ(records_[0].kind, "Mate in One");
  EXPECT_EQ(records_[0].cells[0], "Ada 0:24");
  EXPECT_EQ(records_[0].cells[1], "***** *****");
  DrillRecords saved;
  ASSERT_EQ(ReadDrillRecords(RecordsFile(), saved), DrillRecordsRead::kRead);
  EXPECT_EQ(saved.At(kPuzzleMateInOne, kQueen).name, "Ada");
  EXPECT_EQ(saved.At(kPuzzleMateInOne, kQueen).seconds, 24u);
  // The room has its board back.
  EXPECT_EQ(view_.EventHandler(), PreviousHandler);
  EXPECT_EQ(view_.EventHandlerData(), 7);
  EXPECT_FALSE(NamedThreadExists("DrillBuildingThread"));
}

TEST_F(TacticDrillTest, SkippingToTheEndCountsNoTimeButShowsTheRecords) {
  Start(kPuzzleCheck, kPuzzleRandomPiece);
  EXPECT_EQ(Text("title"), "Find Check - White to move");
  auto* skip = CurriculumDrillWindow()->findChild<QPushButton*>("skip");
  for (int index = 0; index < kDrillPositionCount; ++index) {
    WaitForPosition(index);
    EXPECT_EQ(Text("counter"), QString("Drill %1 of 10").arg(index + 1));
    skip->click();
  }
  EXPECT_EQ(CurriculumDrillWindow(), nullptr);
  EXPECT_EQ(messages_.size(), 1u);  // the instructions only: no final time
  ASSERT_EQ(records_.size(), 1u);
  EXPECT_EQ(records_[0].kind, "Find Check");
  EXPECT_FALSE(fs::exists(RecordsFile()));
}

TEST_F(TacticDrillTest, CancelWhileTheBuilderRunsStopsItBeforeTheDrillIsGone) {
  // A slow kind, cancelled at once: the worker is in the middle of its
  // positions.
  Start(kPuzzleMateInTwo, kRook);
  EXPECT_TRUE(TacticDrillClockHeld() || TacticDrillPositionsReady() > 0);
  CurriculumDrillWindow()->findChild<QPushButton*>("cancel")->click();
  EXPECT_EQ(CurriculumDrillWindow(), nullptr);
  EXPECT_FALSE(NamedThreadExists("DrillBuildingThread"));
  EXPECT_EQ(messages_.size(), 1u);
  EXPECT_EQ(records_.size(), 1u);
  EXPECT_EQ(view_.EventHandler(), PreviousHandler);
  // The hooks of other windows see no drill, and a new one can start.
  EXPECT_FALSE(FileCommands().curriculumDrillRunning());
  Start(kPuzzleHungPiece, kKnight);
  WaitForPosition(0);
  FileCommands().cancelCurriculumDrill();
  EXPECT_EQ(CurriculumDrillWindow(), nullptr);
}

TEST_F(TacticDrillTest, AnEqualTimeKeepsTheHolderAndAnUnreadableFileIsNotOverwritten) {
  DrillRecords held;
  ASSERT_TRUE(held.Offer(kPuzzleHungPiece, kBishop, 10, "Bo"));
  ASSERT_TRUE(WriteDrillRecords(RecordsFile(), held));
  struct Case {
    std::uint32_t stepMs;  // per position: 10 positions
    const char* message;
    const char* holder;
  };
  const Case cases[] = {
      {1000, "Final Time: 0:10", "Bo"},                 // equal: kept
      {900, "Final Time: 0:09\nA New Record!", "Ada"},  // faster: replaced
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stepMs);
    messages_.clear();
    Start(kPuzzleHungPiece, kBishop);
    for (int index = 0; index < kDrillPositionCount; ++index) {
      WaitForPosition(index);
      now_ += c.stepMs;
      Play(true);
    }
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_EQ(messages_[1], c.message);
    DrillRecords saved;
    ASSERT_EQ(ReadDrillRecords(RecordsFile(), saved), DrillRecordsRead::kRead);
    EXPECT_EQ(saved.At(kPuzzleHungPiece, kBishop).name, c.holder);
  }

  // Something that is no file stands in the records' place: the drill says
  // so and leaves it alone.
  fs::remove(RecordsFile());
  fs::create_directory(RecordsFile());
  messages_.clear();
  Start(kPuzzleHungPiece, kBishop);
  for (int index = 0; index < kDrillPositionCount; ++index) {
    WaitForPosition(index);
    Play(true);
  }
  ASSERT_EQ(messages_.size(), 3u);
  EXPECT_NE(messages_[1].find("cannot be read"), std::string::npos);
  EXPECT_EQ(messages_[2], "Final Time: 0:00");
  EXPECT_TRUE(fs::is_directory(RecordsFile()));
}

TEST_F(TacticDrillTest, TheKidsAcademyDrillTurnsTheTeachingMarksOffAndGivesThemBack) {
  SetCurrentRoomId(kRoomKidsAcademy);
  const TeachModeSettings marks = {1, 1, 0, 0, 1, 5267, 5270, 5275, 0};
  view_.SetTeachMode(marks);
  Start(kPuzzleFork, kKnight);
  EXPECT_EQ(Text("title"), "Find the Fork - White Knight to move");
  EXPECT_EQ(view_.TeachMode(), kTeachModeAllOff);
  WaitForPosition(0);
  const GameRecord* game = GameOfRoom(kRoomKidsAcademy);
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(game->flags, kTacticDrillGameFlags);
  EXPECT_EQ(GameOfRoom(kRoomAcademy), nullptr);
  // A drill of the kids academy is not seen from another room.
  SetCurrentRoomId(kRoomAcademy);
  EXPECT_EQ(CurriculumDrillWindow(), nullptr);
  SetCurrentRoomId(kRoomKidsAcademy);
  CancelCurriculumDrill();
  EXPECT_EQ(CurriculumDrillWindow(), nullptr);
  EXPECT_EQ(view_.TeachMode(), marks);
  EXPECT_EQ(view_.EventHandler(), PreviousHandler);
}

}  // namespace
}  // namespace qv
