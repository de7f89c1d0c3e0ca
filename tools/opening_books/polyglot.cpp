/*
 * Turns a book's bytes into entries, computes the key that a position's entries carry, and finds
 * the legal move that an entry's packed move word means. The functions keep no state between
 * calls. Book rows count up from rank 1, so the key and the move decoding both reach the board
 * through BoardSquare, which turns the rows over.
 */
#include "polyglot.h"

namespace qv::books {
namespace {

constexpr std::size_t kEntrySize = 16;
// The random table holds 12 pieces times 64 squares (0 to 767), four castling rights, eight
// en-passant files (772 to 779) and, at 780, the side to move.
constexpr int kCastlingBase = 768;
constexpr int kEnPassantBase = 772;
constexpr int kWhiteToMove = 780;

// Reads width bytes, highest first: 0x01 0x02 gives 0x0102. The caller keeps at + width within
// bytes and width at most 8. The unsigned cast stops a byte of 0x80 or more from being
// sign-extended over the bytes already read.
std::uint64_t BigEndian(std::string_view bytes, std::size_t at, int width) {
  std::uint64_t value = 0;
  for (int i = 0; i < width; ++i)
    value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

// The key's piece order: pawn, knight, bishop, rook, queen, king, each black
// then white.
int PolyglotPieceIndex(int piece) {
  int order = 0;
  switch (KindOf(piece)) {
    case kPawn:
      order = 0;
      break;
    case kKnight:
      order = 1;
      break;
    case kBishop:
      order = 2;
      break;
    case kRook:
      order = 3;
      break;
    case kQueen:
      order = 4;
      break;
    case kKing:
      order = 5;
      break;
    default:
      return -1;
  }
  return 2 * order + (ColourOf(piece) == kWhite ? 1 : 0);
}

// Board88 square of the key's file (0 = a) and row (0 = rank 1).
int BoardSquare(int file, int row) {
  return SquareOf(7 - row, file);
}

}  // namespace

std::vector<PolyglotEntry> ParsePolyglotEntries(std::string_view bytes,
                                                std::size_t& trailingBytes) {
  std::vector<PolyglotEntry> entries;
  // 40 bytes give 2 entries and 8 trailing bytes.
  const std::size_t count = bytes.size() / kEntrySize;
  trailingBytes = bytes.size() % kEntrySize;
  entries.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = i * kEntrySize;
    PolyglotEntry entry;
    entry.key = BigEndian(bytes, at, 8);
    entry.move = static_cast<std::uint16_t>(BigEndian(bytes, at + 8, 2));
    entry.weight = static_cast<std::uint16_t>(BigEndian(bytes, at + 10, 2));
    entry.learn = static_cast<std::uint32_t>(BigEndian(bytes, at + 12, 4));
    entries.push_back(entry);
  }
  return entries;
}

std::uint64_t PolyglotKey(const Board88& board, int side) {
  std::uint64_t key = 0;
  for (int row = 0; row < 8; ++row) {
    for (int file = 0; file < 8; ++file) {
      const int piece = board[BoardSquare(file, row)];
      if (piece == 0) continue;
      const int index = PolyglotPieceIndex(piece);
      // A white knight (index 3) on f3 (file 5, row 2) uses number 64 * 3 + 8 * 2 + 5 = 213.
      if (index >= 0) key ^= kPolyglotRandom[64 * index + 8 * row + file];
    }
  }
  const int rights = board[kCastlingIndex];
  if (rights & kWhiteKingSide) key ^= kPolyglotRandom[kCastlingBase + 0];
  if (rights & kWhiteQueenSide) key ^= kPolyglotRandom[kCastlingBase + 1];
  if (rights & kBlackKingSide) key ^= kPolyglotRandom[kCastlingBase + 2];
  if (rights & kBlackQueenSide) key ^= kPolyglotRandom[kCastlingBase + 3];

  const int stepped = board[kDoubleStepIndex];
  if (OnBoard(stepped)) {
    const int pawn = side | kPawn;
    const int file = FileOf(stepped);
    const bool left = file > 0 && board[stepped - 1] == pawn;
    const bool right = file < 7 && board[stepped + 1] == pawn;
    if (left || right) key ^= kPolyglotRandom[kEnPassantBase + file];
  }
  if (side == kWhite) key ^= kPolyglotRandom[kWhiteToMove];
  return key;
}

PolyglotMoveResult PolyglotMoveToRecord(const Board88& board, const MoveList& legal, int side,
                                        std::uint16_t move, MoveRecord& out) {
  // Three bits for each part, lowest first: e2e4 is 4 + (3 << 3) + (4 << 6) + (1 << 9) = 796.
  const int toFile = move & 7;
  const int toRow = (move >> 3) & 7;
  const int fromFile = (move >> 6) & 7;
  const int fromRow = (move >> 9) & 7;
  const int promotion = (move >> 12) & 7;  // 1 knight, 2 bishop, 3 rook, 4 queen
  if (promotion > 4) return PolyglotMoveResult::kNotLegal;

  const int from = BoardSquare(fromFile, fromRow);
  int to = BoardSquare(toFile, toRow);
  // Castling is written as the king taking its own rook on its home square.
  const int homeRow = side == kWhite ? 0 : 7;
  // No legal move captures an own piece, so this pattern can only mean castling: e1h1 becomes e1g1
  // and e1a1 becomes e1c1.
  if (board[from] == (side | kKing) && fromFile == 4 && fromRow == homeRow && toRow == homeRow &&
      board[to] == (side | kRook)) {
    if (toFile == 7) to = BoardSquare(6, homeRow);
    if (toFile == 0) to = BoardSquare(2, homeRow);
  }

  // The two codings run in opposite directions: queen 4 becomes 1, knight 1 becomes 4.
  const int wantedKind = promotion == 0 ? 0 : 5 - promotion;  // our kinds: 1 queen .. 4 knight
  for (const MoveRecord& candidate : legal) {
    if (candidate.from != from || candidate.to != to) continue;
    const int kind = (candidate.flags & kMovePromotion) ? candidate.flags & kPromotionKindMask : 0;
    if (kind != wantedKind) continue;
    // Tested only after a legal move has matched, so an illegal under-promotion still yields
    // kNotLegal. out is written for kFound alone.
    if (kind != 0 && kind != kQueen) return PolyglotMoveResult::kUnderPromotion;
    out = candidate;
    return PolyglotMoveResult::kFound;
  }
  return PolyglotMoveResult::kNotLegal;
}

}  // namespace qv::books
