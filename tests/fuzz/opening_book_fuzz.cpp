// An opening book (".OBK") as the program reads it from the opening-books
// folder into a book slot, and every question the players, the status line,
// the mentor and the opening lists ask of it.
#include <algorithm>
#include <string>
#include <vector>

#include "chess/board.h"
#include "fuzz_entry.h"
#include "reference/opening_book.h"

namespace {

// The moves of the line of coordinate moves, as far as they are legal.
std::vector<qv::MoveRecord> Line(const char* text) {
  std::vector<qv::MoveRecord> moves;
  qv::Board88 board;
  qv::SetInitialPosition(board);
  int side = qv::kWhite;
  for (const char* p = text; p[0] && p[1] && p[2] && p[3]; p += p[4] ? 5 : 4) {
    const int from = qv::SquareOf('8' - p[1], p[0] - 'a');
    const int to = qv::SquareOf('8' - p[3], p[2] - 'a');
    qv::MoveList legal;
    qv::GenerateLegalMoves(board, legal, side);
    const qv::MoveRecord* found = nullptr;
    for (const qv::MoveRecord& m : legal)
      if (m.from == from && m.to == to && !found) found = &m;
    if (!found) break;
    moves.push_back(*found);
    qv::MakeMove(moves.back(), board);
    side = qv::OtherSide(side);
    if (!p[4]) break;
  }
  return moves;
}

// Asks what the game code asks of a book for the moves played so far.
void AskLine(const qv::BookSlot& slot, const std::vector<qv::MoveRecord>& moves) {
  const int count = static_cast<int>(moves.size());
  const qv::MoveRecord* data = moves.data();
  qv::BookLineTexts texts;
  qv::BookLookupLine(slot, data, count, &texts);
  std::string title;
  if (qv::BookLineTitle(slot, data, count, title, qv::kBookTitleSize))
    FuzzCheck(title.size() < qv::kBookTitleSize);

  std::vector<qv::MoveRecord> replies;
  const bool listed = qv::ListBookReplies(slot, data, count, true, replies);
  FuzzCheck(listed == !replies.empty());
  for (const qv::MoveRecord& reply : replies)
    FuzzCheck(reply.tag >= 0 && reply.tag <= 3 && reply.from != reply.to);
  // Every draw gives one of the listed replies.
  for (int r : {0, 1000000}) {
    qv::MoveRecord move;
    if (!qv::PickBookMove(slot, data, count, true, move, [r](int) { return r; })) continue;
    FuzzCheck(listed);
    FuzzCheck(std::any_of(replies.begin(), replies.end(),
                          [&](const qv::MoveRecord& m) { return qv::MovesEqual(m, move); }));
  }
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  qv::BookSlot slot;
  if (!qv::LoadOpeningBookImage(slot, std::string(reinterpret_cast<const char*>(data), size)))
    return 0;
  FuzzCheck(slot.nextSibling.size() == slot.moveCount + std::size_t{1});

  // Navigation and texts of the first nodes and the last ones.
  const int n = static_cast<int>(slot.moveCount);
  for (int node = -1; node <= n; ++node) {
    if (node > 64 && node < n - 16) node = n - 16;
    const int next = qv::BookNextSibling(slot, node);
    FuzzCheck(next == -1 || next > node);
    // Parents and previous siblings come before the node.
    FuzzCheck(qv::BookParent(slot, node) < std::max(node, 0));
    FuzzCheck(qv::BookPrevSibling(slot, node) < std::max(node, 0));
    for (int type : {qv::kBookTextName, qv::kBookTextComment, qv::kBookTextEco})
      qv::BookNodeText(slot, node, type);
  }

  // The opening index: a permutation of its entries.
  if (qv::EnsureBookIndex(slot)) {
    const int openings = qv::BookOpeningCount(slot);
    std::vector<std::int32_t> order = slot.alphabetical;
    std::sort(order.begin(), order.end());
    for (int k = 0; k < openings; ++k)
      FuzzCheck(order[static_cast<std::size_t>(k)] == k);
    for (int k = 0; k < std::min(openings, 4); ++k) {
      qv::BookOpeningName(slot, k);
      AskLine(slot, qv::BookOpeningMoves(slot, k));
    }
  }

  for (const char* line : {"", "e2e4 e7e5", "g1f3 e7e5 e2e4"})
    AskLine(slot, Line(line));
  if (n > 0) AskLine(slot, qv::BookLineMoves(slot, n - 1));
  return 0;
}
