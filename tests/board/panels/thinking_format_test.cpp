/*
 * Checks how an engine's thinking output becomes text: single cells, the tab-separated copy of the
 * rows, the rolling list of rows and the one-line compact form. The cell and copy functions only
 * convert values, while ThinkingRowList and CompactLineRouter keep state between calls.
 */
#include "board/panels/thinking_format.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// Times are hundredths of a second and are cut, not rounded: 5999 gives 0:59. A true flag unpacks
// 12007 as 12 * 1000 + 7, shown as 7/12, and reads 9995 as a mate: 10000 - 9995 = 5, halved and
// rounded up to 3. With false both stay plain numbers.
TEST(ThinkingFormatTest, Cells) {
  EXPECT_EQ(ThinkingTimeCell(0), "0:00");
  EXPECT_EQ(ThinkingTimeCell(5999), "0:59");
  EXPECT_EQ(ThinkingTimeCell(12345), "2:03");
  EXPECT_EQ(ThinkingTimeCell(366100), "1:01:01");
  EXPECT_EQ(ThinkingDepthCell(100001, true), "Book");
  EXPECT_EQ(ThinkingDepthCell(100002, true), "EGDB");
  EXPECT_EQ(ThinkingDepthCell(12007, true), "7/12");
  EXPECT_EQ(ThinkingDepthCell(12007, false), "12007");
  struct {
    int v;
    bool own;
    const char* text;
  } scores[] = {{-5, true, "-0.05"},    {-250, true, "-2.50"},    {0, true, "0.00"},
                {37, false, "0.37"},    {9995, true, "Mate03"},   {-9999, true, "-Mate01"},
                {9995, false, "99.95"}, {-9100, false, "-91.00"}, {9099, true, "90.99"}};
  for (const auto& s : scores)
    EXPECT_EQ(ThinkingScoreCell(s.v, s.own), s.text) << s.v;
  EXPECT_EQ(ThinkingMovesText("e4 e5\r\nNf3"), "e4 e5");
  EXPECT_EQ(CutBeforeNull("e2e4 null e7e5"), "e2e4");
  EXPECT_EQ(CutBeforeNull("null"), "");
}

TEST(ThinkingFormatTest, CopyBreaksLongMovesUnderTheMovesColumn) {
  ThinkingRow row{{"0:05", "7", "0.25", "123456", ""}};
  std::string moves;
  for (int i = 0; i < 16; ++i)
    moves += "Nf3xe5 ";
  moves.pop_back();  // 111 characters
  row.cells[4] = moves;
  ThinkingRow wide{{"1:00", "12", "-1.00", "123456789", "e4"}};
  const std::string text = ThinkingLinesCopyText({row, wide});
  const std::string head = "Time\tDepth\tScore\tPositions\tMoves\r\n";
  ASSERT_EQ(text.substr(0, head.size()), head);
  // Short positions cell: two tabs; long one: a single tab.
  EXPECT_NE(text.find("0:05\t7\t0.25\t123456\t\tNf3xe5"), std::string::npos);
  EXPECT_NE(text.find("1:00\t12\t-1.00\t123456789\te4\r\n"), std::string::npos);
  // Pieces end at the first blank from the 31st character on; continuations under Moves.
  EXPECT_NE(text.find("Nf3xe5 Nf3xe5 Nf3xe5 Nf3xe5 Nf3xe5\r\n\t\t\t\t\tNf3xe5"), std::string::npos);
  size_t continuations = 0;
  for (size_t at = 0; (at = text.find("\r\n\t\t\t\t\t", at)) != std::string::npos; ++at)
    ++continuations;
  // A blank follows each six-letter move, so the first one from the 31st character on is the 35th
  // and a piece holds five moves: 16 moves make 5 + 5 + 5 + 1, four pieces and three breaks.
  EXPECT_EQ(continuations, 3u);
  // Nothing is lost, however long the list.
  std::vector<ThinkingRow> many(2000, row);
  EXPECT_GT(ThinkingLinesCopyText(many).size(), 40960u);
}

TEST(ThinkingFormatTest, RowListKeepsOnePageAndOneSeparator) {
  ThinkingRowList list(3);
  EXPECT_TRUE(list.AddSeparator());
  EXPECT_FALSE(list.AddSeparator());
  for (int i = 0; i < 5; ++i)
    list.AddLine({{std::to_string(i), "", "", "", ""}});
  ASSERT_EQ(list.Rows().size(), 3u);
  EXPECT_EQ(list.Rows().front().cells[0], "2");
  EXPECT_EQ(list.Rows().back().cells[0], "4");
  EXPECT_TRUE(list.AddSeparator());
  EXPECT_EQ(list.Rows().back().cells[0], "----");
  EXPECT_EQ(list.Rows().size(), 3u);
  list.SetPageRows(1);
  EXPECT_EQ(list.Rows().size(), 1u);
}

TEST(ThinkingFormatTest, CompactLines) {
  EXPECT_EQ(CompactLineText("Corvid", true, false, "e4 e5"), "Corvid (White): e4 e5");
  EXPECT_EQ(CompactLineText("Corvid", false, true, "e5"), "Black: e5");
  CompactLineRouter router;
  EXPECT_TRUE(router.RouteToWhite(true, 0.3));
  EXPECT_FALSE(router.RouteToWhite(false, 5.0));  // a Black line stays on Black's line
  // The score is taken over even though that line was not routed to White.
  EXPECT_EQ(router.LastScore(), 5.0);
}

}  // namespace
}  // namespace qv
