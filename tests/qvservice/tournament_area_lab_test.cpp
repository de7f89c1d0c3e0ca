// A tournament game in the tournament area, between copies of the program's
// network front (tests/online/netplay_driver) and a real qvservice, inside
// `unshare -Urnm` (so all of it ends with the test): qvservice and Ada on
// 10.232.95.1, Bob on 10.232.95.2 and Cy on 10.232.96.2, each copy in a
// namespace of its own. Ada creates a round robin, all
// three join it, and the host's test clock is moved to its start. The two
// players of the first round go to the tournament area, where White opens
// the scheduled game's room and Black finds it and enters; they play it to
// its end, both report the result, and both leave the area for an ordinary
// folder; the third has the bye and stays out. Skipped where namespaces are
// not to be had.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string ReadAreaLabFile(const fs::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// area_lab.sh <folder> <build>: qvservice on the folder's data with its test
// clock, then ada.txt, bob.txt and cy.txt at once, each copy's output in
// <name>.out.
constexpr const char* kAreaLab =
    "set -u\n"
    "f=$1; B=$2\n"
    "fail() { echo \"lab: $*\"; exit 90; }\n"
    "mount -t tmpfs tmpfs /run || fail tmpfs\n"
    "mkdir -p /run/netns\n"
    "for ns in r13-tarea-srv r13-tarea-bob r13-tarea-cy; do ip netns add $ns || fail netns; done\n"
    "trap 'for ns in r13-tarea-srv r13-tarea-bob r13-tarea-cy; do ip netns del $ns; done' EXIT\n"
    "ip link add s0 netns r13-tarea-srv type veth peer name b0 netns r13-tarea-bob || fail veth\n"
    "ip link add s1 netns r13-tarea-srv type veth peer name c0 netns r13-tarea-cy || fail veth\n"
    "ip -n r13-tarea-srv addr add 10.232.95.1/24 dev s0 && ip -n r13-tarea-srv link set s0 up && "
    "ip -n r13-tarea-srv addr add 10.232.96.1/24 dev s1 && ip -n r13-tarea-srv link set s1 up && "
    "ip -n r13-tarea-srv link set lo up || fail srv\n"
    "ip -n r13-tarea-bob addr add 10.232.95.2/24 dev b0 && ip -n r13-tarea-bob link set b0 up && "
    "ip -n r13-tarea-bob link set lo up && ip -n r13-tarea-bob route add default via 10.232.95.1 "
    "|| fail bob\n"
    // Bob and Cy reach each other's games through the service's namespace.
    "ip netns exec r13-tarea-srv sysctl -qw net.ipv4.ip_forward=1 || fail forward\n"
    "ip -n r13-tarea-cy addr add 10.232.96.2/24 dev c0 && ip -n r13-tarea-cy link set c0 up && "
    "ip -n r13-tarea-cy link set lo up && ip -n r13-tarea-cy route add default via 10.232.96.1 "
    "|| fail cy\n"
    "nsenter --net=/run/netns/r13-tarea-srv $B/bin/qvservice --data $f/data --listen "
    "10.232.95.1:7700 --ports-file $f/ports --web 10.232.95.1:8080 --web-px-ini $f/PX.ini "
    "--web-test-clock on >> $f/host.log 2>&1 &\n"
    "host=$!\n"
    "for i in $(seq 100); do [ -s $f/ports ] && break; sleep 0.1; done\n"
    "[ -s $f/ports ] || fail service\n"
    "chat=$(awk '$1==\"chat\"{print $2}' $f/ports)\n"
    "printf '[Servers]\\nRouterIP0=10.232.95.1\\nRouterPort0=7700\\nIRCIP0=10.232.95.1\\n"
    "IRCPort0=%s\\n' \"$chat\" > $f/PX.ini\n"
    "sleep 0.3\n"
    "nsenter --net=/run/netns/r13-tarea-srv $B/tests/netplay_driver $f/ada $f/ada.txt > "
    "$f/ada.out 2>&1 &\n"
    "ada=$!\n"
    "nsenter --net=/run/netns/r13-tarea-bob $B/tests/netplay_driver $f/bob $f/bob.txt > "
    "$f/bob.out 2>&1 &\n"
    "bob=$!\n"
    "nsenter --net=/run/netns/r13-tarea-cy $B/tests/netplay_driver $f/cy $f/cy.txt > "
    "$f/cy.out 2>&1 &\n"
    "cy=$!\n"
    "wait $ada; ra=$?\n"
    "wait $bob; rb=$?\n"
    "wait $cy; rc=$?\n"
    "echo \"copies: $ra $rb $rc\"\n"
    "kill $host; wait $host\n"
    "exit $(( ra + rb + rc ))\n";

// Every copy runs the same steps; its part in the first round (White, Black
// or the bye) is the host's pairing.
std::string Script(const std::string& name, bool creator) {
  std::string s =
      "service http://10.232.95.1:8080/pxinit.php?user=%s&dp=%s\n"
      "web http://10.232.95.1:8080\n";
  if (!creator) s += "wait 1500\n";
  s += "account " + name + " pw-" + name + "-1\n";
  s += "login " + name + " pw-" + name + "-1\n";
  if (creator) s += "tourney create 3\n";
  s += "tourney join\n";
  if (creator) s += "tourney players 3\ntourney clock 600\n";
  s += "tourney next\n"
       // To the area, where White opens the scheduled game and Black enters.
       "as white area\nas black area\n"
       "as white tourney play\nas black tourney play\n"
       "as white game 1 60\nas black game 1 60\n"
       "as white move f2f3\n"
       "as black ply 1\nas black move e7e5\n"
       "as white ply 2\nas white move g2g4\n"
       "as black ply 3\nas black move d8h4\n"
       "as white over\nas black over\n"
       "as white fen\nas black fen\n"
       "as white tourney result\nas black tourney result\n"
       // Out of the area again.
       "as white area\nas black area\n"
       "tourney standings 1\n";
  return s;
}

bool HasAreaLabLine(const std::string& out, const std::string& line) {
  return out.find(line + "\n") != std::string::npos;
}

std::string AreaLabLineOf(const std::string& out, const std::string& prefix) {
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(prefix, 0) == 0) return line;
  return "";
}

TEST(TournamentAreaLab, TheScheduledGameIsMetAndPlayedInTheAreaAndTheAreaLeft) {
  char folderTemplate[] = "/tmp/qvarealab-XXXXXX";
  ASSERT_NE(mkdtemp(folderTemplate), nullptr);
  const fs::path folder = folderTemplate;
  std::ofstream(folder / "area_lab.sh") << kAreaLab;
  const std::map<std::string, bool> copies = {{"ada", true}, {"bob", false}, {"cy", false}};
  for (const auto& [name, creator] : copies)
    std::ofstream(folder / (name + ".txt")) << Script(name, creator);
  const std::string build = fs::path(QV_NETPLAY_DRIVER).parent_path().parent_path().string();
  const std::string command = "timeout 240 unshare -Urnm bash " + folder.string() +
                              "/area_lab.sh " + folder.string() + " " + build + " > " +
                              folder.string() + "/lab.log 2>&1";
  const int status = std::system(command.c_str());
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const std::string lab = ReadAreaLabFile(folder / "lab.log");
  if (code == 90 || lab.find("unshare") != std::string::npos) {
    fs::remove_all(folder);
    GTEST_SKIP() << "no lab here: " << lab;
  }
  std::map<std::string, std::string> out;
  std::string all = lab + ReadAreaLabFile(folder / "host.log");
  for (const auto& copy : copies) {
    out[copy.first] = ReadAreaLabFile(folder / (copy.first + ".out"));
    all += "\n" + copy.first + ":\n" + out[copy.first];
  }
  ASSERT_EQ(code, 0) << all;

  // The host paired two of the three for the first round.
  std::string white, black, bye;
  for (const auto& [name, text] : out) {
    const std::string scheduled = AreaLabLineOf(text, "scheduled ");
    ASSERT_FALSE(scheduled.empty()) << all;
    std::istringstream fields(scheduled.substr(10));
    int round = 0;
    std::string w, b;
    fields >> round >> w >> b;
    if (round != 1)
      bye = name;
    else
      (w == name ? white : black) = name;
  }
  ASSERT_FALSE(white.empty() || black.empty() || bye.empty()) << all;

  // Both went into the area's folder (3) and came back to an ordinary one;
  // the bye stayed out.
  for (const std::string& player : {white, black}) {
    const std::string& text = out[player];
    const auto in = text.find("area 1 folder 3\n");
    ASSERT_NE(in, std::string::npos) << text;
    EXPECT_NE(text.find("area 0 folder 1\n", in), std::string::npos) << text;
  }
  EXPECT_EQ(out[bye].find("area "), std::string::npos) << out[bye];

  // White's room was found in the area and the game played to its end on
  // both boards: Black mates.
  EXPECT_TRUE(HasAreaLabLine(out[white], "tourney room")) << out[white];
  EXPECT_TRUE(HasAreaLabLine(out[black], "entering")) << out[black];
  const std::string end = AreaLabLineOf(out[white], "fen ");
  EXPECT_NE(end.find("6Pq/5P2/PPPPP2P"), std::string::npos) << out[white];
  EXPECT_EQ(end, AreaLabLineOf(out[black], "fen ")) << out[black];

  // The host booked the agreed result once: Black won, White lost.
  EXPECT_TRUE(HasAreaLabLine(out[bye], "standing " + black + " 1 0 0")) << all;
  EXPECT_TRUE(HasAreaLabLine(out[bye], "standing " + white + " 0 0 1")) << all;
  EXPECT_TRUE(HasAreaLabLine(out[bye], "standing " + bye + " 0 0 0")) << out[bye];
  if (!::testing::Test::HasFailure()) fs::remove_all(folder);
}

}  // namespace
