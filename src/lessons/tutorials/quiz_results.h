// What a finished quiz comes to. The diagnostic tests (quizzes 401 to 410)
// turn their points into a rating by a fitted curve and say so in a message;
// the endgame quiz (411) and the masters quizzes (above 500) show their
// points in a results dialog with a scoring table. A quiz number without a
// curve shows its points and no rating. No Qt.
#pragma once

#include <optional>
#include <string>

namespace qv {

enum class QuizResultKind {
  kRatingMessage,  // message box with the rating
  kScoreMessage,   // message box with the points alone (no curve known)
  kEndgameDialog,  // the endgame quiz's results dialog
  kMastersDialog,  // the masters quizzes' results dialog
};

struct QuizResult {
  QuizResultKind kind = QuizResultKind::kScoreMessage;
  int shown = 0;              // the number the dialog shows (points out of 100)
  int reported = 0;           // what the curriculum records: the rating or the points
  std::string message;        // the message box's text for the two message kinds
  bool coachResults = false;  // the coach's diagnostic results follow
};

// The rating of a diagnostic test for its points; none for a quiz number
// without a curve.
std::optional<int> QuizRating(int quiz, int score);

// The result of quiz number quiz with score points.
QuizResult RateQuiz(int quiz, int score);

// The scoring table rows of the two results dialogs.
const char* const* EndgameQuizTable();
const char* const* MastersQuizTable();
inline constexpr int kQuizTableRows = 8;

}  // namespace qv
