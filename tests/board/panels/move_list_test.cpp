/*
 * Checks that MoveListModel lays a flat run of half-moves out in numbered White/Black rows and
 * keeps its cursor, flags and row count in step as moves are added, walked through and cut off.
 * The list tests reset the model with a starting side and move number first, since those two
 * decide where a half-move lands. Plies count from 1, and position 0 stands before the first move.
 */
#include "board/panels/move_list.h"

#include <gtest/gtest.h>

#include "chess/board.h"

namespace qv {
namespace {

struct NumberingCase {
  bool whiteStarted;
  int startMove;
  std::vector<std::string> moves;
  std::vector<std::string> rows;  // "label white black" per row, "-" for an empty half
};

// Writes an empty half as "-" so that a row lacking White's move cannot read like one lacking
// Black's: "1. - e5" against "2. Nf3 -".
std::string RowText(const MoveListModel& list, int r) {
  const auto& row = list.Rows()[r];
  return list.RowLabel(r) + " " + (row.whiteText.empty() ? "-" : row.whiteText) + " " +
         (row.blackText.empty() ? "-" : row.blackText);
}

// A Black start leaves the White half of row 0 empty but still uses up its number, so from 23 Kg7
// sits in row 23 and Rd8 opens row 24.
TEST(MoveListTest, NumbersRowsFromStartSideAndMoveNumber) {
  const NumberingCase cases[] = {
      {true, 1, {"e4", "e5", "Nf3"}, {"1. e4 e5", "2. Nf3 -"}},
      {false, 1, {"e5", "Nf3", "Nc6"}, {"1. - e5", "2. Nf3 Nc6"}},
      {false, 23, {"Kg7", "Rd8"}, {"23. - Kg7", "24. Rd8 -"}},
      {true, 40, {"Qxf7+", "Kh8", "Qf8#"}, {"40. Qxf7+ Kh8", "41. Qf8# -"}},
      {true, 1, {}, {}},
  };
  for (const auto& c : cases) {
    MoveListModel list;
    list.Reset(c.whiteStarted, c.startMove);
    for (const auto& m : c.moves)
      ASSERT_EQ(list.Append(m, false), MoveListModel::kAppended) << m;
    ASSERT_EQ(list.Rows().size(), c.rows.size());
    for (size_t r = 0; r < c.rows.size(); ++r)
      EXPECT_EQ(RowText(list, r), c.rows[r]);
    EXPECT_EQ(list.PlyCount(), static_cast<int>(c.moves.size()));
    EXPECT_EQ(list.Position(), list.PlyCount());
  }
}

TEST(MoveListTest, PlyAndRowAgreeForBothStartSides) {
  for (bool white : {true, false}) {
    MoveListModel list;
    list.Reset(white, 1);
    // No move is appended here: the mapping follows from the starting side alone. With a White
    // start plies 1 and 2 share row 0; with a Black start ply 1 has row 0 to itself and plies 2
    // and 3 share row 1.
    for (int ply = 1; ply <= 9; ++ply) {
      const int r = list.RowOfPly(ply);
      EXPECT_TRUE(list.WhitePlyOfRow(r) == ply || list.BlackPlyOfRow(r) == ply) << ply;
      EXPECT_EQ(list.IsWhitePly(ply), list.WhitePlyOfRow(r) == ply);
    }
    EXPECT_EQ(list.RowOfPly(0), -1);
  }
  MoveListModel black;
  black.Reset(false, 1);
  EXPECT_EQ(black.RowOfPly(1), 0);
  EXPECT_EQ(black.RowOfPly(2), 1);
  EXPECT_EQ(black.WhitePlyOfRow(0), 0);  // no White half in row 0
}

TEST(MoveListTest, ShownSideIsComputedFromStartSideAndPly) {
  EXPECT_EQ(ShownSideToMove(kWhite, 0), kWhite);
  EXPECT_EQ(ShownSideToMove(kWhite, 3), kBlack);
  EXPECT_EQ(ShownSideToMove(kBlack, 0), kBlack);
  EXPECT_EQ(ShownSideToMove(kBlack, 2), kBlack);
  EXPECT_EQ(ShownSideToMove(kBlack, 1), kWhite);
}

TEST(MoveListTest, AppendInsideTheGameAsksForRebuild) {
  MoveListModel list;
  list.Reset(true, 1);
  list.Append("e4", false);
  list.Append("e5", false);
  ASSERT_TRUE(list.StepBack());
  // The cursor is at ply 1 of 2, so the append is turned down and the stored e5 stays.
  EXPECT_EQ(list.Append("c5", false), MoveListModel::kNeedsRebuild);
  EXPECT_EQ(list.PlyCount(), 2);
}

TEST(MoveListTest, NavigationStaysInsideTheList) {
  MoveListModel list;
  list.Reset(true, 1);
  for (const char* m : {"d4", "d5", "c4"})
    list.Append(m, false);
  EXPECT_FALSE(list.StepForward());
  EXPECT_TRUE(list.Select(0));
  EXPECT_FALSE(list.StepBack());
  // Three plies are stored, so 0 to 3 are valid and 4 is the first position past the end.
  EXPECT_FALSE(list.Select(4));
  EXPECT_FALSE(list.Select(-1));
  EXPECT_TRUE(list.StepForward());
  EXPECT_EQ(list.Position(), 1);
  EXPECT_EQ(list.CurrentRow(), 0);
  list.Select(3);
  EXPECT_EQ(list.CurrentRow(), 1);
}

TEST(MoveListTest, AlternativesFlagsFollowTheirHalf) {
  MoveListModel list;
  list.Reset(false, 1);
  list.Append("e5", true);
  list.Append("Nf3", false);
  EXPECT_TRUE(list.Rows()[0].blackHasAlternatives);
  EXPECT_FALSE(list.Rows()[1].whiteHasAlternatives);
  EXPECT_TRUE(list.SetHasAlternatives(2, true));
  EXPECT_TRUE(list.Rows()[1].whiteHasAlternatives);
  EXPECT_FALSE(list.SetHasAlternatives(9, true));
}

TEST(MoveListTest, TruncateKeepsWhiteHalfOrDropsRows) {
  MoveListModel list;
  list.Reset(true, 1);
  for (const char* m : {"e4", "e5", "Nf3", "Nc6", "Bb5"})
    list.Append(m, false);
  // Keeping 3 of 5 plies cuts row 1 in half and drops row 2; the cursor, left at 5 by the appends,
  // is pulled back to 3.
  ASSERT_TRUE(list.Truncate(3));
  ASSERT_EQ(list.Rows().size(), 2u);
  EXPECT_EQ(list.Rows()[1].whiteText, "Nf3");
  EXPECT_EQ(list.Rows()[1].blackText, "");
  EXPECT_EQ(list.Position(), 3);
  ASSERT_TRUE(list.Truncate(2));
  EXPECT_EQ(list.Rows().size(), 1u);
  EXPECT_FALSE(list.Truncate(5));
  ASSERT_TRUE(list.Truncate(0));
  EXPECT_TRUE(list.Rows().empty());
}

TEST(MoveListTest, LongTextsAreKeptWhole) {
  MoveListModel list;
  list.Reset(true, 1);
  const std::string longText = "Qxe8=Q+!!(a very long annotated move)";
  list.Append(longText, false);
  EXPECT_EQ(list.Rows()[0].whiteText, longText);
}

}  // namespace
}  // namespace qv
