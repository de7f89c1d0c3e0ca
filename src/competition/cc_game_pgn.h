// A correspondence game's moves as the web host keeps them (long algebraic
// texts with English letters, "e2-e4;e7-e5;Ng1-f3") turned into the PGN text
// the board loads, and a played move turned into the text submitted. The
// texts are matched and written with English letters whatever notation
// language the user reads, and a game whose texts do not all replay is
// refused rather than shown short of the host's position. Pure.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "chess/board.h"

namespace qv {

// The moves a getmovesstring reply lists, in game order; none for an error.
std::vector<std::string> SplitCCMoves(std::string_view reply);

// Who plays whom: the opponent has White when opponentColour is 16.
struct CCGamePlayers {
  std::string ownName;
  std::string opponentName;
  int opponentColour = 32;
};

struct CCGamePgn {
  bool complete = false;  // every move text replayed
  std::string pgn;        // the header and the moves, no result token
  int plies = 0;          // moves replayed
  std::string message;    // why the game was refused
};
CCGamePgn BuildCCGamePgn(const CCGamePlayers& players, const std::vector<std::string>& moves);

// The text a move is submitted as: style 4 with '-', 'x', "ep", "=Q",
// "O-O", '+' and '#', English letters. board is the position before the
// move, side the mover (16/32).
std::string CCMoveText(const Board88& board, const MoveRecord& move, int side);

// What a loaded game asks of the user and how it stands. The opponent's
// draw offer is status 18 while the opponent has White, 19 while Black.
// The result is the host's for a finished game (mate 2 and 24 as results 1
// and 2, the draws 3, 4, 6, 8 and 9, resignations 10 and 11, time 22 and
// 23), else the one the position gives (positionResult, 0 while the game
// goes on).
struct CCGameEnd {
  bool askDraw = false;
  int result = 0;
};
CCGameEnd CheckCCGameEnd(int status, int opponentColour, int positionResult);
// The status the answer to the draw question sends as signalend's event: 9
// when accepted, else 1 for an offer of status 18 and 0 for one of 19.
int CCDrawAnswerStatus(int status, bool accept);

}  // namespace qv
