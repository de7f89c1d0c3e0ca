// bookimport <games.pgn> <folder>
//
// Imports the PGN file into an opening book with the import tool (Frequency,
// DEPTH=30, both colours) and, in the same run, has polyglot make a book of
// the same games (-max-ply 30), each written into the folder. Polyglot
// refuses the "ep" our PGN writer puts after an en-passant capture, so it
// reads a copy without it. Prints both rates in games per second and the
// ratio of ours to polyglot's, by the clock and by the processor time each
// used (the second is the steadier figure on a busy machine).
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "chess/notation.h"
#include "platform/native_path.h"
#include "reference/book_import.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// User and system time of this process, or of its ended children.
double ProcessorSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The text with "ep", "e.p." and "EP" taken from behind each capture onto
// the third or sixth rank ("exd6ep" becomes "exd6").
std::string WithoutEnPassantMarks(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    const bool capture = i >= 3 && text[i - 2] == 'x' && text[i - 1] >= 'a' && text[i - 1] <= 'h' &&
                         (text[i] == '3' || text[i] == '6');
    if (!capture) continue;
    for (const char* mark : {"e.p.", "ep", "EP"}) {
      const std::string_view m(mark);
      if (text.compare(i + 1, m.size(), m) == 0) {
        i += m.size();
        break;
      }
    }
  }
  return out;
}

int CountGames(const std::string& text) {
  int games = 0;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line))
    if (line.rfind("[Event ", 0) == 0) ++games;
  return games;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bookimport <games.pgn> <folder>\n");
    return 2;
  }
  const std::string pgn = argv[1];
  const std::string folder = argv[2];
  std::string text;
  if (!qv::ReadWholeFile(pgn, text)) {
    std::fprintf(stderr, "cannot read %s\n", pgn.c_str());
    return 1;
  }
  const int games = CountGames(text);
  qv::SetImportDefaults();

  // Ours.
  const std::string ourBook = folder + "/bookimport.obk";
  std::string error;
  const double cpuStart = ProcessorSeconds(RUSAGE_SELF);
  const Clock::time_point start = Clock::now();
  const int result =
      qv::BookToolMain({"bookimport", "COMMAND=Import", "PGN=" + pgn, "OUTBOOK=" + ourBook,
                        "CRITERIA=Frequency", "DEPTH=30", "COLOR=Both"},
                       error);
  const double ours = Seconds(Clock::now() - start);
  const double ourCpu = ProcessorSeconds(RUSAGE_SELF) - cpuStart;
  if (result != qv::kBookToolDone) {
    std::fprintf(stderr, "import failed (%d): %s\n", result, error.c_str());
    return 1;
  }

  // Polyglot's, on a copy without the en-passant marks.
  const std::string copy = folder + "/bookimport-polyglot.pgn";
  std::ofstream(copy, std::ios::binary) << WithoutEnPassantMarks(text);
  const std::string command = std::string(QV_GAMES_DIR "/polyglot") + " make-book -pgn " + copy +
                              " -bin " + folder + "/bookimport.bin -max-ply 30 > " + folder +
                              "/bookimport-polyglot.log 2>&1";
  const double peerCpuStart = ProcessorSeconds(RUSAGE_CHILDREN);
  const Clock::time_point peerStart = Clock::now();
  const int peer = std::system(command.c_str());
  const double theirs = Seconds(Clock::now() - peerStart);
  const double theirCpu = ProcessorSeconds(RUSAGE_CHILDREN) - peerCpuStart;
  if (peer != 0) {
    std::fprintf(stderr, "polyglot failed: see %s/bookimport-polyglot.log\n", folder.c_str());
    return 1;
  }

  const double ourRate = games / ours;
  const double theirRate = games / theirs;
  std::printf("games: %d\n", games);
  std::printf("import tool: %.3f s, %.0f games/s; processor %.3f s, %.0f games/s\n", ours, ourRate,
              ourCpu, games / ourCpu);
  std::printf("polyglot make-book: %.3f s, %.0f games/s; processor %.3f s, %.0f games/s\n", theirs,
              theirRate, theirCpu, games / theirCpu);
  std::printf("ratio: %.2f x polyglot by the clock, %.2f x by processor time\n",
              ourRate / theirRate, theirCpu / ourCpu);
  return 0;
}
