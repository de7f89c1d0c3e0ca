// corvid_tuner: tunes the weights of our engine's evaluation on positions of
// its own games.
//   corvid_tuner play --out FILE [--games N] [--threads T] [--nodes K] [--seed S]
//       plays N self-play games at K nodes a move on T threads and appends
//       each game's quiet positions to FILE, one "FEN;result" a line (the
//       result as White's score: 1, 0.5 or 0)
//   corvid_tuner tune --data FILE[,FILE...] --out SOURCE [--table SOURCE] [--passes P]
//                     [--threads T] [--fix NAME,...] [--only NAME,...] [--l2 L]
//                     [--hold-out BLOCK]
//       fits the weights to the results by logistic error over the positions
//       (coordinate descent), starting from the table in SOURCE (default the
//       built-in one), and writes the table as the source file SOURCE after
//       each pass; --fix leaves the weights whose names begin with one of the
//       NAMEs as they are, --only fits just those (one group at a time);
//       --l2 pulls every weight toward its starting value by L times the
//       squared distance; --hold-out keeps every tenth run of BLOCK lines out
//       of the fit and stops once their error rises
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "corvid/eval_weights.h"
#include "self_play.h"
#include "texel.h"

namespace {

struct Args {
  std::vector<std::string> words;
  std::string Get(const std::string& name, const std::string& fallback = "") const {
    for (size_t i = 0; i + 1 < words.size(); ++i)
      if (words[i] == name) return words[i + 1];
    return fallback;
  }
  long long Number(const std::string& name, long long fallback) const {
    std::string v = Get(name);
    return v.empty() ? fallback : std::atoll(v.c_str());
  }
};

// The non-empty items of a comma-separated list.
std::vector<std::string> List(const std::string& text) {
  std::vector<std::string> items;
  for (size_t at = 0; at < text.size();) {
    const size_t comma = std::min(text.find(',', at), text.size());
    if (comma > at) items.push_back(text.substr(at, comma - at));
    at = comma + 1;
  }
  return items;
}

int Play(const Args& args) {
  const std::string outPath = args.Get("--out");
  if (outPath.empty()) {
    std::cerr << "corvid_tuner play: --out is missing\n";
    return 2;
  }
  const int games = int(args.Number("--games", 100));
  const int threads = int(std::max(1LL, args.Number("--threads", 1)));
  corvid_tune::SelfPlayOptions options;
  options.nodesPerMove = uint64_t(std::max(100LL, args.Number("--nodes", 6000)));
  const uint64_t seed = uint64_t(args.Number("--seed", 1));
  std::ofstream out(outPath, std::ios::app);
  if (!out) {
    std::cerr << "corvid_tuner play: cannot write " << outPath << "\n";
    return 1;
  }
  std::mutex outMutex;
  std::atomic<int> next{0};
  long long positions = 0, done = 0;
  auto worker = [&] {
    for (int g; (g = next++) < games;) {
      corvid_tune::SelfPlayOptions o = options;
      o.seed = seed * 1000003ULL + uint64_t(g);
      const std::vector<corvid_tune::LabelledPosition> got = corvid_tune::PlaySelfPlayGame(o);
      std::lock_guard lock(outMutex);
      for (const auto& p : got)
        out << p.fen << ';' << (p.result == 1.0 ? "1" : p.result == 0.0 ? "0" : "0.5") << '\n';
      out.flush();
      positions += static_cast<long long>(got.size());
      if (++done % 50 == 0) std::cerr << done << " games, " << positions << " positions\n";
    }
  };
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back(worker);
  for (auto& t : pool)
    t.join();
  std::cerr << done << " games, " << positions << " positions\n";
  return 0;
}

int Tune(const Args& args) {
  const std::string dataPath = args.Get("--data"), outPath = args.Get("--out");
  if (dataPath.empty() || outPath.empty()) {
    std::cerr << "corvid_tuner tune: --data and --out are needed\n";
    return 2;
  }
  std::vector<int> weights = corvid_tune::BuiltInWeights();
  const std::string tablePath = args.Get("--table");
  if (!tablePath.empty()) {
    std::ifstream in(tablePath);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!corvid_tune::ReadWeightTable(text, weights)) {
      std::cerr << "corvid_tuner tune: " << tablePath << " holds no weight table\n";
      return 1;
    }
  }
  std::vector<corvid_tune::Sample> samples, heldOut;
  std::unordered_set<std::string> seen;
  size_t repeats = 0;
  for (const std::string& path : List(dataPath)) {
    std::ifstream in(path);
    if (!in) {
      std::cerr << "corvid_tuner tune: cannot read " << path << "\n";
      return 1;
    }
    repeats += corvid_tune::ReadSamples(in, samples, seen);
  }
  if (repeats) std::cerr << repeats << " repeated lines left out\n";
  const long long block = args.Number("--hold-out", 0);
  if (block > 0) {
    std::vector<corvid_tune::Sample> fit;
    corvid_tune::SplitHeldOut(std::move(samples), fit, heldOut, size_t(block));
    samples = std::move(fit);
  }
  if (samples.empty()) {
    std::cerr << "corvid_tuner tune: no positions in " << dataPath << "\n";
    return 1;
  }
  corvid_tune::TuneOptions options;
  options.passes = int(args.Number("--passes", 10));
  options.threads = int(std::max(1LL, args.Number("--threads", 1)));
  options.log = [](const std::string& line) { std::cerr << line << "\n"; };
  options.l2 = std::atof(args.Get("--l2", "0").c_str());
  options.heldOut = &heldOut;
  auto named = [](const std::string& prefixes, int index) {
    for (const std::string& prefix : List(prefixes))
      if (std::string(corvid::WeightName(index)).rfind(prefix, 0) == 0) return true;
    return false;
  };
  const std::string fix = args.Get("--fix"), only = args.Get("--only");
  options.fixed.assign(size_t(corvid::kWeightCount), false);
  for (int i = 0; i < corvid::kWeightCount; ++i)
    options.fixed[size_t(i)] = named(fix, i) || (!only.empty() && !named(only, i));
  auto write = [&outPath](const std::vector<int>& w) {
    std::ofstream out(outPath);
    out << corvid_tune::WriteWeightTable(w);
    return bool(out);
  };
  options.afterPass = [&write](const std::vector<int>& w) { write(w); };
  corvid_tune::Tune(samples, weights, options);
  return write(weights) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Args args;
  for (int i = 2; i < argc; ++i)
    args.words.push_back(argv[i]);
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "play") return Play(args);
  if (command == "tune") return Tune(args);
  std::cerr << "usage: corvid_tuner play|tune ... (see the head of tools/corvid_tune/main.cpp)\n";
  return 2;
}
