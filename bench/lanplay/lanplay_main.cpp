// Two copies of LAN play in two hosts of the namespace lab play 25 games of
// 20 moves each (500 moves each way), the session's host resigning each and
// both asking for the rematch. Each copy steps its front and controller every
// 100 ms, as the room's timer does, takes what the network brings between the
// steps as soon as it arrives, as the room's socket notifier does, and stamps
// each move it sends and each of the opponent's it shows on CLOCK_MONOTONIC,
// which all namespaces of one machine share; the one-way latency is the time
// between the two. A game's first move also waits for the game to begin on
// the other side (the host's start reaching the client), so it is counted
// apart from the moves within a game, which the targets are about.
//
//   lanplay [moves each way, a multiple of 20; 500 unless given]
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/net_lab.h"

namespace {

constexpr int kMovesPerGame = 20;

std::string EnterAndPlay(bool host, int games) {
  std::ostringstream script;
  script << "tick 100\n";
  if (host) {
    script << "enter Ann\nuntil player new Bo\ncreate 4 60 0\n";
  } else {
    script << "enter Bo\nuntil session Ann\njoin Ann\n";
  }
  for (int game = 1; game <= games; ++game) {
    script << "game " << game << "\nshuffle " << kMovesPerGame << "\n";
    if (game == games) {
      script << "ply " << 2 * kMovesPerGame << "\n";
      break;
    }
    if (host) script << "ply " << 2 * kMovesPerGame << "\nresign\n";
    script << "over\nrematch\n";
  }
  script << "ticks\nexit\n";
  return script.str();
}

// (game, k) -> ns of each line "<prefix> <game> <k> <ns>".
std::map<std::pair<int, int>, long long> Stamps(const std::string& output,
                                                const std::string& prefix) {
  std::map<std::pair<int, int>, long long> stamps;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(prefix + " ", 0) != 0) continue;
    std::istringstream words(line.substr(prefix.size()));
    int game = 0, k = 0;
    long long ns = 0;
    if (words >> game >> k >> ns) stamps[{game, k}] = ns;
  }
  return stamps;
}

// The one-way latencies in ms, sorted: of every game's first move (which
// also waits for the game to start on the other side) and of the others.
struct Latency {
  std::vector<double> first;
  std::vector<double> rest;
};

Latency Latencies(const std::string& from, const std::string& to) {
  Latency ms;
  const auto shown = Stamps(to, "shown");
  for (const auto& [key, sent] : Stamps(from, "sent")) {
    const auto it = shown.find(key);
    if (it == shown.end()) continue;
    (key.second == 1 ? ms.first : ms.rest).push_back(static_cast<double>(it->second - sent) / 1e6);
  }
  std::sort(ms.first.begin(), ms.first.end());
  std::sort(ms.rest.begin(), ms.rest.end());
  return ms;
}

double Quantile(const std::vector<double>& sorted, double q) {
  if (sorted.empty()) return 0;
  return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(q * sorted.size()))];
}

// The "ticks" line's figures: count, median, 99th, max in ns.
std::vector<long long> Ticks(const std::string& output, const std::string& name) {
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(name + " ", 0) != 0) continue;
    std::istringstream words(line.substr(name.size()));
    std::vector<long long> figures(4);
    if (words >> figures[0] >> figures[1] >> figures[2] >> figures[3]) return figures;
  }
  return {};
}

bool Report(int loss, int moves, const qv::test::NetLabResult& result) {
  std::printf("-- %d %% loss --\n", loss);
  if (!result.ran) {
    std::printf("not run: %s\n", result.whyNot.c_str());
    return false;
  }
  std::printf("impairment: %s\n", loss == 0 ? "none" : result.netem ? "tc netem" : "lab relay");
  bool ok = !result.timedOut && result.exitCodes.size() == 2 && result.exitCodes[0] == 0 &&
            result.exitCodes[1] == 0;
  if (!ok) {
    std::printf("the drivers failed%s\n", result.timedOut ? " (timed out)" : "");
    // The last lines of each: what it saw before it stopped.
    for (const std::string& output : result.outputs) {
      std::size_t from = output.size();
      for (int lines = 0; lines < 12 && from > 0; ++lines)
        from = output.rfind('\n', from - 2) == std::string::npos ? 0
                                                                 : output.rfind('\n', from - 2) + 1;
      std::printf("  ...\n%s", output.substr(from).c_str());
    }
  }
  const double limit99 = loss == 0 ? 120 : 400;
  const char* const names[] = {"host to client", "client to host"};
  for (int way = 0; way < 2 && result.outputs.size() == 2; ++way) {
    const Latency ms = Latencies(result.outputs[way], result.outputs[1 - way]);
    std::vector<double> all = ms.first;
    all.insert(all.end(), ms.rest.begin(), ms.rest.end());
    std::sort(all.begin(), all.end());
    const double median = Quantile(ms.rest, 0.5), p99 = Quantile(ms.rest, 0.99);
    std::printf(
        "%s: %zu of %d moves; within a game median %.1f ms (target < 60), 99th %.1f ms "
        "(target < %.0f), max %.1f ms; a game's first move median %.1f ms, max %.1f ms; "
        "all moves median %.1f ms, 99th %.1f ms\n",
        names[way], all.size(), moves, median, p99, limit99, ms.rest.empty() ? 0 : ms.rest.back(),
        Quantile(ms.first, 0.5), ms.first.empty() ? 0 : ms.first.back(), Quantile(all, 0.5),
        Quantile(all, 0.99));
    ok = ok && static_cast<int>(all.size()) == moves && median < 60 && p99 < limit99;
  }
  for (int side = 0; side < 2 && result.outputs.size() == 2; ++side) {
    for (const char* name : {"ticks", "online-ticks"}) {
      const auto t = Ticks(result.outputs[side], name);
      if (t.empty()) continue;
      std::printf("%s %s: %lld steps, median %.3f ms, 99th %.3f ms, max %.3f ms%s\n",
                  side == 0 ? "host" : "client",
                  name[0] == 't' ? "front and controller step" : "OnlineTick", t[0],
                  static_cast<double>(t[1]) / 1e6, static_cast<double>(t[2]) / 1e6,
                  static_cast<double>(t[3]) / 1e6, name[0] == 'o' ? " (target < 1)" : "");
      if (name[0] == 'o') ok = ok && t[2] < 1000000;
    }
  }
  std::printf("%s\n", ok ? "targets met" : "targets missed");
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  int moves = argc > 1 ? std::atoi(argv[1]) : 500;
  moves = std::max(kMovesPerGame, moves / kMovesPerGame * kMovesPerGame);
  const int games = moves / kMovesPerGame;
  char folder[] = "/tmp/qvlanplay-XXXXXX";
  if (::mkdtemp(folder) == nullptr) return 1;
  const std::string base = folder;
  std::ofstream(base + "/ann.script") << EnterAndPlay(true, games);
  std::ofstream(base + "/bo.script") << EnterAndPlay(false, games);
  std::printf("%d games of %d moves each way, 100 ms steps\n", games, kMovesPerGame);
  if (std::system("tc -V > /dev/null 2>&1") != 0)
    std::printf("tc: missing here; loss comes from the lab's relay\n");
  bool ok = true;
  for (int loss : {0, 5}) {
    // Every run starts from fresh user folders: no stored game, no history.
    std::system(("rm -rf '" + base + "/ann' '" + base + "/bo'").c_str());
    qv::test::NetLabOptions options;
    options.hosts = 2;
    options.lossPercent = loss;
    options.seed = 7;
    options.relayProgram = QV_MUX_LAB_PEER;
    // Each move waits for a step at either end: 0.3 s a ply leaves ample room.
    options.timeoutSeconds = 120 + games * kMovesPerGame * 2 * 3 / 10 * (loss == 0 ? 1 : 2);
    ok = Report(loss, moves,
                qv::test::RunNetLab(
                    options, {{0, {QV_NETPLAY_DRIVER, base + "/ann", base + "/ann.script"}},
                              {1, {QV_NETPLAY_DRIVER, base + "/bo", base + "/bo.script"}}})) &&
         ok;
  }
  std::system(("rm -rf '" + base + "'").c_str());
  return ok ? 0 : 1;
}
