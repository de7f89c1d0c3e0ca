#include "lessons/tutorials/quiz_results.h"

#include "app/text_table.h"

namespace qv {

namespace {

constexpr int kTextNoPoints = 613;
constexpr int kTextPerfect = 614;
constexpr int kTextScored = 615;
constexpr int kTextPointsOutOf100 = 700;
constexpr int kEndgameQuiz = 411;
constexpr int kFirstMastersQuiz = 501;

struct Curve {
  int quiz;
  double a, b, c;
};

constexpr Curve kCurves[] = {
    {401, -0.02756086438, 7.58510429263, 1175.9782262939},
    {402, -0.01546086274, 7.62789849084, 1210.03133583863},
    {403, 0.02094589335, 2.59533965123, 1379.33575077676},
    {404, -0.044247856, 11.19796714594, 1079.45449907447},
    {405, -0.03787571985, 10.04753999787, 1221.7967555008},
    {406, 0.0, 5.00785530541, 1325.33777531592},
    {407, -0.02466663008, 9.56242958826, 1142.03673000352},
    {408, -0.03442117102, 9.22162525231, 1373.31969222033},
    {409, -0.06824886832, 13.95046652649, 1210.49780441953},
    {410, -0.00610726642, 7.18903775419, 1317.52539133746},
};

// Fills the first "%d" of the text with each number in turn.
std::string Format(std::string text, std::initializer_list<int> numbers) {
  std::size_t from = 0;
  for (int number : numbers) {
    const std::size_t at = text.find("%d", from);
    if (at == std::string::npos) break;
    const std::string digits = std::to_string(number);
    text.replace(at, 2, digits);
    from = at + digits.size();
  }
  return text;
}

constexpr const char* kEndgameRows[kQuizTableRows] = {
    "Over 91    Above 2400  Senior Master and Above",
    "81-90      2200-2399   Master",
    "71-80      2000-2199   Expert/Candidate Master",
    "61-70      1800-1999   Class A",
    "51-60      1600-1700   Class B",
    "41-50      1400-1599   Class C",
    "31-40      1200-1399   Class D",
    "00-30      Below 1200  Class E and Below",
};

constexpr const char* kMastersRows[kQuizTableRows] = {
    "Over 95    Above 2400  Senior Master and Above",
    "81-95      2200-2399   Master",
    "66-80      2000-2199   Expert/Candidate Master",
    "51-65      1800-1999   Class A",
    "36-50      1600-1700   Class B",
    "21-35      1400-1599   Class C",
    "06-20      1200-1399   Class D",
    "00-05      Below 1200  Class E and Below",
};

}  // namespace

std::optional<int> QuizRating(int quiz, int score) {
  for (const Curve& curve : kCurves) {
    if (curve.quiz != quiz) continue;
    const double s = score;
    return static_cast<int>(s * s * curve.a + s * curve.b + curve.c + 0.5);
  }
  return std::nullopt;
}

QuizResult RateQuiz(int quiz, int score) {
  QuizResult result;
  result.reported = score;
  if (quiz == kEndgameQuiz) {
    result.kind = QuizResultKind::kEndgameDialog;
    result.shown = score / 5;
    return result;
  }
  if (quiz >= kFirstMastersQuiz) {
    result.kind = QuizResultKind::kMastersDialog;
    result.shown = score;
    return result;
  }
  result.coachResults = true;
  result.shown = score;
  const std::optional<int> rating = QuizRating(quiz, score);
  if (!rating) {
    result.kind = QuizResultKind::kScoreMessage;
    result.message = Format(LoadText(kTextPointsOutOf100), {score});
    return result;
  }
  result.kind = QuizResultKind::kRatingMessage;
  result.reported = *rating;
  if (score == 100)
    result.message = Format(LoadText(kTextPerfect), {*rating});
  else if (score == 0)
    result.message = Format(LoadText(kTextNoPoints), {*rating});
  else
    result.message = Format(LoadText(kTextScored), {score, *rating});
  return result;
}

const char* const* EndgameQuizTable() {
  return kEndgameRows;
}
const char* const* MastersQuizTable() {
  return kMastersRows;
}

}  // namespace qv
