// The Game Analysis command and its two dialogs: the seconds per move, the
// progress of the mentor's analysis, its cancel and its end.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "../../gui/qt_test_app.h"
#include "../game_fixture.h"
#include "../stand_in_mentor.h"
#include "app/text_table.h"
#include "board/board_view.h"
#include "game/engine/engine_answers.h"
#include "game/engine/game_analysis.h"
#include "game/engine/mentor_services.h"
#include "game/engine/mentor_tasks.h"
#include "game/ui/game_analysis_dialogs.h"
#include "gui/dialogs/window_utils.h"
#include "platform/qt/app_event.h"

namespace qv::testing {
namespace {

// A window that waits for the analysis's end, as the post-game analysis does.
class WaitingWindow : public QObject {
 public:
  // Keeps the wParam of each analysis progress message, in order of arrival. Other application
  // messages are swallowed without a record, and ordinary Qt events go on to QObject.
  bool event(QEvent* event) override {
    if (event->type() != AppMessageEvent::EventType()) return QObject::event(event);
    auto* message = static_cast<AppMessageEvent*>(event);
    if (message->id() == WM_QV_ANALYSISPROGRESS)
      codes.push_back(static_cast<int>(message->wParam()));
    return true;
  }
  std::vector<int> codes;
};

// Stands for whatever handler the board had before an analysis. Its result 2 differs from the 0
// and 1 that the dialog's handler gives, and its address together with the data 7 lets a test
// recognise it.
int BoardHandlerSeen(BoardWindow*, std::uint32_t, std::uintptr_t, std::intptr_t, std::intptr_t) {
  return 2;
}

class AnalysisDialogTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    CreateEngineAnswerQueue();
    // Both service tables go back to their defaults before InstallGameAnalysisUi runs, so nothing
    // set by an earlier test carries over.
    TheMentorServices() = MentorServices{};
    TheAnalysisServices() = AnalysisServices{};
    mentor_ = std::make_unique<StandInMentor>();
    InstallGameAnalysisUi();
    view_ = std::make_unique<BoardView>(1, false);
    view_->SetEventHandler(BoardHandlerSeen, 7);
    SetCurrentBoardView(view_.get());
  }
  void TearDown() override {
    // Engines are stopped while their games are still registered, because the loop finds them
    // through the list of open games. The games and then the answer queue go only after that.
    for (const OpenGameEntry& entry : OpenGames().entries)
      StopGameEngines(entry.game);
    PollMentorTasks();
    SetAnalysisWaitingWindow(nullptr);
    // The current view is cleared before the view is freed, so the global pointer never refers to
    // a deleted board.
    SetCurrentBoardView(nullptr);
    view_.reset();
    DestroyAllGames();
    DestroyEngineAnswerQueue();
    TheMentorServices() = MentorServices{};
    TheAnalysisServices() = AnalysisServices{};
    GameFixture::TearDown();
    mentor_.reset();
  }

  // Adds all the moves and then goes to the given ply, which may lie before the last move: "e4 e5
  // Nf3 Nc6" with 2 stands after Black's e5.
  GameRecord* Game(const std::string& moves, int ply) {
    GameRecord* game = NewGame();
    Add(game, moves);
    GoToPly(game, ply);
    return game;
  }
  // The board view has the handler the test gave it.
  bool BoardHandlerRestored() const {
    return view_->EventHandler() == BoardHandlerSeen && view_->EventHandlerData() == 7;
  }
  static std::string Comment(GameRecord* game, int ply) {
    // A move without an analysis comment gives a null pointer, from which a std::string must not
    // be built, so it is turned into an empty text.
    const char* text = GameMoveComment(game, MoveAt(game, ply), kCommentAnalysis);
    return text != nullptr ? text : "";
  }

  std::unique_ptr<StandInMentor> mentor_;
  std::unique_ptr<BoardView> view_;
};

TEST_F(AnalysisDialogTest, AnalysisTimeGivesTheSecondsOrNothing) {
  {
    AnalysisTimeDialog dialog(nullptr);
    // The controls are found by object name, which is their number written as text.
    QSpinBox* spin = dialog.findChild<QSpinBox*>("5250");
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->value(), 10);
    EXPECT_EQ(spin->minimum(), 1);
    EXPECT_EQ(spin->maximum(), 999);
    dialog.show();
    EXPECT_GE(dialog.width(), TitleFitWidth(&dialog)) << "the whole title in the caption";
    // QSpinBox clamps to its range, so 1000 ends as the maximum, 999.
    spin->setValue(1000);
    EXPECT_EQ(spin->value(), 999);
    spin->setValue(25);
    dialog.findChild<QAbstractButton*>("1")->click();
    EXPECT_EQ(dialog.Seconds(), 25);
  }
  {
    AnalysisTimeDialog dialog(nullptr);
    dialog.Spin()->setValue(25);
    // Cancelling yields 0 although the box holds 25. As the minimum is 1, 0 cannot be mistaken for
    // a chosen time.
    dialog.findChild<QAbstractButton*>("2")->click();
    EXPECT_EQ(dialog.Seconds(), 0);
  }
}

// The progress shows the percentage; once it reaches 100 the comments are
// being written and Cancel waits. Before that Cancel puts the game back on
// its ply and tells the waiting window.
TEST_F(AnalysisDialogTest, ProgressAndCancel) {
  mentor_->Answer("sequence");  // never answers
  GameRecord* game = Game("e4 e5 Nf3 Nc6", 2);
  WaitingWindow waiting;
  SetAnalysisWaitingWindow(&waiting);
  {
    GameAnalysisProgressDialog dialog(game, 1, nullptr);
    ASSERT_TRUE(dialog.Started());
    EXPECT_FALSE(BoardHandlerRestored());
    // The board takes only the analysis's jumps through the game.
    BoardEventHandler handler = view_->EventHandler();
    // A result of 0 lets the event through to the board and 1 holds it back: the end of a jump
    // passes, a played move and a board move do not.
    EXPECT_EQ(handler(nullptr, WM_QV_GAMECHANGED, GameEventCode(kEventJumpEnded), 0, 0), 0);
    EXPECT_EQ(handler(nullptr, WM_QV_GAMECHANGED, GameEventCode(kEventMovePlayed), 0, 0), 1);
    EXPECT_EQ(handler(nullptr, WM_QV_BOARDMOVE, 0, 0, 0), 1);
    // Starting the analysis has already moved the game from ply 2 to ply 1, so finding ply 2 after
    // Cancel shows that it was really put back.
    EXPECT_EQ(CurrentPly(game), 1);

    SendAppMessage(&dialog, WM_QV_ANALYSISPROGRESS, kAnalysisProgress, 40);
    EXPECT_EQ(dialog.findChild<QLabel*>("5251")->text(), "40%");
    EXPECT_EQ(dialog.Bar()->value(), 40);
    dialog.CancelButton()->click();
    EXPECT_EQ(dialog.Outcome(), kAnalysisCancelled);
    EXPECT_FALSE(IsAnalysisRunning(game));
    EXPECT_EQ(CurrentPly(game), 2);
  }
  EXPECT_TRUE(BoardHandlerRestored());
  // The waiting window is told by a posted message, which has to be delivered by hand here because
  // no event loop runs.
  QCoreApplication::sendPostedEvents(&waiting);
  EXPECT_EQ(waiting.codes, std::vector<int>{kAnalysisCancelled});

  {
    GameAnalysisProgressDialog dialog(game, 1, nullptr);
    ASSERT_TRUE(dialog.Started());
    SendAppMessage(&dialog, WM_QV_ANALYSISPROGRESS, kAnalysisProgress, 100);
    EXPECT_EQ(dialog.Text()->text().toStdString(), "100%" + LoadText(10132));
    EXPECT_TRUE(dialog.BuildingText());
    // At 100 percent a reject changes nothing: the outcome stays -1 and the analysis runs on until
    // the dialog is destroyed at the end of this block.
    dialog.reject();
    EXPECT_EQ(dialog.Outcome(), -1);
    EXPECT_TRUE(IsAnalysisRunning(game));
  }
  // A dialog that goes away under its analysis cancels it.
  EXPECT_FALSE(IsAnalysisRunning(game));
  EXPECT_EQ(CurrentPly(game), 2);
  EXPECT_TRUE(BoardHandlerRestored());
}

TEST_F(AnalysisDialogTest, WithoutABoardNothingStarts) {
  mentor_->Answer("sequence");
  GameRecord* game = Game("e4 e5", 2);
  // Only the current pointer is cleared. The fixture still owns the view and frees it in TearDown.
  SetCurrentBoardView(nullptr);
  GameAnalysisProgressDialog dialog(game, 1, nullptr);
  EXPECT_FALSE(dialog.Started());
  EXPECT_FALSE(IsAnalysisRunning(game));
  EXPECT_EQ(game->mentorTasks, 0u);
  EXPECT_EQ(game->mentor.connection, nullptr);
}

// The whole command: the seconds asked for, the mentor stepped through the
// game while the dialog shows its progress, the comments written, the game
// back on its ply and the user told where to look.
TEST_F(AnalysisDialogTest, TheCommandAnalysesTheCurrentGame) {
  // One score and line for each of the four plies, in hundredths of a pawn from the side to move.
  // The first, 20, becomes 0.20 at ply 1; the last, -10 with Black to move, becomes 0.10 at ply 4.
  mentor_->Answer("sequence 20 d2d4+d7d5 -15 d7d5 35 b1c3 -10 g8f6");
  GameRecord* game = Game("e4 e5 Nf3 Nc6", 4);
  WaitingWindow waiting;
  SetAnalysisWaitingWindow(&waiting);
  std::vector<int> percents;
  // RunGameAnalysis blocks in modal dialogs, so the test acts from a timer that their event loops
  // keep firing. Each tick looks at which dialog is on top.
  QTimer driver;
  QObject::connect(&driver, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* time = qobject_cast<AnalysisTimeDialog*>(modal)) {
      time->Spin()->setValue(1);
      time->findChild<QAbstractButton*>("1")->click();
    } else if (auto* progress = qobject_cast<GameAnalysisProgressDialog*>(modal)) {
      // A percentage is noted only when it differs from the last one, since many ticks see the
      // same value.
      if (percents.empty() || percents.back() != progress->Bar()->value())
        percents.push_back(progress->Bar()->value());
    }
    // The room timer's work.
    DrainEngineAnswers(DispatchEngineOutput);
    PollMentorTasks();
  });
  driver.start(5);
  // If the analysis stalls, closing the dialog after 20 seconds makes the test fail instead of
  // hang.
  QTimer::singleShot(20000, [] {
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
  });
  EXPECT_EQ(RunGameAnalysis(), 1);
  driver.stop();

  EXPECT_EQ(CurrentPly(game), 4);
  EXPECT_EQ(game->mentorTasks, 0u);
  EXPECT_EQ(Comment(game, 1), "Score 0.20  1.d4 d5  (0:00, depth 3/0)");
  EXPECT_EQ(Comment(game, 4), "Score 0.10  2...Nf6  (0:00, depth 3/0)");
  EXPECT_FALSE(percents.empty());
  EXPECT_EQ(boxes_, std::vector<std::string>{LoadText(10121)});
  // The panels hear that the game has new annotations.
  EXPECT_NE(
      std::find(events_.begin(), events_.end(), RecordedEvent{kEventAnnotationsChanged, game}),
      events_.end());
  EXPECT_TRUE(BoardHandlerRestored());
  QCoreApplication::sendPostedEvents(&waiting);
  EXPECT_EQ(waiting.codes, std::vector<int>{kAnalysisDone});
}

TEST_F(AnalysisDialogTest, RefusalsAndCancelTellTheWaitingWindow) {
  struct Case {
    const char* name;
    std::string moves;
    std::uint32_t flags;
    std::vector<std::string> boxes;
  };
  // The first two cases are refused with a message box before any seconds are asked for. The third
  // is the user's own cancel and shows no box.
  const std::vector<Case> cases = {
      {"no moves", "", 0, {LoadText(612)}},
      {"simultaneous game", "e4", kSimulGame, {LoadText(59713)}},
      {"cancelled seconds", "e4", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_.clear();
    GameRecord* game = Game(c.moves, 0);
    game->flags |= c.flags;
    WaitingWindow waiting;
    SetAnalysisWaitingWindow(&waiting);
    // Fires once an event loop runs, which is inside the seconds dialog. With no such dialog open
    // the cast gives null and nothing is done.
    QTimer::singleShot(0, [] {
      if (auto* time = qobject_cast<AnalysisTimeDialog*>(QApplication::activeModalWidget()))
        time->reject();
    });
    EXPECT_EQ(RunGameAnalysis(), 0);
    EXPECT_EQ(boxes_, c.boxes);
    QCoreApplication::sendPostedEvents(&waiting);
    // Comparing the whole list also proves that the window is told exactly once.
    EXPECT_EQ(waiting.codes, std::vector<int>{kAnalysisCancelled});
    EXPECT_EQ(game->mentorTasks, 0u);
    // Each case starts without the previous game, and after the last one no current game is left
    // for the final check.
    DestroyAllGames();
  }
  // Without a game there is nothing to analyse.
  ASSERT_EQ(CurrentGame(), nullptr);
  EXPECT_EQ(RunGameAnalysis(), 0);
}

}  // namespace
}  // namespace qv::testing
