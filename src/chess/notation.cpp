/*
 * Writes chess moves as text in six styles, and handles the diagram-font, figurine, brace-command
 * and piece-letter texts that go with them. Coordinate, long algebraic and numeric moves are
 * written straight from the record. Short algebraic and descriptive moves go through
 * MoveTextDisambiguated, which raises a detail level until no rival move reads the same; short
 * algebraic gathers just the rivals that can clash, descriptive takes the whole legal list.
 * MoveSequenceText plays a line move by move, so each text is made in the position it belongs to.
 * Scratch lists and the idle callback are per thread, while the import texts hang on one atomic
 * flag that SetImportDefaults must set first.
 */
#include "chess/notation.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <vector>

#include "chess/language.h"
#include "platform/text_encoding.h"

namespace qv {
namespace {

// Indexed by style number through StyleOptionsOf, so the rows must stay in the order of the style
// constants.
constexpr StyleOptions kStyleTable[kStyleCount] = {
    {0, 1, 1, 2, 1, 1, 2, 1},  // algebraic
    {1, 1, 3, 2, 1, 2, 3, 1},  // descriptive
    {0, 1, 1, 2, 1, 1, 2, 1},  // figurine
    {1, 1, 1, 2, 1, 1, 2, 0},  // coordinate
    {1, 1, 1, 2, 1, 1, 2, 1},  // long algebraic
    {0, 0, 0, 0, 0, 0, 0, 0},  // numeric
};

// Descriptive detail levels: (piece descriptor, square mode) for a
// non-capture, (mover descriptor, captured descriptor) for a capture.
struct LevelPair {
  std::uint8_t first;
  std::uint8_t second;
};
// Level n is entry n - 1, and the first level without a clash wins, so the order decides which
// form readers see. With English letters and the hyphen on, a White knight going from g1 to f3
// reads N-B3 at level 1 and N-KB3 at level 2.
constexpr LevelPair kQuietLevels[] = {{1, 1}, {1, 2}, {2, 1}, {2, 2}, {3, 1}, {3, 2},
                                      {4, 1}, {4, 2}, {5, 1}, {5, 2}, {6, 1}, {6, 2},
                                      {7, 1}, {7, 2}, {8, 1}, {8, 2}};
// The same scheme for captures. The order alternates between sharpening the mover and the captured
// piece: level 2 names the mover's wing, while level 4 returns to a plain mover and adds the rank
// of the captured piece.
constexpr LevelPair kCaptureLevels[] = {
    {1, 1}, {2, 1}, {3, 1}, {1, 3}, {2, 3}, {3, 3}, {4, 1}, {1, 4}, {2, 4}, {4, 3}, {3, 4}, {4, 4},
    {5, 1}, {1, 5}, {2, 5}, {5, 3}, {3, 5}, {5, 4}, {4, 5}, {5, 5}, {6, 1}, {6, 3}, {6, 4}, {6, 5},
    {7, 1}, {1, 7}, {2, 7}, {7, 3}, {3, 7}, {7, 4}, {4, 7}, {7, 5}, {5, 7}, {6, 7}, {7, 7}, {8, 1},
    {1, 8}, {2, 8}, {8, 3}, {3, 8}, {8, 4}, {4, 8}, {8, 5}, {5, 8}, {6, 8}, {8, 7}, {7, 8}, {8, 8}};
// Taken from the arrays, so a new entry extends the range by itself. A level past the count gives
// an empty text, which is what ends the search for a unique one.
constexpr int kQuietLevelCount = static_cast<int>(std::size(kQuietLevels));
constexpr int kCaptureLevelCount = static_cast<int>(std::size(kCaptureLevels));

// The piece that starts on each file, a..h.
constexpr int kHomeKind[8] = {kRook, kKnight, kBishop, kQueen, kKing, kBishop, kKnight, kRook};

// Changes a..z and nothing else, whatever the locale, so digits, slashes and bytes above 127 pass
// through unchanged.
char ToUpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
char ToLowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Read anew on each call, so a change of language shows in the next text. The kind is used as an
// index as it is: callers bring it into the range of the six piece kinds first.
char Letter(int kind) {
  return CurrentPieceLetters()[kind];
}

// A figurine is a single font byte here, not UTF-8; FigurineTextUtf8 turns such bytes into Unicode
// chess symbols.
char PieceChar(int kind, bool figurine) {
  return figurine ? static_cast<char>(kFigurineCodes[kind]) : Letter(kind);
}

char FileChar(int square) {
  return static_cast<char>('a' + FileOf(square));
}
// Row 0 is the eighth rank, so the digit counts down: row 6 gives '2'.
char RankChar(int square) {
  return static_cast<char>('8' - RowOf(square));
}

bool IsCapture(const MoveRecord& move) {
  return (move.flags & kMoveCapture) != 0;
}
bool IsCastling(const MoveRecord& move) {
  return (move.flags & (kMoveKingCastle | kMoveQueenCastle)) != 0;
}

// Castling written as such; empty when the options write it as the king's move.
std::string CastlingText(const MoveRecord& move, const StyleOptions& options) {
  if (options.castlingMark == 0 || !IsCastling(move)) return {};
  // Mark 2 selects zeros; the other non-zero marks give capital O.
  const bool zero = options.castlingMark == 2;
  if (move.flags & kMoveQueenCastle) return zero ? "0-0-0" : "O-O-O";
  return zero ? "0-0" : "O-O";
}

// Mark 0 writes nothing, mark 2 writes '=' and the piece, and other values write the piece alone.
// MoveTextDisambiguated relies on mark 1 to keep promotions to different pieces apart.
void AppendPromotion(std::string& out, const MoveRecord& move, const StyleOptions& options,
                     bool figurine) {
  if ((move.flags & kMovePromotion) == 0) return;
  if (options.promotionMark == 2) out += '=';
  if (options.promotionMark == 0) return;
  int kind = move.flags & kPromotionKindMask;
  // A promotion flag without a usable piece kind reads as a queen, which also keeps the index into
  // the letters valid.
  if (kind < kQueen || kind > kKnight) kind = kQueen;
  char c = PieceChar(kind, figurine);
  // Font codes have no upper or lower case, so the case option applies to letters only.
  if (!figurine) c = options.upperPromotion ? ToUpperAscii(c) : ToLowerAscii(c);
  out += c;
}

void AppendEnPassant(std::string& out, const MoveRecord& move, const StyleOptions& options) {
  if ((move.flags & kMoveEnPassant) == 0) return;
  switch (options.enPassantMark) {
    case 1:
      out += "ep";
      break;
    case 2:
      out += "e.p.";
      break;
    case 3:
      out += "EP";
      break;
    case 4:
      out += "E.P.";
      break;
    default:
      break;
  }
}

void AppendCheckMark(std::string& out, int checkMark) {
  if (checkMark == 1) out += '+';
  if (checkMark == 2) out += "ch";
}

// Mate is tested first and hides the check mark, so a move carrying both flags gets one mark. With
// kMateAsCheck a mate is written like an ordinary check.
void AppendCheck(std::string& out, const MoveRecord& move, const StyleOptions& options) {
  if (move.flags & kMoveMate) {
    switch (options.mateMark) {
      case 1:
        out += "++";
        break;
      case 2:
        out += '#';
        break;
      case 3:
        out += " mate";
        break;
      case kMateAsCheck:
        AppendCheckMark(out, options.checkMark);
        break;
      default:
        break;
    }
  } else if (move.flags & kMoveCheck) {
    AppendCheckMark(out, options.checkMark);
  }
}

// The remainder keeps the kind below 6 so it can index the letter tables. A from square off the
// board counts as a pawn.
int MoverKind(const Board88& board, const MoveRecord& move) {
  return OnBoard(move.from) ? KindOf(board[move.from]) % 6 : kPawn;
}

// Anything that is not black, an off-board from square included, counts as white, so ranks can be
// counted from one side in every case.
int MoverColour(const Board88& board, const MoveRecord& move) {
  int colour = OnBoard(move.from) ? ColourOf(board[move.from]) : 0;
  return colour == kBlack ? kBlack : kWhite;
}

// Short algebraic (styles 0 and 2) at one detail level.
std::string AlgebraicText(const Board88& board, const MoveRecord& move, const StyleOptions& options,
                          int level, bool figurine) {
  // Levels for pieces are 1 bare, 2 with the file left, 3 with the rank left and 4 with the whole
  // square: Nd2, Nbd2, N1d2, Nb1d2. An empty result tells MoveTextDisambiguated that the level
  // does not exist.
  std::string out;
  const std::string castling = CastlingText(move, options);
  if (!castling.empty()) {
    // Castling has a single form, so further levels are empty.
    if (level != 1) return {};
    out = castling;
    AppendCheck(out, move, options);
    return out;
  }
  const bool capture = IsCapture(move);
  const int kind = MoverKind(board, move);
  const std::string to = SquareName(move.to);
  // Pawns have no letter and at most two levels: a push names its target square, and a capture
  // puts the file it leaves in front of it, as in exd5.
  if (kind == kPawn) {
    if (level == 1) {
      if (capture) {
        out += FileChar(move.from);
        if (options.captureMark) out += 'x';
      }
      out += to;
      AppendPromotion(out, move, options, figurine);
      AppendEnPassant(out, move, options);
    } else if (level == 2 && capture) {
      out += FileChar(move.from);
      if (options.captureMark) out += 'x';
      out += FileChar(move.to);
    } else {
      return {};
    }
  } else {
    out += PieceChar(kind, figurine);
    switch (level) {
      case 1:
        break;
      case 2:
        // A side has one king, so no fellow piece can clash with it. The empty text at level 2
        // ends the search and level 1 is kept.
        if (kind == kKing) return {};
        out += FileChar(move.from);
        break;
      case 3:
        if (kind == kKing) return {};
        out += RankChar(move.from);
        break;
      case 4:
        out += SquareName(move.from);
        break;
      default:
        return {};
    }
    if (capture && options.captureMark) out += 'x';
    out += to;
  }
  AppendCheck(out, move, options);
  return out;
}

// Rank of a square counted from the mover's side, as a digit.
char RelativeRank(int square, int moverColour) {
  // For row 6 White gets '2' and Black gets '7'. The mask keeps the row within 0..7, so the result
  // is a digit from 1 to 8.
  const int row = RowOf(square) & 7;
  return static_cast<char>(moverColour == kBlack ? '1' + row : '8' - row);
}

// On the d and e files the home piece is the queen or king itself, so its letter equals the wing
// letter and must not be written twice.
bool OnCentreFile(int square) {
  const int file = FileOf(square);
  return file == 3 || file == 4;
}

// Wing letter of a square in the current language: king's side e..h, queen's a..d.
char WingLetter(int square) {
  return Letter(FileOf(square) >= 4 ? kKing : kQueen);
}

}  // namespace

// Names a piece the descriptive way, with more detail for higher types. For a White pawn on f2 and
// English letters, types 1 to 8 give P, KP, P/2, BP, KBP, KP/2, BP/2 and KBP/2. On a centre file
// types 4 and 5 agree, since the file letter is left out there. A kind or type out of range gives
// an empty string.
std::string PieceDescriptor(int kind, int moverColour, int square, int type) {
  if (kind < kKing || kind > kPawn) return {};
  const char piece = Letter(kind);
  const char wing = WingLetter(square);
  const char file = Letter(kHomeKind[FileOf(square)]);
  const bool centre = OnCentreFile(square);
  std::string out;
  // Ranks count from moverColour even when the piece described is the captured one, so both halves
  // of a capture use the same side's numbering.
  auto rank = [&] {
    out += '/';
    out += RelativeRank(square, moverColour);
  };
  switch (type) {
    case 1:
      out += piece;
      break;
    case 2:
      out += wing;
      out += piece;
      break;
    case 3:
      out += piece;
      rank();
      break;
    case 4:
      out += centre ? wing : file;
      out += piece;
      break;
    case 5:
      out += wing;
      if (!centre) out += file;
      out += piece;
      break;
    case 6:
      out += wing;
      out += piece;
      rank();
      break;
    case 7:
      out += centre ? wing : file;
      out += piece;
      rank();
      break;
    case 8:
      out += wing;
      if (!centre) out += file;
      out += piece;
      rank();
      break;
    default:
      break;
  }
  for (char& c : out)
    c = ToUpperAscii(c);
  return out;
}

namespace {

// Descriptive text (style 1) at one detail level.
std::string DescriptiveText(const Board88& board, const MoveRecord& move,
                            const StyleOptions& options, int level) {
  // The level picks a pair from the quiet or the capture table. A capture names the taken piece
  // instead of the target square, which is why it needs many more levels to become unique.
  std::string out;
  const std::string castling = CastlingText(move, options);
  if (!castling.empty()) {
    if (level != 1) return {};
    out = castling;
    AppendCheck(out, move, options);
    return out;
  }
  const int kind = MoverKind(board, move);
  const int colour = MoverColour(board, move);
  if (!IsCapture(move)) {
    if (level < 1 || level > kQuietLevelCount) return {};
    const LevelPair pair = kQuietLevels[level - 1];
    out += PieceDescriptor(kind, colour, move.from, pair.first);
    if (options.hyphen) out += '-';
    out += DescriptiveSquare(move.to, colour, pair.second);
    AppendPromotion(out, move, options, false);
  } else {
    if (level < 1 || level > kCaptureLevelCount) return {};
    const LevelPair pair = kCaptureLevels[level - 1];
    // In an en passant capture the target square is empty, so the victim cannot be read from the
    // board and is set to a pawn.
    const int captured =
        (move.flags & kMoveEnPassant) || !OnBoard(move.to) ? kPawn : KindOf(board[move.to]) % 6;
    out += PieceDescriptor(kind, colour, move.from, pair.first);
    if (options.captureMark) out += 'x';
    out += PieceDescriptor(captured, colour, move.to, pair.second);
    AppendPromotion(out, move, options, false);
    AppendEnPassant(out, move, options);
  }
  AppendCheck(out, move, options);
  return out;
}

// Coordinate text (style 3), also the tail of long algebraic.
std::string CoordinateText(const MoveRecord& move, const StyleOptions& options) {
  std::string out = CastlingText(move, options);
  if (out.empty()) {
    out += SquareName(move.from);
    // A capture mark takes the hyphen's place; the hyphen also stands in for captures when the
    // capture mark is switched off.
    if (IsCapture(move) && options.captureMark)
      out += 'x';
    else if (options.hyphen)
      out += '-';
    out += SquareName(move.to);
    AppendEnPassant(out, move, options);
    AppendPromotion(out, move, options, false);
  }
  AppendCheck(out, move, options);
  return out;
}

std::string LongAlgebraicText(const Board88& board, const MoveRecord& move,
                              const StyleOptions& options) {
  std::string out;
  const int kind = MoverKind(board, move);
  // Pawns get no letter, and neither does castling, whose O-O from CoordinateText must not come
  // out with a king in front.
  if (kind != kPawn && !IsCastling(move)) out += ToUpperAscii(Letter(kind));
  return out + CoordinateText(move, options);
}

// Both squares are written as digits, file before rank, so e2 to e4 without a hyphen reads 5254.
std::string NumericText(const MoveRecord& move, const StyleOptions& options) {
  std::string out = CastlingText(move, options);
  if (out.empty()) {
    out += static_cast<char>('1' + FileOf(move.from));
    out += RankChar(move.from);
    if (IsCapture(move) && options.captureMark)
      out += 'x';
    else if (options.hyphen)
      out += '-';
    out += static_cast<char>('1' + FileOf(move.to));
    // The promotion piece's number takes the place of the target rank, which the pawn's arrival on
    // the last row already implies.
    if (move.flags & kMovePromotion) {
      int kind = move.flags & kPromotionKindMask;
      if (kind < kQueen || kind > kKnight) kind = kQueen;
      out += static_cast<char>('0' + kind);
    } else {
      out += RankChar(move.to);
    }
    AppendEnPassant(out, move, options);
  }
  AppendCheck(out, move, options);
  return out;
}

// The text of one move at a level, styles 0-5; empty past the last level.
std::string TextAtLevel(const Board88& board, const MoveRecord& move, int style,
                        const StyleOptions& options, int level) {
  switch (style) {
    case kStyleAlgebraic:
      return AlgebraicText(board, move, options, level, false);
    case kStyleFigurine:
      return AlgebraicText(board, move, options, level, true);
    case kStyleDescriptive:
      return DescriptiveText(board, move, options, level);
    default:
      break;
  }
  // The remaining styles name both squares and have one form each, so there is nothing to add at a
  // higher level.
  if (level != 1) return {};
  switch (style) {
    case kStyleCoordinate:
      return CoordinateText(move, options);
    case kStyleLongAlgebraic:
      return LongAlgebraicText(board, move, options);
    case kStyleNumeric:
      return NumericText(move, options);
    default:
      return {};
  }
}

// One list per thread, overwritten by the next call that fills it: a reference must not be kept
// across another MoveToTextEx call.
MoveList& ScratchList() {
  thread_local MoveList list;
  return list;
}

// Whether a piece of the kind on from could reach to on an empty board (a
// pawn: from its own or a neighbouring file): the pieces worth generating
// moves for when looking for rivals of a move to to.
bool MightReach(int kind, int from, int to) {
  // Deliberately generous: pieces in between are ignored and pawns are tested by file alone,
  // because GeneratePieceMoves decides afterwards. A wrong yes costs time, while a wrong no would
  // lose a rival and leave an ambiguous text.
  const int files = std::abs(FileOf(to) - FileOf(from));
  const int rows = std::abs(RowOf(to) - RowOf(from));
  switch (kind) {
    case kKnight:
      return (files == 1 && rows == 2) || (files == 2 && rows == 1);
    case kBishop:
      return files == rows;
    case kRook:
      return files == 0 || rows == 0;
    case kQueen:
      return files == rows || files == 0 || rows == 0;
    case kKing:
      return files <= 1 && rows <= 1;
    case kPawn:
      return files <= 1;
    default:
      return true;
  }
}

// Short algebraic (styles 0 and 2) without the side's whole move list: the
// move is looked up among its own piece's moves, and its text can clash only
// with moves to the same square by pieces of its kind (every level of such a
// text names the square, and a pawn's first level never clashes), so those,
// pinned ones left out, are all it is compared with. The move is made once:
// an attack test on the mover's king says whether it is legal, one on the
// enemy king whether it checks, and only a check asks for a legal reply. The
// answer is the one the whole list gives.
std::string AlgebraicMoveText(const Board88& board, const MoveRecord& move, int side, int style,
                              const StyleOptions& options, int& level) {
  thread_local MoveList pieceMoves;
  thread_local MoveList rivals;
  GeneratePieceMoves(board, pieceMoves, move.from, side);
  int found = -1;
  for (int i = 0; i < pieceMoves.count && found < 0; ++i) {
    if (MovesEqual(move, pieceMoves[i])) found = i;
  }
  // Not a move of the piece on that square: XX with level 0 marks a move that cannot be written,
  // as in MoveTextDisambiguated.
  if (found < 0) {
    level = 0;
    return "XX";
  }
  rivals.count = 0;
  // The move itself goes into slot 0, the index handed to MoveTextDisambiguated below. It is
  // copied out of pieceMoves because the search for rivals refills that list, and flags set
  // through this reference show up in the final text.
  MoveRecord& played = rivals.moves[rivals.count++];
  played = pieceMoves[found];
  // The move is made on copies, so the caller's board and the listed record keep their state from
  // before the move.
  Board88 after = board;
  MoveRecord made = played;
  MakeMove(made, after);
  // The mover's own king is attacked after the move, so the move is illegal.
  if (IsInCheck(after, side)) {
    level = 0;
    return "XX";
  }
  const int other = OtherSide(side);
  // Replies are looked for only after a check: having none without a check is stalemate, which
  // gets no mark.
  if (IsInCheck(after, other)) {
    played.flags |= kMoveCheck;
    if (!HasAnyLegalMove(after, other)) played.flags |= kMoveMate;
  }
  // The other moves of the same piece to the same square (promotions to
  // other pieces) and those of its fellows. Without a promotion a pawn's
  // text is its own at the first level (a push names its square, a capture
  // also the file it leaves, which no other pawn taking there shares), so
  // other pawns are not looked for.
  const std::uint8_t mover = board[move.from];
  const int kind = KindOf(mover);
  if (kind == kPawn && (played.flags & kMovePromotion) == 0)
    return MoveTextDisambiguated(board, MovesOf(rivals), 0, style, options, level);
  Board88 work = board;
  LegalityProbe probe;
  // The probe is prepared at the first candidate that reaches the target square, so a move without
  // rivals does not pay for it.
  bool probed = false;
  for (int row = 0; row < 8; ++row) {
    for (int from = row * 16; from < row * 16 + 8; ++from) {
      // Compares the whole piece code, so both colour and kind must match the mover's.
      if (work[from] != mover || !MightReach(kind, from, move.to)) continue;
      // The piece itself has another move there only as another promotion.
      if (from == move.from && (played.flags & kMovePromotion) == 0) continue;
      GeneratePieceMoves(work, pieceMoves, from, side);
      for (int i = 0; i < pieceMoves.count; ++i) {
        const MoveRecord& rival = pieceMoves[i];
        // Leaves out the move being written. Promotions of the same pawn to other pieces stay in
        // as rivals.
        if (rival.to != move.to || (from == move.from && MovesEqual(rival, move))) continue;
        if (!probed) {
          PrepareLegalityProbe(work, side, probe);
          probed = true;
        }
        if (rivals.count < MoveList::kCapacity && IsMoveLegal(work, rival, probe))
          rivals.moves[rivals.count++] = rival;
      }
    }
  }
  return MoveTextDisambiguated(board, MovesOf(rivals), 0, style, options, level);
}

// The importers' texts are fixed; until start-up sets them in force they
// read as empty. The book import's thread reads them beside the GUI thread.
std::atomic<bool> importTextsSet{false};

// The acquire load pairs with the release store in SetImportDefaults. Both possible results are
// static strings, so the returned reference stays valid.
const std::string& ImportTextInForce(const std::string& text) {
  static const std::string none;
  return importTextsSet.load(std::memory_order_acquire) ? text : none;
}

// Each thread has its own callback and data: setting them on one thread does not affect
// AnnotatorYield on another.
thread_local IdleCallback t_idleCallback = nullptr;
thread_local void* t_idleData = nullptr;

// Diagram-font codes: [colour 0 White / 1 Black][kind][shade 0 light / 1 dark].
constexpr unsigned char kDiagramCodes[2][6][2] = {
    {{176, 178}, {170, 172}, {164, 166}, {155, 157}, {149, 150}, {253, 255}},
    {{179, 180}, {173, 175}, {167, 168}, {158, 185}, {151, 152}, {159, 131}},
};
constexpr unsigned char kDiagramEmpty[2] = {143, 144};
// The old font edition differs only in the pawns.
constexpr unsigned char kOldPawnCodes[2][2] = {{145, 146}, {147, 148}};

// Current code for an old-edition code, 0 when the byte is not one.
unsigned char CurrentCodeForOld(unsigned char c) {
  // Empty squares and the pieces from king to knight have the same codes in both editions and map
  // to themselves. Only pawns change: 145 becomes 253. Current pawn codes are not old ones and
  // give 0.
  if (c == kDiagramEmpty[0] || c == kDiagramEmpty[1]) return c;
  for (int colour = 0; colour < 2; ++colour) {
    for (int shade = 0; shade < 2; ++shade) {
      if (c == kOldPawnCodes[colour][shade]) return kDiagramCodes[colour][kPawn][shade];
    }
    for (int kind = kKing; kind < kPawn; ++kind) {
      for (int shade = 0; shade < 2; ++shade) {
        if (c == kDiagramCodes[colour][kind][shade]) return c;
      }
    }
  }
  return 0;
}

}  // namespace

// A style out of range gets default options instead of reading past the table.
StyleOptions StyleOptionsOf(int style) {
  return style >= 0 && style < kStyleCount ? kStyleTable[style] : StyleOptions{};
}

// Writes the move at exactly the level asked for, without looking for clashes. A bad index or
// style, or a level the style does not have, gives an empty string.
std::string MoveTextNoCheck(const Board88& board, std::span<const MoveRecord> moves, int index,
                            int style, const StyleOptions& options, int level) {
  if (index < 0 || static_cast<std::size_t>(index) >= moves.size()) return {};
  if (style < 0 || style >= kStyleCount) return {};
  return TextAtLevel(board, moves[index], style, options, level);
}

// Raises the level until the text differs from that of every other move in the list not flagged
// illegal, and reports the level reached. With knights on b1 and f3 both able to go to d2, level 1
// gives Nd2 twice and level 2 gives Nbd2, so it stops at 2. A bad index gives XX and a bad style
// an empty text, both with level 0.
std::string MoveTextDisambiguated(const Board88& board, std::span<const MoveRecord> moves,
                                  int index, int style, const StyleOptions& options, int& level) {
  if (index < 0 || static_cast<std::size_t>(index) >= moves.size()) {
    level = 0;
    return "XX";
  }
  const MoveRecord& move = moves[index];
  if (style < 0 || style >= kStyleCount) {
    level = 0;
    return {};
  }
  if (style > kStyleFigurine) {
    level = 1;
    return TextAtLevel(board, move, style, options, 1);
  }
  // Texts are compared without check, mate and en passant marks, so two moves cannot pass as
  // different merely because one gives check. The promotion letter stays, since it tells real
  // alternatives apart.
  StyleOptions compare = options;
  compare.enPassantMark = 0;
  compare.promotionMark = 1;
  compare.checkMark = 0;
  compare.mateMark = 0;
  level = 1;
  for (;;) {
    const std::string text = TextAtLevel(board, move, style, compare, level);
    // No level is left: step back to the last one that has a text, even though it still clashes.
    if (text.empty()) {
      --level;
      break;
    }
    bool clash = false;
    for (std::size_t i = 0; i < moves.size() && !clash; ++i) {
      if (static_cast<int>(i) == index || (moves[i].flags & kMoveIllegal)) continue;
      clash = TextAtLevel(board, moves[i], style, compare, level) == text;
    }
    if (!clash) break;
    ++level;
  }
  // Written again with the caller's options, because the compared text lacks their marks.
  return TextAtLevel(board, move, style, options, level);
}

std::string MoveTextInList(const Board88& board, std::span<const MoveRecord> moves, int index,
                           int style, const StyleOptions& options) {
  int level = 0;
  return MoveTextDisambiguated(board, moves, index, style, options, level);
}

// Styles from coordinate to numeric are written without testing legality and report level 1. Short
// algebraic and descriptive text give XX and level 0 for a move that is not legal in the position.
std::string MoveToTextEx(const Board88& board, const MoveRecord& move, int side, int style,
                         int& level) {
  const StyleOptions options = StyleOptionsOf(style);
  if (style >= kStyleCoordinate && style < kStyleCount) {
    level = 1;
    return TextAtLevel(board, move, style, options, 1);
  }
  if (style == kStyleAlgebraic || style == kStyleFigurine)
    return AlgebraicMoveText(board, move, side, style, options, level);
  // Descriptive squares are named from the mover's side and by wing, so a
  // text can clash with moves to other squares: the whole list decides.
  Board88 work = board;
  MoveList& list = ScratchList();
  GenerateLegalMoves(work, list, side);
  // A miss yields an index at the end of the list, which MoveTextDisambiguated turns into XX.
  const int index = FindMove(move, list);
  return MoveTextDisambiguated(board, MovesOf(list), index, style, options, level);
}

std::string MoveToText(const Board88& board, const MoveRecord& move, int side, int style) {
  int level = 0;
  return MoveToTextEx(board, move, side, style, level);
}

// The side argument is the mover of moves[0], whereas plyOffset and startSide affect only the
// numbering. Moves before firstIndex are played but not written. The text ends after the first
// move that cannot be played, since the position beyond it is unknown.
std::string MoveSequenceText(const Board88& board, std::span<const MoveRecord> moves,
                             int firstIndex, int plyOffset, int side, int startSide, int style,
                             bool numbered, bool validate) {
  // A copy, because CompleteMoveFlags writes into the records.
  std::vector<MoveRecord> sequence(moves.begin(), moves.end());
  if (validate && !sequence.empty())
    CompleteMoveFlags(board, side, sequence.data(), static_cast<int>(sequence.size()));
  Board88 work = board;
  // Kept apart from ScratchList, which the MoveToText call below may refill while this list is
  // still needed to play the move.
  MoveList legal;
  std::string out;
  bool first = true;
  for (std::size_t i = 0; i < sequence.size(); ++i) {
    GenerateLegalMoves(work, legal, side);
    const int found =
        sequence[i].flags == kMoveNotFound ? legal.count : FindMove(sequence[i], legal);
    if (static_cast<int>(i) >= firstIndex) {
      if (!first) out += ' ';
      if (numbered) {
        // With a White start and offset 0, index 2 gives 2 / 2 + 1 = 2. With a Black start, index
        // 0 gives 1 and index 1 gives (1 + 1) / 2 + 1 = 2, so the number rises with White's move.
        const int number =
            (plyOffset + (startSide == kBlack ? 1 : 0) + static_cast<int>(i)) / 2 + 1;
        // White's moves carry a number each; a Black move gets one, with three dots, only when it
        // opens the text.
        if (side == kWhite)
          out += std::to_string(number) + ".";
        else if (first)
          out += std::to_string(number) + "...";
      }
      first = false;
      out += found < legal.count ? MoveToText(work, sequence[i], side, style) : "XX";
    }
    if (found >= legal.count) break;
    // The generated record is played rather than the caller's, whose flags may be incomplete.
    MoveRecord played = legal[found];
    MakeMove(played, work);
    side = OtherSide(side);
  }
  return out;
}

// Longer text is cut to leave room for the terminator, and the rest of the field is zeroed so
// nothing of an earlier text remains.
void SetMoveText(MoveRecord& move, std::string_view text) {
  const std::size_t length = std::min(text.size(), sizeof(move.text) - 1);
  std::copy_n(text.data(), length, move.text);
  std::fill(move.text + length, move.text + sizeof(move.text), '\0');
}

int LanguageIndexByName(std::string_view name) {
  const int language = LanguageFromName(std::string(name));
  return language < 0 ? kEnglish : language;
}

// Changes only the first character and the one after the first '=', the places where a piece
// letter can stand; squares and marks are left alone. An invalid language leaves the text as it
// is.
void TranslateMoveLetters(std::string& text, int fromLanguage, int toLanguage) {
  if (fromLanguage < 0 || fromLanguage >= kLanguageCount || toLanguage < 0 ||
      toLanguage >= kLanguageCount)
    return;
  // The table holds six letters per language, in the same order of kinds for each.
  const char* from = kPieceLetterTable + 6 * fromLanguage;
  const char* to = kPieceLetterTable + 6 * toLanguage;
  auto translate = [&](char& c) {
    for (int kind = 0; kind < 6; ++kind) {
      if (c == from[kind]) {
        c = to[kind];
        // Stops at the first match, or a letter just translated could match a later kind and be
        // translated again.
        return;
      }
    }
  };
  if (text.empty()) return;
  translate(text[0]);
  const std::size_t equals = text.find('=');
  if (equals != std::string::npos && equals + 1 < text.size()) translate(text[equals + 1]);
}

void TranslateFromEnglish(std::string& text, int language) {
  TranslateMoveLetters(text, kEnglish, language);
}

std::string SquareName(int square) {
  return {FileChar(square), RankChar(square & 0x7F)};
}

// Mode 1 names the file by its home piece and mode 2 puts the wing in front: f3 for White is B3 or
// KB3. Centre files read the same in both modes, so e4 is K4 for White and K5 for Black.
std::string DescriptiveSquare(int square, int moverColour, int mode) {
  std::string out;
  const bool centre = OnCentreFile(square);
  if (mode == 2 || centre) out += FileOf(square) >= 4 ? 'K' : 'Q';
  if (!centre) out += ToUpperAscii(Letter(kHomeKind[FileOf(square)]));
  out += RelativeRank(square, moverColour);
  return out;
}

std::string BoardDiagramText(const Board88& board) {
  std::string out;
  // Eight rows of eight codes, each followed by CR LF, make exactly 80 bytes.
  out.reserve(80);
  for (int row = 0; row < 8; ++row) {
    for (int file = 0; file < 8; ++file) {
      const int piece = board[SquareOf(row, file)];
      const int shade = (row + file) & 1;
      unsigned char code = 0;
      // A value that is not a proper piece leaves code at 0, so each row keeps its eight bytes.
      if (piece == 0) {
        code = kDiagramEmpty[shade];
      } else if ((ColourOf(piece) == kWhite || ColourOf(piece) == kBlack) && (piece & 0xC0) == 0 &&
                 KindOf(piece) <= kPawn) {
        code = kDiagramCodes[ColourOf(piece) == kBlack][KindOf(piece)][shade];
      }
      out += static_cast<char>(code);
    }
    out += "\r\n";
  }
  return out;
}

namespace {

// The figurine of one diagram-font code, empty when the byte is not one.
std::string_view FigurineOf(unsigned char c) {
  static constexpr std::string_view kFigurines[2][6] = {
      {"\u2654", "\u2655", "\u2656", "\u2657", "\u2658", "\u2659"},
      {"\u265A", "\u265B", "\u265C", "\u265D", "\u265E", "\u265F"},
  };
  // Light and dark codes of one piece give the same symbol; the shade survives only for empty
  // squares.
  if (c == kDiagramEmpty[0]) return "\u25A1";
  if (c == kDiagramEmpty[1]) return "\u25A0";
  for (int colour = 0; colour < 2; ++colour)
    for (int kind = kKing; kind <= kPawn; ++kind)
      for (int shade = 0; shade < 2; ++shade)
        if (c == kDiagramCodes[colour][kind][shade]) return kFigurines[colour][kind];
  return {};
}

}  // namespace

// Works line by line and replaces only lines of exactly eight bytes that are all diagram codes,
// because the same bytes can occur in ordinary text. Other lines and the line ends are copied
// unchanged.
std::string DiagramRowsAsFigurines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t start = 0;
  while (start < text.size()) {
    // Without a further line feed, find returns npos and the minimum makes the end of the text the
    // end of the line.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const bool row = line.size() == 8 && std::all_of(line.begin(), line.end(), [](char c) {
                       return !FigurineOf(static_cast<unsigned char>(c)).empty();
                     });
    if (row) {
      for (char c : line)
        out += FigurineOf(static_cast<unsigned char>(c));
      out += text.substr(start + 8, end - start - 8);  // the line's own end
    } else {
      out += text.substr(start, end - start);
    }
    if (end < text.size()) out += '\n';
    start = end + 1;
  }
  return out;
}

// Converts only when exactly 64 bytes are old-edition codes, one full board; line breaks are not
// counted. A diagram with pawns in current codes falls short of 64 and is left alone, so running
// this twice does no harm.
void ConvertOldDiagramText(std::string& text) {
  int count = 0;
  for (char c : text)
    count += CurrentCodeForOld(static_cast<unsigned char>(c)) != 0;
  if (count != 64) return;
  for (char& c : text) {
    const unsigned char code = CurrentCodeForOld(static_cast<unsigned char>(c));
    if (code) c = static_cast<char>(code);
  }
}

// Only the first character outside braces is touched, so "{x}the" becomes "{x}The". If it is not a
// lowercase ASCII letter the text stays unchanged, as no later one is tried.
void CapitalizeOutsideBraces(std::string& text) {
  int depth = 0;
  for (char& c : text) {
    if (c == '{') {
      ++depth;
    } else if (c == '}') {
      --depth;
    } else if (depth == 0) {
      c = ToUpperAscii(c);
      return;
    }
  }
}

// Each pass removes the stretch from the first '{' to the first '}', so the text shrinks until no
// such pair is left. A '}' standing before the first '{' ends the work.
void StripBraceCommands(std::string& text) {
  for (;;) {
    const std::size_t open = text.find('{');
    const std::size_t close = text.find('}');
    if (open == std::string::npos || close == std::string::npos || open > close) return;
    text.erase(open, close - open + 1);
  }
}

void AppendChar(std::string& text, char c) {
  text += c;
}

// The end index is inclusive: begin 1 and end 3 of "abcdef" give "bcd". An end past the text is
// pulled back to its last character, and max caps the length.
std::string CopyTextRange(std::string_view text, std::size_t begin, std::size_t end,
                          std::size_t max) {
  if (begin >= text.size() || end < begin) return {};
  // The text cannot be empty here, since begin is below its size, so the subtraction does not
  // wrap.
  const std::size_t last = std::min(end, text.size() - 1);
  return std::string(text.substr(begin, std::min(last - begin + 1, max)));
}

// Until this runs, the four getters below return an empty string.
void SetImportDefaults() {
  importTextsSet.store(true, std::memory_order_release);
}

const std::string& TranspositionComment() {
  static const std::string text = " {W:0 0 transposed_m}(transposed)";
  return ImportTextInForce(text);
}
const std::string& ImportVersusWord() {
  static const std::string text = "vs";
  return ImportTextInForce(text);
}
const std::string& ImportRoundWord() {
  static const std::string text = "Round";
  return ImportTextInForce(text);
}
const std::string& ImportDefaultEvent() {
  static const std::string text = "Imported Game";
  return ImportTextInForce(text);
}

// The data pointer is kept as given and not owned, so it must stay usable for as long as the
// callback is set.
void SetIdleCallback(IdleCallback callback, void* userData) {
  t_idleCallback = callback;
  t_idleData = userData;
}

// Without a callback on this thread the result is 0, otherwise whatever the callback returns.
std::uint16_t AnnotatorYield() {
  return t_idleCallback ? t_idleCallback(t_idleData) : 0;
}

// The previous pair is saved by the initialisers before the body replaces it, which lets scopes
// nest.
ScopedIdleCallback::ScopedIdleCallback(IdleCallback callback, void* userData)
    : previous_(t_idleCallback), previousData_(t_idleData) {
  SetIdleCallback(callback, userData);
}

// Restores into thread-local state, so the object must end on the thread that made it, inner
// scopes before outer ones.
ScopedIdleCallback::~ScopedIdleCallback() {
  SetIdleCallback(previous_, previousData_);
}

std::string FigurineTextUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  std::size_t plain = 0;  // the start of the text not yet taken
  for (std::size_t pos = 0; pos < text.size();) {
    const TextCharacter c = CharacterAt(text, pos);
    // Only a byte that is not part of well-formed UTF-8 can be a figurine code; otherwise proper
    // characters with the same code would be turned into chess pieces.
    const auto* code =
        c.wellFormed ? std::end(kFigurineCodes)
                     : std::find(std::begin(kFigurineCodes), std::end(kFigurineCodes), c.code);
    if (code != std::end(kFigurineCodes)) {
      out += ShowableUtf8(text.substr(plain, pos - plain));
      // Relies on kFigurineCodes running from king to pawn like the Unicode symbols. Index 4 gives
      // 0x2658, written as the three UTF-8 bytes E2 99 98.
      const int figure = 0x2654 + static_cast<int>(code - std::begin(kFigurineCodes));
      out += static_cast<char>(0xE0 | (figure >> 12));
      out += static_cast<char>(0x80 | ((figure >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (figure & 0x3F));
      plain = pos + c.size;
    }
    pos += c.size;
  }
  out += ShowableUtf8(text.substr(plain));
  return out;
}

}  // namespace qv
