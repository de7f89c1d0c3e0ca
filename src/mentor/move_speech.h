// What the move announcer asks of the mentor: a move in words as a voice
// script, and the reason a refused move is illegal.
//
// Until the mentor's commentary is built, a move is spoken from the clips of
// the moves archive by its squares: "{W:e2}{W:e4}", "{W:takes}" between them
// for a capture, "{W:castles}" for castling, then "{W:en passant}", the
// promotion piece ("{W:queen}") and "{W:checkmate}" or "{W:check}"; and no
// reason is given for an illegal move.
#pragma once

#include <string>

#include "chess/board.h"

namespace qv {

// Appends the spoken form of the move (played by side from board, the
// position before it) to out and answers out. The notation style and the two
// word options belong to the mentor's full writer; this one speaks squares.
std::string& MoveSpeechText(const Board88& board, int side, const MoveRecord& move, int style,
                            bool withMate, bool twoForms, std::string& out);

// Writes why the move from one square to another is illegal, as a voice
// script, into out; for now it writes nothing.
void ExplainIllegalMove(const Board88& board, int side, int from, int to, std::string& out);

}  // namespace qv
