// The online front's log-in and web client against qvservice's router and
// web host, both in this process on loopback.
//  - Connect to the lists: 20 accounts each log in through the network front
//    (configuration download, router, wait module, lobby, the automatic
//    folder) until the folder's own record and the own player are listed;
//    the time from Connect to that, median and longest. The plain case is
//    the configuration download alone, the first step of every log-in.
//  - The interface thread while 100 web requests (the offline news) run on
//    the client's threads: the longest single call of the thread (queueing a
//    request or polling the finished ones), against the same loop's longest
//    step with nothing queued.
//   online_login
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "online/front/network_interface.h"
#include "online/front/px_connection.h"
#include "online/front/web_client.h"
#include "online/service/px_facade.h"
#include "qvservice/service_host.h"
#include "qvservice/web_host.h"
#include "qvservice/web_store.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// The loopback host needs no datagram layer.
class LoopbackConnection final : public qv::CPXConnection {
 public:
  using CPXConnection::CPXConnection;

 protected:
  bool StartNetwork() override { return true; }
  void StopNetwork() override {}
};

struct Bench {
  std::filesystem::path folder;
  std::string pxinit;

  // Runs the front until the check holds or 20 s pass.
  template <typename Check>
  static bool RunUntil(qv::CNetworkInterface& front, Check check) {
    const auto end = Clock::now() + std::chrono::seconds(20);
    while (!check()) {
      if (Clock::now() > end) return false;
      front.Update();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  // One copy's front: makes the account when asked, then logs in; the time
  // from Connect to the lists, or a negative value on failure.
  double LogIn(const std::string& name, bool makeAccount, double* configMs) {
    qv::CNetworkInterface* self = nullptr;
    qv::CNetworkInterface front(
        [&](int mode) -> std::unique_ptr<qv::CNetworkConnection> {
          if (mode != qv::kModeService) return nullptr;
          auto connection = std::make_unique<LoopbackConnection>(*self, qv::ServiceIdentity{});
          qv::ServiceConfigInputs inputs;
          inputs.builtInAddress = pxinit;
          inputs.folder = (folder / name).string();
          connection->SetConfigInputs(inputs);
          return connection;
        },
        qv::CNetworkInterface::GameClientFactory{});
    self = &front;
    std::filesystem::create_directories(folder / name);
    front.SetMode(qv::kModeService);
    front.Command(1);
    auto* connection = static_cast<qv::CPXConnection*>(front.Connection());
    if (connection == nullptr) return -1;
    front.SetOwnUserName(name.c_str());
    if (configMs != nullptr) {
      qv::ServiceServers servers;
      qv::ServiceConfigInputs inputs;
      inputs.builtInAddress = pxinit;
      inputs.folder = (folder / name).string();
      const auto start = Clock::now();
      if (!qv::ReadServiceConfiguration(inputs, true, servers)) return -1;
      *configMs = Ms(Clock::now() - start);
    }
    if (makeAccount) {
      connection->SetLoginPassword("pw-" + name);
      connection->SetAccount({"United Kingdom (GB)", "en", name + "@example.org", ""}, true);
      front.Command(32);
      if (!RunUntil(front, [&] { return front.PendingCommand() == 0; }) ||
          front.LastCommandStatus() != qv::kCommandDone)
        return -1;
    }
    connection->SetLoginPassword("pw-" + name);
    const auto start = Clock::now();
    front.Command(2);
    const bool listed = RunUntil(front, [&] {
      return front.PendingCommand() == 0 && front.RefreshLobbyInfo() &&
             connection->players.FindIdByName(name.c_str()) != 0xFFFF;
    });
    const double ms = Ms(Clock::now() - start);
    front.Command(20);
    front.Command(21);
    qv::pxDestroy();
    return listed ? ms : -1;
  }
};

std::string Spread(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  char text[96];
  std::snprintf(text, sizeof text, "median %.1f ms, longest %.1f ms", v[v.size() / 2], v.back());
  return text;
}

}  // namespace

int main() {
  namespace fs = std::filesystem;
  Bench bench;
  bench.folder = fs::temp_directory_path() / ("qv_login_bench_" + std::to_string(getpid()));
  fs::create_directories(bench.folder);
  std::string error;
  qv::HostOptions options;
  options.dataFolder = (bench.folder / "data").string();
  fs::create_directories(options.dataFolder);
  qv::ServiceHost host(options);
  if (!host.Start(error)) {
    std::fprintf(stderr, "online_login: %s\n", error.c_str());
    return 1;
  }
  {
    qv::WebStore store;
    if (!store.Open(options.dataFolder, error)) return 1;
    for (int i = 1; i <= 20; ++i)
      store.AddNews({i, "News " + std::to_string(i), "A line of the offline news."});
  }
  qv::WebHostOptions web;
  web.dataFolder = options.dataFolder;
  web.pxIniFile = (bench.folder / "PX.ini").string();
  std::ofstream(web.pxIniFile) << "[Servers]\nRouterIP0=127.0.0.1\nRouterPort0="
                               << host.RouterPort()
                               << "\nIRCIP0=127.0.0.1\nIRCPort0=" << host.ChatPort() << "\n";
  qv::WebHost webHost(web);
  if (!webHost.Start(error)) {
    std::fprintf(stderr, "online_login: web host: %s\n", error.c_str());
    return 1;
  }
  std::atomic<bool> stop{false};
  std::thread serving([&] {
    while (!stop)
      host.Step(20);
  });
  bench.pxinit = "http://127.0.0.1:" + std::to_string(webHost.Port()) + "/pxinit.php?user=%s&dp=%s";

  int rc = 0;
  std::vector<double> logins, configs;
  for (int i = 0; i < 20; ++i) {
    const std::string name = "player" + std::to_string(i);
    bench.LogIn(name, true, nullptr);  // the account, and a first log-in
    double config = 0;
    const double ms = bench.LogIn(name, false, &config);
    if (ms < 0) {
      std::fprintf(stderr, "online_login: %s could not log in\n", name.c_str());
      rc = 1;
      break;
    }
    logins.push_back(ms);
    configs.push_back(config);
  }
  if (!logins.empty()) {
    std::printf("connect to the lists, %zu log-ins: %s\n", logins.size(), Spread(logins).c_str());
    std::printf("configuration download alone: %s\n", Spread(configs).c_str());
    std::printf("log-in target: under 1000 ms: %s\n",
                *std::max_element(logins.begin(), logins.end()) < 1000 ? "met" : "MISSED");
  }

  // The interface thread's longest call with 100 requests under way.
  qv::WebClient client;
  client.SetHost("http://127.0.0.1:" + std::to_string(webHost.Port()));
  qv::WebClientHooks hooks;
  hooks.connectionState = [] { return 5; };
  hooks.answersDeliverable = [] { return true; };
  hooks.failuresDeliverable = [] { return true; };
  hooks.activeSessionId = [] { return -1; };
  client.SetHooks(hooks);
  const auto loop = [&](int requests) {
    int answered = 0;
    double longest = 0;
    const auto timed = [&](auto call) {
      const auto start = Clock::now();
      call();
      longest = std::max(longest, Ms(Clock::now() - start));
    };
    for (int i = 0; i < requests; ++i)
      timed([&] { client.GetOfflineNews(0, [&](int, const std::string&) { ++answered; }); });
    const auto end = Clock::now() + std::chrono::seconds(30);
    for (int steps = 0; (answered < requests || steps < 200) && Clock::now() < end; ++steps) {
      timed([&] { client.PollRequests(); });
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return std::make_pair(answered, longest);
  };
  const auto idle = loop(0);
  const auto busy = loop(100);
  std::printf("interface thread, nothing queued: longest call %.2f ms\n", idle.second);
  std::printf("interface thread, 100 web requests (%d answered): longest call %.2f ms\n",
              busy.first, busy.second);
  std::printf("stall target: under 16 ms: %s\n",
              busy.first == 100 && busy.second < 16 ? "met" : "MISSED");
  if (busy.first != 100) rc = 1;

  stop = true;
  serving.join();
  webHost.Stop();
  fs::remove_all(bench.folder);
  return rc;
}
