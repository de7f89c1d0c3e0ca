// The long algebraic move texts correspondence games travel in: "e2-e4",
// "Ng1-f3", "e5xd6ep", "e7-e8=Q", "O-O", with '+' and '#', always in English
// letters whatever notation language the user reads. Both the program and
// the web host that keeps the games write and match moves here, so the two
// agree on every text.
#pragma once

#include <string>
#include <string_view>

#include "chess/board.h"
#include "chess/notation.h"

namespace qv {

StyleOptions LongMoveTextOptions();

// The text of list[index] in the position board.
std::string LongMoveText(const Board88& board, const MoveList& list, int index);

// The index in list (the legal moves of board) of the move whose text is
// text, compared without regard to case or to a check or mate sign; -1
// when none is.
int FindLongMoveText(const Board88& board, const MoveList& list, std::string_view text);

}  // namespace qv
