// The correspondence games' wiring into the program: the pages' requests
// through the web client, the game on the board (opened from the host's
// moves, its move submitted through the outbox), and the game code's and
// panels' hooks for it. InstallCorrespondence is called once at start-up.
#pragma once

#include <string>

namespace qv {

struct CCGameRecord;
struct GameRecord;

void InstallCorrespondence();

// Opens the game on the board from the host's moves; a game whose moves do
// not all replay is refused with a message. A reload is the game on the
// board again with the host's news (the list found its status changed).
void OpenCCGame(const CCGameRecord& record, bool reload = false);
// The host's answer to the moves request, made the game on the board (in
// the online room or at its table) whose moves the user makes.
void LoadCCGameOnBoard(const CCGameRecord& record, const std::string& movesReply, bool reload);
// After a load: the opponent's draw offer asked once (the answer goes
// through the outbox), and a finished game's result shown: on a reload with
// the end window, else in a box that closes by itself.
void CheckLoadedCCGame(GameRecord* game, int status, int opponentColour, bool reload);
// Reset Board: the moves past the loaded position (past the move on its
// way, while one is) taken back and deleted.
void ResetCCBoard();
// Leave Board for a correspondence game: asks first when a move was made
// and not sent; true when the board was left.
bool LeaveCCBoard();
// Submit Move: the move past the loaded position goes to the outbox.
void SubmitCCMove();
// True while a correspondence game is on the board.
bool CCGameOnBoard();
// Offer Draw (the offer goes with the next move) and Resign (sent through
// the outbox; the result shows once the host has confirmed it).
void OfferCCDraw();
void ResignCCGame();
// Command 40338: the Create CC game window, made on first use; with an
// opponent (a rematch) its challenge goes to that player alone.
void ShowCreateCCGameWindow(const std::string& opponent = {});
// Sends what the outbox holds when it is due (the pump's timer calls it).
void PumpCCOutbox();

}  // namespace qv
