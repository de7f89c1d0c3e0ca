// NAT detection end to end: the library's NAT module against the host's NAT
// server, the host running on a thread of its own in this process. The
// answer must name the address and port the token came from.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "online/service/px_nat.h"
#include "qvservice/service_host.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Drives the PxNat functions from the test thread while HostThread steps a ServiceHost on another.
// PxNatRegister opens the link, PxNatStart hands over the SendToken and NoteResult callbacks with
// their user pointers, and repeated PxNatStep calls move the requests along. GameSocket records
// what was sent and Result what came back, so a test can compare both ends. The module and its
// clock are shared by the whole process, so the fixture resets both after each test.
constexpr std::uint32_t kLoopback = 0x7F000001;

class HostThread {
 public:
  HostThread() {
    // The process id keeps test processes running side by side apart; two HostThreads alive at
    // once in one process would share this folder.
    folder_ = fs::temp_directory_path() / ("qvnat-" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    HostOptions options;
    options.dataFolder = folder_.string();
    options.routerPort = 0;
    host_ = std::make_unique<ServiceHost>(options);
    std::string error;
    started_ = host_->Start(error);
    if (started_)
      thread_ = std::thread([this] {
        // The flag is read only between steps, so Stop() waits for the current Step to return.
        while (!stop_)
          host_->Step(10);
      });
  }
  ~HostThread() {
    Stop();
    fs::remove_all(folder_);
  }
  // The thread uses host_, so it is joined before the host is destroyed. A second call, as from
  // the destructor after a test's own Stop(), finds nothing to join and host_ already empty.
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    host_.reset();
  }
  bool Started() const { return started_; }
  // Zero means KeepPorts() has not run; the port then comes from host_, which must still exist.
  std::uint16_t NatPort() const { return natPort_ ? natPort_ : host_->NatPort(); }
  // Needs a started host. Without this call TokenPort() stays 0.
  void KeepPorts() {
    natPort_ = host_->NatPort();
    tokenPort_ = host_->NatTokenPort();
  }
  std::uint16_t TokenPort() const { return tokenPort_; }

 private:
  fs::path folder_;
  std::unique_ptr<ServiceHost> host_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  bool started_ = false;
  std::uint16_t natPort_ = 0;
  std::uint16_t tokenPort_ = 0;
};

// A UDP socket on loopback standing for the program's game socket.
struct GameSocket {
  GameSocket() {
    fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(kLoopback);
    socklen_t size = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
    // The bind left the port at 0, so the kernel chose one and getsockname reports it.
    port = ntohs(a.sin_port);
  }
  ~GameSocket() { ::close(fd); }
  int fd = -1;
  std::uint16_t port = 0;
  bool silent = false;
  int sends = 0;
  PxNatAddress lastDestination;
};

// The token leaves through the game's own socket, so the source the server sees is the game's
// address and port, which the answer is checked against.
void SendToken(int, void* user, const std::uint8_t* data, int length,
               const PxNatAddress* destination) {
  auto* socket = static_cast<GameSocket*>(user);
  // Counted before the silent check, so a silent socket still shows how often the module tried.
  ++socket->sends;
  socket->lastDestination = *destination;
  if (socket->silent) return;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  // PxNatAddress holds host byte order, as kLoopback does.
  a.sin_addr.s_addr = htonl(destination->address);
  a.sin_port = htons(destination->port);
  ::sendto(socket->fd, data, static_cast<std::size_t>(length), 0, reinterpret_cast<sockaddr*>(&a),
           sizeof a);
}

struct Result {
  int clientId;
  std::int32_t code;
  bool hasAnswer;
  PxNatAddress answer;
};

// A null answer is stored as hasAnswer false with a default address, which keeps it apart from a
// real one.
void NoteResult(int clientId, std::int32_t code, void* user, const PxNatAddress* answer) {
  static_cast<std::vector<Result>*>(user)->push_back(
      {clientId, code, answer != nullptr, answer ? *answer : PxNatAddress()});
}

PxNatServer ServerAt(const char* host, std::uint16_t port) {
  PxNatServer server;
  std::snprintf(server.host, sizeof server.host, "%s", host);
  server.port = port;
  return server;
}

long long fakeSeconds = 5000;
long long FakeSeconds() {
  return fakeSeconds;
}
// A clock that runs a second per reading: waits that count seconds end fast.
long long RacingSeconds() {
  return ++fakeSeconds;
}

class NatTest : public ::testing::Test {
 protected:
  void TearDown() override {
    PxNatStop();
    PxSetSecondsClock(nullptr);
  }
  // Returns quietly after ten seconds, so callers must check the condition themselves. The
  // deadline uses the steady clock, which the fake clocks don't touch.
  template <typename Done>
  static void StepUntil(Done done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < until) {
      PxNatStep();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
};

TEST_F(NatTest, TheAnswerNamesTheAddressTheTokenCameFrom) {
  HostThread host;
  ASSERT_TRUE(host.Started());
  host.KeepPorts();
  const PxNatServer server = ServerAt("127.0.0.1", host.NatPort());
  ASSERT_EQ(PxNatRegister(&server, 0, "alice", "chess", "0123456789abcdef0123456789abcdef", 120),
            kPxNatDone);
  EXPECT_EQ(PxNatRegister(&server, 0, "alice", "chess", "key", 120), kPxNatExists);
  GameSocket game;
  std::vector<Result> results;
  int clientId = -1;
  ASSERT_EQ(PxNatStart(&clientId, SendToken, &game, NoteResult, &results), kPxNatDone);
  EXPECT_EQ(clientId, 1);
  StepUntil([&] { return !results.empty(); });
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].clientId, 1);
  EXPECT_EQ(results[0].code, kPxNatDone);
  ASSERT_TRUE(results[0].hasAnswer);
  EXPECT_EQ(results[0].answer.address, kLoopback);
  EXPECT_EQ(results[0].answer.port, game.port);
  EXPECT_EQ(game.lastDestination.address, kLoopback);
  // The test gave the module only NatPort(); the token port had to come from the host.
  EXPECT_EQ(game.lastDestination.port, host.TokenPort());
  EXPECT_EQ(PxNatStop(), kPxNatDone);
  EXPECT_EQ(PxNatStop(), kPxNatMissing);
}

// The program quits with its module still registered: nothing of the module
// runs from the exit handlers after what it needs is gone.
TEST_F(NatTest, AModuleLeftRegisteredAtExitLetsTheProcessEndCleanly) {
  // This style runs the child from a fresh start of the test binary instead of a bare fork, which
  // matters because HostThread creates a thread.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        {
          HostThread host;
          if (!host.Started()) std::_Exit(2);
          host.KeepPorts();
          const PxNatServer server = ServerAt("127.0.0.1", host.NatPort());
          if (PxNatRegister(&server, 0, "erin", "chess", "key", 120) != kPxNatDone) std::_Exit(3);
        }
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(NatTest, WithoutAModuleOrAServerNothingStarts) {
  EXPECT_EQ(PxNatStart(nullptr, nullptr, nullptr, nullptr, nullptr), kPxNatMissing);
  EXPECT_EQ(PxNatStep(), kPxNatMissing);
  EXPECT_EQ(PxNatStop(), kPxNatMissing);
  // Nobody answers the handshake: the connect gives up after its 15 s.
  GameSocket nobody;
  // The socket is bound but never read, so no reply comes, and about fifteen clock readings use up
  // the wait.
  PxSetSecondsClock(RacingSeconds);
  const long long before = fakeSeconds;
  const PxNatServer server = ServerAt("127.0.0.1", nobody.port);
  EXPECT_EQ(PxNatRegister(&server, 0, "bob", "chess", "key", 120), kPxNatUnreachable);
  EXPECT_GE(fakeSeconds - before, 15);
  EXPECT_EQ(PxNatStep(), kPxNatMissing);
}

TEST_F(NatTest, TokensRepeatEveryTwentyFiveSecondsAndALostServerIsReportedOnce) {
  HostThread host;
  ASSERT_TRUE(host.Started());
  host.KeepPorts();
  fakeSeconds = 5000;
  // Set before registering, so the module's times start from 5000 and move only when the test
  // moves them.
  PxSetSecondsClock(FakeSeconds);
  const PxNatServer server = ServerAt("127.0.0.1", host.NatPort());
  ASSERT_EQ(PxNatRegister(&server, 0, "carol", "chess", "key", 120), kPxNatDone);
  GameSocket answered;
  GameSocket quiet;
  quiet.silent = true;  // its tokens never reach the server
  std::vector<Result> results;
  int first = 0;
  int second = 0;
  PxNatStart(&first, SendToken, &answered, NoteResult, &results);
  PxNatStart(&second, SendToken, &quiet, NoteResult, &results);
  StepUntil([&] { return !results.empty() && quiet.sends > 0; });
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].clientId, first);
  EXPECT_EQ(answered.sends, 1);
  // 5024 is one second short of the repeat; 5025 reaches it.
  fakeSeconds += 24;
  PxNatStep();
  EXPECT_EQ(answered.sends, 1);
  fakeSeconds += 1;
  PxNatStep();
  EXPECT_EQ(answered.sends, 2);
  EXPECT_EQ(quiet.sends, 2);

  host.Stop();
  results.clear();
  fakeSeconds += 121;  // past the connection's 120 s of silence
  PxNatStep();
  PxNatStep();
  // Only the unanswered request is reported; the first already had its result.
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].clientId, second);
  EXPECT_EQ(results[0].code, kPxNatLost);
  EXPECT_FALSE(results[0].hasAnswer);
}

TEST_F(NatTest, ClientIdsWrapAfter256StartsAndTheNewRequestTakesTheOldPlace) {
  HostThread host;
  ASSERT_TRUE(host.Started());
  const PxNatServer server = ServerAt("127.0.0.1", host.NatPort());
  ASSERT_EQ(PxNatRegister(&server, 0, "dave", "chess", "key", 120), kPxNatDone);
  GameSocket game;
  std::vector<Result> results;
  int id = 0;
  // Ids run 1 to 255 and then 0, so the 256th start gets 0 and the next gets 1 again.
  for (int i = 0; i < 256; ++i)
    PxNatStart(&id, SendToken, &game, NoteResult, &results);
  EXPECT_EQ(id, 0);
  std::vector<Result> latest;
  PxNatStart(&id, SendToken, &game, NoteResult, &latest);
  EXPECT_EQ(id, 1);
  const PxNatRequest* request = PxNatInstance()->Request(1);
  ASSERT_NE(request, nullptr);
  // The user pointer shows that id 1 now belongs to the newest start, not the first.
  EXPECT_EQ(request->resultUser, &latest);
}

}  // namespace
}  // namespace qv
