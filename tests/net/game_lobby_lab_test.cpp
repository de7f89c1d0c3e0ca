// The LAN lobby across three hosts of the namespace lab, by real broadcast,
// each host a lanpeer with a script: Hana hosts "Friday" and sits in the
// lobby, Lee and Mo find the session and each other, talk by lobby messages,
// see the session change once and then go on pinging it, and see it go
// when the host stops it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support/net_lab.h"

namespace qv {
namespace {

std::string WriteScript(const std::string& folder, const std::string& name,
                        const std::string& text) {
  const std::string path = folder + "/" + name;
  std::ofstream(path) << text;
  return path;
}

std::vector<std::string> Lines(const std::string& output) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(output.substr(start, end - start));
  return lines;
}

int CountStarting(const std::vector<std::string>& lines, const std::string& start) {
  int count = 0;
  for (const std::string& line : lines)
    count += line.rfind(start, 0) == 0 ? 1 : 0;
  return count;
}

int FirstStarting(const std::vector<std::string>& lines, const std::string& start, int from = 0) {
  for (std::size_t i = static_cast<std::size_t>(from); i < lines.size(); ++i)
    if (lines[i].rfind(start, 0) == 0) return static_cast<int>(i);
  return -1;
}

TEST(LobbyLab, ThreeHostsFindASessionAndEachOtherTalkAndSeeItChangeAndGo) {
  test::NetLabWatchdog watchdog(150);
  char folderTemplate[] = "/tmp/qvlobby-XXXXXX";
  ASSERT_NE(::mkdtemp(folderTemplate), nullptr);
  const std::string folder = folderTemplate;
  const std::string host = WriteScript(folder, "hana", R"(session Friday 4
lobby Hana
until Lee 10.231.77.2
until message Lee 7 ready
refresh rapid
until message Lee 7 changed seen
stop
until message Lee 7 gone seen
)");
  const std::string lee = WriteScript(folder, "lee", R"(lobby Lee
until new session 1 Friday 10.231.77.1 18900
until session ping 1
until Hana 10.231.77.1
until Mo 10.231.77.3
say Hana 7 ready
until session changed 1 Friday 10.231.77.1 18900 rapid
next session ping 1
say Hana 7 changed seen
say Mo 10 challenge
until message Mo 7 accepted
until session gone 1
say Hana 7 gone seen
wait 1500
)");
  const std::string mo = WriteScript(folder, "mo", R"(lobby Mo
until new session 1 Friday 10.231.77.1 18900
until message Lee 10 challenge
say Lee 7 accepted
until session gone
wait 1500
)");
  test::NetLabOptions options;
  options.hosts = 3;
  options.timeoutSeconds = 120;
  const test::NetLabResult result = test::RunNetLab(options, {{0, {QV_LANPEER, "host", host}},
                                                              {1, {QV_LANPEER, "lobby", lee}},
                                                              {2, {QV_LANPEER, "lobby", mo}}});
  std::system(("rm -rf '" + folder + "'").c_str());
  if (!result.ran) GTEST_SKIP() << result.whyNot;
  ASSERT_FALSE(result.timedOut) << result.labLog;
  ASSERT_EQ(result.exitCodes.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_EQ(result.exitCodes[i], 0) << i << ":\n" << result.outputs[i] << result.labLog;

  const std::vector<std::string> seen = Lines(result.outputs[1]);
  EXPECT_EQ(CountStarting(seen, "new session 1 Friday 10.231.77.1 18900"), 1);
  EXPECT_EQ(CountStarting(seen, "session changed 1 "), 1) << result.outputs[1];
  const int changed = FirstStarting(seen, "session changed 1 ");
  EXPECT_GE(FirstStarting(seen, "session ping 1", changed), 0) << "pings after the change";
  EXPECT_EQ(CountStarting(seen, "session gone 1 "), 1);
  EXPECT_GE(FirstStarting(seen, "new player 1 "), 0);
  EXPECT_EQ(CountStarting(seen, "message Mo 7 accepted"), 1);
  const std::vector<std::string> mos = Lines(result.outputs[2]);
  EXPECT_EQ(CountStarting(mos, "message Lee 10 challenge"), 1) << result.outputs[2];
  const std::vector<std::string> hanas = Lines(result.outputs[0]);
  EXPECT_EQ(CountStarting(hanas, "message Lee 7 ready"), 1) << result.outputs[0];
}

}  // namespace
}  // namespace qv
