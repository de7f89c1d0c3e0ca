// The LAN library's speed in the namespace lab (tests/support/net_lab.h):
//   round trip  a 12-byte user message client -> server -> second client and
//               back the same way, 10,000 trips: median and 99th percentile,
//               beside the same trip over kernel TCP through a relay on the
//               same veth links;
//   discovery   activation of a lobby to its first report of a published
//               session, five times;
//   idle        the CPU a started, active lobby with its poll thread takes
//               while nothing happens, in per cent of one core;
//   throughput  4 KB messages on a stream channel at 0 % and 5 % loss (the
//               lab's relay where the kernel has no netem), every one checked
//               for order, beside kernel TCP on the clean link;
//   recovery    the same stream through the lab's relay, which drops
//               everything for 2 s mid-stream: the time from the link's
//               return to the first message delivered after it, and every
//               message checked for loss and order.
// Run as `bench/lan [trips]`; the other words are the roles each lab host
// plays. The figures go to standard output.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "net/game_client.h"
#include "net/game_lobby.h"
#include "net/game_server.h"
#include "net/net_startup.h"
#include "support/net_lab.h"

namespace {

using namespace qv;
using Clock = std::chrono::steady_clock;

// Both players send and expect this op; TripEvents passes over data with another one, so only trip
// messages are counted.
constexpr std::uint8_t kTripOp = 5;
constexpr int kTcpPort = 18990;

// The pause between two polls of a waiting loop. It keeps the loop from taking a whole core, at
// the price of noticing an event 100 µs or more late. The server and the echoing player nap
// between polls, so their naps can be part of a measured trip.
void Nap() {
  std::this_thread::sleep_for(std::chrono::microseconds(100));
}

bool Past(Clock::time_point end) {
  return Clock::now() > end;
}

double Micros(Clock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

// Takes microseconds and prints milliseconds, and sorts the caller's vector in place. The figures
// are picked by index, without interpolation: 10,000 samples give entries 5000 and 9900, while the
// five of the discovery run give entry 2 as the median and entry 4, the slowest, as the 99th
// percentile.
void Report(const char* what, std::vector<double>& samples) {
  if (samples.empty()) {
    std::printf("%s: no samples\n", what);
    return;
  }
  std::sort(samples.begin(), samples.end());
  const double median = samples[samples.size() / 2];
  const double p99 = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
  std::printf("%s: %zu samples, median %.3f ms, 99th %.3f ms\n", what, samples.size(),
              median / 1000, p99 / 1000);
}

// Counts arrivals and departures, from which Serve tells that both players have come and gone.
struct Counting : CGameServerController {
  int registered = 0;
  int left = 0;
  void OnPlayerRegistered(std::uint16_t, const char*, bool) override { ++registered; }
  void OnPlayerLeft(std::uint16_t, const std::uint8_t*) override { ++left; }
};

// Hosts one session until two players have registered and left again, or until the time is up.
// With publish nobody joins in the discovery run, so there the seconds alone decide how long the
// session can be found.
int Serve(bool publish, int seconds) {
  if (NetStartup(true) != 0) return 1;
  {
    // The inner block ends the server's life before NetShutdown is called; the other roles that
    // use the library are built the same way.
    CGameServer server;
    Counting events;
    events.AttachServer(&server);
    if (!server.Start(false, publish)) return 1;
    server.CreateSession("Bench", "", true, 2, 0, "", "1.0", "", false);
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (!Past(end) && !(events.registered == 2 && events.left == 2)) {
      server.Poll();
      Nap();
    }
    server.Stop();
    events.DetachServer();
  }
  NetShutdown();
  return 0;
}

// Counts the trip messages that come in and, with echo set, sends each one back to its sender. The
// client pointer has to be set before data can arrive, because OnData answers through it.
struct TripEvents : IGameClientListener {
  CGameClient* client = nullptr;
  bool echo = false;
  int received = 0;
  void OnData(std::uint16_t sender, std::uint8_t op, const std::uint8_t* payload,
              int length) override {
    if (op != kTripOp) return;
    ++received;
    if (echo) client->SendToPlayer(sender, kTripOp, payload, length, false, false);
  }
  void OnRegistered(std::uint16_t, const char*, std::uint32_t, std::uint32_t, const char*, bool,
                    bool, const char*, const char*) override {}
  void OnPlayerJoined(std::uint16_t, const char*, bool, const char*, const char*) override {}
  void OnPlayerLeft(std::uint16_t) override {}
  void OnNewMaster(std::uint16_t) override {}
  void OnConnected() override {}
  void OnConnectionLost() override {}
  void OnKicked(std::uint16_t) override {}
  void OnSessionInfo(std::uint16_t, std::uint32_t, const char*, int) override {}
  void OnSessionLocked(bool) override {}
  void OnRefused(std::uint8_t) override {}
  void OnPlayerData(std::uint16_t, const std::uint8_t*, const std::uint8_t*) override {}
  void OnMasterEnabled(bool, bool) override {}
  void OnServerText(const char*) override {}
  void OnPing(std::uint16_t, int, int) override {}
  void OnGameStarted() override {}
  void OnGameStopped() override {}
  void OnServerFlag(bool) override {}
};

// The echoing player (trips 0) or the measuring one.
int Player(const char* serverIp, const char* name, int trips) {
  // Both players run the same steps up to the point where each sees the other; after that, trips
  // chooses between echoing and measuring.
  if (NetStartup(true) != 0) return 1;
  int code = 0;
  {
    CGameClient client;
    TripEvents events;
    events.client = &client;
    events.echo = trips == 0;
    client.SetListener(&events);
    CInetMuxAddr server;
    server.SetAddress(inet_addr(serverIp), kGameServerStreamPort);
    if (client.Open() != 0 ||
        client.ConnectEx(name, server, "", false, "1.0", nullptr, 0, "", "") != 0)
      return 1;
    const auto end = Clock::now() + std::chrono::seconds(120);
    // The wait ends once IsRegistered returns 0 and the player list holds two entries. This client
    // is one of them, which is why the loop below passes over its own id to find the peer.
    while (!Past(end) && !(client.IsRegistered() == 0 && client.Players().Count() == 2)) {
      client.Poll();
      Nap();
    }
    std::uint16_t other = 0;
    for (int i = 0; i < client.Players().Count(); ++i)
      if (client.Players().At(i)->Id() != client.OwnId()) other = client.Players().At(i)->Id();
    if (trips == 0) {
      // Echo until the measuring player has gone.
      while (!Past(end) && client.Players().Count() == 2) {
        client.Poll();
        Nap();
      }
    } else {
      std::vector<double> samples;
      // Eleven characters and a closing zero, the same 12 bytes that TcpPlayer sends, so that both
      // transports carry an equal load.
      const std::uint8_t message[12] = {'r', 'o', 'u', 'n', 'd', ' ', 't', 'r', 'i', 'p', '!', 0};
      for (int trip = 0; trip < trips && !Past(end); ++trip) {
        // The count is noted before the message goes out, so an echo handled by any later Poll
        // ends the wait. Only one message is under way at a time.
        const int before = events.received;
        const auto start = Clock::now();
        if (client.SendToPlayer(other, kTripOp, message, 12, false, false) != 0) {
          code = 1;
          break;
        }
        while (events.received == before && !Past(end)) {
          client.Poll();
          // A yield in place of Nap, so that the measuring side doesn't add its own 100 µs sleep
          // to every sample.
          std::this_thread::yield();
        }
        samples.push_back(Micros(Clock::now() - start));
      }
      Report("round trip over the LAN library", samples);
    }
    client.Disconnect();
    // After Disconnect the client is polled for at least another 20 ms (200 naps of 100 µs), which
    // gives the parting time to go out before Close.
    for (int i = 0; i < 200; ++i) {
      client.Poll();
      Nap();
    }
    client.Close();
  }
  NetShutdown();
  return code;
}

// Tries for about 10 s (200 times, 50 ms apart), because the lab's hosts start side by side and
// the listener may not be up yet. Returns a connected socket that the caller closes, or -1.
int TcpConnect(const char* ip) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(kTcpPort);
  to.sin_addr.s_addr = inet_addr(ip);
  for (int tries = 0; tries < 200; ++tries) {
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
      // Without TCP_NODELAY the kernel may hold a small write back until earlier data is
      // acknowledged, which would distort the 12-byte trips.
      const int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      return fd;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::close(fd);
  return -1;
}

// TCP keeps no message borders, so one read may bring only a part: 4096 bytes can come as 1448 and
// then 2648. The loop reads on until length bytes are there, and returns false when the peer
// closes or a read fails.
bool ReadWhole(int fd, std::uint8_t* buffer, int length) {
  for (int got = 0; got < length;) {
    const ssize_t n = ::read(fd, buffer + got, static_cast<std::size_t>(length - got));
    if (n <= 0) return false;
    got += static_cast<int>(n);
  }
  return true;
}

// A TCP socket listening on the bench's port of every address; -1 when it
// cannot.
int TcpListen(int backlog) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  // SO_REUSEADDR lets the bind succeed while an earlier connection on the port is still in
  // TIME_WAIT.
  const int one = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(kTcpPort);
  if (::bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
      ::listen(listener, backlog) != 0)
    return -1;
  return listener;
}

// Kernel TCP through a relay in the server's place: two connections, and
// what comes in on one goes out on the other.
int TcpRelay() {
  const int listener = TcpListen(2);
  if (listener < 0) return 1;
  const int one = 1;
  int ends[2];
  for (int& end : ends) {
    // Both ends must be there before anything is passed on; what the first one sends until then
    // waits in its socket buffer.
    end = ::accept(listener, nullptr, nullptr);
    ::setsockopt(end, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  std::uint8_t buffer[4096];
  for (;;) {
    pollfd entries[2] = {{ends[0], POLLIN, 0}, {ends[1], POLLIN, 0}};
    // Half a minute without traffic ends the relay as well, so it doesn't outlive players that
    // hang.
    if (::poll(entries, 2, 30000) <= 0) break;
    bool closed = false;
    for (int i = 0; i < 2; ++i) {
      // A hang-up is read like data: read then returns what is left or 0, and 0 ends the relay.
      if ((entries[i].revents & (POLLIN | POLLHUP)) == 0) continue;
      const ssize_t n = ::read(ends[i], buffer, sizeof buffer);
      if (n <= 0) {
        closed = true;
        break;
      }
      // The index 1 - i is the opposite end. A short write ends the relay, since the bytes left
      // over would otherwise be missing from the stream.
      if (::write(ends[1 - i], buffer, static_cast<std::size_t>(n)) != n) closed = true;
    }
    if (closed) break;
  }
  ::close(ends[0]);
  ::close(ends[1]);
  ::close(listener);
  return 0;
}

// The counterpart of Player over plain sockets: trips 0 echoes until the connection ends, any
// other number measures. A failed trip returns 1 without a report, so the printed figures come
// from complete runs only.
int TcpPlayer(const char* relayIp, int trips) {
  const int fd = TcpConnect(relayIp);
  if (fd < 0) return 1;
  std::uint8_t message[12] = {'r', 'o', 'u', 'n', 'd', ' ', 't', 'r', 'i', 'p', '!', 0};
  if (trips == 0) {
    while (ReadWhole(fd, message, 12))
      if (::write(fd, message, 12) != 12) break;
  } else {
    // Let the echoing end connect first.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::vector<double> samples;
    for (int trip = 0; trip < trips; ++trip) {
      const auto start = Clock::now();
      // The echo is read into the buffer it was sent from; it brings the same bytes back, so the
      // next trip can send the buffer as it is.
      if (::write(fd, message, 12) != 12 || !ReadWhole(fd, message, 12)) return 1;
      samples.push_back(Micros(Clock::now() - start));
    }
    Report("round trip over kernel TCP", samples);
  }
  ::close(fd);
  return 0;
}

// Only the arrival of a session matters here: Discover clears the flag before each round and polls
// until it is set.
struct FirstSession : IGameLobbyListener {
  bool found = false;
  void OnLobbyJoined(int, int, const char*) override {}
  void OnNewSession(const CLobbySession&) override { found = true; }
  void OnSessionGone(const CLobbySession&) override {}
  void OnSessionChanged(const CLobbySession&) override {}
  void OnSessionPing(int, int) override {}
  void OnNewPlayer(const CLobbyPlayer&) override {}
  void OnPlayerGone(const CLobbyPlayer&) override {}
  void OnPlayerChanged(const CLobbyPlayer&) override {}
  void OnPlayerPing(int, int) override {}
  void OnLobbyMessage(const SGameMessage&) override {}
};

// Each round times the way from Activate(true) to the OnNewSession callback. A round that sees no
// session within 5 s adds no sample, so the sample count in the report tells how many rounds
// succeeded. Five quick rounds take a little over 6 s with their pauses, which fits into the 12 s
// that main has the other host publish.
int Discover(int rounds) {
  if (NetStartup(true) != 0) return 1;
  std::vector<double> samples;
  {
    CGameLobbyLan lobby;
    FirstSession events;
    CGameLobbyInitialization init;
    init.Set(kLobbyKindLocalNetwork, nullptr);
    lobby.SetListener(&events);
    lobby.Initialize(&init);
    if (lobby.Start() != 1) return 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the host publishes
    for (int round = 0; round < rounds; ++round) {
      events.found = false;
      const auto start = Clock::now();
      lobby.Activate(true);
      const auto end = start + std::chrono::seconds(5);
      while (!events.found && !Past(end)) {
        lobby.Poll();
        Nap();
      }
      if (events.found) samples.push_back(Micros(Clock::now() - start));
      // Every round has to begin with an inactive lobby, or the next Activate(true) would not
      // start a search from the beginning.
      lobby.Activate(false);
      // A publisher answers one seeker at most once a second.
      std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    }
    lobby.Stop();
  }
  NetShutdown();
  Report("discovery, activation to the first session", samples);
  return 0;
}

// User and system time of the whole process. RUSAGE_SELF covers all its threads, so the work of
// the library's poll thread is included.
double CpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int Idle(int seconds) {
  if (NetStartup(true) != 0) return 1;
  {
    CGameLobbyLan lobby;
    FirstSession events;
    CGameLobbyInitialization init;
    init.Set(kLobbyKindLocalNetwork, nullptr);
    lobby.SetListener(&events);
    lobby.Initialize(&init);
    if (lobby.Start() != 1) return 1;
    lobby.Activate(true);
    // Read after activation, so the cost of starting the lobby stays out of the figure.
    const double cpu = CpuSeconds();
    const auto start = Clock::now();
    // The owner polls the lobby every 100 ms, as the program's online step does.
    while (Clock::now() - start < std::chrono::seconds(seconds)) {
      lobby.Poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The real time is measured because the last sleep can run past the wanted seconds. As an
    // example, 0.05 s of CPU in 5 s prints as 1.00 %.
    const double wall = Micros(Clock::now() - start) / 1e6;
    std::printf("idle: %.2f %% of a core (lobby active, poll thread running)\n",
                100 * (CpuSeconds() - cpu) / wall);
    lobby.Stop();
  }
  NetShutdown();
  return 0;
}

constexpr int kStreamMessage = 4096;
// The sink listens on this channel and the source connects to it, so both must use the same
// number.
constexpr std::uint16_t kStreamChannel = 18930;

// Fills the message with a pattern that depends on its index, then writes the index over the first
// four bytes, so the message must hold at least four. For index 2 the byte at 4 is 2 * 31 + 4 =
// 66. The pattern alone repeats after 256 messages; the index in front keeps messages 0 and 256
// apart.
void FillMessage(std::vector<std::uint8_t>& message, int index) {
  for (std::size_t i = 0; i < message.size(); ++i)
    message[i] = static_cast<std::uint8_t>(index * 31 + static_cast<int>(i));
  WriteU32BE(message.data(), static_cast<std::uint32_t>(index));
}

// A bare count since the clock's own epoch. It means something only next to another reading of the
// same clock, as when Recovery subtracts the relay's time from it.
long long MonotonicNanos(Clock::time_point at) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
}

// Receives count messages on the mux stream channel, each checked; with
// pauses, it also says when the first message after the longest pause came,
// on the monotonic clock that the lab's namespaces share.
int StreamSink(int count, bool pauses) {
  if (NetStartup(true) != 0) return 1;
  int code = 0;
  {
    NetSocket listener;
    CInetMuxAddr at;
    at.SetAddress(0, kStreamChannel);
    if (!listener.Open(kStreamSocket, &at, false) || !listener.Listen(2)) return 1;
    // Accept and, further down, Receive must not block, or the loops around them could not watch
    // the deadline.
    listener.SetOption(kOptionBlocking, 0);
    NetSocket stream;
    const auto end = Clock::now() + std::chrono::seconds(120);
    while (!listener.Accept(stream) && !Past(end))
      Nap();
    stream.SetOption(kOptionBlocking, 0);
    std::vector<std::uint8_t> buffer(kMuxMaxPayload);
    std::vector<std::uint8_t> expected(kStreamMessage);
    Clock::time_point last{};
    Clock::duration longest{};
    Clock::time_point afterLongest{};
    for (int i = 0; i < count && code == 0;) {
      if (Past(end)) code = 1;
      const int got = stream.Receive(buffer.data(), kMuxMaxPayload);
      // A negative result is taken as nothing there yet and tried again. A result of 0 goes on to
      // the check and fails it, as its length is wrong.
      if (got < 0) {
        Nap();
        continue;
      }
      // The expected message is built from the number received so far, so a lost, repeated or
      // swapped message shows up as a mismatch at once and ends the loop.
      FillMessage(expected, i);
      if (got != kStreamMessage ||
          std::memcmp(buffer.data(), expected.data(), expected.size()) != 0)
        code = 1;
      const auto now = Clock::now();
      // The first message has no predecessor, so the wait before it is not a pause. With arrivals
      // at 10, 12, 2015 and 2016 ms the longest pause is 2003 ms and the time kept is 2015.
      if (i > 0 && now - last > longest) {
        longest = now - last;
        afterLongest = now;
      }
      last = now;
      ++i;
    }
    if (pauses)
      std::printf("longest pause %.0f ms, ended at %lld\n", Micros(longest) / 1000,
                  MonotonicNanos(afterLongest));
    // The second text has no place for count; printf ignores a surplus argument.
    std::printf(code == 0 ? "%d messages, in order, none lost\n" : "the stream went wrong\n",
                count);
    // This byte stops the source's clock. It is sent after a failed check too, so that the source
    // need not wait for its own deadline.
    const std::uint8_t done = 1;
    stream.Send(&done, 1);
    for (int i = 0; i < 300; ++i)
      Nap();
    stream.Close();
    // Waits up to 3 s for the closed stream to leave the mux layer. The listener is still open and
    // accounts for the one channel allowed here; StreamSource, which has none, waits for zero.
    for (int i = 0; i < 300 && TheUdpMuxLayer().ChannelCount() > 1; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    listener.Close();
  }
  NetShutdown();
  return code;
}

int StreamSource(const char* ip, int count) {
  if (NetStartup(true) != 0) return 1;
  {
    NetSocket stream;
    CInetMuxAddr peer;
    if (!stream.Open(kStreamSocket, nullptr, false) || !peer.SetAddressByName(ip, kStreamChannel))
      return 1;
    const auto end = Clock::now() + std::chrono::seconds(120);
    // Connect is repeated every 100 ms until the stream is up, as the sink may start later. The
    // clock starts only after that, so connecting is not part of the rate.
    while (!(stream.Connect(peer) && stream.IsConnected())) {
      if (Past(end)) return 1;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    stream.SetOption(kOptionBlocking, 0);
    std::vector<std::uint8_t> message(kStreamMessage);
    const auto start = Clock::now();
    for (int sent = 0; sent < count && !Past(end);) {
      FillMessage(message, sent);
      // The index moves on only when Send has taken all 4096 bytes; otherwise the same message is
      // offered again after a nap, which keeps the numbering free of gaps.
      if (stream.Send(message.data(), kStreamMessage) == kStreamMessage)
        ++sent;
      else
        Nap();
    }
    std::uint8_t done = 0;
    // Sending ends when the last message is handed over, not when it has arrived. Waiting for the
    // sink's byte makes the time cover the delivery of the whole stream.
    while (stream.Receive(&done, 1) != 1 && !Past(end))
      Nap();
    const double seconds = Micros(Clock::now() - start) / 1e6;
    // A MB is 10^6 bytes here: 2000 messages are 8.192 MB, so 2 s would print as 4.10 MB/s.
    std::printf("stream of %d x 4 KB over the LAN library: %.2f MB/s\n", count,
                count * double(kStreamMessage) / 1e6 / seconds);
    stream.Close();
    for (int i = 0; i < 300 && TheUdpMuxLayer().ChannelCount() > 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  NetShutdown();
  return 0;
}

// Takes count messages by length alone, without comparing their content, then sends the one byte
// that TcpSource waits for.
int TcpSink(int count) {
  const int listener = TcpListen(1);
  if (listener < 0) return 1;
  const int fd = ::accept(listener, nullptr, nullptr);
  std::vector<std::uint8_t> buffer(kStreamMessage);
  for (int i = 0; i < count; ++i)
    if (!ReadWhole(fd, buffer.data(), kStreamMessage)) return 1;
  const std::uint8_t done = 1;
  if (::write(fd, &done, 1) != 1) return 1;
  ::close(fd);
  ::close(listener);
  return 0;
}

int TcpSource(const char* ip, int count) {
  const int fd = TcpConnect(ip);
  if (fd < 0) return 1;
  std::vector<std::uint8_t> message(kStreamMessage);
  const auto start = Clock::now();
  for (int i = 0; i < count; ++i) {
    // The message is filled inside the timed loop, as in StreamSource, so both rates bear the same
    // cost.
    FillMessage(message, i);
    // A write may take only a part of the message; the next one goes on from put until all 4096
    // bytes are handed over.
    for (int put = 0; put < kStreamMessage;) {
      const ssize_t n =
          ::write(fd, message.data() + put, static_cast<std::size_t>(kStreamMessage - put));
      if (n <= 0) return 1;
      put += static_cast<int>(n);
    }
  }
  std::uint8_t done = 0;
  if (!ReadWhole(fd, &done, 1)) return 1;
  const double seconds = Micros(Clock::now() - start) / 1e6;
  std::printf("stream of %d x 4 KB over kernel TCP: %.2f MB/s\n", count,
              count * double(kStreamMessage) / 1e6 / seconds);
  ::close(fd);
  return 0;
}

void Print(const char* title, const test::NetLabResult& result) {
  std::printf("== %s\n", title);
  if (!result.ran) {
    std::printf("the lab did not run: %s\n", result.whyNot.c_str());
    return;
  }
  // A host that printed nothing and ended with 0 is left out. A failed one gets its exit code and
  // the lab's log added. The text behind c_str() is a temporary that lives until the printf
  // statement ends, so it must not be moved into a pointer kept beyond it.
  for (std::size_t i = 0; i < result.outputs.size(); ++i)
    if (!result.outputs[i].empty() || result.exitCodes[i] != 0)
      std::printf("%s%s", result.outputs[i].c_str(),
                  result.exitCodes[i] != 0
                      ? ("(host " + std::to_string(i) + " ended with " +
                         std::to_string(result.exitCodes[i]) + ")\n" + result.labLog)
                            .c_str()
                      : "");
  std::fflush(stdout);
}

// Reads the digits that follow the key's first occurrence: \"ended at 812\" with the key \"ended
// at \" gives 812. A missing key gives -1 and a key without a number gives 0, and Recovery refuses
// both.
long long NumberAfter(const std::string& text, const std::string& key) {
  const auto at = text.find(key);
  return at == std::string::npos ? -1 : std::atoll(text.c_str() + at + key.size());
}

// The outage run: its outputs, then the time from the link's return (the
// relay's word) to the first message after the pause (the sink's).
void Recovery(const test::NetLabResult& result) {
  Print("recovery after a 2 s link outage", result);
  if (!result.ran) return;
  const long long back = NumberAfter(result.labLog, "link back at ");
  // The sink comes first in the list that main passes for this run, so its output and exit code
  // are at index 0.
  const long long first = result.outputs.empty() ? -1 : NumberAfter(result.outputs[0], "ended at ");
  const auto cut = result.labLog.find("relay: ");
  if (cut != std::string::npos) std::printf("%s", result.labLog.substr(cut).c_str());
  // A sink that ended with an error saw a damaged stream or ran out of time, so its pause is not
  // used as a figure.
  if (back <= 0 || first <= 0 || result.exitCodes[0] != 0) {
    std::printf("recovery: not measured\n");
    return;
  }
  std::printf("recovery: first message %.1f ms after the link came back\n",
              static_cast<double>(first - back) / 1e6);
}

}  // namespace

int main(int argc, char** argv) {
  // In a lab host the output may go to a pipe, which is fully buffered by default; with line
  // buffering each finished line leaves the process at once. The call has to come before the first
  // output.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const std::string role = argc > 1 ? argv[1] : "";
  if (role == "serve") return Serve(false, 300);
  if (role == "publish") return Serve(true, std::atoi(argv[2]));
  if (role == "player" && argc == 5) return Player(argv[2], argv[3], std::atoi(argv[4]));
  if (role == "tcp-relay") return TcpRelay();
  if (role == "tcp-player" && argc == 4) return TcpPlayer(argv[2], std::atoi(argv[3]));
  if (role == "discover") return Discover(5);
  if (role == "idle") return Idle(5);
  if (role == "stream-sink" && argc == 3) return StreamSink(std::atoi(argv[2]), false);
  // The extra word only raises argc to 4, which turns the pause report on; its text is not looked
  // at.
  if (role == "stream-sink" && argc == 4) return StreamSink(std::atoi(argv[2]), true);
  if (role == "stream-source" && argc == 4) return StreamSource(argv[2], std::atoi(argv[3]));
  if (role == "tcp-sink" && argc == 3) return TcpSink(std::atoi(argv[2]));
  if (role == "tcp-source" && argc == 4) return TcpSource(argv[2], std::atoi(argv[3]));
  const std::string trips = role.empty() ? "10000" : role;
  const std::string self = "/proc/self/exe";
  // The link is resolved here, since /proc/self/exe means whichever process reads it. readlink
  // writes no closing zero, so the array starts zeroed and its last byte is kept free.
  char path[4096] = {};
  if (::readlink(self.c_str(), path, sizeof path - 1) < 0) return 1;
  // One options object serves all the runs and is changed in place, so a setting holds for every
  // later run until it is set again.
  test::NetLabOptions options;
  options.hosts = 3;
  options.timeoutSeconds = 240;
  Print("round trip", test::RunNetLab(options, {{0, {path, "serve"}},
                                                {1, {path, "player", "{addr:0}", "Echo", "0"}},
                                                {2, {path, "player", "{addr:0}", "Trip", trips}}}));
  Print("kernel TCP", test::RunNetLab(options, {{0, {path, "tcp-relay"}},
                                                {1, {path, "tcp-player", "{addr:0}", "0"}},
                                                {2, {path, "tcp-player", "{addr:0}", trips}}}));
  options.hosts = 2;
  options.timeoutSeconds = 60;
  Print("discovery",
        test::RunNetLab(options, {{0, {path, "publish", "12"}}, {1, {path, "discover"}}}));
  Print("idle", test::RunNetLab(options, {{0, {path, "idle"}}}));
  const std::string messages = "2000";
  options.timeoutSeconds = 180;
  options.relayProgram = QV_MUX_LAB_PEER;
  for (int loss : {0, 5}) {
    options.lossPercent = loss;
    options.seed = 5;
    const std::string title = "throughput at " + std::to_string(loss) + " % loss";
    Print(title.c_str(),
          test::RunNetLab(options, {{1, {path, "stream-sink", messages}},
                                    {0, {path, "stream-source", "{addr:1}", messages}}}));
  }
  options.lossPercent = 0;
  options.outageAfter = 1500;  // mid-stream, both ways counted
  options.outageMs = 2000;
  Recovery(test::RunNetLab(options, {{1, {path, "stream-sink", messages, "pauses"}},
                                     {0, {path, "stream-source", "{addr:1}", messages}}}));
  // The outage must be switched off again, or it would also hit the TCP run; the loss is already
  // back at 0.
  options.outageAfter = 0;
  options.outageMs = 0;
  Print("kernel TCP throughput",
        test::RunNetLab(options, {{1, {path, "tcp-sink", messages}},
                                  {0, {path, "tcp-source", "{addr:1}", messages}}}));
  return 0;
}
