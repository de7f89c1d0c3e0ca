// The analysis of a game's scores and the paragraphs of its report.
#include "mentor/postgame/postgame_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game_result.h"
#include "mentor/postgame/postgame_sentences.h"
#include "postgame_fixture.h"

namespace qv::testing {
namespace {

// Scores of consecutive plies, White moving first.
std::vector<MoveEvaluation> Scores(std::initializer_list<int> scores) {
  std::vector<MoveEvaluation> list;
  // Incremented before use, so the first score belongs to ply 1 and odd plies are White's. Scores
  // keep one sign convention for both sides: positive means White is ahead.
  int ply = 0;
  for (const int s : scores) {
    ++ply;
    list.push_back({ply, ply % 2 == 1 ? kWhite : kBlack, s});
  }
  return list;
}

// The same gap weighs more among strong players: 199 points at 700 still count as equal (band 0),
// while 30 points at 2100 already give band 2. Bands 1 and 3 mean a stronger opponent, 2 and 4 a
// weaker one, with 3 and 4 for the wide gaps.
TEST(PostGameReport, RatingBandsNarrowAsRatingsRise) {
  const struct {
    int user, opponent, band;
  } cases[] = {
      {1850, 1900, 0}, {1850, 1930, 1}, {1930, 1850, 2}, {1850, 1950, 3}, {1950, 1850, 4},
      {700, 899, 0},   {700, 900, 1},   {500, 900, 3},   {901, 751, 2},   {901, 651, 4},
      {2100, 2129, 0}, {2100, 2070, 2}, {2100, 2160, 3}, {1200, 1200, 0}, {0, 0, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RatingBand(c.user, c.opponent), c.band) << c.user << " vs " << c.opponent;
}

TEST(PostGameReport, CourseOfTheGameFromItsScores) {
  // White leads from ply 3 on, then blunders at ply 7 into a lead for Black
  // that stays no larger than the blunder's score.
  const auto blunder = Scores({50, 40, 250, 240, 260, 250, -400, -390, -380, -370});
  // outcome is seen from side, the user's colour. A blunder decides the course only if the side
  // that made it failed to win, so the same list is a blunder game when Black wins and a disputed
  // one when White does. In the small-steps row no move shifts the score by more than 120, below
  // the threshold of 150, so its lead change is no blunder.
  const struct {
    const char* what;
    std::vector<MoveEvaluation> list;
    int outcome, side, course;
  } cases[] = {
      {"even all game", Scores({10, -20, 30, 0, 50, -40, 20, 10, 0, 5}), 2, kWhite,
       kCourseBalanced},
      {"White ahead from ply 3", Scores({50, 40, 250, 240, 400, 380, 600, 590, 900, 880}), 1,
       kWhite, kCourseDominated},
      {"three lead changes", Scores({300, 250, -300, -250, 300, 250, -300, -250}), 1, kWhite,
       kCourseDisputed},
      {"Black won on White's blunder", blunder, 1, kBlack, kCourseBlunder},
      {"White lost on its own blunder", blunder, 0, kWhite, kCourseBlunder},
      {"drawn after a blunder", blunder, 2, kWhite, kCourseBlunder},
      {"the winner's own blunder decided nothing", blunder, 1, kWhite, kCourseDisputed},
      {"a larger score after the blunder",
       Scores({50, 40, 250, 240, 260, 250, -400, -390, -380, -700}), 1, kBlack, kCourseDisputed},
      {"one lead change in small steps", Scores({150, 210, 220, 100, -20, -140, -260, -270}), 0,
       kWhite, kCourseDisputed},
  };
  for (const auto& c : cases) {
    const CourseFacts f =
        ClassifyGameCourse(c.list, static_cast<int>(c.list.size()), 0, c.outcome, c.side, 150);
    EXPECT_EQ(f.course, c.course) << c.what;
  }
  // Ply 7 takes the score from 250 to -400. Only the passage from White's lead to Black's is a
  // lead change; gaining the first lead at ply 3 is not counted.
  const CourseFacts f = ClassifyGameCourse(blunder, 10, 0, 1, kBlack, 150);
  EXPECT_EQ(f.blunderPly, 7);
  EXPECT_EQ(f.scoreBeforeBlunder, 250);
  EXPECT_EQ(f.leadChanges, 1);
}

TEST(PostGameReport, BestAndWorstMovesMissedMatesAndTheFinalMateRun) {
  // White's best move is ply 3, from 40 to 250, a gain of 210. Ply 9 drops from 9995 to 300, a
  // swing of 9695. The mate score at ply 8 stands apart from the final run, which starts at ply 10
  // because ply 9 interrupts it.
  const auto list = Scores({50, 40, 250, 240, 260, 250, -400, 9995, 300, -9990, -9992});
  const CourseFacts white = ClassifyGameCourse(list, 11, 0, 0, kWhite, 150);
  EXPECT_EQ(white.bestPly, 3);
  EXPECT_EQ(white.bestGain, 210);
  // Letting the mate go at ply 9 costs more than the blunder at ply 7.
  EXPECT_EQ(white.worstPly, 9);
  EXPECT_EQ(white.worstSwing, 9695);
  // The same game cut off before the mate scores: ply 7 is now the worst move, with 250 + 400 =
  // 650.
  const CourseFacts noMate =
      ClassifyGameCourse(Scores({50, 40, 250, 240, 260, 250, -400}), 7, 0, 0, kWhite, 150);
  EXPECT_EQ(noMate.worstPly, 7);
  EXPECT_EQ(noMate.worstSwing, 650);
  EXPECT_EQ(white.missedMatesWhite, 1);  // ply 9 left the mate Black allowed
  EXPECT_EQ(white.missedMatesBlack, 0);
  EXPECT_EQ(white.mateRunStart, 10);
  // Plies before the book's end take no part.
  const CourseFacts late = ClassifyGameCourse(list, 11, 8, 0, kWhite, 150);
  EXPECT_EQ(late.bestPly, -1);
  EXPECT_EQ(late.worstPly, 9);
  EXPECT_EQ(late.missedMatesWhite, 1);
}

TEST(PostGameReport, DecisionTimingCountsFromTheEndOfTheBook) {
  // What counts is the number of plies from the book's end to the mate run: 12 - 4 = 8 is timing
  // 0, 14 - 4 = 10 is timing 1, 30 - 4 = 26 is timing 2 and 60 - 4 = 56 is timing 3.
  const struct {
    int mateRunStart, bookPlies, listLength, timing;
  } cases[] = {
      {12, 4, 12, 0}, {14, 4, 14, 1}, {30, 4, 31, 2},
      {60, 4, 61, 3}, {0, 0, 40, 2},  // no mate run: the game's length
      {0, 0, 5, 0},
  };
  for (const auto& c : cases) {
    CourseFacts f;
    f.mateRunStart = c.mateRunStart;
    EXPECT_EQ(DecisionTiming(f, c.bookPlies, c.listLength), c.timing) << c.mateRunStart;
  }
}

TEST(PostGameReport, HeadlinesByResult) {
  // The headline names the winner, not the user's success: Black being mated gives 48409 both for
  // a White user who won and for a Black user who lost. An aborted game has no headline, shown as
  // 0.
  const struct {
    int side, outcome, result, text;
  } cases[] = {
      {kWhite, 1, kBlackCheckmated, 48409}, {kBlack, 1, kWhiteResigned, 48410},
      {kBlack, 0, kBlackCheckmated, 48409}, {kWhite, 0, kWhiteLostOnTime, 216},
      {kWhite, 1, kBlackLostOnTime, 217},   {kWhite, 2, kDrawStalemate, 205},
      {kWhite, 2, kDrawRepetition, 206},    {kWhite, 2, kDrawInsufficientMaterial, 210},
      {kBlack, 2, kDrawAgreement, 211},     {kWhite, 2, 14, 48411},
      {kWhite, 2, kGameAborted, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ResultHeadline(c.side, c.outcome, c.result), c.text) << c.result;
}

// The list is a non-const reference, so a temporary is not accepted and each caller keeps its
// scores in a named variable.
ReportContext Context(std::vector<MoveEvaluation>& list, int side, int outcome, int result) {
  ReportContext c;
  c.list = list;
  c.mainLineLength = static_cast<int>(list.size());
  c.userSide = side;
  c.outcome = outcome;
  c.result = result;
  c.opponentName = "Pellam";
  c.opponentRating = 1200;
  c.userRatingBefore = 1210;
  // Both plies of a move share its number: plies 3 and 4 are move 2. The made-up move texts carry
  // the ply, so a report line shows which ply it was built from.
  c.moveNumber = [](int ply) { return (ply + 1) / 2; };
  c.moveText = [](int ply) { return "m" + std::to_string(ply); };
  return c;
}

TEST(PostGameReport, ResignationRemarkFollowsTheLastScore) {
  // The last score is turned to the resigning user's view: 300 gives remark 1 for White, who was
  // ahead, and 4 for Black, who was behind.
  const struct {
    int side, last, value;
  } cases[] = {
      {kWhite, 300, 1}, {kWhite, 150, 2}, {kWhite, -300, 4}, {kBlack, 300, 4}, {kBlack, -201, 1},
  };
  for (const auto& c : cases) {
    auto list = Scores({20, c.last});
    const ReportContext context =
        Context(list, c.side, 0, c.side == kWhite ? kWhiteResigned : kBlackResigned);
    std::string report;
    EXPECT_EQ(AppendCourseRemark(context, report), c.value) << c.last;
    EXPECT_EQ(report, std::string(ResignationRemark(c.value)) + "\r\n");
  }
  // With no scores at all the remark is 2, the same as for a modest 150.
  std::vector<MoveEvaluation> none;
  std::string report;
  EXPECT_EQ(AppendCourseRemark(Context(none, kWhite, 0, kWhiteResigned), report), 2);
}

TEST(PostGameReport, StatisticsParagraphByCourse) {
  // A balanced game names neither a best nor a worst move, although single moves gain and lose a
  // little.
  auto balanced = Scores({10, -20, 30, 0, 50, -40, 20, 10, 0, 5});
  std::string report;
  AppendGameStatistics(Context(balanced, kWhite, 2, kDrawRepetition), report);
  EXPECT_EQ(report, "Game type: Balanced\r\nEquilibrium percentage: 90%, lasting for 5 moves\r\n");

  // The lead begins at ply 3, hence move 2. White's largest gain is ply 9, from 590 to 900,
  // printed in pawns as 3.10. No White move lowers the score, so there is no line for a worst
  // move.
  auto dominated = Scores({50, 40, 250, 240, 400, 380, 600, 590, 900, 880});
  report.clear();
  ReportContext c = Context(dominated, kWhite, 1, kBlackCheckmated);
  c.openingText = "Queen's Pawn Game";
  AppendGameStatistics(c, report);
  EXPECT_EQ(report,
            "Game type: Dominated by white\r\n"
            "Domination percentage: 40%, starting from move 2\r\n"
            "Opening used: Queen's Pawn Game\r\n"
            "Best move: 5, m9, Increase: 3.10\r\n");

  // The score before the blunder is printed as it is stored, 250, while gains and losses are
  // divided by 100: the swing of 650 at ply 7 reads 6.50.
  auto blunder = Scores({50, 40, 250, 240, 260, 250, -400, -390, -380, -370});
  report.clear();
  AppendGameStatistics(Context(blunder, kWhite, 0, kWhiteCheckmated), report);
  EXPECT_EQ(report,
            "Game type: White blundered\r\n"
            "Current position score before blunder: 250\r\n"
            "Best move: 2, m3, Increase: 2.10\r\n"
            "Worst move: 4, m7, Decrease: 6.50\r\n");

  // White leads at plies 1 to 2 and 5 to 6, two scores each time, so the longest lead is 2. Only
  // the start of the report is compared; what follows these lines is left open.
  auto disputed = Scores({300, 250, -300, -250, 300, 250, -300, -250});
  report.clear();
  AppendGameStatistics(Context(disputed, kBlack, 1, kWhiteCheckmated), report);
  EXPECT_EQ(report.rfind("Game type: Disputed\r\nNumber of leadership changes: 3\r\n"
                         "Longest white leadership: 2\r\n",
                         0),
            0u)
      << report;
}

TEST(PostGameReport, RatingChangeLines) {
  EXPECT_EQ(RatingChangeLine(12, 1512), "Your rating increased by 12 points and is now 1512.");
  // The sign goes into the wording, and the number is printed without it.
  EXPECT_EQ(RatingChangeLine(-8, 1492), "Your rating decreased by 8 points and is now 1492.");
  EXPECT_EQ(RatingChangeLine(0, 1500), "Your rating remained the same.");
}

using PostGameWholeReport = PostGameFixture;

TEST_F(PostGameWholeReport, ReportOnlyForAScoredGameAgainstOneComputer) {
  // UserGame supplies an empty score list, which is enough for the first refusal below.
  GameRecord* game = UserGame("Alice", "Pellam");
  game->black.rating = 1300;
  UserRecord user = User("Alice", 1290);
  PostGameReport report;
  EXPECT_FALSE(BuildPostGameReport(game, &user, 1, 0, false, "", report));  // no scores
  *game->pgaList = Scores({20, 10, 300, 310, 500, 480});
  // Two humans and then two engines are refused in turn, so White's kind must be restored before
  // the report that should succeed.
  game->black.kind = kHumanPlayer;
  EXPECT_FALSE(BuildPostGameReport(game, &user, 1, 0, false, "", report));
  game->black.kind = kEnginePlayer;
  game->white.kind = kEnginePlayer;
  EXPECT_FALSE(BuildPostGameReport(game, &user, 1, 0, false, "", report));
  game->white.kind = kHumanPlayer;

  game->result = kBlackResigned;
  // The user record already holds the new rating: 1290 is printed as it stands, and the change of
  // 10 is not added to it. The extra text must follow directly after the rating line.
  ASSERT_TRUE(BuildPostGameReport(game, &user, 1, 10, true, "Blitz rating: 1300", report));
  EXPECT_EQ(report.text.rfind("White wins!\r\n", 0), 0u) << report.text;
  EXPECT_NE(report.text.find("Game type: Dominated by white\r\n"), std::string::npos);
  EXPECT_NE(report.text.find("Your rating increased by 10 points and is now 1290.\r\n"
                             "Blitz rating: 1300"),
            std::string::npos)
      << report.text;
}

}  // namespace
}  // namespace qv::testing
