/*
 * Reads the text of an ECO file in one forward pass and offers the helpers that split names and
 * clean move texts. ParseEcoLines drives a Cursor through code, quoted name and moves, in that
 * order, and the cursor keeps the line number for the problem texts. A broken entry yields a
 * problem instead of a line.
 */
#include "eco_lines.h"

#include <cctype>

namespace qv::books {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// A text of blanks alone gives an empty string.
std::string Trimmed(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsBlank(text[begin]))
    ++begin;
  while (end > begin && IsBlank(text[end - 1]))
    --end;
  return std::string(text.substr(begin, end - begin));
}

// "A00" to "E99", then letters or digits of a finer class.
bool IsEcoCode(std::string_view code) {
  // The length test comes first, as it guards the three fixed characters read here and below.
  if (code.size() < 3 || code[0] < 'A' || code[0] > 'E') return false;
  // The cast is needed because isdigit is undefined for negative char values.
  if (!std::isdigit(static_cast<unsigned char>(code[1])) ||
      !std::isdigit(static_cast<unsigned char>(code[2])))
    return false;
  for (std::size_t i = 3; i < code.size(); ++i) {
    if (!std::isalnum(static_cast<unsigned char>(code[i]))) return false;
  }
  return true;
}

// Views the caller's text without a copy, so that text must outlive the cursor and the tokens it
// returns. Peek and Advance may be called only while AtEnd is false.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

  bool AtEnd() const { return pos_ >= text_.size(); }
  char Peek() const { return text_[pos_]; }
  int Line() const { return line_; }

  // Leading blanks leave lineStart_ set, so an indented '#' still opens a remark, while the one in
  // "Qh7#" is part of its token.
  void Advance() {
    if (text_[pos_] == '\n') {
      ++line_;
      lineStart_ = true;
    } else if (!IsBlank(text_[pos_])) {
      lineStart_ = false;
    }
    ++pos_;
  }

  // Skips blanks and remark lines (a '#' as the first non-blank of a line).
  void SkipBlanksAndRemarks() {
    while (!AtEnd()) {
      if (IsBlank(Peek())) {
        Advance();
      } else if (Peek() == '#' && lineStart_) {
        SkipRestOfLine();
      } else {
        return;
      }
    }
  }

  // Stops in front of the newline, so that Advance counts it later.
  void SkipRestOfLine() {
    while (!AtEnd() && Peek() != '\n')
      Advance();
  }

  std::string_view Token() {
    const std::size_t begin = pos_;
    while (!AtEnd() && !IsBlank(Peek()))
      Advance();
    return text_.substr(begin, pos_ - begin);
  }

  // The text up to the closing quote on the same line; false when the line
  // or the text ends first.
  bool QuotedText(std::string& out) {
    if (AtEnd() || Peek() != '"') return false;
    Advance();
    const std::size_t begin = pos_;
    while (!AtEnd() && Peek() != '"' && Peek() != '\n')
      Advance();
    // On failure `out` is untouched and the cursor stands at the newline or the end.
    if (AtEnd() || Peek() != '"') return false;
    out = std::string(text_.substr(begin, pos_ - begin));
    Advance();
    return true;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  int line_ = 1;
  bool lineStart_ = true;
};

// "1.e4" -> "e4", "12...Nf6" -> "Nf6", "3." -> "", "..." -> "".
std::string_view WithoutMoveNumber(std::string_view token) {
  // For "12...Nf6" i is 2 and dots is 5, which leaves "Nf6". For "0-0" both are 1, so castling
  // written with zeros is kept whole.
  std::size_t i = 0;
  while (i < token.size() && std::isdigit(static_cast<unsigned char>(token[i])))
    ++i;
  std::size_t dots = i;
  while (dots < token.size() && token[dots] == '.')
    ++dots;
  // Digits without dots are no move number.
  return dots > i || i == 0 ? token.substr(dots) : token;
}

}  // namespace

EcoParseResult ParseEcoLines(std::string_view text) {
  EcoParseResult result;
  Cursor cursor(text);
  while (true) {
    cursor.SkipBlanksAndRemarks();
    if (cursor.AtEnd()) break;
    EcoLine line;
    // Read before the token, so a problem points at the start of the entry even when its moves
    // span several lines.
    line.sourceLine = cursor.Line();
    line.code = std::string(cursor.Token());
    // Newlines are not skipped here: the name must stand on the line of its code.
    while (!cursor.AtEnd() && (cursor.Peek() == ' ' || cursor.Peek() == '\t'))
      cursor.Advance();
    if (!cursor.QuotedText(line.name)) {
      result.problems.push_back("line " + std::to_string(line.sourceLine) +
                                ": no quoted name after \"" + line.code + "\"");
      cursor.SkipRestOfLine();
      continue;
    }
    bool closed = false;
    while (!closed) {
      cursor.SkipBlanksAndRemarks();
      if (cursor.AtEnd()) break;
      std::string_view token = cursor.Token();
      // The star may stand alone or touch the last move. It goes before the move number does, so
      // "Nf6*" gives "Nf6" and a lone "*" adds no move.
      if (!token.empty() && token.back() == '*') {
        token.remove_suffix(1);
        closed = true;
      }
      token = WithoutMoveNumber(token);
      if (!token.empty()) line.moves.emplace_back(token);
    }
    if (!closed) {
      result.problems.push_back("line " + std::to_string(line.sourceLine) + ": the moves of \"" +
                                line.name + "\" do not end with \"*\"");
      // The end of the text was reached in search of the star, so nothing is left to read.
      break;
    }
    // Checked only after the moves are consumed, so the next round starts at the following entry.
    if (!IsEcoCode(line.code)) {
      result.problems.push_back("line " + std::to_string(line.sourceLine) + ": \"" + line.code +
                                "\" is not an ECO code");
      continue;
    }
    line.name = Trimmed(line.name);
    result.lines.push_back(std::move(line));
  }
  return result;
}

std::string EcoFamily(std::string_view name) {
  // Whichever mark comes first splits the name: "Sicilian: Najdorf, 6.Bg5" gives the family
  // "Sicilian", and EcoVariation keeps the later comma in "Najdorf, 6.Bg5".
  const std::size_t split = name.find_first_of(":,");
  return Trimmed(split == std::string_view::npos ? name : name.substr(0, split));
}

std::string EcoVariation(std::string_view name) {
  const std::size_t split = name.find_first_of(":,");
  return split == std::string_view::npos ? std::string() : Trimmed(name.substr(split + 1));
}

std::string WithoutMoveMarks(std::string_view san) {
  // Strips any run of marks in any order, such as "Bb5+!?" to "Bb5"; marks inside the text stay.
  while (!san.empty() &&
         (san.back() == '+' || san.back() == '#' || san.back() == '!' || san.back() == '?'))
    san.remove_suffix(1);
  return std::string(san);
}

}  // namespace qv::books
