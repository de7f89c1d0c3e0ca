// Makes the endgame tables the program plays from: exact distance to mate for
// every position of 3 and 4 men, both sides to move.
//
//   maketb --out <folder> [--men 3] [--men 4] [--class KQKR] [--threads N]
//          [--missing]
//
// --men     which tables to write: every class of 3 or of 4 men;
// --class   one class more to write (KQKR, KPKP, KQRK ...); 3 men when neither
//           is given. The smaller classes a class leaves into by a capture or
//           a promotion are always solved first, in memory.
// --threads solvers running at once (the machine's cores by default); the
//           classes of one step (men, pawns) run side by side.
// --missing do nothing when every table asked for is already in the folder.
//
// Prints each table as it is written (raw bytes, bytes on disk, time) and the
// totals. The build makes the 3-man tables into the program folder's
// Data/EGDB; ./run makes the 4-man tables there when they are missing.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "table_solver.h"
#include "table_writer.h"

namespace {

using namespace qv::tbgen;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

int Usage() {
  std::fprintf(stderr,
               "usage: maketb --out <folder> [--men 3] [--men 4] [--class KQKR] [--threads N] "
               "[--missing]\n");
  return 2;
}

// The names of the tables a class makes, without solving it.
std::vector<std::string> TableNames(const MaterialClass& material) {
  std::vector<std::string> names;
  auto add = [&](const std::string& upper, const std::string& lower) {
    std::string name = "K" + upper + "K" + lower;
    name.resize(7, '_');
    names.push_back(name + "W");
    names.push_back(name + "B");
  };
  if (!material.white.empty()) add(material.white, material.black);
  if (!material.black.empty() && material.black != material.white)
    add(material.black, material.white);
  return names;
}

// The class as ClassesOfMen lists it: letters in Q R B N P order, the side
// with more men (or the smaller letters on equal counts) as White.
MaterialClass Normal(std::string white, std::string black) {
  static const std::string kOrder = "QRBNP";
  auto order = [](std::string& s) {
    std::sort(s.begin(), s.end(), [](char a, char b) { return kOrder.find(a) < kOrder.find(b); });
  };
  order(white);
  order(black);
  if (white.size() < black.size() || (white.size() == black.size() && black < white))
    std::swap(white, black);
  return {white, black};
}

// "KQKR" -> {"Q", "R"}; false for anything else.
bool ParseClass(const std::string& name, MaterialClass& material) {
  const std::size_t second = name.find('K', 1);
  if (name.size() < 3 || name[0] != 'K' || second == std::string::npos) return false;
  const std::string white = name.substr(1, second - 1);
  const std::string black = name.substr(second + 1);
  if ((white + black).find_first_not_of("QRBNP") != std::string::npos) return false;
  if (white.empty() && black.empty()) return false;
  material = Normal(white, black);
  return material.Men() <= 4;
}

// The classes a class leaves into by one capture or one promotion.
std::vector<MaterialClass> Successors(const MaterialClass& material) {
  std::vector<MaterialClass> next;
  for (int side = 0; side < 2; ++side) {
    const std::string& own = side == 0 ? material.white : material.black;
    const std::string& other = side == 0 ? material.black : material.white;
    for (std::size_t i = 0; i < own.size(); ++i) {
      std::string fewer = own;
      fewer.erase(i, 1);
      if (!fewer.empty() || !other.empty()) next.push_back(Normal(fewer, other));
      if (own[i] != 'P') continue;
      for (char promoted : std::string("QRBN")) {
        std::string changed = own;
        changed[i] = promoted;
        next.push_back(Normal(changed, other));
      }
    }
  }
  return next;
}

struct Totals {
  std::mutex mutex;
  int tables = 0;
  std::int64_t raw = 0;
  std::int64_t disk = 0;
  bool failed = false;
};

}  // namespace

int main(int argc, char** argv) {
  std::string out;
  std::set<int> men;
  std::set<std::string> named;
  int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  bool onlyMissing = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--out" && i + 1 < argc) {
      out = argv[++i];
    } else if (arg == "--men" && i + 1 < argc) {
      const int n = std::atoi(argv[++i]);
      if (n < 3 || n > 4) {
        std::fprintf(stderr, "maketb: tables of %d men are not made (3 or 4)\n", n);
        return 2;
      }
      men.insert(n);
    } else if (arg == "--class" && i + 1 < argc) {
      MaterialClass material;
      if (!ParseClass(argv[++i], material)) {
        std::fprintf(stderr, "maketb: %s is not a class of 3 or 4 men\n", argv[i]);
        return 2;
      }
      named.insert(material.Name());
    } else if (arg == "--threads" && i + 1 < argc) {
      threads = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--missing") {
      onlyMissing = true;
    } else {
      return Usage();
    }
  }
  if (out.empty()) return Usage();
  if (men.empty() && named.empty()) men.insert(3);
  std::error_code made;
  std::filesystem::create_directories(out, made);

  // The classes to write, and every class they lead into, to solve.
  std::map<std::string, MaterialClass> wanted;
  for (int n = 3; n <= 4; ++n)
    for (const MaterialClass& c : ClassesOfMen(n))
      if (men.count(n) != 0 || named.count(c.Name()) != 0) wanted[c.Name()] = c;
  auto written = [&](const MaterialClass& c) { return wanted.count(c.Name()) != 0; };
  std::map<std::string, MaterialClass> needed = wanted;
  std::vector<MaterialClass> open;
  for (const auto& entry : wanted)
    open.push_back(entry.second);
  while (!open.empty()) {
    const MaterialClass c = open.back();
    open.pop_back();
    for (const MaterialClass& next : Successors(c))
      if (needed.emplace(next.Name(), next).second) open.push_back(next);
  }
  std::vector<MaterialClass> classes;
  for (const auto& entry : needed)
    classes.push_back(entry.second);

  if (onlyMissing) {
    bool missing = false;
    for (const MaterialClass& c : classes) {
      if (!written(c)) continue;
      for (const std::string& name : TableNames(c))
        if (!TableExists(out, name)) missing = true;
    }
    if (!missing) {
      std::printf("maketb: the tables are all in %s\n", out.c_str());
      return 0;
    }
  }

  // Steps of classes that only need the steps before them: fewer men first,
  // then fewer pawns (a promotion leaves a class for one with a pawn less).
  std::map<std::pair<int, int>, std::vector<MaterialClass>> steps;
  for (const MaterialClass& c : classes)
    steps[{c.Men(), c.Pawns()}].push_back(c);

  const Clock::time_point start = Clock::now();
  SolvedClasses solved;
  Totals totals;
  std::printf("maketb: %zu classes into %s, %d threads\n", classes.size(), out.c_str(), threads);
  std::fflush(stdout);
  for (auto& [key, step] : steps) {
    std::vector<std::vector<std::uint8_t>> values(step.size());
    std::atomic<std::size_t> next{0};
    auto work = [&] {
      for (std::size_t i = next++; i < step.size(); i = next++) {
        const MaterialClass& material = step[i];
        const Clock::time_point began = Clock::now();
        std::vector<TableImage> tables;
        SolveReport report;
        try {
          values[i] = SolveClass(material, solved, tables, report);
        } catch (const std::exception& e) {
          std::lock_guard<std::mutex> lock(totals.mutex);
          std::fprintf(stderr, "maketb: %s: %s\n", material.Name().c_str(), e.what());
          totals.failed = true;
          continue;
        }
        const double solveTime = Seconds(began);
        if (report.mismatches != 0) {
          std::lock_guard<std::mutex> lock(totals.mutex);
          std::fprintf(stderr, "maketb: %s: %llu symmetric positions disagree\n",
                       material.Name().c_str(), static_cast<unsigned long long>(report.mismatches));
          totals.failed = true;
          continue;
        }
        if (!written(material)) continue;
        for (const TableImage& table : tables) {
          const Clock::time_point writeStart = Clock::now();
          std::int64_t disk = 0;
          std::string error;
          const bool ok = WriteTable(out, table, disk, error);
          std::lock_guard<std::mutex> lock(totals.mutex);
          if (!ok) {
            std::fprintf(stderr, "maketb: %s\n", error.c_str());
            totals.failed = true;
            continue;
          }
          ++totals.tables;
          totals.raw += static_cast<std::int64_t>(table.bytes.size());
          totals.disk += disk;
          std::printf(
              "%s  %9zu raw  %8lld disk  solved %6.2f s  written %5.2f s  longest mate %d plies\n",
              table.name.c_str(), table.bytes.size(), static_cast<long long>(disk), solveTime,
              Seconds(writeStart), report.longestWin);
          std::fflush(stdout);
        }
      }
    };
    std::vector<std::thread> pool;
    const int count = std::min<int>(threads, static_cast<int>(step.size()));
    for (int t = 1; t < count; ++t)
      pool.emplace_back(work);
    work();
    for (std::thread& t : pool)
      t.join();
    if (totals.failed) break;
    for (std::size_t i = 0; i < step.size(); ++i)
      solved.Add(step[i], std::move(values[i]));
  }
  if (totals.failed) {
    std::fprintf(stderr, "maketb: failed\n");
    return 1;
  }
  std::printf(
      "maketb: %d tables, %lld bytes raw, %lld bytes on disk (%.1f%%), %.1f s\n", totals.tables,
      static_cast<long long>(totals.raw), static_cast<long long>(totals.disk),
      totals.raw > 0 ? 100.0 * static_cast<double>(totals.disk) / totals.raw : 0.0, Seconds(start));
  return 0;
}
