// Sentences, explanations and advice from feature records, with the fixture
// table: the expected texts show the rows picked and what filled them.
#include "mentor/commentary/sentences.h"

#include <gtest/gtest.h>

#include "chess/notation.h"
#include "commentary_fixture.h"
#include "mentor/commentary/advice.h"
#include "mentor/commentary/book_services.h"
#include "mentor/commentary/display_commands.h"
#include "mentor/commentary/explanations.h"
#include "mentor/commentary/tactical_map.h"

namespace qv {
namespace {

using test::FixtureTable;
using test::FromFen;
using test::LegalMove;
using test::Position;

struct Described {
  std::string sentence;
  std::string explanation;
};

// The sentence (annotator's wording, with intro) and the explanation of a move.
Described Describe(const Position& p, const char* from, const char* to, int mode = 0) {
  Board88 work = p.board;
  MoveList legal;
  GenerateLegalMoves(work, legal, p.side);
  const MoveRecord move = LegalMove(p, from, to);
  const int index = FindMove(move, legal);
  TacticalMap before, after;
  BuildTacticalMap(p.board, p.side, before);
  MoveFeatures features;
  BuildMoveFeatures(p.board, move, before, after, features);
  Described d;
  ResetDisplayFlags();
  FeatureSentence(p.board, MovesOf(legal), index, features, true, mode, true, 99,
                  kFeatureTypeCount - 1, false, d.sentence);
  ExplainMove(p.board, p.side, move, features, d.explanation);
  return d;
}

TEST(SentencesTest, FeatureCasesPickTheirRows) {
  FixtureTable table;
  struct Case {
    const char* what;
    const char* fen;
    const char* from;
    const char* to;
    int mode;
    const char* sentence;
    const char* explanation;
  } cases[] = {
      // The rook cannot be saved once the king must move: it is trapped too.
      {"a knight fork of king and rook", "r3k3/8/8/1N6/8/8/8/4K3 w - - 0 1", "b5", "c7", 0,
       "59/0/20 20/4/1 %s 33/0/0 %s 105/18/9 %s, 35/4/0 %s 48/32/1 {G:BRa8}20/2/1 %s 34/9/0 %s "
       "61/34/21 {A:Wc7a8}{G:BRa8}20/2/1 %s 34/5/0 %s {A:Wc7e8}{G:BKe8}20/0/2 %s ",
       "180/2/1 20/2/1 %s 34/5/0 %s 20/0/1 %s"},
      {"a bishop pins a pawn to its king", "4k3/3p4/8/8/8/3B4/8/4K3 w - - 0 1", "d3", "b5", 0,
       "59/0/19 20/3/1 %s 33/0/0 %s 105/49/9 %s, 35/5/0 %s 44/32/2 {H:d7}{A:Wb5e8}20/5/2 %s ",
       "164/0/0 20/5/1 %s"},
      // Only the mate is said: arrows to the king and to the squares it cannot
      // flee to, then three pauses.
      {"mate only", "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "a1", "a8", 0,
       "59/0/18 20/2/1 %s 33/0/0 %s 105/0/9 %s, 35/0/0 %s "
       "{A:Wa8g8}{A:Wa8h8}{H:h8}{A:Wa8f8}{H:f8}41/32/2 %s{W:Delay250}{W:Delay250}{W:Delay250} ",
       "155/0/0 %s"},
      // The advice's first move: its own intro row, the castling words, and a
      // check the rook gives (not a discovered one).
      {"castling with check", "5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1", "g1", 2,
       "57/2/0 26/0/1 %s, 35/10/0 %s {A:Wf1f8}{G:BKf8}38/33/22 20/0/2 %s ", "158/0/0 %s"},
      {"a quiet move", "4k3/8/8/8/8/8/8/4K1N1 w - - 0 1", "g1", "f3", 2,
       "57/0/4 20/4/1 %s 33/0/0 %s 105/85/9 %s ", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Described d = Describe(FromFen(c.fen), c.from, c.to, c.mode);
    EXPECT_EQ(d.sentence, c.sentence);
    EXPECT_EQ(d.explanation, c.explanation);
  }
}

TEST(SentencesTest, DrawbacksOfAKnightToTheRim) {
  FixtureTable table;
  const Position p = FromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  std::string out;
  DescribeMoveDrawbacks(p.board, LegalMove(p, "g1", "h3"), out);
  EXPECT_EQ(out, "95/0/12 %s. ");
  std::string none;
  MoveRecord illegal;
  illegal.from = static_cast<std::uint8_t>(test::Sq("e2"));
  illegal.to = static_cast<std::uint8_t>(test::Sq("e5"));
  DescribeMoveDrawbacks(p.board, illegal, none);
  EXPECT_EQ(none, "");
}

}  // namespace
}  // namespace qv
