// puzzles [count] [seed]: builds count positions of every puzzle kind (a
// drawn exercise piece each time, as the puzzle room asks) from a seeded
// random source and prints, per kind, the mean and the 95th-percentile time
// of one whole build, with the number of builds that gave up.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "drills/puzzle_builder.h"

namespace {

const char* const kKindNames[qv::kPuzzleKindCount] = {"hung piece",     "fork",        "check",
                                                      "mate in one",    "mate in two", "avoid mate",
                                                      "move to safety", "pin"};

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 100;
  const unsigned seed = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : 1;
  if (count <= 0) {
    std::fprintf(stderr, "usage: puzzles [count] [seed]\n");
    return 2;
  }
  std::printf("%-15s %10s %10s %10s %6s\n", "kind", "mean ms", "p95 ms", "max ms", "failed");
  for (int kind = 0; kind < qv::kPuzzleKindCount; ++kind) {
    qv::PuzzleSearch search(qv::SeededRandom(seed + static_cast<unsigned>(kind)));
    std::vector<double> times;
    int failed = 0;
    for (int i = 0; i < count; ++i) {
      qv::Board88 board;
      const auto start = std::chrono::steady_clock::now();
      if (!qv::BuildPuzzlePosition(search, kind, qv::kWhite, qv::kPuzzleRandomPiece, board))
        ++failed;
      const auto end = std::chrono::steady_clock::now();
      times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::sort(times.begin(), times.end());
    double sum = 0;
    for (const double t : times)
      sum += t;
    const std::size_t p95 = std::min(times.size() - 1, (times.size() * 95 + 99) / 100 - 1);
    std::printf("%-15s %10.2f %10.2f %10.2f %6d\n", kKindNames[kind], sum / count, times[p95],
                times.back(), failed);
  }
  return 0;
}
