#include "corvid/time_budget.h"

#include <algorithm>

namespace corvid {

MoveBudget MoveTimeBudget(int64_t clockMs, int movesToGo, int64_t incMs, int64_t overheadMs) {
  clockMs = std::max<int64_t>(clockMs, 0);
  incMs = std::max<int64_t>(incMs, 0);
  // A little of the clock is never planned: the host's own delays vary.
  const int64_t reserve = std::min<int64_t>(clockMs / 20, 1000);
  const int64_t usable = std::max<int64_t>(clockMs - reserve, 0);
  double share;
  if (movesToGo > 0) {
    movesToGo = std::min(movesToGo, 40);
    // The remaining moves of the period weigh less than the one to play now,
    // so that the opening and middlegame get more than an even split; the
    // searches mostly stop before their target, which pays for it.
    share = 1.0 / (0.7 * movesToGo + 1.0);
  } else {
    share = 1.0 / 30.0;
  }
  int64_t soft = int64_t(double(usable) * share);
  if (incMs > 0 && clockMs > 2 * incMs) soft += incMs * 9 / 10;
  // The hard limit allows the stretch of a troubled move, and never more than
  // a fraction of the clock, so that the next moves keep time enough.
  int64_t cap = movesToGo == 1 ? usable * 7 / 10 : usable / 3 + incMs / 2;
  // Whatever this move takes, every later move of the period (or some twenty
  // moves of a game on one clock) keeps a short search and the host's delay.
  const int64_t laterMoves = movesToGo > 0 ? movesToGo - 1 : 20;
  const int64_t leaveFor = laterMoves * (2 * overheadMs + 10) - incMs * laterMoves;
  cap = std::min(cap, usable - overheadMs - std::max<int64_t>(leaveFor, 0));
  int64_t hard = std::min<int64_t>(int64_t(double(soft) * (kMaxSoftStretch + 0.5)), cap);
  soft = std::min(soft, hard);
  MoveBudget b;
  b.softMs = std::max<int64_t>(soft - overheadMs, 5);
  b.hardMs = std::max<int64_t>(hard - overheadMs, 10);
  return b;
}

}  // namespace corvid
