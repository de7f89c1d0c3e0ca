// The mentor's game analysis: the comment of an analysed position.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/engine/game_analysis.h"
#include "game_fixture.h"

namespace qv::testing {
namespace {

// An entry whose variation is the moves given as text, played from board.
AnalysisEntry Entry(int score, const std::string& moves, const Board88& board, int side,
                    int time = 0, int depth = 0) {
  AnalysisEntry entry;
  entry.score = score;
  const std::vector<MoveRecord> line = ParseMoveList(moves, board, side, 50, true);
  EXPECT_EQ(line.empty(), moves.empty()) << moves;
  for (std::size_t i = 0; i < line.size(); ++i)
    entry.variation[i] = line[i];
  entry.variationLength = static_cast<int>(line.size());
  entry.searchTime = time;
  entry.depth = depth;
  return entry;
}

class AnalysisCommentTest : public ::testing::Test {
 protected:
  void SetUp() override { TheAnalysisServices() = AnalysisServices{}; }
  void TearDown() override { TheAnalysisServices() = AnalysisServices{}; }
};

TEST_F(AnalysisCommentTest, ScoresMatesAndBookEntries) {
  Board88 start;
  SetInitialPosition(start);
  int side = kWhite;
  const Board88 afterE4 =
      BoardFromFen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", &side);
  struct Case {
    const char* name;
    AnalysisEntry entry;
    Board88 board;
    int side, ply, moveNumber;
    std::string expected;
  };
  AnalysisEntry book;
  book.variationLength = -1;
  book.score = 250;  // a book position shows no score
  const std::vector<Case> cases = {
      {"book", book, start, kWhite, 0, 1, "Book move."},
      {"even", Entry(0, "e4 e5", start, kWhite), start, kWhite, 0, 1,
       "Score 0.00  1.e4 e5  (0:00, depth 0/0)"},
      {"ahead", Entry(125, "d4", start, kWhite, 1234, 12008), start, kWhite, 0, 1,
       "Score 1.25  1.d4  (0:12, depth 8/12)"},
      {"behind by more than a pawn", Entry(-150, "e4", start, kWhite, 6100), start, kWhite, 0, 1,
       "Score -1.50  1.e4  (1:01, depth 0/0)"},
      {"behind by less than a pawn", Entry(-99, "e4", start, kWhite), start, kWhite, 0, 1,
       "Score -0.99  1.e4  (0:00, depth 0/0)"},
      {"a hundredth behind", Entry(-1, "e4", start, kWhite), start, kWhite, 0, 1,
       "Score -0.01  1.e4  (0:00, depth 0/0)"},
      {"exactly a pawn behind", Entry(-100, "e4", start, kWhite), start, kWhite, 0, 1,
       "Score -1.00  1.e4  (0:00, depth 0/0)"},
      {"mate for White", Entry(9995, "e4", start, kWhite), start, kWhite, 0, 1,
       "MATE IN 3.  1.e4  (0:00, depth 0/0)"},
      {"mate for Black", Entry(-9999, "e4", start, kWhite), start, kWhite, 0, 1,
       "MATE IN 1.  1.e4  (0:00, depth 0/0)"},
      // Black to move after ply 1 of a game that began at move 1.
      {"Black's reply", Entry(30, "e5 Nf3", afterE4, kBlack), afterE4, kBlack, 1, 1,
       "Score 0.30  1...e5 2.Nf3  (0:00, depth 0/0)"},
      // A game set up at move 20 with Black to move: ply 2 is Black's 21st move.
      {"numbered from the game's start move", Entry(30, "e5", afterE4, kBlack), afterE4, kBlack, 2,
       20, "Score 0.30  21...e5  (0:00, depth 0/0)"},
  };
  for (const Case& c : cases) {
    std::string out = "old text";
    EXPECT_EQ(AnalysisEntryComment(c.entry, c.board, c.side, c.ply, c.moveNumber, out), 1)
        << c.name;
    EXPECT_EQ(out, c.expected) << c.name;
  }
}

// The texts come from the current text table; a table text is filled by its
// own "%d" marks only, never handed to printf.
TEST_F(AnalysisCommentTest, TableTextsAreFilledNotFormatted) {
  TheAnalysisServices().tableText = [](int id, int key1, int) -> std::string {
    if (id == 151 && key1 == 0) return "%s%n%x Wert %d,%02d %d%%";
    if (id == 152) return "[%d:%02d]";
    return "";
  };
  Board88 start;
  SetInitialPosition(start);
  std::string out;
  ASSERT_EQ(AnalysisEntryComment(Entry(-250, "e4", start, kWhite, 100), start, kWhite, 0, 1, out),
            1);
  EXPECT_EQ(out, "%n%x Wert -2,50 0%  1.e4  [0:01]");
  // Entries the table lacks keep the program's wording.
  ASSERT_EQ(AnalysisEntryComment(Entry(-40, "e4", start, kWhite), start, kWhite, 0, 1, out), 1);
  EXPECT_EQ(out, "Score -0.40  1.e4  [0:00]");
}

}  // namespace
}  // namespace qv::testing
