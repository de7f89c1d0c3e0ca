// The post-game report: after a game between the user and a computer
// opponent, one text of short paragraphs ended by CR LF: the result, a remark
// on the user's history against the opponent, a remark on the course of the
// game, statistics of the game, a suggested next opponent and, for a rated
// game, the rating change.
//
// The analysis reads the game's list of mentor scores (one per ply, White's
// point of view). Plies count from 1 in list order, and only plies from the
// last book ply on are analysed; the scores are told apart by the blunder
// threshold T of the settings.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "chess/board.h"

namespace qv {

struct GameRecord;
struct MoveEvaluation;
struct UserRecord;

// The course of a game.
inline constexpr int kCourseDisputed = 1;
inline constexpr int kCourseBalanced = 2;
inline constexpr int kCourseBlunder = 3;
inline constexpr int kCourseDominated = 4;

// Leads and swings beyond these scores count (centipawns).
inline constexpr int kLeadScore = 200;
inline constexpr int kMateScore = 9000;

// 0 ratings about even, 1 opponent stronger, 2 opponent weaker, 3 opponent
// much stronger, 4 opponent much weaker; the limits narrow as the ratings
// rise.
int RatingBand(int userRating, int opponentRating);

struct CourseFacts {
  int course = kCourseDisputed;
  int balancedCount = -1;
  int leadChanges = 0;
  int blunderIndex = -1;  // list index of the deciding blunder, -1 none
  int blunderPly = -1;
  int scoreBeforeBlunder = 0;
  int bestPly = -1, bestGain = 0;
  int worstPly = -1, worstSwing = 0;
  int whiteLeadMoves = 0, blackLeadMoves = 0;
  int dominationStart = 0;
  int mateRunStart = 0;  // first ply of the final run of mate scores, 0 none
  int missedMatesWhite = 0, missedMatesBlack = 0;
};

// outcome: 1 the subject side won, 0 lost, 2 drawn. The best and worst moves
// are the subject side's.
CourseFacts ClassifyGameCourse(std::span<const MoveEvaluation> list, int mainLineLength,
                               int bookPlies, int outcome, int subjectSide, int threshold);

// How soon after the book the final run of mate scores began: 0 within 10
// plies, 1 within 25, 2 within 50, else 3. A game without one is timed by its
// length.
int DecisionTiming(const CourseFacts& facts, int bookPlies, int listLength);

// The string-table id of the headline (0: an empty headline).
int ResultHeadline(int userSide, int outcome, int result);

// What the report's paragraphs read of the game.
struct ReportContext {
  std::span<const MoveEvaluation> list;
  int mainLineLength = 0;
  int bookPlies = 0;
  int threshold = 150;
  int userSide = kWhite;
  int outcome = 0;  // for the user
  int result = 0;
  std::string opponentName;
  int opponentRating = 0;
  int userRatingBefore = 0;
  int band = 0;
  std::string openingText;
  // The move number and notation of a main-line ply; an empty text when the
  // move cannot be found.
  std::function<int(int ply)> moveNumber;
  std::function<std::string(int ply)> moveText;
};

// The remark on the course of the game (with its CR LF). Answers the course
// class the suggestion follows: for a resignation the resignation value (1
// the user stood better, 2 even, 4 worse), for a draw -1.
int AppendCourseRemark(const ReportContext& context, std::string& report);
// Game type, leads, equilibrium or domination, opening, best and worst move,
// missed mates.
void AppendGameStatistics(const ReportContext& context, std::string& report);
// "Your rating increased by ..." for a rated game.
std::string RatingChangeLine(int change, int rating);

struct PostGameReport {
  std::string text;
  std::string suggestion;  // the suggested opponent's name, "" none
};
// The report of a finished game against a computer opponent. False (no
// report) when the game has no scores or not exactly one of its players is a
// computer.
bool BuildPostGameReport(GameRecord* game, UserRecord* user, int outcome, int ratingChange,
                         bool rated, const std::string& ratingDetail, PostGameReport& out);

}  // namespace qv
