// The endgame search driver: the steps the tablebase services run on a
// position given as FEN. Each step clears the message, runs under the guard
// (a TablebaseFailure anywhere below ends the step) and answers 1 or 0; the
// text of the last failure stays in DemoMessage().
//
// The search is a shallow full-width search whose leaves are table probes:
// depth 1 settles a position the tables leave open by one ply of moves, depth
// 2 (the root search) also keeps every root move with its value, for the
// services to pick the best move. Values are from the side to move's view:
// 10000 - plies to mate for a win, the negative for a loss, 0 a draw, +-11000
// an open bound; a side that is mated scores -10000.
//
// The callers hold ProberLock() (vaze_probe.h) around the steps.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "drills/tablebase/ccc_position.h"
#include "drills/tablebase/vaze_probe.h"

namespace qv::tb {

// The most men a position the services look up may have.
inline constexpr int kMaxSearchMen = 6;

struct DemoRootMove {
  std::string move;  // CccMoveText: "e7e8q"
  VazeBounds value;
};

int DemoImportFEN(std::string_view fen, CccPosition& position);
// 1 for at most 6 men and no castling right.
int DemoIsLegal(const CccPosition& position);
// 1 when a table for the position's material (or its colour swap) is there
// and its first byte reads.
int DemoIsOnline(const CccPosition& position);
int DemoSearch(const CccPosition& position, int depth, VazeBounds& value);

// The root moves of the last root search, in generation order.
const std::vector<DemoRootMove>& DemoRootMoves();
const std::string& DemoMessage();

}  // namespace qv::tb
