/*
 * Values a position by a shallow recursive search over table probes and keeps the result for later
 * reading. SearchNode gets each node's bounds from LeafValue, narrows them with the negated bounds
 * of its children and, at the root, records every move. Guarded wraps the importing, lookup and
 * search steps and turns their table failures into 0 plus a text. The message and root moves live
 * in one Driver shared by all callers, so they describe the latest step only.
 */
#include "drills/tablebase/tablebase_search.h"

#include <algorithm>
#include <exception>
#include <new>

#include "drills/tablebase/tablebase_guard.h"

namespace qv::tb {

namespace {

struct Driver {
  std::vector<DemoRootMove> rootMoves;
  std::string message;
};

// Callers of DemoRootMoves() and DemoMessage() get references into this object, so what they read
// changes with the next step.
Driver& TheDriver() {
  static Driver driver;
  return driver;
}

// Runs one driver step under the guard: any failure below ends the step with
// 0 and its text kept (cut to the 256-byte message).
template <class Step>
int Guarded(Step&& step) {
  Driver& driver = TheDriver();
  // Cleared first, so a step that answers 0 without failing leaves an empty message, which tells
  // "no" from "failed".
  driver.message.clear();
  try {
    return step();
  } catch (const TablebaseFailure& failure) {
    driver.message = failure.what();
  } catch (const std::bad_alloc&) {
    driver.message = "out of memory";
  }
  if (driver.message.size() > 255) driver.message.resize(255);
  return 0;
}

int MenCount(const CccPosition& position) {
  int men = 0;
  for (int square = 0; square < 64; ++square)
    if (CccHoldsPiece(position.board[CccCell(CccSquare(square >> 3, square & 7))])) ++men;
  return men;
}

// One ply nearer the root: a mate one move further away.
std::int32_t OnePlyBack(std::int32_t bound) {
  // Values move toward zero by one: -10000 (mated) becomes -9999, which the parent negates to
  // 9999. Draws and open bounds carry no distance and stay as they are.
  if (bound < 0 && bound > -kOpenBound) return bound + 1;
  if (bound > 0 && bound < kOpenBound) return bound - 1;
  return bound;
}

VazeBounds LeafValue(const CccPosition& position) {
  CccMoveList moves;
  // With no moves the value is exact and no table is read: mated when in check, otherwise
  // stalemate.
  if (CccGenerateMoves(position, moves) == 0) {
    if (CccInCheck(position) != 0) return {-kWinValue, -kWinValue};
    return {0, 0};
  }
  const VazeBounds white = VazeProbe(position);
  if (position.whiteToMove != 0) return white;
  // The probe answers from White's view. Negating for Black also swaps the ends: {0, 11000}
  // becomes {-11000, 0}.
  return {-white.hi, -white.lo};
}

VazeBounds SearchNode(const CccPosition& position, int depth, bool root) {
  const VazeBounds leaf = LeafValue(position);
  if (depth <= 0) return leaf;
  // Equal bounds are exact and need no deeper look, but the root goes on regardless because its
  // moves must be listed.
  if (!root && leaf.lo == leaf.hi) return leaf;
  CccMoveList moves;
  const int count = CccGenerateMoves(position, moves);
  if (count == 0) return leaf;
  VazeBounds best{-kOpenBound, -kOpenBound};
  for (int i = 0; i < count; ++i) {
    CccPosition child;
    CccMakeMove(position, moves[static_cast<std::size_t>(i)], child);
    const VazeBounds below = SearchNode(child, depth - 1, false);
    // The child's upper bound limits this move from below, hence the crossed ends.
    const VazeBounds value{-OnePlyBack(below.hi), -OnePlyBack(below.lo)};
    if (root)
      TheDriver().rootMoves.push_back({CccMoveText(moves[static_cast<std::size_t>(i)]), value});
    best.lo = std::max(best.lo, value.lo);
    best.hi = std::max(best.hi, value.hi);
  }
  // The probe and the moves bound the same value, so the tighter end of each is kept: leaf {0,
  // 11000} with best {9999, 11000} gives {9999, 11000}.
  return {std::max(leaf.lo, best.lo), std::min(leaf.hi, best.hi)};
}

}  // namespace

int DemoImportFEN(std::string_view fen, CccPosition& position) {
  return Guarded([&] {
    CccImportFen(fen, position);
    return 1;
  });
}

int DemoIsLegal(const CccPosition& position) {
  // Runs outside Guarded, so the message of the previous step stays.
  if (MenCount(position) > kMaxSearchMen) return 0;
  for (std::uint8_t right : position.castling)
    if (right != 0) return 0;
  return 1;
}

int DemoIsOnline(const CccPosition& position) {
  return Guarded([&] {
    VazePosition own;
    VazeConvertCccp(position, own);
    const VazePosition swapped = VazeSwapColours(own);
    const VazePosition* sides[] = {&own, &swapped};
    for (const VazePosition* side : sides) {
      const std::int32_t signature = VazeSignature(*side);
      // Tables are looked up with the stronger-named side in upper case; an upper side with a bare
      // king is skipped, and two bare kings answer 0.
      if ((signature & kUpperMaterialMask) == 0) continue;
      int byte = VazeCachedByte(signature & ~kUpperToMoveBit, 0);
      // A table for either side to move is enough.
      if (byte < 0) byte = VazeCachedByte(signature | kUpperToMoveBit, 0);
      if (byte >= 0) return 1;
    }
    return 0;
  });
}

int DemoSearch(const CccPosition& position, int depth, VazeBounds& value) {
  return Guarded([&] {
    TheVazeStatistics() = VazeStatistics{};
    // Emptied for every depth, so after a search of another depth than 2 the list is empty. If a
    // probe throws, value is left unassigned and the list may be partial.
    TheDriver().rootMoves.clear();
    value = SearchNode(position, depth, depth == 2);
    return 1;
  });
}

const std::vector<DemoRootMove>& DemoRootMoves() {
  return TheDriver().rootMoves;
}

const std::string& DemoMessage() {
  return TheDriver().message;
}

}  // namespace qv::tb
