// The move-text scanner both game readers run: what it hands a reader, in
// which order, and where it stops.
#include "chess/files/move_text_scanner.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace qv {
namespace {

// A PGN-like syntax: brace and semicolon comments, variations, letters for
// moves.
MoveTextSyntax ScannerTestSyntax() {
  MoveTextSyntax syntax;
  auto letter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
  syntax.Add(MoveTextSyntax::kCommentOpener, "{;");
  syntax.AddWhere(MoveTextSyntax::kTokenStart, letter);
  syntax.AddWhere(MoveTextSyntax::kTokenChar, letter);
  syntax.Add(MoveTextSyntax::kTokenChar, "12345678+=#-");
  syntax.AddWhere(MoveTextSyntax::kTokenAfterMove, letter);
  syntax.Add(MoveTextSyntax::kSuffixStart, "!?");
  syntax.Add(MoveTextSyntax::kSuffixChar, "!?");
  syntax.Add(MoveTextSyntax::kResultStart, "0*");
  syntax.Add(MoveTextSyntax::kResultChar, "012-/*");
  syntax.variations = true;
  syntax.dotEndsMoveNumber = true;
  syntax.castlingTakesMarks = true;
  return syntax;
}

// Writes down every piece it is handed; a line "[stop]" ends the game, and a
// token "Zz" is refused with code 4.
class RecordingReader final : public MoveTextReader {
 public:
  explicit RecordingReader(PgnLineSource& source) : source_(source) {}
  std::vector<std::string> pieces;

  LineUse TakeLine(const std::string& raw, bool, std::string& line) override {
    if (raw == "[stop]") {
      source_.Unread(raw);
      return LineUse::kStop;
    }
    if (raw.empty()) return LineUse::kSkip;
    line = raw;
    return LineUse::kScan;
  }
  void LineDone() override { pieces.push_back("/"); }
  int MoveNumber(const std::string& digits) override {
    pieces.push_back("n" + digits);
    return 0;
  }
  int MoveToken(const std::string& token, bool digitCastling) override {
    if (token == "Zz") return 4;
    pieces.push_back((digitCastling ? "c" : "m") + token);
    return 0;
  }
  int Result(const std::string& token) override {
    pieces.push_back("r" + token);
    return 0;
  }
  void CommentText(const std::string& text) override { pieces.push_back("{" + text); }
  void CommentEnd() override { pieces.push_back("}"); }
  int VariationStart() override {
    pieces.push_back("(");
    return 0;
  }
  int VariationEnd() override {
    pieces.push_back(")");
    return 0;
  }

 private:
  PgnLineSource& source_;
};

std::string Joined(const std::vector<std::string>& pieces) {
  std::string out;
  for (const std::string& piece : pieces)
    out += (out.empty() ? "" : " ") + piece;
  return out;
}

TEST(MoveTextScanner, HandsEveryPieceOverInTextOrder) {
  PgnTextSource source(
      "1. e4 e5!? $1 {a {nested} comment\n"
      "over two lines} 2. Nf3 (2. f4 ; to the end\n"
      "\n"
      "2... exf4) 0-0+ 1-0\n"
      "[stop]\n"
      "3. d4\n");
  RecordingReader reader(source);
  const MoveTextScan scan = ScanMoveText(source, ScannerTestSyntax(), reader);
  EXPECT_EQ(scan.outcome, MoveTextScan::kStopped);
  EXPECT_EQ(Joined(reader.pieces),
            "n1 me4 me5 {a {nested} comment / {over two lines } n2 mNf3 ( n2 mf4 { to the end / / "
            "n2 mexf4 ) c0-0 r1-0 /");
  std::string next;
  ASSERT_TRUE(source.Next(next));
  EXPECT_EQ(next, "[stop]");  // the line that ended the game is the next one's
}

TEST(MoveTextScanner, StopsAtTheFirstErrorWithItsPlace) {
  struct Case {
    const char* text;
    int code;
    std::size_t position;
    const char* pieces;  // handed over before the error
  };
  const Case cases[] = {
      // A reader's refusal points at the token's last character.
      {"1. e4 Zz e5", 4, 7, "n1 me4"},
      // A character that begins nothing, between moves and right after one.
      {"1. e4 @", kMoveTextIllegalCharacter, 6, "n1 me4"},
      {"1. e4{x}", kMoveTextIllegalCharacter, 5, "n1 me4"},
      // A lone '.' ends a move number here: a move must follow it.
      {"1. e4 .{c}", kMoveTextIllegalCharacter, 7, "n1 me4"},
  };
  for (const Case& c : cases) {
    PgnTextSource source(c.text);
    RecordingReader reader(source);
    const MoveTextScan scan = ScanMoveText(source, ScannerTestSyntax(), reader);
    EXPECT_EQ(scan.outcome, MoveTextScan::kFailed) << c.text;
    EXPECT_EQ(scan.code, c.code) << c.text;
    EXPECT_EQ(scan.position, c.position) << c.text;
    EXPECT_EQ(scan.line, c.text);
    EXPECT_EQ(Joined(reader.pieces), c.pieces) << c.text;
  }
}

TEST(MoveTextScanner, SplitsTagLinesIntoNameAndUnescapedValue) {
  std::string name, value;
  SplitPgnTagLine(R"([White "Tal, \"M\" \\ R"])", name, value);
  EXPECT_EQ(name, "WHITE");
  EXPECT_EQ(value, R"(Tal, "M" \ R)");
  SplitPgnTagLine(R"([Event ""])", name, value);
  EXPECT_EQ(name, "EVENT");
  EXPECT_EQ(value, "");
}

}  // namespace
}  // namespace qv
