// The session controller's side of the lesson messages, between two
// controllers linked by hand: a side handed to a computer personality by
// the host, and the same message forged by anybody else.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game_record.h"
#include "lan_pair.h"
#include "online/lesson_messages.h"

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

}  // namespace
}  // namespace qv
