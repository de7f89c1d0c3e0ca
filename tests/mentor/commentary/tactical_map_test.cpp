// The tactical map: capture outcomes, threats, pins and skewers, pawn flags
// and castling entries, checked against hand-made positions.
#include "mentor/commentary/tactical_map.h"

#include <gtest/gtest.h>

#include "commentary_test_support.h"

namespace qv {
namespace {

using test::FromFen;
using test::LegalMove;
using test::Sq;

TEST(TacticalMapTest, CaptureOutcomeComparesValuesWhenARecaptureExists) {
  struct Case {
    const char* fen;
    const char* from;
    const char* to;
    std::uint16_t outcome;
  } cases[] = {
      // pawn takes a knight defended by a pawn: still a gain
      {"4k3/8/2p5/3n4/4P3/8/8/4K3 w - - 0 1", "e4", "d5", kCaptureGainsValue},
      // queen takes a pawn defended by a pawn: a loss
      {"4k3/8/2p5/3p4/8/8/3Q4/4K3 w - - 0 1", "d2", "d5", kCaptureLosesValue},
      // knight takes a defended knight
      {"4k3/8/2p5/3n4/8/4N3/8/4K3 w - - 0 1", "e3", "d5", kCaptureEven},
      // nothing defends the rook
      {"4k3/8/8/3r4/8/4N3/8/4K3 w - - 0 1", "e3", "d5", kCaptureUndefended},
      // en passant: the empty destination counts as the pawn, the king e7 defends d6
      {"8/4k3/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5", "d6", kCaptureEven},
  };
  for (const Case& c : cases) {
    const auto p = FromFen(c.fen);
    EXPECT_EQ(ClassifyCapture(p.board, LegalMove(p, c.from, c.to)), c.outcome) << c.fen;
  }
}

TEST(TacticalMapTest, ThreatsMarkAttackedAndWinnablePiecesWithTheirAttackers) {
  // The knight d5 is attacked by the pawn e4 and the queen d2 and defended by
  // the pawn c6; the rook a5 hangs to the bishop b4; nothing attacks c6.
  const auto p = FromFen("4k3/8/2p5/r2n4/1B2P3/8/3Q4/4K3 b - - 0 1");
  TacticalMap map;
  MarkAttackedPieces(p.board, kBlack, map);
  EXPECT_EQ(map[Sq("d5")].flags, kMapAttacked | kMapWinnable);  // a pawn takes a knight
  ASSERT_EQ(map[Sq("d5")].attackers.size(), 2u);
  EXPECT_EQ(map[Sq("d5")].attackers[0].origin, Sq("d2"));  // newest first
  EXPECT_EQ(map[Sq("d5")].attackers[1].origin, Sq("e4"));
  EXPECT_EQ(map[Sq("a5")].flags, kMapAttacked | kMapWinnable);
  EXPECT_EQ(map[Sq("c6")].flags, 0);
  EXPECT_TRUE(map[Sq("c6")].attackers.empty());
  // The other colour's threats leave Black's records alone.
  TacticalMap white;
  MarkAttackedPieces(p.board, kWhite, white);
  EXPECT_EQ(white[Sq("b4")].flags, kMapAttacked);  // Nxb4, and the queen takes back
  EXPECT_EQ(white[Sq("d5")].flags, 0);
}

TEST(TacticalMapTest, EnPassantCapturesMarkThePawnThatCanBeTaken) {
  const auto p = FromFen("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
  TacticalMap map;
  MarkAttackedPieces(p.board, kBlack, map);
  EXPECT_EQ(map[Sq("d5")].flags, kMapEnPassantTarget | kMapEnPassantWinnable);
  ASSERT_EQ(map[Sq("d5")].attackers.size(), 1u);
  EXPECT_EQ(map[Sq("d5")].attackers[0], (FeatureLink{Sq("e5"), kNoSquare, Sq("d6")}));
  EXPECT_EQ(map[Sq("d6")].flags, 0);
}

TEST(TacticalMapTest, TheKingSquareIsWinnableExactlyWhenInCheck) {
  struct Case {
    const char* fen;
    bool inCheck;
  } cases[] = {
      {"4k3/8/8/1B6/8/8/8/4K3 b - - 0 1", true},
      {"4k3/3p4/8/1B6/8/8/8/4K3 b - - 0 1", false},
      {"4k3/8/3N4/8/8/8/8/4K3 b - - 0 1", true},
      {"4k3/8/8/3N4/8/8/8/4K3 b - - 0 1", false},
  };
  for (const Case& c : cases) {
    const auto p = FromFen(c.fen);
    TacticalMap map;
    MarkAttackedPieces(p.board, kBlack, map);
    EXPECT_EQ(map.Has(Sq("e8"), kMapWinnable), c.inCheck) << c.fen;
  }
}

TEST(TacticalMapTest, PinsAndSkewersAlongTheBishopsDiagonal) {
  struct Case {
    const char* fen;
    std::uint16_t flag;  // expected on c6; 0 none
    const char* beyond;  // the piece behind, nullptr none
    bool freeMover;      // the c6 piece keeps a move that uncovers nothing
  } cases[] = {
      {"4k3/8/2n5/1B6/8/8/8/4K3 w - - 0 1", kMapPinned, "e8", false},    // the king behind
      {"4r2k/8/2n5/1B6/8/8/8/6K1 w - - 0 1", kMapPinned, "e8", false},   // a rook: worth more
      {"4k3/3q4/2n5/1B6/8/8/8/4K3 w - - 0 1", kMapPinned, "d7", false},  // the queen right behind
      {"4r2k/8/2q5/1B6/8/8/8/6K1 w - - 0 1", kMapSkewered, "e8", true},  // a queen before a rook
      {"4k3/3p4/2n5/1B6/8/8/8/4K3 w - - 0 1", 0, nullptr, true},         // a pawn behind
  };
  for (const Case& c : cases) {
    const auto p = FromFen(c.fen);
    TacticalMap map;
    MarkAttackedPieces(p.board, kBlack, map);
    MarkPinsAndSkewers(p.board, kBlack, map);
    const SquareFeatures& front = map[Sq("c6")];
    EXPECT_EQ(front.flags & (kMapPinned | kMapSkewered), c.flag) << c.fen;
    EXPECT_EQ(map.Has(Sq("c6"), kMapFreeMover), c.freeMover) << c.fen;
    ASSERT_EQ(front.attackers.size(), 1u) << c.fen;
    const FeatureLink& link = front.attackers.front();
    EXPECT_EQ(link.origin, Sq("b5")) << c.fen;
    EXPECT_EQ(link.pinner, c.beyond ? Sq("b5") : kNoSquare) << c.fen;
    EXPECT_EQ(link.beyond, c.beyond ? Sq(c.beyond) : kNoSquare) << c.fen;
  }
}

TEST(TacticalMapTest, APinIsWrittenToTheLinkOfThePinningPiece) {
  // The bishop a4 pins the knight c6 to the king; the knight b4 attacks c6
  // too and its link comes first in the list.
  const auto p = FromFen("4k3/8/2n5/8/BN6/8/8/4K3 w - - 0 1");
  TacticalMap map;
  MarkAttackedPieces(p.board, kBlack, map);
  MarkPinsAndSkewers(p.board, kBlack, map);
  ASSERT_TRUE(map.Has(Sq("c6"), kMapPinned));
  const auto& links = map[Sq("c6")].attackers;
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0], (FeatureLink{Sq("b4"), kNoSquare, kNoSquare}));
  EXPECT_EQ(links[1], (FeatureLink{Sq("a4"), Sq("a4"), Sq("e8")}));
}

TEST(TacticalMapTest, PassedIsolatedAndPromotionReadyPawns) {
  struct Case {
    const char* fen;
    const char* square;
    std::uint16_t expected;  // among passed, isolated, promotion-ready
  } cases[] = {
      // the pawn e4 has just stepped past d4's guard: not passed
      {"4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1", "e4", kMapIsolated},
      // the same placement without the double step: passed
      {"4k3/8/8/8/3pP3/8/8/4K3 b - - 0 1", "e4", kMapPassed | kMapIsolated},
      {"4k3/8/8/8/3pP3/8/8/4K3 b - - 0 1", "d4", kMapPassed | kMapIsolated},
      // neighbours on the next file: not isolated; the enemy pawn ahead on d: not passed
      {"4k3/3p4/8/8/3PP3/8/8/4K3 w - - 0 1", "d4", 0},
      {"4k3/3p4/8/8/3PP3/8/8/4K3 w - - 0 1", "e4", 0},
      // seventh rank, free square in front
      {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7", kMapPassed | kMapIsolated | kMapPromotionReady},
      // blocked in front but a capture to promote; pieces do not stop a passer
      {"nr2k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7", kMapPassed | kMapIsolated | kMapPromotionReady},
      // blocked, nothing to take
      {"1r2k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7", kMapPassed | kMapIsolated},
      {"4k3/8/8/8/8/8/6p1/4K3 b - - 0 1", "g2", kMapPassed | kMapIsolated | kMapPromotionReady},
  };
  for (const Case& c : cases) {
    const auto p = FromFen(c.fen);
    TacticalMap map;
    MarkPassedPawns(p.board, map);
    MarkIsolatedPawns(p.board, map);
    MarkPromotionCandidates(p.board, map);
    EXPECT_EQ(map[Sq(c.square)].flags, c.expected) << c.fen << " " << c.square;
  }
}

TEST(TacticalMapTest, CastlingEntriesFollowTheLegalCastlingMoves) {
  struct Case {
    const char* fen;
    std::uint16_t entries[4];  // White short, long, Black short, long
  } cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", {0, 0, 0, 0}},
      // 1.e4 e5 2.Nf3 Nc6 3.Bc4 Bc5
      {"r1bqk1nr/pppp1ppp/2n5/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4", {1, 0, 0, 0}},
      // the rook f2 watches f1: no castling through it; the queen side is free
      {"r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq - 0 1", {0, 1, 1, 1}},
      // no rights left
      {"r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const auto p = FromFen(c.fen);
    TacticalMap map;
    MarkCastlingOptions(map, p.board);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(map[kWhiteShortCastleEntry + i].flags, c.entries[i]) << c.fen << " entry " << i;
  }
}

TEST(TacticalMapTest, RescuablePiecesOfTheSideNotToMove) {
  // The bishop a7 is caught: the rook a8 attacks it, b8 is covered by the
  // rook and b6 by the pawn c7, and no check of the knight can help. The
  // knight h5, attacked by the pawn g6, can step away.
  const auto p = FromFen("r2k4/B1p5/1p4p1/7N/8/8/8/4K3 b - - 0 1");
  TacticalMap map;
  MarkRescuablePieces(p.board, kWhite, map);
  EXPECT_TRUE(map.Has(Sq("h5"), kMapRescuable));
  EXPECT_TRUE(map.Has(Sq("e1"), kMapRescuable));
  EXPECT_FALSE(map.Has(Sq("a7"), kMapRescuable));
}

TEST(TacticalMapTest, BoardHelpers) {
  EXPECT_EQ(RayDirection(Sq("a1"), Sq("a8")), 1);
  EXPECT_EQ(RayDirection(Sq("a1"), Sq("h1")), 2);
  EXPECT_EQ(RayDirection(Sq("b5"), Sq("e8")), 5);
  EXPECT_EQ(RayDirection(Sq("h8"), Sq("a1")), 7);
  EXPECT_EQ(RayDirection(Sq("e4"), Sq("a8")), 8);
  EXPECT_EQ(RayDistance(Sq("b5"), Sq("e8"), 5), 3);
  EXPECT_TRUE(IsEdgeSquare(Sq("h3")));
  EXPECT_TRUE(IsEdgeSquare(Sq("c8")));
  EXPECT_FALSE(IsEdgeSquare(Sq("g2")));
  EXPECT_TRUE(IsOnStartSquare(kWhite | kKnight, Sq("g1")));
  EXPECT_FALSE(IsOnStartSquare(kBlack | kKnight, Sq("g1")));
  EXPECT_TRUE(IsInsufficientMaterial(FromFen("4k3/8/8/8/8/8/8/2B1K3 w - - 0 1").board));
  EXPECT_FALSE(IsInsufficientMaterial(FromFen("4k3/8/8/8/8/8/8/1NB1K3 w - - 0 1").board));
  const auto mate = FromFen("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
  EXPECT_TRUE(GivesMate(mate.board, LegalMove(mate, "a1", "a8")));
  EXPECT_FALSE(GivesMate(mate.board, LegalMove(mate, "a1", "a7")));
  const auto stale = FromFen("7k/8/6K1/8/8/8/8/5Q2 w - - 0 1");
  EXPECT_TRUE(GivesStalemate(stale.board, LegalMove(stale, "f1", "f7")));
}

}  // namespace
}  // namespace qv
