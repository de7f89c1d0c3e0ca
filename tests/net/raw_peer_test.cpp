// The stream channel against raw_peer.py, a peer written from the wire format
// alone that mixes gapped, old, out-of-window, badly summed and malformed
// segments into a stream, that claims another player's datagram channel,
// floods a session publisher with seeks, and forges lobby messages and
// session bodies.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "mux_test_peers.h"
#include "net/game_lobby.h"
#include "net/game_server.h"
#include "net/net_startup.h"
#include "support/net_lab.h"

namespace qv {
namespace {

TEST(RawPythonPeer, TheStreamSurvivesEverySegmentItShouldIgnore) {
  test::NetLabWatchdog watchdog(60);
  UdpMuxLayer layer;
  ASSERT_TRUE(test::OpenOnLoopback(layer));
  std::atomic<bool> stop{false};
  std::thread poller(NetPollThread, &layer, &stop);
  CInetMuxAddr at = test::ChannelOn(layer, 18900);
  CTCPOverUDPMuxLayerSocket* listener =
      layer.FindStream(layer.OpenChannel(kStreamSocket, &at, false));
  ASSERT_NE(listener, nullptr);
  listener->Listen(4);
  listener->SetBlocking(false);

  const std::string command = "python3 " QV_SOURCE_DIR "/tests/net/raw_peer.py stream-survives " +
                              std::to_string(layer.LocalPort()) + " 18900 2>&1";
  FILE* peer = ::popen(command.c_str(), "r");
  ASSERT_NE(peer, nullptr);

  std::vector<std::string> got;
  CTCPOverUDPMuxLayerSocket* child = nullptr;
  bool ended = false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!ended && std::chrono::steady_clock::now() < end) {
    if (child == nullptr) {
      child = layer.FindStream(listener->Accept());
      if (child != nullptr) child->SetBlocking(false);
    } else {
      char buffer[64];
      const int length = child->Receive(buffer, sizeof buffer);
      if (length > 0) {
        got.emplace_back(buffer, static_cast<std::size_t>(length));
        EXPECT_EQ(child->Send(buffer, length), length);
      }
      ended = length == 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::string output;
  char line[256];
  while (std::fgets(line, sizeof line, peer) != nullptr)
    output += line;
  const int status = ::pclose(peer);
  stop = true;
  poller.join();
  EXPECT_EQ(status, 0) << output;
  EXPECT_EQ(got, std::vector<std::string>({"m1", "m2", "m3"})) << output;
  EXPECT_TRUE(ended);
}

TEST(RawPythonPeer, AGameServerOpensADatagramChannelOnlyFromThePlayersOwnHost) {
  test::NetLabWatchdog watchdog(60);
  UdpMuxLayer layer;
  ASSERT_TRUE(test::OpenOnLoopback(layer));
  std::atomic<bool> stop{false};
  std::thread poller(NetPollThread, &layer, &stop);
  CGameServer server(&layer);
  server.SetLocalAddressSource([](char out[16]) { CopyBounded(out, "10.9.8.7", 16); });
  ASSERT_TRUE(server.Start(false, false));
  ASSERT_TRUE(server.CreateSession("Friday", "", true, 4, 0, "", "1.0", "", true));
  std::thread host([&] {
    while (!stop) {
      server.Poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });

  const std::string command = "python3 " QV_SOURCE_DIR
                              "/tests/net/raw_peer.py udpconnect-elsewhere " +
                              std::to_string(layer.LocalPort()) + " " QV_NET_CONSTANTS_JSON " 2>&1";
  FILE* peer = ::popen(command.c_str(), "r");
  ASSERT_NE(peer, nullptr);
  std::string output;
  char line[256];
  while (std::fgets(line, sizeof line, peer) != nullptr)
    output += line;
  const int status = ::pclose(peer);
  stop = true;
  host.join();
  server.Stop();
  poller.join();
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("udpconnect guarded"), std::string::npos) << output;
}

std::string ReadAll(FILE* peer) {
  std::string output;
  char line[256];
  while (std::fgets(line, sizeof line, peer) != nullptr)
    output += line;
  return output;
}

TEST(RawPythonPeer, APublisherAnswersASeekFloodOnceAndNobodyOffItsSubnet) {
  test::NetLabWatchdog watchdog(60);
  UdpMuxLayer layer;
  CInetAddr local;
  local.SetAddress(inet_addr("127.0.0.3"), 0);
  ASSERT_EQ(layer.Open(local), 0);
  ManualNetClock stopped;  // the publisher's second never ends
  CSessionPublisher publisher(&layer, stopped);
  publisher.SetLocalSubnetSource([] {
    return LocalSubnet{inet_addr("127.0.0.3"), inet_addr("255.255.255.0")};
  });
  ASSERT_TRUE(publisher.Open());
  for (const char* name : {"Tea", "Toast"}) {
    CLobbySession session;
    CopyBounded(session.name, name, sizeof session.name);
    ASSERT_TRUE(publisher.Publish(session));
  }
  std::atomic<bool> stop{false};
  std::thread poller(NetPollThread, &layer, &stop);
  std::thread answers([&] {
    while (!stop) {
      publisher.AnswerSeeks();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  const std::string command = "python3 " QV_SOURCE_DIR "/tests/net/raw_peer.py seek-flood " +
                              std::to_string(layer.LocalPort()) + " 127.0.0.3 2 2>&1";
  FILE* peer = ::popen(command.c_str(), "r");
  ASSERT_NE(peer, nullptr);
  const std::string output = ReadAll(peer);
  const int status = ::pclose(peer);
  stop = true;
  answers.join();
  poller.join();
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("seeks guarded"), std::string::npos) << output;
}

struct LobbyLines : IGameLobbyListener {
  std::vector<std::string> lines;
  void OnLobbyJoined(int, int, const char*) override {}
  void OnNewSession(const CLobbySession& s) override {
    lines.push_back(std::string("new session ") + s.name + " " + std::to_string(s.players));
  }
  void OnSessionGone(const CLobbySession&) override {}
  void OnSessionChanged(const CLobbySession& s) override {
    lines.push_back(std::string("session changed ") + s.name);
  }
  void OnSessionPing(int, int) override {}
  void OnNewPlayer(const CLobbyPlayer& p) override {
    lines.push_back(std::string("new player ") + p.name + " " + p.address.GetText());
  }
  void OnPlayerGone(const CLobbyPlayer&) override {}
  void OnPlayerChanged(const CLobbyPlayer& p) override {
    lines.push_back(std::string("player changed ") + p.name + " " + p.address.GetText());
  }
  void OnPlayerPing(int, int) override {}
  void OnLobbyMessage(const SGameMessage& m) override {
    lines.push_back("message " + std::to_string(m.senderId) + " " + std::to_string(m.op) + " " +
                    std::string(reinterpret_cast<const char*>(m.payload.data()),
                                static_cast<std::size_t>(m.payloadLength)));
  }
};

TEST(RawPythonPeer, ALobbyDropsForgedMessagesAndSessionBodiesAndGoesOn) {
  test::NetLabWatchdog watchdog(60);
  UdpMuxLayer layer;
  CInetAddr local;
  local.SetAddress(inet_addr("127.0.0.3"), 0);
  ASSERT_EQ(layer.Open(local), 0);
  const std::string command = "python3 " QV_SOURCE_DIR
                              "/tests/net/raw_peer.py lobby-hostile " QV_NET_CONSTANTS_JSON " 2>&1";
  FILE* peer = ::popen(command.c_str(), "r");
  ASSERT_NE(peer, nullptr);
  char first[64] = {};
  ASSERT_NE(std::fgets(first, sizeof first, peer), nullptr);
  int port = 0;
  ASSERT_EQ(std::sscanf(first, "port %d", &port), 1) << first;

  CGameLobbyLan lobby(&layer);
  LobbyLines events;
  lobby.SetLocalSubnetSource([] {
    return LocalSubnet{inet_addr("127.0.0.3"), inet_addr("255.255.255.0")};
  });
  lobby.SetBroadcastTarget(inet_addr("127.0.0.2"), static_cast<std::uint16_t>(port));
  CGameLobbyInitialization init;
  init.Set(kLobbyKindLocalNetwork, nullptr);
  ASSERT_EQ(lobby.SetListener(&events), kLobbyOk);
  ASSERT_EQ(lobby.Initialize(&init), kLobbyOk);
  ASSERT_EQ(lobby.Start(), 1);
  ASSERT_EQ(lobby.Activate(true), kLobbyOk);
  std::atomic<bool> stop{false};
  std::thread poller(NetPollThread, &layer, &stop);
  std::thread polls([&] {
    while (!stop) {
      EXPECT_EQ(lobby.Poll(), kLobbyOk);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  const std::string output = ReadAll(peer);
  const int status = ::pclose(peer);
  stop = true;
  polls.join();
  poller.join();
  lobby.Stop();
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("lobby guarded"), std::string::npos) << output;
  const std::vector<std::string> expected = {"new player Eve 127.0.0.2", "new session Tea 0",
                                             "message 1 7 from eve"};
  std::vector<std::string> got = events.lines;
  std::erase_if(got, [](const std::string& line) { return line.rfind("session changed", 0) == 0; });
  EXPECT_EQ(got, expected) << output;
}

}  // namespace
}  // namespace qv
