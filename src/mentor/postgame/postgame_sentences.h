// The sentences the post-game report speaks through: the remarks on the
// course of a game (by result, course and rating band, for a lost game also by
// how long the user held out), on the user's history against an opponent, and
// the fixed remarks on a resignation or an agreed draw.
//
// A sentence holds "%s" and "%d" conversions that take the cell's arguments
// in order; FormatSentence fills them from typed arguments and never hands
// table text to printf. A table's cells all receive the same argument list
// (a few cells receive their own, see CourseArguments), and a sentence may
// use any leading part of it.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qv {

// One argument of a sentence: a name or a number.
using SentenceArg = std::variant<std::string, int>;

// Fills the conversions of the pattern from args in order: "%s" takes a name,
// "%d" a number, "%%" is a percent sign. A conversion without an argument of
// its kind is left out (the argument, if any, still used up); any other "%"
// stays as it is.
std::string FormatSentence(std::string_view pattern, std::span<const SentenceArg> args);
// Every conversion of the pattern finds an argument of its kind.
bool SentenceFitsArguments(std::string_view pattern, std::span<const SentenceArg> args);

using SentenceVariants = std::array<const char*, 3>;
// [band][variant]
using BandSentences = std::array<SentenceVariants, 5>;
// [band][timing][variant]
using TimedSentences = std::array<std::array<SentenceVariants, 4>, 5>;
// [band]
using BandLine = std::array<const char*, 5>;

// The course tables. Bands: 0 ratings even, 1 opponent stronger, 2 weaker,
// 3 much stronger, 4 much weaker. Timings (lost games): 0 a quick defeat,
// 1 some resistance, 2 real resistance, 3 a long resistance.
enum class CourseTable {
  kWonDisputed,
  kWonBalanced,
  kWonBlunder,
  kWonDominated,
  kLostDisputed,
  kLostBalanced,
  kLostBlunder,
  kLostDominated,
  kDrawnDisputed,
  kDrawnBalanced,
  kDrawnDecided,
  kStalemate,
};
inline constexpr std::array<CourseTable, 12> kAllCourseTables = {
    CourseTable::kWonDisputed,   CourseTable::kWonBalanced,   CourseTable::kWonBlunder,
    CourseTable::kWonDominated,  CourseTable::kLostDisputed,  CourseTable::kLostBalanced,
    CourseTable::kLostBlunder,   CourseTable::kLostDominated, CourseTable::kDrawnDisputed,
    CourseTable::kDrawnBalanced, CourseTable::kDrawnDecided,  CourseTable::kStalemate,
};
inline constexpr bool IsLostTable(CourseTable table) {
  return table == CourseTable::kLostDisputed || table == CourseTable::kLostBalanced ||
         table == CourseTable::kLostBlunder || table == CourseTable::kLostDominated;
}

// The sentence of a cell; timing counts only for the lost tables.
const char* CourseSentence(CourseTable table, int band, int timing, int variant);
// The arguments the cell's sentence receives: the opponent's name and rating
// and the user's rating before the game.
std::vector<SentenceArg> CourseArguments(CourseTable table, int band, int timing, int variant,
                                         const std::string& name, int opponentRating,
                                         int userRating);

// Fixed remarks: an agreed draw by course class 1..4; a resignation by the
// resignation value 1 (the user stood better), 2 (even), 4 (the user stood
// worse). Empty for any other value.
const char* AgreementRemark(int courseClass);
const char* ResignationRemark(int value);

// History tables. The [band] ones take the opponent's name, the two
// streak-broken ones the streak's length; the [variant] ones take a number.
enum class HistoryTable {
  kFirstVictory,
  kFiveWins,
  kTenWins,
  kTwentyWins,
  kFiftyWins,
  kHundredWins,
  kFirstDefeat,
  kLossBrokeWinningStreak,
  kDrawBrokeWinningStreak,
};
inline constexpr std::array<HistoryTable, 9> kAllHistoryTables = {
    HistoryTable::kFirstVictory,
    HistoryTable::kFiveWins,
    HistoryTable::kTenWins,
    HistoryTable::kTwentyWins,
    HistoryTable::kFiftyWins,
    HistoryTable::kHundredWins,
    HistoryTable::kFirstDefeat,
    HistoryTable::kLossBrokeWinningStreak,
    HistoryTable::kDrawBrokeWinningStreak,
};
const char* HistorySentence(HistoryTable table, int band);
// Whether the table's argument is a number (the streak tables) or a name.
bool HistoryTableTakesNumber(HistoryTable table);

enum class StreakTable {
  kWinningStreakRecord,
  kLosingStreakEnded,
  kDrawingStreakRecord,
  kLosingStreakRecord,
};
inline constexpr std::array<StreakTable, 4> kAllStreakTables = {
    StreakTable::kWinningStreakRecord, StreakTable::kLosingStreakEnded,
    StreakTable::kDrawingStreakRecord, StreakTable::kLosingStreakRecord};
const char* StreakSentence(StreakTable table, int variant);

}  // namespace qv
