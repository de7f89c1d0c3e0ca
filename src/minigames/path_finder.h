// Vuvu Varada (game type 9, shown as "Ravezudira"): the player steers one
// white piece, the head; capturing a black man grows a tail of copies that
// follows the head like a snake. Black may capture a snake piece after each
// move, cutting the tail there (the head: game over); crossing between two of
// the snake's own pieces ends the game. Won when the snake reaches the
// required length within the move limit. Everything runs on the main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "chess/board.h"
#include "minigames/mini_game.h"
#include "minigames/mini_game_tutorial.h"

namespace qv {

struct SnakeSegment {
  std::uint8_t square = 0;
  std::uint8_t piece = 0;  // 0x10 | the head's kind
};

class PathFinder : public IMiniGame {
 public:
  PathFinder() = default;
  PathFinder(int level, int pieceKind, int startSquare, bool tutorial);

  std::int32_t requiredLength = 4;
  std::int32_t snakeLength = 1;
  std::int32_t score = 0;
  std::int32_t moveLimit = 0;
  std::int32_t movesMade = 0;
  std::int32_t obstacleCount = 0;
  std::vector<SnakeSegment> Body;
  float difficulty = 0.0f;
  bool isTutorial = false;
  MiniGameTutorial tutorial;
  std::int32_t level = 1;

  int LayOutLevel(Board88& board, bool tutorial);
  int OnMove(GameRecord* game, const MoveRecord& move);
  // 0 move limit, 1 head or own tail lost, 2 victory, 3 no move left.
  void GameOver(int reason);

  // Parts of a move, public for the room's tests.
  void PlaceObstacles(const Board88& board);
  // A black man of the level's pool on a free square; shown when show is set.
  void SpawnBlackMan(Board88& board, bool show);
  // Moves the tail after the head went to the move's target (made on board).
  void AdvanceSnake(Board88& board, const MoveRecord& made);
  // Black takes the snake piece nearest the head it can; true when it did.
  bool BlackReply(Board88& board);
  void CutSnake(Board88& board, int index);
  int HeadCaptureCount(const Board88& board) const;
  int HeadMoveCount(const Board88& board) const;
  void UpdateInfoPanel();

 private:
  int BodyIndex(int square) const;
  bool ended_ = false;
};

}  // namespace qv
