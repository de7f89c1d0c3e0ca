// qvservice under 200 clients, all in this one process: while they log in
// and join, the host's loop runs between the clients' turns on one thread;
// for the chat lines it runs on a thread of its own, as ngircd runs in a
// process of its own, and nothing is shared between the two sides then but
// the sockets. Each client has its own
// message connection and chat stream (the facade's client object is one per
// process, so the bench drives the library's classes directly). All log in
// through the key exchange, log in to the lobby, join one lobby group over a
// lobby link of their own and its chat channel, and send 50 lines each;
// every line carries its send time, so each delivery gives a fan-out time.
// Then Debian's ngircd, when installed, carries the same fan-out in plain
// lines from 200 plain clients.
//
//   service_host [--clients N] [--lines N]
//
// The host's memory is what it holds on the heap (C++ allocations and
// OpenSSL's, counted while its loop runs, and SQLite's own count); the
// kernel's socket buffers are not in it.
#include <arpa/inet.h>
#include <fcntl.h>
#include <malloc.h>
#include <netinet/in.h>
#include <openssl/crypto.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "online/service/px_body_crypto.h"
#include "online/service/px_chat_client.h"
#include "online/service/px_frame.h"
#include "online/service/px_lobby_links.h"
#include "online/service/px_lobby_module.h"
#include "online/service/px_message.h"
#include "online/service/px_message_connection.h"
#include "qvservice/service_host.h"
#include "qvservice/service_store.h"

namespace {

// ------------------------------------------------------ memory accounting

// Set on the thread (or during the turn) that runs the host's loop.
thread_local bool countingHost = false;
// Signed, because a block taken while the flag was off and released while it is on subtracts
// without ever having been added.
std::atomic<long long> hostBytes{0};

// Adds or takes off one block, but only on a thread whose flag is set. The block must still be
// live, so each release counts before it frees.
void Count(void* p, bool add) {
  if (!countingHost || !p) return;
  // A release knows only the pointer, so both sides ask the allocator for the block's real size
  // and cancel out. The figure is therefore somewhat above the bytes requested.
  const auto n = static_cast<long long>(malloc_usable_size(p));
  hostBytes += add ? n : -n;
}

// Returns null when memory runs out, as OpenSSL's C code expects, where Take throws.
void* CryptoMalloc(std::size_t n, const char*, int) {
  void* p = std::malloc(n);
  Count(p, true);
  return p;
}
void* CryptoRealloc(void* p, std::size_t n, const char*, int) {
  // The old size has to be read now: after a successful realloc the old block may be gone.
  Count(p, false);
  void* q = std::realloc(p, n);
  // A failed realloc leaves the old block alive, so its size is added back; with a size of 0 the
  // null result means it was freed, and nothing is added.
  Count(q ? q : (n == 0 ? nullptr : p), true);
  return q;
}
void CryptoFree(void* p, const char*, int) {
  Count(p, false);
  std::free(p);
}

void Release(void* p) {
  Count(p, false);
  std::free(p);
}

// The common body of both forms of new. A size of 0 becomes 1, since malloc(0) may return null and
// that would be taken for running out of memory.
void* Take(std::size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  Count(p, true);
  return p;
}

}  // namespace

// These replacements serve the whole program, clients included; the thread's flag alone decides
// what is counted as the host's.
void* operator new(std::size_t n) {
  return Take(n);
}
void* operator new[](std::size_t n) {
  return Take(n);
}
void operator delete(void* p) noexcept {
  Release(p);
}
void operator delete[](void* p) noexcept {
  Release(p);
}
// The size passed in is not needed, because Count asks the allocator for it.
void operator delete(void* p, std::size_t) noexcept {
  Release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  Release(p);
}

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

const char kGameKey[] = "0123456789abcdef0123456789abcdef";
const char kPassword[] = "bench-pw-1";
// The one group and server used both for the lobby join and for the chat channel, so that every
// line goes to all the clients.
constexpr int kGroup = 1;
constexpr int kServer = 1;

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Stamps lines on sending and is read again on delivery. Both ends are in this process, so the
// steady clock's values can be subtracted across threads.
long long NowMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch())
      .count();
}

// Each client thread fills one of its own, and RunRounds merges them after the join, so no lock is
// needed.
struct Stats {
  std::vector<long long> fanOut;  // microseconds
  long long delivered = 0;
  double firstSend = 0;
  double lastDelivery = 0;
};

// The chat callbacks carry no user value: the bench notes which client it
// is pumping.
thread_local Stats* chatStats = nullptr;
// Thread-local, since several client threads pump at once. ChatTurn sets all four pointers just
// before Pump, and the callbacks have to run on that same thread.
thread_local int* chatCounter = nullptr;
thread_local bool* chatWelcome = nullptr;
thread_local int* chatNames = nullptr;

// The clients' side is spread over this many threads while lines flow, so
// that deciphering 2 million lines on one thread does not set the pace.
constexpr int kClientThreads = 4;

// Each thread sends its share of clients' lines round by round and reads
// what arrives, until every line is in or nothing came for 5 seconds.
// Returns the seconds from the first send to the last delivery.
template <typename SendLine, typename Pump>
double RunRounds(int clients, int lines, Stats& total, SendLine sendLine, Pump pump) {
  // A client is sent the lines of all the others but not its own: with 200 clients and 50 lines,
  // 199 * 50 = 9950.
  const long long perClient = static_cast<long long>(clients - 1) * lines;
  std::vector<Stats> stats(kClientThreads);
  std::vector<Clock::time_point> lastSeen(kClientThreads);
  const auto start = Clock::now();
  std::vector<std::thread> threads;
  // Thread t owns clients t, t + 4, t + 8 and so on, so no client is touched by two threads. With
  // 200 clients each thread has 50 and waits for 50 * 9950 = 497500 lines.
  for (int t = 0; t < kClientThreads; ++t)
    threads.emplace_back([&, t] {
      long long mine = 0;
      for (int i = t; i < clients; i += kClientThreads)
        mine += perClient;
      // Reading between the rounds keeps the incoming lines from piling up in the sockets while
      // the thread is still sending.
      for (int round = 0; round < lines; ++round) {
        for (int i = t; i < clients; i += kClientThreads)
          sendLine(i, round);
        for (int i = t; i < clients; i += kClientThreads)
          pump(i, stats[static_cast<std::size_t>(t)]);
      }
      auto last = Clock::now();
      // Starting at -1 makes the first pass count as progress even when nothing has been
      // delivered.
      long long seen = -1;
      Stats& own = stats[static_cast<std::size_t>(t)];
      // The 5 seconds run from the last progress, not from the start, so a slow run goes on for as
      // long as lines arrive.
      while (own.delivered < mine && Clock::now() - last < std::chrono::seconds(5)) {
        for (int i = t; i < clients; i += kClientThreads)
          pump(i, own);
        if (own.delivered != seen) {
          seen = own.delivered;
          last = Clock::now();
        }
      }
      // The time of the last progress is kept, not the time of giving up, so waiting in vain for
      // lost lines does not lengthen the measured run.
      lastSeen[static_cast<std::size_t>(t)] = last;
    });
  for (auto& thread : threads)
    thread.join();
  // The slowest thread sets the end; beginning at start keeps the result from going negative.
  Clock::time_point end = start;
  for (int t = 0; t < kClientThreads; ++t) {
    total.delivered += stats[static_cast<std::size_t>(t)].delivered;
    total.fanOut.insert(total.fanOut.end(), stats[static_cast<std::size_t>(t)].fanOut.begin(),
                        stats[static_cast<std::size_t>(t)].fanOut.end());
    end = std::max(end, lastSeen[static_cast<std::size_t>(t)]);
  }
  return Seconds(end - start);
}

// Reads back the sender, sequence and send time that main's send step wrote into the text. A line
// of another form is left out of the counts and of the fan-out times.
void OnGroupLine(const char*, const char*, int, int, const char* text, int, int, int, int,
                 const char*) {
  long long sent = 0;
  int sender = 0;
  int sequence = 0;
  if (std::sscanf(text, "%d %d %lld", &sender, &sequence, &sent) != 3) return;
  ++*chatCounter;
  ++chatStats->delivered;
  chatStats->fanOut.push_back(NowMicros() - sent);
}
void OnConnected() {
  *chatWelcome = true;
}
void OnMembers(int, int, const char* const*, int count) {
  *chatNames += count;
}

// How far a client is into the lobby: asked the router, opened its lobby
// link, logged in there, asked to join the group, in the group; -1 refused.
enum LobbyStage { kAskedLobby = 1, kLinkOpened, kLinkLogin, kJoinAsked, kInGroup };

// One simulated player. The router link comes first, the lobby link only after the router's
// consent, the chat stream last; all three stay open until the lines have been delivered. A login
// of 0 means that no answer has come yet.
struct Client {
  std::unique_ptr<qv::PxMessageConnection> router;
  std::unique_ptr<qv::PxMessageConnection> lobby;
  int lobbyStage = 0;
  std::unique_ptr<qv::PxChatClient> chat;
  bool exchangeSent = false;
  bool loginSent = false;
  int login = 0;  // 1 logged in, -1 refused
  bool welcomed = false;
  int names = 0;
  int received = 0;
};

// Serves as account name, chat name and ngircd nick: 7 gives "b007". Up to 1000 clients it has
// four characters, well within the nick length of 9 set for ngircd.
std::string Name(int i) {
  char text[16];
  std::snprintf(text, sizeof text, "b%03d", i);
  return text;
}

// One turn of the host's loop; it waits up to a millisecond when idle, so
// that the loop leaves the cores to the password checks.
void HostTurn(qv::ServiceHost& host) {
  // The flag is up only during the step, because the clients' own allocations happen on this same
  // thread.
  countingHost = true;
  host.Step(1);
  countingHost = false;
}

// Sends the connection's public key as [1, [1, size, key bytes]]. It must go out on each new link
// before anything else, since the log-ins wait for IsSecure.
void SendExchange(qv::PxMessageConnection& connection) {
  qv::PxRsaPublicKey record;
  connection.Crypto().CopyPublicKey(record);
  qv::PxList inner;
  inner.AddInt(1);
  inner.AddInt(qv::kPxPublicKeySize);
  inner.AddBinary(reinterpret_cast<const std::uint8_t*>(&record), sizeof record);
  qv::PxList body;
  body.AddInt(1);
  body.AddList(inner);
  connection.Send(qv::kPxKeyExchange, 8, 2, body);
}

// Every lobby request has the form [kind, [fields]]; LobbyAnswer finds the matching answer by that
// kind.
qv::PxList LobbyRequest(std::int32_t kind, const qv::PxList& fields) {
  qv::PxList body;
  body.AddInt(kind);
  body.AddList(fields);
  return body;
}

// A lobby answer: its status (38 or 39) when it answers the kind, else 0.
int LobbyAnswer(const qv::PxWireMessage& message, std::int32_t kind) {
  // A relay message is not a list message, so it has to be sorted out before the cast below.
  if (message.Kind() == qv::kPxRelayKind) return 0;
  const auto& list = static_cast<const qv::PxListMessage&>(message);
  std::int32_t status = 0;
  std::int32_t answered = 0;
  // A wrapped answer carries the status as the first value of its body and the answered kind
  // inside; both must fit, or the message counts as no answer.
  if (list.Id() == qv::kPxLobbyMessage)
    return qv::PxWrappedKind(list.Body(), answered) && answered == kind &&
                   list.Body().GetInt(0, status) &&
                   (status == qv::kPxSuccess || status == qv::kPxFail)
               ? status
               : 0;
  // The lobby server's log-in is answered as 38/39 [210, [...]].
  if ((list.Id() == qv::kPxSuccess || list.Id() == qv::kPxFail) &&
      list.Body().GetInt(0, answered) && answered == kind)
    return list.Id();
  return 0;
}

// One step of a client's way into the lobby group.
void LobbyTurn(Client& c, const std::string& name, std::uint16_t routerPort) {
  // The stage moves on as soon as a request is sent, here and below, so that a later turn does not
  // send it again.
  if (c.lobbyStage == 0) {
    qv::PxList games;
    games.AddString("chess");
    c.router->Send(qv::kPxLobbyMessage, 8, 2, LobbyRequest(qv::kPxLobbyKindLogin, games));
    c.lobbyStage = kAskedLobby;
  }
  if (!c.router->Poll()) {
    c.lobbyStage = -1;
    return;
  }
  while (auto message = c.router->NextMessage()) {
    // The queue is emptied even when the answer is no longer awaited, and a second success cannot
    // open a second link.
    if (c.lobbyStage != kAskedLobby) continue;
    const int status = LobbyAnswer(*message, qv::kPxLobbyKindLogin);
    if (status == qv::kPxFail) c.lobbyStage = -1;
    if (status != qv::kPxSuccess) continue;
    c.lobby = std::make_unique<qv::PxMessageConnection>(qv::kPxWithStream, 0, 8, 2, 120, 0, 0);
    // The lobby link goes to the same port as the router link, but is a connection of its own with
    // its own key exchange.
    if (!c.lobby->Connect("127.0.0.1", routerPort, 0)) {
      c.lobbyStage = -1;
      return;
    }
    SendExchange(*c.lobby);
    c.lobbyStage = kLinkOpened;
  }
  // Until the router has agreed there is no lobby link to serve.
  if (!c.lobby) return;
  if (!c.lobby->Poll()) {
    c.lobbyStage = -1;
    return;
  }
  while (auto message = c.lobby->NextMessage()) {
    // Reset for every message, so that a failure seen once is not applied to the next. The stage
    // decides which kind of answer counts; others are passed over.
    int status = 0;
    if (c.lobbyStage == kLinkLogin) {
      status = LobbyAnswer(*message, qv::kPxLobbyServerLogin);
      if (status == qv::kPxSuccess) {
        qv::PxList join;
        join.AddInt(kGroup);
        join.AddString("");
        join.AddInt(0);
        c.lobby->Send(qv::kPxLobbyMessage, 8, 2, LobbyRequest(qv::kPxLobbyKindJoinGroup, join));
        c.lobbyStage = kJoinAsked;
      }
    } else if (c.lobbyStage == kJoinAsked) {
      status = LobbyAnswer(*message, qv::kPxLobbyKindJoinGroup);
      if (status == qv::kPxSuccess) c.lobbyStage = kInGroup;
    }
    // A refusal at either step ends this client's way in; main then skips it and counts it as
    // refused.
    if (status == qv::kPxFail) c.lobbyStage = -1;
  }
  // The log-in waits until the key exchange has made the link secure. The stage check makes sure
  // that it is sent only once.
  if (c.lobbyStage == kLinkOpened && c.lobby->IsSecure()) {
    qv::PxList login;
    login.AddStdString(name);
    login.AddInt(0);
    login.AddString("");
    login.AddString("");
    login.AddInt(0);
    c.lobby->Send(qv::kPxLobbyServerLogin, 8, 2, login);
    c.lobbyStage = kLinkLogin;
  }
  c.lobby->Poll();
}

// Builds the log-in with the crypto of the router connection, so the key exchange must be
// complete: RouterTurn calls it only when IsSecure holds.
void SendLogin(Client& c, const std::string& name) {
  qv::PxList body;
  body.AddStdString(name);
  body.AddStdString(kPassword);
  body.AddStdString(kGameKey);
  const std::uint8_t flag = 0;
  body.AddBinary(&flag, 1);
  qv::PxSecureListMessage message(&c.router->Crypto(), qv::kPxLogin, 0, 8, 2, &body);
  c.router->Queue(message);
  c.loginSent = true;
}

// One step of the log-in at the router. main calls it only while login is 0, and it ends by
// setting 1 or -1.
void RouterTurn(Client& c, const std::string& name) {
  if (!c.router->Poll()) {
    // A link lost before the answer counts as a refusal, so that main's loop does not wait for it
    // until the deadline.
    if (c.login == 0) c.login = -1;
    return;
  }
  while (auto message = c.router->NextMessage()) {
    if (message->Kind() == qv::kPxRelayKind) continue;
    auto& list = static_cast<qv::PxListMessage&>(*message);
    std::uint8_t answered = 0;
    // The router names the answered request in a single binary byte, unlike the lobby's integer;
    // answers to other requests leave login as it is.
    if ((list.Id() == qv::kPxSuccess || list.Id() == qv::kPxFail) &&
        list.Body().GetBinaryExact(0, &answered, 1) && answered == qv::kPxLogin)
      c.login = list.Id() == qv::kPxSuccess ? 1 : -1;
  }
  if (c.router->IsSecure() && !c.loginSent) SendLogin(c, name);
  c.router->Poll();
}

// Points the callbacks at this client and at the caller's statistics before pumping. Pump must not
// be called without this, as the callbacks write through these pointers.
void ChatTurn(Client& c, Stats& stats) {
  chatStats = &stats;
  chatCounter = &c.received;
  chatWelcome = &c.welcomed;
  chatNames = &c.names;
  c.chat->Pump();
}

// Takes the value at index p * size, held to the last one: for 5 values and p = 0.5 that is index
// 2, the middle. The vector is reordered, not fully sorted, and an empty one gives 0.
long long Percentile(std::vector<long long>& values, double p) {
  if (values.empty()) return 0;
  const std::size_t k = std::min(values.size() - 1, static_cast<std::size_t>(p * values.size()));
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(k), values.end());
  return values[k];
}

// ------------------------------------------------------------- ngircd side

struct PlainClient {
  int fd = -1;
  // Bytes received but not yet cut into lines; it may end in the middle of a line.
  std::string in;
  bool welcomed = false;
  bool joined = false;
  int received = 0;
};

// send may take only a part of the text, so the loop goes on from the first unsent byte. False
// means that the connection failed.
bool SendAll(int fd, const std::string& text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const ssize_t n = send(fd, text.data() + at, text.size() - at, MSG_NOSIGNAL);
    if (n < 0) {
      // A full buffer or an interrupted call is no failure: wait up to 100 ms for room, then offer
      // the same bytes again.
      if (errno == EAGAIN || errno == EINTR) {
        pollfd p{fd, POLLOUT, 0};
        poll(&p, 1, 100);
        continue;
      }
      return false;
    }
    at += static_cast<std::size_t>(n);
  }
  return true;
}

// Reads what has arrived, then handles each complete line: answers pings, notes the welcome and
// the join, and counts the delivered chat lines.
void PlainTurn(PlainClient& c, Stats& stats) {
  char buffer[65536];
  for (;;) {
    // The socket itself is blocking; without this flag one quiet client would hold up all the
    // others of its thread.
    const ssize_t n = recv(c.fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n <= 0) break;
    c.in.append(buffer, static_cast<std::size_t>(n));
  }
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = c.in.find("\r\n", start);
    // An unfinished line stays in the buffer, and the next turn appends the rest to it.
    if (end == std::string::npos) break;
    const std::string line = c.in.substr(start, end - start);
    start = end + 2;
    if (line.rfind("PING ", 0) == 0) {
      // A server drops clients that leave its pings unanswered, so the text after "PING " is sent
      // back.
      SendAll(c.fd, "PONG " + line.substr(5) + "\r\n");
      continue;
    }
    const std::size_t space = line.find(' ');
    // The command is the second word, after the server's prefix. In ":s 366 b007" the spaces are
    // at 2 and 6, so 6 - 2 - 1 = 3 characters from index 3 give "366".
    const std::string command = space == std::string::npos
                                    ? std::string()
                                    : line.substr(space + 1, line.find(' ', space + 1) - space - 1);
    // In IRC 001 is the welcome after registration, and 366 ends the list of names that follows a
    // join.
    if (command == "001") c.welcomed = true;
    if (command == "366") c.joined = true;
    if (command == "PRIVMSG") {
      // The message text begins after the first " :"; the colon that opens the prefix has no space
      // before it and is not found.
      const std::size_t colon = line.find(" :");
      long long sent = 0;
      int sender = 0;
      int sequence = 0;
      if (colon != std::string::npos &&
          std::sscanf(line.c_str() + colon + 2, "%d %d %lld", &sender, &sequence, &sent) == 3) {
        ++c.received;
        ++stats.delivered;
        stats.fanOut.push_back(NowMicros() - sent);
      }
    }
  }
  // All handled lines are removed in one go, which spares moving the rest of the buffer once per
  // line.
  c.in.erase(0, start);
}

// Returns a connected, blocking socket that the caller must close, or -1.
int ConnectLoopback(std::uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// The zeroed address asks for port 0, for which the kernel picks a free port; getsockname then
// tells which. The socket is closed so that ngircd can bind the port itself.
std::uint16_t FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof a;
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
  close(fd);
  return ntohs(a.sin_port);
}

// Turns the microseconds into milliseconds and counts as lost whatever was expected but not
// delivered. The statistics are not const because Percentile reorders them.
void Report(const char* who, Stats& stats, long long expected, double elapsed) {
  const double rate = elapsed > 0 ? stats.delivered / elapsed : 0;
  std::printf(
      "%s: %lld of %lld lines delivered (%lld lost) in %.2f s, %.0f lines/s; fan-out "
      "median %.2f ms, 99th %.2f ms\n",
      who, stats.delivered, expected, expected - stats.delivered, elapsed, rate,
      Percentile(stats.fanOut, 0.5) / 1000.0, Percentile(stats.fanOut, 0.99) / 1000.0);
}

// Returns the lines per second, or 0 when there is nothing to compare with: ngircd is missing or a
// client could not connect.
double RunNgircd(int clients, int lines, const fs::path& folder) {
  const char* program = "/usr/sbin/ngircd";
  if (access(program, X_OK) != 0) {
    std::printf("ngircd: not installed, no comparison\n");
    return 0;
  }
  const std::uint16_t port = FreePort();
  const fs::path conf = folder / "ngircd.conf";
  {
    // The block closes the file, and so writes it out, before ngircd is started on it.
    std::ofstream f(conf);
    // The zero limits lift ngircd's caps on connections, on connections per address and on joins,
    // as well as its penalty delays; all the clients come from one address and send without pause.
    f << "[Global]\nName = bench.example\nInfo = bench\nListen = 127.0.0.1\nPorts = " << port
      << "\nPidFile = " << (folder / "ngircd.pid").string()
      << "\nMotdPhrase = bench\nServerUID = 65534\nServerGID = 65534\n"
      << "[Limits]\nMaxConnections = 0\nMaxConnectionsIP = 0\nMaxJoins = 0\n"
      << "MaxPenaltyTime = 0\nPingTimeout = 600\nPongTimeout = 600\nMaxNickLength = 9\n"
      << "[Options]\nDNS = no\nIdent = no\nPAM = no\n";
  }
  const pid_t pid = fork();
  if (pid == 0) {
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, 1);
    dup2(quiet, 2);
    // With -n ngircd stays in the foreground, so pid remains the server's own process and the
    // later kill and waitpid reach it.
    execl(program, program, "-n", "-f", conf.c_str(), static_cast<char*>(nullptr));
    // Reached only when execl fails. _exit skips the cleanup and the buffered output that the
    // child has inherited from the parent.
    _exit(127);
  }
  std::vector<PlainClient> all(static_cast<std::size_t>(clients));
  // Waits for the server to listen: up to 200 tries 20 ms apart, about 4 seconds. The connection
  // made here is only a probe.
  for (int tries = 0; tries < 200; ++tries) {
    const int fd = ConnectLoopback(port);
    if (fd >= 0) {
      close(fd);
      break;
    }
    usleep(20000);
  }
  Stats stats;
  for (int i = 0; i < clients; ++i) {
    PlainClient& c = all[static_cast<std::size_t>(i)];
    c.fd = ConnectLoopback(port);
    if (c.fd < 0) {
      std::printf("ngircd: connect failed\n");
      // The server is stopped and reaped on this way out too, so that no process is left behind.
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
      return 0;
    }
    SendAll(c.fd, "NICK " + Name(i) + "\r\nUSER " + Name(i) + " 0 * :bench\r\n");
  }
  const std::string channel = "#bench";
  auto pumpAll = [&] {
    for (auto& c : all)
      PlainTurn(c, stats);
  };
  // One deadline covers both the registration and the join below.
  const auto setupEnd = Clock::now() + std::chrono::seconds(30);
  while (Clock::now() < setupEnd) {
    pumpAll();
    bool ready = true;
    for (auto& c : all) {
      if (c.welcomed && !c.joined && c.in.empty()) {
      }
      ready = ready && c.welcomed;
    }
    if (ready) break;
    usleep(1000);
  }
  // The joins wait for the welcomes, because an IRC server takes a JOIN only from a registered
  // client.
  for (auto& c : all)
    SendAll(c.fd, "JOIN " + channel + "\r\n");
  while (Clock::now() < setupEnd) {
    pumpAll();
    if (std::all_of(all.begin(), all.end(), [](const PlainClient& c) { return c.joined; })) break;
    usleep(1000);
  }
  // Each line goes to everyone but its sender: 200 * 199 * 50 = 1990000. The cast comes first so
  // that the product is formed in 64 bits.
  const long long expected = static_cast<long long>(clients) * (clients - 1) * lines;
  Stats total;
  const double elapsed = RunRounds(
      clients, lines, total,
      [&](int i, int round) {
        // The text after the colon has the same three numbers as qvservice's lines; PlainTurn
        // reads them back.
        char text[96];
        std::snprintf(text, sizeof text, "PRIVMSG %s :%d %d %lld\r\n", channel.c_str(), i, round,
                      NowMicros());
        SendAll(all[static_cast<std::size_t>(i)].fd, text);
      },
      [&](int i, Stats& own) { PlainTurn(all[static_cast<std::size_t>(i)], own); });
  stats = std::move(total);
  Report("ngircd", stats, expected, elapsed);
  for (auto& c : all)
    close(c.fd);
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  // Only delivered lines count towards the rate, so losses lower it.
  return elapsed > 0 ? stats.delivered / elapsed : 0;
}

}  // namespace

int main(int argc, char** argv) {
  int clients = 200;
  int lines = 50;
  // Options are read as pairs of name and value; an unknown name is skipped with its value, and a
  // lone last argument is ignored.
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--clients") == 0) clients = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--lines") == 0) lines = std::atoi(argv[i + 1]);
  }
  // Writing to a connection that the other side has closed would otherwise end the whole process.
  signal(SIGPIPE, SIG_IGN);
  // OpenSSL accepts its own memory functions only before its first allocation, so this has to
  // precede the key pair and everything else that uses the library.
  CRYPTO_set_mem_functions(CryptoMalloc, CryptoRealloc, CryptoFree);
  const fs::path folder =
      fs::temp_directory_path() / ("qv-service-bench-" + std::to_string(getpid()));
  // A folder left by an earlier process with the same number would bring its old accounts along.
  fs::remove_all(folder);
  fs::create_directories(folder);

  // The process's key pair, made once.
  const auto keyStart = Clock::now();
  // Timed apart so that making the keys does not weigh on the log-in time. The counting flag is
  // off here, so this memory is not put down to the host.
  auto keeper = std::make_unique<qv::PxBodyCrypto>(1);
  const double keySeconds = Seconds(Clock::now() - keyStart);
  if (!keeper->Ready()) {
    std::printf("no key pair\n");
    return 1;
  }
  std::printf("key generation: %.3f s\n", keySeconds);

  {
    // The store is closed again at the end of the block, before the host opens the same folder.
    qv::ServiceStore store;
    std::string error;
    if (!store.Open(folder.string(), error)) {
      std::printf("store: %s\n", error.c_str());
      return 1;
    }
    qv::AccountFields fields = {"", "Bench", "bench@example.org", "", ""};
    for (int i = 0; i < clients; ++i) {
      bool taken = false;
      store.CreateAccount(Name(i), kPassword, fields, taken);
    }
  }

  qv::HostOptions options;
  options.dataFolder = folder.string();
  // Port 0 leaves the choice to the system; the clients ask RouterPort for the real one.
  options.routerPort = 0;
  // What the host takes while it is built and started makes up the idle figure.
  countingHost = true;
  // SQLite's own count is for the whole process, so only the growth from this point is put down to
  // the host.
  const long long sqliteBefore = sqlite3_memory_used();
  auto host = std::make_unique<qv::ServiceHost>(options);
  std::string error;
  const bool started = host->Start(error);
  countingHost = false;
  if (!started) {
    std::printf("host: %s\n", error.c_str());
    return 1;
  }
  const long long idleBytes = hostBytes + sqlite3_memory_used() - sqliteBefore;

  std::vector<Client> all(static_cast<std::size_t>(clients));
  const auto loginStart = Clock::now();
  // The host gets a turn after each connect, so that new connections are accepted as they come and
  // do not queue up.
  for (int i = 0; i < clients; ++i) {
    Client& c = all[static_cast<std::size_t>(i)];
    c.router = std::make_unique<qv::PxMessageConnection>(qv::kPxWithStream, 0, 8, 2, 120, 0, 0);
    // A failed connect is marked as refused at once; the log-in loop then leaves this client alone
    // and can still finish early.
    if (!c.router->Connect("127.0.0.1", host->RouterPort(), 0)) c.login = -1;
    if (c.login == 0) {
      SendExchange(*c.router);
      c.exchangeSent = true;
    }
    c.router->Poll();
    HostTurn(*host);
  }
  const auto loginEnd = Clock::now() + std::chrono::seconds(60);
  int loggedIn = 0;
  int refused = 0;
  double secureSeconds = 0;
  while (Clock::now() < loginEnd) {
    // Zero means not noted yet, so the time is taken once, on the first pass that finds every
    // client secure or already settled.
    if (secureSeconds == 0 && std::all_of(all.begin(), all.end(), [](const Client& c) {
          return c.router->IsSecure() || c.login != 0;
        }))
      secureSeconds = Seconds(Clock::now() - loginStart);
    // Both counts are made anew on every pass, since the state itself is kept in the clients.
    loggedIn = 0;
    refused = 0;
    for (int i = 0; i < clients; ++i) {
      Client& c = all[static_cast<std::size_t>(i)];
      if (c.login == 0) RouterTurn(c, Name(i));
      loggedIn += c.login == 1;
      refused += c.login == -1;
    }
    HostTurn(*host);
    // Ends as soon as everyone has an answer of either kind; otherwise the 60 seconds end it.
    if (loggedIn + refused == clients) break;
  }
  const double loginSeconds = Seconds(Clock::now() - loginStart);
  std::printf(
      "log-in: %d of %d logged in through the key exchange in %.2f s (%d refused); "
      "all connections secure after %.2f s\n",
      loggedIn, clients, loginSeconds, refused, secureSeconds);

  // The lobby: each client asks the router, logs in to the lobby server over
  // a link of its own and joins the one group.
  const auto lobbyStart = Clock::now();
  const auto lobbyEnd = lobbyStart + std::chrono::seconds(60);
  int inGroup = 0;
  int lobbyRefused = 0;
  while (Clock::now() < lobbyEnd) {
    inGroup = 0;
    lobbyRefused = 0;
    for (int i = 0; i < clients; ++i) {
      Client& c = all[static_cast<std::size_t>(i)];
      // The host takes its turn after each client's, as while they log in:
      // a lobby link's connect waits on the host's accepting.
      if (c.login == 1 && c.lobbyStage >= 0) {
        LobbyTurn(c, Name(i), host->RouterPort());
        HostTurn(*host);
      }
      inGroup += c.lobbyStage == kInGroup;
      // Clients that never logged in count as refused here, so that the sum can reach the number
      // of clients: 198 in the group and 2 without a log-in end the loop.
      lobbyRefused += c.lobbyStage < 0 || c.login != 1;
    }
    HostTurn(*host);
    if (inGroup + lobbyRefused == clients) break;
  }
  std::printf("lobby: %d of %d joined the group over their lobby links in %.2f s (%d refused)\n",
              inGroup, clients, Seconds(Clock::now() - lobbyStart), lobbyRefused);

  // The chat streams: log in, join the one channel.
  Stats stats;
  for (int i = 0; i < clients; ++i) {
    Client& c = all[static_cast<std::size_t>(i)];
    c.chat = std::make_unique<qv::PxChatClient>(Name(i));
    auto& cb = c.chat->Callbacks();
    // The callbacks are set before Connect and Login, so that no welcome can arrive unnoticed.
    cb.groupLine = OnGroupLine;
    cb.connected = OnConnected;
    cb.memberList = OnMembers;
    c.chat->Connect("127.0.0.1", host->ChatPort());
    c.chat->Login(Name(i).c_str(), Name(i).c_str(), "bench");
    HostTurn(*host);
  }
  // Serves the chat streams and also the router and lobby links, whose messages are taken out and
  // dropped; then the host has its turn.
  auto pumpAll = [&] {
    for (auto& c : all) {
      ChatTurn(c, stats);
      c.router->Poll();
      while (c.router->NextMessage()) {
      }
      if (c.lobby) {
        c.lobby->Poll();
        while (c.lobby->NextMessage()) {
        }
      }
    }
    HostTurn(*host);
  };
  const auto chatEnd = Clock::now() + std::chrono::seconds(60);
  bool joinedSent = false;
  while (Clock::now() < chatEnd) {
    pumpAll();
    const bool welcomed =
        std::all_of(all.begin(), all.end(), [](const Client& c) { return c.welcomed; });
    // The joins go out once, and only when every client has been welcomed.
    if (welcomed && !joinedSent) {
      for (auto& c : all)
        c.chat->JoinGroup(kGroup, kServer);
      joinedSent = true;
    }
    if (joinedSent &&
        std::all_of(all.begin(), all.end(), [](const Client& c) { return c.names > 0; }))
      break;
  }
  int joined = 0;
  // A list of members having arrived is the sign that the client is in the channel.
  for (auto& c : all)
    joined += c.names > 0;
  std::printf("chat: %d of %d joined the group's channel\n", joined, clients);

  // From here on the host runs on its own thread.
  std::atomic<bool> stopHost{false};
  std::thread hostThread([&] {
    // The flag belongs to the thread, so it must be set here anew. The client threads keep theirs
    // off, and their allocations stay out of the count.
    countingHost = true;
    while (!stopHost)
      host->Step(5);
    countingHost = false;
  });
  const long long expected = static_cast<long long>(clients) * (clients - 1) * lines;
  Stats total;
  // From now on only the chat streams are pumped; the router and lobby links stay open but idle.
  const double elapsed = RunRounds(
      clients, lines, total,
      [&](int i, int round) {
        char text[64];
        // The time is taken right before the line is handed over, so the fan-out time includes the
        // client's own sending work.
        std::snprintf(text, sizeof text, "%d %d %lld", i, round, NowMicros());
        all[static_cast<std::size_t>(i)].chat->SayGroup(kGroup, kServer, text);
      },
      [&](int i, Stats& own) { ChatTurn(all[static_cast<std::size_t>(i)], own); });
  // Replaces whatever was gathered while joining, so that the report covers the rounds alone.
  stats = std::move(total);
  stopHost = true;
  // After the join nobody else uses the host or changes its byte count.
  hostThread.join();
  // Read while all the clients are still connected, so that the host's state for them is included.
  const long long busyBytes = hostBytes + sqlite3_memory_used() - sqliteBefore;
  Report("qvservice", stats, expected, elapsed);
  const double ours = elapsed > 0 ? stats.delivered / elapsed : 0;
  std::printf("qvservice memory: %.1f KB idle, %.1f KB with the clients, %.1f KB a client\n",
              idleBytes / 1024.0, busyBytes / 1024.0,
              (busyBytes - idleBytes) / 1024.0 / std::max(1, clients));

  for (auto& c : all) {
    c.chat->Disconnect();
    if (c.lobby) c.lobby->Disconnect();
    c.router->Disconnect();
  }
  countingHost = true;
  // The host is taken down before ngircd is measured, so the two never compete for the cores. The
  // flag is on so that its releases are counted like its allocations.
  host.reset();
  countingHost = false;

  const double theirs = RunNgircd(clients, lines, folder);
  // A rate of 0 means there was no comparison, and it must not become the divisor.
  if (theirs > 0)
    std::printf("qvservice carries %.2f x ngircd's lines per second\n", ours / theirs);
  fs::remove_all(folder);
  return 0;
}
