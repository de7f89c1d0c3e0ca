// The explanation cache, moves typed as text, the display-command writers,
// the line commentary and the advice and opening texts.
#include "mentor/commentary/explanations.h"

#include <gtest/gtest.h>

#include "chess/notation.h"
#include "commentary_fixture.h"
#include "mentor/commentary/advice.h"
#include "mentor/commentary/book_services.h"
#include "mentor/commentary/display_commands.h"
#include "mentor/commentary/sentences.h"

namespace qv {
namespace {

using test::FixtureTable;
using test::FromFen;
using test::LegalMove;
using test::Position;
using test::Sq;

// The moves (from-to pairs) played one after another from the position.
std::vector<MoveRecord> LineOf(Position p, std::initializer_list<const char*> moves) {
  std::vector<MoveRecord> line;
  for (const char* m : moves) {
    const std::string from(m, 2), to(m + 2, 2);
    MoveRecord move = LegalMove(p, from.c_str(), to.c_str());
    line.push_back(move);
    MakeMove(move, p.board);
    p.side = OtherSide(p.side);
  }
  return line;
}

// Installs book answers for the lifetime of the object.
class FixtureBook {
 public:
  FixtureBook() = default;
  ~FixtureBook() { SetCommentaryBook({}); }
  FixtureBook(const FixtureBook&) = delete;
  FixtureBook& operator=(const FixtureBook&) = delete;
};

TEST(ExplanationsTest, MovesTypedAsTextAreFoundWithTheirPromotion) {
  const Position p = FromFen("4k3/4P3/8/8/8/8/8/4K3 w - - 0 1");
  PrepareMoveExplanations(p.board, p.side);
  // e7-e8 is blocked by the king; use a free file.
  const Position q = FromFen("3k4/4P3/8/8/8/8/8/4K3 w - - 0 1");
  PrepareMoveExplanations(q.board, q.side);
  auto promotionOf = [&](std::string_view text) {
    const int i = FindMoveByText(text);
    if (i < 0) return -1;
    Board88 work = q.board;
    MoveList legal;
    GenerateLegalMoves(work, legal, q.side);
    return legal[i].flags & kPromotionKindMask;
  };
  EXPECT_EQ(promotionOf("e7e8n"), kKnight);
  EXPECT_EQ(promotionOf("E7E8N"), kKnight);
  EXPECT_EQ(promotionOf("e7e8r"), kRook);
  EXPECT_EQ(promotionOf("e7e8b"), kBishop);
  EXPECT_EQ(promotionOf("e7e8 "), kQueen);
  EXPECT_EQ(promotionOf("e7e8"), kQueen);
  EXPECT_EQ(promotionOf(std::string_view("e7e8\0", 5)), kQueen);
  EXPECT_EQ(promotionOf("e7e8\t"), kQueen);
  EXPECT_EQ(promotionOf("e7e8x"), -1);
  EXPECT_GE(FindMoveByText("e1d1"), 0);  // the letter counts only for promotions
  EXPECT_GE(FindMoveByText("e1d1x"), 0);
  // Squares off the board are no squares.
  for (const char* text : {"e7e9q", "i7e8q", "e0e8", "e7", "", "e1d", "e1@1",
                           "\xff"
                           "1d1"})
    EXPECT_EQ(FindMoveByText(text), -1) << text;
}

TEST(ExplanationsTest, EachMoveIsExplainedOnceAndKept) {
  FixtureTable table;
  FixtureBook book;
  int lookups = 0;
  CommentaryBookServices answers;
  answers.lookupLine = [&](const MoveRecord*, int count, std::string& comment, std::string& name) {
    ++lookups;
    if (count != 1) return false;
    comment = "A classical start.";
    name = "King's pawn";
    return true;
  };
  SetCommentaryBook(std::move(answers));
  Position p = FromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  PrepareMoveExplanations(p.board, p.side);
  ASSERT_EQ(ExplanationMoveCount(), 20);
  Board88 work = p.board;
  MoveList legal;
  GenerateLegalMoves(work, legal, p.side);
  const int e4 = FindMove(LegalMove(p, "e2", "e4"), legal);
  std::vector<MoveRecord> moves;
  EXPECT_EQ(MoveExplanation(e4, moves, 0, true, kStyleAlgebraic),
            "e4\tKing's pawn A classical start.");
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].to, Sq("e4"));
  EXPECT_EQ(lookups, 1);
  // Kept: the book is not asked again, even when the caller no longer wants it.
  EXPECT_EQ(MoveExplanation(e4, moves, 0, false, kStyleLongAlgebraic),
            "e4\tKing's pawn A classical start.");
  EXPECT_EQ(lookups, 1);
  EXPECT_EQ(MoveExplanation(200, moves, 0, true, 0), "");
  EXPECT_EQ(MoveExplanation(-1, moves, 0, true, 0), "");

  // A position with a check: the explanation's display commands are removed.
  p = FromFen("4k3/8/8/8/8/8/8/R3K3 w Q - 0 1");
  PrepareMoveExplanations(p.board, p.side);
  work = p.board;
  GenerateLegalMoves(work, legal, p.side);
  const int check = FindMove(LegalMove(p, "a1", "a8"), legal);
  EXPECT_EQ(MoveExplanation(check, moves, 0, false, kStyleLongAlgebraic), "Ra1-a8+\t158/0/0 %s");
  FreeMoveExplanations();
}

TEST(DisplayCommandsTest, WritersAndCleanup) {
  ResetDisplayFlags();
  std::string out;
  WriteGhost(kBlack | kKnight, Sq("c6"), true, out);
  WriteArrow(Sq("b5"), Sq("c6"), 'W', true, out);
  WriteCleanup(true, out);
  EXPECT_EQ(out, "{G:BNc6}{A:Wb5c6}{O}{R}");
  out.clear();
  WriteCleanup(true, out);  // nothing pending any more
  EXPECT_EQ(out, "");
  WriteHighlightFileRun(4, 6, 0, true, out);
  WriteHighlight(Sq("d4"), false, out);
  WriteDelay(200, out);
  WriteVoiceDelay(150, out);
  WriteMoveNoAnimation(Sq("e4"), Sq("e2"), out);
  WriteCleanup(false, out);
  EXPECT_EQ(out, "{H:e2e3e4e5e6e7e8}{H:d4}{D:200}{W:Delay150}{Sx:e4e2}{C}");

  // Move scripts and their take-backs, played from a real position.
  const Position p = FromFen("r3k2r/1P6/8/3pP3/8/8/8/R3K2R w KQkq d6 0 1");
  struct Case {
    const char* from;
    const char* to;
    const char* script;
    const char* takeBack;
  } cases[] = {
      {"e1", "g1", "{S:e1g1}{S:h1f1}", "{Sx:g1e1}{Sx:f1h1}"},
      {"e1", "c1", "{S:e1c1}{S:a1d1}", "{Sx:c1e1}{Sx:d1a1}"},
      {"e5", "d6", "{S:e5d6}{X:d5}", "{Sx:d6e5}{P:BPd5}"},
      {"b7", "a8", "{S:b7a8}{P:WQa8}", "{Sx:a8b7}{P:WPb7}{P:BRa8}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    MoveRecord move = LegalMove(p, c.from, c.to);
    std::string script;
    WriteMoveScript(move, p.side, script);
    EXPECT_EQ(script, c.script);
    Board88 work = p.board;
    MakeMove(move, work);
    std::string back;
    WriteTakeBackScript(move, p.side, back);
    EXPECT_EQ(back, c.takeBack);
  }
  std::string list;
  AppendListItem(list, "Nf3", true);
  AppendListItem(list, "?", true);
  AppendListItem(list, "", true);
  AppendListItem(list, "e4", true);
  AppendListItem(list, std::string(80, 'x'), true);
  EXPECT_EQ(list, "Nf3, e4");
}

TEST(MoveLineTest, ALineEndsAtItsFirstIllegalMove) {
  FixtureTable table;
  const Position p = FromFen("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
  std::vector<MoveRecord> line = LineOf(p, {"e2e4", "e8e7", "e1e2"});
  ASSERT_EQ(line.size(), 3u);
  line[1] = line[0];  // e2-e4 again, for Black: not a move
  int count = 3;
  std::string out;
  ResetDisplayFlags();
  DescribeMoveLine(p.board, line, count, 0, false, false, 0, out);
  EXPECT_EQ(count, 1);
  // The passed pawn advances: its ghost, which the clean-up takes off.
  EXPECT_EQ(out,
            "{W:Delay200}59/0/21 20/5/1 %s 33/0/0 %s 105/68/9 %s, 35/17/0 %s {G:WPe4}70/16/2 "
            "105/68/2 %s {O}");
  // A short mate shown from its first move alone is written as its moves.
  const Position m = FromFen("1r4k1/5ppp/8/8/8/8/R7/R5K1 w - - 0 1");
  line = LineOf(m, {"a2a8", "b8a8", "a1a8"});
  count = 3;
  out.clear();
  DescribeMoveLine(m.board, line, count, 2, false, true, kStyleAlgebraic, out);
  EXPECT_EQ(out, "1.Ra8 Rxa8 2.Rxa8#");
  // Without the mate, the first move alone is described.
  line.resize(2);
  count = 2;
  out.clear();
  DescribeMoveLine(m.board, line, count, 2, false, true, kStyleAlgebraic, out);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(out.rfind("{W:Delay200}181/0/0 ", 0), 0u) << out;
}

TEST(AdviceTest, OpeningAndAdviceTexts) {
  FixtureTable table;
  FixtureBook book;
  int picks = 0;
  Position start = FromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  CommentaryBookServices answers;
  answers.pickBookMove = [&](const MoveRecord*, int count, bool, MoveRecord& out) {
    ++picks;
    if (count != 0) return false;
    out = LegalMove(start, "e2", "e4");
    return true;
  };
  answers.lookupLine = [&](const MoveRecord*, int count, std::string& comment, std::string& name) {
    if (count != 1) return false;
    name = "King's pawn";
    comment = "Open.";
    return true;
  };
  SetCommentaryBook(std::move(answers));
  EXPECT_EQ(OpeningComment(start.board, start.side, {}, 0),
            "0/0/0 %s 194/68/1 %s.\r\n\r\n{S:e2e4}9/1/16 18/1/0 %s King's pawn Open.");
  EXPECT_EQ(picks, 1);
  // One legal move: the book is not asked.
  const Position one = FromFen("7k/8/8/8/8/8/6q1/7K w - - 0 1");
  EXPECT_EQ(OpeningComment(one.board, one.side, {}, 0),
            "0/0/0 %s 191/0/1 %s 195/0/0 %s 194/102/1 %s.\r\n\r\n2/0/0 %s");
  EXPECT_EQ(picks, 1);
  // The end of the game, and a book with nothing for the position.
  EXPECT_EQ(OpeningComment(FromFen("7k/6Q1/6K1/8/8/8/8/8 b - - 0 1").board, kBlack, {}, 0),
            "0/0/0 %s 3/0/0 %s");
  EXPECT_EQ(OpeningComment(FromFen("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1").board, kBlack, {}, 0),
            "0/0/0 %s 4/0/0 %s");
  EXPECT_EQ(OpeningComment(FromFen("7k/8/6K1/8/8/8/8/8 b - - 0 1").board, kBlack, {}, 0),
            "0/0/0 %s 5/0/0 %s");
  const std::vector<MoveRecord> e4 = {LegalMove(start, "e2", "e4")};
  Board88 after = start.board;
  MoveRecord played = e4[0];
  MakeMove(played, after);
  EXPECT_EQ(OpeningComment(after, kBlack, e4, 1), "");
  // The book advice gives the reply in notation too, and the opening's name.
  EXPECT_EQ(BookAdviceComment(start.board, start.side, {}, 0, kStyleAlgebraic),
            "0/0/0 %s e4 (194/68/1 %s).\r\n\r\n{S:e2e4}9/1/16 18/1/0 %s King's pawn");
  EXPECT_EQ(BookAdviceComment(after, kBlack, e4, 1, kStyleAlgebraic), "");

  // The advice: an illegal first move, the first move alone, the whole line.
  const Position pawns = FromFen("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
  const std::vector<MoveRecord> push = LineOf(pawns, {"e2e4", "e8e7"});
  EXPECT_EQ(AdviceLineComment(pawns.board, pawns.side, push.data(), 2, kStyleAlgebraic),
            "0/0/0 %s e4 (194/68/1 %s).\r\n\r\n{W:Delay200}181/0/0 20/5/1 %s 33/0/0 %s 105/68/9 "
            "%s {G:WPe4}70/0/22 105/68/2 %s {O}");
  const std::string advice = AdviceComment(pawns.board, pawns.side, push.data(), 2);
  EXPECT_EQ(
      advice.rfind("0/0/0 %s 194/68/1 %s.\r\n\r\n1/0/0 %s {S:e2e4}{W:Delay200}57/0/5 20/5/1 %s "
                   "33/0/0 %s 105/68/9 %s, 35/17/0 %s {G:WPe4}70/0/22 105/68/2 %s {O}, "
                   "{S:e8e7}{W:Delay200}59/0/32 20/0/1 %s 33/0/0 %s 105/20/9 %s ",
                   0),
      0u)
      << advice;
  MoveRecord illegal;
  illegal.from = static_cast<std::uint8_t>(Sq("e2"));
  illegal.to = static_cast<std::uint8_t>(Sq("e5"));
  EXPECT_EQ(AdviceComment(start.board, start.side, &illegal, 1), "0/0/0 %s 8/0/0 %s");
}

}  // namespace
}  // namespace qv
