#include "mentor/ui/practice/practice_state.h"
#include "platform/gui_thread.h"

#include <algorithm>

namespace qv {

PracticeState& ThePractice() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static PracticeState state;
  return state;
}

void ClearPracticeMoves() {
  ThePractice().moves.clear();
}

void ClearPracticeStatus() {
  ThePractice().status.fill(kPracticeNone);
}

void MarkUserMoves(PracticeState& state) {
  state.status.fill(kPracticeNone);
  const int count = std::min(static_cast<int>(state.moves.size()), kMaxPracticeMoves);
  for (int i = 0; i < count; ++i) {
    const bool whiteMove = i % 2 == 0;
    if ((whiteMove && state.playWhite) || (!whiteMove && state.playBlack))
      state.status[static_cast<std::size_t>(i)] = kPracticeToPlay;
  }
}

int PracticeAccuracy(std::span<const int> status, int moveCount, bool playWhite, bool playBlack) {
  const int n = std::clamp(moveCount, 0, static_cast<int>(status.size()));
  int kept = 0;
  for (int i = 0; i < n; ++i)
    if (status[static_cast<std::size_t>(i)] == kPracticeToPlay) ++kept;
  // White plays the even plies (ceil(n / 2) of them), Black the odd ones.
  const int due = (playWhite ? (n + 1) / 2 : 0) + (playBlack ? n / 2 : 0);
  return due == 0 ? 0 : kept * 100 / due;
}

std::string AccuracyMessage(int accuracy) {
  const char* remark = accuracy < 50    ? "Hey, you can do better!"
                       : accuracy < 80  ? "Better, but not enough!"
                       : accuracy < 100 ? "You've almost mastered it!"
                                        : "Perfect!";
  return "You've reproduced the opening with a " + std::to_string(accuracy) + "% accuracy.\n\n" +
         remark;
}

}  // namespace qv
