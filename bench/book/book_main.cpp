// book <book.obk> <games.pgn>
//
// Loads the book into a slot and builds its index of named openings (timed
// together and apart), then, at each of the first 20 plies of every game of
// the file (the position before the ply's move), asks the book for a weighted
// reply (PickBookMove) and for the line's title (BookLineTitle) and times each
// call. Prints the load and index times in ms and, for each of the two calls,
// how often it answered and the mean and worst time of a call in µs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "../pgn_games.h"
#include "chess/files/pgn_lines.h"
#include "chess/notation.h"
#include "game/game_cursor.h"
#include "game/game_record.h"
#include "game/pgn_reader.h"
#include "reference/opening_book.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

struct CallTimes {
  long calls = 0;
  long answered = 0;
  Clock::duration total{};
  Clock::duration worst{};
  void Add(Clock::duration d, bool answer) {
    ++calls;
    answered += answer;
    total += d;
    worst = std::max(worst, d);
  }
  void Print(const char* name) const {
    const double us = 1000.0;
    std::printf("%-14s %7ld calls %7ld answered  mean %8.1f us  worst %8.1f us\n", name, calls,
                answered, calls ? Ms(total) * us / static_cast<double>(calls) : 0.0,
                Ms(worst) * us);
  }
};

// The main lines of every game of the file.
bool ReadLines(const char* path, std::vector<std::vector<qv::MoveRecord>>& lines) {
  qv::PgnFileSource source;
  if (!source.Open(path)) return false;
  while (qv::bench::AnotherPgnGame(source)) {
    qv::GameRecord* game =
        qv::CreateGame(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, qv::kWhite, 1, 0);
    if (qv::ReadPgnGame(source, game) == qv::kPgnReadOk && qv::IsStandardStart(game)) {
      lines.push_back(qv::CopyMainLine(game));
    } else {
      qv::bench::SkipToNextPgnGame(source);
    }
    qv::DestroyGame(game);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: book <book.obk> <games.pgn>\n");
    return 2;
  }
  qv::SetImportDefaults();
  std::vector<std::vector<qv::MoveRecord>> games;
  if (!ReadLines(argv[2], games)) {
    std::perror(argv[2]);
    return 1;
  }

  qv::BookSlot slot;
  const auto start = Clock::now();
  if (!qv::LoadOpeningBook(slot, argv[1])) {
    std::fprintf(stderr, "%s: not an opening book\n", argv[1]);
    return 1;
  }
  const auto loaded = Clock::now();
  if (!qv::EnsureBookIndex(slot)) {
    std::fprintf(stderr, "%s: the index was not built\n", argv[1]);
    return 1;
  }
  const auto indexed = Clock::now();
  std::printf("%s: %u moves, %u text bytes, %d named openings\n", argv[1], slot.moveCount,
              slot.textSize, qv::BookOpeningCount(slot));
  std::printf("load %.1f ms  index %.1f ms  load+index %.1f ms\n", Ms(loaded - start),
              Ms(indexed - loaded), Ms(indexed - start));

  CallTimes pick, title;
  for (const std::vector<qv::MoveRecord>& moves : games) {
    const int plies = std::min<int>(20, static_cast<int>(moves.size()));
    for (int ply = 0; ply < plies; ++ply) {
      qv::MoveRecord reply;
      auto t0 = Clock::now();
      const bool picked = qv::PickBookMove(slot, moves.data(), ply, false, reply);
      pick.Add(Clock::now() - t0, picked);
      std::string text;
      t0 = Clock::now();
      const bool named = qv::BookLineTitle(slot, moves.data(), ply, text, qv::kBookTitleSize);
      title.Add(Clock::now() - t0, named);
    }
  }
  std::printf("%zu games\n", games.size());
  pick.Print("PickBookMove");
  title.Print("BookLineTitle");
  return 0;
}
