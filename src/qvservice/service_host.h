// qvservice's host: one poll loop over the router's and the module server's
// listening sockets and their connections. The router runs the key exchange,
// keep-alives, log-in, accounts, player information, friends with their
// notices, datagram registration and the module lookup; the module server
// takes the proxy log-in and serves the stored data items and the ladder
// tables, and the NAT server answers over reliable UDP. State lives in
// the SQLite store of the data folder. The chat server carries enciphered
// IRC-style lines: a checked challenge before 001, channels, private lines.
//
// The relay: a router session that registered for datagrams (message 6)
// gets a session number, and its datagrams come to the UDP port one above
// the router's, each a relay frame led by that number. A logged-in player's
// relay frames (by datagram or on the router stream) reach the players who
// share a lobby room (a game's session) with the sender, and only them:
// send target 1 the others in the sender's rooms, 5 those and the sender,
// 2 the others in the room whose id the frame's player field names, 3 the
// player whose relay id it names; 4 (the host itself) asks nothing of it.
// A delivered frame names the sender's relay id (given at log-in) in its
// player field. Datagrams go on as datagrams, led by the receiver's
// registration number, only to the address the receiver's own probe came
// from; stream frames go on the receiver's stream.
//
// The key exchange authenticates neither end; a log-in is taken only on an
// enciphered connection, and passwords never reach the log.
#pragma once

#include <poll.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "online/service/px_body.h"
#include "qvservice/host_lobby.h"
#include "qvservice/nat_server.h"
#include "qvservice/password_workers.h"
#include "qvservice/seeded_players.h"
#include "qvservice/service_requests.h"
#include "qvservice/service_store.h"

namespace qv {

class PxBodyCrypto;

struct HostOptions {
  std::string dataFolder;
  std::string listenAddress = "127.0.0.1";
  std::uint16_t routerPort = 0;
  std::string portsFile;
  SeededPlayers seededPlayers;  // test only: records raised when read
};

// Error numbers the host answers with.
enum HostError : std::uint32_t {
  kHostBadLogin = 1,
  kHostNameTaken = 2,
  kHostBadRequest = 3,
  kHostNotLoggedIn = 4,
  kHostStoreFailed = 5,
  kHostNotSecure = 7,
  kHostNoSuchPlayer = 13,
  kHostCannotIgnore = 14,
  kHostNoSuchData = 20,
  kHostNoSuchAlgorithm = 21,
  kHostNoModule = 55,
  kHostNoServer = 58,
};

// Most bytes waiting to go out on one connection; a peer that reads no
// further is dropped.
inline constexpr std::size_t kHostOutputLimit = 1024 * 1024;
inline constexpr int kHostModuleServerId = 1;
// The one lobby server, reached on the router's port, and its three
// folders. The third is the tournament area: the clients know a folder of
// the area by its description, which holds the tournament game identifier
// they name at the lobby log-in, and make their rooms there under that
// identifier.
inline constexpr int kHostLobbyServerId = 1;
inline constexpr std::int32_t kHostFolderOpen = 1;
inline constexpr std::int32_t kHostFolderRated = 2;
inline constexpr std::int32_t kHostFolderTournament = 3;
// The tournament area's folders: a tournament created in the area names its
// folder by the index among them (createtournament's nRequestedLobby), one
// created elsewhere names -1.
inline constexpr int kHostTournamentFolders = 1;
inline constexpr const char* kHostTournamentGameId = "chess-tournament";
// A connection that sends nothing for this long (clients keep alive every 30
// seconds) is closed, and the host holds at most this many at once.
inline constexpr int kHostIdleSeconds = 180;
inline constexpr std::size_t kHostConnectionLimit = 1000;

class ServiceHost {
 public:
  explicit ServiceHost(HostOptions options);
  ~ServiceHost();
  ServiceHost(const ServiceHost&) = delete;
  ServiceHost& operator=(const ServiceHost&) = delete;

  bool Start(std::string& error);
  // One turn of the loop, waiting at most timeoutMs for something to do.
  void Step(int timeoutMs);
  std::uint16_t RouterPort() const { return routerPort_; }
  std::uint16_t ModulePort() const { return modulePort_; }
  std::uint16_t ChatPort() const { return chatPort_; }
  std::uint16_t NatPort() const { return nat_.PacketPort(); }
  std::uint16_t NatTokenPort() const { return nat_.TokenPort(); }
  std::uint16_t RelayPort() const { return static_cast<std::uint16_t>(routerPort_ + 1); }

 private:
  struct Connection;
  void Serve(const std::vector<pollfd>& fds);
  void Accept(int listener, int role);
  void ReadFrom(Connection& c);
  void WriteTo(Connection& c);
  void Close(Connection& c);
  void Dispatch(Connection& c, PxWireMessage& message);
  void HandleRouter(Connection& c, PxListMessage& message, bool secure);
  void HandleModule(Connection& c, PxListMessage& message);
  void Send(Connection& c, std::uint8_t id, const PxList& body, bool plain = false);
  void Answer(Connection& c, std::uint8_t id, const PxList& payload);
  void Fail(Connection& c, std::uint8_t id, std::uint32_t error);

  void HandleKeyExchange(Connection& c, const PxList& body);
  void HandleRegistration(Connection& c, const PxList& body);
  void ReadDatagrams();
  void Relay(const Connection& from, std::uint8_t target, std::int16_t playerId,
             const std::vector<std::uint8_t>& payload, bool datagram);
  void SendDatagram(const Connection& to, std::uint8_t target, std::int16_t playerId,
                    const std::vector<std::uint8_t>& payload);
  std::int16_t NewPlayerId();
  Connection* LobbyLink(const std::string& name);
  void HandleLogin(Connection& c, const PxList& body, bool secure);
  void FinishLogins();
  void HandleNewUser(Connection& c, const PxList& body, bool secure);
  void HandleModifyUser(Connection& c, const PxList& body, bool secure);
  void HandlePlayerInfo(Connection& c, const PxList& body);
  void HandleFriends(Connection& c, std::uint8_t id, const PxList& body);
  void HandleRouterModule(Connection& c, const PxList& body);
  void HandleRouterLobby(Connection& c, const PxList& body);
  void HandleLobbyLogin(Connection& c, const PxList& body);
  void HandleLobbyLink(Connection& c, const PxList& body);
  void DeliverLobby(const std::vector<LobbyDelivery>& out);
  void HandleData(Connection& c, const PxList& body);
  void KeepHostRatings(const std::string& user, DataRequest& request);
  PxList LadderTable(const LadderRequest& query);
  void NotifyFriends(const std::string& name, bool online);
  void SendFriendState(Connection& c, const FriendEntry& entry);
  Connection* RouterSession(const std::string& name);

  void ReadChat(Connection& c, const std::uint8_t* bytes, std::size_t size);
  void HandleChatLine(Connection& c, const std::string& text);
  void ChatSend(Connection& c, const std::string& line);
  void ChatSendFrame(Connection& c, const std::vector<std::uint8_t>& frame);
  void ChatToChannel(const std::string& channel, const std::string& line, const Connection* skip);
  void ChatLeaveAll(Connection& c, const std::string& why);
  Connection* ChatUser(const std::string& nick);

  HostOptions options_;
  ServiceStore store_;
  int routerListener_ = -1;
  int moduleListener_ = -1;
  int chatListener_ = -1;
  std::uint16_t chatPort_ = 0;
  std::map<std::string, std::set<int>> channels_;
  std::uint16_t routerPort_ = 0;
  std::uint16_t modulePort_ = 0;
  int relaySocket_ = -1;
  // Datagram session numbers and the connections they belong to.
  std::map<std::uint32_t, int> datagramSessions_;
  std::int16_t lastPlayerId_ = 0;
  std::string advertised_;
  std::map<int, std::unique_ptr<Connection>> connections_;
  // One-use wait-module log-in texts, each for one name.
  std::map<std::string, std::string> waitTokens_;
  HostNatServer nat_;
  // Log-ins whose passwords are being checked, by ticket.
  struct PendingLogin {
    int fd;
    std::uint64_t serial;
    std::string name;
  };
  PasswordWorkers passwords_;
  std::map<std::uint64_t, PendingLogin> pendingLogins_;
  std::uint64_t nextTicket_ = 0;
  std::uint64_t nextSerial_ = 0;
  HostLobby lobby_{kHostLobbyServerId};
};

// Writes "router <port>\nmodule <port>\nchat <port>\n" (and "nat <port>\n"
// when given) to the file whole (a fresh file renamed into place), so a
// reader never sees half of it.
bool WritePortsFile(const std::string& path, std::uint16_t router, std::uint16_t module,
                    std::uint16_t chat, std::uint16_t nat = 0);

}  // namespace qv
