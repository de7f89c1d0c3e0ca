// What the mentor's windows fill in the program's tables beyond their own
// windows: quick start silences the advice and annotation windows' voices.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "../../../gui/qt_test_app.h"
#include "app/window_table.h"
#include "game/game_services.h"
#include "mentor/ui/windows/install_mentor_windows.h"
#include "shell/room_commands.h"

namespace qv {
namespace {

TEST(MentorWindowsInstall, QuickStartStopsTheAdviceAndAnnotationVoices) {
  SetRoomCommandServices({});
  InstallMentorWindows();
  ASSERT_TRUE(TheRoomCommandServices().quickStartQuiet);
  std::vector<std::pair<int, std::uintptr_t>> commands;
  for (int slot : {7, 15}) {
    SetWindowSlot(slot,
                  [&commands, slot](std::uint32_t message, std::uintptr_t wParam, std::intptr_t) {
                    if (message == kToolWindowCommand) commands.emplace_back(slot, wParam);
                    return std::intptr_t{1};
                  });
  }
  TheRoomCommandServices().quickStartQuiet();
  EXPECT_EQ(commands, (std::vector<std::pair<int, std::uintptr_t>>{{7, 4}, {15, 4}}));
  SetWindowSlot(7, {});
  SetWindowSlot(15, {});
  SetRoomCommandServices({});
}

}  // namespace
}  // namespace qv
