#include "chess/fen.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <vector>

#include "chess/board_sanity.h"
#include "chess/language.h"

namespace qv {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::vector<std::string_view> SplitFields(std::string_view text) {
  std::vector<std::string_view> fields;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsBlank(text[i]))
      ++i;
    const std::size_t start = i;
    while (i < text.size() && !IsBlank(text[i]))
      ++i;
    if (i > start) fields.push_back(text.substr(start, i - start));
  }
  return fields;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The placement must describe eight ranks of eight files: a '/' only where a
// rank is full, and nothing after the first rank.
int ReadPlacement(std::string_view field, Board88& board) {
  static constexpr char kLetters[] = "KQRBNP";
  int row = 0;
  int file = 0;
  for (std::size_t i = 0; i < field.size(); ++i) {
    const char c = field[i];
    if (c == '/') {
      if (file != 8 || row == 7) return kFenBadPlacement;
      ++row;
      file = 0;
      continue;
    }
    if (IsDigit(c)) {
      if (i + 1 < field.size() && IsDigit(field[i + 1])) {
        // Two digits: a count of empty squares that fills whole ranks ("16/"
        // for two of them) from the start of one.
        const int count = (c - '0') * 10 + (field[i + 1] - '0');
        ++i;
        if (file != 0 || count == 0 || count % 8 != 0 || row + count / 8 > 8)
          return kFenBadPlacement;
        row += count / 8 - 1;
        file = 8;
      } else {
        const int count = c - '0';
        if (count == 0 || file + count > 8) return kFenBadPlacement;
        file += count;
      }
      continue;
    }
    if (file > 7) return kFenBadPlacement;
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    int kind = -1;
    for (int k = 0; k < 6; ++k) {
      if (kLetters[k] == upper) kind = k;
    }
    if (kind < 0) return kFenBadPieceLetter;
    const int colour = (c == upper) ? kWhite : kBlack;
    board.sq[SquareOf(row, file)] = static_cast<std::uint8_t>(colour | kind);
    ++file;
  }
  if (row != 7 || file != 8) return kFenBadPlacement;
  return kFenOk;
}

// Whether king and rook stand so that the castling rule can use the right:
// the side's king on its king square and its rook three squares to the right
// (king side) or four to the left (queen side). The home squares are one case.
bool CastlingPiecesStand(const Board88& board, int side, bool kingSide) {
  const int king = board.sq[side == kWhite ? kWhiteKingIndex : kBlackKingIndex];
  if (!OnBoard(king) || board.sq[king] != side) return false;
  const int rook = kingSide ? king + 3 : king - 4;
  return OnBoard(rook) && board.sq[rook] == (side | kRook);
}

int ReadCastling(std::string_view field, Board88& board) {
  std::uint8_t rights = 0;
  for (char c : field) {
    if (c == '-') break;
    std::uint8_t bit = 0;
    int side = kWhite;
    bool kingSide = true;
    switch (c) {
      case 'K':
        bit = kWhiteKingSide;
        break;
      case 'Q':
        bit = kWhiteQueenSide;
        kingSide = false;
        break;
      case 'k':
        bit = kBlackKingSide;
        side = kBlack;
        break;
      case 'q':
        bit = kBlackQueenSide;
        side = kBlack;
        kingSide = false;
        break;
      default:
        return kFenBadCastlingChar;
    }
    if (!CastlingPiecesStand(board, side, kingSide)) return kFenCastlingWithoutPieces;
    rights |= bit;
  }
  board.sq[kCastlingIndex] = rights;
  return kFenOk;
}

int ReadEnPassant(std::string_view field, Board88& board) {
  if (field == "-") return kFenOk;
  if (field.size() != 2 || field[0] < 'a' || field[0] > 'h') return kFenBadEnPassant;
  const int file = field[0] - 'a';
  int square = 0;
  int pawn = 0;
  if (field[1] == '3') {
    square = SquareOf(4, file);  // the White pawn on the fourth rank
    pawn = kWhite | kPawn;
  } else if (field[1] == '6') {
    square = SquareOf(3, file);  // the Black pawn on the fifth rank
    pawn = kBlack | kPawn;
  } else {
    return kFenBadEnPassant;
  }
  if (board.sq[square] != pawn) return kFenBadEnPassant;
  board.sq[kDoubleStepIndex] = static_cast<std::uint8_t>(square);
  return kFenOk;
}

}  // namespace

namespace {

// The fields of the text, each checked on its own.
int ReadFields(std::string_view text, Board88& board, int& side, int& moveNumber) {
  if (text.size() > kMaxFenLength) return kFenBadPlacement;
  const std::vector<std::string_view> fields = SplitFields(text);
  ClearBoard(board);
  if (fields.empty()) return kFenBadPlacement;
  if (const int result = ReadPlacement(fields[0], board); result != kFenOk) return result;
  UpdateKingSquares(board);
  side = kWhite;
  if (fields.size() < 2) return kFenOk;
  if (fields[1] == "w" || fields[1] == "W") {
    side = kWhite;
  } else if (fields[1] == "b" || fields[1] == "B") {
    side = kBlack;
  } else {
    return kFenBadSide;
  }
  if (fields.size() < 3) return kFenOk;
  if (const int result = ReadCastling(fields[2], board); result != kFenOk) return result;
  if (fields.size() < 4) return kFenOk;
  if (const int result = ReadEnPassant(fields[3], board); result != kFenOk) return result;
  // The halfmove clock is not kept; from here on the move number is at least 1.
  if (fields.size() < 5) return kFenOk;
  moveNumber = 1;
  if (fields.size() < 6) return kFenOk;
  const std::string number(fields[5]);
  const long value = std::strtol(number.c_str(), nullptr, 10);
  moveNumber = static_cast<int>(std::clamp<long>(value, 1, kMaxFenMoveNumber));
  return kFenOk;
}

}  // namespace

int ParseFen(std::string_view text, Board88& board, int& side, int& moveNumber) {
  if (const int result = ReadFields(text, board, side, moveNumber); result != kFenOk) return result;
  // What no game reaches goes no further: the move generators' list sizes
  // and every engine assume a chess position.
  return CheckBoardSanity(board) == 0 ? kFenOk : kFenNotAChessPosition;
}

int PlyIndexOfMove(int moveNumber, int side) {
  const int number = std::clamp(moveNumber, 1, kMaxFenMoveNumber);
  return 2 * (number - 1) + (side == kBlack ? 1 : 0);
}

std::string WriteFen(const Board88& board, int side, int moveNumber, bool english) {
  // The English letters stand for this thread only; the settings' language is kept.
  std::optional<ScopedNotationLanguage> scope;
  if (english) scope.emplace(kEnglish);
  const char* letters = CurrentPieceLetters();
  std::string text;
  for (int row = 0; row < 8; ++row) {
    if (row > 0) text += '/';
    int empty = 0;
    for (int file = 0; file < 8; ++file) {
      const int piece = board.sq[SquareOf(row, file)];
      const int colour = ColourOf(piece);
      const int kind = KindOf(piece);
      if ((colour != kWhite && colour != kBlack) || kind > kPawn) {
        ++empty;
        continue;
      }
      if (empty > 0) text += static_cast<char>('0' + empty);
      empty = 0;
      const char letter = letters[kind];
      text += colour == kWhite
                  ? static_cast<char>(std::toupper(static_cast<unsigned char>(letter)))
                  : static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    }
    if (empty > 0) text += static_cast<char>('0' + empty);
  }
  text += side == kBlack ? " b" : " w";
  const std::uint8_t rights = board.sq[kCastlingIndex];
  if ((rights & 15) == 0) {
    text += " -";
  } else {
    text += ' ';
    if (rights & kWhiteKingSide) text += 'K';
    if (rights & kWhiteQueenSide) text += 'Q';
    if (rights & kBlackKingSide) text += 'k';
    if (rights & kBlackQueenSide) text += 'q';
  }
  // The square the pawn passed over: behind it as seen from its own side.
  const int pawn = board.sq[kDoubleStepIndex];
  int passed = -1;
  if (OnBoard(pawn)) {
    const int colour = ColourOf(board.sq[pawn]);
    const bool white = colour == kWhite || (colour != kBlack && RowOf(pawn) >= 4);
    passed = pawn + (white ? 16 : -16);
  }
  if (!OnBoard(passed)) {
    text += " -";
  } else {
    text += ' ';
    text += static_cast<char>('a' + FileOf(passed));
    text += static_cast<char>('8' - RowOf(passed));
  }
  text += " 0 " + std::to_string(moveNumber);
  return text;
}

}  // namespace qv
