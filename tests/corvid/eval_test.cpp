#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "corvid/eval.h"
#include "corvid/eval_weights.h"
#include "corvid/position.h"

namespace corvid {
namespace {

// The same position with the colours exchanged and the board turned over.
std::string MirrorFen(const std::string& fen) {
  std::istringstream in(fen);
  std::string placement, side, castling, ep, half, full;
  in >> placement >> side >> castling >> ep >> half >> full;
  std::string ranks[8];
  int r = 0;
  for (char c : placement) {
    if (c == '/') {
      ++r;
      continue;
    }
    ranks[r] +=
        std::isalpha(static_cast<unsigned char>(c))
            ? char(std::isupper(static_cast<unsigned char>(c)) ? std::tolower(c) : std::toupper(c))
            : c;
  }
  std::string out;
  for (int i = 7; i >= 0; --i)
    out += ranks[i] + (i ? "/" : "");
  std::string c2;
  for (char c : castling)
    c2 += c == '-' ? c
                   : char(std::isupper(static_cast<unsigned char>(c)) ? std::tolower(c)
                                                                      : std::toupper(c));
  if (ep != "-") ep[1] = ep[1] == '3' ? '6' : '3';
  return out + (side == "w" ? " b " : " w ") + c2 + " " + ep + " " + half + " " + full;
}

const char* kPositions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "2r3k1/p4p2/3Rp2p/1p2P1pK/8/1P4P1/P3Q2P/1q6 b - - 0 1",
    "4k3/1P6/8/3p4/8/8/6PP/4K3 w - - 0 1",
    "6k1/5pp1/2b5/8/8/P3B3/5PPP/6K1 w - - 0 1",
};

TEST(CorvidEval, DefaultWeightsScoreMirroredPositionsAlike) {
  Params params;
  for (int own = 0; own < 2; ++own) {
    Evaluator eval;
    eval.Configure(params, own, 0);
    for (const char* fen : kPositions) {
      Position a, b;
      ASSERT_TRUE(a.SetFen(fen));
      ASSERT_TRUE(b.SetFen(MirrorFen(fen))) << MirrorFen(fen);
      EXPECT_EQ(eval.Evaluate(a), eval.Evaluate(b)) << fen;
    }
  }
}

// White two pawns up with bishops of opposite colours and nothing else is near
// a draw: scored well below the same pawns with bishops of one colour. With a
// knight each beside the bishops the extra pawns count in full again.
TEST(CorvidEval, OppositeBishopsAloneScoreNearADraw) {
  struct Case {
    const char* opposite;
    const char* sameColour;
    bool nearDraw;
  };
  const Case cases[] = {
      {"6k1/5pp1/2b5/8/8/P3B3/5PPP/6K1 w - - 0 1", "6k1/5pp1/3b4/8/8/P3B3/5PPP/6K1 w - - 0 1",
       true},
      {"6k1/5pp1/2b2n2/8/8/P3BN2/5PPP/6K1 w - - 0 1", "6k1/5pp1/3b1n2/8/8/P3BN2/5PPP/6K1 w - - 0 1",
       false},
  };
  Evaluator eval;
  eval.Configure(Params(), kWhite, 0);
  const int tempo = kEvalWeights[kWTempo];
  for (const Case& c : cases) {
    Position opposite, same;
    ASSERT_TRUE(opposite.SetFen(c.opposite));
    ASSERT_TRUE(same.SetFen(c.sameColour));
    const int a = eval.Evaluate(opposite) - tempo, b = eval.Evaluate(same) - tempo;
    ASSERT_GT(b, 100) << c.sameColour;
    EXPECT_GT(a, 0) << c.opposite;
    if (c.nearDraw)
      EXPECT_LT(2 * a, b) << c.opposite;
    else
      EXPECT_GT(2 * a, b) << c.opposite;
  }
}

// In a position that is the same for both sides, raising a weight of the engine's own
// side moves the score one way when the engine plays White and the other way by the
// same amount when it plays Black; an opponent's weight does the reverse.
TEST(CorvidEval, OwnAndOpponentWeightsFollowTheEnginesColour) {
  const char* castled = "r1bq1rk1/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQ1RK1 w - - 8 6";
  const char* pawns = "4k3/8/8/P3p3/p3P3/8/8/4K3 w - - 0 1";  // passed each other
  struct Case {
    const char* fen;
    int who;  // 0 own, 1 opponent
    bool piece;
    int index;
  };
  const Case cases[] = {
      {castled, 0, true, kQueen},       {castled, 1, true, kKnight},
      {castled, 0, false, kCentre},     {castled, 1, false, kMobility},
      {castled, 0, false, kKingSafety}, {castled, 1, false, kKingSafety},
      {pawns, 0, false, kPassedPawns},  {pawns, 1, false, kPawnWeakness},
      {pawns, 1, true, kPawn},          {castled, 0, false, -1},
      {castled, 1, false, -1},
  };
  for (const Case& c : cases) {
    Position pos;
    ASSERT_TRUE(pos.SetFen(c.fen));
    Evaluator plain;
    plain.Configure(Params(), kWhite, 0);
    int base = plain.Evaluate(pos);
    Params p;
    if (c.index < 0)
      p.attack = c.who == 0 ? 100 : -100;  // attacker or defender
    else if (c.piece)
      p.pieceValue[c.who][c.index] = 150;
    else
      p.weight[c.who][c.index] = 200;
    Evaluator asWhite, asBlack;
    asWhite.Configure(p, kWhite, 0);
    asBlack.Configure(p, kBlack, 0);
    int dWhite = asWhite.Evaluate(pos) - base;
    int dBlack = asBlack.Evaluate(pos) - base;
    EXPECT_NE(dWhite, 0) << c.fen << " who " << c.who << " index " << c.index;
    EXPECT_EQ(dWhite, -dBlack) << c.fen << " who " << c.who << " index " << c.index;
  }
  // Own piece values count for the engine's side only: a richer own queen favours White
  // when the engine plays White.
  Params p;
  p.pieceValue[0][kQueen] = 200;
  Evaluator e;
  e.Configure(p, kWhite, 0);
  Position start;
  Evaluator plain;
  plain.Configure(Params(), kWhite, 0);
  EXPECT_GT(e.Evaluate(start), plain.Evaluate(start) + 500);
}

TEST(CorvidEval, RandomnessVariesWithTheSeedOnly) {
  Params p;
  p.randomness = 100;
  Position pos;
  Evaluator a, b, c;
  a.Configure(p, kWhite, 1);
  b.Configure(p, kWhite, 1);
  int differing = 0;
  for (uint64_t seed = 2; seed < 12; ++seed) {
    c.Configure(p, kWhite, seed);
    differing += c.Evaluate(pos) != a.Evaluate(pos);
  }
  EXPECT_EQ(a.Evaluate(pos), b.Evaluate(pos));
  EXPECT_GE(differing, 5);
  p.randomness = 0;
  a.Configure(p, kWhite, 1);
  c.Configure(p, kWhite, 99);
  EXPECT_EQ(a.Evaluate(pos), c.Evaluate(pos));
}

// A square from which a piece could check the enemy king adds to the attack on
// that king only when neither an enemy pawn nor the king itself guards it. The
// black king on g8 is under attack by the queen on d3 and the rook on h3 in
// every case; one safe-check weight is raised at a time.
TEST(CorvidEval, SafeChecksAddToTheKingAttack) {
  struct Case {
    const char* fen;
    int weight;
    bool adds;
    const char* why;
  };
  const Case cases[] = {
      {"6k1/5ppp/8/3N4/8/3Q3R/5PPP/6K1 w - - 0 1", kWSafeCheckKnight, true, "Nd5 can check on e7"},
      {"6k1/5ppp/8/8/6N1/3Q3R/5PPP/6K1 w - - 0 1", kWSafeCheckKnight, false,
       "Ng4's checks on f6 and h6 are guarded by the g7 pawn"},
      {"6k1/5ppp/8/8/8/3Q3R/5PPP/4R1K1 w - - 0 1", kWSafeCheckRook, true, "Re1 can check on e8"},
      {"6k1/6pp/8/8/8/3Q3R/6PP/5RK1 w - - 0 1", kWSafeCheckRook, false,
       "Rf1's check on f8 is guarded by the king"},
      {"6k1/5ppp/8/8/8/3Q3R/5PPP/6K1 w - - 0 1", kWSafeCheckQueen, true, "Qd3 can check on d8"},
      {"6k1/5ppp/8/8/8/3Q3R/5PPP/6K1 w - - 0 1", kWSafeCheckBishop, false, "no bishop"},
  };
  for (const Case& c : cases) {
    Position pos;
    ASSERT_TRUE(pos.SetFen(c.fen)) << c.fen;
    std::vector<int> off(kEvalWeights, kEvalWeights + kWeightCount);
    for (int i = kWSafeCheckKnight; i <= kWSafeCheckQueen; ++i)
      off[size_t(i)] = 0;
    std::vector<int> on = off;
    on[size_t(c.weight)] = 8;
    Evaluator withOff, withOn;
    withOff.SetWeights(off.data());
    withOn.SetWeights(on.data());
    withOff.Configure(Params(), kWhite, 0);
    withOn.Configure(Params(), kWhite, 0);
    const int gain = withOn.Evaluate(pos) - withOff.Evaluate(pos);
    if (c.adds) {
      EXPECT_GT(gain, 0) << c.why;
    } else {
      EXPECT_EQ(gain, 0) << c.why;
    }
  }
}

// Mobility takes one value for each count of squares a piece reaches that hold
// no piece of its own side and no enemy pawn guards: raising the value for that
// count (middlegame and ending alike) raises the score by as much, the value
// for the next count not at all. Both sides keep a pawn, so no drawish scaling.
TEST(CorvidEval, MobilityTakesTheValueForThePiecesCount) {
  struct Case {
    const char* fen;
    int mg, eg;  // the runs
    int count;
  };
  const Case cases[] = {
      // c6 and e6 are guarded by the d7 pawn, e2 holds a white pawn.
      {"4k3/3p4/8/8/3N4/8/4P3/4K3 w - - 0 1", kWKnightMobilityMg, kWKnightMobilityEg, 5},
      {"4k3/3p4/8/8/8/8/4P3/N3K3 w - - 0 1", kWKnightMobilityMg, kWKnightMobilityEg, 2},
      {"4k3/3p4/8/8/8/8/4P3/2B1K3 w - - 0 1", kWBishopMobilityMg, kWBishopMobilityEg, 7},
      {"4k3/3p4/8/8/8/8/P3P3/R3K3 w - - 0 1", kWRookMobilityMg, kWRookMobilityEg, 3},
      {"4k3/3p4/8/8/8/8/P3P3/Q3K3 w - - 0 1", kWQueenMobilityMg, kWQueenMobilityEg, 10},
  };
  const std::vector<int> base(kEvalWeights, kEvalWeights + kWeightCount);
  for (const Case& c : cases) {
    Position pos;
    ASSERT_TRUE(pos.SetFen(c.fen)) << c.fen;
    auto gain = [&](int count) {
      std::vector<int> raised = base;
      raised[size_t(c.mg + count)] += 40;
      raised[size_t(c.eg + count)] += 40;
      Evaluator before, after;
      after.SetWeights(raised.data());
      before.Configure(Params(), kWhite, 0);
      after.Configure(Params(), kWhite, 0);
      return after.Evaluate(pos) - before.Evaluate(pos);
    };
    EXPECT_NEAR(gain(c.count), 40, 1) << c.fen;
    EXPECT_EQ(gain(c.count + 1), 0) << c.fen;
    EXPECT_EQ(gain(c.count - 1), 0) << c.fen;
  }
}

// Connected pawns: raising the weight for one rank changes the score by that
// much for every pawn on it that a pawn guards or that stands beside one, and
// the same position with the colours exchanged gains as much.
TEST(CorvidEval, ConnectedPawnsCountByRank) {
  struct Case {
    const char* fen;
    int rank;  // from the pawn's own side, 0 first
    int gain;
    const char* why;
  };
  const Case cases[] = {
      {"4k3/8/8/8/3PP3/8/8/4K3 w - - 0 1", 3, 32, "d4 and e4 stand side by side"},
      {"4k3/8/8/8/4P3/3P4/8/4K3 w - - 0 1", 3, 16, "d3 guards e4"},
      {"4k3/8/8/8/4P3/3P4/8/4K3 w - - 0 1", 2, 0, "nothing guards d3 or stands beside it"},
      {"4k3/8/8/8/P6P/8/8/4K3 w - - 0 1", 3, 0, "a4 and h4 are apart"},
  };
  const std::vector<int> base(kEvalWeights, kEvalWeights + kWeightCount);
  for (const Case& c : cases) {
    std::vector<int> raised = base;
    raised[size_t(kWConnectedMg + c.rank)] += 16;
    raised[size_t(kWConnectedEg + c.rank)] += 16;
    Evaluator before, after;
    after.SetWeights(raised.data());
    before.Configure(Params(), kWhite, 0);
    after.Configure(Params(), kWhite, 0);
    for (const std::string& fen : {std::string(c.fen), MirrorFen(c.fen)}) {
      Position pos;
      ASSERT_TRUE(pos.SetFen(fen)) << fen;
      EXPECT_EQ(after.Evaluate(pos) - before.Evaluate(pos), c.gain) << c.why << ": " << fen;
    }
  }
}

}  // namespace
}  // namespace corvid
