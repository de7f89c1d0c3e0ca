// The move feature record: what a move changes, from the maps before and
// after it.
#include "mentor/commentary/move_features.h"

#include <gtest/gtest.h>

#include "commentary_test_support.h"

namespace qv {
namespace {

using test::FromFen;
using test::LegalMove;
using test::Sq;

MoveFeatures Features(const char* fen, const char* from, const char* to) {
  const auto p = FromFen(fen);
  TacticalMap before;
  TacticalMap after;
  BuildTacticalMap(p.board, p.side, before);
  MoveFeatures record;
  const Board88 original = p.board;
  BuildMoveFeatures(p.board, LegalMove(p, from, to), before, after, record);
  EXPECT_EQ(p.board, original);
  return record;
}

TEST(MoveFeaturesTest, AKnightForkOfKingAndRook) {
  const MoveFeatures f = Features("r3k3/8/8/1N6/8/8/8/4K3 w - - 0 1", "b5", "c7");
  ASSERT_EQ(f.threatTargetCount, 2);
  EXPECT_TRUE((f.threatTargets[0] == Sq("a8") && f.threatTargets[1] == Sq("e8")) ||
              (f.threatTargets[0] == Sq("e8") && f.threatTargets[1] == Sq("a8")));
  EXPECT_EQ(f.threatAttackers[0], 1);
  EXPECT_EQ(f.threatAttackers[1], 1);
  ASSERT_EQ(f.threatMoveCount, 2);
  EXPECT_EQ(f.threatFrom[0], Sq("c7"));
  EXPECT_EQ(f.threatFrom[1], Sq("c7"));
  EXPECT_FALSE(f.discoveredCheck);  // the moved knight gives the check
  EXPECT_EQ(f.ownHanging.count, 0);
}

TEST(MoveFeaturesTest, AnEighthThreatIsDroppedNotWrittenPastTheList) {
  // The knight f3 jumps to e5 and hits seven loose pieces; the bishop h1
  // behind it now also hits c6: eight capturing moves, seven kept.
  const MoveFeatures f = Features("7k/3n1n2/2p3p1/2p5/2rp2p1/3p1N2/8/K6B w - - 0 1", "f3", "e5");
  EXPECT_EQ(f.threatTargetCount, kFeatureListSize);
  EXPECT_EQ(f.threatMoveCount, kFeatureListSize);
  for (int i = 0; i < f.threatMoveCount; ++i)
    EXPECT_EQ(f.threatFrom[i], Sq("e5")) << i;
  int c6 = -1;
  for (int i = 0; i < f.threatTargetCount; ++i) {
    if (f.threatTargets[i] == Sq("c6")) c6 = i;
  }
  ASSERT_GE(c6, 0);
  EXPECT_EQ(f.threatAttackers[c6], 2);  // the dropped move still counts as a second attacker
  EXPECT_FALSE(f.discoveredCheck);
  EXPECT_FALSE(f.mates);
}

TEST(MoveFeaturesTest, TheListsKeepSevenEntries) {
  FeatureSquares squares;
  FeaturePins pins;
  for (int i = 0; i < kFeatureListSize; ++i) {
    EXPECT_TRUE(squares.Add(i));
    EXPECT_TRUE(pins.Add(i, 16 + i, 32 + i));
  }
  EXPECT_FALSE(squares.Add(99));
  EXPECT_FALSE(pins.Add(99, 99, 99));
  EXPECT_EQ(squares.count, kFeatureListSize);
  EXPECT_EQ(pins.count, kFeatureListSize);
  EXPECT_FALSE(squares.Contains(99));
  EXPECT_EQ(pins.beyond[kFeatureListSize - 1], 32 + kFeatureListSize - 1);
}

TEST(MoveFeaturesTest, PinsNameThePinningPieceAndThePieceBehind) {
  struct Case {
    const char* fen;
    const char* from;
    const char* to;
  } cases[] = {
      // the rook comes to the knight's file; the knight stands before its king
      {"4k3/8/4n3/8/8/8/8/R6K w - - 0 1", "a1", "e1"},
      // the same, with a knight d4 already attacking e6: its link comes first
      {"4k3/8/4n3/R7/3N4/8/8/7K w - - 0 1", "a5", "e5"},
  };
  for (const Case& c : cases) {
    const MoveFeatures f = Features(c.fen, c.from, c.to);
    ASSERT_EQ(f.pinsNoFreeMove.count, 1) << c.fen;
    EXPECT_EQ(f.pinsNoFreeMove.squares[0], Sq("e6")) << c.fen;
    EXPECT_EQ(f.pinsNoFreeMove.pinners[0], Sq(c.to)) << c.fen;
    EXPECT_EQ(f.pinsNoFreeMove.beyond[0], Sq("e8")) << c.fen;
    EXPECT_EQ(f.pinsFreeMove.count, 0) << c.fen;
  }
}

TEST(MoveFeaturesTest, BishopB5PinsNothingWhileThePawnD7StandsBetween) {
  // 1.e4 e5 2.Nf3 Nc6 3.Bb5
  const MoveFeatures f =
      Features("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", "f1", "b5");
  EXPECT_EQ(f.pinsNoFreeMove.count, 0);
  EXPECT_EQ(f.pinsFreeMove.count, 0);
  EXPECT_EQ(f.skewers.count, 0);
  EXPECT_EQ(f.threatTargetCount, 0);  // Bxc6 is answered by a pawn
}

TEST(MoveFeaturesTest, CastlingFeatures) {
  // After 1.e4 e5 2.Nf3 Nc6 the bishop's move opens the short castling.
  const MoveFeatures bc4 =
      Features("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", "f1", "c4");
  EXPECT_TRUE(bc4.ownShortCastleOpened);
  EXPECT_FALSE(bc4.ownLongCastleOpened);
  // Castling that gives check with the rook: not a discovered check.
  const MoveFeatures castles = Features("5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1", "g1");
  EXPECT_FALSE(castles.discoveredCheck);
  EXPECT_TRUE(castles.kingMove);
  // A rook that watches f8 takes the enemy's short castling away.
  const MoveFeatures closes = Features("r3k2r/8/8/8/8/8/8/4K2R w Kkq - 0 1", "h1", "f1");
  EXPECT_TRUE(closes.enemyShortCastleClosed);
  EXPECT_FALSE(closes.enemyLongCastleClosed);
}

TEST(MoveFeaturesTest, AMateOrStalemateFillsOnlyThatFlag) {
  const auto p = FromFen("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
  TacticalMap before;
  TacticalMap after;
  BuildTacticalMap(p.board, p.side, before);
  after[Sq("e4")].flags = kMapAttacked;  // left over from an earlier use
  MoveFeatures record;
  record.saved.Add(Sq("e4"));
  BuildMoveFeatures(p.board, LegalMove(p, "a1", "a8"), before, after, record);
  EXPECT_TRUE(record.mates);
  EXPECT_FALSE(record.stalemates);
  EXPECT_EQ(record.threatTargetCount, 0);
  EXPECT_EQ(record.saved.count, 0);
  EXPECT_FALSE(record.mateThreat);
  EXPECT_EQ(record.blockadedPawn, kNoSquare);
  for (int square = 0; square < 128; ++square)
    EXPECT_EQ(after[square].flags, 0) << square;

  const MoveFeatures stale = Features("7k/8/6K1/8/8/8/8/5Q2 w - - 0 1", "f1", "f7");
  EXPECT_TRUE(stale.stalemates);
  EXPECT_FALSE(stale.mates);
  EXPECT_EQ(stale.threatTargetCount, 0);
}

TEST(MoveFeaturesTest, KnightsAndTheRim) {
  struct Case {
    const char* fen;
    const char* from;
    const char* to;
    bool toRim;
    bool offRim;
  } cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "g1", "h3", true, false},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "g1", "f3", false, false},
      {"4k3/8/8/8/8/7N/8/4K3 w - - 0 1", "h3", "f4", false, true},
      {"4k3/8/8/8/5N2/8/8/4K3 w - - 0 1", "f4", "h5", true, false},
  };
  for (const Case& c : cases) {
    const MoveFeatures f = Features(c.fen, c.from, c.to);
    EXPECT_EQ(f.knightToRim, c.toRim) << c.from << c.to;
    EXPECT_EQ(f.knightOffRim, c.offRim) << c.from << c.to;
  }
}

TEST(MoveFeaturesTest, SavingAndLosingPieces) {
  // The knight attacked by the pawn d5 steps to safety.
  const MoveFeatures away = Features("4k3/8/8/3p4/4N3/8/8/4K3 w - - 0 1", "e4", "g5");
  EXPECT_TRUE(away.movedToSafety);
  EXPECT_FALSE(away.movedToDefended);
  EXPECT_EQ(away.ownHanging.count, 0);
  // A pawn that defends the knight attacked by a bishop saves it where it
  // stands.
  const MoveFeatures guard = Features("4k3/8/8/3N4/8/8/2P5/4K2b w - - 0 1", "c2", "c4");
  ASSERT_EQ(guard.saved.count, 1);
  EXPECT_EQ(guard.saved.squares[0], Sq("d5"));
  // A queen stepping into a pawn's reach hangs.
  const MoveFeatures hang = Features("4k3/8/4p3/8/8/8/8/3QK3 w - - 0 1", "d1", "d5");
  ASSERT_GE(hang.ownHanging.count, 1);
  EXPECT_EQ(hang.ownHanging.squares[0], Sq("d5"));
}

TEST(MoveFeaturesTest, PawnFeatures) {
  // The rook comes from the side to stand behind its passed pawn a6.
  const MoveFeatures behind = Features("4k3/8/P7/8/8/8/7R/4K3 w - - 0 1", "h2", "a2");
  EXPECT_EQ(behind.rookBehindPasser, Sq("a6"));
  // The passed pawn advances to its seventh rank.
  const MoveFeatures push = Features("4k3/8/P7/8/8/8/8/4K3 w - - 0 1", "a6", "a7");
  EXPECT_EQ(push.passerAdvancedTo, Sq("a7"));
  EXPECT_EQ(push.promotionReady, Sq("a7"));
  // Taking the only neighbour leaves the enemy pawn isolated; the capturing
  // pawn becomes passed.
  const MoveFeatures take = Features("4k3/8/8/3pp3/4P3/8/8/4K3 w - - 0 1", "e4", "d5");
  EXPECT_TRUE(take.enemyIsolated.Contains(Sq("e5")));
  EXPECT_TRUE(take.newPassed.Contains(Sq("d5")));
}

}  // namespace
}  // namespace qv
