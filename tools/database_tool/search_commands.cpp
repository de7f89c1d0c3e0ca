// dbtool's searches, sorting and move statistics.
//
//   query <db.dbg> [--count] [--deleted] [--patterns c1,...,c7] <cell> [+ <cell>] ...
//       A cell is field:operator:text with the field and operator numbers of
//       the query record; each argument starts a new row (all rows must
//       hold), "+" adds the next cell to the same row (any of its cells).
//   position <db.dbg> [--count] "<FEN>"
//   index <db.dbg>
//   sort <db.dbg> <column> [up|down]
//   stats <db.dbg> [<SAN move> ...]
// Searches print one line per game found, then the number found alone on
// the last line.
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "chess/fen.h"
#include "database/engine/database.h"
#include "database/engine/position_move_stats.h"
#include "database/engine/query.h"
#include "database/engine/sort_index.h"
#include "dbtool.h"
#include "game/game_cursor.h"
#include "game/game_record.h"

namespace qv::dbtool {

namespace {

bool OpenDatabase(db::Database& database, const std::string& path, bool readOnly) {
  db::DbError error;
  if (database.Open(path, readOnly, &error)) return true;
  std::fprintf(stderr, "dbtool: %s%s%s\n", error.file.c_str(), error.file.empty() ? "" : ": ",
               error.message.empty() ? "cannot open the database" : error.message.c_str());
  return false;
}

// "field:operator:text" into a cell.
bool ParseCell(const std::string& text, db::QueryCell& cell) {
  const auto first = text.find(':');
  const auto second = first == std::string::npos ? first : text.find(':', first + 1);
  if (second == std::string::npos) return false;
  char* end = nullptr;
  const unsigned long field = std::strtoul(text.c_str(), &end, 10);
  if (end != text.c_str() + first || field < 1 || field > 23) return false;
  const unsigned long op = std::strtoul(text.c_str() + first + 1, &end, 10);
  if (end != text.c_str() + second || op < 1 || op > 6) return false;
  cell.field = static_cast<std::uint32_t>(field);
  cell.op = static_cast<std::uint32_t>(op);
  cell.SetText(text.substr(second + 1));
  return true;
}

bool ParsePatterns(const std::string& text, db::PatternSelection& patterns) {
  std::size_t at = 0;
  for (int i = 0; i < db::kPatternFilterCount; ++i) {
    if (at >= text.size() || text[at] < '0' || text[at] > '5') return false;
    patterns.classes[i] = text[at] - '0';
    ++at;
    if (i + 1 < db::kPatternFilterCount && (at >= text.size() || text[at++] != ',')) return false;
  }
  return at == text.size();
}

// Runs the search and prints the games found, then their number.
int PrintSearch(db::Database& database, const db::QueryRecord& query,
                const db::PatternSelection& patterns, bool countOnly) {
  std::uint32_t found = 0;
  std::vector<std::uint32_t> games;
  db::DbRunSearch(database, query, patterns, [&](bool matched, std::uint32_t game, std::uint32_t) {
    if (matched) {
      ++found;
      if (!countOnly) games.push_back(game);
    }
    return true;
  });
  for (std::uint32_t game : games) {
    std::string white, black, result;
    if (db::DbLoadHeader(database, game - 1)) {
      db::DbFieldText(database, 5, white);
      db::DbFieldText(database, 6, black);
      db::DbFieldText(database, 16, result);
    }
    std::printf("%u\t%s - %s\t%s\n", game, white.c_str(), black.c_str(), result.c_str());
  }
  std::printf("%u\n", found);
  return 0;
}

// The record of a FEN's position, side byte set.
bool PositionFromFen(const std::string& fen, db::PositionRecord& out) {
  Board88 board;
  int side = kWhite, moveNumber = 1;
  if (ParseFen(fen, board, side, moveNumber) != kFenOk) return false;
  out = db::PositionRecord{};
  for (int q = 0; q < 64; ++q) {
    const std::uint8_t piece = board[db::SquareTo88(q)];
    if (piece == 0) continue;
    const int kind = KindOf(piece);
    out.squares[q] = static_cast<std::uint8_t>(ColourOf(piece) == kWhite ? 14 - kind : 6 - kind);
  }
  out.side = side == kWhite ? 1 : 0;
  return true;
}

}  // namespace

int Query(const std::string& path, const Args& args) {
  db::QueryRecord query;
  query.type = db::kQueryNames;
  db::PatternSelection patterns;
  bool countOnly = false;
  int row = -1, column = 0;
  bool sameRow = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--count") {
      countOnly = true;
    } else if (arg == "--deleted") {
      query.includeDeleted = 1;
    } else if (arg == "--patterns" && i + 1 < args.size()) {
      if (!ParsePatterns(args[++i], patterns)) {
        std::fprintf(stderr, "dbtool: --patterns takes seven classes 0-5, as 0,0,2,0,0,0,0\n");
        return 2;
      }
    } else if (arg == "+") {
      sameRow = true;
    } else {
      if (sameRow && row >= 0 && column < db::kQueryColumns) {
        sameRow = false;
      } else {
        ++row;
        column = 0;
        sameRow = false;
      }
      if (row >= db::kQueryRows) {
        std::fprintf(stderr, "dbtool: a query holds at most %d rows\n", db::kQueryRows);
        return 2;
      }
      db::QueryCell& cell = query.cells[row][column++];
      if (!ParseCell(arg, cell)) {
        std::fprintf(stderr, "dbtool: bad cell \"%s\" (field:operator:text)\n", arg.c_str());
        return 2;
      }
    }
  }
  db::Database database;
  if (!OpenDatabase(database, path, true)) return 1;
  return PrintSearch(database, query, patterns, countOnly);
}

int Position(const std::string& path, const Args& args) {
  bool countOnly = false;
  std::string fen;
  for (const std::string& arg : args) {
    if (arg == "--count")
      countOnly = true;
    else
      fen = arg;
  }
  db::QueryRecord query;
  query.type = db::kQueryPosition;
  if (fen.empty() || !PositionFromFen(fen, query.position)) {
    std::fprintf(stderr, "dbtool: not a position: \"%s\"\n", fen.c_str());
    return 2;
  }
  db::Database database;
  if (!OpenDatabase(database, path, true)) return 1;
  return PrintSearch(database, query, {}, countOnly);
}

int Index(const std::string& path, const Args&) {
  db::Database database;
  if (!OpenDatabase(database, path, false)) return 1;
  if (db::DbBuildSortIndexes(database) != 0) {
    std::fprintf(stderr, "dbtool: cannot write the sort indexes into %s\n", path.c_str());
    return 1;
  }
  std::printf("sort indexes built\n");
  return 0;
}

int Sort(const std::string& path, const Args& args) {
  if (args.empty()) return 2;
  char* end = nullptr;
  const long column = std::strtol(args[0].c_str(), &end, 10);
  if (*end != 0) return 2;
  const bool ascending = args.size() < 2 || args[1] != "down";
  db::Database database;
  if (!OpenDatabase(database, path, true)) return 1;
  std::vector<std::uint32_t> games(database.GameCount()), sorted;
  for (std::uint32_t i = 0; i < games.size(); ++i)
    games[i] = i + 1;
  switch (db::DbSortGames(database, games, sorted, static_cast<int>(column), ascending)) {
    case db::kSortDone:
      break;
    case db::kSortNotBuilt:
      std::fprintf(stderr, "dbtool: the sort indexes were never built (dbtool index)\n");
      return 1;
    case db::kSortStale:
      std::fprintf(stderr,
                   "dbtool: games were added since the sort indexes were built "
                   "(dbtool index)\n");
      return 1;
    default:
      std::fprintf(stderr, "dbtool: column %ld cannot be sorted\n", column);
      return 1;
  }
  for (std::uint32_t game : sorted) {
    std::string text;
    if (db::DbLoadHeader(database, game - 1))
      db::DbFieldText(database, static_cast<int>(column), text);
    std::printf("%u\t%s\n", game, text.c_str());
  }
  return 0;
}

int Stats(const std::string& path, const Args& args) {
  GameRecord* game =
      CreateGame(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
  if (game == nullptr) return 1;
  for (const std::string& san : args) {
    MoveRecord move;
    if (!LegalMoveFromText(move, san, game->board, game->sideToMove) || !AddMove(game, &move)) {
      std::fprintf(stderr, "dbtool: \"%s\" is no legal move here\n", san.c_str());
      DestroyGame(game);
      return 2;
    }
  }
  SetMoveStatsDatabase(path);
  std::vector<MoveStatisticsEntry> entries(256);
  entries[0].size = kMoveStatisticsEntrySize;
  int count = static_cast<int>(entries.size());
  std::mutex mutex;
  std::condition_variable told;
  bool done = false;
  int total = 0;
  const int result = QueryPositionMoveStats(
      [&](std::uint32_t, int n) {
        std::lock_guard lock(mutex);
        total = n;
        done = true;
        told.notify_one();
      },
      game, static_cast<int>(args.size()), entries.data(), count, 1);
  if (result == kStatsSearching) {
    std::unique_lock lock(mutex);
    told.wait(lock, [&] { return done; });
    count = total;
  }
  DestroyGame(game);
  switch (result) {
    case kStatsDone:
    case kStatsSearching:
      break;
    case kStatsCannotOpen:
      std::fprintf(stderr, "dbtool: cannot open database %s\n", path.c_str());
      return 1;
    case kStatsNoKey:
      std::fprintf(stderr, "dbtool: the database lacks key information\n");
      return 1;
    default:
      std::fprintf(stderr, "dbtool: no statistics (code %d)\n", result);
      return 1;
  }
  std::printf("move\tsource\tgames\twhite\tdraws\tblack\tavg-white\tavg-black\n");
  for (int i = 0; i < count; ++i) {
    const MoveStatisticsEntry& e = entries[static_cast<std::size_t>(i)];
    std::printf("%.8s\t%s\t%u\t%u\t%u\t%u\t%u\t%u\n", e.move, e.source ? "key" : "games", e.games,
                e.whiteWins, e.draws, e.blackWins, e.whiteRating, e.blackRating);
  }
  return 0;
}

}  // namespace qv::dbtool
