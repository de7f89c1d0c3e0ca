/*
 * Reads and writes a single position as text, either as a board diagram or as a FEN line. A read
 * passes from the file's bytes through ReadPositionText to the parser for the given kind, and the
 * board must then pass CheckBoardSanity before 1 is answered. The caller's board is filled while
 * parsing, so after a 0 it may hold a partial or refused position. Read failures are shown to the
 * user here, while WritePositionFile hands back a text id and leaves the message to its caller.
 */
#include "game/position_file.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <new>

#include "app/text_table.h"
#include "chess/fen.h"
#include "chess/language.h"
#include "game/game_cursor.h"
#include "game/game_record.h"
#include "game/game_services.h"
#include "game/game_text.h"

namespace qv {

namespace {

constexpr int kTextCannotOpen = 302;
constexpr int kTextCannotCreate = 303;
constexpr int kTextCannotWrite = 305;
constexpr int kTextCannotRead = 306;
constexpr int kTextDamaged = 308;
constexpr int kTextNoMemory = 313;
constexpr int kTextReadingFile = 309;
constexpr int kTextIllegalCharacter = 325;
constexpr int kTextLineTooLong = 326;
constexpr int kTextIncompleteBoard = 327;
constexpr int kTextNoColour = 328;
constexpr int kTextNoPiece = 329;
constexpr int kTextBadCharacter = 330;
constexpr int kTextIllegalBoard = 335;
constexpr int kTextBoardFormatHelp = 351;
constexpr int kTextErrorOnLine = 395;

constexpr int kLineCharacters = 30;  // eight cells of two characters, two blanks between them
constexpr std::size_t kSanityMessageLimit = 210;

int ShowMessage(const std::string& text, unsigned flags = kMbOk) {
  return Services().ShowMessageBox ? Services().ShowMessageBox(text, flags) : kIdOk;
}

std::string FileMessage(int textId, const std::string& path) {
  return LoadText(textId) + " " + path + ".";
}

int PieceKindOfLetter(char c, const char* pieceLetters) {
  // Letters may repeat across kinds in some languages; the first kind wins
  // in the order P N B R Q K, which is how the cells are read.
  static constexpr int kOrder[] = {kPawn, kKnight, kBishop, kRook, kQueen, kKing};
  for (int kind : kOrder) {
    if (pieceLetters[kind] == c) return kind;
  }
  return -1;
}

bool IsLineEnd(char c) {
  return c == '\r' || c == '\n';
}

}  // namespace

BoardTextError ReadBoardTextWith(std::string_view text, Board88& board, const char* pieceLetters,
                                 char blackLetter, char whiteLetter) {
  ClearBoard(board);
  std::size_t pos = 0;
  for (int line = 0; line < 8; ++line) {
    const int number = line + 1;
    const std::size_t remaining = text.size() - pos;
    if (remaining < static_cast<std::size_t>(kLineCharacters) * (8 - line))
      return {kTextIncompleteBoard, number};
    const std::string_view row = text.substr(pos, kLineCharacters);
    // The whole row is checked before its cells, so a foreign character is reported ahead of a
    // missing colour or piece.
    for (char c : row) {
      const bool allowed = c == ' ' || c == '\t' || c == '\0' || c == '-' || c == blackLetter ||
                           c == whiteLetter || PieceKindOfLetter(c, pieceLetters) >= 0;
      if (!allowed) return {kTextIllegalCharacter, number};
    }
    pos += kLineCharacters;
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
      ++pos;
    // A line ends with CR, LF, CR LF or LF CR.
    if (pos >= text.size() || !IsLineEnd(text[pos])) return {kTextLineTooLong, number};
    const char end = text[pos++];
    // The second character belongs to the same line end only when it differs from the first. CR LF
    // is one end, but LF LF is two, and the next row then starts at the second LF.
    if (pos < text.size() && IsLineEnd(text[pos]) && text[pos] != end) ++pos;

    for (int file = 0; file < 8; ++file) {
      // Cells are four characters apart, so the last one sits in columns 28 and 29.
      const char colourChar = row[4 * file];
      const char pieceChar = row[4 * file + 1];
      if (colourChar != '-' && colourChar != blackLetter && colourChar != whiteLetter)
        return {kTextNoColour, number};
      const int kind = PieceKindOfLetter(pieceChar, pieceLetters);
      if (pieceChar != '-' && kind < 0) return {kTextNoPiece, number};
      // A colour without a piece, or a piece without a colour.
      if ((colourChar == '-') != (pieceChar == '-')) return {kTextBadCharacter, number};
      if (colourChar == '-') continue;
      const int colour = colourChar == blackLetter ? kBlack : kWhite;
      board.sq[SquareOf(line, file)] = static_cast<std::uint8_t>(colour | kind);
    }
  }
  // The diagram shows pieces only, so king squares and castling rights are worked out once the
  // last cell is placed.
  UpdateKingSquares(board);
  CastlingRightsFromPlacement(board);
  return {};
}

BoardTextError ReadBoardText(std::string_view text, Board88& board) {
  const char* sides = CurrentSideLetters();
  const char black = sides[0] != ' ' && sides[0] != 0 ? sides[0] : 'B';
  const char white = sides[1] != ' ' && sides[1] != 0 ? sides[1] : 'W';
  const BoardTextError first = ReadBoardTextWith(text, board, CurrentPieceLetters(), black, white);
  if (first.reason == 0 || CurrentNotationLanguage() == kEnglish) return first;
  // The second try clears the board itself, so nothing of the first reading remains. If it fails
  // too, the error still describes the text as read in the notation language.
  if (ReadBoardTextWith(text, board, kPieceLetterTable, 'B', 'W').reason == 0) return {};
  return first;
}

std::string BoardTextErrorMessage(const BoardTextError& error) {
  return LoadText(kTextErrorOnLine) + " " + std::to_string(error.line) + ".\r\n" +
         LoadText(error.reason);
}

std::string BoardSanityMessage(std::uint32_t flags) {
  std::string message = LoadText(kTextIllegalBoard) + "\r\n";
  for (int bit = 0; bit < 10; ++bit) {
    const std::uint32_t flag = 1u << bit;
    if ((flags & flag) == 0) continue;
    // The length is tested before a line is added, so the last one may carry the message past the
    // limit. Text ids follow the bits: flag 0x20 is bit 5 and loads text 341.
    if (flag >= kSanityBlackPawns && message.size() >= kSanityMessageLimit) continue;
    message += LoadText(336 + bit) + "\r\n";
  }
  return message;
}

void ShowBoardSanityMessage(std::uint32_t flags) {
  ShowMessage(BoardSanityMessage(flags));
}

int ReadPositionFile(const std::string& path, Board88& board, int kind, int& side,
                     int& moveNumber) {
  if (Services().ShowStatusText)
    Services().ShowStatusText(0, LoadText(kTextReadingFile) + " " + path + "...");
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    ShowMessage(FileMessage(kTextCannotOpen, path));
    return 0;
  }
  file.seekg(0, std::ios::end);
  const std::streamoff size = file.tellg();
  file.seekg(0, std::ios::beg);
  // Also catches the -1 that tellg gives on failure. Testing before the resize keeps a huge file
  // from being read into memory.
  if (size < 0 || size >= static_cast<std::streamoff>(kPositionFileLimit)) {
    ShowMessage(FileMessage(kTextDamaged, path));
    return 0;
  }
  std::string text;
  try {
    text.resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    ShowMessage(FileMessage(kTextNoMemory, path));
    return 0;
  }
  if (!file.read(text.data(), size)) {
    ShowMessage(FileMessage(kTextCannotRead, path));
    return 0;
  }
  return ReadPositionText(text, path, board, kind, side, moveNumber);
}

int ReadPositionText(std::string_view text, const std::string& path, Board88& board, int kind,
                     int& side, int& moveNumber) {
  if (text.size() < kPositionFileMinimum || text.size() >= kPositionFileLimit) {
    ShowMessage(FileMessage(kTextDamaged, path));
    return 0;
  }
  if (kind == kPositionBoardText) {
    const BoardTextError error = ReadBoardText(text, board);
    if (error.reason != 0) {
      ShowMessage(BoardTextErrorMessage(error));
      ShowMessage(LoadText(kTextBoardFormatHelp));
      return 0;
    }
    side = kWhite;
  } else {
    // The FEN is the first line of the file.
    const std::string_view line = text.substr(0, text.find_first_of("\r\n"));
    // A positive move number from the caller is the starting value given to ParseFen, otherwise 1.
    // Side and move number may already have changed when the sanity check below answers 0.
    int number = moveNumber > 0 ? moveNumber : 1;
    const int code = ParseFen(line, board, side, number);
    if (code == kFenNotAChessPosition) {
      // The placement read; say what keeps it from being a chess position.
      ShowBoardSanityMessage(CheckBoardSanity(board));
      return 0;
    }
    if (code != kFenOk) {
      ShowMessage(FileMessage(kTextDamaged, path));
      return 0;
    }
    moveNumber = number;
  }
  const std::uint32_t flags = CheckBoardSanity(board);
  if (flags != 0) {
    ShowBoardSanityMessage(flags);
    return 0;
  }
  return 1;
}

int PositionMoveNumber(int startMoveNumber, int plies, int startSide) {
  // With an index of 19 for Black's move 10, one ply gives 20 / 2 + 1 = 11, while no ply gives 19
  // / 2 + 1 = 10 by integer division.
  return (PlyIndexOfMove(startMoveNumber, startSide) + plies) / 2 + 1;
}

std::string PositionFileText(const Board88& board, int side, int moveNumber, int kind) {
  if (kind == kPositionBoardText) return BoardTextDump(board);
  return WriteFen(board, side, moveNumber, true);
}

int WritePositionFile(const std::string& path, GameRecord* game, const Board88& board, int kind) {
  int side = kWhite;
  int number = 1;
  // Without a game the position is written as White to move at move 1.
  if (game != nullptr) {
    side = game->sideToMove;
    number = PositionMoveNumber(game->startMoveNumber, CurrentPly(game), game->startSide);
  }
  const std::string text = PositionFileText(board, side, number, kind);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return kTextCannotCreate;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // fclose runs even after a short write, to release the file, and its result counts because
  // buffered bytes may be written only then.
  const bool closed = std::fclose(file) == 0;
  return written && closed ? 0 : kTextCannotWrite;
}

}  // namespace qv
