/*
 * Splits game text into tokens with a state machine and reports them to a MoveTextReader, which
 * decides what they mean. ScanMoveText fetches lines from the source, lets TakeLine stop, skip or
 * prepare them, and then steps through the characters by the classes of the given MoveTextSyntax.
 * A callback that returns a nonzero code ends the scan with that code and the place in the line.
 * Only an open comment lives on from one line to the next. SplitPgnTagLine is a separate helper
 * for header lines.
 */
#include "chess/files/move_text_scanner.h"

#include <cctype>

namespace qv {
namespace {

// What the scanner is in the middle of. kAfterNumber and kAfterMove share their handling, except
// that only a move may be followed by a suffix such as "!?".
enum class ScanAt {
  kBetween,
  kMoveToken,
  kMoveNumber,
  kAfterNumber,
  kAfterMove,
  kSuffix,
  kGlyph,
  kResult,
  kComment,
};

bool IsScanDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

// A zero means that the comment has no closing character and ends with its line. The straight
// quote closes itself, so it cannot nest.
char CommentCloser(char opener) {
  switch (opener) {
    case '"':
      return '"';
    case '(':
      return ')';
    case '[':
      return ']';
    case '{':
      return '}';
    default:
      return '\0';
  }
}

MoveTextScan ScanMoveText(PgnLineSource& source, const MoveTextSyntax& syntax,
                          MoveTextReader& reader) {
  using Use = MoveTextReader::LineUse;
  // These outlive the line loop because a comment may run over several lines; the other states are
  // brought back to kBetween before a line is left.
  ScanAt at = ScanAt::kBetween;
  char opener = 0, closer = 0;
  int depth = 0;
  std::string raw, line, token, comment;
  MoveTextScan scan;
  while (source.Next(raw)) {
    const Use use = reader.TakeLine(raw, at == ScanAt::kComment, line);
    if (use == Use::kStop) {
      scan.outcome = MoveTextScan::kStopped;
      return scan;
    }
    if (use == Use::kSkip) {
      reader.LineDone();
      continue;
    }
    const std::size_t n = line.size();
    std::size_t i = 0;
    // The position counts in the line as TakeLine prepared it, and that line is reported with it,
    // so the two fit together even if the raw line differed.
    auto fail = [&](int code, std::size_t position) {
      scan.outcome = MoveTextScan::kFailed;
      scan.code = code;
      scan.position = position;
      scan.line = line;
      return scan;
    };
    bool nextLine = false;
    while (!nextLine) {
      // The line end is one more step with a zero character, which lets a token still open there
      // be finished. Steps that leave i alone have the same character looked at again in the new
      // state.
      const bool eol = i >= n;
      const char c = eol ? '\0' : line[i];
      switch (at) {
        case ScanAt::kBetween:
          if (eol) {
            nextLine = true;
          } else if (syntax.Is(c, MoveTextSyntax::kCommentOpener)) {
            // Comment openers are tested before variations, so a syntax that lists the round
            // bracket here gets comments instead of variation calls.
            opener = c;
            closer = CommentCloser(c);
            depth = 1;
            comment.clear();
            at = ScanAt::kComment;
            ++i;
          } else if (c >= '1' && c <= '9') {
            token.assign(1, c);
            at = ScanAt::kMoveNumber;
            ++i;
          } else if (syntax.Is(c, MoveTextSyntax::kResultStart)) {
            token.assign(1, c);
            at = ScanAt::kResult;
            ++i;
          } else if (c == '.' && syntax.dotEndsMoveNumber) {
            at = ScanAt::kAfterNumber;
            ++i;
          } else if (syntax.Is(c, MoveTextSyntax::kTokenStart)) {
            token.assign(1, c);
            at = ScanAt::kMoveToken;
            ++i;
          } else if (c == '$') {
            at = ScanAt::kGlyph;
            ++i;
          } else if (syntax.variations && (c == '(' || c == ')')) {
            const int code = c == '(' ? reader.VariationStart() : reader.VariationEnd();
            if (code != 0) return fail(code, i);
            ++i;
          } else if (c == ' ' || c == '\t' || c == '.') {
            reader.Separator(c);
            ++i;
          } else {
            const int code = reader.StrayCharacter(c);
            if (code != 0) return fail(code, i);
            ++i;
          }
          break;
        case ScanAt::kMoveToken:
          if (!eol && syntax.Is(c, MoveTextSyntax::kTokenChar)) {
            // The rest of the token at once.
            std::size_t end = i + 1;
            while (end < n && syntax.Is(line[end], MoveTextSyntax::kTokenChar))
              ++end;
            token.append(line, i, end - i);
            i = end;
          } else {
            // The character at i ended the token and is left for kAfterMove; an error therefore
            // points at i - 1, the token's last character.
            const int code = reader.MoveToken(token, false);
            if (code != 0) return fail(code, i - 1);
            at = ScanAt::kAfterMove;
          }
          break;
        case ScanAt::kMoveNumber:
          if (!eol && IsScanDigit(c)) {
            token += c;
            ++i;
            // "5254" is a move by its square numbers: the fourth digit changes the state, and
            // further token characters are appended to it.
            if (syntax.fourDigitMoves && token.size() == 4) at = ScanAt::kMoveToken;
          } else if (c == '-' || c == '/') {
            // "1-0" and "1/2-1/2" begin like a move number and are recognized by their second
            // character.
            token += c;
            at = ScanAt::kResult;
            ++i;
          } else {
            const int code = reader.MoveNumber(token);
            if (code != 0) return fail(code, i - 1);
            at = ScanAt::kAfterNumber;
          }
          break;
        case ScanAt::kAfterNumber:
        case ScanAt::kAfterMove:
          if (eol || c == ' ' || c == '\t' || c == '.') {
            // A line end separates tokens as a blank does.
            at = ScanAt::kBetween;
            if (eol)
              nextLine = true;
            else
              ++i;
          } else if (syntax.Is(c, MoveTextSyntax::kTokenAfterMove)) {
            // A token may follow without a blank, as in "1e4", where the number ends at the "e"
            // and the move starts with it.
            token.assign(1, c);
            at = ScanAt::kMoveToken;
            ++i;
          } else if (at == ScanAt::kAfterMove && syntax.Is(c, MoveTextSyntax::kSuffixStart)) {
            at = ScanAt::kSuffix;
            ++i;
          } else if (syntax.variations && (c == '(' || c == ')')) {
            const int code = c == '(' ? reader.VariationStart() : reader.VariationEnd();
            if (code != 0) return fail(code, i);
            at = ScanAt::kBetween;
            ++i;
          } else {
            // The reader is not asked here, so even a tolerant one gets this error for a character
            // stuck to a move or number.
            return fail(kMoveTextIllegalCharacter, i);
          }
          break;
        case ScanAt::kSuffix:
          if (!eol && syntax.Is(c, MoveTextSyntax::kSuffixChar))
            ++i;
          else
            at = ScanAt::kAfterMove;
          break;
        case ScanAt::kGlyph:
          // The digits of a glyph such as "$14" are passed over and not reported.
          if (!eol && IsScanDigit(c))
            ++i;
          else
            at = ScanAt::kBetween;
          break;
        case ScanAt::kResult:
          if (!eol && syntax.Is(c, MoveTextSyntax::kResultChar)) {
            token += c;
            ++i;
          } else if (token == "0-0" || token == "0-0-0") {
            // Castling with zeros starts like the result "0-1" and is told apart only when the
            // token is complete. The flag true lets the reader know this form.
            const int code = reader.MoveToken(token, true);
            if (code != 0) return fail(code, i - 1);
            // With marks allowed the state becomes kAfterMove, so a suffix may still follow
            // "0-0+".
            if (syntax.castlingTakesMarks) {
              while (i < n && (line[i] == '+' || line[i] == '#'))
                ++i;
              at = ScanAt::kAfterMove;
            } else {
              at = ScanAt::kBetween;
            }
          } else {
            const int code = reader.Result(token);
            if (code != 0) return fail(code, i - 1);
            at = ScanAt::kBetween;
          }
          break;
        case ScanAt::kComment:
          if (eol) {
            // The part in this line; a comment without a closer ends here.
            reader.CommentText(comment);
            // A comment over several lines arrives as one CommentText call per line. CommentEnd
            // comes only with a closing character, so not for comments that end with the line.
            comment.clear();
            if (closer == '\0') {
              depth = 0;
              at = ScanAt::kBetween;
            }
            nextLine = true;
          } else if (closer != '\0' && c == closer) {
            // Inner brackets belong to the text: in "(a (b) c)" the depth goes to 2 and back to 1
            // at the first closer, which is kept, and only the last one ends the comment.
            if (--depth == 0) {
              reader.CommentText(comment);
              comment.clear();
              reader.CommentEnd();
              at = ScanAt::kBetween;
            } else {
              comment += c;
            }
            ++i;
          } else {
            if (c == opener && opener != closer) ++depth;
            comment += c;
            ++i;
          }
          break;
      }
    }
    reader.LineDone();
  }
  return scan;
}

// The line must begin with the opening bracket and end with the quote and closing bracket, since
// the places are computed from both ends. The name comes out in capitals.
void SplitPgnTagLine(std::string_view line, std::string& name, std::string& value) {
  const std::size_t blank = line.find(' ');
  name.assign(line.substr(1, (blank == std::string_view::npos ? line.size() : blank) - 1));
  for (char& c : name)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::size_t first = line.find('"');
  const std::string_view raw = line.substr(first + 1, line.size() - 2 - (first + 1));
  value.clear();
  value.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    // A backslash is dropped only before a quote or another backslash, and the character after it
    // is then taken as it is; any other backslash stays in the value.
    if (raw[i] == '\\' && i + 1 < raw.size() && (raw[i + 1] == '"' || raw[i + 1] == '\\')) ++i;
    value += raw[i];
  }
}

}  // namespace qv
