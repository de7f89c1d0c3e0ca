// A room's command table: plain handlers take their commands, filters take
// them only when they say so, and a command the table lacks is left alone.
#include "shell/room_command_table.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/command_ids.h"

namespace qv {
namespace {

TEST(RoomCommandTable, HandlersTakeTheirCommandsAndFiltersMayLeaveThemToOthers) {
  std::vector<int> ran;
  bool taking = false;
  RoomCommandTable table;
  table.Add(kCommandNewGame, [&](QWidget*, int command, std::intptr_t) { ran.push_back(command); });
  table.AddRange(kCommandAdjudicateWhiteWins, kCommandAdjudicateDraw,
                 [&](QWidget*, int command, std::intptr_t) { ran.push_back(command); });
  table.AddFilter({kCommandQuickHint, kCommandAdvice}, [&](QWidget*, int command, std::intptr_t) {
    ran.push_back(command);
    return taking ? 1 : 0;
  });
  table.Add(kCommandLoadGame, nullptr);  // known, nothing to do
  table.AddFilter(kCommandSaveGame, nullptr);

  const struct {
    int command;
    bool taking;
    int answer;
  } kCases[] = {
      {kCommandNewGame, false, 1},   {kCommandAdjudicateDraw, false, 1},
      {kCommandQuickHint, false, 0}, {kCommandAdvice, true, 1},
      {kCommandLoadGame, false, 1},  {kCommandSaveGame, false, 0},
      {kCommandResign, false, 0},
  };
  for (const auto& c : kCases) {
    taking = c.taking;
    EXPECT_EQ(table.Dispatch(nullptr, c.command, 0), c.answer) << c.command;
    EXPECT_EQ(table.Handles(c.command), c.command != kCommandResign) << c.command;
  }
  EXPECT_EQ(ran, (std::vector<int>{kCommandNewGame, kCommandAdjudicateDraw, kCommandQuickHint,
                                   kCommandAdvice}));
  // A later entry replaces an earlier one.
  table.Add(kCommandQuickHint, [&](QWidget*, int, std::intptr_t) { ran.clear(); });
  taking = false;
  EXPECT_EQ(table.Dispatch(nullptr, kCommandQuickHint, 0), 1);
  EXPECT_TRUE(ran.empty());
}

}  // namespace
}  // namespace qv
