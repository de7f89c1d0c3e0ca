/*
 * Checks a LAN game host against a fake server whose start result and end the test decides. The
 * fixture passes the host a factory, so each server made shares the fixture's end flag and poll
 * counter. Those two are atomic because the server is polled on another thread while the test
 * thread sets the one and reads the other.
 */
#include "online/front/lan_game_host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

#include "online/front/active_session.h"

namespace qv {
namespace {

// A server without sockets: it starts as told and ends when told.
class FakeServer final : public CGameServer {
 public:
  FakeServer(bool starts, std::atomic<bool>& end, std::atomic<int>& polls)
      : CGameServer(nullptr), starts_(starts), end_(end), polls_(polls) {}
  bool Start(bool, bool) override { return starts_; }
  bool Stop() override { return true; }
  // Counts before it looks at the end flag, so the poll that returns false is counted too.
  bool Poll() override {
    ++polls_;
    return !end_;
  }

 private:
  bool starts_;
  std::atomic<bool>& end_;
  std::atomic<int>& polls_;
};

class LanGameHostTest : public ::testing::Test {
 protected:
  LanGameHostTest()
      : host_([this] { return std::make_unique<FakeServer>(starts_, end_, polls_); }) {
    SessionSetup setup = NameGameSession("anna", "10.0.0.2", 1, false, true);
    std::snprintf(params_.name, sizeof params_.name, "%s", setup.name.c_str());
    std::snprintf(params_.creator, sizeof params_.creator, "anna");
    std::snprintf(params_.password, sizeof params_.password, "%s", setup.password.c_str());
    params_.maxPlayers = 2;
    params_.maxSpectators = 3;
    info_.uid = 4242;
  }
  // Spins without a time limit, and the count is never reset between servers of one test.
  void WaitForPolls(int count) {
    while (polls_ < count)
      std::this_thread::yield();
  }

  bool starts_ = true;
  std::atomic<bool> end_{false};
  std::atomic<int> polls_{0};
  SessionParams params_;
  CSessionInfo info_;
  // Declared last, so it is destroyed first, while the flag and counter its server refers to still
  // exist.
  CLanGameHost host_;
};

TEST_F(LanGameHostTest, HostsTheSessionWithItsSecretAndAdmitsOnlyItsUid) {
  ASSERT_TRUE(host_.Host(params_, info_, false));
  CGameServer* server = host_.Server();
  ASSERT_NE(server, nullptr);
  EXPECT_STREQ(server->Session().name, params_.name);
  EXPECT_TRUE(server->Session().hasPassword);
  EXPECT_EQ(std::strncmp(server->Session().password, params_.password, 16), 0);
  EXPECT_EQ(server->Session().maxPlayers, 2);
  CSessionInfo described;
  EXPECT_TRUE(described.Parse(reinterpret_cast<const std::uint8_t*>(server->Session().info),
                              sizeof server->Session().info));
  EXPECT_EQ(described.uid, 4242);
  const std::uint8_t identity[20] = {};
  EXPECT_EQ(server->ValidatePlayer("bert", false, identity, 4242), 0);
  EXPECT_NE(server->ValidatePlayer("bert", false, identity, 4243), 0);

  // A second poll shows that the loop went on after the first returned true.
  WaitForPolls(2);
  EXPECT_FALSE(host_.Finished());
  EXPECT_FALSE(host_.Host(params_, info_, false));  // one server at a time
  host_.Stop();
  EXPECT_FALSE(host_.Hosting());
  EXPECT_FALSE(host_.Finished());
}

TEST_F(LanGameHostTest, AServerThatEndsIsReportedOnceAndAFailedStartLeavesNothing) {
  ASSERT_TRUE(host_.Host(params_, info_, false));
  end_ = true;
  // The true result that ends this loop uses up the report, so the later call gives false.
  while (!host_.Finished())
    std::this_thread::yield();
  EXPECT_FALSE(host_.Hosting());
  EXPECT_FALSE(host_.Finished());

  // Each server copies this value when made, so it affects only the next one.
  starts_ = false;
  EXPECT_FALSE(host_.Host(params_, info_, false));
  EXPECT_FALSE(host_.Hosting());
}

}  // namespace
}  // namespace qv
