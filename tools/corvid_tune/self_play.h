// Self-play of our engine at a fixed number of nodes a move, for tuning its
// evaluation: each game starts from a few random moves, and the quiet
// positions met on the way are kept with the game's result.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace corvid_tune {

struct SelfPlayOptions {
  uint64_t nodesPerMove = 6000;
  int randomPlies = 8;  // random legal moves at the start of each game
  int skipPlies = 16;   // positions before this ply are not kept
  uint64_t seed = 1;
};

struct LabelledPosition {
  std::string fen;
  double result = 0.5;  // White's score: 1, 0.5 or 0
};

// Plays one game and returns its quiet positions labelled with its result.
std::vector<LabelledPosition> PlaySelfPlayGame(const SelfPlayOptions& options);

}  // namespace corvid_tune
