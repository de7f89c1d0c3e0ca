// A tutorial's pages build on each other: a page's position, orientation and
// pieces are what the scripts of the pages before it left. A page the player
// jumps to without having shown it is rebuilt from those scripts: the last
// orientation, then from the last page that set up a position every group
// that puts, moves or removes a piece, with the answers of the move
// questions on the way. No Qt.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "chess/board.h"
#include "lessons/tutorials/tutorial_file.h"

namespace qv {

class ScriptBoard;

// The groups that rebuild the page with the index: the last "F" group at or
// before it, then, from the last page at or before it with a "B" group up to
// the page before it, every B, F, M, P, S and X group and the replay of every
// move question's answer. whiteToMove colours a promotion answer that does
// not reach a last rank.
std::string CollectPageHistory(const std::vector<TutorialPage>& pages, int page, bool whiteToMove);

// The answer field of a "V:" or "VB:" group's text (without its braces),
// less a "$" replay script before it; empty for anything else.
std::string MoveQuestionAnswer(std::string_view groupText);

// Applies collected groups at once, without the script player: positions,
// sides to move, pieces put, moved and removed, on the board (null: none)
// and in the game's position; orient hears each "F" group's colour at the
// bottom. Other groups are passed over.
void ApplyPageHistory(std::string_view history, ScriptBoard* board, Board88& position,
                      std::uint8_t& side, const std::function<void(int colour)>& orient);

}  // namespace qv
