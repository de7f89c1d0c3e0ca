// db <games.pgn> <folder> [--fen "<FEN>"] [--white "<name>"]
//
// Measures the game database against its peers on one PGN file, all in one
// run: the import into a new database (against Scid's import through
// /usr/games/tkscid), a position search (against Scid's exact board search
// and pgn-extract's FEN match) and a query White = name with 1-0 (against
// pgn-extract -Tw -Tr), and the export of every game to PGN (against
// pgn-extract reading the file and writing every game again). The folder
// receives the database, Scid's base, the Tcl script and pgn-extract's and
// our PGN files. One line per measure:
//   <measure> ours <figure> <peer> <figure> ratio <ours/peer> found <ours> <peer>
// Imports are compared in games per second, searches in seconds (the ratio
// is then peer time / our time, so that more is better everywhere).
//
// Without --fen the position after 1.e4 is searched; without --white the
// White player of the file's first game is asked for.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

constexpr const char* kDefaultFen = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";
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

// The games that reach the FEN's position (placement and side to move).
long CountPositionGames(const fs::path& main, const std::string& fen) {
  qv::Board88 board;
  int side = qv::kWhite, moveNumber = 1;
  if (qv::ParseFen(fen, board, side, moveNumber) != qv::kFenOk) return -1;
  qv::db::QueryRecord query;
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
  return CountFound(main, query);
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

struct Measure {
  double seconds = -1;  // negative: not measured
  long found = -1;
};

// Scid: the script prints "import <µs> <games>" and "search <µs> <found>".
std::map<std::string, Measure> RunScid(const std::string& pgn, const fs::path& folder,
                                       const std::string& fen) {
  std::map<std::string, Measure> out;
  const fs::path base = folder / "scid" / "games";
  std::error_code ec;
  fs::remove_all(folder / "scid", ec);
  fs::create_directories(folder / "scid", ec);
  const fs::path script = folder / "scid.tcl";
  {
    std::ofstream tcl(script);
    tcl << "proc ::progressCallBack {args} {}\n"
        << "set t0 [clock microseconds]\n"
        << "set base [sc_base create " << TclQuote(base.string()) << "]\n"
        << "sc_base import $base " << TclQuote(pgn) << "\n"
        << "set t1 [clock microseconds]\n"
        << "puts \"import [expr {$t1 - $t0}] [sc_base numGames $base]\"\n"
        << "sc_game new\n"
        << "sc_game startBoard " << TclQuote(fen) << "\n"
        << "set t0 [clock microseconds]\n"
        << "sc_search board RESET Exact false false\n"
        << "set found [sc_filter count]\n"
        << "set t1 [clock microseconds]\n"
        << "puts \"search [expr {$t1 - $t0}] $found\"\n"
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
    if (word != "import" && word != "search") continue;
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
  std::fprintf(stderr, "usage: db <games.pgn> <folder> [--fen \"<FEN>\"] [--white \"<name>\"]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string pgn = fs::absolute(argv[1]).string();
  const fs::path folder = fs::absolute(argv[2]);
  std::string fen = kDefaultFen;
  std::string white;
  for (int i = 3; i < argc; ++i) {
    const std::string option = argv[i];
    if (i + 1 >= argc) return Usage();
    if (option == "--fen")
      fen = argv[++i];
    else if (option == "--white")
      white = argv[++i];
    else
      return Usage();
  }
  if (white.empty()) white = FirstWhite(pgn);
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    std::fprintf(stderr, "%s: %s\n", folder.c_str(), ec.message().c_str());
    return 1;
  }

  // Ours: a new database from the key template, then the file imported.
  const fs::path main = folder / "bench.dbg";
  qv::db::DbDelete(main);
  qv::db::DbError error;
  const auto importStart = Clock::now();
  if (!qv::db::DbCreate(main, KeyTemplate(), &error)) {
    std::fprintf(stderr, "%s: %s\n", error.file.c_str(), error.message.c_str());
    return 1;
  }
  qv::db::DbImportReport report;
  {
    qv::db::Database db;
    if (!db.Open(main, false, &error) || !qv::db::DbImportPgn(db, pgn, nullptr, report, &error)) {
      std::fprintf(stderr, "%s: %s\n", error.file.c_str(), error.message.c_str());
      return 1;
    }
  }
  const double importSeconds = Seconds(importStart);
  if (report.skipped > 0)
    std::fprintf(stderr, "import: %u games skipped, the first is game %u (line %d: %s)\n",
                 report.skipped, report.firstErrorGame, report.firstErrorLine,
                 report.firstErrorText.c_str());

  Measure ourSearch, ourQuery;
  {
    const auto start = Clock::now();
    ourSearch.found = CountPositionGames(main, fen);
    ourSearch.seconds = Seconds(start);
  }
  {
    const auto start = Clock::now();
    ourQuery.found = CountWhiteWins(main, white);
    ourQuery.seconds = Seconds(start);
  }

  // Every game out as PGN, as dbtool export writes them.
  Measure ourExport;
  {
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

  std::map<std::string, Measure> scid = RunScid(pgn, folder, fen);
  const fs::path fenTags = folder / "fen.tags";
  {
    std::ofstream tags(fenTags);
    tags << "FEN \"" << fen << "\"\n";
  }
  const Measure extractSearch =
      RunPgnExtract(pgn, folder / "position.pgn", "-t " + ShellQuote(fenTags.string()));
  const Measure extractQuery =
      RunPgnExtract(pgn, folder / "query.pgn", ShellQuote("-Tw" + white) + " -Tr1-0");
  const Measure extractExport = RunPgnExtract(pgn, folder / "copy.pgn", "");

  const long games = static_cast<long>(report.imported);
  const Measure scidImport = scid.count("import") ? scid["import"] : Measure{};
  const Measure scidSearch = scid.count("search") ? scid["search"] : Measure{};
  std::printf("file %s, position %s, White %s\n", pgn.c_str(), fen.c_str(), white.c_str());
  PrintLine("import", "games/s", importSeconds > 0 ? games / importSeconds : 0, "scid",
            scidImport.seconds > 0 ? scidImport.found / scidImport.seconds : 0, true, games,
            scidImport.found);
  PrintLine("position", "s", ourSearch.seconds, "pgn-extract", extractSearch.seconds, false,
            ourSearch.found, extractSearch.found);
  PrintLine("position", "s", ourSearch.seconds, "scid", scidSearch.seconds, false, ourSearch.found,
            scidSearch.found);
  PrintLine("query", "s", ourQuery.seconds, "pgn-extract", extractQuery.seconds, false,
            ourQuery.found, extractQuery.found);
  PrintLine("export", "s", ourExport.seconds, "pgn-extract", extractExport.seconds, false,
            ourExport.found, extractExport.found);
  return 0;
}
