#include "lessons/tutorials/quiz_results.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(QuizResults, RatingsMessagesAndDialogs) {
  const struct {
    int quiz;
    int score;
    QuizResultKind kind;
    int shown;
    int reported;
    const char* message;
  } cases[] = {
      {406, 50, QuizResultKind::kRatingMessage, 50, 1576,
       "You scored 50 points out a possible 100. Your rating in this category is 1576."},
      {405, 50, QuizResultKind::kRatingMessage, 50, 1629,
       "You scored 50 points out a possible 100. Your rating in this category is 1629."},
      {401, 0, QuizResultKind::kRatingMessage, 0, 1176,
       "You scored no points in this test. Your rating in this category is 1176 or below."},
      {409, 100, QuizResultKind::kRatingMessage, 100, 1923,
       "You scored a perfect 100% on this test! Your rating in this category is 1923 or above."},
      {411, 350, QuizResultKind::kEndgameDialog, 70, 350, ""},
      {520, 80, QuizResultKind::kMastersDialog, 80, 80, ""},
      // No curve: the points and no rating.
      {412, 40, QuizResultKind::kScoreMessage, 40, 40,
       "You scored 40 points out of a possible 100."},
      {7, 0, QuizResultKind::kScoreMessage, 0, 0, "You scored 0 points out of a possible 100."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.quiz);
    const QuizResult result = RateQuiz(c.quiz, c.score);
    EXPECT_EQ(result.kind, c.kind);
    EXPECT_EQ(result.shown, c.shown);
    EXPECT_EQ(result.reported, c.reported);
    EXPECT_EQ(result.message, c.message);
  }
  EXPECT_FALSE(QuizRating(400, 50).has_value());
  EXPECT_FALSE(QuizRating(411, 50).has_value());
}

}  // namespace
}  // namespace qv
