// The whole-game annotator: a comment in words for every move the mentor
// analysed, and one summary of the game. Each played move is compared with
// the mentor's choice, its loss graded against three thresholds, explained
// with the move-feature sentences, and the better move and line shown; mates,
// book exits and exchanges are recognised. The comments carry the display
// commands that let the annotation player show the lines on the board while
// the text is read.
//
// It runs on the game-analysis worker thread and keeps its state to the call
// (the thresholds are the one program-wide setting); every comment leaves
// through the caller's callback, which carries it to the game.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "chess/board.h"
#include "chess/notation.h"

namespace qv {

// Scores above this (or below its negative) are mates.
inline constexpr int kMateScore = 9000;

// One analysed position: the one before move i, seen from the side that plays
// it. score and line are the mentor's; lineLength 0 or less means the move was
// not analysed (a book move, or skipped). bestScore, playedScore and loss are
// written by the annotator; elapsed and depth are the caller's and not read.
struct MoveAnalysis {
  int score = 0;
  MoveRecord line[50] = {};
  int lineLength = 0;
  int bestScore = 0;
  int playedScore = 0;
  int loss = 0;
  int elapsed = 0;  // hundredths of a second
  int depth = 0;
};

// What the annotator found for one colour.
struct SideAnnotationStats {
  int missedMates = 0;   // mates on the board that the move did not keep
  int allowedMates = 0;  // moves after which the mover is mated by force
  int goodMoves = 0;
  int inaccurateMoves = 0;
  int goodPercent = 0;    // of the graded moves, rounded
  int gradedLossSum = 0;  // centipawns lost by the moves graded 1 or 2
  int evalLossSum = 0;    // their loss against the evaluation's limits
  int unanalysedMoves = 0;
  int bookExits = 0;
  bool allBest = true;
  bool allWithinSlightly = true;
  bool allWithinBetter = true;
  int mistakes = 0;  // moves that lost at least the "better" threshold
  int worstMove = -1;
  int worstLoss = 0;
  // How the worst move turned the game: 0 nothing decided, 1 it lost to a
  // forced mate, 2 it allowed one that was not carried out, 3 it let a mate
  // slip, 4 it lost the game, 5 it could have lost it, 6 it threw away a win,
  // 7 it was just the worst move.
  int turningClass = 0;
};

// Game ends: 0 drawn, 1 no result, 2 White won, 3 White mated, 4 Black won,
// 5 Black mated.
struct AnnotationStats {
  SideAnnotationStats white;
  SideAnnotationStats black;
  int endCode = 1;
};

enum AnnotationMode : int {
  kAnnotateFull = 0,     // grading, turning points and the summary
  kAnnotateExplain = 1,  // every analysed move explained as a better-move case
};

// Receives the comment of move firstIndex + i, or of the game with index -1.
using AnnotationCallback = std::function<int(int index, const std::string& text)>;

// The moves to annotate and how.
struct AnnotationJob {
  Board88 startBoard;  // the position before moves[0]
  int side = kWhite;   // its side to move
  const MoveRecord* moves = nullptr;
  int count = 0;
  int firstIndex = 0;  // the game's index of moves[0]
  int plyBase = 0;     // 2 x (the game's first move number - 1), for numbered lines
  // One record per move and the one after the last move (count + 1).
  MoveAnalysis* analysis = nullptr;
  int style = kStyleAlgebraic;
  int secondsPerMove = 0;
  int winner = -1;  // 16 White won, 32 Black won, 0 drawn, -1 unfinished
  // The game started from the standard position with White to move: the
  // book exits are commented. gameMoves then holds the game's moves from its
  // start (firstIndex of them before moves), for the book's replies and names.
  bool bookExitsWanted = false;
  const MoveRecord* gameMoves = nullptr;
  int mode = kAnnotateFull;
  // The yield hook for the whole run: a non-zero answer stops it.
  IdleCallback idle = nullptr;
  void* userData = nullptr;
  // Said in place of the better move of an inaccurate one, when not empty.
  std::string alternativeText;
};

// Writes every comment through comment and answers the last answer it gave
// (0 when it was never called). stats, when given, receives the findings.
int AnnotateGame(AnnotationJob& job, const AnnotationCallback& comment,
                 AnnotationStats* stats = nullptr);

// The thresholds in centipawns ("slightly", "better", "much"); a value of 0
// keeps the one in force. Program-wide: set before a run.
void SetAnnotatorThresholds(int slightly, int better, int much);
struct AnnotatorThresholds {
  int slightly;
  int better;
  int much;
};
AnnotatorThresholds CurrentAnnotatorThresholds();

}  // namespace qv
