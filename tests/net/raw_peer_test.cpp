// The stream channel against raw_peer.py, a peer written from the wire format
// alone that mixes gapped, old, out-of-window, badly summed and malformed
// segments into a stream, and that claims another player's datagram channel.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "mux_test_peers.h"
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

}  // namespace
}  // namespace qv
