// Short texts for one position: the opening commentary a standard-start game
// shows while it is in the book, and the mentor's advice (the recommended
// move with its reasons and the expected line). Both run on any thread: they
// keep their state to the call.
#pragma once

#include <string>
#include <vector>

#include "chess/board.h"
#include "mentor/commentary/assessment.h"

namespace qv {

enum AdviceRow : int {
  kRowCommentOpening = 0,
  kRowAdviceReasons = 1,
  kRowOnlyLegalMove = 2,
  kRowPositionMate = 3,
  kRowPositionStalemate = 4,
  kRowPositionDeadDraw = 5,
  kRowBookMoveNotLegal = 7,
  kRowAdviceMoveNotLegal = 8,
  kRowBookLine = 9,
};

// The commentary for the position board (side to move) after the plyCount
// moves of the game from its initial position. Empty when the book has no
// reply and nothing else is to be said.
std::string OpeningComment(const Board88& board, int side, const std::vector<MoveRecord>& moves,
                           int plyCount);
// The mentor's line read as advice: the first move in words, why (the
// commentary of the whole line) and how the position changes.
std::string AdviceComment(const Board88& board, int side, const MoveRecord* line, int count);
// The first move in notation and in words, and what it achieves.
std::string AdviceLineComment(const Board88& board, int side, const MoveRecord* line, int count,
                              int style);
// The rows and words the assessment sentences are made of, from the
// message table.
AssessmentWords CommentaryAssessmentWords();

// The advice of the mentor's tasks: the comment with the explanation of the
// whole line, or the first move's alone.
std::string GenerateAdvice(const Board88& board, int side, int notationStyle,
                           const MoveRecord* line, int count, bool withExplanation);

}  // namespace qv
