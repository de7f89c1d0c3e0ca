// qvservice's web host with 500 players and 10,000 correspondence games in
// its store (synchronous=FULL, as it always runs): wrk (Debian's, from the
// path) asks for pages of the players' games lists, then sends submitmove
// for the first twenty plies of 9,999 games, each request from the mover's
// own session; then the host is stopped and started again on the same store
// and timed until it answers. The submits go ply by ply over the games, each
// game's on one wrk thread, so every submit is one the host lands; the list
// is long enough that a run of the default length never comes to its end
// (when it does, the rate is only a floor and the bench says so).
//
//   competition [--seconds N] [--connections N]
//
// Targets: the 99th percentile of both runs under 50 ms, at least 300
// landed submits a second, and a restart under 1 s.
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "online/front/web_codec.h"
#include "online/front/web_reply.h"
#include "online/front/web_transport.h"
#include "qvservice/cc_store.h"
#include "qvservice/service_store.h"
#include "qvservice/web_host.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kPlayers = 500;
constexpr int kGames = 10000;
constexpr int kWrkThreads = 3;
constexpr int kSubmitGames = kGames / kWrkThreads * kWrkThreads;
const char* const kPassword = "benchPass1";

std::string Name(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "p%03d", i);
  return name;
}

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// One request's answer fields, or none.
std::vector<std::string> Exchange(std::uint16_t port, const std::string& text) {
  qv::WebEndpoint endpoint;
  if (!qv::ParseWebEndpoint("http://127.0.0.1:" + std::to_string(port), endpoint)) return {};
  const qv::WebExchange exchange = qv::RunWebExchange(endpoint, text, qv::WebTransportOptions(),
                                                      qv::kWebBufferSize, nullptr, nullptr);
  std::string answer;
  if (qv::ReadWebReply(exchange.bytes, true, answer) != qv::WebReplyState::kAnswer) return {};
  return qv::SplitWebFields(answer);
}

std::string LoginToken(std::uint16_t port, const std::string& name) {
  const std::string body = qv::VerificationQuery() + "&name=" + name + "&pswd=" + kPassword;
  const auto fields = Exchange(port,
                               "POST /login.php HTTP/1.0\r\nHost: h\r\nContent-Type: "
                               "application/x-www-form-urlencoded\r\nContent-Length: " +
                                   std::to_string(body.size()) + "\r\n\r\n" + body);
  return fields.size() == 2 && fields[0] == "1" ? fields[1] : std::string();
}

// The requests, one a line: path, a space, token; entry i goes to wrk
// thread i % threads, in a file of that thread's own ("<stem>.<thread>"),
// so each thread reads only its share. wrk runs each thread's init before
// it starts the next thread, so the first threads already send while the
// later ones read: the less each reads, the less that skews their latency.
// Read line by line, since LuaJIT refuses a chunk of more than 65,536
// constants.
void WriteRequests(const fs::path& stem,
                   const std::vector<std::pair<std::string, std::string>>& r) {
  std::vector<std::ofstream> out;
  for (int t = 0; t < kWrkThreads; ++t)
    out.emplace_back(stem.string() + "." + std::to_string(t));
  for (std::size_t i = 0; i < r.size(); ++i)
    out[i % kWrkThreads] << r[i].first << ' ' << r[i].second << '\n';
}

// Each wrk thread walks its own file in order, from the start again at its
// end.
void WriteScript(const fs::path& file, const fs::path& stem) {
  std::ofstream out(file);
  out << "local counter = 0\n"
         "function setup(thread)\n"
         "  thread:set('tid', counter)\n"
         "  counter = counter + 1\n"
         "end\n"
         "function init(args)\n"
         "  list = {}\n"
         "  for line in io.lines('"
      << stem.string()
      << ".' .. tid) do\n"
         "    local path, token = line:match('^(%S+) (%S+)$')\n"
         "    list[#list + 1] = {path, token}\n"
         "  end\n"
         "  at = 1\n"
         "end\n"
         "function request()\n"
         "  local r = list[at]\n"
         "  at = at + 1\n"
         "  if at > #list then at = 1 end\n"
         "  return wrk.format('GET', r[1], {['Authorization'] = 'Bearer ' .. r[2]})\n"
         "end\n";
}

struct WrkRun {
  double requestsPerSecond = 0;
  double p99Ms = -1;
  long long requests = 0;
  double seconds = 0;
};

double ParseLatency(const std::string& text) {
  const double n = std::atof(text.c_str());
  if (text.find("us") != std::string::npos) return n / 1000.0;
  if (text.find("ms") != std::string::npos) return n;
  if (text.find('s') != std::string::npos) return n * 1000.0;
  return n;
}

WrkRun RunWrk(std::uint16_t port, const fs::path& script, int seconds, int connections) {
  const std::string command = "wrk -t" + std::to_string(kWrkThreads) + " -c" +
                              std::to_string(connections) + " -d" + std::to_string(seconds) +
                              "s --latency -s " + script.string() +
                              " http://127.0.0.1:" + std::to_string(port) + "/ 2>&1";
  WrkRun run;
  const auto start = Clock::now();
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char line[512];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    const std::string text(line);
    if (text.find(" 99%") != std::string::npos)
      run.p99Ms = ParseLatency(text.substr(text.find("99%") + 3));
    if (text.find("Requests/sec:") != std::string::npos)
      run.requestsPerSecond = std::atof(text.c_str() + text.find(':') + 1);
    if (text.find("requests in") != std::string::npos) run.requests = std::atoll(text.c_str());
  }
  pclose(pipe);
  run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return run;
}

long long LandedPlies(const fs::path& folder) {
  sqlite3* db = nullptr;
  long long plies = -1;
  if (sqlite3_open_v2((folder / "service.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
      SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT SUM(plies) FROM cc_games", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
      plies = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return plies;
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 10;
  int connections = 30;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--seconds") seconds = std::max(1, std::atoi(argv[i + 1]));
    if (arg == "--connections") connections = std::max(kWrkThreads, std::atoi(argv[i + 1]));
  }
  if (std::system("wrk --version >/dev/null 2>&1") > 256) {
    std::fprintf(stderr, "competition: wrk is not installed\n");
    return 1;
  }
  const fs::path folder = fs::temp_directory_path() / ("qv_bench_cc_" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::string error;

  // Players, each with an account, and the games between them.
  auto setupStart = Clock::now();
  {
    qv::ServiceStore accounts;
    if (!accounts.Open(folder.string(), error)) {
      std::fprintf(stderr, "competition: %s\n", error.c_str());
      return 1;
    }
    bool taken = false;
    for (int i = 0; i < kPlayers; ++i)
      accounts.CreateAccount(Name(i), kPassword, {}, taken);
  }
  std::vector<std::pair<int, int>> players(kGames + 1);  // white, black of game id
  {
    qv::CCStore store;
    if (!store.Open(folder.string(), error)) return 1;
    const std::int64_t now = std::time(nullptr);
    store.Begin();
    for (int i = 0; i < kGames; ++i) {
      const int host = i % kPlayers;
      const int joiner = (host + 1 + (i / kPlayers) * 7) % kPlayers;
      qv::CCChallengeRequest request;
      request.host = Name(host);
      const std::int64_t challenge = store.AddChallenge(request, now);
      const std::int64_t game = store.Join(challenge, Name(joiner), now);
      if (game <= 0 || game > kGames) {
        std::fprintf(stderr, "competition: game set-up failed at %d\n", i);
        return 1;
      }
      players[game] = {host, joiner};
    }
    store.Commit();
  }
  std::printf("set-up: %d players, %d games in %.1f s\n", kPlayers, kGames,
              std::chrono::duration<double>(Clock::now() - setupStart).count());

  qv::WebHostOptions options;
  options.dataFolder = folder.string();
  auto host = std::make_unique<qv::WebHost>(options);
  if (!host->Start(error)) {
    std::fprintf(stderr, "competition: %s\n", error.c_str());
    return 1;
  }
  const std::uint16_t port = host->Port();
  std::vector<std::string> tokens(kPlayers);
  {
    std::vector<std::thread> workers;
    std::atomic<int> next{0};
    for (int t = 0; t < 6; ++t)
      workers.emplace_back([&] {
        for (int i = next++; i < kPlayers; i = next++)
          tokens[i] = LoginToken(port, Name(i));
      });
    for (auto& w : workers)
      w.join();
  }
  for (int i = 0; i < kPlayers; ++i) {
    if (tokens[i].empty()) {
      std::fprintf(stderr, "competition: %s could not log in\n", Name(i).c_str());
      return 1;
    }
  }
  const std::string pair = qv::VerificationQuery();

  // Pages of the games lists: every player, pages 1 to 4 of ten.
  std::vector<std::pair<std::string, std::string>> pages;
  for (int page = 0; page < 4; ++page)
    for (int i = 0; i < kPlayers; ++i)
      pages.push_back({"/requests/correspondance/getccgames.php?" + pair +
                           "&index=" + std::to_string(page) + "&hits=10&player=" + Name(i) +
                           "&sortcolumn=correspondancegames.id&sortorder=desc",
                       tokens[i]});
  // Every game's first move, then every game's answer, and so on, over
  // games 1 to 9,999: as 9,999 is a multiple of the wrk threads, all the
  // plies of a game go to the same thread, a whole round of its games apart,
  // so they never overtake each other even when one thread starts late.
  static const char* const kLine[] = {"e2-e4",  "e7-e5", "Ng1-f3", "Nb8-c6", "Bf1-c4",
                                      "Ng8-f6", "d2-d3", "Bf8-c5", "c2-c3",  "d7-d6",
                                      "O-O",    "O-O",   "Rf1-e1", "a7-a6",  "Bc4-b3",
                                      "Bc5-a7", "h2-h3", "h7-h6",  "Nb1-d2", "Rf8-e8"};
  constexpr int kPlies = static_cast<int>(std::size(kLine));
  std::vector<std::pair<std::string, std::string>> submits;
  for (int ply = 0; ply < kPlies; ++ply)
    for (int game = 1; game <= kSubmitGames; ++game) {
      const int mover = ply % 2 == 0 ? players[game].first : players[game].second;
      submits.push_back({"/requests/correspondance/submitmove.php?" + pair +
                             "&player=" + Name(mover) + "&gid=" + std::to_string(game) +
                             "&move=" + kLine[ply] + "&ply=" + std::to_string(ply),
                         tokens[mover]});
    }
  WriteRequests(folder / "pages", pages);
  WriteRequests(folder / "submits", submits);
  WriteScript(folder / "pages_script.lua", folder / "pages");
  WriteScript(folder / "submits_script.lua", folder / "submits");

  const WrkRun pageRun = RunWrk(port, folder / "pages_script.lua", seconds, connections);
  std::printf(
      "getccgames: %.0f requests/s, 99th percentile %.2f ms (%lld requests, %d "
      "connections)\n",
      pageRun.requestsPerSecond, pageRun.p99Ms, pageRun.requests, connections);
  const long long before = LandedPlies(folder);
  const WrkRun submitRun = RunWrk(port, folder / "submits_script.lua", seconds, connections);
  const long long landed = LandedPlies(folder) - before;
  const double landedPerSecond = landed / static_cast<double>(seconds);
  std::printf(
      "submitmove: %.0f requests/s, %lld landed (%.0f a second), 99th percentile %.2f "
      "ms\n",
      submitRun.requestsPerSecond, landed, landedPerSecond, submitRun.p99Ms);
  if (landed >= static_cast<long long>(submits.size()))
    std::printf("submitmove: every move landed before the run ended; the rate is a floor\n");

  // A restart: stopped, then started on the same store and timed until the
  // first answer (the offline news needs no session).
  host.reset();
  options.port = port;
  const auto restart = Clock::now();
  host = std::make_unique<qv::WebHost>(options);
  if (!host->Start(error)) {
    std::fprintf(stderr, "competition: restart: %s\n", error.c_str());
    return 1;
  }
  std::vector<std::string> first;
  while (first.empty() && Clock::now() - restart < std::chrono::seconds(10))
    first = Exchange(port, "GET /requests/news/getofflinenews.php?" + pair +
                               "&lastRequestTime=0 HTTP/1.0\r\nHost: h\r\n\r\n");
  const double restartMs = Ms(Clock::now() - restart);
  std::printf("restart to serving: %.1f ms\n", restartMs);
  host.reset();
  fs::remove_all(folder);

  const bool met = pageRun.p99Ms >= 0 && pageRun.p99Ms < 50 && submitRun.p99Ms >= 0 &&
                   submitRun.p99Ms < 50 && landedPerSecond >= 300 && restartMs < 1000;
  std::printf("targets (99th < 50 ms, >= 300 submits/s, restart < 1 s): %s\n",
              met ? "met" : "NOT met");
  return 0;
}
