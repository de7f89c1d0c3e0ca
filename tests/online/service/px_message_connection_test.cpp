// The message connection against px_fake_router.py on loopback: the key
// exchange both ways, pinning, kept messages, and the refusals of a wide
// key, a long step 1 and an oversized frame.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "online/service/px_message_connection.h"

namespace qv {
namespace {

// Runs the router script as a child process and learns from the first line it prints which port to
// connect to and which key fingerprint to expect.
class FakeRouter {
 public:
  explicit FakeRouter(const std::string& mode) {
    const std::string command = std::string(QV_PYTHON) + " " + QV_PX_FAKE_ROUTER + " " + mode +
                                " " + QV_SERVICE_CONSTANTS_JSON;
    pipe_ = ::popen(command.c_str(), "r");
    char line[200] = {};
    // Blocks until the script prints a line or ends, so the port is known before any test
    // connects.
    if (pipe_ && std::fgets(line, sizeof line, pipe_)) {
      int port = 0;
      char fingerprint[64] = {};
      // The width 63 leaves room for the closing null in the 64-byte array. Unless both fields
      // parse, the port stays 0, which Connected reports as a failure.
      if (std::sscanf(line, "port %d fingerprint %63s", &port, fingerprint) == 2) {
        port_ = static_cast<std::uint16_t>(port);
        fingerprint_ = fingerprint;
      }
    }
  }
  ~FakeRouter() {
    // pclose waits for the child to exit. The tests declare the router before the connection, so
    // the connection is destroyed first and the script is not left waiting on an open one.
    if (pipe_) ::pclose(pipe_);
  }
  std::uint16_t Port() const { return port_; }
  const std::string& Fingerprint() const { return fingerprint_; }

 private:
  FILE* pipe_ = nullptr;
  std::uint16_t port_ = 0;
  std::string fingerprint_;
};

// The next message the connection hands out, polling for at most 5 seconds.
std::unique_ptr<PxWireMessage> Await(PxMessageConnection& connection) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < end) {
    // Messages already taken in are handed out before the next poll, so one that arrived ahead of
    // the connection's end is still returned.
    if (auto message = connection.NextMessage()) return message;
    if (!connection.Poll()) return nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return nullptr;
}

std::string FirstText(const PxWireMessage& message) {
  std::string text;
  // The kind has to be tested before the cast, which checks nothing at run time; a relay message
  // gives an empty text.
  if (message.Kind() != kPxRelayKind)
    static_cast<const PxListMessage&>(message).Body().GetStdString(0, text);
  return text;
}

std::unique_ptr<PxMessageConnection> Connected(const FakeRouter& router) {
  auto connection = std::make_unique<PxMessageConnection>(kPxWithStream, 0, 8, 2, 0, 0, 0);
  // EXPECT is used because the ASSERT macros return without a value and so do not compile in a
  // function that returns one.
  EXPECT_NE(router.Port(), 0);
  EXPECT_TRUE(connection->Connect("127.0.0.1", router.Port(), 0));
  return connection;
}

TEST(PxMessageConnection, TakesTheRoutersSessionKeyAndKeepsWhatArrivedDuringTheWait) {
  FakeRouter router("answer");
  auto connection = Connected(router);
  ASSERT_TRUE(connection->StartSecureSession());
  EXPECT_TRUE(connection->IsSecure());
  // This message came in while StartSecureSession was waiting for the key. It must be kept and
  // handed out ahead of the welcome, still as a plain list.
  auto early = Await(*connection);
  ASSERT_NE(early, nullptr);
  EXPECT_EQ(early->Kind(), kPxListKind);
  EXPECT_EQ(FirstText(*early), "early");
  auto welcome = Await(*connection);
  ASSERT_NE(welcome, nullptr);
  EXPECT_EQ(welcome->Kind(), kPxSecureKind);
  EXPECT_EQ(FirstText(*welcome), "welcome");
  PxList body;
  body.AddString("echo me");
  // Built on the connection's own crypto, so a readable echo shows that both ends hold the same
  // session key.
  ASSERT_TRUE(connection->Queue(PxSecureListMessage(&connection->Crypto(), 24, 0, 8, 2, &body)));
  auto echo = Await(*connection);
  ASSERT_NE(echo, nullptr);
  EXPECT_EQ(FirstText(*echo), "echo me");
}

TEST(PxMessageConnection, SealsItsSessionKeyForTheRoutersKeyAndHonoursAPin) {
  // Runs once without a pin and once with the fingerprint the router printed; the exchange has to
  // succeed both times.
  for (const bool pinned : {false, true}) {
    FakeRouter router("offer");
    auto connection = Connected(router);
    if (pinned) connection->PinRouterKey(router.Fingerprint());
    ASSERT_TRUE(connection->StartSecureSession()) << pinned;
    auto welcome = Await(*connection);
    ASSERT_NE(welcome, nullptr) << pinned;
    EXPECT_EQ(welcome->Kind(), kPxSecureKind);
    EXPECT_EQ(FirstText(*welcome), "welcome");
  }
}

TEST(PxMessageConnection, APinStopsTheExchangeWithAnotherKeyOrAKeyTheRouterChose) {
  // With "offer" the router's key does not match the pin. With "answer" the router picks the
  // session key itself, and a pinned connection refuses that too.
  for (const char* mode : {"offer", "answer"}) {
    FakeRouter router(mode);
    auto connection = Connected(router);
    connection->PinRouterKey(std::string(40, '0'));
    EXPECT_FALSE(connection->StartSecureSession()) << mode;
    EXPECT_TRUE(connection->ExchangeFailed()) << mode;
    // A failed exchange also ends the connection, so there is no falling back to plain messages.
    EXPECT_FALSE(connection->Poll());
  }
}

TEST(PxMessageConnection, RefusesAWideKeyALongStepOneAndAnOversizedFrame) {
  for (const char* mode : {"offer-wide", "long-step1"}) {
    FakeRouter router(mode);
    auto connection = Connected(router);
    EXPECT_FALSE(connection->StartSecureSession()) << mode;
    EXPECT_TRUE(connection->ExchangeFailed()) << mode;
  }
  FakeRouter router("big-frame");
  auto connection = Connected(router);
  // Capture has to start before Await, because the line is printed while the connection polls.
  testing::internal::CaptureStdout();
  EXPECT_EQ(Await(*connection), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "On a lSize>MAXMESSAGESIZE\n");
  // Await also returns null after its 5 seconds, so this poll shows that the frame really ended
  // the connection.
  EXPECT_FALSE(connection->Poll());
}

TEST(PxMessageConnection, LapsAreMillisecondsSinceTheLastLap) {
  PxMessageConnection connection(kPxWithStream, 0, 8, 2, 0, 0, 0);
  EXPECT_TRUE(PxMessageConnection::ClockInit());
  connection.Lap();
  // The first lap only sets the mark; the second follows within the same millisecond.
  EXPECT_EQ(connection.Lap(), 0);
  EXPECT_FALSE(connection.StartSecureSession());  // not connected
}

}  // namespace
}  // namespace qv
