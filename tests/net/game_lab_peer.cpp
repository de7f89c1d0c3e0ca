// A game host or player for the namespace lab, built from the library:
//   game_lab_peer host <players>
//       hosts a peer-to-peer session on this host's mux layer; ends well once
//       that many players have registered and all of them have left
//   game_lab_peer join <server ip> <name> <players>
//       joins it, waits until it knows every player and has a direct path to
//       each of the others, sends them one message through the server and a
//       datagram straight every 300 ms (a peer takes it only once its own
//       path back is found), and leaves once it has both from every other
//       player and all of them have said they are done
// Every listener event of a player is one line of its output. Exits 0 when
// all went as it should, and says why not otherwise; gives up after 90 s.
#include <arpa/inet.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "net/game_client.h"
#include "net/game_server.h"
#include "net/net_startup.h"

namespace {

using namespace qv;

constexpr std::uint8_t kDirectOp = 70;
constexpr std::uint8_t kRelayedOp = 71;
constexpr std::uint8_t kDoneOp = 72;

bool PastDeadline(std::chrono::steady_clock::time_point end) {
  return std::chrono::steady_clock::now() > end;
}

int Fail(const std::string& why) {
  std::printf("FAIL %s\n", why.c_str());
  std::fflush(stdout);
  NetShutdown();
  return 1;
}

struct HostEvents : CGameServerController {
  int registered = 0;
  int left = 0;
  void OnPlayerRegistered(std::uint16_t id, const char* name, bool) override {
    ++registered;
    std::printf("registered %u %s\n", id, name);
  }
  void OnPlayerLeft(std::uint16_t id, const std::uint8_t*) override {
    ++left;
    std::printf("left %u\n", id);
  }
};

int Host(int players) {
  if (NetStartup(true) != 0) return Fail("NetStartup");
  {
    CGameServer server;
    HostEvents events;
    events.AttachServer(&server);
    if (!server.Start(false, false)) return Fail("start");
    if (!server.CreateSession("Lab", "", true, players, 0, "", "1.0", "", true))
      return Fail("session");
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (events.registered < players || events.left < players) {
      if (PastDeadline(end)) return Fail("players did not all come and go");
      if (!server.Poll()) return Fail("the server gave up");
      ::poll(nullptr, 0, 2);
    }
    server.Stop();
    events.DetachServer();
  }
  NetShutdown();
  std::printf("host done\n");
  return 0;
}

struct PlayerEvents : IGameClientListener {
  std::set<std::uint16_t> direct, relayed, done;
  bool lost = false;
  void OnRegistered(std::uint16_t id, const char* session, std::uint32_t, std::uint32_t,
                    const char* name, bool, bool directMode, const char*, const char*) override {
    std::printf("registered %u %s %s%s\n", id, name, session, directMode ? " direct" : "");
  }
  void OnPlayerJoined(std::uint16_t id, const char* name, bool, const char*, const char*) override {
    std::printf("joined %u %s\n", id, name);
  }
  void OnPlayerLeft(std::uint16_t id) override { std::printf("left %u\n", id); }
  void OnNewMaster(std::uint16_t id) override { std::printf("master %u\n", id); }
  void OnConnected() override { std::printf("connected\n"); }
  void OnConnectionLost() override {
    lost = true;
    std::printf("lost\n");
  }
  void OnData(std::uint16_t sender, std::uint8_t op, const std::uint8_t* payload,
              int length) override {
    if (op == kDirectOp && direct.count(sender) != 0) return;
    std::printf("data %u %u %.*s\n", sender, op, length, reinterpret_cast<const char*>(payload));
    if (op == kDirectOp) direct.insert(sender);
    if (op == kRelayedOp) relayed.insert(sender);
    if (op == kDoneOp) done.insert(sender);
  }
  void OnKicked(std::uint16_t id) override { std::printf("kicked %u\n", id); }
  void OnSessionInfo(std::uint16_t, std::uint32_t, const char*, int) override {}
  void OnSessionLocked(bool) override {}
  void OnRefused(std::uint8_t reason) override { std::printf("refused %u\n", reason); }
  void OnPlayerData(std::uint16_t, const std::uint8_t*, const std::uint8_t*) override {}
  void OnMasterEnabled(bool, bool) override {}
  void OnServerText(const char*) override {}
  void OnPing(std::uint16_t, int, int) override {}
  void OnGameStarted() override {}
  void OnGameStopped() override {}
  void OnServerFlag(bool) override {}
};

int Join(const char* serverIp, const char* name, int players) {
  if (NetStartup(true) != 0) return Fail("NetStartup");
  {
    CGameClient client;
    PlayerEvents events;
    client.SetListener(&events);
    if (client.Open() != 0) return Fail("open");
    CInetMuxAddr server;
    server.SetAddress(inet_addr(serverIp), kGameServerStreamPort);
    if (client.ConnectEx(name, server, "", false, "1.0", nullptr, 0, "", "") != 0)
      return Fail("connect");
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    bool sent = false;
    bool said = false;
    auto lastDirect = std::chrono::steady_clock::now();
    const std::string text = std::string("from ") + name;
    const int length = static_cast<int>(text.size());
    for (;;) {
      if (PastDeadline(end)) return Fail("the session did not complete");
      client.Poll();
      if (events.lost) return Fail("connection lost");
      if (!sent && client.IsRegistered() == 0 && client.Players().Count() == players) {
        bool paths = true;
        for (int i = 0; i < client.Players().Count(); ++i)
          paths = paths && client.IsPlayerConnected(client.Players().At(i)->Id()) == 0;
        if (paths) {
          if (client.SendToOthers(kRelayedOp, text.data(), length, false, false) != 0)
            return Fail("send");
          sent = true;
          lastDirect = std::chrono::steady_clock::now() - std::chrono::seconds(1);
        }
      }
      if (sent && std::chrono::steady_clock::now() - lastDirect > std::chrono::milliseconds(300)) {
        if (client.SendToOthers(kDirectOp, text.data(), length, true, true) != 0)
          return Fail("send");
        lastDirect = std::chrono::steady_clock::now();
      }
      const std::size_t others = static_cast<std::size_t>(players - 1);
      if (sent && !said && events.direct.size() == others && events.relayed.size() == others) {
        if (client.SendToOthers(kDoneOp, "done", 4, false, false) != 0) return Fail("send");
        said = true;
      }
      if (said && events.done.size() == others) break;
      ::poll(nullptr, 0, 2);
    }
    client.Disconnect();
    client.Close();
  }
  // The closing stream still carries what was sent last (the "done").
  ::poll(nullptr, 0, 1500);
  NetShutdown();
  std::printf("player done\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "host" && argc == 3) return Host(std::atoi(argv[2]));
  if (mode == "join" && argc == 5) return Join(argv[2], argv[3], std::atoi(argv[4]));
  std::fprintf(stderr, "usage: game_lab_peer host <players> | join <server ip> <name> <players>\n");
  return 2;
}
