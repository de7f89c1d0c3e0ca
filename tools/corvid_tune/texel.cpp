/*
 * Turns text lines into samples, samples into a mean squared error, and lowers that error by
 * stepping integer weights up and down. Tune fixes the scale k on the starting weights and keeps
 * it for the whole run, so the errors of different passes can be compared. All evaluation happens
 * in MeanError, whose threads share the samples and weights for reading and write one sum each.
 * WriteWeightTable and ReadWeightTable form a pair: the reader searches for the declaration the
 * writer emits, so the two must change together.
 */
#include "texel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "corvid/eval.h"

namespace corvid_tune {

using namespace corvid;

// Splits at the last semicolon and compares the result text exactly, so "1.0" or a trailing space
// refuses the line. `out.result` is set before the FEN is tried, so `out` may be partly changed
// when this returns false.
bool ParseSample(const std::string& line, Sample& out) {
  const size_t semi = line.rfind(';');
  if (semi == std::string::npos) return false;
  const std::string result = line.substr(semi + 1);
  if (result == "1")
    out.result = 1.0;
  else if (result == "0")
    out.result = 0.0;
  else if (result == "0.5")
    out.result = 0.5;
  else
    return false;
  return out.pos.SetFen(line.substr(0, semi));
}

size_t ReadSamples(std::istream& in, std::vector<Sample>& out,
                   std::unordered_set<std::string>& seen) {
  size_t repeats = 0;
  for (std::string line; std::getline(in, line);) {
    Sample s;
    if (!ParseSample(line, s)) continue;
    // The key is the whole line, result included: one position with two different results is kept
    // twice. Parsing comes first, so malformed lines are neither remembered nor counted as
    // repeats.
    if (!seen.insert(line).second) {
      ++repeats;
      continue;
    }
    out.push_back(std::move(s));
  }
  return repeats;
}

double ExpectedScore(double score, double k) {
  // With k = 1 a score of 0 gives 0.5 and a score of 400 gives 1 / (1 + 0.1), about 0.909; a
  // larger k makes the curve steeper.
  return 1.0 / (1.0 + std::pow(10.0, -k * score / 400.0));
}

double MeanError(const std::vector<Sample>& samples, const std::vector<int>& weights, double k,
                 int threads) {
  if (samples.empty()) return 0;
  // At least one, because the calling thread does part 0 itself and the count is also the stride
  // of the sample loop.
  threads = std::clamp(threads, 1, 64);
  std::vector<double> sums(size_t(threads), 0.0);
  auto part = [&](int t) {
    Evaluator eval;
    eval.SetWeights(weights.data());
    eval.Configure(Params(), kWhite, 0);
    double sum = 0;
    // Samples are dealt out in turn: with 3 threads, part 1 takes samples 1, 4, 7 and so on, so no
    // sample is shared and no lock is needed.
    for (size_t i = size_t(t); i < samples.size(); i += size_t(threads)) {
      const Sample& s = samples[i];
      int score = eval.Evaluate(s.pos);
      // The result is White's score, so a score for Black to move is negated to White's side
      // before the two are compared.
      if (s.pos.SideToMove() == kBlack) score = -score;
      const double d = s.result - ExpectedScore(score, k);
      sum += d * d;
    }
    sums[size_t(t)] = sum;
  };
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t)
    pool.emplace_back(part, t);
  part(0);
  for (auto& t : pool)
    t.join();
  double total = 0;
  // Added in order of part rather than of finishing, so thread timing does not alter the rounding.
  for (double s : sums)
    total += s;
  return total / double(samples.size());
}

double FitScale(const std::vector<Sample>& samples, const std::vector<int>& weights, int threads) {
  // The error is smooth and has one minimum in k: a golden-section search.
  double lo = 0.1, hi = 3.0;
  // About 0.618, which puts the first two probes near 1.208 and 1.892.
  const double g = (std::sqrt(5.0) - 1) / 2;
  double a = hi - g * (hi - lo), b = lo + g * (hi - lo);
  double ea = MeanError(samples, weights, a, threads), eb = MeanError(samples, weights, b, threads);
  // Thirty steps shrink the interval from 2.9 to under 0.00001, each at the price of one new
  // MeanError.
  for (int i = 0; i < 30; ++i) {
    if (ea < eb) {
      hi = b;
      // Since g * g = 1 - g, the old inner probe lies just where the new outer one belongs, so its
      // error is reused.
      b = a;
      eb = ea;
      a = hi - g * (hi - lo);
      ea = MeanError(samples, weights, a, threads);
    } else {
      lo = a;
      a = b;
      ea = eb;
      b = lo + g * (hi - lo);
      eb = MeanError(samples, weights, b, threads);
    }
  }
  return (lo + hi) / 2;
}

double Tune(const std::vector<Sample>& samples, std::vector<int>& weights,
            const TuneOptions& options) {
  auto log = [&](const std::string& line) {
    if (options.log) options.log(line);
  };
  // A copy, since `weights` changes in place while the penalty must keep measuring from the same
  // point. A prior of another length gives way to the starting weights.
  const std::vector<int> prior =
      options.prior.size() == weights.size() ? options.prior : std::vector<int>(weights);
  auto penalty = [&](const std::vector<int>& w) {
    double sum = 0;
    for (size_t i = 0; i < w.size(); ++i) {
      const double d = double(w[i] - prior[i]);
      sum += d * d;
    }
    return options.l2 * sum;
  };
  const double k = FitScale(samples, weights, options.threads);
  double best = MeanError(samples, weights, k, options.threads) + penalty(weights);
  const bool validate = options.heldOut && !options.heldOut->empty();
  auto heldOutError = [&](const std::vector<int>& w) {
    return validate ? MeanError(*options.heldOut, w, k, options.threads) : 0.0;
  };
  double bestHeldOut = heldOutError(weights);
  std::vector<int> bestHeldOutWeights = weights;
  char buf[200];
  std::snprintf(buf, sizeof buf, "%zu positions, k %.4f, error %.6f, held out %.6f", samples.size(),
                k, best, bestHeldOut);
  log(buf);
  int step = 8;
  for (int pass = 0; pass < options.passes; ++pass) {
    int changed = 0;
    for (int i = 0; i < kWeightCount; ++i) {
      // `fixed` may be shorter than the table; weights past its end are free to move.
      if (size_t(i) < options.fixed.size() && options.fixed[size_t(i)]) continue;
      const int before = weights[size_t(i)];
      // One step a pass: a weight few positions depend on cannot run away
      // on the noise of those few.
      for (int dir : {+1, -1}) {
        // A weight of 50 at step 8 is tried at 58, and at 42 only if 58 did not lower the error.
        weights[size_t(i)] = before + dir * step;
        const double e = MeanError(samples, weights, k, options.threads) + penalty(weights);
        // Strictly lower, so a weight without effect on these samples stays where it was.
        if (e < best) {
          best = e;
          break;
        }
        weights[size_t(i)] = before;
      }
      if (weights[size_t(i)] != before) ++changed;
    }
    const double held = heldOutError(weights);
    std::snprintf(buf, sizeof buf,
                  "pass %d, step %d: %d weights changed, error %.6f, held out %.6f", pass + 1, step,
                  changed, best, held);
    log(buf);
    if (validate) {
      if (held > bestHeldOut) {
        // The fit has begun to learn its own positions rather than chess.
        weights = bestHeldOutWeights;
        log("the held-out error rose: stopped at the pass before");
        break;
      }
      bestHeldOut = held;  // the same when the pass changed nothing: go on with a smaller step
      bestHeldOutWeights = weights;
    }
    // Reached only by passes that were kept: the held-out stop leaves the loop first.
    if (options.afterPass) options.afterPass(weights);
    // The step halves only after a pass without any gain, and such a pass at step 1 ends the run.
    if (changed == 0) {
      if (step == 1) break;
      step /= 2;
    }
  }
  return best;
}

void SplitHeldOut(std::vector<Sample> all, std::vector<Sample>& fit, std::vector<Sample>& heldOut,
                  size_t block) {
  // A block of 0 would divide by zero below. With block 2, samples 0 to 17 are fitted, 18 and 19
  // held out, and the pattern repeats every 20.
  block = std::max<size_t>(block, 1);
  for (size_t i = 0; i < all.size(); ++i)
    (i / block % 10 == 9 ? heldOut : fit).push_back(std::move(all[i]));
}

std::vector<int> BuiltInWeights() {
  return std::vector<int>(kEvalWeights, kEvalWeights + kWeightCount);
}

std::string WriteWeightTable(const std::vector<int>& weights) {
  std::string out =
      "// The evaluation's weights (see eval_weights.h), written by tools/corvid_tune:\n"
      "// fitted to the results of the engine's own games. Write it again with the\n"
      "// tool rather than by hand.\n"
      "#include \"corvid/eval_weights.h\"\n"
      "\n"
      "namespace corvid {\n"
      "\n"
      "const int kEvalWeights[kWeightCount] = {\n";
  // One weight a line, its name as a comment, the comments aligned.
  size_t width = 0;
  std::vector<std::string> values;
  for (int i = 0; i < kWeightCount; ++i) {
    // The comma counts toward the width. Indexes past the end of `weights` are written as 0, so
    // the table has kWeightCount rows whatever its length.
    values.push_back(std::to_string(i < int(weights.size()) ? weights[size_t(i)] : 0) + ",");
    width = std::max(width, values.back().size());
  }
  for (int i = 0; i < kWeightCount; ++i) {
    const std::string& v = values[size_t(i)];
    out += "    " + v + std::string(width - v.size() + 2, ' ') + "// " + WeightName(i) + "\n";
  }
  out +=
      "};\n"
      "\n"
      "}  // namespace corvid\n";
  return out;
}

// `out` is assigned only after every check has passed, so a refused text leaves it as it was.
bool ReadWeightTable(const std::string& text, std::vector<int>& out) {
  const size_t open = text.find("kEvalWeights[kWeightCount] = {");
  if (open == std::string::npos) return false;
  const size_t close = text.find("};", open);
  if (close == std::string::npos) return false;
  std::vector<int> values;
  size_t at = text.find('{', open) + 1;
  while (at < close) {
    // The limit at `close` also covers a last line without a line break, where find returns npos.
    const size_t eol = std::min(text.find('\n', at), close);
    std::string line = text.substr(at, eol - at);
    at = eol + 1;
    const size_t comment = line.find("//");
    // The comment goes first, or the weight's name would reach strtol and refuse the table.
    if (comment != std::string::npos) line.resize(comment);
    size_t p = 0;
    while (p < line.size()) {
      if (line[p] == ' ' || line[p] == ',') {
        ++p;
        continue;
      }
      char* end = nullptr;
      const long v = std::strtol(line.c_str() + p, &end, 10);
      // strtol took nothing, so the text here is no number; without this return the loop would
      // stay at the same place for ever.
      if (end == line.c_str() + p) return false;
      values.push_back(int(v));
      p = size_t(end - line.c_str());
    }
  }
  if (values.size() != size_t(kWeightCount)) return false;
  out = values;
  return true;
}

}  // namespace corvid_tune
