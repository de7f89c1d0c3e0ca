/*
 * Gives a side's clock in whole seconds, choosing time left or time used by the kind of time
 * control.
 */
#include "game/player_clock.h"

#include "game/chess_clock.h"
#include "game/game_flags.h"

namespace qv {

bool IsCountDownTimeControl(int type) {
  return type == 1 || type == 4 || type == 5 || type == 6;
}

std::int32_t PlayerClockSeconds(ClockGame& game, bool white) {
  if ((game.Flags() & kClocksStopped) != 0) return 0;
  // 1 ms left reads as 1 second; 64 bits keep the sum from overflowing.
  if (IsCountDownTimeControl(game.SlotTimeControl(white).type))
    return static_cast<std::int32_t>((std::int64_t{ClockTimeLeft(game, white ? 1 : 0)} + 999) /
                                     1000);
  return ClockUsedTime(game, white ? 1 : 0) / 1000;
}

}  // namespace qv
