// The mentor's menu commands in the running program, with our own engine as
// the mentor: Quick Hint marks the board and plays the move on its third
// press; the Blunder Alert switch keeps the mentor running while it is on.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>

#include "app/app_state.h"
#include "board/board_view.h"
#include "game/engine/mentor_tasks.h"
#include "game/game_cursor.h"
#include "game/game_record.h"
#include "program_fixture.h"
#include "shell/main_frame.h"
#include "shell/room_commands.h"
#include "shell/room_system.h"

namespace qv {
namespace {

constexpr int kQuickHint = 40026;
constexpr int kBlunderAlert = 40180;

using MentorCommands = RunningProgram;

// Three presses of one command walk the hint forward: the first marks the origin, the second the
// destination too, the third asks and plays. A failed ASSERT inside the lambda leaves only the
// lambda, so the results sit in locals out here and the checks after Run still judge them.
TEST_F(MentorCommands, QuickHintMarksTheBoardThenPlaysTheMove) {
  std::uint32_t originMark = 0, bothMarks = 0, marksAfterMove = 0;
  int ply = -1;
  std::string question;
  // Only the hint's own question gets Yes; any other box gets 0 and leaves the recorded text
  // alone.
  onMessageBox = [&](MessageBoxDialog& box) {
    if (!box.Text().startsWith("Quorvane Hint:")) return 0;
    question = box.Text().toStdString();
    return kIdYes;
  };
  ASSERT_TRUE(Run([&] {
    SwitchRoom(kRoomGame);
    GameRecord* game = CurrentGame();
    BoardView* view = CurrentBoardView();
    ASSERT_NE(game, nullptr);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(IsHumanToMove(game));
    EXPECT_TRUE(RoomCommandReady(kQuickHint));
    EXPECT_EQ(DispatchMenuCommand(TheMainFrame(), kQuickHint, 0), 1);
    // The hint is not ready when the command returns, so hintMove is read only once the state
    // reaches 1.
    ASSERT_TRUE(WaitFor([] { return HintState() == 1; }));
    // A copy, because its squares are still needed after the third press has played the move.
    const MoveRecord hint = game->mentor.hintMove;
    // Origin in the low 16 bits, destination in the high 16: a 0x400 mark on the destination reads
    // as 0x04000000.
    originMark = view->HighlightAt(hint.from) | view->HighlightAt(hint.to) << 16;
    EXPECT_EQ(DispatchMenuCommand(TheMainFrame(), kQuickHint, 0), 1);
    bothMarks = view->HighlightAt(hint.from) | view->HighlightAt(hint.to) << 16;
    EXPECT_EQ(DispatchMenuCommand(TheMainFrame(), kQuickHint, 0), 1);
    ply = CurrentPly(game);
    // Unshifted here, so a mark left on either square gives 0x400.
    marksAfterMove = (view->HighlightAt(hint.from) | view->HighlightAt(hint.to)) & 0x400u;
  }));
  EXPECT_EQ(originMark & 0x04000400u, 0x400u);  // the origin only
  EXPECT_EQ(bothMarks & 0x04000400u, 0x04000400u);
  EXPECT_EQ(question.rfind("Quorvane Hint: ", 0), 0u) << question;
  EXPECT_EQ(ply, 1);
  EXPECT_EQ(marksAfterMove, 0u);  // the board let the hint go with the move
  EXPECT_EQ(HintState(), 0);
}

TEST_F(MentorCommands, TheBlunderAlertSwitchKeepsTheMentorRunningWhileOn) {
  // Both flags start opposite to what is expected, so a run that stops early fails.
  bool runningWhenOn = false, runningWhenOff = true;
  std::uint32_t tasksWhenOn = 0;
  ASSERT_TRUE(Run([&] {
    SwitchRoom(kRoomGame);
    GameRecord* game = CurrentGame();
    ASSERT_NE(game, nullptr);
    // The command toggles, so the two presses mean on, then off, only from an off start.
    ASSERT_EQ(BlunderAlertOn(), 0);
    EXPECT_TRUE(RoomCommandReady(kBlunderAlert));
    EXPECT_EQ(DispatchMenuCommand(TheMainFrame(), kBlunderAlert, 0), 1);
    EXPECT_EQ(BlunderAlertOn(), 1);
    runningWhenOn = game->mentor.connection != nullptr;
    tasksWhenOn = game->mentorTasks;
    EXPECT_EQ(DispatchMenuCommand(TheMainFrame(), kBlunderAlert, 0), 1);
    EXPECT_EQ(BlunderAlertOn(), 0);
    runningWhenOff = game->mentor.connection != nullptr;
  }));
  EXPECT_TRUE(runningWhenOn);
  EXPECT_EQ(tasksWhenOn, kTaskMentorLines);
  EXPECT_FALSE(runningWhenOff);
}

}  // namespace
}  // namespace qv
