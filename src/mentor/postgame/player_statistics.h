// The user's game statistics read back from the ".ppts" file: the records,
// the ranges of the filters (all, last 500, 100, 50, 10 games, a custom
// range), the cell texts and orders of the games list, and the tallies of
// the openings and opponents lists. The Player Statistics window draws and
// lists what this unit computes.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "mentor/postgame/postgame_record.h"

namespace qv {

// The filters, in the order of their radio buttons.
enum StatisticsFilter : int {
  kFilterAllGames,
  kFilterLast500,
  kFilterLast100,
  kFilterLast50,
  kFilterLast10,
  kFilterCustom,
  kStatisticsFilterCount,
};
// The game count of a "last k games" filter (0 for all and custom).
int FilterGameCount(int filter);

// Game flags of rated and casual games.
inline constexpr std::uint32_t kRatedGameFlags = 0x70;
inline constexpr std::uint32_t kCasualGameFlag = 0x100;
bool IsRatedRecord(const PostGameRecord& record);

// One record of 128 bytes; the opponent's name ends at its first zero or
// after 32 bytes.
PostGameRecord DecodePostGameRecord(std::string_view bytes);
// The whole records of a file's bytes, oldest first; a shorter tail is
// ignored.
std::vector<PostGameRecord> ReadStatisticsBytes(std::string_view bytes);
// The records of a file; none when it is missing or unreadable.
std::vector<PostGameRecord> LoadStatisticsFile(const std::string& path);

// A range of record indexes, first..last inclusive; empty when last < first.
struct RecordRange {
  int first = 0;
  int last = -1;
  bool Empty() const { return last < first; }
  int Size() const { return Empty() ? 0 : last - first + 1; }
};
// The range of a filter over n items (the custom filter answers custom).
RecordRange FilterRange(int filter, int n, RecordRange custom = {});
// "&Update": the 1-based game numbers typed in the two edits, corrected into
// 1..n and written back; the range is taken only when last >= first. With no
// items both texts become "0" and nothing is taken.
bool ReadCustomRange(std::string& firstText, std::string& lastText, int n, RecordRange& out);

// The cell texts. Date: the write time in local time ("%c"); VS: the name
// with "w" or "b"; Result: "1/2-1/2" or White's digit first.
std::string StatisticsDateText(std::int64_t writtenAt);
std::string VersusText(const PostGameRecord& record);
std::string ResultText(const PostGameRecord& record);

// Sorting by a column, ascending or descending. The games list's columns:
// date, opponent (letter case ignored), result (loss, draw, win), rating.
enum GamesColumn : int { kGamesDate, kGamesVersus, kGamesResult, kGamesRating };
void SortGames(std::vector<const PostGameRecord*>& rows, int column, bool ascending);
// The result order: loss 0, draw 1, win 2.
int OutcomeOrder(int outcome);

// The openings list: one tally per opening index met, counted for each filter.
struct OpeningTally {
  int index = -1;
  std::array<int, kStatisticsFilterCount> counts{};
  std::string name;
};
// Tallies in index order over all records (the custom counts over custom);
// names from the book's list of count names, with " (transposed)" for the
// indexes from count on.
std::vector<OpeningTally> BuildOpeningTallies(const std::vector<PostGameRecord>& records,
                                              int bookCount,
                                              const std::function<std::string(int)>& bookName,
                                              RecordRange custom = {});
// The custom counts again for a new range.
void RecountOpenings(std::vector<OpeningTally>& tallies, const std::vector<PostGameRecord>& records,
                     RecordRange custom);
// "%2.02lf" of count x 100 / games, "0.00" without games.
std::string PercentText(int count, int games);

// The opponents list: one row per name (letter case ignored), in name order.
struct OpponentTally {
  std::string name;  // as in the first record of that opponent
  int wins = 0, draws = 0, losses = 0, games = 0;
  std::int64_t lastTime = 0;
};
std::vector<OpponentTally> BuildOpponentList(const std::vector<PostGameRecord>& records);
enum OpponentsColumn : int { kOpponentName, kOpponentScore, kOpponentGames, kOpponentLast };
void SortOpponents(std::vector<OpponentTally>& rows, int column, bool ascending);

// The rating chart's label step: 1, 5 or a multiple of 10 such that labels
// of width textWidth fit at perGame pixels a game.
int RatingLabelStep(int perGame, int textWidth);

}  // namespace qv
