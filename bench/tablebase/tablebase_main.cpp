// Probe speed and best-move time of the endgame tables:
//   tablebase <egdb folder> <gaviota folder> [N]
// probes the same N random legal 3-man positions (seeded) with VazeProbe and
// with Gaviota's tb_probe_hard and prints both rates (and any position where
// the two disagree), then times TablebaseBestMove over N random legal 4-man
// positions and prints the median and the worst time. The worst must stay
// under 20 ms: a computer opponent's database move is played at once.
// Beside the clock time it prints the thread's CPU time, and for the slowest
// position how often the system took the processor away meanwhile: on a busy
// machine the worst clock time is mostly time spent waiting for a processor.
// There, time it at real-time priority (chrt -f 50 ...): the short rest between
// positions, as between the moves of a game, keeps such a run below the
// kernel's real-time share, which would otherwise stop it for 50 ms a second.
//   build/release/bench/tablebase build/release/bin/Data/EGDB /usr/share/gaviotatb/gtb4 10000
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "chess/board.h"
#include "chess/fen.h"
#include "drills/tablebase/ccc_position.h"
#include "drills/tablebase/vaze_probe.h"
#include "drills/tablebase_value.h"

extern "C" {
#include <gtb-probe.h>
}

namespace {

using Clock = std::chrono::steady_clock;

struct ThreeMen {
  qv::tb::CccPosition ccc;
  unsigned side;
  unsigned white[3];
  unsigned black[2];
  unsigned char whitePieces[3];
};

// Squares a1 = 0; the text form of the rules core lists a8..h8 first.
void Put(std::string& text, int square, char letter) {
  text[static_cast<std::size_t>((7 - square / 8) * 8 + square % 8)] = letter;
}

bool SideNotToMoveInCheck(const std::string& text, bool whiteToMove) {
  qv::tb::CccPosition other;
  qv::tb::CccSetPosition(text + (whiteToMove ? "b" : "w"), other);
  return qv::tb::CccInCheck(other) != 0;
}

std::vector<ThreeMen> RandomThreeMen(int n, std::mt19937& random) {
  static constexpr char kPieces[] = "QRBNP";
  static constexpr unsigned char kGaviota[] = {tb_QUEEN, tb_ROOK, tb_BISHOP, tb_KNIGHT, tb_PAWN};
  std::vector<ThreeMen> positions;
  while (static_cast<int>(positions.size()) < n) {
    const int kind = static_cast<int>(random() % 5);
    const int wk = static_cast<int>(random() % 64);
    const int man = static_cast<int>(random() % 64);
    const int bk = static_cast<int>(random() % 64);
    if (wk == man || wk == bk || man == bk) continue;
    if (kind == 4 && (man < 8 || man >= 56)) continue;
    const bool whiteToMove = (random() & 1) != 0;
    std::string text(64, '.');
    Put(text, wk, 'K');
    Put(text, man, kPieces[kind]);
    Put(text, bk, 'k');
    if (SideNotToMoveInCheck(text, whiteToMove)) continue;
    ThreeMen p;
    qv::tb::CccSetPosition(text + (whiteToMove ? "w" : "b"), p.ccc);
    p.side = whiteToMove ? tb_WHITE_TO_MOVE : tb_BLACK_TO_MOVE;
    p.white[0] = static_cast<unsigned>(wk);
    p.white[1] = static_cast<unsigned>(man);
    p.white[2] = tb_NOSQUARE;
    p.black[0] = static_cast<unsigned>(bk);
    p.black[1] = tb_NOSQUARE;
    p.whitePieces[0] = tb_KING;
    p.whitePieces[1] = kGaviota[kind];
    p.whitePieces[2] = tb_NOPIECE;
    positions.push_back(p);
  }
  return positions;
}

struct FourMen {
  qv::Board88 board;
  int side;
};

// Random legal positions of the 4-man classes: king and two men against the
// bare king, or king and man against king and man.
std::vector<FourMen> RandomFourMen(int n, std::mt19937& random) {
  static constexpr int kKinds[] = {qv::kQueen, qv::kRook, qv::kBishop, qv::kKnight, qv::kPawn};
  std::vector<FourMen> positions;
  while (static_cast<int>(positions.size()) < n) {
    const int colours[4] = {qv::kWhite, qv::kWhite, (random() & 1) ? qv::kWhite : qv::kBlack,
                            qv::kBlack};
    const int kinds[4] = {qv::kKing, kKinds[random() % 5], kKinds[random() % 5], qv::kKing};
    FourMen p{};
    qv::ClearBoard(p.board);
    bool ok = true;
    for (int i = 0; i < 4 && ok; ++i) {
      const int row = static_cast<int>(random() % 8);
      const int square = qv::SquareOf(row, static_cast<int>(random() % 8));
      if (p.board[square] != 0 || (kinds[i] == qv::kPawn && (row == 0 || row == 7))) ok = false;
      p.board[square] = static_cast<std::uint8_t>(colours[i] | kinds[i]);
    }
    if (!ok) continue;
    qv::UpdateKingSquares(p.board);
    p.side = (random() & 1) ? qv::kWhite : qv::kBlack;
    if (qv::IsInCheck(p.board, qv::OtherSide(p.side))) continue;
    positions.push_back(p);
  }
  return positions;
}

double Elapsed(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

double ThreadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

long InvoluntarySwitches() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_nivcsw;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: tablebase <egdb folder> <gaviota folder> [N]\n");
    return 2;
  }
  std::string egdb = argv[1];
  if (egdb.back() != '/') egdb += '/';
  const int n = argc > 3 ? std::max(1, std::atoi(argv[3])) : 10000;
  std::mt19937 random(20261215);

  const char** paths = tbpaths_init();
  paths = tbpaths_add(paths, argv[2]);
  tb_init(0, tb_CP4, paths);
  tbcache_init(32 * 1024 * 1024, 96);
  if ((tb_availability() & 1) == 0) {
    std::fprintf(stderr, "tablebase: no Gaviota 3-man tables in %s\n", argv[2]);
    return 1;
  }
  const std::vector<ThreeMen> three = RandomThreeMen(n, random);
  std::vector<int> ours(three.size());
  std::vector<int> theirs(three.size());
  const unsigned char bareKing[2] = {tb_KING, tb_NOPIECE};
  try {
    std::lock_guard<std::mutex> lock(qv::tb::ProberLock());
    qv::tb::AddTablebaseFolder(egdb.c_str());
    // One round first, so that both sides start with their tables open.
    qv::tb::VazeProbe(three.front().ccc);
    Clock::time_point start = Clock::now();
    for (std::size_t i = 0; i < three.size(); ++i)
      ours[i] = qv::tb::VazeProbe(three[i].ccc).lo;
    const double vaze = Elapsed(start);
    start = Clock::now();
    for (std::size_t i = 0; i < three.size(); ++i) {
      unsigned info = 0;
      unsigned plies = 0;
      const ThreeMen& p = three[i];
      tb_probe_hard(p.side, tb_NOSQUARE, tb_NOCASTLE, p.white, p.black, p.whitePieces, bareKing,
                    &info, &plies);
      theirs[i] = info == tb_WMATE   ? 10000 - static_cast<int>(plies)
                  : info == tb_BMATE ? -(10000 - static_cast<int>(plies))
                                     : 0;
    }
    const double gaviota = Elapsed(start);
    int disagree = 0;
    for (std::size_t i = 0; i < three.size(); ++i)
      disagree += ours[i] != theirs[i] ? 1 : 0;
    std::printf("3-man probes: %d positions\n", n);
    std::printf("  VazeProbe       %10.0f probes/s\n", n / vaze);
    std::printf("  tb_probe_hard   %10.0f probes/s\n", n / gaviota);
    std::printf("  disagreements   %d\n", disagree);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tablebase: %s\n", e.what());
    return 1;
  }

  const std::vector<FourMen> four = RandomFourMen(n, random);
  std::vector<double> times;
  std::vector<double> cpuTimes;
  int answered = 0;
  std::size_t slowest = 0;
  double slowestCpu = 0;
  long slowestSwitches = 0;
  for (const FourMen& p : four) {
    qv::MoveRecord move;
    int value = 0;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    const long switches = InvoluntarySwitches();
    const double cpu = ThreadCpuMs();
    const Clock::time_point start = Clock::now();
    if (qv::TablebaseBestMoveOf(p.board, p.side, move, value)) ++answered;
    times.push_back(Elapsed(start) * 1000.0);
    cpuTimes.push_back(ThreadCpuMs() - cpu);
    if (times.back() > times[slowest]) {
      slowest = times.size() - 1;
      slowestCpu = cpuTimes.back();
      slowestSwitches = InvoluntarySwitches() - switches;
    }
  }
  const std::string slowestFen = qv::WriteFen(four[slowest].board, four[slowest].side, 1, true);
  std::sort(times.begin(), times.end());
  std::sort(cpuTimes.begin(), cpuTimes.end());
  std::printf(
      "4-man best moves: %d positions, %d answered (the others have no legal move or\n"
      "  no table settles them)\n",
      n, answered);
  std::printf("  median %.3f ms, worst %.3f ms%s\n", times[times.size() / 2], times.back(),
              times.back() < 20.0 ? "" : "  (over 20 ms)");
  std::printf("  thread CPU time: median %.3f ms, worst %.3f ms\n", cpuTimes[cpuTimes.size() / 2],
              cpuTimes.back());
  std::printf("  slowest %s: %.3f ms of CPU, %ld times off the processor\n", slowestFen.c_str(),
              slowestCpu, slowestSwitches);
  return 0;
}
