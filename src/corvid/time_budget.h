// How much of its clock the engine spends on one move. The host tells the
// level (moves per period or the whole game, and the increment) and the clock;
// the budget gives the search a target time, which it stretches or shortens by
// how settled its best move and score are, and a limit it never passes.
// Pure arithmetic, so a test can play whole periods on paper.
#pragma once

#include <cstdint>

namespace corvid {

struct MoveBudget {
  int64_t softMs = 0;  // target: no new iteration after this (scaled by the search)
  int64_t hardMs = 0;  // the search stops here, whatever it is doing
};

// clockMs: time left on the engine's clock; movesToGo: moves to the next time
// control including this one, 0 when the clock must last the rest of the game;
// incMs: the increment a move; overheadMs: what the host and the pipe take
// beyond the engine's own thinking.
MoveBudget MoveTimeBudget(int64_t clockMs, int movesToGo, int64_t incMs, int64_t overheadMs);

// The longest the search stretches its target: a settled move stops well
// before it (a half), a new best move or a falling score goes past it.
constexpr double kMaxSoftStretch = 2.0;

}  // namespace corvid
