/*
 * Runs one poll loop that serves router, module and chat streams, relay datagrams and the NAT
 * server. Stream bytes go from ReadFrom through the frame reader to Dispatch and a handler, or
 * through ReadChat for chat; answers gather in a connection's out buffer until WriteTo sends them.
 * A logged-in router session is the root of trust by name: lobby links and module connections are
 * accepted only while RouterSession finds one. Handlers never erase a connection but set closing,
 * and Step erases it at its end. Start must succeed before Step is called.
 */
#include "qvservice/service_host.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

#include "online/service/px_body_crypto.h"
#include "online/service/px_frame.h"
#include "online/service/px_friends_module.h"
#include "online/service/px_message_connection.h"
#include "qvservice/chat_lines.h"

namespace qv {

// State of one accepted socket, owned by connections_ under its fd. Connections from the router
// listener serve both as player sessions, with user set, and as lobby links, with lobbyUser set.
struct ServiceHost::Connection {
  int fd = -1;
  std::uint64_t serial = 0;  // tells a connection from a later one on the same fd
  // With module and chat both false the connection came from the router listener.
  bool module = false;
  bool chat = false;
  // Made for chat connections only and null on the others.
  std::unique_ptr<HostChatFramer> framer;
  std::string nick;
  std::string chatUser;
  // The number the client must answer in its IAM line; 0 means none is outstanding.
  std::uint32_t challenge = 0;
  bool welcomed = false;
  std::set<std::string> channels;
  std::string peer;
  std::uint32_t peerAddress = 0;  // network order
  // The datagram path: the session number the host gave, the client's
  // registration number, and the port its probe came from (network order).
  std::uint32_t datagramSession = 0;
  // Goes in front of the payload of datagrams sent to this client; 0 means it has not registered.
  std::uint32_t registration = 0;
  // 0 until a first datagram arrives; SendDatagram sends nothing before that.
  std::uint16_t datagramPort = 0;
  // The relay's name for a logged-in player.
  std::int16_t playerId = 0;
  HostFrameReader reader;
  std::vector<std::uint8_t> out;
  std::size_t outSent = 0;  // bytes at the front of out already sent
  PxBodyCrypto crypto{1};
  // Set once the key-exchange answer is queued. From then on Send seals messages unless told to
  // send them plain.
  bool secure = false;
  // Marks the connection for Step to close and erase. Code in the middle of a loop or handler may
  // still hold a reference, so nothing else may erase it.
  bool closing = false;
  // The name this connection logged in as (router), or proved by the proxy
  // log-in and the wait-module text (module server).
  std::string user;
  bool proxyLoggedIn = false;
  bool moduleLoggedIn = false;
  bool friendsOnline = false;
  // A router session that logged in to the lobby, with its first game name.
  bool lobbyAllowed = false;
  std::string gameName;
  // A lobby link: the player whose router session it serves.
  std::string lobbyUser;
  // Time of the last bytes on the stream, which Step compares with the idle limit. Datagrams do
  // not renew it.
  std::chrono::steady_clock::time_point lastInput = std::chrono::steady_clock::now();
};

namespace {

// One log line; control characters a client put in a name show as '?'.
void HostLog(std::string line) {
  // The cast keeps bytes from 0x80 up out of the test, so UTF-8 names stay readable; a line break
  // in a name cannot start a new log line.
  for (char& ch : line)
    if (static_cast<unsigned char>(ch) < ' ' || ch == 0x7F) ch = '?';
  std::fprintf(stderr, "qvservice: %s\n", line.c_str());
}

// Adds a 32-bit value as four raw bytes, low byte first: 258 becomes 02 01 00 00. PutNumber uses
// the opposite order.
void AddWord(PxList& list, std::uint32_t value) {
  const std::uint8_t bytes[4] = {
      static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
      static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
  list.AddBinary(bytes, sizeof bytes);
}

// Port 0 lets the system choose; bound receives the real port in host order either way. Returns -1
// with error set on failure, and leaves no socket open then.
int OpenListener(const std::string& address, std::uint16_t port, std::uint16_t& bound,
                 std::string& error) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  if (inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1) {
    error = "not an IPv4 address: " + address;
    return -1;
  }
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = std::string("socket: ") + std::strerror(errno);
    return -1;
  }
  const int one = 1;
  // Lets a restarted host take its port again while old connections on it still wait out their TCP
  // close.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  socklen_t length = sizeof sa;
  if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(fd, 64) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &length) != 0) {
    // errno is turned into text before close can change it.
    error =
        "cannot listen on " + address + ":" + std::to_string(port) + ": " + std::strerror(errno);
    close(fd);
    return -1;
  }
  bound = ntohs(sa.sin_port);
  return fd;
}

// The relay's UDP socket, bound where the router listens, one port up.
int OpenRelaySocket(const std::string& address, std::uint16_t port, std::string& error) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  if (inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1) {
    error = "not an IPv4 address: " + address;
    return -1;
  }
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = std::string("socket: ") + std::strerror(errno);
    return -1;
  }
  // A port already in use fails here, and Start then tries another router port if it is free to
  // choose.
  if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    error = "cannot take UDP port " + std::to_string(port) + " on " + address + ": " +
            std::strerror(errno);
    close(fd);
    return -1;
  }
  return fd;
}

// Appends the value high byte first: 0x01020304 becomes 01 02 03 04.
void PutNumber(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Turns seven random bytes into hex digits, 0x3A giving "3a". An empty text means the random
// source failed, and the caller must test for it.
std::string RandomToken() {
  static const char kDigits[] = "0123456789abcdef";
  std::uint8_t bytes[7];
  if (RAND_bytes(bytes, sizeof bytes) != 1) return std::string();
  std::string token;
  for (std::uint8_t b : bytes) {
    token += kDigits[b >> 4];
    token += kDigits[b & 15];
  }
  return token;  // 14 characters: within the client's 15
}

}  // namespace

// Writes a second file and renames it over the old one, so a reader sees the old text or the whole
// new one, never a part. The inner block closes the stream before the rename. A nat port of 0
// leaves its line out.
bool WritePortsFile(const std::string& path, std::uint16_t router, std::uint16_t module,
                    std::uint16_t chat, std::uint16_t nat) {
  const std::string fresh = path + ".new";
  {
    std::ofstream file(fresh, std::ios::trunc);
    file << "router " << router << "\nmodule " << module << "\nchat " << chat << "\n";
    if (nat != 0) file << "nat " << nat << "\n";
    if (!file.flush()) return false;
  }
  return std::rename(fresh.c_str(), path.c_str()) == 0;
}

ServiceHost::ServiceHost(HostOptions options) : options_(std::move(options)) {}

// Closes the sockets directly, without the notices to friends, lobby and chat that Close would
// send.
ServiceHost::~ServiceHost() {
  for (auto& entry : connections_)
    close(entry.first);
  if (routerListener_ >= 0) close(routerListener_);
  if (moduleListener_ >= 0) close(moduleListener_);
  if (chatListener_ >= 0) close(chatListener_);
  if (relaySocket_ >= 0) close(relaySocket_);
}

// Opens the store, then the sockets, then starts the workers. A failure returns at once with error
// set, and sockets opened so far are left to the destructor.
bool ServiceHost::Start(std::string& error) {
  if (!store_.Open(options_.dataFolder, error)) return false;
  // Clients send their datagrams to the router's port plus one; a free
  // router port is chosen again until the port above it is free too.
  for (int attempt = 0;; ++attempt) {
    routerListener_ = OpenListener(options_.listenAddress, options_.routerPort, routerPort_, error);
    if (routerListener_ < 0) return false;
    if (routerPort_ < 65535) {
      relaySocket_ = OpenRelaySocket(options_.listenAddress,
                                     static_cast<std::uint16_t>(routerPort_ + 1), error);
      if (relaySocket_ >= 0) break;
    } else {
      error = "no UDP port above the router's port 65535";
    }
    close(routerListener_);
    routerListener_ = -1;
    // A fixed port gets one try. With port 0 the attempts run from 0 to 32, which makes 33 at
    // most.
    if (options_.routerPort != 0 || attempt == 32) return false;
  }
  moduleListener_ = OpenListener(options_.listenAddress, 0, modulePort_, error);
  if (moduleListener_ < 0) return false;
  chatListener_ = OpenListener(options_.listenAddress, 0, chatPort_, error);
  if (chatListener_ < 0) return false;
  if (!nat_.Open(options_.listenAddress, error)) return false;
  const unsigned cores = std::thread::hardware_concurrency();
  // One thread per core, held between 1 and 8: an unknown count of 0 gives 1, and 16 cores give 8.
  if (!passwords_.Start(cores == 0 ? 1 : cores > 8 ? 8 : static_cast<int>(cores))) {
    error = "cannot start the password checks";
    return false;
  }
  advertised_ = options_.listenAddress == "0.0.0.0" ? "127.0.0.1" : options_.listenAddress;
  lobby_.SetMatchBook(&store_);
  lobby_.AddFolder(kHostFolderOpen, "Open play", "Casual games for everyone");
  lobby_.AddFolder(kHostFolderRated, "Rated play", "Games that count on the ladder");
  lobby_.AddFolder(kHostFolderTournament, "Tournament area",
                   std::string("Scheduled tournament games (") + kHostTournamentGameId + ")");
  // Written after every socket is open, so the ports it names already take connections.
  if (!options_.portsFile.empty() &&
      !WritePortsFile(options_.portsFile, routerPort_, modulePort_, chatPort_, nat_.PacketPort())) {
    error = "cannot write " + options_.portsFile;
    return false;
  }
  HostLog("router on " + options_.listenAddress + ":" + std::to_string(routerPort_) +
          " (datagrams on UDP port " + std::to_string(routerPort_ + 1) + "), modules on port " +
          std::to_string(modulePort_) + ", chat on port " + std::to_string(chatPort_) +
          ", NAT on ports " + std::to_string(nat_.PacketPort()) + " and " +
          std::to_string(nat_.TokenPort()));
  return true;
}

// One round of the loop: wait, serve what is ready, finish log-ins, run the NAT server, then
// remove closed connections.
void ServiceHost::Step(int timeoutMs) {
  std::vector<pollfd> fds;
  // Serve finds these seven entries by index and takes connections from index 7 on, so a new fixed
  // entry means changing the numbers there too.
  fds.push_back({routerListener_, POLLIN, 0});
  fds.push_back({moduleListener_, POLLIN, 0});
  fds.push_back({chatListener_, POLLIN, 0});
  fds.push_back({nat_.PacketSocket(), POLLIN, 0});
  fds.push_back({nat_.TokenSocket(), POLLIN, 0});
  // Only there to end the wait when a password result arrives; FinishLogins reads the pipe.
  fds.push_back({passwords_.WakeHandle(), POLLIN, 0});
  fds.push_back({relaySocket_, POLLIN, 0});
  for (auto& entry : connections_) {
    short events = POLLIN;
    // Asked for only while output waits. An idle socket is nearly always writable, and poll would
    // return at once every time.
    if (!entry.second->out.empty()) events |= POLLOUT;
    fds.push_back({entry.first, events, 0});
  }
  const auto now = std::chrono::steady_clock::now();
  for (auto& entry : connections_)
    if (now - entry.second->lastInput > std::chrono::seconds(kHostIdleSeconds))
      entry.second->closing = true;
  // The NAT server resends within a second of a packet's time-out.
  if (poll(fds.data(), fds.size(), timeoutMs < 500 ? timeoutMs : 500) > 0) Serve(fds);
  // Called whether or not poll reported the pipe, so a result already waiting is picked up in any
  // round.
  FinishLogins();
  // The steady clock keeps a change of the system time from dropping sessions or delaying resends.
  nat_.Serve(std::chrono::duration_cast<std::chrono::milliseconds>(
                 std::chrono::steady_clock::now().time_since_epoch())
                 .count());
  // Erasing happens here, where no handler is running. Close can queue output for other
  // connections or mark them closing; a marked one that the loop has already passed goes in the
  // next round.
  for (auto it = connections_.begin(); it != connections_.end();) {
    if (it->second->closing) {
      Close(*it->second);
      it = connections_.erase(it);
    } else {
      ++it;
    }
  }
}

// fds is the list as it stood before poll. Nothing is erased while this runs, so an fd from the
// list cannot have been given to another connection meanwhile.
void ServiceHost::Serve(const std::vector<pollfd>& fds) {
  if (fds[0].revents & POLLIN) Accept(routerListener_, 0);
  if (fds[1].revents & POLLIN) Accept(moduleListener_, 1);
  if (fds[2].revents & POLLIN) Accept(chatListener_, 2);
  if (fds[6].revents & POLLIN) ReadDatagrams();
  for (std::size_t i = 7; i < fds.size(); ++i) {
    auto it = connections_.find(fds[i].fd);
    if (it == connections_.end()) continue;
    Connection& c = *it->second;
    // Hang-ups and errors are read as well, because recv then reports the end of the stream and
    // ReadFrom sets closing.
    if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) ReadFrom(c);
    if (!c.closing && !c.out.empty()) WriteTo(c);
  }
  // Answers queued for other connections (notices) go out at once.
  for (auto& entry : connections_)
    if (!entry.second->closing && !entry.second->out.empty()) WriteTo(*entry.second);
}

// Takes every waiting connection until accept4 has no more. Role 0 is the router listener, 1 the
// module listener and 2 the chat listener.
void ServiceHost::Accept(int listener, int role) {
  for (;;) {
    sockaddr_in sa{};
    socklen_t length = sizeof sa;
    const int fd =
        accept4(listener, reinterpret_cast<sockaddr*>(&sa), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    if (connections_.size() >= kHostConnectionLimit) {
      // Over the limit a connection is still accepted and closed at once; left waiting, it would
      // make the listener readable in every round.
      close(fd);
      continue;
    }
    auto c = std::make_unique<Connection>();
    c->fd = fd;
    // The system reuses fd numbers, so FinishLogins compares this serial to know the connection
    // that asked.
    c->serial = ++nextSerial_;
    c->module = role == 1;
    c->chat = role == 2;
    if (c->chat) c->framer = std::make_unique<HostChatFramer>();
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &sa.sin_addr, text, sizeof text);
    c->peer = std::string(text) + ":" + std::to_string(ntohs(sa.sin_port));
    c->peerAddress = sa.sin_addr.s_addr;
    // Without working keys no secure session is possible, so the connection is refused before it
    // is stored.
    if (!c->crypto.Ready()) {
      HostLog("no keys for a connection from " + c->peer);
      close(fd);
      continue;
    }
    connections_[fd] = std::move(c);
  }
}

// Empties the socket first and then handles complete frames, while chat bytes are handled as they
// arrive. The reader refuses input beyond its own limit, which bounds the first loop for frame
// connections.
void ServiceHost::ReadFrom(Connection& c) {
  std::uint8_t buffer[16384];
  for (;;) {
    const ssize_t got = recv(c.fd, buffer, sizeof buffer, 0);
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      c.closing = true;
      return;
    }
    if (got < 0) break;
    c.lastInput = std::chrono::steady_clock::now();
    if (c.chat) {
      ReadChat(c, buffer, static_cast<std::size_t>(got));
      if (c.closing) return;
      continue;
    }
    if (!c.reader.Append(buffer, static_cast<std::size_t>(got))) {
      HostLog("too much unread input from " + c.peer);
      c.closing = true;
      return;
    }
  }
  if (c.chat) return;
  for (;;) {
    std::unique_ptr<PxWireMessage> message;
    // c.secure is read again for each frame, since a key exchange handled in this loop changes it
    // for the frames behind it.
    const auto result = c.reader.Next(c.crypto, c.secure, message);
    if (result == HostFrameReader::Result::kWaiting) return;
    if (result == HostFrameReader::Result::kBroken) {
      HostLog("a broken frame from " + c.peer);
      c.closing = true;
      return;
    }
    Dispatch(c, *message);
    // A handler may have ended the connection; the frames after it are not handled.
    if (c.closing) return;
  }
}

// Sends as much as the socket takes. A partial send moves outSent on, and the rest waits for
// POLLOUT in a later round.
void ServiceHost::WriteTo(Connection& c) {
  while (c.outSent < c.out.size()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error code; otherwise SIGPIPE could end
    // the whole process.
    const ssize_t sent =
        send(c.fd, c.out.data() + c.outSent, c.out.size() - c.outSent, MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) c.closing = true;
      break;
    }
    c.outSent += static_cast<std::size_t>(sent);
  }
  // The sent front is dropped once it is all sent or large, not at every
  // send: moving a long buffer by each socket write costs quadratic time.
  if (c.outSent == c.out.size()) {
    c.out.clear();
    c.outSent = 0;
  } else if (c.outSent > kHostOutputLimit / 4) {
    c.out.erase(c.out.begin(), c.out.begin() + static_cast<std::ptrdiff_t>(c.outSent));
    c.outSent = 0;
  }
}

// Undoes what the connection left in the lobby, the chat channels and the datagram table, then
// closes the fd. The caller must erase the entry from connections_ afterwards.
void ServiceHost::Close(Connection& c) {
  if (!c.lobbyUser.empty()) {
    std::vector<LobbyDelivery> out;
    // The departing link is marked closing already, so DeliverLobby passes over anything addressed
    // to it.
    lobby_.Drop(c.fd, out);
    DeliverLobby(out);
  }
  if (c.chat) ChatLeaveAll(c, "QUIT :gone");
  if (c.datagramSession != 0) datagramSessions_.erase(c.datagramSession);
  // Module connections carry a user name too, but their end is not the end of the player's
  // session.
  if (!c.module && !c.user.empty()) {
    if (c.friendsOnline) NotifyFriends(c.user, false);
    HostLog("router session of " + c.user + " ended");
  }
  close(c.fd);
}

// Finds a player's live router session by a scan. A closing one does not count, so a session being
// replaced stops standing for its player at once. The pointer holds until Step erases the
// connection.
ServiceHost::Connection* ServiceHost::RouterSession(const std::string& name) {
  for (auto& entry : connections_) {
    Connection& c = *entry.second;
    if (!c.module && !c.closing && c.user == name) return &c;
  }
  return nullptr;
}

// Queues one message in out; WriteTo sends it later. Secured connections get the sealed form, and
// plain forces the open one for a message the client reads only that way.
void ServiceHost::Send(Connection& c, std::uint8_t id, const PxList& body, bool plain) {
  std::vector<std::uint8_t> bytes;
  bool made = false;
  if (c.secure && !plain) {
    PxSecureListMessage message(&c.crypto, id, 0, 2, 8, &body);
    made = message.Serialize(bytes);
  } else {
    PxListMessage message(&c.crypto, id, 0, 2, 8, &body);
    made = message.Serialize(bytes);
  }
  if (!made || bytes.size() > static_cast<std::size_t>(kPxMaxFrameSize) ||
      c.out.size() + bytes.size() > kHostOutputLimit) {
    // The stream would have a gap if one message were left out, so the connection ends instead.
    // The size compared includes bytes already sent that WriteTo has not yet dropped.
    c.closing = true;
    return;
  }
  c.out.insert(c.out.end(), bytes.begin(), bytes.end());
}

// Sends a success message shaped [id as one byte, payload list].
void ServiceHost::Answer(Connection& c, std::uint8_t id, const PxList& payload) {
  PxList body;
  body.AddBinary(&id, 1);
  body.AddList(payload);
  Send(c, kPxSuccess, body);
}

// Sends a failure shaped [id as one byte, [error as a 4-byte word]].
void ServiceHost::Fail(Connection& c, std::uint8_t id, std::uint32_t error) {
  PxList detail;
  AddWord(detail, error);
  PxList body;
  body.AddBinary(&id, 1);
  body.AddList(detail);
  Send(c, kPxFail, body);
}

// Sorts a frame by kind and then by listener. Relay frames get no answer, even when they are
// refused.
void ServiceHost::Dispatch(Connection& c, PxWireMessage& message) {
  if (message.Kind() == kPxRelayKind) {
    // Only a logged-in player's router stream relays.
    if (!c.module && c.lobbyUser.empty() && !c.user.empty()) {
      const auto& relay = static_cast<const PxRelayMessage&>(message);
      Relay(c, relay.Target(), relay.PlayerId(), relay.Payload(), false);
    }
    return;
  }
  auto& list = static_cast<PxListMessage&>(message);
  if (c.module)
    HandleModule(c, list);
  else
    HandleRouter(c, list, message.Kind() == kPxSecureKind);
}

// The first switch serves ids allowed before log-in; whatever passes it needs a user name. The
// secure flag tells whether this message itself came sealed, which the handlers of passwords
// insist on.
void ServiceHost::HandleRouter(Connection& c, PxListMessage& message, bool secure) {
  const PxList& body = message.Body();
  switch (message.Id()) {
    case kPxKeyExchange:
      HandleKeyExchange(c, body);
      return;
    case kPxStillAlive:
      return;
    case kPxDatagramSession:
      HandleRegistration(c, body);
      return;
    case kPxLogin:
      HandleLogin(c, body, secure);
      return;
    case kPxNewUserRequest:
      HandleNewUser(c, body, secure);
      return;
    case kPxLobbyServerLogin:
      HandleLobbyLogin(c, body);
      return;
    case kPxLobbyMessage:
      // The same id means two things: on a lobby link it is a request to the lobby, while on a
      // player's session it goes on to HandleRouterLobby after the log-in test.
      if (!c.lobbyUser.empty()) {
        HandleLobbyLink(c, body);
        return;
      }
      break;
    default:
      break;
  }
  // Before log-in even an unknown id gets a failure; after log-in the switch below ignores it.
  if (c.user.empty()) {
    Fail(c, message.Id(), kHostNotLoggedIn);
    return;
  }
  switch (message.Id()) {
    case kPxModifyUser:
      HandleModifyUser(c, body, secure);
      return;
    case 19:
      HandlePlayerInfo(c, body);
      return;
    case kPxPasswordQuery: {
      // Passwords are never sent back: the answer names the asked account
      // and leaves the second text empty.
      std::string text;
      if (body.Count() != 1 || !ReadText(body, 0, kHostQueryLimit, text)) {
        Fail(c, kPxPasswordQuery, kHostBadRequest);
        return;
      }
      PxList answer;
      answer.AddStdString(text);
      answer.AddStdString("");
      Answer(c, kPxPasswordQuery, answer);
      return;
    }
    case kPxModuleMessage:
      HandleRouterModule(c, body);
      return;
    case kPxLobbyMessage:
      HandleRouterLobby(c, body);
      return;
    case kPxLoginFriends:
    case kPxAddFriend:
    case kPxDeleteFriend:
    case kPxChangeFriend:
    case kPxDisconnectFriends:
    case kPxAddIgnoreFriend:
    case kPxDeleteIgnoreFriend:
    case kPxIgnoreList:
    case kPxPagePlayer:
    case kPxPeerPlayer:
      HandleFriends(c, message.Id(), body);
      return;
    default:
      return;  // ids this host does not serve are ignored
  }
}

namespace {

std::string PeerHost(const std::string& peer) {
  return peer.substr(0, peer.rfind(':'));
}

}  // namespace

// Each delivery names its receiver by fd. Receivers that are gone or closing are passed over.
void ServiceHost::DeliverLobby(const std::vector<LobbyDelivery>& out) {
  for (const LobbyDelivery& delivery : out) {
    auto found = connections_.find(delivery.to);
    if (found != connections_.end() && !found->second->closing)
      Send(*found->second, kPxLobbyMessage, delivery.body);
  }
}

// Serves the lobby requests a player makes on the router session itself: the lobby log-in, then
// the request for a link to the lobby server. A malformed envelope is ignored.
void ServiceHost::HandleRouterLobby(Connection& c, const PxList& body) {
  std::int32_t kind = 0;
  const PxList* fields = nullptr;
  if (!ReadLobbyEnvelope(body, kind, fields)) return;
  // The lobby runs on the router's own port, so the client is sent back to the same listener for
  // its link.
  PxList address;
  address.AddInt(kHostLobbyServerId);
  address.AddStdString(advertised_);
  address.AddInt(routerPort_);
  if (kind == kPxLobbyKindLogin) {
    std::string names;
    if (fields->Count() != 1 || !ReadText(*fields, 0, 1023, names)) {
      Send(c, kPxLobbyMessage, LobbyFailure(kind, kHostBadRequest, PxList()));
      return;
    }
    c.lobbyAllowed = true;
    // Keeps the first name of the list, at most 98 characters: "alpha|beta" gives "alpha".
    // HandleLobbyLogin passes it on to the lobby.
    c.gameName = names.substr(0, names.find_first_of("|;, \t\n")).substr(0, 98);
    Send(c, kPxLobbyMessage, LobbyAnswer(kind, PxList()));
    // The lobby server the player's requests go to, and its folders.
    Send(c, kPxLobbyMessage, LobbyAnswer(kPxLobbyLinkRequest, address));
    std::vector<LobbyDelivery> folders;
    lobby_.Welcome(c.fd, folders);
    for (const LobbyDelivery& folder : folders)
      Send(c, kPxLobbyMessage, folder.body);
    return;
  }
  if (kind == kPxLobbyLinkRequest) {
    std::int32_t server = 0;
    if (fields->Count() != 1 || !fields->GetInt(0, server)) return;
    // The address is given only after a lobby log-in on this session and only for the one server
    // id the host has; the error tells which of the two was wrong.
    if (!c.lobbyAllowed || server != kHostLobbyServerId) {
      PxList rest;
      rest.AddInt(server);
      Send(c, kPxLobbyMessage,
           LobbyFailure(kind, c.lobbyAllowed ? kHostNoServer : kHostNotLoggedIn, rest));
      return;
    }
    Send(c, kPxLobbyMessage, LobbyAnswer(kind, address));
  }
}

// Turns a fresh router connection into a lobby link. The message brings only a player name, so the
// claim is tested against the router session of that name.
void ServiceHost::HandleLobbyLogin(Connection& c, const PxList& body) {
  LobbyServerLogin login;
  const bool read = ReadLobbyServerLogin(body, login);
  // A lobby link serves a live router session that asked for the lobby,
  // from the same host, over a secured connection.
  Connection* session = read ? RouterSession(login.player) : nullptr;
  const bool good = c.secure && c.user.empty() && c.lobbyUser.empty() && session &&
                    session->lobbyAllowed && PeerHost(session->peer) == PeerHost(c.peer);
  PxList fields;
  // A failure puts the error in front of the server id, giving [error, server id] where success
  // gives [server id].
  if (!good) fields.AddInt(read ? kHostNotLoggedIn : kHostBadRequest);
  fields.AddInt(kHostLobbyServerId);
  PxList answer;
  answer.AddInt(kPxLobbyServerLogin);
  answer.AddList(fields);
  Send(c, good ? kPxSuccess : kPxFail, answer);
  if (!good) {
    HostLog("a refused lobby log-in from " + c.peer);
    return;
  }
  // From now on HandleRouter sends lobby messages on this connection to HandleLobbyLink, and Close
  // takes it out of the lobby.
  c.lobbyUser = login.player;
  lobby_.Enter(c.fd, login.player, PeerHost(c.peer), session->gameName);
}

// Passes one request to the lobby and sends out what it produced, which may be meant for other
// players' links as well.
void ServiceHost::HandleLobbyLink(Connection& c, const PxList& body) {
  std::int32_t kind = 0;
  const PxList* fields = nullptr;
  if (!ReadLobbyEnvelope(body, kind, fields)) {
    HostLog("a malformed lobby request from " + c.peer);
    return;
  }
  std::vector<LobbyDelivery> out;
  lobby_.Handle(c.fd, kind, *fields, out);
  DeliverLobby(out);
}

// Sends the host's session key sealed with the client's public key and switches the connection to
// secure. A second exchange on the same connection is refused and ends it.
void ServiceHost::HandleKeyExchange(Connection& c, const PxList& body) {
  PxRsaPublicKey peer;
  if (c.secure || !ReadKeyExchangeStep1(body, peer)) {
    HostLog("a refused key exchange from " + c.peer);
    c.closing = true;
    return;
  }
  const auto& key = c.crypto.SessionKey();
  int size = 0;
  // The first call, with no output buffer, only asks for the sealed size; the second does the
  // work.
  c.crypto.EncryptForPeer(peer, key.data(), static_cast<int>(key.size()), nullptr, size);
  // At least one byte is allocated; a size of 0 or less is rejected by the test that follows.
  std::vector<std::uint8_t> sealed(static_cast<std::size_t>(size > 0 ? size : 1));
  if (size <= 0 || !c.crypto.EncryptForPeer(peer, key.data(), static_cast<int>(key.size()),
                                            sealed.data(), size)) {
    HostLog("a key the host cannot use from " + c.peer);
    c.closing = true;
    return;
  }
  PxList inner;
  inner.AddInt(1);
  inner.AddInt(size);
  inner.AddBinary(sealed.data(), static_cast<std::size_t>(size));
  PxList answer;
  answer.AddInt(2);
  answer.AddList(inner);
  Send(c, kPxKeyExchange, answer);  // still in the clear: the client has no key yet
  // Set after Send, because Send would otherwise seal the answer that carries the key.
  c.secure = true;
}

// Gives the connection the number its datagrams must carry. A registration number of 0 is refused,
// since 0 marks a client that has not registered.
void ServiceHost::HandleRegistration(Connection& c, const PxList& body) {
  std::int32_t number = 0;
  if (body.Count() != 1 || !body.GetInt(0, number) || number == 0) return;
  c.registration = static_cast<std::uint32_t>(number);
  // One session number a connection; a repeated registration hears it again.
  if (c.datagramSession == 0) {
    std::uint32_t session = 0;
    // Draws until the number is unused and between 1 and 0x7FFFFFFF, so it is still positive when
    // sent as a signed integer.
    while (session == 0 || session > 0x7FFFFFFF || datagramSessions_.count(session))
      if (RAND_bytes(reinterpret_cast<std::uint8_t*>(&session), sizeof session) != 1) return;
    c.datagramSession = session;
    datagramSessions_[session] = c.fd;
  }
  PxList answer;
  answer.AddInt(static_cast<std::int32_t>(c.datagramSession));
  // The client takes its session number from a kind-0 message only.
  Send(c, kPxDatagramSession, answer, true);
}

// Takes at most 256 datagrams a call, so a flood leaves time for the streams; the rest stay in the
// socket for the next round.
void ServiceHost::ReadDatagrams() {
  // One byte more than the largest datagram taken: a longer one shows.
  std::uint8_t buffer[kHostRelayDatagramLimit + 1];
  for (int count = 0; count < 256; ++count) {
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const ssize_t got = recvfrom(relaySocket_, buffer, sizeof buffer, 0,
                                 reinterpret_cast<sockaddr*>(&from), &length);
    if (got < 0) return;
    RelayDatagram datagram;
    if (length != sizeof from || from.sin_family != AF_INET ||
        !ReadRelayDatagram(buffer, static_cast<std::size_t>(got), datagram))
      continue;
    // The session number leads to an fd and the fd to a connection; a datagram that fails either
    // step is dropped without an answer.
    auto session = datagramSessions_.find(datagram.session);
    if (session == datagramSessions_.end()) continue;
    auto it = connections_.find(session->second);
    if (it == connections_.end()) continue;
    Connection& c = *it->second;
    // A session's datagrams come from its stream's host; the host answers
    // nobody else.
    if (c.closing || from.sin_addr.s_addr != c.peerAddress || from.sin_port == 0) continue;
    // Stored from each accepted datagram, so answers follow the client when its outside port
    // changes.
    c.datagramPort = from.sin_port;
    // A probe is answered with one zero byte even before log-in; relaying needs a logged-in user.
    if (datagram.target == kPxProbeTarget) {
      SendDatagram(c, kPxProbeTarget, 0, std::vector<std::uint8_t>{0});
      continue;
    }
    if (!c.user.empty()) Relay(c, datagram.target, datagram.playerId, datagram.payload, true);
  }
}

// Wraps the payload behind the receiver's registration number, written high byte first. Does
// nothing until the client has both registered and sent a datagram of its own.
void ServiceHost::SendDatagram(const Connection& to, std::uint8_t target, std::int16_t playerId,
                               const std::vector<std::uint8_t>& payload) {
  if (to.datagramPort == 0 || to.registration == 0) return;
  std::vector<std::uint8_t> bytes;
  PutNumber(bytes, to.registration);
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  PxRelayMessage message(nullptr, playerId, target, kPxDatagramFlag, bytes.data(), bytes.size());
  std::vector<std::uint8_t> frame;
  if (!message.Serialize(frame)) return;
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  // Address and port were stored in network order and need no conversion here.
  sa.sin_addr.s_addr = to.peerAddress;
  sa.sin_port = to.datagramPort;
  // Datagrams may be lost: a full socket buffer drops this one.
  sendto(relaySocket_, frame.data(), frame.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
         reinterpret_cast<sockaddr*>(&sa), sizeof sa);
}

// The counterpart of RouterSession for the lobby side: the live link that serves this player.
ServiceHost::Connection* ServiceHost::LobbyLink(const std::string& name) {
  for (auto& entry : connections_) {
    Connection& c = *entry.second;
    if (!c.closing && c.lobbyUser == name) return &c;
  }
  return nullptr;
}

std::int16_t ServiceHost::NewPlayerId() {
  // The next free id after the last one given, 1 to 32767 (the host holds
  // far fewer connections).
  for (;;) {
    // After 32767 comes 1, never 0, because Relay takes 0 for a connection that has not logged in.
    lastPlayerId_ = static_cast<std::int16_t>(lastPlayerId_ == 32767 ? 1 : lastPlayerId_ + 1);
    bool taken = false;
    for (const auto& entry : connections_)
      taken = taken || entry.second->playerId == lastPlayerId_;
    if (!taken) return lastPlayerId_;
  }
}

// Passes a payload from one player to others in the same rooms, over streams or datagrams. The
// lobby knows links, so receivers are gathered as link fds and then turned back into their
// players' router sessions.
void ServiceHost::Relay(const Connection& from, std::uint8_t target, std::int16_t playerId,
                        const std::vector<std::uint8_t>& payload, bool datagram) {
  if (payload.empty() || payload.size() > kHostRelayPayloadLimit || from.playerId == 0) return;
  // The rooms the sender's lobby link is in decide who hears: a relay
  // reaches at most a room's players, never a whole folder.
  const Connection* link = LobbyLink(from.user);
  if (!link) return;
  std::set<int> links;
  switch (target) {
    case 1:  // the other players of the sender's rooms
    case 5:  // all of them
      links = lobby_.RoomMates(link->fd);
      if (target == 1) links.erase(link->fd);
      break;
    case 2:  // the other players of a room the sender is in
      // For this target the playerId argument holds a room number, not a player.
      links = lobby_.RoomMembers(link->fd, playerId);
      links.erase(link->fd);
      break;
    case 3: {  // one player who shares a room with the sender
      for (const auto& entry : connections_) {
        const Connection& to = *entry.second;
        if (to.closing || to.module || !to.lobbyUser.empty() || to.playerId != playerId ||
            to.user.empty())
          continue;
        const Connection* toLink = LobbyLink(to.user);
        if (toLink && toLink != link && lobby_.ShareRoom(link->fd, toLink->fd))
          links.insert(toLink->fd);
        // Player ids are unique among connections, so the search ends at the first match, whether
        // or not that player shares a room.
        break;
      }
      break;
    }
    default:
      return;
  }
  std::vector<std::uint8_t> frame;
  if (!datagram) {
    // Carries the sender's id in place of the target's. One frame serves all stream receivers;
    // datagrams are built one by one because each begins with its receiver's registration number.
    PxRelayMessage message(nullptr, from.playerId, target, 0, payload.data(), payload.size());
    if (!message.Serialize(frame)) return;
  }
  for (int fd : links) {
    auto it = connections_.find(fd);
    if (it == connections_.end() || it->second->closing) continue;
    Connection* to = RouterSession(it->second->lobbyUser);
    if (!to) continue;
    if (datagram) {
      SendDatagram(*to, target, from.playerId, payload);
    } else if (to->out.size() + frame.size() > kHostOutputLimit) {
      to->closing = true;  // a player who reads nothing more
    } else {
      to->out.insert(to->out.end(), frame.begin(), frame.end());
    }
  }
}

// Starts a log-in and returns without an answer when all goes well. The password must have come in
// a sealed message.
void ServiceHost::HandleLogin(Connection& c, const PxList& body, bool secure) {
  LoginRequest request;
  if (!secure) {
    Fail(c, kPxLogin, kHostNotSecure);
    return;
  }
  if (!ReadRouterLogin(body, request)) {
    Fail(c, kPxLogin, kHostBadRequest);
    return;
  }
  // The check runs on a worker; FinishLogins answers.
  const std::uint64_t ticket = ++nextTicket_;
  if (!passwords_.Submit(ticket, store_.LoadPassword(request.name), request.password)) {
    HostLog("log-in of " + request.name + " from " + c.peer + " refused: too many waiting");
    Fail(c, kPxLogin, kHostBadRequest);
    return;
  }
  // Stored after Submit without a race: a worker may be done already, but results are collected
  // only by FinishLogins on this same thread.
  pendingLogins_[ticket] = PendingLogin{c.fd, c.serial, request.name};
}

// Matches finished checks to the connections that asked and completes or refuses their log-ins.
void ServiceHost::FinishLogins() {
  for (const auto& result : passwords_.Collect()) {
    auto pending = pendingLogins_.find(result.ticket);
    if (pending == pendingLogins_.end()) continue;
    const PendingLogin login = pending->second;
    pendingLogins_.erase(pending);
    auto it = connections_.find(login.fd);
    // The fd alone is not enough: if fd 9 was closed and accepted anew, its serial differs and the
    // result belongs to nobody.
    if (it == connections_.end() || it->second->serial != login.serial || it->second->closing)
      continue;  // gone while its password was checked
    Connection& c = *it->second;
    if (!result.good) {
      HostLog("log-in refused for " + login.name + " from " + c.peer);
      Fail(c, kPxLogin, kHostBadLogin);
    } else {
      // A newer log-in of the same name takes over.
      if (Connection* older = RouterSession(login.name); older && older != &c)
        older->closing = true;
      // Set after the older session is marked closing, so RouterSession finds just one session for
      // the name.
      c.user = login.name;
      c.playerId = NewPlayerId();
      HostLog("log-in of " + c.user + " from " + c.peer);
      Answer(c, kPxLogin, PxList());
    }
    // Serve has already flushed output in this round, so the answer is written here and does not
    // wait for the next poll.
    if (!c.closing && !c.out.empty()) WriteTo(c);
  }
}

// Makes an account but does not log it in; the client still has to send a log-in.
void ServiceHost::HandleNewUser(Connection& c, const PxList& body, bool secure) {
  if (!secure) {
    Fail(c, kPxNewUserRequest, kHostNotSecure);
    return;
  }
  NewUserRequest request;
  if (!ReadNewUser(body, request)) {
    Fail(c, kPxNewUserRequest, kHostBadRequest);
    return;
  }
  bool taken = false;
  const bool made = store_.CreateAccount(request.name, request.password, request.fields, taken);
  // Wiped before the outcome is looked at, so both paths leave no password in the request.
  OPENSSL_cleanse(request.password.data(), request.password.size());
  if (!made) {
    // The store sets taken when the name was the reason, which lets the client tell a used name
    // from a storage failure.
    Fail(c, kPxNewUserRequest, taken ? kHostNameTaken : kHostStoreFailed);
    return;
  }
  HostLog("account " + request.name + " made");
  Answer(c, kPxNewUserRequest, PxList());
}

// Changes the account of the logged-in user; the message cannot name another one.
void ServiceHost::HandleModifyUser(Connection& c, const PxList& body, bool secure) {
  AccountFields fields;
  if (!secure) {
    Fail(c, kPxModifyUser, kHostNotSecure);
    return;
  }
  if (!ReadModifyUser(body, fields) || fields[kAccountPassword].size() > kHostPasswordLimit) {
    Fail(c, kPxModifyUser, kHostBadRequest);
    return;
  }
  // A first field names a new password; empty keeps the old one.
  bool done = true;
  if (!fields[kAccountPassword].empty())
    done = store_.SetPassword(c.user, fields[kAccountPassword]);
  OPENSSL_cleanse(fields[kAccountPassword].data(), fields[kAccountPassword].size());
  // Emptied before ModifyAccount runs, so the password text is not passed on among the ordinary
  // fields.
  fields[kAccountPassword].clear();
  if (!done || !store_.ModifyAccount(c.user, fields)) {
    Fail(c, kPxModifyUser, kHostStoreFailed);
    return;
  }
  HostLog("account " + c.user + " changed");
  Answer(c, kPxModifyUser, PxList());
}

// Answers with the account number as text, the name and then each stored field in order.
void ServiceHost::HandlePlayerInfo(Connection& c, const PxList& body) {
  std::string name;
  std::int64_t id = 0;
  AccountFields fields;
  if (body.Count() != 1 || !ReadName(body, 0, name)) {
    Fail(c, 19, kHostBadRequest);
    return;
  }
  // An account's details (its e-mail among them) are its owner's alone:
  // another's name is answered as if it were unknown.
  if (name != c.user || !store_.ReadAccount(name, id, fields)) {
    Fail(c, 19, kHostNoSuchPlayer);
    return;
  }
  PxList answer;
  answer.AddStdString(std::to_string(id));
  answer.AddStdString(name);
  for (const auto& field : fields)
    answer.AddStdString(field);
  Answer(c, 19, answer);
}

// Tells c about one entry of its friend list. Online means that the friend has logged in to the
// friends service, not merely to the router.
void ServiceHost::SendFriendState(Connection& c, const FriendEntry& entry) {
  const Connection* session = RouterSession(entry.name);
  PxList notice;
  notice.AddStdString(entry.name);
  AddWord(notice, session && session->friendsOnline ? 1 : 0);
  notice.AddStdString(entry.text);
  AddWord(notice, entry.value);
  AddWord(notice, 0);
  notice.AddStdString("");
  Send(c, kPxUpdateFriend, notice);
}

// Tells the players who list this name that it came or went. Each receives the text and value from
// the receiver's own entry, so the owner's list is searched for it.
void ServiceHost::NotifyFriends(const std::string& name, bool online) {
  for (const std::string& owner : store_.FriendOf(name)) {
    Connection* session = RouterSession(owner);
    if (!session || !session->friendsOnline) continue;
    for (const FriendEntry& entry : store_.Friends(owner)) {
      if (entry.name != name) continue;
      PxList notice;
      notice.AddStdString(entry.name);
      AddWord(notice, online ? 1 : 0);
      notice.AddStdString(entry.text);
      AddWord(notice, entry.value);
      AddWord(notice, 0);
      notice.AddStdString("");
      Send(*session, kPxUpdateFriend, notice);
    }
  }
}

// Serves the friend, ignore and paging requests of a logged-in player. Lists live in the store;
// being online is the friendsOnline flag of the router session.
void ServiceHost::HandleFriends(Connection& c, std::uint8_t id, const PxList& body) {
  switch (id) {
    case kPxLoginFriends: {
      std::uint32_t a = 0;
      std::uint32_t b = 0;
      // The two words are read only to check the request's shape.
      if (body.Count() != 2 || !ReadWord(body, 0, a) || !ReadWord(body, 1, b)) {
        Fail(c, id, kHostBadRequest);
        return;
      }
      const bool was = c.friendsOnline;
      c.friendsOnline = true;
      Answer(c, id, PxList());
      for (const FriendEntry& entry : store_.Friends(c.user))
        SendFriendState(c, entry);
      // A repeated log-in sends the list again but does not announce the player a second time.
      if (!was) NotifyFriends(c.user, true);
      return;
    }
    case kPxDisconnectFriends:
      if (c.friendsOnline) {
        c.friendsOnline = false;
        NotifyFriends(c.user, false);
      }
      // Leaving the service gets no answer.
      return;
    case kPxAddFriend:
    case kPxChangeFriend: {
      FriendEntry entry;
      if (!ReadFriendRequest(body, entry)) {
        Fail(c, id, kHostBadRequest);
        return;
      }
      if (entry.name == c.user || !store_.AccountExists(entry.name)) {
        Fail(c, id, kHostNoSuchPlayer);
        return;
      }
      // Adding and changing share the reading and the checks above; id 75 picks SetFriend, the
      // other id ChangeFriend.
      const bool done =
          id == 75 ? store_.SetFriend(c.user, entry) : store_.ChangeFriend(c.user, entry);
      if (!done) {
        Fail(c, id, id == 75 ? kHostStoreFailed : kHostNoSuchPlayer);
        return;
      }
      if (id == 75) {
        PxList answer;
        answer.AddStdString(entry.name);
        // The name is element 1 itself, not a list.
        PxList full;
        const std::uint8_t answered = id;
        full.AddBinary(&answered, 1);
        full.AddStdString(entry.name);
        Send(c, kPxSuccess, full);
        // The friend's state follows the success answer, and only if the player has logged in to
        // the friends service.
        if (c.friendsOnline) SendFriendState(c, entry);
      } else {
        Answer(c, id, PxList());
      }
      return;
    }
    case kPxDeleteFriend: {
      std::string name;
      if (body.Count() != 1 || !ReadName(body, 0, name)) {
        Fail(c, id, kHostBadRequest);
        return;
      }
      if (!store_.RemoveFriend(c.user, name)) {
        Fail(c, id, kHostNoSuchPlayer);
        return;
      }
      PxList full;
      const std::uint8_t answered = id;
      full.AddBinary(&answered, 1);
      full.AddStdString(name);
      Send(c, kPxSuccess, full);
      return;
    }
    case kPxAddIgnoreFriend:
    case kPxDeleteIgnoreFriend: {
      // Answers name the player: [name] on success, [error, [name]] on failure.
      std::string name;
      if (body.Count() != 1 || !ReadName(body, 0, name)) {
        Fail(c, id, kHostBadRequest);
        return;
      }
      PxList names;
      names.AddStdString(name);
      std::uint32_t error = 0;
      if (id == kPxAddIgnoreFriend) {
        // An unknown name is reported first. A player's own name exists, so it gets past this test
        // and is refused by the next as one that cannot be ignored.
        if (!store_.AccountExists(name))
          error = kHostNoSuchPlayer;
        else if (name == c.user || !store_.AddIgnore(c.user, name))
          error = kHostCannotIgnore;
      } else if (!store_.RemoveIgnore(c.user, name)) {
        error = kHostNoSuchPlayer;
      }
      if (error == 0) {
        Answer(c, id, names);
        return;
      }
      PxList detail;
      AddWord(detail, error);
      detail.AddList(names);
      PxList full;
      full.AddBinary(&id, 1);
      full.AddList(detail);
      Send(c, kPxFail, full);
      return;
    }
    case kPxIgnoreList: {
      // The names come as notices, then the answer closes the list.
      for (const std::string& name : store_.Ignored(c.user)) {
        PxList notice;
        notice.AddStdString(name);
        Send(c, kPxIgnoreFriend, notice);
      }
      Answer(c, id, PxList());
      return;
    }
    case kPxPagePlayer:
    case kPxPeerPlayer: {
      std::string name;
      std::string text;
      std::vector<std::uint8_t> data;
      const bool read =
          id == kPxPagePlayer ? ReadPage(body, name, text) : ReadPeerMessage(body, name, data);
      if (!read) {
        Fail(c, id, kHostBadRequest);
        return;
      }
      // A player who is away or ignores the sender looks the same: not there.
      Connection* target = RouterSession(name);
      // All three cases send the same failure, [id, [error, name]], so the sender cannot learn of
      // being ignored.
      if (!target || !target->friendsOnline || store_.Ignores(name, c.user)) {
        PxList detail;
        AddWord(detail, kHostNoSuchPlayer);
        detail.AddStdString(name);
        PxList full;
        full.AddBinary(&id, 1);
        full.AddList(detail);
        Send(c, kPxFail, full);
        return;
      }
      // A page carries [sender, text, ""], a peer message [sender, [size, bytes]]. The sender's
      // name comes from the session, not from the request.
      PxList notice;
      notice.AddStdString(c.user);
      if (id == kPxPagePlayer) {
        notice.AddStdString(text);
        notice.AddString("");
        Send(*target, kPxPager, notice);
      } else {
        PxList packet;
        AddWord(packet, static_cast<std::uint32_t>(data.size()));
        packet.AddBinary(data.data(), data.size());
        notice.AddList(packet);
        Send(*target, kPxPeerMessage, notice);
      }
      PxList full;
      full.AddBinary(&id, 1);
      full.AddStdString(name);
      Send(c, kPxSuccess, full);
      return;
    }
    default:
      return;
  }
}

// Answers where a module can be reached: sub 1 asks by name, sub 2 by server id. The answer is
// [success or fail, [sub, detail]]; malformed requests get none.
void ServiceHost::HandleRouterModule(Connection& c, const PxList& body) {
  std::int32_t sub = 0;
  const PxList* list = nullptr;
  // Acknowledgements of a module log-in ([[3|4, group]]) need no answer.
  if (!ReadRouterEnvelope(body, sub, list)) return;
  PxList inner;
  inner.AddInt(sub);
  PxList detail;
  bool good = false;
  if (sub == 1) {
    std::string name;
    std::int32_t key1 = 0;
    std::int32_t key2 = 0;
    if (list->Count() != 3 || !ReadText(*list, 0, kHostItemLimit, name) || !list->GetInt(1, key1) ||
        !list->GetInt(2, key2))
      return;
    // All four modules share the one module listener, so each name leads to the same server id and
    // port.
    good = name == "persistantdata" || name == "ladderquery" || name == "clanservice" ||
           name == "remotealgorithm";
    if (good) {
      detail.AddStdString(name);
      detail.AddInt(key1);
      detail.AddInt(key2);
      PxList server;
      server.AddInt(kHostModuleServerId);
      server.AddStdString(advertised_);
      server.AddInt(modulePort_);
      PxList servers;
      servers.AddList(server);
      detail.AddList(servers);
    } else {
      // A failure puts the error first and repeats the name and both keys.
      detail.AddInt(kHostNoModule);
      detail.AddStdString(name);
      detail.AddInt(key1);
      detail.AddInt(key2);
    }
  } else if (sub == 2) {
    std::int32_t server = 0;
    if (list->Count() != 1 || !list->GetInt(0, server)) return;
    good = server == kHostModuleServerId;
    // The asked server id is sent back either way, with the error in front of it on failure.
    if (!good) detail.AddInt(kHostNoServer);
    detail.AddInt(server);
  } else {
    return;
  }
  inner.AddList(detail);
  PxList answer;
  answer.AddInt(good ? kPxSuccess : kPxFail);
  answer.AddList(inner);
  Send(c, kPxModuleMessage, answer);
}

// Takes a client through a proxy log-in, a one-time text and a log-in with that text; only then
// does HandleData see its messages.
void ServiceHost::HandleModule(Connection& c, PxListMessage& message) {
  const PxList& body = message.Body();
  switch (message.Id()) {
    case kPxStillAlive:
      return;
    case kPxLogin: {
      // The proxy log-in carries no password: the name must hold a live,
      // logged-in router session.
      LoginRequest request;
      if (!ReadProxyLogin(body, request)) {
        Fail(c, kPxLogin, kHostBadRequest);
        return;
      }
      // A session that has since ended or been marked closing does not count.
      if (!RouterSession(request.name)) {
        HostLog("module log-in refused for " + request.name + " from " + c.peer);
        Fail(c, kPxLogin, kHostNotLoggedIn);
        return;
      }
      c.user = request.name;
      c.proxyLoggedIn = true;
      Answer(c, kPxLogin, PxList());
      return;
    }
    case kPxJoinWaitModule: {
      if (!c.proxyLoggedIn) {
        Fail(c, kPxJoinWaitModule, kHostNotLoggedIn);
        return;
      }
      const std::string token = RandomToken();
      if (token.empty()) {
        Fail(c, kPxJoinWaitModule, kHostStoreFailed);
        return;
      }
      // One waiting text per name: an unused older one lapses.
      for (auto it = waitTokens_.begin(); it != waitTokens_.end();)
        it = it->second == c.user ? waitTokens_.erase(it) : std::next(it);
      // Binds the text to the proved name, so the connection that later brings it needs no name of
      // its own.
      waitTokens_[token] = c.user;
      PxList answer;
      answer.AddStdString(token);
      answer.AddStdString(advertised_);
      answer.AddInt(modulePort_);
      Answer(c, kPxJoinWaitModule, answer);
      return;
    }
    case kPxLoginWaitModule: {
      std::string token;
      auto it = body.Count() == 1 && ReadText(body, 0, kHostNameLimit, token)
                    ? waitTokens_.find(token)
                    : waitTokens_.end();
      // The text is worth nothing once the player's router session is gone, and it is removed then
      // too.
      if (it == waitTokens_.end() || !RouterSession(it->second)) {
        if (it != waitTokens_.end()) waitTokens_.erase(it);
        Fail(c, kPxLoginWaitModule, kHostNotLoggedIn);
        return;
      }
      c.user = it->second;
      c.moduleLoggedIn = true;
      // Erased after the name is copied out, so each text logs in one connection at most.
      waitTokens_.erase(it);
      PxList answer;
      answer.AddInt(kHostModuleServerId);
      Answer(c, kPxLoginWaitModule, answer);
      return;
    }
    case kPxModuleMessage:
      if (c.moduleLoggedIn) HandleData(c, body);
      return;
    default:
      return;
  }
}

// Picks rows from the store's ladder in three ways and sends them with a description of the
// columns. chosen holds pointers into all, which must stay unchanged until the rows are built.
PxList ServiceHost::LadderTable(const LadderRequest& query) {
  const std::vector<LadderRow> all = store_.LadderRows(query.name, query.word1, query.word2);
  std::vector<const LadderRow*> chosen;
  if (query.kind == 1 || query.kind == 7) {
    // From the named player on, down the ladder.
    std::size_t from = all.size();
    // An unknown name leaves from at the end, which gives an empty table. A player at index 4 with
    // a count of 3 gives rows 4, 5 and 6.
    for (std::size_t i = 0; i < all.size(); ++i)
      if (all[i].alias == query.names[0]) from = i;
    for (std::size_t i = from; i < all.size() && chosen.size() < std::size_t(query.count); ++i)
      chosen.push_back(&all[i]);
  } else if (query.kind == 3 || query.kind == 5) {
    // Reads a page by position; a start past the end gives no rows.
    for (std::size_t i = static_cast<std::size_t>(query.start);
         i < all.size() && chosen.size() < std::size_t(query.count); ++i)
      chosen.push_back(&all[i]);
  } else {
    // Walking the ladder outside and the names inside keeps ladder order, and the break keeps a
    // name given twice from adding its row twice.
    for (const LadderRow& row : all)
      for (const std::string& name : query.names)
        if (row.alias == name) {
          chosen.push_back(&row);
          break;
        }
  }
  PxList columns;
  auto column = [&columns](const char* name, const char* type) {
    PxList c;
    c.AddString(name);
    c.AddString(type);
    columns.AddList(c);
  };
  column("ALIAS", "string");
  column("RATING", "int");
  for (const char* name : kLadderCountColumns)
    column(name, "int");
  PxList rows;
  for (const LadderRow* row : chosen) {
    PxList r;
    r.AddStdString(row->alias);
    // Numbers go out as text even in columns whose type is "int".
    r.AddStdString(std::to_string(row->rating));
    for (std::int32_t count : row->counts)
      r.AddStdString(std::to_string(count));
    rows.AddList(r);
  }
  PxList table;
  table.AddInt(query.id);
  table.AddInt(query.word2);
  table.AddList(columns);
  table.AddList(rows);
  PxList answer;
  answer.AddInt(1);
  answer.AddList(table);
  return answer;
}

// A player's statistics block (the game's item, words 0 and 0): a 16-byte
// game in progress, the 164-byte player record whose first 70 bytes are five
// ladder rows of seven 16-bit values led by the rating, and a writer id. The
// ratings are this host's to compute, so the stored ones are always the
// ladder's (0 where the player has no row yet); the counts stay the player's.
void ServiceHost::KeepHostRatings(const std::string& user, DataRequest& request) {
  constexpr std::size_t kBlockSize = 184;
  constexpr std::size_t kRowsOffset = 16;
  constexpr std::size_t kRowSize = 14;
  constexpr int kLadders = 5;
  // Other items and sizes pass through unchanged.
  if (request.word1 != 0 || request.word2 != 0 || request.bytes.size() != kBlockSize) return;
  for (int row = 0; row < kLadders; ++row) {
    // Ladders are numbered from 1, so row 0 asks for ladder 1. The clamp makes the value fit the
    // 16 bits of its field.
    const std::int32_t rating =
        std::clamp(store_.LadderRating(request.item, 0, row + 1, user), 0, 0xFFFF);
    // Only the first two bytes of a row are replaced. Row 2 starts at 16 + 14 * 2 = 44, and a
    // rating of 1500, which is 0x05DC, is written as DC 05.
    std::uint8_t* at =
        request.bytes.data() + kRowsOffset + kRowSize * static_cast<std::size_t>(row);
    at[0] = static_cast<std::uint8_t>(rating);
    at[1] = static_cast<std::uint8_t>(rating >> 8);
  }
}

// Serves one data request by its code. Branches fill result or set error, and the end builds the
// failure and the envelope once for all of them.
void ServiceHost::HandleData(Connection& c, const PxList& body) {
  std::int32_t code = 0;
  std::int32_t sequence = 0;
  const PxList* list = nullptr;
  if (!ReadModuleEnvelope(body, code, sequence, list)) return;
  PxList result;
  DataRequest request;
  std::uint32_t error = 0;
  if (code == 1025) {
    if (!ReadDataRead(*list, request)) {
      error = kHostBadRequest;
    } else {
      // No name means the player's own data. Reading another player's is allowed, unlike writing.
      const std::string owner = request.player.empty() ? c.user : request.player;
      bool found =
          store_.ReadData(owner, request.item, request.word1, request.word2, request.bytes);
      // A seeded player's statistics block reads raised, stored or not.
      const auto seed = options_.seededPlayers.find(owner);
      if (seed != options_.seededPlayers.end() && request.word1 == 0 && request.word2 == 0) {
        // A failed read must leave no bytes behind, as an empty block tells the seeding to make a
        // fresh one.
        if (!found) request.bytes.clear();
        // Seeding comes first in the test so that it runs even when data was found. If it fails
        // the stored bytes are unchanged and still served.
        found = SeedStatisticsBlock(seed->second, request.bytes) || found;
      }
      if (!found) {
        error = kHostNoSuchData;
      } else {
        PxList data;
        data.AddBinary(request.bytes.data(), request.bytes.size());
        data.AddInt(static_cast<std::int32_t>(request.bytes.size()));
        result.AddInt(kPxSuccess);
        result.AddList(data);
      }
    }
  } else if (code == 1281) {
    LadderRequest query;
    if (!ReadLadderQuery(*list, query)) {
      error = kHostBadRequest;
    } else {
      result.AddInt(kPxSuccess);
      result.AddList(LadderTable(query));
    }
  } else if (code == kHostClanLogin) {
    // The player's clan (id 0 when none): [id, manager 0/1, 0, approved
    // members, approved 0/1, 0, name, tag, founded in seconds].
    std::string player;
    // A player can ask only about the own membership; another name counts as a bad request.
    if (!ReadClanLogin(*list, player) || player != c.user) {
      error = kHostBadRequest;
    } else {
      ClanMembership clan;
      const bool member = store_.ClanOf(player, clan);
      PxList record;
      record.AddInt(member ? static_cast<std::int32_t>(clan.clan) : 0);
      record.AddInt(member && clan.manager == player ? 1 : 0);
      record.AddInt(0);
      record.AddInt(member ? clan.members : 0);
      record.AddInt(member && clan.approved ? 1 : 0);
      record.AddInt(0);
      record.AddStdString(member ? clan.name : std::string());
      record.AddStdString(member ? clan.tag : std::string());
      record.AddStdString(std::to_string(member ? clan.created : 0));
      PxList records;
      records.AddList(record);
      PxList payload;
      payload.AddInt(0);
      payload.AddList(records);
      result.AddInt(kPxSuccess);
      result.AddList(payload);
    }
  } else if (code == 1537) {
    // The remote-algorithm module is carried (joined, logged in, left), but
    // the host computes nothing: no call's arguments or result are known.
    error = kHostNoSuchAlgorithm;
  } else if (code == 1026) {
    // A player writes under the own name only.
    if (!ReadDataWrite(*list, request) || (request.player != c.user && !request.player.empty())) {
      error = kHostBadRequest;
    } else {
      // Must come before WriteData, or the ratings the client sent would be stored.
      KeepHostRatings(c.user, request);
      if (!store_.WriteData(c.user, request.item, request.word1, request.word2, request.bytes)) {
        error = kHostStoreFailed;
      } else {
        result.AddInt(kPxSuccess);
        result.AddList(PxList());
      }
    }
  } else {
    // An unknown code gets no answer at all.
    return;
  }
  if (error != 0) {
    PxList detail;
    detail.AddInt(static_cast<std::int32_t>(error));
    // Drops anything already put in result, so a failure holds only its error.
    result.Clear();
    result.AddInt(kPxFail);
    result.AddList(detail);
  }
  PxList answer;
  // Code and sequence are returned as received, which ties the answer to its request.
  answer.AddInt(code);
  answer.AddInt(sequence);
  answer.AddList(result);
  Send(c, kPxModuleMessage, answer);
}

// Finds who holds a nickname, by exact spelling. Only welcomed connections count, so two clients
// may ask for the same one at once and the IAM step has to test again.
ServiceHost::Connection* ServiceHost::ChatUser(const std::string& nick) {
  for (auto& entry : connections_) {
    Connection& c = *entry.second;
    if (c.chat && !c.closing && c.welcomed && c.nick == nick) return &c;
  }
  return nullptr;
}

// Frames one line for one client; a line that cannot be framed ends the connection.
void ServiceHost::ChatSend(Connection& c, const std::string& line) {
  std::vector<std::uint8_t> frame;
  if (!c.framer->Frame(line, frame)) {
    c.closing = true;
    return;
  }
  ChatSendFrame(c, frame);
}

void ServiceHost::ChatSendFrame(Connection& c, const std::vector<std::uint8_t>& frame) {
  // A client that does not read lets its buffer grow to the limit and is then closed.
  if (c.out.size() + frame.size() > kHostOutputLimit) {
    c.closing = true;
    return;
  }
  c.out.insert(c.out.end(), frame.begin(), frame.end());
}

// Sends a line to the members of a channel except skip; a null skip leaves nobody out. An unknown
// channel is ignored.
void ServiceHost::ChatToChannel(const std::string& channel, const std::string& line,
                                const Connection* skip) {
  auto it = channels_.find(channel);
  if (it == channels_.end()) return;
  // Every chat stream enciphers alike (one key, no chaining between
  // frames): the line is framed once for all members.
  std::vector<std::uint8_t> frame;
  for (int fd : it->second) {
    auto member = connections_.find(fd);
    if (member == connections_.end() || member->second.get() == skip) continue;
    Connection& to = *member->second;
    // Framed at the first member reached, so a channel with nobody else to tell costs no framing.
    if (frame.empty() && !to.framer->Frame(line, frame)) return;
    ChatSendFrame(to, frame);
  }
}

// Takes the connection out of its channels and tells those who stay. A channel left empty is
// removed, as channels exist only while they have members.
void ServiceHost::ChatLeaveAll(Connection& c, const std::string& why) {
  for (const std::string& channel : c.channels) {
    auto it = channels_.find(channel);
    if (it == channels_.end()) continue;
    it->second.erase(c.fd);
    if (it->second.empty())
      channels_.erase(it);
    else
      ChatToChannel(channel, ":" + c.nick + " " + why, &c);
  }
  // Cleared after the loop, which walks this same set.
  c.channels.clear();
}

// Feeds raw bytes to the framer and handles the complete lines. A stream the framer rejects cannot
// be picked up again, so the connection ends.
void ServiceHost::ReadChat(Connection& c, const std::uint8_t* bytes, std::size_t size) {
  std::vector<std::string> lines;
  if (!c.framer->Append(bytes, size) || !c.framer->TakeLines(lines)) {
    HostLog("a broken chat stream from " + c.peer);
    c.closing = true;
    return;
  }
  for (const std::string& line : lines) {
    HandleChatLine(c, line);
    if (c.closing) return;
  }
}

namespace {

// Letters, digits, '_' and '-' only: a space or colon in a name would change how the lines built
// from it are read. The cast is needed because isalnum is undefined for negative values.
bool GoodChatName(const std::string& text, std::size_t limit) {
  if (text.empty() || text.size() > limit) return false;
  for (char ch : text)
    if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '_' && ch != '-') return false;
  return true;
}

// Needs '#' and at least one more character, 64 in all at most. Control characters, spaces, commas
// and colons are refused because they separate parts of a chat line.
bool GoodChannel(const std::string& text) {
  if (text.size() < 2 || text.size() > 64 || text[0] != '#') return false;
  for (char ch : text)
    if (static_cast<unsigned char>(ch) <= ' ' || ch == ',' || ch == ':') return false;
  return true;
}

}  // namespace

// Runs the chat protocol for one line. PING and QUIT work at any time; until the welcome only
// NICK, USER and IAM count, and after it JOIN, PART and PRIVMSG.
void ServiceHost::HandleChatLine(Connection& c, const std::string& text) {
  HostChatLine line;
  if (!ParseHostChatLine(text, line)) return;
  const std::string& command = line.command;
  // A missing parameter reads as empty text, so the commands need no test of the count.
  const auto param = [&line](std::size_t i) {
    return i < line.params.size() ? line.params[i] : std::string();
  };
  if (command == "PING") {
    ChatSend(c, "PONG :" + param(0));
    return;
  }
  if (command == "QUIT") {
    c.closing = true;
    return;
  }
  if (!c.welcomed) {
    if (command == "NICK") {
      const std::string nick = param(0);
      if (!GoodChatName(nick, 32)) {
        ChatSend(c, ":qvservice 432 * " + (nick.empty() ? std::string("*") : nick.substr(0, 32)) +
                        " :Erroneous nickname");
        return;
      }
      if (ChatUser(nick)) {
        ChatSend(c, ":qvservice 433 * " + nick + " :Nickname is already in use");
        return;
      }
      c.nick = nick;
    } else if (command == "USER") {
      if (!GoodChatName(param(0), 32)) {
        c.closing = true;
        return;
      }
      c.chatUser = param(0);
    } else if (command == "IAM") {
      const std::string expected = HostChatAnswer(c.nick, c.chatUser, c.challenge);
      const std::string given = param(0);
      // The lengths are compared first because CRYPTO_memcmp reads the same number of bytes from
      // both. Its time does not depend on where the texts differ.
      const bool good = c.challenge != 0 && given.size() == expected.size() &&
                        CRYPTO_memcmp(given.data(), expected.data(), given.size()) == 0;
      // Somebody else may have been welcomed under this nickname since NICK was accepted.
      if (!good || ChatUser(c.nick)) {
        ChatSend(c, good ? ":qvservice 433 * " + c.nick + " :Nickname is already in use"
                         : "ERROR :Closing link (bad answer)");
        if (!good) c.closing = true;
        // A challenge serves one failed try. After a nickname clash the client sends NICK again
        // and gets a new one.
        c.challenge = 0;
        return;
      }
      c.welcomed = true;
      ChatSend(c, ":qvservice 001 " + c.nick + " :Welcome, " + c.nick);
      return;
    } else {
      return;
    }
    // NICK and USER may come in either order; the challenge goes out once both are known.
    if (!c.nick.empty() && !c.chatUser.empty()) {
      // Draws again on 0, which stands for no challenge. A challenge still open is kept, so a
      // further NICK or USER repeats the same number.
      while (c.challenge == 0)
        if (RAND_bytes(reinterpret_cast<std::uint8_t*>(&c.challenge), sizeof c.challenge) != 1)
          return;
      ChatSend(c, "AUTH " + std::to_string(c.challenge));
    }
    return;
  }
  if (command == "JOIN") {
    const std::string channel = param(0);
    if (!GoodChannel(channel)) {
      ChatSend(c, ":qvservice 403 " + c.nick + " " + channel.substr(0, 64) + " :No such channel");
      return;
    }
    // Joining a channel twice does nothing.
    if (!c.channels.insert(channel).second) return;
    channels_[channel].insert(c.fd);
    // The fd was added just before, so the joining client hears its own JOIN as well.
    ChatToChannel(channel, ":" + c.nick + " JOIN " + channel, nullptr);
    std::string names;
    for (int fd : channels_[channel]) {
      auto member = connections_.find(fd);
      if (member == connections_.end()) continue;
      // Long member lists are split over several 353 lines: 390 characters collected and a
      // nickname of 12 would make 402, so the 390 go out first.
      if (!names.empty() && names.size() + member->second->nick.size() > 400) {
        ChatSend(c, ":qvservice 353 " + c.nick + " = " + channel + " :" + names);
        names.clear();
      }
      names += (names.empty() ? "" : " ") + member->second->nick;
    }
    ChatSend(c, ":qvservice 353 " + c.nick + " = " + channel + " :" + names);
    ChatSend(c, ":qvservice 366 " + c.nick + " " + channel + " :End of names");
  } else if (command == "PART") {
    const std::string channel = param(0);
    if (c.channels.erase(channel) == 0) return;
    // Sent before the fd is removed, so the leaving client also hears its PART.
    ChatToChannel(channel, ":" + c.nick + " PART " + channel, nullptr);
    auto it = channels_.find(channel);
    if (it != channels_.end()) {
      it->second.erase(c.fd);
      if (it->second.empty()) channels_.erase(it);
    }
  } else if (command == "PRIVMSG") {
    const std::string target = param(0);
    const std::string relayed = ":" + c.nick + " PRIVMSG " + target + " :" + param(1);
    // The limit applies to the line as relayed, with the sender and target in front, not to the
    // text the client sent.
    if (relayed.size() > kHostChatLineLimit) return;
    if (!target.empty() && target[0] == '#') {
      // Only members may speak in a channel, and the sender does not get the line back. A line
      // from a non-member is dropped without an answer.
      if (c.channels.count(target)) ChatToChannel(target, relayed, &c);
    } else if (Connection* to = ChatUser(target)) {
      ChatSend(*to, relayed);
    } else {
      ChatSend(c, ":qvservice 401 " + c.nick + " " + target.substr(0, 32) + " :No such nick");
    }
  }
}

}  // namespace qv
