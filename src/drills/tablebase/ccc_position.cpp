#include "drills/tablebase/ccc_position.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "chess/board.h"
#include "chess/fen.h"
#include "drills/tablebase/tablebase_guard.h"

namespace qv::tb {

namespace {

// Diagonals, orthogonals, then knight steps; the generator walks them in
// this order, so it decides the order of the moves.
constexpr int kSteps[16] = {11, -11, 9, -9, 10, -10, 1, -1, 21, -21, 19, -19, 12, -12, 8, -8};
constexpr int kKnightFirst = 8;
constexpr std::size_t kMessageBytes = 256;
constexpr char kFromCcc[] = " (from CCC)";

using Board = std::array<std::uint8_t, kCccCells>;
using List = std::array<std::uint8_t, kCccListBytes>;

bool IsColour(std::uint8_t code, std::uint8_t colour) {
  return code != kCccEmpty && (code & 0x11) == colour;
}

// The colour-dependent parts of the generator, so that one routine serves
// both sides in the order each side's moves are listed.
struct SideRules {
  std::uint8_t own;
  std::uint8_t enemy;
  int forward;
  int captureA;  // first pawn capture, tested against move bit 1
  int captureB;  // second pawn capture, tested against move bit 2
  int promotionRank;
  int doubleStepRank;  // the rank a double step starts from
  int epFromA;         // the en-passant pawns, relative to the target
  int epFromB;
  int checkerFromA;  // pawns capturing a single checker, relative to it
  int checkerFromB;
  int pawnAttackA;  // enemy pawns that give check, relative to the king
  int pawnAttackB;
  int homeRank;  // castling
  const char* evasionName;
};

constexpr SideRules kWhiteRules{kCccWhite, kCccBlack, 10, 11, 9, 6, 1,         -11,
                                -9,        -11,       -9, 11, 9, 0, "PawnChkW"};
constexpr SideRules kBlackRules{kCccBlack, kCccWhite, -10, -11, -9, 1, 6,         9,
                                11,        11,        9,   -11, -9, 7, "PawnChkZ"};

const SideRules& RulesFor(const CccPosition& p) {
  return p.whiteToMove ? kWhiteRules : kBlackRules;
}

int KingSquare(const CccPosition& p, bool white, const char* who) {
  const int king = white ? p.white[0] : p.black[0];
  if (!CccIsSquare(king) ||
      p.board[CccCell(king)] != CccPiece(white ? kCccWhite : kCccBlack, kCccKing))
    CccError("%s: no %s king", who, white ? "white" : "black");
  return king;
}

// The checks on the king on square `king` of the side with these rules.
int ChecksOn(const Board& board, int king, const SideRules& rules) {
  const int k = CccCell(king);
  const std::uint8_t enemy = rules.enemy;
  int found = 0;
  int step = 0;
  auto record = [&](int s) {
    ++found;
    step = s;
  };
  if (board[k + rules.pawnAttackA] == CccPiece(enemy, kCccPawn)) record(rules.pawnAttackA);
  if (board[k + rules.pawnAttackB] == CccPiece(enemy, kCccPawn)) record(rules.pawnAttackB);
  for (int i = kKnightFirst; i < 16; ++i)
    if (board[k + kSteps[i]] == CccPiece(enemy, kCccKnight)) record(kSteps[i]);
  for (int i = 0; i < 8; ++i) {
    const int d = kSteps[i];
    int c = k + d;
    if (board[c] == CccPiece(enemy, kCccKing)) {
      record(d);
      continue;
    }
    while (board[c] == kCccEmpty)
      c += d;
    const std::uint8_t code = board[c];
    if (code == CccPiece(enemy, kCccQueen) ||
        code == CccPiece(enemy, i < 4 ? kCccBishop : kCccRook))
      record(d);
  }
  if (found == 0) return 0;
  return found == 1 ? step : 2;
}

// Walks a piece list: the king (when there is one), then the other entries
// up to the closing 0. Every entry must be a square holding a piece of the
// list's colour; anything else means the position was not made by this module.
template <typename Visit>
void ForEachPiece(const CccPosition& p, const List& list, std::uint8_t colour, bool withKing,
                  Visit&& visit) {
  for (int i = withKing ? 0 : 1; i < kCccListBytes; ++i) {
    const int square = list[static_cast<std::size_t>(i)];
    if (square == 0) {
      if (i == 0) continue;
      break;
    }
    if (i > kCccMaxOtherPieces || !CccIsSquare(square) ||
        !IsColour(p.board[CccCell(square)], colour))
      CccError("CccGenerateMoves: piece list does not match the board at %s",
               CccSquareName(square).c_str());
    visit(square, p.board[CccCell(square)]);
  }
}

// The chess model's position for a rules-core position: the same pieces,
// side, castling rights and en-passant pawn.
Board88 ModelBoardOf(const CccPosition& p) {
  // Rules-core kinds (pawn .. king) as the model's.
  constexpr int kModelKinds[6] = {kPawn, kKnight, kBishop, kRook, kQueen, kKing};
  Board88 board;
  ClearBoard(board);
  for (int s = 0; s < 80; ++s) {
    const std::uint8_t code = p.board[CccCell(s)];
    if (!CccIsSquare(s) || !CccHoldsPiece(code)) continue;
    const int colour = (code & kCccWhite) != 0 ? kWhite : kBlack;
    board[SquareOf(7 - CccRankOf(s), CccFileOf(s))] =
        static_cast<std::uint8_t>(colour | kModelKinds[CccKindOf(code)]);
  }
  UpdateKingSquares(board);
  std::uint8_t rights = 0;
  if (p.castling[kCccWhiteQueenSide]) rights |= kWhiteQueenSide;
  if (p.castling[kCccWhiteKingSide]) rights |= kWhiteKingSide;
  if (p.castling[kCccBlackQueenSide]) rights |= kBlackQueenSide;
  if (p.castling[kCccBlackKingSide]) rights |= kBlackKingSide;
  board[kCastlingIndex] = rights;
  board[kDoubleStepIndex] = kNoSquare;
  if (p.epSquare != 0) {
    // The model keeps the pawn that stepped two squares, behind the square passed.
    const int pawn = p.epSquare + (p.whiteToMove ? -10 : 10);
    board[kDoubleStepIndex] =
        static_cast<std::uint8_t>(SquareOf(7 - CccRankOf(pawn), CccFileOf(pawn)));
  }
  return board;
}

// A legal move of the model as a rules-core move word.
CccMove CccMoveOf(const MoveRecord& move) {
  auto square = [](int model) { return CccSquare(7 - RowOf(model), FileOf(model)); };
  CccMove flags = 0;
  if ((move.flags & kMovePromotion) != 0) {
    // The model's promotion kinds 1 queen .. 4 knight.
    constexpr CccMove kKinds[5] = {0, kCccQueen, kCccRook, kCccBishop, kCccKnight};
    flags |= kKinds[move.flags & kPromotionKindMask] << 8;
  }
  if ((move.flags & kMoveEnPassant) != 0) flags |= kCccEnPassant;
  if ((move.flags & (kMoveKingCastle | kMoveQueenCastle)) != 0) flags |= kCccCastling;
  return CccMoveWord(square(move.from), square(move.to), flags);
}

// Lists the legal moves in the rules core's own order. Which moves are legal
// is the chess model's to say; the order is this core's, and the search and
// the tables rely on it (the first of equal root moves is the one played): en
// passant first, then out of check castling (queen side first), the pawns and
// the other pieces in piece-list order, in check the pawns' blocks along the
// walk from the king to the checker and its captures, then the pieces; the
// king's steps last. Each piece's candidates follow the step table.
class Generator {
 public:
  Generator(const CccPosition& p, CccMoveList& moves)
      : p_(p), rules_(RulesFor(p)), moves_(moves), board_(p.board) {}

  int Run() {
    const bool white = p_.whiteToMove != 0;
    king_ = KingSquare(p_, white, "CccGenerateMoves");
    // Walking both lists checks them against the board before anything else.
    ForEachPiece(p_, EnemyList(), rules_.enemy, true, [](int, std::uint8_t) {});
    ForEachPiece(p_, OwnList(), rules_.own, true, [](int, std::uint8_t) {});
    Board88 model = ModelBoardOf(p_);
    MoveList list;
    GenerateLegalMovesUnmarked(model, list, white ? kWhite : kBlack);
    legal_.clear();
    for (const MoveRecord& move : list)
      legal_.push_back(CccMoveOf(move));
    EnPassant();
    const int check = ChecksOn(board_, king_, rules_);
    if (check == 0) {
      Castling();
      Pawns();
      Pieces();
    } else if (check != 2) {
      Evasions(check);
      Pieces();
    }
    KingMoves();
    if (count_ != static_cast<int>(legal_.size()))
      CccError("CccGenerateMoves: %d of %d legal moves listed", count_,
               static_cast<int>(legal_.size()));
    moves_[static_cast<std::size_t>(count_)] = 0;
    return count_;
  }

 private:
  const List& OwnList() const { return p_.whiteToMove ? p_.white : p_.black; }
  const List& EnemyList() const { return p_.whiteToMove ? p_.black : p_.white; }

  // Lists the move when the model has it among the legal ones.
  void Add(int from, int to, CccMove flags = 0) {
    const CccMove move = CccMoveWord(from, to, flags);
    if (std::find(legal_.begin(), legal_.end(), move) == legal_.end()) return;
    if (count_ >= kCccMaxMoves) CccError("CccGenerateMoves: more than %d moves", kCccMaxMoves);
    moves_[static_cast<std::size_t>(count_++)] = move;
  }
  // A pawn move, as the four promotions (queen first) when it reaches the last rank.
  void AddPawnMove(int from, int to) {
    if (CccRankOf(to) == (rules_.forward > 0 ? 7 : 0)) {
      for (int kind = kCccQueen; kind >= kCccKnight; --kind)
        Add(from, to, static_cast<CccMove>(kind) << 8);
    } else {
      Add(from, to);
    }
  }
  bool Enemy(int cell) const {
    return IsColour(board_[static_cast<std::size_t>(cell)], rules_.enemy);
  }
  bool Empty(int cell) const { return board_[static_cast<std::size_t>(cell)] == kCccEmpty; }
  std::uint8_t At(int cell) const { return board_[static_cast<std::size_t>(cell)]; }

  void EnPassant() {
    const int t = p_.epSquare;
    if (t == 0 || !CccIsSquare(t)) return;
    for (int from : {t + rules_.epFromA, t + rules_.epFromB})
      if (CccIsSquare(from) && At(CccCell(from)) == CccPiece(rules_.own, kCccPawn))
        Add(from, t, kCccEnPassant);
  }

  void Castling() {
    const int base = rules_.homeRank * 10;
    if (king_ != base + 5) return;
    Add(base + 5, base + 3, kCccCastling);
    Add(base + 5, base + 7, kCccCastling);
  }

  void Pawns() {
    const int f = rules_.forward;
    ForEachPiece(p_, OwnList(), rules_.own, false, [&](int s, std::uint8_t code) {
      if (CccKindOf(code) != kCccPawn) return;
      if (Enemy(CccCell(s + rules_.captureA))) AddPawnMove(s, s + rules_.captureA);
      if (Enemy(CccCell(s + rules_.captureB))) AddPawnMove(s, s + rules_.captureB);
      if (Empty(CccCell(s + f))) {
        AddPawnMove(s, s + f);
        if (CccRankOf(s) == rules_.doubleStepRank && Empty(CccCell(s + 2 * f))) Add(s, s + 2 * f);
      }
    });
  }

  // Knights, bishops, rooks and queens, each along the step table.
  void Pieces() {
    ForEachPiece(p_, OwnList(), rules_.own, false, [&](int s, std::uint8_t code) {
      const int kind = CccKindOf(code);
      if (kind == kCccPawn || kind == kCccKing) return;
      const int c = CccCell(s);
      if (kind == kCccKnight) {
        for (int i = kKnightFirst; i < 16; ++i)
          if (Empty(c + kSteps[i]) || Enemy(c + kSteps[i])) Add(s, s + kSteps[i]);
        return;
      }
      auto ray = [&](int i) {
        int cell = c + kSteps[i];
        for (; Empty(cell); cell += kSteps[i])
          Add(s, cell - 20);
        if (Enemy(cell)) Add(s, cell - 20);
      };
      if (kind == kCccBishop || kind == kCccQueen)
        for (int i = 0; i < 4; ++i)
          ray(i);
      if (kind == kCccRook || kind == kCccQueen)
        for (int i = 4; i < 8; ++i)
          ray(i);
    });
  }

  // One checking piece: the pawns that step in between, cell by cell from
  // the king, then those that take the checker.
  void Evasions(int step) {
    const int f = rules_.forward;
    const std::uint8_t pawn = CccPiece(rules_.own, kCccPawn);
    auto pawnOn = [&](int square) { return CccIsSquare(square) && At(CccCell(square)) == pawn; };
    int s = king_ + step;
    for (; Empty(CccCell(s)); s += step) {
      if (pawnOn(s - f)) {
        AddPawnMove(s - f, s);
      } else if (Empty(CccCell(s - f)) && CccRankOf(s - 2 * f) == rules_.doubleStepRank &&
                 pawnOn(s - 2 * f)) {
        Add(s - 2 * f, s);
      }
    }
    if (!Enemy(CccCell(s))) CccError("%s: in check not Ok", rules_.evasionName);
    if (pawnOn(s + rules_.checkerFromA)) AddPawnMove(s + rules_.checkerFromA, s);
    if (pawnOn(s + rules_.checkerFromB)) AddPawnMove(s + rules_.checkerFromB, s);
  }

  void KingMoves() {
    const int k = CccCell(king_);
    for (int i = 0; i < 8; ++i) {
      const int c = k + kSteps[i];
      if (Empty(c) || Enemy(c)) Add(king_, c - 20);
    }
  }

  const CccPosition& p_;
  const SideRules& rules_;
  CccMoveList& moves_;
  const Board& board_;
  std::vector<CccMove> legal_;
  int king_ = 0;
  int count_ = 0;
};

void ClearPosition(CccPosition& p) {
  p = CccPosition{};
  for (int s = 0; s < 80; ++s)
    if (CccIsSquare(s)) p.board[CccCell(s)] = kCccEmpty;
  p.whiteToMove = 0;
}

int PieceKindFromLetter(char c) {
  switch (c) {
    case 'P':
    case 'p':
      return kCccPawn;
    case 'N':
    case 'n':
      return kCccKnight;
    case 'B':
    case 'b':
      return kCccBishop;
    case 'R':
    case 'r':
      return kCccRook;
    case 'Q':
    case 'q':
      return kCccQueen;
    case 'K':
    case 'k':
      return kCccKing;
    default:
      return -1;
  }
}

// The en-passant square stays only while it is empty, the pawn that passed
// over it stands behind it and a pawn of the side to move can take it; a
// square kept otherwise would let the generator remove a piece that is no
// such pawn.
bool EpSquareHolds(const CccPosition& p) {
  const int t = p.epSquare;
  const SideRules& rules = RulesFor(p);
  if (!CccIsSquare(t) || CccRankOf(t) != (p.whiteToMove ? 5 : 2)) return false;
  if (p.board[CccCell(t)] != kCccEmpty) return false;
  if (p.board[CccCell(t - rules.forward)] != CccPiece(rules.enemy, kCccPawn)) return false;
  const std::uint8_t pawn = CccPiece(rules.own, kCccPawn);
  return p.board[CccCell(t + rules.epFromA)] == pawn || p.board[CccCell(t + rules.epFromB)] == pawn;
}

bool CastlingPiecesHome(const CccPosition& p, int right) {
  const bool white = right < kCccBlackQueenSide;
  const std::uint8_t colour = white ? kCccWhite : kCccBlack;
  const int base = white ? 0 : 70;
  const int rookSquare = (right % 2 == 0) ? base + 1 : base + 8;
  return p.board[CccCell(base + 5)] == CccPiece(colour, kCccKing) &&
         p.board[CccCell(rookSquare)] == CccPiece(colour, kCccRook);
}

// Says what is wrong with a placement the chess model refused, in the terms
// of the tables' own messages: the first character that is no piece, digit or
// rank mark, or too many or too few squares counted with the marks left out;
// failing those, ranks of the wrong length.
[[noreturn]] void RefusePlacement(std::string_view field) {
  std::size_t squares = 0;
  for (const char c : field) {
    if (c == '/') continue;
    std::size_t count = 1;
    if (c >= '1' && c <= '8')
      count = static_cast<std::size_t>(c - '0');
    else if (PieceKindFromLetter(c) < 0)
      CccError("EpdSpos: bad character 0x%02X",
               static_cast<unsigned>(static_cast<unsigned char>(c)));
    if (squares + count > 64) CccError("EpdSpos: to many squares");
    squares += count;
  }
  if (squares < 64) CccError("EpdSpos: to few squares");
  CccError("EpdSpos: bad ranks");
}

}  // namespace

void CccError(const char* format, ...) {
  char text[kMessageBytes - sizeof(kFromCcc) + 1];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  throw TablebaseFailure(std::string(text) + kFromCcc);
}

bool CccFields::Next(std::string_view& field) {
  while (!rest_.empty() && rest_.front() == ' ')
    rest_.remove_prefix(1);
  if (rest_.empty()) return false;
  const std::size_t end = std::min(rest_.find(' '), rest_.size());
  field = rest_.substr(0, end);
  rest_.remove_prefix(end);
  return true;
}

void CccSetPosition(std::string_view text, CccPosition& position) {
  CccPosition p;
  ClearPosition(p);
  for (std::size_t i = 0; i < 64 && i < text.size(); ++i) {
    const int square = CccSquare(7 - static_cast<int>(i / 8), static_cast<int>(i % 8));
    const char c = text[i];
    if (c == 'E' || c == 'e' || c == '%') {
      p.epSquare = static_cast<std::uint8_t>(square);
      continue;
    }
    const int kind = PieceKindFromLetter(c);
    if (kind < 0) continue;
    const bool white = c >= 'A' && c <= 'Z';
    p.board[CccCell(square)] = CccPiece(white ? kCccWhite : kCccBlack, kind);
  }
  CccFillSqrx(p);
  for (std::size_t i = 64; i < text.size(); ++i) {
    switch (text[i]) {
      case 'W':
      case 'w':
        p.whiteToMove = 1;
        break;
      case 'L':
        p.castling[kCccWhiteQueenSide] = 1;
        break;
      case 'S':
        p.castling[kCccWhiteKingSide] = 1;
        break;
      case 'l':
        p.castling[kCccBlackQueenSide] = 1;
        break;
      case 's':
        p.castling[kCccBlackKingSide] = 1;
        break;
      default:
        break;
    }
  }
  if (p.epSquare != 0 && !EpSquareHolds(p)) p.epSquare = 0;
  for (int right = 0; right < 4; ++right)
    if (p.castling[static_cast<std::size_t>(right)] && !CastlingPiecesHome(p, right))
      p.castling[static_cast<std::size_t>(right)] = 0;
  position = p;
}

void CccInitialPosition(CccPosition& position) {
  CccSetPosition("rnbqkbnrpppppppp................................PPPPPPPPRNBQKBNRwLSls", position);
}

void CccFillSqrx(CccPosition& p) {
  p.white.fill(0);
  p.black.fill(0);
  int whiteCount = 1;
  int blackCount = 1;
  for (int s = 0; s < 80; ++s) {
    const std::uint8_t code = p.board[CccCell(s)];
    if (!CccIsSquare(s) || !CccHoldsPiece(code)) continue;
    const bool white = (code & kCccWhite) != 0;
    auto& list = white ? p.white : p.black;
    int& count = white ? whiteCount : blackCount;
    if (CccKindOf(code) == kCccKing) {
      // A second king would be left out of the list and never move.
      if (list[0] != 0) CccError("CccFillSqrx: two %skings", white ? "w" : "z");
      list[0] = static_cast<std::uint8_t>(s);
      continue;
    }
    if (count > kCccMaxOtherPieces) CccError("CccFillSqrx: too many %spieces", white ? "w" : "z");
    list[static_cast<std::size_t>(count++)] = static_cast<std::uint8_t>(s);
  }
}

void EpdSpos(CccFields& fields, CccPosition& position) {
  std::string_view field;
  if (!fields.Next(field)) CccError("EpdSpos: missing pos");
  // The chess model reads the placement; a position no game reaches (no
  // king, a pawn on its last rank) is still filled in and is the tables'
  // business, so only a placement it could not read is refused here.
  Board88 board;
  int unusedSide = kWhite;
  int unusedMoveNumber = 1;
  const int read = ParseFen(field, board, unusedSide, unusedMoveNumber);
  if (read != kFenOk && read != kFenNotAChessPosition) RefusePlacement(field);
  // The placement as the text form: a8 first, as FEN has it.
  std::string text(64, '.');
  for (int i = 0; i < 64; ++i) {
    const int piece = board.sq[SquareOf(i / 8, i % 8)];
    if (piece == 0 || KindOf(piece) > kPawn) continue;
    const char letter = "KQRBNP"[KindOf(piece)];
    text[static_cast<std::size_t>(i)] =
        ColourOf(piece) == kWhite
            ? letter
            : static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
  }

  if (!fields.Next(field)) CccError("EpdSpos: missing stm");
  const char side = field.front() == 'w' || field.front() == 'W' ? 'w' : 'b';

  if (!fields.Next(field)) CccError("EpdSpos: missing castle");
  std::string castles;
  if (field != "-") {
    for (const char c : field) {
      switch (c) {
        case 'K':
          castles += 'S';
          break;
        case 'Q':
          castles += 'L';
          break;
        case 'k':
          castles += 's';
          break;
        case 'q':
          castles += 'l';
          break;
        default:
          CccError("EpdSpos: bad castle");
      }
    }
  }

  if (!fields.Next(field)) CccError("EpdSpos: missing ep");
  if (field != "-") {
    if (field.size() != 2 || field[0] < 'a' || field[0] > 'h' ||
        (field[1] != '6' && field[1] != '3'))
      CccError("EpdSpos: bad ep");
    const std::size_t index = static_cast<std::size_t>(('8' - field[1]) * 8 + (field[0] - 'a'));
    // Marking an occupied square would take its piece off the board.
    if (text[index] != '.') CccError("EpdSpos: bad ep");
    text[index] = 'E';
  }
  text += side;
  text += castles;
  CccSetPosition(text, position);
}

void CccImportFen(std::string_view fen, CccPosition& position) {
  if (fen.size() > kCccMaxFenLength)
    CccError("CccImportFen: FEN longer than %zu characters", kCccMaxFenLength);
  CccFields fields(fen);
  EpdSpos(fields, position);
}

int CccGenerateMoves(const CccPosition& position, CccMoveList& moves) {
  Generator generator(position, moves);
  return generator.Run();
}

int CccInCheck(const CccPosition& position) {
  const bool white = position.whiteToMove != 0;
  // A side without a king is in no check (a position made from a text may
  // lack one); only a king slot that does not match the board is an error.
  if ((white ? position.white[0] : position.black[0]) == 0) return 0;
  const int king = KingSquare(position, white, "CccInCheck");
  return ChecksOn(position.board, king, white ? kWhiteRules : kBlackRules);
}

void CheckMove(const CccPosition& p, CccMove move) {
  if (move == kCccNullMove) {
    if (CccInCheck(p) != 0) CccError("CheckMove: nullmove while in check");
    return;
  }
  const bool white = p.whiteToMove != 0;
  const int from = CccFrom(move);
  const int to = CccTo(move);
  const CccMove known = 0xFF0000FFu | kCccPromotionBits | kCccEnPassant | kCccCastling;
  if (!CccIsSquare(from) || !CccIsSquare(to) || (move & ~known) != 0)
    CccError("CheckMove: bad move %08X", move);
  const std::uint8_t mover = p.board[CccCell(from)];
  const std::uint8_t victim = p.board[CccCell(to)];
  if (!IsColour(mover, white ? kCccWhite : kCccBlack))
    CccError("%s", white ? "CheckMove: not white piece" : "CheckMove: not zwart piece");
  if (victim != kCccEmpty && !IsColour(victim, white ? kCccBlack : kCccWhite))
    CccError("%s", white ? "CheckMove: not zwart victim" : "CheckMove: not white victim");
  if (victim == CccPiece(white ? kCccBlack : kCccWhite, kCccKing))
    CccError("%s", white ? "CheckMove: victim is ZK" : "CheckMove: victim is WK");
  // The special moves change more than the two squares: they must be what
  // they claim, or the position would lose or invent pieces.
  const SideRules& rules = RulesFor(p);
  const int kind = CccKindOf(mover);
  const int promotion = CccPromotionKind(move);
  const bool onLastRank = CccRankOf(to) == (white ? 7 : 0);
  bool sound = promotion <= kCccQueen && (promotion == 0 || (kind == kCccPawn && onLastRank));
  if (move & kCccEnPassant)
    sound = sound && kind == kCccPawn && to == p.epSquare && victim == kCccEmpty &&
            p.board[CccCell(to - rules.forward)] == CccPiece(rules.enemy, kCccPawn);
  if (move & kCccCastling) {
    const int base = rules.homeRank * 10;
    const int rookFrom = to == base + 3 ? base + 1 : base + 8;
    sound = sound && kind == kCccKing && from == base + 5 && (to == base + 3 || to == base + 7) &&
            victim == kCccEmpty && p.board[CccCell(rookFrom)] == CccPiece(rules.own, kCccRook) &&
            p.board[CccCell((from + to) / 2)] == kCccEmpty;
  }
  if (!sound) CccError("CheckMove: bad move %08X", move);
}

void CccMakeMove(CccPosition& position, CccMove move) {
  CccMakeMove(position, move, position);
}

void CccMakeMove(const CccPosition& position, CccMove move, CccPosition& result) {
  CheckMove(position, move);
  if (&result != &position) result = position;
  CccPosition& p = result;
  const bool white = p.whiteToMove != 0;
  const SideRules& rules = white ? kWhiteRules : kBlackRules;
  p.whiteToMove = white ? 0 : 1;
  p.epSquare = 0;
  if (move == kCccNullMove) return;

  const int from = CccFrom(move);
  const int to = CccTo(move);
  auto touches = [&](int square) { return from == square || to == square; };
  if (from == 5 || touches(1)) p.castling[kCccWhiteQueenSide] = 0;
  if (from == 5 || touches(8)) p.castling[kCccWhiteKingSide] = 0;
  if (from == 75 || touches(71)) p.castling[kCccBlackQueenSide] = 0;
  if (from == 75 || touches(78)) p.castling[kCccBlackKingSide] = 0;

  List& own = white ? p.white : p.black;
  List& enemy = white ? p.black : p.white;
  const std::uint8_t mover = p.board[CccCell(from)];
  const bool capture = p.board[CccCell(to)] != kCccEmpty;
  p.board[CccCell(to)] = mover;
  p.board[CccCell(from)] = kCccEmpty;
  SqrMov(own, from, to);
  if (capture) SqrSub(enemy, to);

  const std::uint8_t enemyPawn = CccPiece(rules.enemy, kCccPawn);
  if (CccKindOf(mover) == kCccPawn && (to - from == 20 || from - to == 20) &&
      (p.board[CccCell(to - 1)] == enemyPawn || p.board[CccCell(to + 1)] == enemyPawn))
    p.epSquare = static_cast<std::uint8_t>((from + to) / 2);
  if (const int kind = CccPromotionKind(move); kind != 0)
    p.board[CccCell(to)] = static_cast<std::uint8_t>(mover + 2 * kind);
  if (move & kCccEnPassant) {
    const int taken = to - rules.forward;
    p.board[CccCell(taken)] = kCccEmpty;
    SqrSub(enemy, taken);
  }
  if (move & kCccCastling) {
    const int base = rules.homeRank * 10;
    const int rookFrom = to == base + 3 ? base + 1 : base + 8;
    const int rookTo = to == base + 3 ? base + 4 : base + 6;
    p.board[CccCell(rookTo)] = p.board[CccCell(rookFrom)];
    p.board[CccCell(rookFrom)] = kCccEmpty;
    SqrMov(own, rookFrom, rookTo);
  }
}

void SqrMov(List& list, int oldSquare, int newSquare) {
  for (std::uint8_t& entry : list) {
    if (entry != 0 && entry == oldSquare) {
      entry = static_cast<std::uint8_t>(newSquare);
      return;
    }
  }
  CccError("SqrMov: sold not found");
}

void SqrSub(List& list, int square) {
  // The king's slot is never emptied: a list without its king is no position.
  for (std::size_t i = 1; i < list.size() && list[i] != 0; ++i) {
    if (list[i] != square) continue;
    for (; i + 1 < list.size(); ++i)
      list[i] = list[i + 1];
    list[list.size() - 1] = 0;
    return;
  }
  CccError("SqrSub: sold not found");
}

std::string CccSquareName(int square) {
  if (square == 0) return "..";
  if (!CccIsSquare(square)) return "xy";
  return {static_cast<char>('a' + CccFileOf(square)), static_cast<char>('1' + CccRankOf(square))};
}

std::string CccMoveText(CccMove move) {
  std::string text = CccSquareName(CccFrom(move)) + CccSquareName(CccTo(move));
  if (const int kind = CccPromotionKind(move); kind != 0) text += " nbrqkxx"[kind];
  return text;
}

}  // namespace qv::tb
