// Vazoredid Iraza (game type 8): white pieces on ranks 1 and 2, hidden mines
// and visible craters on ranks 4 to 7. Moving onto a mine that two or more of
// the player's pieces attack defuses it; onto one attacked less ends the game;
// passing through one destroys it and costs the piece. Pieces that attack a
// live mine are lit red after each move. Won when every mine is cleared within
// the move limit. Everything runs on the main thread.
#pragma once

#include <cstdint>
#include <map>

#include "chess/board.h"
#include "minigames/mini_game.h"
#include "minigames/mini_game_tutorial.h"

namespace qv {

struct MineEntry {
  std::uint8_t square = 0;
  std::uint8_t state = 0;  // 0 live, 1 cleared
};

// Mark B states of a square.
constexpr int kMineUnexplored = 1;
constexpr int kMineCleared = 2;
constexpr int kMineLive = 3;
constexpr int kMineExplored = 4;

class MinefieldChess : public IMiniGame {
 public:
  MinefieldChess() = default;
  MinefieldChess(int level, bool tutorial);

  std::int32_t mineCount = 0;
  std::int32_t craterCount = 0;
  std::int32_t piecesLeft = 0;
  std::int32_t levelPoints = 0;
  std::int32_t pointsPerMove = 0;
  std::int32_t moveLimit = 0;
  std::int32_t movesMade = 0;
  float difficulty = 0.0f;
  std::map<std::uint8_t, MineEntry> Mines;
  std::map<std::uint8_t, std::uint8_t> Craters;
  MiniGameTutorial tutorial;
  std::int32_t level = 1;
  bool isTutorial = false;

  void ShowMarkedSquares() override;
  // The level set-up the dispatcher calls after building the instance.
  int LayOutLevel(Board88& board, bool tutorial);
  int OnMove(GameRecord* game, const MoveRecord& move);
  // Legal, with the pawn steps onto mines, and not stopped by a crater; mine
  // contacts happen here.
  bool TryMove(GameRecord* game, const MoveRecord& move);
  // True when a crater blocks; with reveal, walked squares are explored and
  // mines touched.
  bool WalkMove(GameRecord* game, const MoveRecord& move, int kind, bool reveal);
  void TouchMine(GameRecord* game, const MoveRecord& move, int square);
  // Pieces of colour attacking square, batteries included, up to maximum;
  // craters stop rays. last: square of the last one counted, 255 none.
  int CountAttackers(const Board88& board, int square, int colour, int maximum,
                     std::uint8_t& last) const;
  void HighlightMineAttackers(Board88& board);
  void GameOver(int reason);
  MineEntry* FindMine(int square);
  int MinesCleared() const;
  void UpdateInfoPanel();
  // Shows every mine on the view (mark B 3 live, 2 cleared): the defeat dialog.
  void RevealMines();

 private:
  // White's legal moves on a copy, plus the pawns' diagonal steps onto mines.
  void MovesWithMineSteps(const Board88& board, MoveList& list) const;
  void ExploreHomeRanks();
  bool ended_ = false;  // the current move ended the level: no more end tests
};

}  // namespace qv
