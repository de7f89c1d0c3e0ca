// Static evaluation. Every personality weight is a percentage (100 = normal)
// and exists twice: once for the engine's own side, once for its opponent.
#pragma once

#include <cstddef>
#include <cstdint>

#include "corvid/eval_weights.h"
#include "corvid/position.h"

namespace corvid {

enum Term : int { kCentre = 0, kMobility, kKingSafety, kPassedPawns, kPawnWeakness, kTermCount };

struct Params {
  int pieceValue[2][5];       // [own, opponent][pawn .. queen], percent of the normal value
  int weight[2][kTermCount];  // [own, opponent][term], percent
  int contempt = 0;           // centipawns; a draw is worth -contempt to the engine
  int strength = 100;         // 0 beginner .. 100 full strength
  int attack = 0;             // -100 defender .. 100 attacker
  int randomness = 0;         // 0 .. 100
  int selectivity = 6;        // 0 full width .. 16 very selective
  int maxDepth = 99;          // 1 .. 99, 99 = no limit
  size_t hashBytes = 32u << 20;

  Params() { Reset(); }
  void Reset();
};

class Evaluator {
 public:
  // Score in centipawns for the side to move. ownColor is the side the engine plays.
  int Evaluate(const Position& pos) const;
  void Configure(const Params& params, int ownColor, uint64_t noiseSeed);
  // The weights to evaluate with (kWeightCount of them, kept by the caller);
  // the engine's own table unless set. Takes effect at the next Configure.
  void SetWeights(const int* weights) { weights_ = weights; }
  int PieceValue(int color, int type) const { return mgValue_[color][type]; }

 private:
  int SideScore(const Position& pos, int c, int& mg, int& eg) const;
  const int* weights_ = kEvalWeights;
  int mgValue_[2][6] = {};
  int egValue_[2][6] = {};
  int weight_[2][kTermCount] = {};  // per colour (already mapped from own/opponent)
  int kingDangerScale_[2] = {100, 100};
  int mobilityScale_[2] = {100, 100};
  int noise_ = 0;
  uint64_t seed_ = 0;
};

}  // namespace corvid
