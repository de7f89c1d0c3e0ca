// The sort indexes of a database: the game list can be ordered by any of its
// columns without comparing texts at sort time. The main file keeps, after
// its header, one rank array per name table (the place of each row in the
// table's sorted order); sorting games is then an integer sort by the rank of
// each game's row in the chosen column.
//
// The arrays are built on request and become stale when games are added (the
// main file's stale flag); a sort refuses stale or missing ranks, and the
// caller offers to build them again. Building always ranks every table anew.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "database/engine/database.h"

namespace qv::db {

// The 13 arrays, in their order in the main file.
enum RankArray : int {
  kRankPlayerNames = 0,
  kRankPlayerRatings = 1,  // by the rating's number, unrated first
  kRankCountries = 2,
  kRankTitles = 3,
  kRankEvents = 4,
  kRankSites = 5,
  kRankRounds = 6,  // by the round's leading number
  kRankResults = 7,
  kRankDates = 8,
  kRankRemarks = 9,
  kRankAnnotators = 10,
  kRankEcoCodes = 11,
  kRankFlags = 12,  // the values 0 "C", 1 "D", 2 " "
};

// Answers of DbSortGames.
enum SortResult : int {
  kSortDone = 0,
  kSortRefused = 1,   // nothing open, or the column cannot be sorted
  kSortNotBuilt = 3,  // the indexes were never built
  kSortStale = 4,     // games were added since the last build
};

// Told after each table; false cancels (nothing is written then).
using SortIndexProgress = std::function<bool(int table)>;

// Ranks every table and writes the 13 arrays into the main file, then marks
// them built and fresh. 0, or 1 when the database is not open for writing,
// cannot be written, or progress cancelled.
int DbBuildSortIndexes(Database& db, const SortIndexProgress& progress = {});

// The ranks of rows of texts: element i is the place of row i in sorted
// order (equal texts share a place). numeric orders by the leading number
// (texts without one first), then by the text.
std::vector<std::uint32_t> DbRankRows(const std::vector<std::string>& rows, bool numeric);

// The array of a column as the main file holds it; empty for a column without
// an array or when the file cannot give it.
std::vector<std::uint32_t> DbLoadRanks(const Database& db, int column);

// Orders the games (numbers from 1) by the column (a game-list field id):
// sorted receives them, ascending or descending. Games with equal keys keep
// their order.
int DbSortGames(const Database& db, const std::vector<std::uint32_t>& games,
                std::vector<std::uint32_t>& sorted, int column, bool ascending);

}  // namespace qv::db
