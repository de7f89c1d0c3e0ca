#include "drills/tablebase_value.h"

#include <cctype>
#include <mutex>
#include <string>

#include "chess/fen.h"
#include "chess/language.h"
#include "chess/notation.h"
#include "drills/tablebase/tablebase_search.h"
#include "game/game_record.h"
#include "game/personality.h"

namespace qv {

namespace {

int MenOn(const Board88& board) {
  int men = 0;
  for (int square = 0; square < 128; ++square)
    if (OnBoard(square) && board[square] != 0) ++men;
  return men;
}

// The tables hold positions of play only: one king a side, no pawn on the
// first or last rank, the side that has just moved not in check.
bool PositionOfPlay(const Board88& board, int side) {
  int kings[2] = {0, 0};
  for (int square = 0; square < 128; ++square) {
    if (!OnBoard(square) || board[square] == 0) continue;
    const int piece = board[square];
    if (KindOf(piece) == kKing) ++kings[ColourOf(piece) == kWhite ? 0 : 1];
    if (KindOf(piece) == kPawn && (RowOf(square) == 0 || RowOf(square) == 7)) return false;
  }
  if (kings[0] != 1 || kings[1] != 1) return false;
  return !IsInCheck(board, OtherSide(side));
}

// Import, the legality and coverage tests and the one-ply search: the
// position's exact value, or false. `covered` tells whether the tables cover
// the position at all.
bool ExactValue(const Board88& board, int side, tb::CccPosition& position, int& value,
                bool& covered) {
  covered = false;
  const std::string fen = WriteFen(board, side, 1, true);
  tb::VazeBounds bounds;
  if (tb::DemoImportFEN(fen, position) == 0 || tb::DemoIsLegal(position) == 0 ||
      tb::DemoIsOnline(position) == 0 || tb::DemoSearch(position, 1, bounds) == 0)
    return false;
  covered = true;
  if (bounds.lo != bounds.hi) return false;
  value = bounds.lo;
  return true;
}

bool SameMoveText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

bool TablebaseValue(const Board88& board, int sideToMove, int& value) {
  const int men = MenOn(board);
  if (men > tb::kMaxSearchMen) return false;
  if (!PositionOfPlay(board, sideToMove)) return false;
  if (men == 2) {
    value = 0;
    return true;
  }
  std::lock_guard<std::mutex> lock(tb::ProberLock());
  tb::CccPosition position;
  bool covered = false;
  return ExactValue(board, sideToMove, position, value, covered);
}

bool TablebaseValueOfGame(const GameRecord* game, int& value) {
  if (game == nullptr) return false;
  return TablebaseValue(game->board, game->sideToMove, value);
}

bool TablebaseBestMoveOf(const Board88& board, int sideToMove, MoveRecord& move, int& value) {
  if (MenOn(board) > tb::kMaxSearchMen || !PositionOfPlay(board, sideToMove)) return false;
  std::string chosen;
  {
    std::lock_guard<std::mutex> lock(tb::ProberLock());
    tb::CccPosition position;
    bool covered = false;
    int exact = 0;
    if (!ExactValue(board, sideToMove, position, exact, covered)) {
      if (covered) value = -1;
      return false;
    }
    value = exact;
    tb::VazeBounds root;
    if (tb::DemoSearch(position, 2, root) == 0) return false;
    const std::vector<tb::DemoRootMove>& moves = tb::DemoRootMoves();
    const tb::DemoRootMove* best = nullptr;
    for (const tb::DemoRootMove& candidate : moves)
      if (best == nullptr || candidate.value.hi > best->value.hi) best = &candidate;
    if (best == nullptr) return false;
    chosen = best->move;
  }
  // The rules core names moves in English coordinates (e7e8q, e1g1): the
  // program's move texts are made in English for the comparison whatever the
  // user's notation language.
  const ScopedNotationLanguage english(kEnglish);
  Board88 scratch = board;
  MoveList legal;
  GenerateLegalMoves(scratch, legal, sideToMove);
  StyleOptions options;
  options.promotionMark = 1;
  options.upperPromotion = 1;
  for (int i = 0; i < legal.count; ++i) {
    if (!SameMoveText(MoveTextInList(board, MovesOf(legal), i, kStyleCoordinate, options), chosen))
      continue;
    move = legal[i];
    return true;
  }
  return false;
}

bool TablebaseBestMove(GameRecord* game, MoveRecord& move, int& value) {
  if (game == nullptr) return false;
  const EngineSlot* slot = SideToMoveSlot(game);
  if (slot == nullptr || slot->personality == nullptr ||
      slot->personality->useEndgameDatabases == 0)
    return false;
  return TablebaseBestMoveOf(game->board, game->sideToMove, move, value);
}

}  // namespace qv
