// The demonstration's scripts: the board commands of each kind of move, the
// steps built for a line with the book's comments, and their joining.
#include "mentor/ui/practice/demo_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../../reference/test_book.h"
#include "chess/fen.h"

namespace qv {
namespace {

using testing::Line;

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++n;
  return n;
}

TEST(DemoCommands, EachKindOfMoveGivesItsBoardCommands) {
  struct Case {
    const char* text;
    int side;
    const char* commands;
  };
  const Case cases[] = {
      {"e2-e4", kWhite, "{S:e2e4}"},
      {"g8-f6", kBlack, "{S:g8f6}"},
      {"e4xd5", kWhite, "{S:e4d5}"},
      // Castling: the king, a second's wait, the rook.
      {"O-O", kWhite, "{S:e1g1}{D:1000}{S:h1f1}"},
      {"O-O-O", kWhite, "{S:e1c1}{D:1000}{S:a1d1}"},
      {"O-O", kBlack, "{S:e8g8}{D:1000}{S:h8f8}"},
      {"O-O-O", kBlack, "{S:e8c8}{D:1000}{S:a8d8}"},
      // En passant: the pawn passed stands beside the capturer.
      {"e5xd6ep", kWhite, "{S:e5d6}{X:d5}"},
      {"d4xe3ep", kBlack, "{S:d4e3}{X:e4}"},
      {"e5xd6e.p.", kWhite, "{S:e5d6}{X:d5}"},
      // Promotion: the new piece in upper case for the mover's colour.
      {"e7-e8=q", kWhite, "{S:e7e8}{P:WQe8}"},
      {"b2xa1=n", kBlack, "{S:b2a1}{P:BNa1}"},
      // Texts that name no squares give nothing.
      {"", kWhite, ""},
      {"e2", kWhite, ""},
      {"z9-e4", kWhite, ""},
      {"e2-e9", kWhite, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(MoveToDemoCommands(c.text, c.side), c.commands);
  }
}

TEST(DemoCommands, TheTextsOfPlayedMovesLeadToTheirCommands) {
  struct Case {
    const char* line;
    const char* text;      // of the line's last move
    const char* commands;  // of the line's last move
  };
  const Case cases[] = {
      {"e2e4", "e2-e4", "{S:e2e4}"},
      {"e2e4 d7d5 e4d5", "e4xd5", "{S:e4d5}"},
      {"e2e4 a7a6 e4e5 d7d5 e5d6", "e5xd6ep", "{S:e5d6}{X:d5}"},
      {"a2a3 e7e5 a3a4 e5e4 d2d4 e4d3", "e4xd3ep", "{S:e4d3}{X:d4}"},
      {"e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1g1", "O-O", "{S:e1g1}{D:1000}{S:h1f1}"},
      {"d2d4 d7d5 b1c3 b8c6 c1f4 c8f5 d1d2 d8d7 e1c1", "O-O-O", "{S:e1c1}{D:1000}{S:a1d1}"},
      {"h2h4 g7g5 h4g5 h7h6 g5h6 g8f6 h6h7 f6g8 h7g8n", "h7xg8=n", "{S:h7g8}{P:WNg8}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::vector<MoveRecord> moves = Line(c.line);
    ASSERT_FALSE(moves.empty());
    const std::string text = DemoMoveText(moves.back());
    EXPECT_EQ(text, c.text);
    const int side = moves.size() % 2 == 1 ? kWhite : kBlack;
    EXPECT_EQ(MoveToDemoCommands(text, side), c.commands);
  }
}

TEST(DemoSteps, EachMoveSetsUpItsPositionPlaysAndReadsTheBook) {
  const std::vector<MoveRecord> moves = Line("e2e4 e7e5 e1e2");
  std::vector<int> asked;
  const std::vector<std::string> steps =
      BuildDemoSteps(moves, 0, [&](const MoveRecord*, int count) {
        asked.push_back(count);
        return count == 2 ? std::string("Both kings' pawns.{U}") : std::string();
      });
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(asked, (std::vector<int>{1, 2, 3}));

  Board88 board;
  SetInitialPosition(board);
  EXPECT_EQ(steps[0].rfind("{0}{B:" + WriteFen(board, kWhite, 1, true) + "}{S:e2e4}", 0), 0u)
      << steps[0];
  MoveRecord first = moves[0];
  MakeMove(first, board);
  EXPECT_EQ(steps[1].rfind("{0}{B:" + WriteFen(board, kBlack, 1, true) + "}{S:e7e5}", 0), 0u)
      << steps[1];
  // The comment's "{U}" keeps the board at the position after the move.
  MoveRecord second = moves[1];
  MakeMove(second, board);
  EXPECT_NE(steps[1].find("Both kings' pawns.{B:" + WriteFen(board, kWhite, 2, true) + "}"),
            std::string::npos)
      << steps[1];
  EXPECT_EQ(steps[1].find("{U}"), std::string::npos);
  EXPECT_EQ(steps[2].rfind("{0}{B:" + WriteFen(board, kWhite, 2, true) + "}{S:e1e2}", 0), 0u);

  // A pause after the move's words, two after the comment, and twelve more
  // at the very end.
  EXPECT_EQ(Count(steps[0], "{W:Delay250}"), 3);
  EXPECT_EQ(Count(steps[1], "{W:Delay250}"), 3);
  EXPECT_EQ(Count(steps[2], "{W:Delay250}"), 15);
  EXPECT_EQ(Count(steps[2], "{0}"), 1);

  EXPECT_EQ(JoinDemoSteps(steps, 0), steps[0] + steps[1] + steps[2]);
  EXPECT_EQ(JoinDemoSteps(steps, 2), steps[2]);
  EXPECT_EQ(JoinDemoSteps(steps, 3), "");
  EXPECT_TRUE(BuildDemoSteps({}, 0, {}).empty());
}

TEST(DemoSteps, LongCommentsAndLongOpeningsAreNeverCut) {
  const std::vector<MoveRecord> moves =
      Line("e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7 f1e1 b7b5 a4b3 d7d6 c2c3 e8g8");
  ASSERT_EQ(moves.size(), 16u);
  const std::string comment(3000, 'x');
  const std::vector<std::string> steps = BuildDemoSteps(
      moves, 0,
      [&](const MoveRecord*, int count) { return comment + std::to_string(count) + "."; });
  ASSERT_EQ(steps.size(), 16u);
  for (std::size_t i = 0; i < steps.size(); ++i)
    EXPECT_NE(steps[i].find(comment + std::to_string(i + 1) + "."), std::string::npos) << i;
  const std::string script = JoinDemoSteps(steps, 0);
  EXPECT_GT(script.size(), 16u * 3000u);
  EXPECT_EQ(Count(script, "{0}"), 16);
  EXPECT_NE(script.find("{S:e1g1}{D:1000}{S:h1f1}"), std::string::npos);
  EXPECT_NE(script.find("{S:e8g8}{D:1000}{S:h8f8}"), std::string::npos);
}

}  // namespace
}  // namespace qv
