// The display commands that comments carry for the lesson-script player:
// each writer appends one brace group to out and remembers which kinds of
// marks it has put on the board, so that one clean-up group can take them off
// again. Squares are written by their names, pieces as "W" or "B" and the
// English letter of "KQRBNP", whatever the notation language.
//
// The pending-mark flags belong to the thread that writes the comment: the
// annotation and advice threads write theirs beside the main thread.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "chess/board.h"

namespace qv {

void WriteHighlight(int square, bool flag, std::string& out);
void WriteHighlightText(std::string_view squares, bool flag, std::string& out);
// Every square of the file from row fromRow to row toRow (either order).
void WriteHighlightFileRun(int file, int fromRow, int toRow, bool flag, std::string& out);
void WriteGhost(int piece, int square, bool flag, std::string& out);
void WriteRemovePiece(int square, std::string& out);
// colourCode: 'W' or 'B' (or another arrow letter).
void WriteArrow(int from, int to, char colourCode, bool flag, std::string& out);
void WriteMove(int from, int to, std::string& out);
void WriteMoveNoAnimation(int from, int to, std::string& out);
void WritePutPiece(int piece, int square, std::string& out);
void WriteVoice(std::string_view clip, std::string& out);
void WriteDelay(int ms, std::string& out);
void WriteVoiceDelay(int ms, std::string& out);
// "{C}" with highlights pending, "{O}" with ghosts, "{R}" with arrows, in
// that order; reset clears the flags.
void WriteCleanup(bool reset, std::string& out);
void ResetDisplayFlags();

// The board script of a move (side is the mover): the move, and the
// promotion piece, the pawn taken en passant or the castling rook.
void WriteMoveScript(const MoveRecord& move, int side, std::string& out);
// The take-back of a move played with MakeMove (its undo data filled).
void WriteTakeBackScript(const MoveRecord& move, int side, std::string& out);
// Plays count moves of line from board (side to move first) on a copy and
// writes the take-backs of moves count-1 down to fromIndex.
void WriteLineTakeBack(const Board88& board, int side, std::span<const MoveRecord> line, int count,
                       int fromIndex, std::string& out);

// Appends item to list unless the item is empty or "?" or the list would
// reach 79 characters; ", " goes first with withComma and a non-empty list.
void AppendListItem(std::string& list, std::string_view item, bool withComma);

// "W" or "B" and the piece letter ("WN").
std::string PieceCode(int piece);

}  // namespace qv
