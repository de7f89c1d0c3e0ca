#include "mentor/commentary/move_features.h"

namespace qv {

bool FeatureSquares::Add(int square) {
  if (count >= kFeatureListSize) return false;
  squares[count++] = static_cast<std::uint8_t>(square);
  return true;
}

bool FeatureSquares::Contains(int square) const {
  for (int i = 0; i < count; ++i) {
    if (squares[i] == square) return true;
  }
  return false;
}

bool FeaturePins::Add(int square, int pinner, int behind) {
  if (count >= kFeatureListSize) return false;
  squares[count] = static_cast<std::uint8_t>(square);
  pinners[count] = static_cast<std::uint8_t>(pinner);
  beyond[count] = static_cast<std::uint8_t>(behind);
  ++count;
  return true;
}

void MoveFeatures::AddThreat(int from, int target) {
  int slot = 0;
  while (slot < threatTargetCount && threatTargets[slot] != target)
    ++slot;
  if (slot < threatTargetCount) {
    ++threatAttackers[slot];
  } else if (threatTargetCount < kFeatureListSize) {
    threatTargets[threatTargetCount] = static_cast<std::uint8_t>(target);
    threatAttackers[threatTargetCount] = 1;
    ++threatTargetCount;
  }
  if (threatMoveCount < kFeatureListSize) {
    threatFrom[threatMoveCount] = static_cast<std::uint8_t>(from);
    threatTo[threatMoveCount] = static_cast<std::uint8_t>(target);
    ++threatMoveCount;
  }
}

void BuildMoveFeatures(const Board88&, const MoveRecord&, const TacticalMap&, TacticalMap& after,
                       MoveFeatures& record) {
  record = MoveFeatures{};
  ClearTacticalMap(after);
}

}  // namespace qv
