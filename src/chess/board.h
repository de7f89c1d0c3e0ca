// The program-wide chess model: the 0x88 position, the move record, move
// lists, generation in the program's fixed order, legality marking, make and
// unmake, attack tests and the placement hash.
#pragma once

#include <cstdint>

namespace qv {

// Square = row * 16 + file; row 0 is rank 8, file 0 is the a-file.
// a8 = 0, h8 = 7, e8 = 4, a1 = 112, e1 = 116, h1 = 119.
constexpr int kSquareA8 = 0;
constexpr int kSquareE8 = 4;
constexpr int kSquareH8 = 7;
constexpr int kSquareA1 = 112;
constexpr int kSquareE1 = 116;
constexpr int kSquareH1 = 119;
constexpr int kPocketSquare = 220;  // a move target off the board: the pocket

constexpr bool OnBoard(int square) {
  return square >= 0 && square < 128 && (square & 0x88) == 0;
}
constexpr int SquareOf(int row, int file) {
  return row * 16 + file;
}
constexpr int RowOf(int square) {
  return square >> 4;
}
constexpr int FileOf(int square) {
  return square & 7;
}

// Colours and sides share one coding: 16 White, 32 Black; the other side is side ^ 0x30.
constexpr int kWhite = 0x10;
constexpr int kBlack = 0x20;
constexpr int kColourMask = 0x30;
constexpr int OtherSide(int side) {
  return side ^ 0x30;
}

// Piece kinds; a piece byte is colour | kind, an empty square is 0.
enum PieceKind : std::uint8_t {
  kKing = 0,
  kQueen = 1,
  kRook = 2,
  kBishop = 3,
  kKnight = 4,
  kPawn = 5
};
constexpr int KindOf(int piece) {
  return piece & 0x0F;
}
constexpr int ColourOf(int piece) {
  return piece & kColourMask;
}

// Off-board bytes of Board88.
constexpr int kWhiteKingIndex = 8;
constexpr int kBlackKingIndex = 9;
constexpr int kDoubleStepIndex = 10;  // square of the pawn that just stepped two squares
constexpr int kCastlingIndex = 11;
constexpr std::uint8_t kNoSquare = 255;

// Castling-rights bits of byte 11.
constexpr std::uint8_t kWhiteKingSide = 1;
constexpr std::uint8_t kWhiteQueenSide = 2;
constexpr std::uint8_t kBlackKingSide = 4;
constexpr std::uint8_t kBlackQueenSide = 8;

struct Board88 {
  std::uint8_t sq[128] = {};

  std::uint8_t& operator[](int index) { return sq[index]; }
  std::uint8_t operator[](int index) const { return sq[index]; }
  bool operator==(const Board88&) const = default;
};

// MoveRecord.flags
constexpr std::uint16_t kPromotionKindMask = 0x0007;  // 1 Q, 2 R, 3 B, 4 N with kMovePromotion
constexpr std::uint16_t kMoveEnPassant = 0x0008;
constexpr std::uint16_t kMoveQueenCastle = 0x0010;
constexpr std::uint16_t kMoveKingCastle = 0x0020;
constexpr std::uint16_t kMovePromotion = 0x0040;
constexpr std::uint16_t kMoveCheck = 0x0080;
constexpr std::uint16_t kMoveCapture = 0x0100;
constexpr std::uint16_t kMoveIllegal = 0x0200;
constexpr std::uint16_t kMoveMate = 0x0400;
constexpr std::uint16_t kMoveNotFound = 0xFFFF;

// Comment sets of a move.
enum CommentSet : int {
  kCommentPlayer = 0,
  kCommentAnnotation = 1,
  kCommentAnalysis = 2,
  kCommentHidden = 3,
  kCommentOpening = 4,
  kCommentSetCount = 5
};

// One move. Plain data: the comments are ids into the comment store of the
// record's holder (the move tree), 0 = none, so records copy freely.
struct MoveRecord {
  std::uint8_t from = 0;
  std::uint8_t to = 0;  // from == to: null or drop move; kPocketSquare: into the pocket
  std::uint32_t comment[kCommentSetCount] = {};
  char text[20] = {};             // cached notation text, at most 19 characters
  std::uint32_t time = 0;         // milliseconds the mover spent
  std::int32_t positionHash = 0;  // PositionHash of the placement after the move
  std::uint16_t flags = 0;
  std::uint8_t undoCastling = 0;
  std::uint8_t undoEnPassant = 0;
  std::uint8_t capturedSquare = 0;
  std::uint8_t capturedPiece = 0;
  std::int32_t tag = -1;
};

// A list of moves in generation order. Legal positions have up to 218 moves.
struct MoveList {
  static constexpr int kCapacity = 256;
  MoveRecord moves[kCapacity];
  std::uint16_t count = 0;

  MoveRecord& operator[](int i) { return moves[i]; }
  const MoveRecord& operator[](int i) const { return moves[i]; }
  MoveRecord* begin() { return moves; }
  MoveRecord* end() { return moves + count; }
  const MoveRecord* begin() const { return moves; }
  const MoveRecord* end() const { return moves + count; }
};

void ClearBoard(Board88& board);
void SetInitialPosition(Board88& board);
void CastlingRightsFromPlacement(Board88& board);
void UpdateKingSquares(Board88& board);

// Appends from/to/flags; nothing when the list is full.
void AppendMove(MoveList& list, int from, int to, std::uint16_t flags);
bool MovesEqual(const MoveRecord& a, const MoveRecord& b);
// Index of the first equal move, or a value >= list.count.
std::uint16_t FindMove(const MoveRecord& move, const MoveList& list);

// Pseudo-legal moves of the side into list (list.count set); with mark, also
// MarkLegality. legalCount gets the number of legal moves when marked.
void GenerateMoves(Board88& board, MoveList& list, std::uint16_t& legalCount, int side, bool mark);
// The main legal-move call: generate, mark, drop the illegal ones (order kept).
void GenerateLegalMoves(Board88& board, MoveList& list, int side);
void MarkLegality(Board88& board, MoveList& list, std::uint16_t& legalCount, int side);
// The same legal moves in the same order, with the generator's flags only: no
// check or mate marks and no undo data. For callers that look only at the
// squares, such as matching a move text, at a fraction of the cost.
void GenerateLegalMovesUnmarked(Board88& board, MoveList& list, int side);
// The pseudo-legal moves of the side's piece on from, as GenerateMoves lists
// them (castling too for the king of byte 8/9); none for another square.
void GeneratePieceMoves(const Board88& board, MoveList& list, int from, int side);
// Whether the side has any legal move (mate and stalemate tests); the board is
// left as it was.
bool HasAnyLegalMove(Board88& board, int side);

void MakeMove(MoveRecord& move, Board88& board);
void UnmakeMove(const MoveRecord& move, Board88& board);
void UpdateCastlingRights(Board88& board, int from, int to);

// Counts attackers of the colour on the square, up to max; lastSquare gets the
// square of the last one counted, 255 when none.
int FindAttackers(const Board88& board, int square, int colour, int max, std::uint8_t& lastSquare);
bool IsSquareAttacked(const Board88& board, int square, int colour);
int CountAttackers(const Board88& board, int square, int colour);
bool IsInCheck(const Board88& board, int side);
// IsInCheck after a plain move (no castling, en passant or promotion) from
// from to to, already made on after, for a side that was not in check
// before it: only the moved piece and the lines through its two squares are
// looked at.
bool PlainMoveGivesCheck(const Board88& after, int from, int to, int side);
int CountCheckingPieces(const Board88& board, int side);

std::int32_t PositionHash(const Board88& board);

// Fast legality of generated moves: what the side's king faces in one
// position (checking pieces, pinned pieces), so that most pseudo-legal moves
// are judged without making them. IsMoveLegal gives exactly the answer of
// MakeMove + !IsInCheck + UnmakeMove and leaves the board as it was.
struct LegalityProbe {
  int side = kWhite;
  int king = -1;         // the king square of byte 8/9, -1 when none
  int checkers = 0;      // enemy pieces attacking the king (nearest on each line)
  int checkSquare = -1;  // square of the checking piece when there is one
  int checkDir = 0;      // ray step from the king to a distant sliding checker, else 0
  int pinCount = 0;      // own pieces held on a line to the king by an enemy slider
  std::uint8_t pinSquare[8] = {};
  std::int8_t pinDir[8] = {};
};
void PrepareLegalityProbe(const Board88& board, int side, LegalityProbe& probe);
bool IsMoveLegal(Board88& board, const MoveRecord& move, const LegalityProbe& probe);

// Validates and completes a move sequence played from the board by side and
// then alternately; the first move not found gets flags 0xFFFF and ends the
// walk. The board is not changed.
void CompleteMoveFlags(const Board88& board, int side, MoveRecord* moves, int count);
bool PositionsEqual(const Board88& a, const Board88& b, int side);
// 0 while legal moves exist, else 2 (mate) or 3 (stalemate).
int GameEndState(const Board88& board, int legalCount, int side);

}  // namespace qv
