#include "self_play.h"

#include <cstdlib>

#include "corvid/search.h"

namespace corvid_tune {

using namespace corvid;

namespace {

uint64_t NextRandom(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// Neither side can mate: no pawns, rooks or queens, and at most one minor piece each.
bool BareMaterial(const Position& pos) {
  for (int c = 0; c < 2; ++c) {
    if (pos.Pieces(c, kPawn) | pos.Pieces(c, kRook) | pos.Pieces(c, kQueen)) return false;
    if (PopCount(pos.Pieces(c, kKnight) | pos.Pieces(c, kBishop)) > 1) return false;
  }
  return true;
}

// A position whose static evaluation can stand for its value: the side to move
// is not in check and has no capture that wins material.
bool IsQuiet(Position& pos) {
  if (pos.InCheck()) return false;
  MoveList captures;
  pos.GenerateCaptures(captures);
  for (int i = 0; i < captures.count; ++i)
    if (PromoOf(captures.moves[i]) != 0 || pos.See(captures.moves[i]) > 0) return false;
  return true;
}

bool IsCaptureOrPromotion(const Position& pos, Move m) {
  return PromoOf(m) != 0 || KindOf(m) == kMoveEnPassant || pos.PieceOn(ToSq(m)) != kNoPiece;
}

}  // namespace

std::vector<LabelledPosition> PlaySelfPlayGame(const SelfPlayOptions& options) {
  uint64_t rng = options.seed;
  Position pos;
  pos.SetStart();
  for (int i = 0; i < options.randomPlies; ++i) {
    MoveList legal;
    pos.GenerateLegal(legal);
    if (legal.count == 0) break;
    pos.MakeMove(legal.moves[NextRandom(rng) % uint64_t(legal.count)]);
  }

  Searcher searcher(size_t{8} << 20);
  searcher.SetPost(false);
  SearchLimits limits;
  limits.maxNodes = options.nodesPerMove;
  const Searcher::Output quiet = [](const std::string&) {};

  std::vector<std::string> kept;
  double result = 0.5;
  int winningFor[2] = {0, 0};  // consecutive plies each side was judged clearly winning
  int drawnPlies = 0;
  for (int ply = options.randomPlies;; ++ply) {
    MoveList legal;
    pos.GenerateLegal(legal);
    if (legal.count == 0) {
      if (pos.InCheck()) result = pos.SideToMove() == kWhite ? 0.0 : 1.0;
      break;
    }
    if (pos.HalfmoveClock() >= 100 || pos.IsRepetition() || BareMaterial(pos) || ply >= 400) break;
    searcher.Prepare();
    Position copy = pos;
    SearchResult r = searcher.Run(copy, limits, pos.SideToMove(), quiet);
    if (r.best == kNoMove) break;
    const int white = pos.SideToMove() == kWhite ? r.score : -r.score;
    // Adjudication: a side judged a rook ahead for eight plies running wins;
    // a long game judged level for twenty plies is a draw.
    winningFor[0] = white >= 500 ? winningFor[0] + 1 : 0;
    winningFor[1] = white <= -500 ? winningFor[1] + 1 : 0;
    if (winningFor[0] >= 8 || winningFor[1] >= 8) {
      result = winningFor[0] >= 8 ? 1.0 : 0.0;
      break;
    }
    drawnPlies = ply >= 100 && std::abs(white) <= 10 ? drawnPlies + 1 : 0;
    if (drawnPlies >= 20) break;
    if (ply >= options.skipPlies && std::abs(r.score) < kMateBound &&
        !IsCaptureOrPromotion(pos, r.best) && IsQuiet(pos))
      kept.push_back(pos.Fen());
    pos.MakeMove(r.best);
  }
  std::vector<LabelledPosition> out;
  out.reserve(kept.size());
  for (std::string& fen : kept)
    out.push_back({std::move(fen), result});
  return out;
}

}  // namespace corvid_tune
