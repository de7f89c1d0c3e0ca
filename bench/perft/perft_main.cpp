// perft "<FEN>" <depth>: counts the leaf positions of the move tree with the
// model's own generation, legality test and make/unmake. Prints the node
// count on the first line and the nodes per second on the second.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "chess/board.h"
#include "chess/fen.h"

namespace {

// One move list per ply, made once: a list is 256 records.
std::vector<qv::MoveList> g_lists;

std::uint64_t Perft(qv::Board88& board, int side, int depth) {
  qv::MoveList& list = g_lists[static_cast<std::size_t>(depth)];
  std::uint16_t unused = 0;
  qv::GenerateMoves(board, list, unused, side, false);
  qv::LegalityProbe probe;
  qv::PrepareLegalityProbe(board, side, probe);
  std::uint64_t nodes = 0;
  if (depth == 1) {
    for (const qv::MoveRecord& move : list)
      nodes += qv::IsMoveLegal(board, move, probe);
    return nodes;
  }
  for (qv::MoveRecord& move : list) {
    if (!qv::IsMoveLegal(board, move, probe)) continue;
    qv::MakeMove(move, board);
    nodes += Perft(board, qv::OtherSide(side), depth - 1);
    qv::UnmakeMove(move, board);
  }
  return nodes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: perft \"<FEN>\" <depth>\n");
    return 2;
  }
  qv::Board88 board;
  int side = qv::kWhite;
  int moveNumber = 1;
  if (const int result = qv::ParseFen(argv[1], board, side, moveNumber); result != qv::kFenOk) {
    std::fprintf(stderr, "perft: FEN not read (code %d)\n", result);
    return 1;
  }
  const int depth = std::atoi(argv[2]);
  if (depth < 1) {
    std::printf("1\n0\n");
    return 0;
  }
  g_lists.resize(static_cast<std::size_t>(depth) + 1);
  const auto start = std::chrono::steady_clock::now();
  const std::uint64_t nodes = Perft(board, side, depth);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%llu\n", static_cast<unsigned long long>(nodes));
  std::printf("%.0f\n", seconds > 0 ? static_cast<double>(nodes) / seconds : 0.0);
  return 0;
}
