// Ruzir Idazodudi (game type 10): white pieces of one kind connect to the
// pieces of their kind they attack; a move onto an empty square that connects
// the moved piece to two or more others removes the whole group, extended in
// waves, and scores it; a move without a chain brings new pieces. Won when
// enough pieces were chained, lost when nothing can move or the board is full.
//
// mini_cr::CRData holds the running level, mini_cr::CRLogic the level tables
// and every rule; ChainReactions is the game: level set-up, moves (run on the
// game's worker, which posts every view change), the end check of the clock
// step and the info panel.
#pragma once

#include <cstdint>
#include <vector>

#include "chess/board.h"
#include "minigames/mini_game.h"
#include "minigames/mini_game_tutorial.h"

namespace qv {

class MiniGameWorker;

namespace mini_cr {

// One static instance per derived class.
template <class T>
class Singleton {
 public:
  virtual ~Singleton() = default;
  virtual void Init() = 0;

  static T* Instance() { return instance_; }
  static bool Exists() { return instance_ != nullptr; }
  // Takes ownership of object, then runs its Init.
  static void SetInstance(T* object) {
    if (instance_ != object) delete instance_;
    instance_ = object;
    if (object) object->Init();
  }
  static void DestroyInstance() {
    delete instance_;
    instance_ = nullptr;
  }

 private:
  static inline T* instance_ = nullptr;
};

class CRData : public Singleton<CRData> {
 public:
  Board88* Board = nullptr;  // the game's working board, not owned
  std::int32_t Points = 0;
  std::uint32_t ChainedCount = 0;
  std::uint8_t Level = 1;
  bool Won = false;
  bool Lost = false;

  void Init() override { Reset(); }
  // Empties the board, clears Won, Lost and Points.
  void Reset();
};

struct CRConnection {
  std::uint8_t from = 0;
  std::uint8_t to = 0;
  std::int32_t value = 0;   // points
  std::int32_t colour = 0;  // arrow colour code, 13 or 8
};

constexpr int kLevels = 20;

class CRLogic : public Singleton<CRLogic> {
 public:
  ~CRLogic() override;

  std::uint8_t StartPieces[kLevels + 1] = {};
  std::int32_t LevelTarget[kLevels + 1] = {};
  float KnightWeight[kLevels + 1] = {};
  float KingWeight[kLevels + 1] = {};
  float BishopWeight[kLevels + 1] = {};
  float RookWeight[kLevels + 1] = {};
  float SpawnCount = 0.0f;
  std::uint8_t PointUnit = 7;
  std::uint8_t MaxSpawn = 28;
  std::vector<CRConnection> Connections;
  CRData* Data = nullptr;

  // The game's tutorial levels (set by the game before StartLevel).
  bool FirstTutorialLevel = false;
  bool SecondTutorialLevel = false;
  // The worker a move runs on: pauses and posted view calls. Null: the view
  // is called directly and pauses are skipped (main-thread use, tests).
  MiniGameWorker* Worker = nullptr;

  void Init() override;

  // Sets up a level on the board (level > 20: nothing).
  void StartLevel(int level, Board88& board);
  // The player's move and everything after it; false when refused.
  bool DoMove(int fromColumn, int fromRow, int toColumn, int toRow);
  // The chain a piece on the square would have; animated with 3 or more
  // entries, the chain is shown, scored and removed.
  int ChainSize(int column, int row, int piece, bool animate);
  // Any piece on the board has a chain of 3 or more (animated: all removed).
  bool AnyChain(bool animate);
  void SpawnPieces(int count);
  void EndTurn(bool noChain);
  bool CanAnyPieceMove() const;
  bool CanAnyPieceMove(const Board88& board) const;
  bool BoardIsEmpty() const;
  void ShowHintMoves();
  std::int32_t TargetOfLevel() const;

 private:
  // The squares a virtual Black piece of the kind on `square` attacks on a copy.
  std::vector<int> AttackedSquares(int square, int kind) const;
  bool Pause(int ms);
  template <class Call>
  void OnView(Call call);
  // Pieces placed by the last spawn, shown after its pause.
  std::vector<int> placed_;
};

}  // namespace mini_cr

class ChainReactions : public IMiniGame {
 public:
  ChainReactions() = default;
  ChainReactions(int level, bool tutorial);

  std::int32_t Level = 1;
  bool Tutorial = false;
  MiniGameTutorial TutorialState;

  int SetupLevel(Board88& board, bool tutorial) override;
  // The player's move: checked, then run on the game's worker. Always 0.
  int OnMove(GameRecord* game, const MoveRecord& move);
  // The clock step's end-of-level check (main thread).
  void CheckEnd();
  void UpdateInfoPanel();

 private:
  // The level's working board: the worker changes it, and each finished move
  // hands it to the game record on the main thread.
  Board88 work_;
};

// The worker of Ruzir Idazodudi's moves.
MiniGameWorker& ChainReactionsWorker();
bool ChainReactionsBusy();

}  // namespace qv
