// commentary <games.pgn>
//
// Replays every game of the file and, in each position, times the coach's
// board overlays with every teach-mode setting on (the overlay-code builders
// for both colours, and the marks of a lifted piece) and the explanations of
// every legal move (the coach's move list). Prints the positions and the
// mean and worst milliseconds of both:
//   positions <n>
//   overlays mean <ms> worst <ms>
//   explanations mean <ms> worst <ms>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "../pgn_games.h"
#include "chess/files/pgn_lines.h"
#include "game/game_cursor.h"
#include "game/game_record.h"
#include "game/pgn_reader.h"
#include "gui/data/text_tables.h"
#include "mentor/commentary/explanations.h"
#include "mentor/commentary/message_table.h"
#include "mentor/commentary/overlay_codes.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

struct Stat {
  double total = 0;
  double worst = 0;
  void Add(double ms) {
    total += ms;
    worst = std::max(worst, ms);
  }
};

// Every overlay the teach mode can draw for the position; the result's size
// keeps the work from being optimised away.
std::size_t AllOverlays(const qv::Board88& board, int side, int lifted) {
  std::size_t size = 0;
  for (int colour : {qv::kWhite, qv::kBlack}) {
    size += qv::PinArrows(board, colour).size();
    size += qv::SkewerArrows(board, colour).size();
    size += qv::CaptureArrows(board, colour).size();
    size += qv::AttackedSquares(board, colour).size();
  }
  size += qv::CheckArrows(board, side).size();
  size += qv::TacticalMoveArrows(board, side).size();
  size += qv::DangerSquares(board, side).size();
  size += qv::SafeSquares(board, side).size();
  size += qv::WinnableSquares(board).size();
  size += qv::AttackedButDefendedSquares(board).size();
  size += qv::PassedPawnSquares(board).size();
  size += qv::IsolatedPawnSquares(board).size();
  size += qv::PromotionReadySquares(board).size();
  if (lifted >= 0) {
    const qv::SelectionMarks marks = qv::SelectionMoveMarks(board, side, lifted);
    size += marks.safe.size() + marks.danger.size() + marks.arrows.size();
    size += qv::FarthestPerDirection(lifted, qv::LegalDestinations(board, side, lifted)).size();
  }
  return size;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: commentary <games.pgn>\n");
    return 2;
  }
  qv::PgnFileSource source;
  if (!source.Open(argv[1])) {
    std::perror(argv[1]);
    return 1;
  }
  // The explanations are worded from the shipped table, as in the program.
  if (chdir(QV_SOURCE_DATA_DIR "/program") != 0 || qv::LoadTextTable("ENGMESS") != 1) {
    std::fprintf(stderr, "cannot read the message table\n");
    return 1;
  }
  qv::SetCommentaryLookup([](const std::string& table, int id, int key1, int key2) {
    return qv::GetNamedTableText(table, id, key1, key2);
  });
  long positions = 0;
  std::size_t sink = 0;
  Stat overlays, explanations;
  while (qv::bench::AnotherPgnGame(source)) {
    qv::GameRecord* game =
        qv::CreateGame(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, qv::kWhite, 1, 0);
    if (qv::ReadPgnGame(source, game) != qv::kPgnReadOk) {
      qv::bench::SkipToNextPgnGame(source);
      qv::DestroyGame(game);
      continue;
    }
    std::vector<qv::MoveRecord> line = qv::CopyMainLine(game);
    qv::DestroyGame(game);
    qv::Board88 board;
    qv::SetInitialPosition(board);
    int side = qv::kWhite;
    for (std::size_t ply = 0; ply <= line.size(); ++ply) {
      ++positions;
      const int lifted = ply < line.size() ? line[ply].from : -1;
      auto start = Clock::now();
      sink += AllOverlays(board, side, lifted);
      overlays.Add(Ms(Clock::now() - start));

      start = Clock::now();
      qv::PrepareMoveExplanations(board, side);
      std::vector<qv::MoveRecord> played(line.begin(), line.begin() + static_cast<long>(ply));
      for (int i = 0; i < qv::ExplanationMoveCount(); ++i)
        sink += qv::MoveExplanation(i, played, static_cast<int>(ply), false, 0).size();
      explanations.Add(Ms(Clock::now() - start));

      if (ply == line.size()) break;
      qv::MoveRecord move = line[ply];
      qv::MakeMove(move, board);
      side = qv::OtherSide(side);
    }
  }
  if (positions == 0) {
    std::fprintf(stderr, "%s: no games\n", argv[1]);
    return 1;
  }
  std::printf("positions %ld\n", positions);
  std::printf("overlays mean %.3f worst %.3f\n", overlays.total / positions, overlays.worst);
  std::printf("explanations mean %.3f worst %.3f\n", explanations.total / positions,
              explanations.worst);
  return sink == 0 ? 1 : 0;
}
