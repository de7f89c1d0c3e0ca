// Vezu De Zavor (game type 7): a few white pieces on the first rank, fruit of
// up to five kinds on the rest of the board (stored as black men so the move
// generator sees them as captures), blocked squares on some levels. A move
// that lets a piece attack two or more fruits of one kind (a fork) removes
// them and scores; vanished fruit may open deeper forks worth three times as
// much; the fruit is then topped up, never leaving a ready-made fork. Won at
// the target score, lost when the moves run out first.
//
// The fork pass after each move runs on the game's worker, which posts every
// view change; the end check runs in the room's clock step.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "chess/board.h"
#include "minigames/mini_game.h"
#include "minigames/mini_game_tutorial.h"

namespace qv {

class MiniGameWorker;

struct FruitEntry {
  std::uint8_t kind = 0;  // 1 banana, 2 grapes, 3 orange, 4 lemon, 5 apple
  std::uint8_t zero = 0;
  std::uint8_t square = 0;
};

struct PieceEntry {
  std::uint8_t square = 0;
  std::uint8_t piece = 0;  // White Board88 byte
};

constexpr int kFruitBanana = 1;
constexpr int kFruitGrapes = 2;
constexpr int kFruitOrange = 3;
constexpr int kFruitLemon = 4;
constexpr int kFruitApple = 5;
// Mark A symbol of a fruit kind (1 shows none).
int FruitSymbol(int kind);

class VezuDeZavor : public IMiniGame {
 public:
  VezuDeZavor() = default;
  VezuDeZavor(int level, bool tutorial);

  std::int32_t blockedCount = 0;
  std::int32_t pointsPerFruit = 0;
  std::int32_t fruitsPerExtraMove = 20;
  std::int32_t fruitsEaten = 0;
  std::int32_t fruitTarget = 0;
  std::map<std::uint8_t, FruitEntry> Fruits;
  std::map<std::uint8_t, PieceEntry> Pieces;
  MiniGameTutorial tutorial;
  bool isTutorial = false;
  std::int32_t level = 1;
  std::int32_t targetScore = 0;
  std::int32_t score = 0;
  std::int32_t moveLimit = 0;
  std::int32_t movesMade = 0;
  float difficultyFactor = 1.0f;

  int SetupLevel(Board88& board, bool tutorial) override;
  void ShowMarkedSquares() override;
  // The player's move: checked, made, then the fork pass on the worker. 0.
  int OnMove(GameRecord* game, const MoveRecord& move);
  // Tops the fruit up to fruitTarget, never leaving a ready-made fork.
  void RefillFruits(Board88& board);
  // The game's own path test: blocked squares and fruit stop sliders and
  // walkers; with fruitTargetAllowed the target itself is not examined.
  bool IsMoveBlocked(int from, int to, int kind, bool fruitTargetAllowed) const;
  void UpdateInfoPanel();
  void LoadFruitLayout(int begin, int end, const std::string& text);

  // The fork pass of the last move, on the worker (the board is the pass's
  // working copy): depth 1 first, one deeper per sweep that found a fork.
  void StartForkPass(GameRecord* game);
  bool ResolveForks(Board88& board, int depth);
  bool ResolvePieceForks(Board88& board, int square, int depth);
  // Adds the score of n fruits at a depth; true when the target is reached.
  bool AddForkScore(int n, int depth);
  // The clock step's end check (main thread) and the end of a level.
  void CheckLevelEnd();
  void GameOver(int result);
  void GetScores(int& target, int& scoreOut) const;

  // Points one fruit earns at a fork depth.
  int FruitPoints(int depth) const;

 private:
  // A fruit of kind may stand on square: no white piece would fork it with a
  // recorded fruit of its kind.
  bool FruitAllowed(const Board88& board, int square, int kind) const;
  void PlacePieces();
  void PlaceBlockedSquares();
  int CountFreeMoves(const Board88& board) const;
  MiniGameWorker* worker_ = nullptr;  // set for the pass's duration
  bool targetReached_ = false;
};

MiniGameWorker& ForkWorker();
bool ForkThreadBusy();

}  // namespace qv
