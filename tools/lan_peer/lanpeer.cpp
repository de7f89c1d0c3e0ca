// A LAN peer built from the LAN library: hosts a game server that publishes
// its session, joins one as a player, or sits in the LAN lobby; any of them
// can do the others' work too by command. Every listener event is printed as
// one line, so that tests can compare what a peer heard.
//
//   lanpeer [--capture DIR] host|join|lobby [script]
//
// The commands come from the script, or else from standard input, one a
// line ('#' starts a comment); typed by hand, a failed command is only
// reported:
//   session <name> <players>     host: start the server and publish a session
//   refresh <info>               host: change the session's information text
//   stop                         host: stop the server (the session goes)
//   connect <ip> <name>          join: connect to the server at ip
//   send <op> <text>             join: to the other players, through the server
//   leave                        join: disconnect
//   lobby <name>                 start the lobby, take the name, activate it
//   publish <text>               lobby: publish the own record (text as data)
//   activate 0|1                 lobby: stop or start seeking and reporting
//   say <member> <op> <text>     lobby: to the member of that name, confirmed
//   shout <op> <text>            lobby: to everybody, once
//   wait <ms>                    keep polling for ms
//   until <text>                 poll until a printed line contains text (fails
//                                after 40 s)
//   next <text>                  the same, for a line printed from now on
//   quit
// The mode starts the first thing: "host" a session named "Game" for 4
// players unless the script's first command is "session", "lobby" the lobby
// under the host name "Player" unless it begins with "lobby"; "join" waits
// for a connect. At the end of the input the peer stops everything and ends
// with 0; a failed script command ends it with 1, one not understood with 2.
//
// --capture DIR writes every UDP datagram that reaches the host's mux port
// (from others, or its own broadcasts looped back) to DIR as one file,
// NNNNN-<sender ip>-<sender port>, as it came. It reads a raw socket, so it
// needs the network capability (as in the namespace lab); it is for
// collecting real traffic, never for normal runs.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "net/game_client.h"
#include "net/game_lobby.h"
#include "net/game_server.h"
#include "net/net_startup.h"

namespace {

using namespace qv;
using Clock = std::chrono::steady_clock;

constexpr int kUntilSeconds = 40;

std::vector<std::string> printed;

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  printed.push_back(line);
}

std::string Text(const std::uint8_t* data, int length) {
  std::string text(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
  const auto end = text.find('\0');
  return end == std::string::npos ? text : text.substr(0, end);
}

struct ServerEvents : CGameServerController {
  void OnPlayerRegistered(std::uint16_t id, const char* name, bool) override {
    Say("host registered " + std::to_string(id) + " " + name);
  }
  void OnPlayerLeft(std::uint16_t id, const std::uint8_t*) override {
    Say("host left " + std::to_string(id));
  }
};

struct ClientEvents : IGameClientListener {
  void OnRegistered(std::uint16_t id, const char* session, std::uint32_t, std::uint32_t,
                    const char* name, bool, bool, const char*, const char*) override {
    Say("registered " + std::to_string(id) + " " + name + " " + session);
  }
  void OnPlayerJoined(std::uint16_t id, const char* name, bool, const char*, const char*) override {
    Say("player joined " + std::to_string(id) + " " + name);
  }
  void OnPlayerLeft(std::uint16_t id) override { Say("player left " + std::to_string(id)); }
  void OnNewMaster(std::uint16_t id) override { Say("master " + std::to_string(id)); }
  void OnConnected() override { Say("connected"); }
  void OnConnectionLost() override { Say("connection lost"); }
  void OnData(std::uint16_t sender, std::uint8_t op, const std::uint8_t* payload,
              int length) override {
    Say("data " + std::to_string(sender) + " " + std::to_string(op) + " " + Text(payload, length));
  }
  void OnKicked(std::uint16_t id) override { Say("kicked " + std::to_string(id)); }
  void OnSessionInfo(std::uint16_t, std::uint32_t, const char* text, int) override {
    Say(std::string("session info ") + text);
  }
  void OnSessionLocked(bool locked) override { Say(locked ? "locked" : "unlocked"); }
  void OnRefused(std::uint8_t reason) override { Say("refused " + std::to_string(reason)); }
  void OnPlayerData(std::uint16_t, const std::uint8_t*, const std::uint8_t*) override {}
  void OnMasterEnabled(bool, bool) override {}
  void OnServerText(const char* text) override { Say(std::string("server text ") + text); }
  void OnPing(std::uint16_t, int, int) override {}
  void OnGameStarted() override { Say("game started"); }
  void OnGameStopped() override { Say("game stopped"); }
  void OnServerFlag(bool) override {}
};

struct LobbyEvents : IGameLobbyListener {
  CGameLobbyLan* lobby = nullptr;
  void OnLobbyJoined(int result, int, const char* name) override {
    Say("lobby joined " + std::to_string(result) + " " + name);
  }
  static std::string Session(const char* what, const CLobbySession& s) {
    return std::string(what) + " " + std::to_string(s.id) + " " + s.name + " " + s.host + " " +
           std::to_string(s.port) + " " + s.info;
  }
  void OnNewSession(const CLobbySession& s) override { Say(Session("new session", s)); }
  void OnSessionGone(const CLobbySession& s) override { Say(Session("session gone", s)); }
  void OnSessionChanged(const CLobbySession& s) override { Say(Session("session changed", s)); }
  void OnSessionPing(int id, int) override { Say("session ping " + std::to_string(id)); }
  static std::string Player(const char* what, const CLobbyPlayer& p) {
    return std::string(what) + " " + std::to_string(p.id) + " " + p.name + " " +
           p.address.GetText() + " " + Text(p.data.data(), kLobbyDataSize);
  }
  void OnNewPlayer(const CLobbyPlayer& p) override { Say(Player("new player", p)); }
  void OnPlayerGone(const CLobbyPlayer& p) override { Say(Player("player gone", p)); }
  void OnPlayerChanged(const CLobbyPlayer& p) override { Say(Player("player changed", p)); }
  void OnPlayerPing(int id, int) override { Say("player ping " + std::to_string(id)); }
  void OnLobbyMessage(const SGameMessage& m) override {
    const CLobbyPlayer* from = lobby->Players().FindById(m.senderId);
    Say(std::string("message ") + (from != nullptr ? from->name : "?") + " " +
        std::to_string(m.op) + " " + Text(m.payload.data(), m.payloadLength));
  }
};

class Peer {
 public:
  Peer() { lobbyEvents_.lobby = &lobby_; }
  ~Peer() { StopAll(); }

  void Poll() {
    if (server_ && server_->IsRunning()) server_->Poll();
    if (clientOpen_) client_.Poll();
    if (lobby_.IsStarted()) lobby_.Poll();
  }
  void PollFor(int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
      Poll();
      ::poll(nullptr, 0, 2);
    }
  }
  // 0 done, 1 failed, 2 not understood.
  int Run(const std::string& line) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    std::string rest;
    std::getline(words >> std::ws, rest);
    std::istringstream args(rest);
    if (command.empty() || command[0] == '#') return 0;
    if (command == "session") {
      std::string name;
      int players = 4;
      args >> name >> players;
      return Host(name, players);
    }
    if (command == "refresh" && server_) {
      CLobbySession changed;
      changed.Copy(server_->Session());
      CopyBounded(changed.info, rest.c_str(), sizeof changed.info);
      return server_->Publisher().Refresh(changed) ? 0 : 1;
    }
    if (command == "stop" && server_) return server_->Stop() ? 0 : 1;
    if (command == "connect") {
      std::string ip, name;
      args >> ip >> name;
      return Connect(ip, name);
    }
    if (command == "send" && clientOpen_) {
      int op = 0;
      std::string text;
      args >> op >> std::ws;
      std::getline(args, text);
      return client_.SendToOthers(static_cast<std::uint8_t>(op), text.data(),
                                  static_cast<int>(text.size()), false, false) == 0
                 ? 0
                 : 1;
    }
    if (command == "leave" && clientOpen_) {
      client_.Disconnect();
      return 0;
    }
    if (command == "lobby") return StartLobby(rest.empty() ? "Player" : rest);
    if (command == "publish") {
      std::uint8_t data[kLobbyDataSize] = {};
      std::memcpy(data, rest.data(), std::min(rest.size(), sizeof data - 1));
      return lobby_.PublishPlayer(data) == 1 ? 0 : 1;
    }
    if (command == "activate") return lobby_.Activate(rest == "1") == kLobbyOk ? 0 : 1;
    if (command == "say") {
      std::string member, text;
      int op = 0;
      args >> member >> op >> std::ws;
      std::getline(args, text);
      for (int i = 0; i < lobby_.Players().Count(); ++i) {
        const CLobbyPlayer* player = lobby_.Players().Get(i);
        if (member == player->name)
          return lobby_.SendToPlayer(player->id, static_cast<std::uint8_t>(op), text.data(),
                                     static_cast<int>(text.size())) == kLobbyOk
                     ? 0
                     : 1;
      }
      return 1;
    }
    if (command == "shout") {
      int op = 0;
      std::string text;
      args >> op >> std::ws;
      std::getline(args, text);
      return lobby_.SendToOthers(static_cast<std::uint8_t>(op), text.data(),
                                 static_cast<int>(text.size())) == kLobbyOk
                 ? 0
                 : 1;
    }
    if (command == "wait") {
      PollFor(std::atoi(rest.c_str()));
      return 0;
    }
    if (command == "until") return Until(rest, 0);
    if (command == "next") return Until(rest, printed.size());
    return 2;
  }

  int Host(const std::string& name, int players) {
    if (!server_) {
      server_ = std::make_unique<CGameServer>();
      serverEvents_.AttachServer(server_.get());
    }
    if (!server_->IsRunning() && !server_->Start(false, true)) return 1;
    return server_->CreateSession(name.c_str(), "", true, players, 0, "", "1.0", "", false) ? 0 : 1;
  }
  int Connect(const std::string& ip, const std::string& name) {
    if (!clientOpen_) {
      client_.SetListener(&clientEvents_);
      if (client_.Open() != 0) return 1;
      clientOpen_ = true;
    }
    CInetMuxAddr server;
    if (!server.SetAddressByName(ip.c_str(), kGameServerStreamPort)) return 1;
    return client_.ConnectEx(name.c_str(), server, "", false, "1.0", nullptr, 0, "", "") == 0 ? 0
                                                                                              : 1;
  }
  int StartLobby(const std::string& name) {
    if (!lobby_.IsStarted()) {
      CGameLobbyInitialization init;
      init.Set(kLobbyKindLocalNetwork, nullptr);
      if (lobby_.SetListener(&lobbyEvents_) != kLobbyOk || lobby_.Initialize(&init) != kLobbyOk ||
          lobby_.Start() != 1 || lobby_.Enter() != kLobbyOk)
        return 1;
    }
    if (lobby_.SetPlayerName(name.c_str()) != kLobbyOk) return 1;
    std::uint8_t data[kLobbyDataSize] = {};
    lobby_.PublishPlayer(data);
    return lobby_.Activate(true) == kLobbyOk ? 0 : 1;
  }
  // from: the first printed line to look at.
  int Until(const std::string& text, std::size_t from) {
    const auto end = Clock::now() + std::chrono::seconds(kUntilSeconds);
    for (std::size_t seen = from;;) {
      for (; seen < printed.size(); ++seen)
        if (printed[seen].find(text) != std::string::npos) return 0;
      if (Clock::now() > end) return 1;
      Poll();
      ::poll(nullptr, 0, 2);
    }
  }
  void StopAll() {
    if (lobby_.IsStarted()) {
      lobby_.Leave();
      lobby_.Stop();
    }
    if (clientOpen_) {
      client_.Disconnect();
      client_.Close();
      clientOpen_ = false;
    }
    if (server_) {
      server_->Stop();
      serverEvents_.DetachServer();
      server_.reset();
    }
  }

 private:
  std::unique_ptr<CGameServer> server_;
  ServerEvents serverEvents_;
  CGameClient client_;
  ClientEvents clientEvents_;
  bool clientOpen_ = false;
  CGameLobbyLan lobby_;
  LobbyEvents lobbyEvents_;
};

int Usage() {
  std::fprintf(stderr, "usage: lanpeer [--capture DIR] host|join|lobby [script]\n");
  return 2;
}

// Copies of the datagrams that reach the mux port, one file each, written by a
// thread of its own from a raw UDP socket until the capture ends.
class Capture {
 public:
  bool Start(const std::string& folder) {
    folder_ = folder;
    fd_ = ::socket(AF_INET, SOCK_RAW, IPPROTO_UDP);
    if (fd_ < 0) return false;
    thread_ = std::thread([this] { Run(); });
    return true;
  }
  ~Capture() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }

 private:
  void Run() {
    std::vector<std::uint8_t> packet(65536);
    const std::uint16_t port = NetMuxPort();
    for (int count = 0; !stop_;) {
      pollfd entry{fd_, POLLIN, 0};
      if (::poll(&entry, 1, 50) <= 0) continue;
      const ssize_t got = ::recv(fd_, packet.data(), packet.size(), 0);
      // An IPv4 header of (ihl * 4) bytes, then the UDP header of 8.
      if (got < 20) continue;
      const std::size_t size = static_cast<std::size_t>(got);
      const std::size_t ip = (packet[0] & 0x0Fu) * 4u;
      if ((packet[0] >> 4) != 4 || ip < 20 || ip + 8 > size) continue;
      const std::uint8_t* udp = packet.data() + ip;
      const unsigned from = static_cast<unsigned>(udp[0] << 8 | udp[1]);
      const unsigned to = static_cast<unsigned>(udp[2] << 8 | udp[3]);
      if (to != port) continue;
      char sender[INET_ADDRSTRLEN] = {};
      ::inet_ntop(AF_INET, packet.data() + 12, sender, sizeof sender);
      char name[96];
      std::snprintf(name, sizeof name, "/%05d-%s-%u", count++, sender, from);
      std::ofstream(folder_ + name, std::ios::binary)
          .write(reinterpret_cast<const char*>(udp + 8),
                 static_cast<std::streamsize>(size - ip - 8));
    }
  }

  std::string folder_;
  int fd_ = -1;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace

// The next line of standard input; the peer keeps polling while none is
// there. False at the end of the input.
bool ReadInteractive(Peer& peer, std::string& line) {
  line.clear();
  for (;;) {
    pollfd entry{0, POLLIN, 0};
    if (::poll(&entry, 1, 2) > 0) {
      char c = 0;
      if (::read(0, &c, 1) != 1) return !line.empty();
      if (c == '\n') return true;
      line += c;
      continue;
    }
    peer.Poll();
  }
}

int main(int argc, char** argv) {
  std::string captureFolder;
  if (argc > 2 && std::string(argv[1]) == "--capture") {
    captureFolder = argv[2];
    argv += 2;
    argc -= 2;
  }
  if (argc < 2 || argc > 3) return Usage();
  const std::string mode = argv[1];
  if (mode != "host" && mode != "join" && mode != "lobby") return Usage();
  std::vector<std::string> script;
  if (argc == 3) {
    std::ifstream file(argv[2]);
    if (!file) {
      std::fprintf(stderr, "lanpeer: cannot read %s\n", argv[2]);
      return 2;
    }
    for (std::string line; std::getline(file, line);)
      script.push_back(line);
  }
  if (NetStartup(true) != 0) {
    std::fprintf(stderr, "lanpeer: the network does not start (is UDP %u free?)\n", NetMuxPort());
    return 1;
  }
  Capture capture;
  if (!captureFolder.empty() && !capture.Start(captureFolder)) {
    std::fprintf(stderr, "lanpeer: cannot capture (no raw socket)\n");
    NetShutdown();
    return 1;
  }
  int code = 0;
  {
    Peer peer;
    const std::string first =
        script.empty() ? "" : script.front().substr(0, script.front().find(' '));
    if (mode == "host" && first != "session") code = peer.Run("session Game 4");
    if (mode == "lobby" && first != "lobby") code = peer.Run("lobby Player");
    if (code != 0) Say("FAIL start");
    std::string line;
    for (std::size_t i = 0; code == 0; ++i) {
      if (argc == 3) {
        if (i >= script.size()) break;
        line = script[i];
      } else if (!ReadInteractive(peer, line)) {
        break;
      }
      if (line == "quit") break;
      code = peer.Run(line);
      if (code != 0) Say("FAIL " + line);
      // Typed by hand, a failed command is reported and the peer goes on.
      if (argc != 3) code = 0;
    }
    peer.StopAll();
  }
  NetShutdown();
  return code;
}
