// The session controller's side of the lesson messages, between two
// controllers linked by hand: a side handed to a computer personality by
// the host, and the same message forged by anybody else.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game_record.h"
#include "lan_pair.h"
#include "online/lesson_messages.h"
#include "online/teach_lesson.h"
#include "online/time_control.h"

namespace qv {
namespace {

using LessonPair = testing_lan::LanPair;

std::vector<std::uint8_t> SwitchFrame(const SwitchToAI& side) {
  const auto payload = BuildSwitchToAIPayload(side);
  std::vector<std::uint8_t> frame;
  GameMessageFrame::Build(kMsgSwitchToAI, 0, payload.data(), static_cast<int>(payload.size()),
                          frame);
  return frame;
}

TEST_F(LessonPair, OnlyTheHostHandsASideToTheComputer) {
  StartGame();
  const std::string white = PlayerName(b_->Game(), 1);
  const int refused = b_->controller.RefusedFrames();
  // A watcher (3) and a stranger (9) cannot.
  for (std::uint16_t sender : {std::uint16_t{3}, std::uint16_t{9}})
    Forge(sender, SwitchFrame(SwitchToAI{1, "Impostor", 2800}));
  EXPECT_EQ(PlayerName(b_->Game(), 1), white);
  EXPECT_TRUE(b_->controller.ComputerSideName(0).empty());
  EXPECT_EQ(b_->controller.RefusedFrames() - refused, 2);

  As(*a_);
  CSwitchToAIMessage message;
  message.SetPlayer(SwitchToAI{0, "Corvid", 1900});
  message.Init(kNoPlayer);
  ASSERT_TRUE(message.Send(false));
  Pump();
  EXPECT_EQ(PlayerName(b_->Game(), 2), "Corvid");
  EXPECT_EQ(b_->Game()->black.rating, 1900);
  EXPECT_EQ(b_->controller.ComputerSideName(1), "Corvid");
  EXPECT_EQ(PlayerName(b_->Game(), 1), white);
}

// The students of a lesson watch: the board's side no player sits at is
// the teacher's too, on the teacher's copy and on a student's, so no panel
// shows a side without a name.
TEST_F(LessonPair, TheLessonBoardsSidesBothCarryTheTeachersName) {
  StartGame(static_cast<std::int32_t>(kSessionLesson | 1), 5, 3, [this] {
    for (testing_lan::Side* side : {a_.get(), b_.get()}) {
      CActiveSession& session = side->front.ActiveSession();
      session.RemovePlayer(2);
      session.AddSpectator(2, "bert", side == b_.get(), "10.0.0.2", "10.0.0.2");
    }
    b_->front.ActiveSession().SetSpectator(true);
  });
  ASSERT_TRUE(b_->controller.IsSpectating());
  for (testing_lan::Side* side : {a_.get(), b_.get()}) {
    ASSERT_NE(side->Game(), nullptr);
    EXPECT_EQ(PlayerName(side->Game(), 1), "anna");
    EXPECT_EQ(PlayerName(side->Game(), 0), "anna");
  }
}

// A member who joins to watch shows "Viewing" in the lobby once the game's
// state is in; a student shows "Learning" once the teacher's first steps
// are, and the steps reach the student's board in order after it began anew.
TEST_F(LessonPair, WatchersAndStudentsShowTheirLobbyStateAndStudentsGetTheSteps) {
  StartGame();
  const auto state = [&] { return b_->front.Connection()->ownRecord.state; };
  SpectatorState watched;
  watched.withState = true;
  b_->controller.OnSpectatorState(watched);
  EXPECT_EQ(state(), 3);

  std::vector<std::string> board;
  TheTeachLesson().beginBoard = [&] { board.push_back("begin"); };
  TheTeachLesson().applyStep = [&](const TeachStepWire& step) {
    board.push_back(std::to_string(step.action) + ":" + std::to_string(step.data[0]));
  };
  TeachSteps steps;
  steps.restart = true;
  steps.steps = {{8, {0x34, 2, 0, 0}}, {6, {0x43, 0x34, 9, 0}}};
  b_->controller.LessonHooks().onTeachSteps(steps);
  EXPECT_EQ(state(), 4);
  steps.restart = false;
  steps.steps = {{15, {}}};
  b_->controller.LessonHooks().onTeachSteps(steps);
  EXPECT_EQ(board, (std::vector<std::string>{"begin", "8:52", "6:67", "15:0"}));
  TheTeachLesson() = TeachLessonSession{};
}

// Each game that begins heads the chat's member list anew on both sides
// (students in a lesson, spectators in any other game) and shows the
// players in the lobby as playing (the host no longer as challenging, the
// guest no longer as idle) and a lesson's teacher as teaching.
struct BeginCase {
  const char* name;
  std::int32_t flags;
  const char* label;
  int hostState;
  int guestState;  // in a lesson left to the student's first steps
};

class GameBeginPair : public testing_lan::LanPair,
                      public ::testing::WithParamInterface<BeginCase> {};

TEST_P(GameBeginPair, HeadsTheMemberListAndShowsTheHostAtTheTable) {
  std::vector<std::string> labels;
  for (testing_lan::Side* side : {a_.get(), b_.get()}) {
    const std::string who = side == a_.get() ? "host " : "guest ";
    side->controller.Hooks().setSpectatorLabel = [&labels, who](bool lesson) {
      labels.push_back(who + (lesson ? "Students:" : "Spectators:"));
    };
  }
  StartGame(GetParam().flags);
  const std::string label = GetParam().label;
  EXPECT_EQ(labels, (std::vector<std::string>{"host " + label, "guest " + label}));
  EXPECT_EQ(a_->front.Connection()->ownRecord.state, GetParam().hostState);
  EXPECT_EQ(b_->front.Connection()->ownRecord.state, GetParam().guestState);
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, GameBeginPair,
    ::testing::Values(
        BeginCase{"unrated", 4, "Spectators:", 1, 1},
        BeginCase{"rated", static_cast<std::int32_t>(kSessionRated | 4), "Spectators:", 1, 1},
        BeginCase{"lesson", static_cast<std::int32_t>(kSessionLesson | 1), "Students:", 2, 0}),
    [](const ::testing::TestParamInfo<BeginCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv
