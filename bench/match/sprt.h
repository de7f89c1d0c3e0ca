// The sequential probability ratio test of a match: after each pair of games
// (one opening, each engine once with White) the log-likelihood ratio of
// "the first engine is elo1 stronger" against "it is elo0 stronger" is updated,
// and the match stops as soon as it crosses a bound. The ratio is the
// generalised one over the pair scores (0, 1/4, 1/2, 3/4, 1: the pentanomial
// model), with the variance measured from the pairs themselves: a pair drawn
// by colour (1-0, 1-0 from both sides) counts as the draw it is, which makes
// the test need fewer games than one that treats the games as independent.
// Elo here is logistic Elo, the scale PrintElo reports.
#pragma once

#include <array>
#include <cmath>

namespace qv {

struct SprtBounds {
  double lower = 0;  // accept elo0 at or below this
  double upper = 0;  // accept elo1 at or above this
};

// Wald's bounds for error rates alpha (false accept of elo1) and beta (false
// accept of elo0).
inline SprtBounds WaldBounds(double alpha, double beta) {
  return {std::log(beta / (1 - alpha)), std::log((1 - beta) / alpha)};
}

// Expected score of an engine that is elo stronger.
inline double ScoreOfElo(double elo) {
  return 1.0 / (1.0 + std::pow(10.0, -elo / 400.0));
}

// Counts of pairs by their score: [0] lost both .. [4] won both; [2] also
// holds the pairs of one win and one loss.
using PairCounts = std::array<int, 5>;

// Pair score index of two game results, each 0 (lost), 1 (drawn), 2 (won) for
// the first engine.
inline int PairIndex(int firstGame, int secondGame) {
  return firstGame + secondGame;
}

// The generalised log-likelihood ratio of elo1 against elo0 over samples of
// value i / (k - 1) counted in counts[i] (k = 5 for pairs, 3 for games). Zero
// until the samples have some spread.
template <size_t k>
double GeneralisedLlr(const std::array<int, k>& counts, double elo0, double elo1) {
  double n = 0, sum = 0;
  for (size_t i = 0; i < k; ++i) {
    n += counts[i];
    sum += counts[i] * double(i) / double(k - 1);
  }
  if (n < 2) return 0;
  const double mean = sum / n;
  double variance = 0;
  for (size_t i = 0; i < k; ++i) {
    const double d = double(i) / double(k - 1) - mean;
    variance += counts[i] * d * d;
  }
  variance /= n;
  if (variance <= 1e-9) return 0;
  const double s0 = ScoreOfElo(elo0), s1 = ScoreOfElo(elo1);
  return n * (s1 - s0) * (2 * mean - s0 - s1) / (2 * variance);
}

inline double PentanomialLlr(const PairCounts& pairs, double elo0, double elo1) {
  return GeneralisedLlr(pairs, elo0, elo1);
}

// Games counted as [losses, draws, wins], each game a sample of its own.
inline double TrinomialLlr(const std::array<int, 3>& games, double elo0, double elo1) {
  return GeneralisedLlr(games, elo0, elo1);
}

}  // namespace qv
