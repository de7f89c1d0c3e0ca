/*
 * Checks the way from correspondence move texts to a PGN and back. SplitCCMoves cuts a reply at
 * its semicolons, and BuildCCGamePgn replays the pieces from the starting position, writing the
 * header and short notation and reporting through complete and message whether the replay worked.
 * CCMoveText goes the other way, from a board move to its text, which is fed to the builder again.
 * The notation language is shared state, so tests that vary it set it for one scope. The last test
 * maps status codes to a result or a draw question.
 */
#include "competition/cc_game_pgn.h"

#include <gtest/gtest.h>

#include "chess/language.h"

namespace qv {
namespace {

std::string Moves(const CCGamePgn& pgn) {
  // The first blank line ends the tags, and + 2 steps over both newlines. The text must have one:
  // npos + 2 wraps to 1 and would return nearly everything.
  return pgn.pgn.substr(pgn.pgn.find("\n\n") + 2);
}

TEST(CCGamePgn, MovesReplayTheSameInEveryNotationLanguage) {
  const std::vector<std::string> moves =
      SplitCCMoves("e2-e4;d7-d5;e4xd5;Qd8xd5;Ng1-f3;Qd5-e4+;Bf1-e2;Bc8-g4;O-O;Nb8-c6;b2-b4;O-O-O");
  ASSERT_EQ(moves.size(), 12u);
  for (int language = 0; language < 6; ++language) {
    const ScopedNotationLanguage scoped(language);
    const CCGamePgn pgn = BuildCCGamePgn({"me", "you", kWhite}, moves);
    EXPECT_TRUE(pgn.complete) << language << pgn.message;
    EXPECT_EQ(pgn.plies, 12) << language;
    // Capture and check signs are dropped: e4xd5 becomes ed5 and Qd5-e4+ becomes Qe4.
    EXPECT_EQ(Moves(pgn), " 1. e4 d5 2. ed5 Qd5 3. Nf3 Qe4 4. Be2 Bg4 5. O-O Nc6 6. b4 O-O-O")
        << language;
  }
}

TEST(CCGamePgn, HeaderNamesFollowTheOpponentsColour) {
  // The colour given is the opponent's, so with kWhite the second name gets the White tag.
  CCGamePgn pgn = BuildCCGamePgn({"me", "you", kWhite}, {});
  EXPECT_NE(pgn.pgn.find("\t\t\t\t\t\t [White \"you\"]\n"), std::string::npos);
  EXPECT_NE(pgn.pgn.find("[Black \"me\"]"), std::string::npos);
  EXPECT_NE(pgn.pgn.find("[ECO \"oft \"]"), std::string::npos);
  // A quote in a name must be escaped, or it would end the tag's value early.
  pgn = BuildCCGamePgn({"me", "a\"b", kBlack}, {});
  EXPECT_NE(pgn.pgn.find("[White \"me\"]"), std::string::npos);
  EXPECT_NE(pgn.pgn.find("[Black \"a\\\"b\"]"), std::string::npos);
  EXPECT_TRUE(pgn.complete);
}

TEST(CCGamePgn, AGameThatDoesNotReplayIsRefused) {
  // In turn: e2 is already empty, e7 holds Black's own pawn, a pawn goes three squares, and a king
  // goes two.
  const char* replies[] = {"e2-e4;e2-e4", "e2-e4;Ng8-e7", "e2-e5", "e2-e4;e7-e5;Ke1-e3"};
  for (const char* reply : replies) {
    const CCGamePgn pgn = BuildCCGamePgn({"me", "you", kBlack}, SplitCCMoves(reply));
    EXPECT_FALSE(pgn.complete) << reply;
    EXPECT_FALSE(pgn.message.empty()) << reply;
  }
  // A reply of -1 yields no moves, not a move text "-1" that would fail to replay.
  EXPECT_TRUE(SplitCCMoves("-1").empty());
  EXPECT_TRUE(SplitCCMoves("").empty());
}

TEST(CCGamePgn, PromotionEnPassantMateAndLongGames) {
  CCGamePgn pgn =
      BuildCCGamePgn({"me", "you", kBlack},
                     SplitCCMoves("e2-e4;a7-a6;e4-e5;d7-d5;e5xd6ep;a6-a5;d6xc7;a5-a4;c7xb8=Q"));
  EXPECT_TRUE(pgn.complete) << pgn.message;
  // The "ep" suffix is accepted but not written, and c7xb8=Q shortens to cb8Q. Nine plies leave
  // move 5 without a Black reply.
  EXPECT_EQ(Moves(pgn), " 1. e4 a6 2. e5 d5 3. ed6 a5 4. dc7 a4 5. cb8Q");
  pgn = BuildCCGamePgn({"me", "you", kBlack}, SplitCCMoves("f2-f3;e7-e5;g2-g4;Qd8-h4#"));
  EXPECT_TRUE(pgn.complete) << pgn.message;
  EXPECT_EQ(Moves(pgn), " 1. f3 e5 2. g4 Qh4");
  // Knights back and forth: 400 plies, far past any fixed buffer.
  std::vector<std::string> shuffle;
  const char* cycle[] = {"Ng1-f3", "Ng8-f6", "Nf3-g1", "Nf6-g8"};
  for (int i = 0; i < 400; ++i)
    shuffle.push_back(cycle[i % 4]);
  pgn = BuildCCGamePgn({"me", "you", kBlack}, shuffle);
  EXPECT_TRUE(pgn.complete);
  EXPECT_EQ(pgn.plies, 400);
  // Ply index 396 is a multiple of 4, so move 199 starts a new cycle with Nf3, and move 200 takes
  // both knights home.
  EXPECT_NE(pgn.pgn.find(" 199. Nf3 Nf6 200. Ng1 Ng8"), std::string::npos);
}

TEST(CCGamePgn, PlayedMoveIsSubmittedWithEnglishLetters) {
  for (int language = 0; language < 6; ++language) {
    const ScopedNotationLanguage scoped(language);
    Board88 board;
    SetInitialPosition(board);
    MoveList list;
    GenerateLegalMoves(board, list, kWhite);
    for (const MoveRecord& move : list) {
      const std::string text = CCMoveText(board, move, kWhite);
      ASSERT_FALSE(text.empty());
      const CCGamePgn pgn = BuildCCGamePgn({"me", "you", kBlack}, {text});
      EXPECT_TRUE(pgn.complete) << language << " " << text;
      // The high hex digit is the rank and the low one the file, both from 0: 0x06 is g1 and 0x25
      // is f3.
      if (move.from == 0x06 && move.to == 0x25) {
        EXPECT_EQ(text, "Ng1-f3") << language;
      }
    }
  }
}

TEST(CCGamePgn, EndAfterALoad) {
  // An offer (18 or 19) asks only the side that did not make it. The position's own result counts
  // when the status is 0, as in {0, kWhite, 2}, but does not override 11.
  struct Case {
    int status, opponentColour, positionResult;
    bool ask;
    int result;
  } cases[] = {
      {18, kWhite, 0, true, 0},
      {18, kBlack, 0, false, 0},
      {19, kBlack, 0, true, 0},
      {19, kWhite, 0, false, 0},
      {9, kWhite, 0, false, 9},
      {10, kBlack, 0, false, 10},
      {11, kWhite, 2, false, 11},
      {0, kWhite, 2, false, 2},
      {1, kBlack, 0, false, 0},
      // The host decided it, whatever the position says.
      {2, kWhite, 0, false, 1},
      {24, kBlack, 0, false, 2},
      {22, kBlack, 0, false, 22},
      {23, kWhite, 0, false, 23},
      {6, kWhite, 0, false, 6},
      {5, kWhite, 0, false, 0},
  };
  for (const Case& c : cases) {
    const CCGameEnd end = CheckCCGameEnd(c.status, c.opponentColour, c.positionResult);
    EXPECT_EQ(end.askDraw, c.ask) << c.status << " " << c.opponentColour;
    EXPECT_EQ(end.result, c.result) << c.status << " " << c.opponentColour;
  }
  // Accepting gives 9, the agreed draw; declining gives 1 for offer 18 and 0 for offer 19.
  EXPECT_EQ(CCDrawAnswerStatus(18, true), 9);
  EXPECT_EQ(CCDrawAnswerStatus(18, false), 1);
  EXPECT_EQ(CCDrawAnswerStatus(19, false), 0);
}

}  // namespace
}  // namespace qv
