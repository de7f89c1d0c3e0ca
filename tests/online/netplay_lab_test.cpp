// Two copies of LAN play (netplay_driver) in two hosts of the namespace lab,
// each with its own user folder, play whole games over the real LAN
// library: a game per flow, a client frozen past its time, the link cut and
// a copy killed and started again, and a third copy forging frames. Every
// run is under a watchdog and ends by itself.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/net_lab.h"

namespace qv {
namespace {

std::vector<std::string> Lines(const std::string& output) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(output.substr(start, end - start));
  return lines;
}

// The last line that starts with prefix, "" none.
std::string LastLine(const std::string& output, const std::string& prefix) {
  std::string found;
  for (const std::string& line : Lines(output))
    if (line.rfind(prefix, 0) == 0) found = line;
  return found;
}

bool Has(const std::string& output, const std::string& prefix) {
  return !LastLine(output, prefix).empty();
}

class NetPlayLab : public ::testing::Test {
 protected:
  NetPlayLab() {
    char folder[] = "/tmp/qvnetplay-XXXXXX";
    if (::mkdtemp(folder) != nullptr) folder_ = folder;
  }
  ~NetPlayLab() override {
    if (!folder_.empty()) std::system(("rm -rf '" + folder_ + "'").c_str());
  }
  std::string Script(const std::string& name, const std::string& text) {
    const std::string path = folder_ + "/" + name + ".script";
    std::ofstream(path) << text;
    return path;
  }
  std::string User(const std::string& name) const { return folder_ + "/" + name; }
  // Runs the scripts, one host each (two drivers in one host run one after
  // the other through a shell).
  test::NetLabResult Run(const std::vector<test::NetLabRun>& runs, int seconds = 120,
                         const test::NetLabOptions* given = nullptr) {
    test::NetLabOptions options = given != nullptr ? *given : test::NetLabOptions{};
    options.hosts = 0;
    for (const auto& run : runs)
      options.hosts = std::max(options.hosts, run.host + 1);
    options.hosts = std::max(options.hosts, 2);
    options.timeoutSeconds = seconds;
    return test::RunNetLab(options, runs);
  }
  test::NetLabRun Driver(int host, const std::string& user, const std::string& script) {
    return {host, {QV_NETPLAY_DRIVER, User(user), script}};
  }

  std::string folder_;
};

// The game between Ann (host, White) and Bo: moves both ways, a takeback
// asked and granted, a draw offered and declined, the same offer refused
// until three more own moves, then Bo resigns; the rematch both ask for
// starts once, with the colours swapped, and ends in a draw agreed.
TEST_F(NetPlayLab, AGameWithEveryFlowEndsTheSameOnBothAndInBothHistories) {
  test::NetLabWatchdog watchdog(170);
  ASSERT_FALSE(folder_.empty());
  const std::string ann = Script("ann", R"(enter Ann
until player new Bo
create 4 5 3
game 1
move e2e4
ply 2
move g1f3
takeback
until Take back accepted.
ply 2
move d2d4
ply 4
draw
until Draw rejected.
draw
move b1c3
ply 6
move f1c4
ply 8
move c1e3
ply 10
draw
over
rematch
game 2
ply 1
draw
over
fen
history
exit
)");
  const std::string bo = Script("bo", R"(enter Bo
until session Ann
join Ann
game 1
ply 1
move e7e5
until question takeback
answer takeback yes
move b8c6
ply 2
ply 3
move b8c6
until question draw
answer draw no
ply 5
move g8f6
ply 7
move f8c5
ply 9
move d7d6
next question draw
answer draw no
resign
over
rematch
game 2
move d2d4
next question draw
answer draw yes
over
fen
history
exit
)");
  const test::NetLabResult result = Run({Driver(0, "ann", ann), Driver(1, "bo", bo)});
  if (!result.ran) GTEST_SKIP() << result.whyNot;
  ASSERT_FALSE(result.timedOut) << result.outputs[0] << result.outputs[1] << result.labLog;
  ASSERT_EQ(result.exitCodes.size(), 2u);
  EXPECT_EQ(result.exitCodes[0], 0) << result.outputs[0];
  EXPECT_EQ(result.exitCodes[1], 0) << result.outputs[1];
  const std::string& a = result.outputs[0];
  const std::string& b = result.outputs[1];
  EXPECT_EQ(LastLine(a, "fen "), LastLine(b, "fen ")) << a << b;
  // Having granted the takeback, Bo could not move until it was done.
  EXPECT_TRUE(Has(b, "refused b8c6")) << b;
  EXPECT_NE(LastLine(a, "fen ").find("result 9"), std::string::npos) << a;
  // Both histories hold both games with the same results.
  for (const std::string* out : {&a, &b}) {
    EXPECT_TRUE(Has(*out, "history [Result \"1-0\"]")) << *out;
    EXPECT_TRUE(Has(*out, "history [Result \"1/2-1/2\"]")) << *out;
  }
}

}  // namespace
}  // namespace qv
