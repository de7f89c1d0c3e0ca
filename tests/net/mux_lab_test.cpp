// Stream channels between hosts of the namespace lab, each host's layer on
// the real mux port, over a clean link and one that loses, doubles and
// reorders datagrams.
#include <gtest/gtest.h>

#include <cstdio>

#include "support/net_lab.h"

namespace qv {
namespace {

using test::NetLabOptions;
using test::NetLabResult;
using test::NetLabRun;

NetLabResult EchoAcrossTheLab(NetLabOptions options, int count) {
  options.relayProgram = QV_MUX_LAB_PEER;
  const std::vector<NetLabRun> runs = {
      {1, {QV_MUX_LAB_PEER, "serve", "18900", std::to_string(count), std::to_string(options.seed)}},
      {0,
       {QV_MUX_LAB_PEER, "connect", "{addr:1}", "18900", std::to_string(count),
        std::to_string(options.seed)}},
  };
  return test::RunNetLab(options, runs);
}

void ExpectBothEndsSucceeded(const NetLabResult& result) {
  ASSERT_FALSE(result.timedOut) << result.labLog;
  ASSERT_EQ(result.exitCodes.size(), 2u);
  EXPECT_EQ(result.exitCodes[0], 0) << result.outputs[0] << result.labLog;
  EXPECT_EQ(result.exitCodes[1], 0) << result.outputs[1] << result.labLog;
}

TEST(MuxLab, StreamsCarryEveryMessageOnceAndInOrderBetweenHosts) {
  test::NetLabWatchdog watchdog(120);
  NetLabOptions options;
  options.seed = 7;
  const NetLabResult result = EchoAcrossTheLab(options, 200);
  if (!result.ran) GTEST_SKIP() << result.whyNot;
  ExpectBothEndsSucceeded(result);
}

TEST(MuxLab, StreamsSurviveLossDuplicationAndReordering) {
  test::NetLabWatchdog watchdog(170);
  NetLabOptions options;
  options.lossPercent = 5;
  options.duplicatePercent = 5;
  options.reorderPercent = 5;
  options.seed = 11;
  options.timeoutSeconds = 150;
  const NetLabResult result = EchoAcrossTheLab(options, 300);
  if (!result.ran) GTEST_SKIP() << result.whyNot;
  ExpectBothEndsSucceeded(result);
  if (!result.netem) {
    // The relay did its work: something was lost, doubled and held back.
    long forwarded = 0, dropped = 0, doubled = 0, held = 0;
    const auto at = result.labLog.find("relay: ");
    ASSERT_NE(at, std::string::npos) << result.labLog;
    std::sscanf(result.labLog.c_str() + at,
                "relay: %ld forwarded, %ld dropped, %ld doubled, %ld held back", &forwarded,
                &dropped, &doubled, &held);
    EXPECT_GT(dropped, 0);
    EXPECT_GT(doubled, 0);
    EXPECT_GT(held, 0);
  }
}

}  // namespace
}  // namespace qv
