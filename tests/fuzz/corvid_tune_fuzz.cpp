// The evaluation tuner's inputs: a weight table file (the engine's own, or one
// a run wrote) and the self-play data, one "FEN;result" a line. A table read
// back must write out as the same table, and a position read must be one the
// evaluation may look at.
#include <algorithm>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "corvid/eval_weights.h"
#include "fuzz_entry.h"
#include "texel.h"

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string text(FuzzText(data, size));
  std::vector<int> weights;
  if (corvid_tune::ReadWeightTable(text, weights)) {
    FuzzCheck(weights.size() == std::size_t(corvid::kWeightCount));
    std::vector<int> again;
    FuzzCheck(corvid_tune::ReadWeightTable(corvid_tune::WriteWeightTable(weights), again));
    FuzzCheck(again == weights);
  }
  std::vector<corvid_tune::Sample> samples;
  for (std::size_t at = 0; at < text.size() && samples.size() < 64;) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    corvid_tune::Sample s;
    if (corvid_tune::ParseSample(text.substr(at, end - at), s)) {
      FuzzCheck(s.pos.IsChessPosition());
      FuzzCheck(s.result == 0.0 || s.result == 0.5 || s.result == 1.0);
      samples.push_back(std::move(s));
    }
    at = end + 1;
  }
  // Read whole, twice over: the second reading finds every line a repeat.
  std::istringstream once(text), twice(text);
  std::unordered_set<std::string> seen;
  std::vector<corvid_tune::Sample> read;
  const std::size_t repeats = corvid_tune::ReadSamples(once, read, seen);
  const std::size_t distinct = read.size();
  FuzzCheck(repeats + distinct >= samples.size());
  FuzzCheck(corvid_tune::ReadSamples(twice, read, seen) >= distinct);
  FuzzCheck(read.size() == distinct);
  if (!samples.empty()) {
    const double error = corvid_tune::MeanError(samples, corvid_tune::BuiltInWeights(), 1.0, 1);
    FuzzCheck(error >= 0.0 && error <= 1.0);
  }
  return 0;
}
