// The one scanner of move text that both game readers run: the PGN reader
// (game/pgn_reader.h) and the tolerant reader of game texts
// (game_text_reader.h). It walks a game's lines character by character and
// tells its reader what it meets: move numbers, move tokens, results,
// annotation glyphs, comments and variations. The reader decides what each
// means (plays the move, keeps the comment, checks the number) and which lines
// belong to the game at all; the two readers differ only in their
// MoveTextSyntax and in what their MoveTextReader does with each piece.
//
// The scanner keeps nothing between calls: each reading has its own state,
// and an error comes back in the scan's result.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "chess/files/pgn_lines.h"

namespace qv {

// The code of a character that nothing in the move text may be (both readers'
// code for it, text 616 + 3).
constexpr int kMoveTextIllegalCharacter = 3;

// Which characters do what in a reader's move text.
class MoveTextSyntax {
 public:
  enum Class : std::uint8_t {
    kCommentOpener = 1,   // opens a comment (closed as CommentCloser says)
    kTokenStart = 2,      // starts a move token between moves
    kTokenChar = 4,       // continues a move token
    kTokenAfterMove = 8,  // starts a move token right after a move or number
    kSuffixStart = 16,    // starts a move's suffix ("!?") right after it
    kSuffixChar = 32,     // continues a suffix
    kResultStart = 64,    // starts a result ("1-0" starts as a move number)
    kResultChar = 128,    // continues a result or a move number turned result
  };

  void Add(Class kind, std::string_view chars) {
    for (const char c : chars)
      table_[static_cast<unsigned char>(c)] |= kind;
  }
  // Every byte the test accepts.
  template <typename Test>
  void AddWhere(Class kind, Test test) {
    for (int c = 1; c < 256; ++c)
      if (test(static_cast<char>(c))) table_[static_cast<std::size_t>(c)] |= kind;
  }
  bool Is(char c, Class kind) const { return (table_[static_cast<unsigned char>(c)] & kind) != 0; }

  bool variations = false;          // '(' and ')' open and close variations
  bool dotEndsMoveNumber = false;   // a '.' alone ends a move number: a move must follow
  bool fourDigitMoves = false;      // four digits are a move in numeric notation
  bool castlingTakesMarks = false;  // "0-0" read as castling drops its '+' or '#' and
                                    // takes a suffix as a move does

 private:
  std::array<std::uint8_t, 256> table_{};
};

// What closes a comment its opener began: ')' for '(', ']' for '[', '}' for
// '{', '"' for '"'; '\0' for the rest, whose comments end with the line.
char CommentCloser(char opener);

// The reader's side of a scan. A callback's nonzero answer is an error code
// that ends the scan there.
class MoveTextReader {
 public:
  enum class LineUse {
    kScan,  // line holds the text to scan
    kSkip,  // nothing to scan in it
    kStop,  // the game ended before this line (the reader handed it back)
  };

  virtual ~MoveTextReader() = default;
  // What to do with the next raw line; insideComment: a comment runs on.
  virtual LineUse TakeLine(const std::string& raw, bool insideComment, std::string& line) = 0;
  // After every line scanned or skipped.
  virtual void LineDone() {}
  virtual int MoveNumber(const std::string& digits) = 0;
  // digitCastling: "0-0" or "0-0-0", read where a result might have stood.
  virtual int MoveToken(const std::string& token, bool digitCastling) = 0;
  virtual int Result(const std::string& token) = 0;
  // A piece of comment text: all of a comment or the part in one line.
  virtual void CommentText(const std::string& text) = 0;
  // A comment closed by its closer (not by the line's end).
  virtual void CommentEnd() {}
  virtual int VariationStart() { return kMoveTextIllegalCharacter; }
  virtual int VariationEnd() { return kMoveTextIllegalCharacter; }
  // A blank, tab or (unless it ends move numbers) '.' between moves.
  virtual void Separator(char) {}
  // A character between moves that begins nothing.
  virtual int StrayCharacter(char) { return kMoveTextIllegalCharacter; }
};

// How a scan ended.
struct MoveTextScan {
  enum Outcome { kSourceEnded, kStopped, kFailed };
  Outcome outcome = kSourceEnded;
  int code = 0;              // kFailed: the error code
  std::size_t position = 0;  // kFailed: where in line, from 0
  std::string line;          // kFailed: the line as scanned
};

// Scans lines from source until it ends, the reader stops it or an error.
MoveTextScan ScanMoveText(PgnLineSource& source, const MoveTextSyntax& syntax,
                          MoveTextReader& reader);

// A tag line's name (in capitals) and value (with \" and \\ unescaped); the
// line is one IsPgnTagLine accepts.
void SplitPgnTagLine(std::string_view line, std::string& name, std::string& value);

}  // namespace qv
