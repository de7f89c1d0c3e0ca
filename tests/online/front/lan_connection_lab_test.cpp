// Copies of the network front on the LAN of the namespace lab, each a
// front_lab_peer with a script: they find each other in the lobby and talk
// there, one creates a session, another joins it, both see the members, and
// they leave; a copy that vanishes without a word is noticed in bounded time.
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

int Count(const std::string& output, const std::string& line) {
  int count = 0;
  for (const std::string& l : Lines(output))
    count += l == line ? 1 : 0;
  return count;
}

// The index of the first line equal to line from index from, -1 none.
int IndexOf(const std::string& output, const std::string& line, int from = 0) {
  const std::vector<std::string> lines = Lines(output);
  for (std::size_t i = static_cast<std::size_t>(from); i < lines.size(); ++i)
    if (lines[i] == line) return static_cast<int>(i);
  return -1;
}

class LanFrontLab : public ::testing::Test {
 protected:
  LanFrontLab() {
    char folder[] = "/tmp/qvfront-XXXXXX";
    if (::mkdtemp(folder) != nullptr) folder_ = folder;
  }
  ~LanFrontLab() override {
    if (!folder_.empty()) std::system(("rm -rf '" + folder_ + "'").c_str());
  }
  std::string Script(const std::string& name, const std::string& text) {
    const std::string path = folder_ + "/" + name;
    std::ofstream(path) << text;
    return path;
  }

  std::string folder_;
};

TEST_F(LanFrontLab, ThreeCopiesMeetOneHostsOneJoinsAllSeeTheMembersAndTheyLeave) {
  test::NetLabWatchdog watchdog(170);
  ASSERT_FALSE(folder_.empty());
  // Ann hosts; once her guest has left she stops hosting. Cy only watches
  // the lobby. The lines are said as soon as the speaker lists the others:
  // a receiver keeps a line from a player it has not listed yet until it
  // does.
  const std::string ann = Script("ann", R"(enter Ann
until player new Bo
until player new Cy
until chat Bo 3 hello Ann
until chat Cy 0 hi all
create 2
until joined Bo
members
until opponent left
members
leave
until player gone Bo
exit
)");
  const std::string bo = Script("bo", R"(enter Bo
until player new Ann
until player new Cy
say Ann hello Ann
until chat Cy 3 hi Bo
until chat Cy 0 hi all
# Listed at once with its host, or first empty and then changed.
until Ann 1
join Ann
until joined Ann
members
until session changed Ann 2
wait 3000
leave
within 10 session gone Ann
exit
)");
  const std::string cy = Script("cy", R"(enter Cy
until player new Ann
until player new Bo
say Bo hi Bo
shout hi all
until session new Ann
until Ann 2
until session gone Ann
until player gone Bo
exit
)");
  test::NetLabOptions options;
  options.hosts = 3;
  options.timeoutSeconds = 150;
  const test::NetLabResult result = test::RunNetLab(
      options,
      {{0, {QV_FRONT_LAB_PEER, ann}}, {1, {QV_FRONT_LAB_PEER, bo}}, {2, {QV_FRONT_LAB_PEER, cy}}});
  if (!result.ran) GTEST_SKIP() << result.whyNot;
  ASSERT_FALSE(result.timedOut) << result.labLog;
  ASSERT_EQ(result.exitCodes.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_EQ(result.exitCodes[i], 0) << i << ":\n" << result.outputs[i] << result.labLog;
  const std::string& host = result.outputs[0];
  const std::string& guest = result.outputs[1];
  const std::string& watcher = result.outputs[2];

  // The host and the guest list the same two members.
  EXPECT_EQ(Count(host, "members Ann Bo"), 1) << host;
  EXPECT_EQ(Count(guest, "members Ann Bo"), 1) << guest;
  EXPECT_EQ(Count(host, "hosting Ann1 1"), 1) << host;
  EXPECT_EQ(Count(guest, "in Ann1 1"), 1) << guest;
  // Each copy lists every player once.
  for (const std::string* output : {&host, &guest, &watcher}) {
    for (const char* line : {"player new Ann", "player new Bo", "player new Cy"})
      EXPECT_EQ(Count(*output, line), 1) << line << "\n" << *output;
  }
  // Lobby chat: a private line reaches its one player, once.
  EXPECT_EQ(Count(host, "chat Bo 3 hello Ann"), 1) << host;
  EXPECT_EQ(Count(watcher, "chat Bo 3 hello Ann"), 0) << watcher;
  EXPECT_EQ(Count(guest, "chat Cy 3 hi Bo"), 1) << guest;
  EXPECT_EQ(Count(host, "chat Cy 3 hi Bo"), 0) << host;
  // A public one reaches everybody, once.
  EXPECT_EQ(Count(host, "chat Cy 0 hi all"), 1) << host;
  EXPECT_EQ(Count(guest, "chat Cy 0 hi all"), 1) << guest;
  EXPECT_EQ(Count(watcher, "chat Cy 0 hi all"), 0) << watcher;
  // The watcher saw the session come, fill and go, in that order.
  const std::vector<std::string> lines = Lines(watcher);
  int seen = -1, filled = -1, gone = -1;
  for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
    const std::string& line = lines[static_cast<std::size_t>(i)];
    if (seen < 0 && line.rfind("session new Ann ", 0) == 0) seen = i;
    if (filled < 0 && (line == "session new Ann 2" || line == "session changed Ann 2")) filled = i;
    if (gone < 0 && line.rfind("session gone Ann ", 0) == 0) gone = i;
  }
  EXPECT_GE(seen, 0) << watcher;
  EXPECT_GE(filled, seen) << watcher;
  EXPECT_GT(gone, filled) << watcher;
  // The host saw the guest go from the session.
  EXPECT_LT(IndexOf(host, "members Ann Bo"), IndexOf(host, "members Ann")) << host;
  // Leaving the lobby announces every player still listed.
  EXPECT_GE(IndexOf(host, "player gone Cy"), 0) << host;
}

TEST_F(LanFrontLab, AGuestThatVanishesIsNoticedByTheLobbyAndTheSession) {
  test::NetLabWatchdog watchdog(170);
  ASSERT_FALSE(folder_.empty());
  const std::string ann = Script("ann", R"(enter Ann
until player new Bo
create 2
until joined Bo
members
within 10 player gone Bo
within 60 left
members
exit
)");
  const std::string bo = Script("bo", R"(enter Bo
# Listed at once with its host, or first empty and then changed.
until Ann 1
join Ann
until joined Ann
members
wait 1000
crash
)");
  test::NetLabOptions options;
  options.hosts = 2;
  options.timeoutSeconds = 150;
  const test::NetLabResult result =
      test::RunNetLab(options, {{0, {QV_FRONT_LAB_PEER, ann}}, {1, {QV_FRONT_LAB_PEER, bo}}});
  if (!result.ran) GTEST_SKIP() << result.whyNot;
  ASSERT_FALSE(result.timedOut) << result.labLog;
  ASSERT_EQ(result.exitCodes.size(), 2u);
  EXPECT_EQ(result.exitCodes[0], 0) << result.outputs[0] << result.labLog;
  EXPECT_EQ(result.exitCodes[1], 0) << result.outputs[1];
  EXPECT_EQ(Count(result.outputs[1], "members Ann Bo"), 1) << result.outputs[1];
  // The host's session noticed too: Bo is no longer a member.
  const std::string& host = result.outputs[0];
  EXPECT_LT(IndexOf(host, "members Ann Bo"), IndexOf(host, "members Ann")) << host;
}

}  // namespace
}  // namespace qv
