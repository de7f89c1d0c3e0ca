// A side's clock as its players read it, for the windows that show it.
#pragma once

#include <cstdint>

namespace qv {

class ClockGame;

// Time controls whose clock counts down the time left (the others count the
// time used): kinds 1, 4, 5 and 6.
bool IsCountDownTimeControl(int type);

// The side's clock in whole seconds: the time left, rounded up, for the
// count-down kinds, else the time used; 0 while the game's clocks are
// stopped.
std::int32_t PlayerClockSeconds(ClockGame& game, bool white);

}  // namespace qv
