// The teach-mode code strings: square lists and arrow lists built from the
// tactical map, and the readers that take them apart again.
#include "mentor/commentary/overlay_codes.h"

#include <gtest/gtest.h>

#include "commentary_test_support.h"

namespace qv {
namespace {

using test::FromFen;
using test::kStart;
using test::Sq;

TEST(OverlayCodesTest, SquareNamesMustBeOnTheBoard) {
  EXPECT_EQ(SquareFromName("a8"), 0);
  EXPECT_EQ(SquareFromName("H1"), Sq("h1"));
  for (const char* bad : {"i1", "a9", "a0", "`1", "e", "e44", "", "1e"})
    EXPECT_EQ(SquareFromName(bad), -1) << bad;
  EXPECT_EQ(ReadSquareList("a2z9c1h"), (std::vector<int>{Sq("a2"), Sq("c1")}));
  EXPECT_EQ(ReadArrowCodes("Cb5c6Dc6i9Xe1e2M"),
            (std::vector<ArrowCode>{{'C', Sq("b5"), Sq("c6")}, {'X', Sq("e1"), Sq("e2")}}));
}

TEST(OverlayCodesTest, LegalDestinationsInBoardOrder) {
  const auto p = FromFen(kStart);
  EXPECT_EQ(LegalDestinations(p.board, kWhite, Sq("b1")), "a3c3");
  EXPECT_EQ(LegalDestinations(p.board, kWhite, Sq("c1")), "");
  EXPECT_EQ(LegalDestinations(p.board, kBlack, Sq("b1")), "");  // not Black's piece
}

TEST(OverlayCodesTest, FarthestSquarePerDirection) {
  struct Case {
    const char* from;
    const char* squares;
    const char* kept;
  } cases[] = {
      {"a1", "a2a3a4b1c1", "a4c1"},
      // compass order N NE E SE S SW W NW, the farthest of each
      {"d4", "c3b2d5d6e4f4g4e5f6c5b6d3", "d6f6g4d3b2b6"},
      // names off the board are skipped, a dangling character ignored
      {"a1", "a2i1a9b1c", "a2b1"},
      {"a1", "", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FarthestPerDirection(Sq(c.from), c.squares), c.kept) << c.squares;
}

TEST(OverlayCodesTest, AttackedSquaresGoThroughTheCheckedKing) {
  // The rook a1 checks the king e1; f1, g1 and h1 behind it count as attacked.
  const auto p = FromFen("4k3/8/8/8/8/8/8/r3K3 w - - 0 1");
  EXPECT_EQ(AttackedSquares(p.board, kBlack), "a8d8f8a7d7e7f7a6a5a4a3a2b1c1d1e1f1g1h1");
  AttackMap map;
  BuildAttackMap(p.board, kBlack, map);
  EXPECT_EQ(map[Sq("g1")], Sq("a1"));
  EXPECT_EQ(map[Sq("e4")], kNoSquare);
}

TEST(OverlayCodesTest, SafeAndDangerousDestinations) {
  // The pawn b4 covers a3 and c3; the knight's d2 is safe; the king's e2 and
  // the rest are free.
  const auto p = FromFen("4k3/8/8/8/1p6/8/8/1N2K3 w - - 0 1");
  const SelectionMarks marks = SelectionMoveMarks(p.board, kWhite, Sq("b1"));
  EXPECT_EQ(marks.safe, "d2");
  EXPECT_EQ(marks.danger, "a3c3");
  EXPECT_EQ(marks.arrows, "Nb1a3Nb1c3Nb1d2");  // every knight move, in order
  EXPECT_EQ(DangerSquares(p.board, kWhite), "a3c3");
  // d2 is reached by the knight and the king: listed once per move
  EXPECT_EQ(SafeSquares(p.board, kWhite), "d2d2e2f2d1f1");
}

TEST(OverlayCodesTest, MapSquaresAndTokensByKind) {
  // The bishop b5 pins the knight c6 to the king; the pawn e5 may take d5
  // en passant and win it.
  const auto p = FromFen("4k3/8/2n5/1B1pP3/8/8/8/4K3 w - d6 0 1");
  TacticalMap map;
  MarkAttackedPieces(p.board, kBlack, map);
  MarkPinsAndSkewers(p.board, kBlack, map);
  EXPECT_EQ(MapSquares(map, kMapKindPinned), "c6");
  EXPECT_EQ(MapSquareTokens(map, kMapKindPinned), "b5c6e8;");
  EXPECT_EQ(MapSquares(map, kMapKindWinnable), "c6d5");
  EXPECT_EQ(MapSquareTokens(map, kMapKindWinnable), "b5c6e8;e5d6;");
  EXPECT_EQ(MapSquares(map, kMapKindSkewered), "");
  EXPECT_EQ(MapSquareTokens(map, kMapKindSkewered), "");
}

TEST(OverlayCodesTest, PinAndSkewerArrows) {
  struct Case {
    const char* fen;
    const char* pins;
    const char* skewers;
  } cases[] = {
      // a bishop pinning a knight to the queen behind it
      {"4k3/3q4/2n5/1B6/8/8/8/4K3 w - - 0 1", "Cb5c6Dc6d7", ""},
      {"4r2k/8/2q5/1B6/8/8/8/6K1 w - - 0 1", "", "Cb5c6Dc6e8"},
      {"4k3/3p4/2n5/1B6/8/8/8/4K3 w - - 0 1", "", ""},
  };
  for (const Case& c : cases) {
    const auto p = FromFen(c.fen);
    EXPECT_EQ(PinArrows(p.board, kBlack), c.pins) << c.fen;
    EXPECT_EQ(SkewerArrows(p.board, kBlack), c.skewers) << c.fen;
    EXPECT_EQ(PinArrows(p.board, kWhite), "") << c.fen;
  }
}

TEST(OverlayCodesTest, CaptureArrowsWithRecaptures) {
  // The knight f3 may take the pawn e5 (defended by d6) or the loose rook h4.
  const auto p = FromFen("4k3/8/3p4/4p3/7r/5N2/8/4K3 w - - 0 1");
  EXPECT_EQ(CaptureArrows(p.board, kBlack), "Cf3e5Mf3h4Gd6e5");
  // An en-passant capture points at the square the pawn lands on.
  const auto ep = FromFen("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
  EXPECT_EQ(CaptureArrows(ep.board, kBlack), "Me5d6");
}

TEST(OverlayCodesTest, CheckArrows) {
  const auto mate = FromFen("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
  EXPECT_EQ(CheckArrows(mate.board, kWhite), "Ya1a8");
  const auto quiet = FromFen(kStart);
  EXPECT_EQ(CheckArrows(quiet.board, kWhite), "");
  // Black is in check from the rook a8 already: that check is shown, and of
  // the moves only those that add a checking piece (the knight's), not the
  // rook's moves along the rank.
  const auto checked = FromFen("R5k1/5ppp/8/8/6N1/8/8/6K1 w - - 0 1");
  const std::vector<ArrowCode> arrows = ReadArrowCodes(CheckArrows(checked.board, kWhite));
  ASSERT_EQ(arrows.size(), 3u);
  EXPECT_EQ(arrows[0], (ArrowCode{'M', Sq("a8"), Sq("g8")}));
  for (std::size_t i = 1; i < arrows.size(); ++i)
    EXPECT_EQ(arrows[i].from, Sq("g4"));
}

TEST(OverlayCodesTest, TacticalMoveArrows) {
  // A rook and a king: the check on a8, the rook's farthest quiet move north
  // and east, the king's one step each way.
  const auto lone = FromFen("7k/8/8/8/8/8/8/R3K3 w - - 0 1");
  EXPECT_EQ(TacticalMoveArrows(lone.board, kWhite), "Xa1a8Na1a7Na1d1Ne1e2Ne1f2Ne1f1Ne1d1Ne1d2");
  // Taking the pinned knight shows the leg behind it once.
  const auto pin = FromFen("4k3/3q4/2n5/1B6/8/8/8/4K3 w - - 0 1");
  const std::string arrows = TacticalMoveArrows(pin.board, kWhite);
  EXPECT_NE(arrows.find("Cb5c6Dc6d7"), std::string::npos) << arrows;
  EXPECT_EQ(arrows.find("Dc6d7", arrows.find("Dc6d7") + 1), std::string::npos) << arrows;
}

TEST(OverlayCodesTest, PawnSquaresOfBothColours) {
  const auto p = FromFen("4k3/1P4p1/8/8/3P4/8/6P1/4K3 w - - 0 1");
  EXPECT_EQ(PassedPawnSquares(p.board), "b7d4");
  EXPECT_EQ(IsolatedPawnSquares(p.board), "b7g7d4g2");
  EXPECT_EQ(PromotionReadySquares(p.board), "b7");
}

TEST(OverlayCodesTest, DefendedAndWinnableSquaresOfBothColours) {
  // The pawns e4 and d5 attack each other, both defended; the knight
  // c3 hangs to the bishop f6.
  const auto p = FromFen("4k3/8/2p2b2/3p4/4P3/2N2P2/8/4K3 w - - 0 1");
  EXPECT_EQ(AttackedButDefendedSquares(p.board), "d5e4");
  EXPECT_EQ(WinnableSquares(p.board), "c3");
}

}  // namespace
}  // namespace qv
