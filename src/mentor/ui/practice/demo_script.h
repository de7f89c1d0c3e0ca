// The spoken demonstration of a practice opening: one lesson script per
// opening move, which sets up the position before the move, plays the move on
// the board, says it in words and reads the book's comment on the line. The
// demonstration window joins the steps from the one it starts at and hands
// them to the voice; every "{0}" tells it that a new step begins.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "chess/board.h"

namespace qv {

// The move in the coordinate text the board commands are made from: "e2-e4",
// "e4xd5", "e5xd6ep", "e7-e8=q", "O-O", "O-O-O". English letters always.
std::string DemoMoveText(const MoveRecord& move);

// The board commands that play a move given in that text for the mover (16 or
// 32): castling moves the king, waits a second and moves the rook; an en
// passant capture also takes away the pawn it passed; a promotion puts the
// new piece on its square. Empty for a text that names no squares.
std::string MoveToDemoCommands(std::string_view text, int side);

// The book's comment on the line of the first count moves ("" when none).
using DemoCommentLookup = std::function<std::string(const MoveRecord* moves, int count)>;

// The scripts of the opening's moves, played from the initial position, with
// the moves said in the notation style given.
std::vector<std::string> BuildDemoSteps(const std::vector<MoveRecord>& moves, int notationStyle,
                                        const DemoCommentLookup& comment);

// The steps from `from` on, joined into the script the voice plays.
std::string JoinDemoSteps(const std::vector<std::string>& steps, std::size_t from);

// The demonstration of the book's opening `index` (reference book,
// alphabetical index) for the practice: its steps go into the practice state.
void BuildDemoScript(int index);

}  // namespace qv
