// Searches over the games of a database. A search walks the games in file
// order and tells a collector, game by game, whether the game matches; the
// collector decides whether to go on. Four kinds, chosen by the query's type:
//   1  a query over the names and numbers of the games (the cells of the
//      query record, see QueryCell) and the game-pattern filters;
//   2  the games attached to one opening-key node;
//   4  the games that pass through a position;
//   16 the move-statistics pass: the games that left the key at one node,
//      with the move each played next.
// A search reads only through the Database it is given, which it owns for
// the time of the search (the search runner opens one of its own on the
// database's path), so it never shares handles or buffers with the main
// thread. Name conditions are resolved once per search into per-row tables,
// so testing a game is a few array looks.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "database/engine/database.h"
#include "database/engine/records.h"

namespace qv::db {

// Field codes of a query cell.
enum QueryField : std::uint32_t {
  kFieldPlayer = 1,  // either side
  kFieldCountry = 2,
  kFieldRating = 3,
  kFieldTitle = 4,
  kFieldEco = 5,
  kFieldResult = 6,
  kFieldMoves = 7,
  kFieldEvent = 8,
  kFieldSite = 9,
  kFieldRound = 10,
  kFieldDate = 11,
  kFieldGameNumber = 12,
  kFieldAnnotator = 13,
  kFieldRemark = 14,
  kFieldWhitePlayer = 15,
  kFieldBlackPlayer = 16,
  kFieldWhiteCountry = 17,
  kFieldBlackCountry = 18,
  kFieldWhiteRating = 19,
  kFieldBlackRating = 20,
  kFieldWhiteTitle = 21,
  kFieldBlackTitle = 22,
  kFieldPatterns = 23,
};

// Operators of a cell, by their meaning on texts and, after the colon, on
// numbers (the table's value v against the cell's value q). Equal and
// begins-with ignore case; contains does not.
enum QueryOperator : std::uint32_t {
  kOpNone = 0,         // an empty cell
  kOpEqual = 1,        // equal: v = q
  kOpNotEqual = 2,     // not equal: v != q
  kOpBegins = 3,       // begins with: v < q
  kOpNotBegins = 4,    // does not begin with: v >= q
  kOpContains = 5,     // contains: v <= q
  kOpNotContains = 6,  // does not contain: v > q
};

// The game-pattern filters of the classification page, in their order.
enum PatternFilter : int {
  kPatternFastest = 0,      // "Fastest games"
  kPatternStruggles = 1,    // "Biggest struggles"
  kPatternImpressive = 2,   // "Most impressive moves"
  kPatternSubtle = 3,       // "Most subtle games"
  kPatternPromotions = 4,   // "Raising challenges"
  kPatternPawnWars = 5,     // "Pawn wars"
  kPatternHuntedDraws = 6,  // "Hunted draws"
};
inline constexpr int kPatternFilterCount = 7;
inline constexpr int kPatternClassCount = 5;

// A class of each filter: 0 off, 1 to 5. A search takes the selection that
// was set when it started.
struct PatternSelection {
  std::array<int, kPatternFilterCount> classes{};
  bool AnyOn() const;
};

// Told for every game a search looks at (matched, game number from 1, the
// game count); false stops the search. Query, key and position searches end
// with (false, total, total) unless the collector stopped them before.
using SearchCollector = std::function<bool(bool matched, std::uint32_t game, std::uint32_t total)>;

// What the move-statistics pass hands over per game it takes.
struct StatisticsGame {
  std::uint16_t nextMove = 0;    // the move the game played from the position, 0 none
  std::int64_t whiteRating = 0;  // 0 when not rated
  std::int64_t blackRating = 0;
  int resultCode = kResultUnknown;
};
// Told per game the pass takes (game non-null) and once at the end
// (game null, number = total); false stops the pass.
using StatisticsCollector =
    std::function<bool(const StatisticsGame* game, std::uint32_t number, std::uint32_t total)>;

// Runs the search of the query's type: 1 a query, 2 key, 4 position; 16 runs
// the statistics pass with statisticsCollector. Other types, or a database
// that is not open, return false at once without calling anything. abort,
// when given, is read between games: a set flag ends the search without its
// final call.
bool DbRunSearch(Database& db, const QueryRecord& query, const PatternSelection& patterns,
                 const SearchCollector& collector, const std::atomic<bool>* abort = nullptr,
                 const StatisticsCollector& statisticsCollector = {});

bool DbRunQuery(Database& db, const QueryRecord& query, const PatternSelection& patterns,
                const SearchCollector& collector, const std::atomic<bool>* abort = nullptr);
bool DbSearchKey(Database& db, const QueryRecord& query, const SearchCollector& collector,
                 const std::atomic<bool>* abort = nullptr);
// The position searches judge the games on threads threads (0: every core
// for a large database, one thread for a small one) and tell the collector
// in game order on the calling thread, whatever the count.
bool DbSearchPosition(Database& db, const QueryRecord& query, const SearchCollector& collector,
                      const std::atomic<bool>* abort = nullptr, unsigned threads = 0);
bool DbSearchMoveStatistics(Database& db, const QueryRecord& query,
                            const StatisticsCollector& collector,
                            const std::atomic<bool>* abort = nullptr, unsigned threads = 0);

// Whether any non-empty cell of the query has the field; the player fields
// (1-4 and 15-22) all count as field 1.
bool DbQueryUses(const QueryRecord& query, std::uint32_t field);

// The pattern filters on one game: its header, moves and selection. A
// deleted game, one without moves or one with a start position fails.
bool DbPatternMatch(const GameHeader& header, const std::vector<std::uint16_t>& moves,
                    const PatternSelection& patterns);

// The counts the pattern filters judge, for one game replayed from the
// initial position (exposed for the filters' tests and the search page).
struct GamePatternCounts {
  int moves = 0;   // (plies + 1) / 2
  int checks = 0;  // positions in which the side to move is in check
  int longestCaptureRun = 0;
  int captures = 0;
  int promotions = 0;
  int mostPassedPawns = 0;  // largest count after a pawn move
};
GamePatternCounts DbPatternCounts(const std::vector<std::uint16_t>& moves);

// The site list of the search dialog: "*" first, then the sites among the
// table's first 5000 rows that begin with a letter, sorted ignoring case
// (UTF-8). False when no database is open.
bool DbSiteList(const Database& db, std::vector<std::string>& rows);

// ---------------------------------------------------------------------------
// Helpers the searches and the sort indexes share.

// Every row of a name table as stored (cp1252, cut at the first NUL); a
// missing file gives no rows, a torn last row is dropped.
std::vector<std::string> DbReadTable(const Database& db, const NameTable& table);
// The leading (optionally signed) decimal number of a text, and whether there
// was one.
bool DbLeadingNumber(std::string_view text, std::int64_t& out);
// Case-insensitive comparison of code-page texts (letters of the code page
// folded), like strcmp.
int DbCompareFolded(std::string_view a, std::string_view b);

}  // namespace qv::db
