// The word builders: which rows a move, a piece or a list is made of.
#include "mentor/commentary/move_words.h"

#include <gtest/gtest.h>

#include "chess/notation.h"
#include "commentary_fixture.h"
#include "mentor/commentary/message_table.h"

namespace qv {
namespace {

using test::BoardOf;
using test::FixtureTable;
using test::Sq;

// Builds a record by hand, with no check that the move is legal or that the flags fit the board.
// Board indexes end at 119, so the casts to a byte lose nothing.
MoveRecord Move(const char* from, const char* to, std::uint16_t flags) {
  MoveRecord move;
  move.from = static_cast<std::uint8_t>(Sq(from));
  move.to = static_cast<std::uint8_t>(Sq(to));
  move.flags = flags;
  return move;
}

// Squares: c3 82, d2 99, d5 51, d6 35, e4 68, e5 52, e8 4, f3 85, g1 118, h5 55.
TEST(MoveWordsTest, MovesInWordsByStyle) {
  FixtureTable table;
  struct Case {
    const char* what;
    const char* fen;
    // The flags are taken at their word: the knight move g1 to f3 marked kMoveCheck yields the
    // check row 198, though a knight on f3 does not attack e8. For a promotion the low bits carry
    // the new piece, so kMovePromotion | 4 gives 191/4/1, the knight's row.
    MoveRecord move;
    int style;
    // Decides how a move flagged as mate ends: a1 to a8 closes with row 199 when true, and with
    // the check row 198 when false, there under style 5.
    bool withMate;
    const char* expected;
  } cases[] = {
      {"a quiet knight move, second form", "4k3/8/8/8/8/8/8/4K1N1 w - - 0 1", Move("g1", "f3", 0),
       0, true, "191/4/1 %s 194/85/2 %s"},
      {"a pawn step", "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", Move("e2", "e4", 0), 0, true,
       "194/68/2 %s"},
      {"a pawn capture names the file", "4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1",
       Move("e4", "d5", kMoveCapture), 0, true, "192/4/1 %s 195/0/0 %s 194/51/1 %s"},
      {"en passant", "4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1",
       Move("e5", "d6", kMoveCapture | kMoveEnPassant), 0, true,
       "192/4/1 %s 195/0/0 %s 194/35/1 %s 197/0/1 %s"},
      {"two knights: the file", "4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", Move("b1", "d2", 0), 0, true,
       "191/4/1 %s 192/1/0 %s 194/99/2 %s"},
      {"two rooks on a file: the rank", "4k3/R7/8/8/8/8/8/R3K3 w - - 0 1", Move("a1", "a4", 0), 0,
       true, "191/2/1 %s 193/1/0 %s 194/64/2 %s"},
      {"short castling", "4k3/8/8/8/8/8/8/4K2R w K - 0 1", Move("e1", "g1", kMoveKingCastle), 0,
       true, "196/2/2 %s"},
      {"long castling with check", "3k4/8/8/8/8/8/8/R3K3 w Q - 0 1",
       Move("e1", "c1", kMoveQueenCastle | kMoveCheck), 0, true, "196/1/1 %s 198/0/1 %s"},
      {"promotion", "4k3/P7/8/8/8/8/8/4K3 w - - 0 1", Move("a7", "a8", kMovePromotion | 4), 0, true,
       "194/0/1 %s 191/4/1 %s"},
      {"mate, named", "6k1/5ppp/8/8/8/8/8/R3K3 w - - 0 1", Move("a1", "a8", kMoveCheck | kMoveMate),
       0, true, "191/2/1 %s 194/0/1 %s 199/0/1 %s"},
      {"mate, as a check", "6k1/5ppp/8/8/8/8/8/R3K3 w - - 0 1",
       Move("a1", "a8", kMoveCheck | kMoveMate), 5, false, "191/2/1 %s 194/0/1 %s 198/0/1 %s"},
      {"coordinates", "4k3/8/8/8/8/8/8/4K1N1 w - - 0 1", Move("g1", "f3", 0), 3, true,
       "194/118/1 %s 194/85/2 %s"},
      {"long algebraic names the piece", "4k3/8/8/8/8/8/8/4K1N1 w - - 0 1",
       Move("g1", "f3", kMoveCheck), 4, true, "191/4/1 %s 194/118/1 %s 194/85/1 %s 198/0/1 %s"},
      {"long algebraic, a pawn", "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", Move("e2", "e4", 0), 4, true,
       "194/100/1 %s 194/68/2 %s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Board88 board = BoardOf(c.fen);
    std::string out = "kept ";
    // The builder returns the string it was given, so calls can be chained; comparing addresses
    // rules out a copy. In these cases the destination row ends in 2 only for a quiet move with
    // nothing after it: 194/85/2 for g1 to f3, but 194/51/1 for the capture on d5.
    EXPECT_EQ(&MoveWordsByStyle(board, kWhite, c.move, c.style, c.withMate, true, out), &out);
    EXPECT_EQ(out, std::string("kept ") + c.expected);
  }
  // A move the announcer could not match says nothing.
  std::string out;
  // The fixture's rows are still in place here, so the empty result comes from the flag and not
  // from a failed lookup.
  MoveWordsByStyle(BoardOf("4k3/8/8/8/8/8/8/4K3 w - - 0 1"), kWhite,
                   Move("e2", "e5", kMoveNotFound), 0, true, true, out);
  EXPECT_EQ(out, "");
}

TEST(MoveWordsTest, ListConnectorsAndNumbers) {
  FixtureTable table;
  std::string list;
  for (int k = 1; k <= 3; ++k) {
    list += "[";
    // The first two arguments are the item's position, counted from 1, and the list length. The
    // brackets make the empty connector before item 1 visible; item 3 of 3 gets row 186/0/1 and
    // then row 34, whose key is the 5 passed in.
    ListConnector(k, 3, false, 5, list);
    list += "]";
  }
  EXPECT_EQ(list, "[][186/0/0 %s][186/0/1 %s34/5/0 %s ]");
  list.clear();
  // With two items row 186 is left out, and only row 34 stands between the spaces.
  ListConnector(2, 2, false, 9, list);
  EXPECT_EQ(list, " 34/9/0 %s ");
  list.clear();
  ListConnector(1, 2, true, 9, list);
  EXPECT_EQ(list, " ");

  EXPECT_EQ(NumberWord(3, 5), "17/3/5 %s");
  EXPECT_EQ(OrdinalWord(12), "18/12/0 %s");
  // Without rows: the digits, and the ordinal's suffix row of the last digit.
  SetCommentaryLookup([](const std::string&, int id, int k1, int) {
    // This lookup replaces the fixture's for the rest of the test, so it must come after the
    // checks that expect fixture rows. It answers row 19 alone and echoes the key, which shows
    // what was asked for.
    return id == 19 ? "th" + std::to_string(k1) : std::string();
  });
  EXPECT_EQ(NumberWord(300, 0), "300");
  // Row 18 comes back empty, so the digits 23 are used, and 23 mod 10 = 3 is the key for row 19.
  EXPECT_EQ(OrdinalWord(23), "23th3");
}

TEST(MoveWordsTest, PieceWordsNameTheSquareOnlyWhenTheKindIsNotAlone) {
  FixtureTable table;
  const Board88 board = BoardOf("4k3/8/8/8/8/8/8/RN2K1N1 w - - 0 1");
  // Indexed by piece kind and not initialised here, so CountKinds has to set the entries itself
  // and not add to what is there.
  int counts[6];
  CountKinds(board, kWhite, counts);
  EXPECT_EQ(counts[kKnight], 2);
  std::string out;
  PieceWords(board[Sq("a1")], Sq("a1"), counts, 0, 0, true, out);
  EXPECT_EQ(out, "20/2/2 %s");  // the one rook, last in its sentence
  out.clear();
  // White has two knights, so the piece words are followed by the square: 113 in the last row is
  // b1. The single rook above gets no square.
  PieceWords(board[Sq("b1")], Sq("b1"), counts, 3, 1, false, out);
  EXPECT_EQ(out, "21/14/1 %s 32/0/1 %s 105/113/1 %s");
  out.clear();
  PieceWords(board[Sq("e8")], Sq("e8"), counts, 2, 0, false, out);
  EXPECT_EQ(out, "25/0/1 %s");  // Black's king (its own side has one)
  out.clear();
  // One piece of kind 1 and two of kind 4. Kinds with a zero count are skipped, and each number
  // row (17/1/1, then 17/2/4) fills the %s of its row 56, with row 34 joining the two.
  const int material[6] = {0, 1, 0, 0, 2, 0};
  MaterialList(material, 7, true, out);
  EXPECT_EQ(out, "56/7/11 17/1/1 %s 34/13/0 %s 56/7/204 17/2/4 %s");
}

TEST(MoveWordsTest, TheFormCodeIsTakenOutOfTheRow) {
  // The row holds a single backslash followed by A; both characters are removed and the letter is
  // returned as a number, 3 for A and 1 for G. A result of 0 means no code and leaves the row as
  // it was.
  std::string row = "You pin \\A%s.";
  EXPECT_EQ(TakeFormCode(row), 3);
  EXPECT_EQ(row, "You pin %s.");
  row = "No code %s";
  EXPECT_EQ(TakeFormCode(row), 0);
  EXPECT_EQ(row, "No code %s");
  row = "\\G%s";
  EXPECT_EQ(TakeFormCode(row), 1);
  EXPECT_EQ(PlaceholderPosition("%s x"), 0);
  EXPECT_EQ(PlaceholderPosition("x %s y"), 1);
  EXPECT_EQ(PlaceholderPosition("x %s"), 2);
  // 3 means that there is no placeholder; it is not a position after 2, the end of the row.
  EXPECT_EQ(PlaceholderPosition("x"), 3);
}

// A row is data: whatever it holds besides its first "%s" comes out as
// written, and the fill is copied, never read as a format.
TEST(MoveWordsTest, RowsAreFilledByPlainReplacement) {
  // The %s inside the fill is not expanded again, and the row's own second %s stays. Read as a
  // printf format, this row would look for arguments that do not exist.
  EXPECT_EQ(FillRow("%d%% of %s and %s %n", "50%s"), "%d%% of 50%s and %s %n");
  EXPECT_EQ(FillRow("no placeholder", "x"), "no placeholder");
  // The long fill must come through whole, which a fixed-size buffer would cut short.
  EXPECT_EQ(FillRow("%s", std::string(5000, 'a')).size(), 5000u);
}

}  // namespace
}  // namespace qv
