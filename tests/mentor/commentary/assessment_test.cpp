// Position assessment: the material summary's figures and the sentences
// about a line, with rows that name themselves ("<id>/<key1>/<key2>").
#include "mentor/commentary/assessment.h"

#include <gtest/gtest.h>

#include "commentary_test_support.h"

namespace qv {
namespace {

using test::FromFen;
using test::kStart;
using test::LegalMove;
using test::Sq;

// Rows read "<id>/<k1>/<k2>", with " %s" on the rows that take a list or a
// sentence; material lists read "[QRBNP counts]" and ordinals "#n".
AssessmentWords FixtureWords() {
  AssessmentWords words;
  words.row = [](int id, int key1, int key2) {
    std::string text = std::to_string(id) + "/" + std::to_string(key1) + "/" + std::to_string(key2);
    for (int filled : {35, 36, 52, 53, 78, 79, 100, 101, 102, 103})
      if (id == filled) text += " %s";
    return text;
  };
  words.materialList = [](const std::array<int, 6>& counts, int, bool) {
    std::string text = "[";
    for (int k = 1; k < 6; ++k)
      text += std::to_string(counts[static_cast<std::size_t>(k)]);
    return text + "]";
  };
  words.ordinal = [](int n) { return "#" + std::to_string(n); };
  return words;
}

TEST(AssessmentTest, StartingPositionFigures) {
  const auto p = FromFen(kStart);
  MaterialSummary s;
  BuildMaterialSummary(p.board, s);
  EXPECT_EQ(s.material[0], 39);
  EXPECT_EQ(s.material[1], 39);
  EXPECT_EQ(s.pawnScore[0], s.pawnScore[1]);
  EXPECT_EQ(s.mobility[0], s.mobility[1]);
  EXPECT_EQ(s.kingSafety[0], s.kingSafety[1]);
  EXPECT_EQ(s.kingDistance, 7);
  EXPECT_EQ(s.kingCentreDistance[1], 3 + 0);  // e1: rank 1 is 3 away, the e-file 0
  EXPECT_EQ(s.counts[1][kPawn], 8);
  EXPECT_EQ(s.counts[0][kKing], 1);
  EXPECT_EQ(s.stronger, kWhite);
  EXPECT_FALSE(s.bareEnding);
  EXPECT_FALSE(s.insufficientMaterial);
}

TEST(AssessmentTest, PawnStructureScores) {
  struct Case {
    const char* fen;
    int side;
    int score;
  } cases[] = {
      // a lone passed, isolated d4 pawn: 20 + 5 x 5 - 20
      {"4k3/8/8/8/3P4/8/8/4K3 w - - 0 1", kWhite, 25},
      // the same seen from Black's side of the board: d5
      {"4k3/8/8/3p4/8/8/8/4K3 w - - 0 1", kBlack, 25},
      // doubled and isolated on d: each loses 68; a pawn straight behind
      // protects nothing
      {"4k3/8/8/8/3P4/3P4/8/4K3 w - - 0 1", kWhite, (20 + 25 - 68) + (10 + 20 - 68)},
      // d4 and e4 side by side, both passed: (20 + 25 + 6) + (20 + 30 + 6)
      {"4k3/8/8/8/3PP3/8/8/4K3 w - - 0 1", kWhite, 51 + 56},
      // d4 protected by c3: (20 + 25 + 3) + (10 + 8 + 3 for protecting d4)
      {"4k3/8/8/8/3P4/2P5/8/4K3 w - - 0 1", kWhite, 48 + 21},
  };
  for (const Case& c : cases) {
    const auto p = FromFen(c.fen);
    EXPECT_EQ(PawnStructure(p.board, c.side, false).score, c.score) << c.fen;
  }
}

TEST(AssessmentTest, PawnStructureCommands) {
  const auto p = FromFen("4k3/8/8/8/3P4/2P5/8/4K3 w - - 0 1");
  EXPECT_EQ(PawnStructure(p.board, kWhite, true).commands,
            "{G:WPd4}{G:WPc3}{H:d5d6d7d8}{H:c4c5c6c7c8}{A:Wc3d4}");
  const auto lone = FromFen("4k3/8/8/8/3P4/8/8/4K3 w - - 0 1");
  EXPECT_EQ(PawnStructure(lone.board, kWhite, true).commands,
            "{G:WPd4}{H:d5d6d7d8}{H:c8c7c6c5c4c3c2c1}");  // the kings hold the e-file
}

TEST(AssessmentTest, ActivityAndEndings) {
  // A centralised knight is worth more than one on the rim; a rook and king
  // against a bare king is a bare ending.
  MaterialSummary centre;
  BuildMaterialSummary(FromFen("4k3/8/8/8/3N4/8/8/4K3 w - - 0 1").board, centre);
  MaterialSummary rim;
  BuildMaterialSummary(FromFen("4k3/8/8/8/N7/8/8/4K3 w - - 0 1").board, rim);
  EXPECT_GT(centre.mobility[1], rim.mobility[1]);
  EXPECT_EQ(centre.mobility[0], 0);
  MaterialSummary bare;
  BuildMaterialSummary(FromFen("4k3/8/8/8/8/8/8/R3K3 w - - 0 1").board, bare);
  EXPECT_TRUE(bare.bareEnding);
  EXPECT_EQ(bare.kingDistance, 7);
  MaterialSummary dead;
  BuildMaterialSummary(FromFen("4k3/8/8/8/8/8/8/2B1K3 w - - 0 1").board, dead);
  EXPECT_TRUE(dead.insufficientMaterial);
  EXPECT_FALSE(dead.bareEnding);  // a bishop is less than a rook's worth
}

TEST(AssessmentTest, MaterialBalance) {
  const AssessmentWords words = FixtureWords();
  EXPECT_EQ(MaterialBalance(FromFen(kStart).board, words), "142/0/1");
  // White is a knight up.
  EXPECT_EQ(MaterialBalance(
                FromFen("r1bqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1").board, words),
            "52/5/16 [00010]");
  // Black has more material but not as many pieces of every kind.
  EXPECT_EQ(MaterialBalance(FromFen("4k3/8/8/8/8/8/PPP5/3qK3 w - - 0 1").board, words), "");
}

TEST(AssessmentTest, AssessLineSentences) {
  const AssessmentWords words = FixtureWords();
  // White wins the knight d5 and then the pawn h5.
  const auto p = FromFen("4k3/8/8/3n3p/8/8/8/3RK3 w - - 0 1");
  MoveRecord line[3] = {};
  line[0].from = Sq("d1"), line[0].to = Sq("d5");
  line[1].from = Sq("e8"), line[1].to = Sq("e7");
  line[2].from = Sq("d5"), line[2].to = Sq("h5");
  EXPECT_EQ(AssessLine(p.board, line, 3, kWhite, 0, true, 99, 2, 3, false, words),
            "100/0/1 52/16/2 [00011] 101/0/1 54/16/1");
  // Viewer's own wording, without the intro, one sentence only.
  EXPECT_EQ(AssessLine(p.board, line, 3, kWhite, 2, false, 1, 2, 3, false, words),
            "52/0/2 [00011]");
  // Seen from Black, who moved second: what Black lost.
  EXPECT_EQ(AssessLine(p.board, line, 1, kWhite, 0, false, 99, 2, 2, false, words),
            "52/16/2 [00010]");
  // With comparisons: four points do not make a sentence of their own.
  EXPECT_EQ(AssessLine(p.board, line, 3, kWhite, 0, false, 99, 3, 3, true, words), "54/16/1");
  // Nothing changed on a quiet line: the "nothing to say" row.
  MoveRecord quiet[1] = {};
  quiet[0].from = Sq("e1"), quiet[0].to = Sq("f2");
  EXPECT_EQ(AssessLine(p.board, quiet, 1, kWhite, 0, false, 99, 2, 3, true, words), "89/0/1");
}

TEST(AssessmentTest, AMateEndsTheAssessment) {
  const AssessmentWords words = FixtureWords();
  const auto p = FromFen("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
  MoveRecord mate[1] = {LegalMove(p, "a1", "a8")};
  EXPECT_EQ(AssessLine(p.board, mate, 1, kWhite, 0, false, 99, 0, 10, false, words), "78/1/1 #1");
  // From Black's side the other side mated.
  const auto black = FromFen("r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1");
  MoveRecord answer[1] = {LegalMove(black, "a8", "a1")};
  EXPECT_EQ(AssessLine(black.board, answer, 1, kBlack, 0, false, 99, 0, 10, false, words),
            "78/1/1 #1");
  // Black moves first and White stalemates: the other side finished.
  const auto stale = FromFen("6k1/8/6K1/8/8/8/8/5Q2 b - - 0 1");
  MoveRecord st[2] = {LegalMove(stale, "g8", "h8")};
  st[1].from = Sq("f1"), st[1].to = Sq("f7");
  EXPECT_EQ(AssessLine(stale.board, st, 2, kBlack, 0, false, 99, 0, 10, false, words), "79/2/1 #1");
}

TEST(AssessmentTest, ExchangeAndLineOutcomes) {
  const AssessmentWords words = FixtureWords();
  // Rxd5 Rxd5: White wins a knight and loses the rook.
  const auto p = FromFen("3rk3/8/8/3n4/8/8/8/3RK3 w - - 0 1");
  MoveRecord line[2] = {};
  line[0].from = Sq("d1"), line[0].to = Sq("d5");
  line[1].from = Sq("d8"), line[1].to = Sq("d5");
  EXPECT_EQ(ExchangeOutcome(p.board, kWhite, line, 2, words),
            "35/51/1 52/16/2 [00010] 34/13/1 53/16/2 [01000]");
  // The engine's line kept the rook: the played line is worse by the rook.
  MoveRecord better[1] = {};
  better[0].from = Sq("e1"), better[0].to = Sq("e2");
  EXPECT_EQ(CompareLineOutcomes(p.board, kWhite, better, 1, line, 2, words),
            "35/50/1 53/16/2 [01000]");
  EXPECT_EQ(CompareLineOutcomes(p.board, kWhite, line, 2, better, 1, words), "");
}

}  // namespace
}  // namespace qv
