// db <games.pgn> <folder> [--fen "<FEN>"]... [--white "<name>"] [--rounds N]
//    [--reuse]
//
// Measures the game database against its peers on one PGN file, all in one
// run: the import into a new database (against Scid's import through
// /usr/games/tkscid), position searches (against Scid's exact board search
// and pgn-extract's FEN match), the move statistics of the start position
// (against Scid's tree of the start position), a query White = name with
// 1-0 (against pgn-extract -Tw -Tr), the export of every game to PGN
// (against pgn-extract reading the file and writing every game again) and
// the bytes a game takes on disk (against Scid's base). The folder receives
// the database, Scid's base, the Tcl script and pgn-extract's and our PGN
// files. One line per measure:
//   <measure> ours <figure> <peer> <figure> ratio <ours/peer> found <ours> <peer>
// Imports are compared in games per second, searches in seconds (the ratio
// is then peer time / our time, so that more is better everywhere), sizes in
// bytes a game (peer size / our size). Imports, searches and statistics run
// --rounds times (3 unless told) on both sides; the best round counts.
//
// Without --fen the positions after 1.e4 and after 1.e4 e5 2.Nf3 Nc6 are
// searched; without --white the White player of the file's first game is
// asked for. --reuse opens the database and Scid's base the last run left in
// the folder and measures only the searches and the statistics.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "chess/fen.h"
#include "database/engine/database.h"
#include "database/engine/moves.h"
#include "database/engine/query.h"
#include "database/engine/transfer.h"
#include "platform/native_path.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kDefaultFens[] = {
    "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1",
    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3"};
constexpr const char* kTkScid = "/usr/games/tkscid";
constexpr const char* kPgnExtract = "/usr/games/pgn-extract";

double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The key template beside the program (<build>/bin), its path in the
// program's spelling found in any letter case, as the program finds it.
fs::path KeyTemplate() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  const fs::path build = ec ? fs::path("..") : self.parent_path().parent_path();
  return qv::ResolveDataPath((build / "bin").string(), "Data\\TData\\Newbase.dat");
}

// The value of the first White tag of the file, empty when there is none.
std::string FirstWhite(const std::string& pgn) {
  std::ifstream in(pgn, std::ios::binary);
  std::string line;
  const std::string tag = "[White \"";
  while (std::getline(in, line)) {
    if (line.compare(0, tag.size(), tag) != 0) continue;
    const std::size_t end = line.rfind('"');
    if (end > tag.size()) return line.substr(tag.size(), end - tag.size());
  }
  return {};
}

// Runs a command through the shell; its standard output, and false when it
// could not run or did not end with 0.
bool RunCommand(const std::string& command, std::string& output) {
  output.clear();
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    output.append(buffer, n);
  return ::pclose(pipe) == 0;
}

std::string ShellQuote(const std::string& text) {
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

// Braces quote a Tcl word as it stands; a text with braces of its own is not
// asked for.
std::string TclQuote(const std::string& text) {
  return "{" + text + "}";
}

// Games in a PGN file that pgn-extract wrote: each begins with its Event tag.
long CountGames(const fs::path& pgn) {
  std::ifstream in(pgn, std::ios::binary);
  std::string line;
  long count = 0;
  while (std::getline(in, line))
    count += line.compare(0, 8, "[Event \"") == 0;
  return count;
}

// Runs a search of the database at main and counts the games it finds; -1
// when the database cannot be opened.
long CountFound(const fs::path& main, const qv::db::QueryRecord& query) {
  qv::db::Database db;
  if (!db.Open(main, true)) return -1;
  long found = 0;
  qv::db::DbRunSearch(db, query, {}, [&](bool matched, std::uint32_t, std::uint32_t) {
    found += matched;
    return true;
  });
  return found;
}

// The position of a FEN (placement and side to move) as a search's query;
// false when the FEN does not read.
bool PositionQuery(const std::string& fen, qv::db::QueryRecord& query) {
  qv::Board88 board;
  int side = qv::kWhite, moveNumber = 1;
  if (qv::ParseFen(fen, board, side, moveNumber) != qv::kFenOk) return false;
  query = qv::db::QueryRecord{};
  query.type = qv::db::kQueryPosition;
  query.position = qv::db::PositionRecord{};
  for (int q = 0; q < 64; ++q) {
    const std::uint8_t piece = board[qv::db::SquareTo88(q)];
    if (piece == 0) continue;
    const int kind = qv::KindOf(piece);
    query.position.squares[q] =
        static_cast<std::uint8_t>(qv::ColourOf(piece) == qv::kWhite ? 14 - kind : 6 - kind);
  }
  query.position.side = side == qv::kWhite ? 1 : 0;
  return true;
}

struct Measure {
  double seconds = -1;  // negative: not measured
  long found = -1;
};

// The best of rounds runs of a measure that returns what it found.
template <typename Run>
Measure Best(int rounds, Run&& run) {
  Measure best;
  for (int r = 0; r < rounds; ++r) {
    const auto start = Clock::now();
    const long found = run();
    const double seconds = Seconds(start);
    if (best.seconds < 0 || seconds < best.seconds) best.seconds = seconds;
    best.found = found;
  }
  return best;
}

// The games that reach the FEN's position, searched on a database opened for
// the search, as the search runner does.
long CountPositionGames(const fs::path& main, const std::string& fen) {
  qv::db::QueryRecord query;
  if (!PositionQuery(fen, query)) return -1;
  return CountFound(main, query);
}

// The moves the move statistics of the start position list.
long CountStartMoves(const fs::path& main) {
  qv::db::Database db;
  if (!db.Open(main, true)) return -1;
  qv::db::QueryRecord query;
  query.type = qv::db::kQueryMoveStatistics;
  query.position = qv::db::InitialPositionRecord();
  std::vector<long> games(65536, 0);
  long moves = 0;
  qv::db::DbSearchMoveStatistics(
      db, query, [&](const qv::db::StatisticsGame* game, std::uint32_t, std::uint32_t) {
        if (game != nullptr && game->nextMove != 0) moves += games[game->nextMove]++ == 0;
        return true;
      });
  return moves;
}

// The bytes of the files beside one another whose names begin with stem.
std::uintmax_t FilesSize(const fs::path& folder, const std::string& stem) {
  std::uintmax_t total = 0;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.is_regular_file() && entry.path().filename().string().rfind(stem, 0) == 0)
      total += entry.file_size();
  return total;
}

// The games the name won with White: White = name and result 1-0.
long CountWhiteWins(const fs::path& main, const std::string& name) {
  qv::db::QueryRecord query;
  query.type = qv::db::kQueryNames;
  query.cells[0][0].field = qv::db::kFieldWhitePlayer;
  query.cells[0][0].op = qv::db::kOpEqual;
  query.cells[0][0].SetText(name);
  query.cells[1][0].field = qv::db::kFieldResult;
  query.cells[1][0].op = qv::db::kOpEqual;
  query.cells[1][0].SetText("1-0");
  return CountFound(main, query);
}

// Scid: the script prints "import <µs> <games>", per position
// "search<i> <µs> <found>" (the best of rounds) and "tree <µs> <moves>" for
// the tree of the start position. With reuse it opens the base the last run
// made instead of importing.
std::map<std::string, Measure> RunScid(const std::string& pgn, const fs::path& folder,
                                       const std::vector<std::string>& fens, int rounds,
                                       bool reuse) {
  std::map<std::string, Measure> out;
  const fs::path base = folder / "scid" / "games";
  std::error_code ec;
  if (!reuse) {
    fs::remove_all(folder / "scid", ec);
    fs::create_directories(folder / "scid", ec);
  }
  const fs::path script = folder / "scid.tcl";
  {
    std::ofstream tcl(script);
    tcl << "proc ::progressCallBack {args} {}\n"
        << "proc best {rounds body} {\n"
        << "  set best -1\n"
        << "  for {set r 0} {$r < $rounds} {incr r} {\n"
        << "    set t0 [clock microseconds]\n"
        << "    set found [uplevel 1 $body]\n"
        << "    set t [expr {[clock microseconds] - $t0}]\n"
        << "    if {$best < 0 || $t < $best} {set best $t}\n"
        << "  }\n"
        << "  return \"$best $found\"\n"
        << "}\n";
    if (reuse) {
      tcl << "set base [sc_base open " << TclQuote(base.string()) << "]\n";
    } else {
      // Each round makes the base anew; the last round's base stays for the
      // searches.
      tcl << "set bestImport -1\n"
          << "for {set r 0} {$r < " << rounds << "} {incr r} {\n"
          << "  if {$r > 0} {\n"
          << "    sc_base close $base\n"
          << "    foreach f [glob -nocomplain " << TclQuote(base.string() + ".*") << "] {\n"
          << "      file delete $f\n"
          << "    }\n"
          << "  }\n"
          << "  set t0 [clock microseconds]\n"
          << "  set base [sc_base create " << TclQuote(base.string()) << "]\n"
          << "  sc_base import $base " << TclQuote(pgn) << "\n"
          << "  set t [expr {[clock microseconds] - $t0}]\n"
          << "  if {$bestImport < 0 || $t < $bestImport} {set bestImport $t}\n"
          << "}\n"
          << "puts \"import $bestImport [sc_base numGames $base]\"\n";
    }
    for (std::size_t i = 0; i < fens.size(); ++i) {
      tcl << "sc_game new\n"
          << "sc_game startBoard " << TclQuote(fens[i]) << "\n"
          << "puts \"search" << i << " [best " << rounds
          << " {sc_search board RESET Exact false false; sc_filter count}]\"\n";
    }
    tcl << "sc_game new\n"
        << "sc_filter reset $base dbfilter full\n"
        << "puts \"tree [best " << rounds
        << " {llength [regexp -all -inline -line {^ *[0-9]+:} [sc_tree stats $base dbfilter]]}]\"\n"
        << "exit 0\n";
  }
  std::string text;
  if (!RunCommand(std::string(kTkScid) + " " + ShellQuote(script.string()) + " 2>/dev/null",
                  text)) {
    std::fprintf(stderr, "%s did not run the script %s\n", kTkScid, script.c_str());
  }
  std::istringstream lines(text);
  std::string word;
  while (lines >> word) {
    if (word != "import" && word != "tree" && word.rfind("search", 0) != 0) continue;
    double micro = 0;
    long found = 0;
    if (lines >> micro >> found) out[word] = Measure{micro / 1e6, found};
  }
  return out;
}

// pgn-extract with the given criteria; the games it finds go to a file.
Measure RunPgnExtract(const std::string& pgn, const fs::path& output, const std::string& criteria) {
  std::error_code ec;
  fs::remove(output, ec);
  const std::string command = std::string(kPgnExtract) + " -s " + criteria + " -o " +
                              ShellQuote(output.string()) + " " + ShellQuote(pgn) +
                              " >/dev/null 2>&1";
  std::string ignored;
  const auto start = Clock::now();
  if (!RunCommand(command, ignored)) {
    std::fprintf(stderr, "%s failed\n", kPgnExtract);
    return {};
  }
  Measure m;
  m.seconds = Seconds(start);
  m.found = CountGames(output);
  return m;
}

void PrintLine(const char* measure, const char* unit, double ours, const char* peer, double theirs,
               bool higherIsBetter, long foundOurs, long foundPeer) {
  double ratio = 0;
  if (ours > 0 && theirs > 0) ratio = higherIsBetter ? ours / theirs : theirs / ours;
  std::printf("%-8s ours %12.4f %s  %-11s %12.4f %s  ratio %7.2f  found %ld %ld%s\n", measure, ours,
              unit, peer, theirs, unit, ratio, foundOurs, foundPeer,
              foundOurs == foundPeer ? "" : "  DIFFERENT");
}

int Usage() {
  std::fprintf(stderr,
               "usage: db <games.pgn> <folder> [--fen \"<FEN>\"]... [--white \"<name>\"] "
               "[--rounds N] [--reuse]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string pgn = fs::absolute(argv[1]).string();
  const fs::path folder = fs::absolute(argv[2]);
  std::vector<std::string> fens;
  std::string white;
  int rounds = 3;
  bool reuse = false;
  for (int i = 3; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--reuse") {
      reuse = true;
      continue;
    }
    if (i + 1 >= argc) return Usage();
    if (option == "--fen")
      fens.push_back(argv[++i]);
    else if (option == "--white")
      white = argv[++i];
    else if (option == "--rounds")
      rounds = std::max(1, std::atoi(argv[++i]));
    else
      return Usage();
  }
  if (fens.empty()) fens.assign(std::begin(kDefaultFens), std::end(kDefaultFens));
  if (white.empty()) white = FirstWhite(pgn);
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    std::fprintf(stderr, "%s: %s\n", folder.c_str(), ec.message().c_str());
    return 1;
  }

  // Ours: a new database from the key template, then the file imported.
  const fs::path main = folder / "bench.dbg";
  qv::db::DbError error;
  qv::db::DbImportReport report;
  double importSeconds = -1;
  // The import runs rounds times too, each into a new database (on a shared
  // machine one round says more about the neighbours than about the import);
  // the last one stays for the searches.
  for (int r = 0; r < rounds && !reuse; ++r) {
    qv::db::DbDelete(main);
    const auto importStart = Clock::now();
    if (!qv::db::DbCreate(main, KeyTemplate(), &error)) {
      std::fprintf(stderr, "%s: %s\n", error.file.c_str(), error.message.c_str());
      return 1;
    }
    {
      qv::db::Database db;
      if (!db.Open(main, false, &error) || !qv::db::DbImportPgn(db, pgn, nullptr, report, &error)) {
        std::fprintf(stderr, "%s: %s\n", error.file.c_str(), error.message.c_str());
        return 1;
      }
    }
    const double seconds = Seconds(importStart);
    if (importSeconds < 0 || seconds < importSeconds) importSeconds = seconds;
  }
  if (!reuse) {
    if (report.skipped > 0)
      std::fprintf(stderr, "import: %u games skipped, the first is game %u (line %d: %s)\n",
                   report.skipped, report.firstErrorGame, report.firstErrorLine,
                   report.firstErrorText.c_str());
  }

  std::vector<Measure> ourSearches;
  for (const std::string& fen : fens)
    ourSearches.push_back(Best(rounds, [&] { return CountPositionGames(main, fen); }));
  const Measure ourTree = Best(rounds, [&] { return CountStartMoves(main); });
  Measure ourQuery;
  if (!reuse) ourQuery = Best(1, [&] { return CountWhiteWins(main, white); });

  // Every game out as PGN, as dbtool export writes them.
  Measure ourExport;
  if (!reuse) {
    const fs::path out = folder / "export.pgn";
    fs::remove(out, ec);
    qv::db::Database db;
    if (!db.Open(main, true, &error)) {
      std::fprintf(stderr, "%s: %s\n", error.file.c_str(), error.message.c_str());
      return 1;
    }
    std::uint32_t next = 0, written = 0;
    const auto start = Clock::now();
    if (!qv::db::DbExportPgn(
            db, out.string(), [&]() { return next < db.GameCount() ? ++next : 0u; }, &written,
            &error))
      std::fprintf(stderr, "export: %s: %s\n", error.file.c_str(), error.message.c_str());
    ourExport.seconds = Seconds(start);
    ourExport.found = written;
  }

  std::map<std::string, Measure> scid = RunScid(pgn, folder, fens, rounds, reuse);
  auto scidMeasure = [&](const std::string& name) {
    return scid.count(name) ? scid[name] : Measure{};
  };
  long games = static_cast<long>(report.imported);
  {
    qv::db::Database db;
    if (db.Open(main, true)) games = static_cast<long>(db.GameCount());
  }
  std::printf("file %s, White %s\n", pgn.c_str(), white.c_str());
  if (!reuse) {
    const Measure scidImport = scidMeasure("import");
    PrintLine("import", "games/s", importSeconds > 0 ? games / importSeconds : 0, "scid",
              scidImport.seconds > 0 ? scidImport.found / scidImport.seconds : 0, true, games,
              scidImport.found);
  }
  for (std::size_t i = 0; i < fens.size(); ++i) {
    std::printf("position %zu: %s\n", i + 1, fens[i].c_str());
    if (!reuse) {
      const fs::path fenTags = folder / "fen.tags";
      {
        std::ofstream tags(fenTags);
        tags << "FEN \"" << fens[i] << "\"\n";
      }
      const Measure extractSearch =
          RunPgnExtract(pgn, folder / "position.pgn", "-t " + ShellQuote(fenTags.string()));
      PrintLine("position", "s", ourSearches[i].seconds, "pgn-extract", extractSearch.seconds,
                false, ourSearches[i].found, extractSearch.found);
    }
    const Measure scidSearch = scidMeasure("search" + std::to_string(i));
    PrintLine("position", "s", ourSearches[i].seconds, "scid", scidSearch.seconds, false,
              ourSearches[i].found, scidSearch.found);
  }
  const Measure scidTree = scidMeasure("tree");
  PrintLine("stats", "s", ourTree.seconds, "scid tree", scidTree.seconds, false, ourTree.found,
            scidTree.found);
  if (!reuse) {
    const Measure extractQuery =
        RunPgnExtract(pgn, folder / "query.pgn", ShellQuote("-Tw" + white) + " -Tr1-0");
    const Measure extractExport = RunPgnExtract(pgn, folder / "copy.pgn", "");
    PrintLine("query", "s", ourQuery.seconds, "pgn-extract", extractQuery.seconds, false,
              ourQuery.found, extractQuery.found);
    PrintLine("export", "s", ourExport.seconds, "pgn-extract", extractExport.seconds, false,
              ourExport.found, extractExport.found);
  }
  if (games > 0) {
    const double ours = double(FilesSize(folder, "bench.")) / double(games);
    const double theirs = double(FilesSize(folder / "scid", "games.")) / double(games);
    PrintLine("size", "B/game", ours, "scid", theirs, false, games, games);
  }
  return 0;
}
