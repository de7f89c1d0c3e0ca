// The correspondence play's texts and rules: the games list's status texts
// from either colour, the rows that wait for the user, the clock text, what
// Submit Move says instead of sending, and the list's paging at its ends.
#include "competition/cc_play.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(CCPlay, StatusTextsFollowTheUsersColour) {
  // Opponent colour 16 is White and 32 is Black. Mates, resignations, offers and time losses have
  // one code for each side, so the same code reads differently by colour: 10 is White's
  // resignation, "You Resigned" against 32 and "Opponent Resigned" against 16. Codes without a
  // text, such as 5, 7 and -1, give "unknown state".
  struct Case {
    int status;
    int opponentColour;
    const char* text;
  } cases[] = {
      {0, 16, "Your Turn"},
      {1, 32, "Opponent's Turn"},
      {2, 32, "You were Checkmated"},  // White mated, the user has White
      {2, 16, "Opponent was Checkmated"},
      {24, 16, "You were Checkmated"},
      {24, 32, "Opponent was Checkmated"},
      {3, 16, "Draw by Stalemate"},
      {4, 16, "Draw by Threefold Repetition"},
      {6, 16, "Draw by 50-Move Rule"},
      {8, 16, "Draw by Insufficient Material"},
      {9, 16, "Draw by Agreement"},
      {10, 32, "You Resigned"},
      {10, 16, "Opponent Resigned"},
      {11, 16, "You Resigned"},
      {18, 32, "You Offered Draw"},
      {18, 16, "Opponent Offered Draw"},
      {19, 16, "You Offered Draw"},
      {22, 32, "Time Exceeded"},
      {23, 32, "Opponent Exceeded Time"},
      {5, 16, "unknown state"},
      {7, 32, "unknown state"},
      {-1, 32, "unknown state"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CCGameStatusText(c.status, c.opponentColour), c.text)
        << c.status << " " << c.opponentColour;
}

TEST(CCPlay, RowsThatWaitForTheUserAreThoseToMoveOrToAnswerAnOffer) {
  EXPECT_TRUE(CCGameAwaitsUser(0, 16));
  EXPECT_TRUE(CCGameAwaitsUser(18, 16));   // White (the opponent) offered
  EXPECT_FALSE(CCGameAwaitsUser(18, 32));  // the user's own offer
  EXPECT_TRUE(CCGameAwaitsUser(19, 32));
  EXPECT_FALSE(CCGameAwaitsUser(1, 16));
  EXPECT_FALSE(CCGameAwaitsUser(9, 16));
  // Hours are neither padded nor turned into days, while minutes and seconds take two digits.
  EXPECT_EQ(CCClockText({71, 5, 9}), "71:05:09");
  EXPECT_EQ(CCClockText({0, 0, 0}), "0:00:00");
}

TEST(CCPlay, SubmitMoveSaysWhyItSendsNothing) {
  // The three numbers are the plies in the game, the ply on the board and the plies loaded. A move
  // can go out when the game is exactly one ply longer than loaded and the board shows its end:
  // 11, 11, 10 passes, while 12, 12, 10 and 11, 10, 10 are refused. The last field is a finished
  // game's text, and it takes precedence over the "already submitted" message.
  struct Case {
    const char* what;
    CCSubmitView view;
    const char* text;
  } cases[] = {
      {"one move made", {kCCUserToMove, 11, 11, 10, true, ""}, ""},
      {"a draw offered with it", {kCCDrawOffered, 11, 11, 10, true, ""}, ""},
      {"no move made", {kCCUserToMove, 10, 10, 10, true, ""}, "There is no move to be submitted."},
      {"two moves made", {kCCUserToMove, 12, 12, 10, true, ""}, "You can't submit this move."},
      {"stepped back to the loaded position",
       {kCCUserToMove, 11, 10, 10, true, ""},
       "You can't submit this move."},
      {"already sent",
       {kCCMoveSubmitted, 11, 11, 10, true, ""},
       "It's not your turn. You've already submitted a move."},
      {"sent and finished",
       {kCCMoveSubmitted, 11, 11, 10, true, "White Resigned"},
       "White Resigned"},
      {"the opponent's turn",
       {kCCNotUserToMove, 11, 11, 10, true, ""},
       "It's not your turn. You can't submit a move now."},
      {"another room",
       {kCCUserToMove, 11, 11, 10, false, ""},
       "You can submit a move only in a Correspondence Chess Game."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CCSubmitRefusal(c.view), c.text) << c.what;
  // The same one-ply rule without the view: 11 is 10 + 1, while 12 is one move too many.
  EXPECT_TRUE(CCSubmitEnabled(kCCUserToMove, 11, 10));
  EXPECT_TRUE(CCSubmitEnabled(kCCDrawOffered, 11, 10));
  EXPECT_FALSE(CCSubmitEnabled(kCCMoveSubmitted, 11, 10));
  EXPECT_FALSE(CCSubmitEnabled(kCCUserToMove, 12, 10));
}

TEST(CCPlay, PagingStopsAtBothEnds) {
  // Without any pages a step must report false, so that the caller has no page to fetch.
  CCPaging none;
  EXPECT_FALSE(none.Step(CCPaging::kNext));
  CCPaging one{1, 1};
  for (auto b : {CCPaging::kFirst, CCPaging::kPrevious, CCPaging::kNext, CCPaging::kLast})
    EXPECT_FALSE(one.Step(b));
  // Starts on page 2 of 3, so kLast moves to 3, kNext has nowhere to go, and kPrevious then kFirst
  // pass 2 to reach 1.
  CCPaging three{2, 3};
  EXPECT_TRUE(three.Step(CCPaging::kLast));
  EXPECT_EQ(three.page, 3);
  EXPECT_FALSE(three.Step(CCPaging::kNext));
  EXPECT_TRUE(three.Step(CCPaging::kPrevious));
  EXPECT_TRUE(three.Step(CCPaging::kFirst));
  EXPECT_EQ(three.page, 1);
}

TEST(CCPlay, ResetBoardKeepsTheMoveOnItsWay) {
  EXPECT_EQ(CCResetKeepPlies(kCCUserToMove, 12), 12);
  EXPECT_EQ(CCResetKeepPlies(kCCDrawOffered, 12), 12);
  // The submitted move lies one ply past the 12 loaded, so 13 are kept; otherwise a reset would
  // take back a move already sent.
  EXPECT_EQ(CCResetKeepPlies(kCCMoveSubmitted, 12), 13);
  EXPECT_EQ(CCResetKeepPlies(kCCNotUserToMove, 0), 0);
}

TEST(CCPlay, OwnStatisticsReplaceTheBlockOnlyWhenTheyChanged) {
  RatingCategory block;
  block.rating = 1500;
  block.bestRating = 1612;
  // Set so that the later comparison can show the date being cleared along with the best rating.
  block.bestRatingDate[0] = '1';
  block.winsAsWhite = 3;
  block.winsAsBlack = 1;
  block.drawsAsWhite = 2;
  block.drawsAsBlack = 0;
  block.lossesAsWhite = 4;
  block.lossesAsBlack = 5;
  const RatingCategory before = block;
  // The values are the rating, then wins, draws and losses, each as White and then as Black. They
  // equal the block's, so nothing is stored and the best rating, which is not among them,
  // survives.
  EXPECT_FALSE(StoreOwnCCStatistics(block, {1500, 3, 1, 2, 0, 4, 5}));
  EXPECT_EQ(block, before);

  ASSERT_TRUE(StoreOwnCCStatistics(block, {1516, 4, 1, 2, 0, 4, 5}));
  // Starts from a default block, so fields not set here, drawsAsBlack among them, are expected to
  // be zero.
  RatingCategory wanted;
  wanted.rating = 1516;
  wanted.winsAsWhite = 4;
  wanted.winsAsBlack = 1;
  wanted.drawsAsWhite = 2;
  wanted.lossesAsWhite = 4;
  wanted.lossesAsBlack = 5;
  EXPECT_EQ(block, wanted);  // zeros elsewhere: best rating and its date too

  RatingEntry entry;
  // Values are clamped, not wrapped: 70000 stops at 0xFFFF, where 16-bit wrapping would give 4464,
  // and -3 becomes 0.
  SetCCRatingEntry(entry, {70000, -3, 1, 2, 0, 4, 5});
  EXPECT_EQ(entry.rating, 0xFFFF);
  EXPECT_EQ(entry.winsWhite, 0);
  EXPECT_EQ(entry.winsBlack, 1);
  EXPECT_EQ(entry.drawsWhite, 2);
  EXPECT_EQ(entry.lossesWhite, 4);
  EXPECT_EQ(entry.lossesBlack, 5);
}

}  // namespace
}  // namespace qv
