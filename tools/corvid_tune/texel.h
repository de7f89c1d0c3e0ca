// Texel-style fitting of the evaluation's weights: each position's static
// evaluation, through a logistic curve, predicts its game's result; the mean
// squared error of those predictions over all positions is made as small as
// possible by moving one weight at a time. Also the reading and writing of
// the weight table as the engine's source file.
#pragma once

#include <functional>
#include <istream>
#include <string>
#include <unordered_set>
#include <vector>

#include "corvid/position.h"

namespace corvid_tune {

struct Sample {
  corvid::Position pos;
  double result = 0.5;  // White's score
};

// Reads a "FEN;result" line; false for anything else.
bool ParseSample(const std::string& line, Sample& out);
// Appends the positions of a file of such lines to `out`, skipping any line
// `seen` already holds (from this file or an earlier one) and adding the new
// ones to it: a position counted twice would weigh double in the fit, and its
// copies could fall on both sides of the held-out split. Returns the number
// of repeats skipped.
size_t ReadSamples(std::istream& in, std::vector<Sample>& out,
                   std::unordered_set<std::string>& seen);

// The expected score of an evaluation of `score` centipawns, for scale k.
double ExpectedScore(double score, double k);
// The mean of (result - ExpectedScore(evaluation))^2 over the samples, the
// evaluation with `weights` at full strength, from White's side.
double MeanError(const std::vector<Sample>& samples, const std::vector<int>& weights, double k,
                 int threads);
// The k that best fits the evaluations to the results.
double FitScale(const std::vector<Sample>& samples, const std::vector<int>& weights, int threads);

struct TuneOptions {
  int passes = 10;
  int threads = 1;
  // Weights left as they are (by index; empty: none), such as runs that few
  // positions of the data ever reach.
  std::vector<bool> fixed;
  // Ridge penalty toward `prior` (empty: the starting weights): l2 times the
  // sum of the squared distances is added to the error the descent lowers, so
  // a weight moves away from its hand-set value only as far as the data pays for.
  double l2 = 0;
  std::vector<int> prior;
  // Positions kept out of the fit (empty: none). Their plain error is measured
  // after every pass; the run stops once it rises and hands back the weights
  // that predicted them best.
  const std::vector<Sample>* heldOut = nullptr;
  std::function<void(const std::string&)> log;
  // Called with the weights after each pass, so that a long run can be cut short.
  std::function<void(const std::vector<int>&)> afterPass;
};
// Coordinate descent from `weights` (changed in place): each pass tries each
// weight one step up, else one step down, keeping what lowers the error (with
// its penalty); the step shrinks from 8 to 1 as passes stop finding gains.
// Returns the final error of the fitted positions, penalty included.
double Tune(const std::vector<Sample>& samples, std::vector<int>& weights,
            const TuneOptions& options);

// Splits lines of data into fitted and held-out positions: each run of
// `block` lines in ten goes to the held-out set, so that positions of one game
// (written one after another) mostly stay on one side.
void SplitHeldOut(std::vector<Sample> all, std::vector<Sample>& fit, std::vector<Sample>& heldOut,
                  size_t block);

std::vector<int> BuiltInWeights();
// The table as the source file src/corvid/eval_weights.cpp.
std::string WriteWeightTable(const std::vector<int>& weights);
// Reads the numbers of such a file back; false when it does not hold exactly
// one table of kWeightCount numbers.
bool ReadWeightTable(const std::string& text, std::vector<int>& out);

}  // namespace corvid_tune
