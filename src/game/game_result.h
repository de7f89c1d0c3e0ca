// The result of a game: the rules that end it on the board (mate, stalemate,
// insufficient material, repetition, the fifty-move rule), the result codes
// and their texts, the position census of set-up positions, and FinishGame,
// which records a result and hands the finished game on.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "chess/board.h"
#include "platform/guid.h"

namespace qv {

struct GameRecord;

enum GameResult : int {
  kResultNotPlayed = -2,
  kResultRunning = 0,
  kWhiteCheckmated = 1,
  kBlackCheckmated = 2,
  kDrawStalemate = 3,
  kDrawRepetition = 4,
  kDraw20MoveRule = 5,
  kDraw50MoveRule = 6,
  kDraw100MoveRule = 7,
  kDrawInsufficientMaterial = 8,
  kDrawAgreement = 9,
  kWhiteResigned = 10,
  kBlackResigned = 11,
  kWhiteLostOnTime = 12,
  kBlackLostOnTime = 13,
  kGameAdjourned = 15,
  kGameAborted = 16,
  kWhiteDisconnected = 17,
  kThreeCheckWin = 21,
  kWhiteLostOnTime2 = 22,
  kBlackLostOnTime2 = 23,
};

// -1 for a null game.
int ComputeGameResult(GameRecord* game);
// The same for a game kept as its main line alone, the cursor at its end:
// board is the position after the moves (each played with its undo data)
// from the start board with startSide to move.
int ComputeMainLineResult(const Board88& startBoard, int startSide, const Board88& board,
                          std::span<const MoveRecord> moves);
// A null game, a stored result, or a position that ends the game.
bool IsGameOver(GameRecord* game);
// The code's text, or null for a code without one.
const char* GameResultText(int code);
// 1 win, 0 loss, 2 draw, 3 adjourned, 4 none; white is 1 for White.
int ResultForSide(int code, int white);
int GameResultOf(const GameRecord* game);
void SetGameResult(GameRecord* game, int code);

// Per side (0 White, 1 Black): pieces by kind, men besides the king, knights
// and bishops, the square of the last counted bishop (255 when none).
struct MaterialCount {
  int pieces[2][6] = {};
  int men[2] = {};
  int minors[2] = {};
  int bishopSquare[2] = {255, 255};
};
void CountMaterial(const Board88& board, MaterialCount& out);
// 0 enough, 1 kings only, 2 king and one minor piece against a bare king,
// 3 king and bishop each with both bishops on one square colour; -1 for null.
int InsufficientMaterial(const Board88* board);
// Whether the side has anything to mate with at all (a fallen flag against
// a side that cannot mate is a draw).
bool SideHasMatingMaterial(const Board88& board, int side);

// 0 none, 2 fifty-move rule (100 plies without capture or pawn move),
// 3 threefold repetition somewhere in the current reversible stretch.
int DrawRuleState(GameRecord* game);
// The same for a main line of moves, the cursor at its end (as
// ComputeMainLineResult takes it).
int MainLineDrawRuleState(const Board88& startBoard, const Board88& board,
                          std::span<const MoveRecord> moves);
bool IsThreefoldRepetition(GameRecord* game);

// Problem bits of a set-up position, 0 when it is possible.
enum CensusProblem : std::uint32_t {
  kCensusPawnOnEighth = 0x1,
  kCensusPawnOnFirst = 0x2,
  kCensusWhiteKings = 0x4,
  kCensusBlackKings = 0x8,
  kCensusWhitePawns = 0x10,
  kCensusBlackPawns = 0x20,
  kCensusWhiteMen = 0x40,
  kCensusBlackMen = 0x80,
  kCensusWhitePromotions = 0x100,
  kCensusBlackPromotions = 0x200,
  kCensusBothInCheck = 0x1000,
};
std::uint32_t MaterialCensus(const Board88& board);
int CountLegalMoves(const Board88& board, int side);

// Records the result and routes the finished game (online code, rated and
// tournament processing behind the end-of-game timer, drills, simultaneous
// games, the tutorial, the user record or a result box).
void FinishGame(GameRecord* game, int code);
// The same for a game no view shows (an exhibition board the room does not
// show): its result stays off the status line, which belongs to the shown
// game.
void FinishGameUnseen(GameRecord* game, int code);

// The Resign and Offer Draw actions: 0 (-1 for a null game).
int ResignGame(GameRecord* game);
int OfferDraw(GameRecord* game);
// The Pause action: stops the engines and the clock, shows the pause box and
// starts the game again when it is closed.
int PauseGame(GameRecord* game);
// Whether the local engine of a network or simultaneous game accepts the draw
// its remote opponent offers.
bool EngineAcceptsDraw(GameRecord* game);
// The same for the engine of one side (kWhite or kBlack): false when no
// engine plays that side, since nothing then judges the position.
bool EngineAcceptsDraw(GameRecord* game, int side);

// The end-of-game timer: the games whose processing waits for it, by GUID, so
// that switching games before it fires neither processes the wrong game nor
// drops a result.
void EndOfGameTimerProc();
bool EndOfGameTimerRunning();
std::vector<GameGuid> PendingEndOfGameGames();

}  // namespace qv
