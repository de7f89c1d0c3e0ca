// The searches, sort indexes and game-list rows over a game database file
// set as they find it: every kind of search (names and numbers of every
// field, the pattern filters, key, position, move statistics), building the
// sort indexes and sorting by every column, the site list and the list's
// row cache; the position searches also with a signature file made of the
// input's bytes and with the one the database writes, and on several
// threads against one.
//
// Input: the file set in the layout of database_fuzz_set.h, so this entry and
// database_fuzz.cpp share their inputs.
#include <algorithm>
#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "database/engine/database.h"
#include "database/engine/game_signatures.h"
#include "database/engine/query.h"
#include "database/engine/row_cache.h"
#include "database/engine/sort_index.h"
#include "database_fuzz_set.h"
#include "fuzz_entry.h"

namespace {

using namespace qv::db;

// A search's calls must name games in order, inside the database, and end
// with the final call.
void Search(Database& db, const QueryRecord& query, const PatternSelection& patterns) {
  const std::uint32_t total = db.GameCount();
  std::uint32_t last = 0;
  bool finished = false;
  DbRunSearch(db, query, patterns, [&](bool matched, std::uint32_t game, std::uint32_t count) {
    FuzzCheck(count == total);
    FuzzCheck(!finished);
    if (!matched && game == total && game == last) {
      finished = true;
      return true;
    }
    FuzzCheck(game > last && game <= total);
    last = game;
    return true;
  });
}

QueryRecord CellQuery(std::uint32_t field, std::uint32_t op, const char* text) {
  QueryRecord query;
  query.type = kQueryNames;
  query.includeDeleted = 1;
  query.cells[0][0].field = field;
  query.cells[0][0].op = op;
  query.cells[0][0].SetText(text);
  return query;
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string main = qv::WriteFuzzDatabaseSet(data, size, "search");

  Database db;
  if (!db.Open(main, false)) return 0;

  // Every field with a text and a number, every operator.
  static const char* kTexts[] = {"", "a", "2400", "1-0", "!1/2", "!=", "="};
  for (std::uint32_t field = 1; field <= 23; ++field)
    for (std::uint32_t op = 1; op <= 6; ++op)
      Search(db, CellQuery(field, op, kTexts[(field + op) % 7]), {});
  PatternSelection patterns;
  for (int filter = 0; filter < kPatternFilterCount; ++filter)
    patterns.classes[filter] = 1 + filter % kPatternClassCount;
  Search(db, CellQuery(kFieldPatterns, 1, ""), patterns);
  QueryRecord key;
  key.type = kQueryKey;
  key.keyNode = 1;
  Search(db, key, {});
  QueryRecord position;
  position.type = kQueryPosition;
  position.position = InitialPositionRecord();
  Search(db, position, {});
  QueryRecord statistics;
  statistics.type = kQueryMoveStatistics;
  auto runStatistics = [&] {
    DbRunSearch(db, statistics, {}, {}, nullptr,
                [&](const StatisticsGame* game, std::uint32_t n, std::uint32_t total) {
                  FuzzCheck(n <= total);
                  return game != nullptr;
                });
  };
  runStatistics();
  // The searches' own signature file as they may find it: the input's bytes
  // as records behind a header that claims every game; then the file the
  // database writes itself.
  {
    std::string file = "QVSG";
    for (std::uint32_t word : {1u, db.GameCount(), 0u})
      for (int i = 0; i < 4; ++i)
        file += char(word >> (8 * i));
    file.append(reinterpret_cast<const char*>(data), size);
    std::ofstream(db.FilePath(kSignatureExtension), std::ios::binary) << file;
  }
  Search(db, position, {});
  runStatistics();
  DbUpdateSignatures(db);
  Search(db, position, {});
  runStatistics();
  // Judged on several threads, a search tells the same calls in the same
  // order as on one.
  auto calls = [&](unsigned threads) {
    std::vector<std::uint32_t> told;
    DbSearchPosition(
        db, position,
        [&](bool matched, std::uint32_t game, std::uint32_t) {
          told.push_back(game * 2 + (matched ? 1 : 0));
          return true;
        },
        nullptr, threads);
    return told;
  };
  FuzzCheck(calls(3) == calls(1));

  std::vector<std::string> sites;
  DbSiteList(db, sites);
  FuzzCheck(!sites.empty() && sites[0] == "*");

  // Sorting gives the games back in another order, never others: with the
  // ranks the file brings, then with ranks built anew.
  std::vector<std::uint32_t> games(std::min<std::uint32_t>(db.GameCount(), 200));
  for (std::uint32_t i = 0; i < games.size(); ++i)
    games[i] = i + 1;
  auto sortEveryColumn = [&](bool built) {
    for (int column = 1; column <= 21; ++column) {
      std::vector<std::uint32_t> sorted;
      const int result = DbSortGames(db, games, sorted, column, column % 2 == 0);
      if (built && column != 13 && column != 14) FuzzCheck(result == kSortDone);
      std::sort(sorted.begin(), sorted.end());
      FuzzCheck(sorted == games);
    }
  };
  sortEveryColumn(false);
  sortEveryColumn(DbBuildSortIndexes(db) == 0);

  HitList list;
  list.Reset(db.GameCount());
  RowCache cache;
  cache.Init(4);
  cache.SetColumns({1, 5, 9, 16, 17, 20, 21, 101});
  cache.Fill(db, list, 0, 3);
  cache.Fill(db, list, db.GameCount(), db.GameCount() + 3);
  return 0;
}
