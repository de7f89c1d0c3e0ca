// A game session across hosts of the namespace lab: one host serves, three
// players on three other hosts join, find direct datagram paths to each
// other and exchange messages both straight and through the server.
#include <gtest/gtest.h>

#include "support/net_lab.h"

namespace qv {
namespace {

TEST(GameLab, ThreePlayersOnThreeHostsReachEachOtherStraightAndThroughTheServer) {
  test::NetLabWatchdog watchdog(150);
  test::NetLabOptions options;
  options.hosts = 4;
  options.timeoutSeconds = 120;
  const std::vector<test::NetLabRun> runs = {
      {0, {QV_GAME_LAB_PEER, "host", "3"}},
      {1, {QV_GAME_LAB_PEER, "join", "{addr:0}", "Ann", "3"}},
      {2, {QV_GAME_LAB_PEER, "join", "{addr:0}", "Bob", "3"}},
      {3, {QV_GAME_LAB_PEER, "join", "{addr:0}", "Cleo", "3"}},
  };
  const test::NetLabResult result = test::RunNetLab(options, runs);
  if (!result.ran) GTEST_SKIP() << result.whyNot;
  ASSERT_FALSE(result.timedOut) << result.labLog;
  ASSERT_EQ(result.exitCodes.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i)
    EXPECT_EQ(result.exitCodes[i], 0) << i << ":\n" << result.outputs[i] << result.labLog;
  // Every player heard the two others both ways.
  const char* names[3] = {"Ann", "Bob", "Cleo"};
  for (std::size_t i = 1; i < 4; ++i) {
    const std::string& output = result.outputs[i];
    EXPECT_NE(output.find(" direct\n"), std::string::npos) << output;
    for (std::size_t other = 0; other < 3; ++other) {
      if (other == i - 1) continue;
      EXPECT_NE(output.find(std::string(" 70 from ") + names[other]), std::string::npos) << output;
      EXPECT_NE(output.find(std::string(" 71 from ") + names[other]), std::string::npos) << output;
    }
  }
}

}  // namespace
}  // namespace qv
