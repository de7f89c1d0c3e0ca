#include "mentor/postgame/postgame_report.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "app/app_state.h"
#include "app/common_utils.h"
#include "app/text_table.h"
#include "app/users.h"
#include "game/engine_slot.h"
#include "game/game_cursor.h"
#include "game/game_record.h"
#include "game/game_result.h"
#include "game/game_services.h"
#include "mentor/postgame/postgame_history.h"
#include "mentor/postgame/postgame_record.h"
#include "mentor/postgame/postgame_sentences.h"
#include "platform/native_path.h"

namespace qv {

namespace {

struct BandLimits {
  int upTo;    // the higher rating at most
  int even;    // a difference below this is even
  int strong;  // a difference from this on is much stronger or weaker
};
constexpr BandLimits kBandLimits[] = {
    {900, 200, 400}, {1200, 150, 250}, {1700, 100, 160}, {2000, 60, 100}};
constexpr BandLimits kTopLimits = {0, 30, 60};

// Texts of the headlines.
constexpr int kTextWhiteLostOnTime = 216;
constexpr int kTextBlackLostOnTime = 217;
constexpr int kTextWhiteWins = 48409;
constexpr int kTextBlackWins = 48410;
constexpr int kTextDrawGameTooLong = 48411;
constexpr int kResultGameTooLong = 14;

int OtherColour(int side) {
  return side == kWhite ? kBlack : kWhite;
}

std::string Format(std::string_view pattern, std::initializer_list<SentenceArg> args) {
  return FormatSentence(pattern, std::span<const SentenceArg>(args.begin(), args.size()));
}

std::string ColourWord(int side) {
  return side == kWhite ? "white" : "black";
}

CourseTable WonTable(int course) {
  switch (course) {
    case kCourseBalanced:
      return CourseTable::kWonBalanced;
    case kCourseBlunder:
      return CourseTable::kWonBlunder;
    case kCourseDominated:
      return CourseTable::kWonDominated;
    default:
      return CourseTable::kWonDisputed;
  }
}

CourseTable LostTable(int course) {
  switch (course) {
    case kCourseDisputed:
      return CourseTable::kLostDisputed;
    case kCourseBalanced:
      return CourseTable::kLostBalanced;
    case kCourseBlunder:
      return CourseTable::kLostBlunder;
    default:
      return CourseTable::kLostDominated;
  }
}

std::string CourseLine(const ReportContext& c, CourseTable table, int timing) {
  const int variant = RandomBelow(3);
  const std::vector<SentenceArg> args = CourseArguments(
      table, c.band, timing, variant, c.opponentName, c.opponentRating, c.userRatingBefore);
  return FormatSentence(CourseSentence(table, c.band, timing, variant), args);
}

CourseFacts Classify(const ReportContext& c, int outcome, int side) {
  return ClassifyGameCourse(c.list, c.mainLineLength, c.bookPlies, outcome, side, c.threshold);
}

// Two decimals of a score in pawns.
std::string Pawns(int centipawns) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", centipawns / 100.0);
  return text;
}

void AppendMoveLine(const ReportContext& c, const char* label, const char* change, int ply,
                    int amount, std::string& out) {
  const std::string text = c.moveText ? c.moveText(ply) : std::string();
  if (text.empty()) return;
  const int number = c.moveNumber ? c.moveNumber(ply) : (ply + 1) / 2;
  out += Format(std::string(label) + ": %d, %s, " + change + ": ", {number, text}) + Pawns(amount) +
         "\r\n";
}

}  // namespace

int RatingBand(int userRating, int opponentRating) {
  const int hi = std::max(userRating, opponentRating);
  const long long d = std::llabs(static_cast<long long>(userRating) - opponentRating);
  BandLimits limits = kTopLimits;
  for (const BandLimits& row : kBandLimits) {
    if (hi <= row.upTo) {
      limits = row;
      break;
    }
  }
  if (d < limits.even) return 0;
  const bool stronger = userRating < opponentRating;
  if (d >= limits.strong) return stronger ? 3 : 4;
  return stronger ? 1 : 2;
}

CourseFacts ClassifyGameCourse(std::span<const MoveEvaluation> list, int mainLineLength,
                               int bookPlies, int outcome, int subjectSide, int threshold) {
  CourseFacts f;
  const int n = static_cast<int>(list.size());
  const auto score = [&](int k) {
    return static_cast<long long>(list[static_cast<std::size_t>(k)].score);
  };
  const auto mover = [&](int k) { return list[static_cast<std::size_t>(k)].colour; };
  const auto analysed = [&](int k) { return k + 1 >= bookPlies; };
  const long long t = threshold;

  // Pass 1: the subject's best and worst moves, missed mates, the final
  // run of mate scores.
  long long prev = 0;
  for (int k = 0; k < n; ++k) {
    const long long s = score(k);
    const long long delta = s - prev;
    const int ply = k + 1;
    if (analysed(k)) {
      // The subject's gain: up for White, down for Black.
      const long long gain = subjectSide == kWhite ? delta : -delta;
      if (mover(k) == subjectSide) {
        if (gain > t && gain > f.bestGain) {
          f.bestGain = static_cast<int>(std::min<long long>(gain, 1 << 30));
          f.bestPly = ply;
        }
        if (-gain > t && (s < 500 || prev < 500) && -gain > f.worstSwing) {
          f.worstSwing = static_cast<int>(std::min<long long>(-gain, 1 << 30));
          f.worstPly = ply;
        }
      }
      if (std::llabs(prev) > kMateScore && std::llabs(s) < kMateScore) {
        if (mover(k) == kWhite && prev > 0) ++f.missedMatesWhite;
        if (mover(k) == kBlack && prev < 0) ++f.missedMatesBlack;
      }
      if (std::llabs(s) > kMateScore) {
        if (f.mateRunStart == 0) f.mateRunStart = ply;
      } else {
        f.mateRunStart = 0;
      }
    }
    prev = s;
  }

  // Pass 2: an even game most of the way is balanced.
  for (int k = 0; k < n; ++k)
    if (analysed(k) && std::llabs(score(k)) <= kLeadScore) ++f.balancedCount;
  if (mainLineLength > 0 &&
      static_cast<double>(f.balancedCount) / static_cast<double>(mainLineLength) > 0.4) {
    f.course = kCourseBalanced;
    return f;
  }

  // Pass 3: leads and their changes.
  int leader = 0, lastLeader = 0;
  for (int k = 0; k < n; ++k) {
    if (!analysed(k)) continue;
    const long long s = score(k);
    const int side = s > kLeadScore ? kWhite : s < -kLeadScore ? kBlack : 0;
    if (side == 0) {
      leader = 0;
      continue;
    }
    if (f.dominationStart == 0) f.dominationStart = k + 1;
    if (mover(k) == side) ++(side == kWhite ? f.whiteLeadMoves : f.blackLeadMoves);
    if (leader != side) {
      if (lastLeader == OtherColour(side)) ++f.leadChanges;
      leader = lastLeader = side;
    }
  }
  if (f.leadChanges > 2) {
    f.course = kCourseDisputed;
    return f;
  }
  if (f.leadChanges == 0) {
    f.course = kCourseDominated;
    return f;
  }

  // Pass 4: the last blunder of each side; the later one decides.
  struct Candidate {
    int index = -1;
    long long before = 0;
  };
  Candidate white, black;
  prev = 0;
  for (int k = 0; k < n; ++k) {
    const long long s = score(k);
    if (analysed(k) && std::llabs(prev - s) > t && (s < 500 || prev < 500))
      (mover(k) == kWhite ? white : black) = {k, prev};
    prev = s;
  }
  if (white.index < 0 && black.index < 0) {
    f.course = kCourseDisputed;
    return f;
  }
  const Candidate chosen = white.index > black.index ? white : black;
  f.blunderIndex = chosen.index;
  f.blunderPly = chosen.index + 1;
  f.scoreBeforeBlunder = static_cast<int>(chosen.before);

  // The blunder must be the loser's (the subject's when it lost).
  const int blunderer = mover(chosen.index);
  if ((outcome == 1 && blunderer == subjectSide) || (outcome == 0 && blunderer != subjectSide)) {
    f.course = kCourseDisputed;
    return f;
  }
  // Pass 5: a later swing larger than the blunder means it did not decide.
  const long long size = std::llabs(score(chosen.index));
  for (int k = chosen.index + 1; k < n; ++k) {
    if (std::llabs(score(k)) > size) {
      f.course = kCourseDisputed;
      return f;
    }
  }
  f.course = kCourseBlunder;
  return f;
}

int DecisionTiming(const CourseFacts& facts, int bookPlies, int listLength) {
  const int start = facts.mateRunStart != 0 ? facts.mateRunStart : listLength;
  const int m = start - bookPlies;
  if (m < 10) return 0;
  if (m < 25) return 1;
  if (m < 50) return 2;
  return 3;
}

int ResultHeadline(int userSide, int outcome, int result) {
  if (outcome != 2) {
    if (result == kWhiteLostOnTime) return kTextWhiteLostOnTime;
    if (result == kBlackLostOnTime) return kTextBlackLostOnTime;
    const bool whiteWon = (userSide == kWhite) == (outcome == 1);
    return whiteWon ? kTextWhiteWins : kTextBlackWins;
  }
  switch (result) {
    case kDrawStalemate:
    case kDrawRepetition:
    case kDraw20MoveRule:
    case kDraw50MoveRule:
    case kDraw100MoveRule:
    case kDrawInsufficientMaterial:
    case kDrawAgreement:
      return 205 + (result - kDrawStalemate);  // 205 stalemate .. 211 agreement
    case kResultGameTooLong:
      return kTextDrawGameTooLong;
    default:
      return 0;
  }
}

int AppendCourseRemark(const ReportContext& c, std::string& report) {
  if (c.outcome == 0 && (c.result == kWhiteResigned || c.result == kBlackResigned)) {
    int value = 2;
    if (!c.list.empty()) {
      const long long s = c.list.back().score;
      const long long mine = c.userSide == kWhite ? s : -s;
      value = mine > kLeadScore ? 1 : mine < -kLeadScore ? 4 : 2;
    }
    report += std::string(ResignationRemark(value)) + "\r\n";
    return value;
  }
  if (c.outcome == 1) {
    const int course = Classify(c, 1, c.userSide).course;
    report += CourseLine(c, WonTable(course), 0) + "\r\n";
    return course;
  }
  if (c.outcome == 0) {
    // The user lost: a deciding blunder must be the user's own.
    const CourseFacts facts = Classify(c, 0, c.userSide);
    const int course = facts.course >= 1 && facts.course <= 3 ? facts.course : kCourseDominated;
    const int timing = DecisionTiming(facts, c.bookPlies, static_cast<int>(c.list.size()));
    report += CourseLine(c, LostTable(course), timing) + "\r\n";
    return course;
  }
  const int course = Classify(c, 2, c.userSide).course;
  if (c.result == kDrawAgreement) {
    report += std::string(AgreementRemark(course)) + "\r\n";
  } else if (c.result == kDrawStalemate) {
    report += CourseLine(c, CourseTable::kStalemate, 0) + "\r\n";
  } else {
    const CourseTable table = course == kCourseDisputed   ? CourseTable::kDrawnDisputed
                              : course == kCourseBalanced ? CourseTable::kDrawnBalanced
                                                          : CourseTable::kDrawnDecided;
    report += CourseLine(c, table, 0) + "\r\n";
  }
  return -1;
}

void AppendGameStatistics(const ReportContext& c, std::string& report) {
  const CourseFacts f = Classify(c, c.outcome, c.userSide);
  const int opponent = OtherColour(c.userSide);
  const int length = std::max(1, c.mainLineLength);
  std::string out;
  switch (f.course) {
    case kCourseDisputed: {
      out += "Game type: Disputed\r\n";
      if (f.leadChanges > 0) out += Format("Number of leadership changes: %d\r\n", {f.leadChanges});
      // Won or lost: the loser's leads; drawn: the user's.
      const int side = c.outcome == 1 ? opponent : c.userSide;
      const int moves = side == kWhite ? f.whiteLeadMoves : f.blackLeadMoves;
      if (moves != 0) out += Format("Longest %s leadership: %d\r\n", {ColourWord(side), moves});
      break;
    }
    case kCourseBalanced:
      out += "Game type: Balanced\r\n";
      out += Format("Equilibrium percentage: %d%%, lasting for %d moves\r\n",
                    {f.balancedCount * 100 / length, (f.balancedCount - 1) / 2 + 1});
      break;
    case kCourseBlunder: {
      if (f.blunderIndex < 0)
        out += "Game type: Blunder\r\n";
      else if (c.list[static_cast<std::size_t>(f.blunderIndex)].colour == kWhite)
        out += "Game type: White blundered\r\n";
      else
        out += "Game type: Black blundered\r\n";
      out += Format("Current position score before blunder: %d\r\n", {f.scoreBeforeBlunder});
      break;
    }
    case kCourseDominated: {
      const int winner = c.outcome == 1 ? c.userSide : c.outcome == 0 ? opponent : 0;
      const int moves = winner == kWhite   ? f.whiteLeadMoves
                        : winner == kBlack ? f.blackLeadMoves
                                           : 0;
      if (moves != 0) {
        out += f.whiteLeadMoves > f.blackLeadMoves ? "Game type: Dominated by white\r\n"
                                                   : "Game type: Dominated by black\r\n";
        out += Format("Domination percentage: %d%%, starting from move %d\r\n",
                      {moves * 100 / length, (f.dominationStart - 1) / 2 + 1});
      }
      break;
    }
    default:
      break;
  }
  if (!c.openingText.empty()) out += Format("Opening used: %s\r\n", {c.openingText});
  if (f.bestPly > 0 && f.bestPly != f.worstPly)
    AppendMoveLine(c, "Best move", "Increase", f.bestPly, f.bestGain, out);
  if (f.worstPly > 0 && f.worstPly != f.bestPly)
    AppendMoveLine(c, "Worst move", "Decrease", f.worstPly, f.worstSwing, out);
  const int missed = c.userSide == kWhite ? f.missedMatesWhite : f.missedMatesBlack;
  if (missed > 0) out += Format("Mate opportunities: %d\r\n", {missed});
  report += out;
}

std::string RatingChangeLine(int change, int rating) {
  if (change > 0)
    return Format("Your rating increased by %d points and is now %d.", {change, rating});
  if (change < 0)
    return Format("Your rating decreased by %d points and is now %d.", {-change, rating});
  return "Your rating remained the same.";
}

bool BuildPostGameReport(GameRecord* game, UserRecord* user, int outcome, int ratingChange,
                         bool rated, const std::string& ratingDetail, PostGameReport& out) {
  out = {};
  if (game == nullptr || user == nullptr || game->pgaList == nullptr || game->pgaList->empty())
    return false;
  const bool whiteEngine = game->white.kind == kEnginePlayer;
  const bool blackEngine = game->black.kind == kEnginePlayer;
  if (whiteEngine == blackEngine) return false;

  const bool userWhite = EqualsNoCase(FixedText(user->name), game->white.name);
  const EngineSlot& opponent = userWhite ? game->black : game->white;
  const GameOpening& opening = LastGameOpening();

  ReportContext c;
  c.list = *game->pgaList;
  c.mainLineLength = std::max(0, TreeMainLineLength(game->tree));
  c.bookPlies = opening.bookPlies;
  c.threshold = BlunderAlertThreshold();
  c.userSide = userWhite ? kWhite : kBlack;
  c.outcome = outcome;
  c.result = GameResultOf(game);
  c.opponentName = opponent.name;
  c.opponentRating = opponent.rating;
  c.userRatingBefore = user->overallRating - ratingChange;
  c.band = RatingBand(c.userRatingBefore, c.opponentRating);
  c.openingText = opening.text;
  const int startOffset = game->startSide == kBlack ? 1 : 0;
  const int startNumber = std::max(1, game->startMoveNumber);
  c.moveNumber = [startOffset, startNumber](int ply) {
    return startNumber + (ply - 1 + startOffset) / 2;
  };
  c.moveText = [game](int ply) {
    const MoveRecord* move = TreeMainLineMove(game->tree, ply);
    if (move == nullptr) return std::string();
    const std::size_t n =
        std::find(std::begin(move->text), std::end(move->text), '\0') - std::begin(move->text);
    return std::string(move->text, n);
  };

  std::string& report = out.text;
  report.reserve(1024);
  const int headline = ResultHeadline(c.userSide, outcome, c.result);
  report += (headline != 0 ? LoadText(headline) : std::string()) + "\r\n";
  report += PersonalHistoryRemark(*user, c.opponentName, outcome, c.band);
  const int course = AppendCourseRemark(c, report);
  AppendGameStatistics(c, report);
  out.suggestion = AppendOpponentSuggestion(LoadOpponentList(PlayOptions().currentRoom), course,
                                            user->overallRating, c.opponentName, c.opponentRating,
                                            outcome, report);
  if (rated) {
    report += RatingChangeLine(ratingChange, user->overallRating) + "\r\n";
    report += ratingDetail;
  }
  return true;
}

}  // namespace qv
