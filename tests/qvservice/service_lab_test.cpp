// Two copies of the program's network front (tests/online/netplay_driver)
// play through qvservice, each in a network namespace of its own inside
// `unshare -Urnm` (so all of it ends with the test): qvservice and the
// hosting copy on 10.232.90.1, a router with 10.232.90.2 outside and
// 10.232.91.1 inside that masquerades (nftables) what leaves by its outer
// link, and the joining copy on 10.232.91.2 behind it. Skipped where
// namespaces or nftables are not to be had.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../online/web/test_certificates.h"
#include "qvservice/service_store.h"

namespace {

namespace fs = std::filesystem;

std::string ReadLabFile(const fs::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The lab: lab.sh <folder> <build> <phase>...; each phase starts qvservice on
// the folder's data (its web side on https when the folder holds host.pem
// and host.key), runs ada.<phase> and bob.<phase> at once (and cy.<phase>,
// a third copy in the router's namespace on 10.232.90.2, when there is one),
// and, when kill.<phase> names a text, kills qvservice once the host's copy
// has printed it and starts it again four seconds later.
constexpr const char* kLab =
    "set -u\n"
    "f=$1; B=$2; shift 2\n"
    "fail() { echo \"lab: $*\"; exit 90; }\n"
    "mount -t tmpfs tmpfs /run || fail tmpfs\n"
    "mkdir -p /run/netns\n"
    "for ns in srv nat cli; do ip netns add $ns || fail netns; done\n"
    "ip link add s0 netns srv type veth peer name o0 netns nat || fail veth\n"
    "ip link add c0 netns cli type veth peer name i0 netns nat || fail veth\n"
    "ip -n srv addr add 10.232.90.1/24 dev s0 && ip -n srv link set s0 up && ip -n srv link set lo "
    "up || fail srv\n"
    "ip -n nat addr add 10.232.90.2/24 dev o0 && ip -n nat link set o0 up || fail o0\n"
    "ip -n nat addr add 10.232.91.1/24 dev i0 && ip -n nat link set i0 up || fail i0\n"
    "ip -n cli addr add 10.232.91.2/24 dev c0 && ip -n cli link set c0 up && ip -n cli link set lo "
    "up || fail cli\n"
    "ip -n cli route add default via 10.232.91.1 || fail route\n"
    "ip netns exec nat sysctl -qw net.ipv4.ip_forward=1 || fail forward\n"
    "ip netns exec nat nft add table ip lab || fail nft\n"
    "ip netns exec nat nft add chain ip lab post '{ type nat hook postrouting priority 100; }' || "
    "fail nft\n"
    "ip netns exec nat nft add rule ip lab post oifname o0 masquerade || fail nft\n"
    "start() {\n"
    "  rm -f $f/ports\n"
    "  tls=''; [ -s $f/host.pem ] && tls=\"--web-cert $f/host.pem --web-key $f/host.key\"\n"
    "  nsenter --net=/run/netns/srv $B/bin/qvservice --data $f/data --listen 10.232.90.1:7700 "
    "--ports-file $f/ports --web 10.232.90.1:8080 $tls --web-px-ini $f/PX.ini >> $f/host.log "
    "2>&1 &\n"
    "  host=$!\n"
    "  for i in $(seq 100); do [ -s $f/ports ] && break; sleep 0.1; done\n"
    "  [ -s $f/ports ] || fail service\n"
    "  chat=$(awk '$1==\"chat\"{print $2}' $f/ports); nat=$(awk '$1==\"nat\"{print $2}' $f/ports)\n"
    "  printf "
    "'[Servers]\\nRouterIP0=10.232.90.1\\nRouterPort0=7700\\nIRCIP0=10.232.90.1\\nIRCPort0=%s\\n' "
    "\"$chat\" > $f/PX.ini\n"
    "  [ -n \"$nat\" ] && printf 'NATServerIP0=10.232.90.1\\nNATServerPort0=%s\\n' \"$nat\" >> "
    "$f/PX.ini\n"
    "  sleep 0.3\n"
    "}\n"
    "rc=0\n"
    "for phase in \"$@\"; do\n"
    "  start\n"
    "  nsenter --net=/run/netns/srv $B/tests/netplay_driver $f/ada $f/ada.$phase > "
    "$f/ada.$phase.out 2>&1 &\n"
    "  ada=$!\n"
    "  nsenter --net=/run/netns/cli $B/tests/netplay_driver $f/bob $f/bob.$phase > "
    "$f/bob.$phase.out 2>&1 &\n"
    "  bob=$!\n"
    "  cy=''\n"
    "  if [ -s $f/cy.$phase ]; then\n"
    "    nsenter --net=/run/netns/nat $B/tests/netplay_driver $f/cy $f/cy.$phase > "
    "$f/cy.$phase.out 2>&1 &\n"
    "    cy=$!\n"
    "  fi\n"
    "  if [ -s $f/kill.$phase ]; then\n"
    "    # The service dies when the host's copy has seen this; it comes back a moment later.\n"
    "    mark=$(cat $f/kill.$phase)\n"
    "    for i in $(seq 600); do grep -q \"$mark\" $f/ada.$phase.out && break; sleep 0.1; done\n"
    "    kill -9 $host; wait $host\n"
    "    echo \"killed\" >> $f/host.log\n"
    "    sleep 4\n"
    "    start\n"
    "  fi\n"
    "  wait $ada; ra=$?\n"
    "  wait $bob; rb=$?\n"
    "  rc3=0; if [ -n \"$cy\" ]; then wait $cy; rc3=$?; fi\n"
    "  echo \"$phase: $ra $rb $rc3\"\n"
    "  rc=$(( rc + ra + rb + rc3 ))\n"
    "  kill $host; wait $host\n"
    "done\n"
    "exit $rc\n";

constexpr const char* kService = "service http://10.232.90.1:8080/pxinit.php?user=%s&dp=%s\n";

class ServiceLab : public ::testing::Test {
 protected:
  void SetUp() override {
    char folderTemplate[] = "/tmp/qvservicelab-XXXXXX";
    ASSERT_NE(mkdtemp(folderTemplate), nullptr);
    folder_ = folderTemplate;
    std::ofstream(folder_ / "lab.sh") << kLab;
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(folder_);
  }

  void Write(const std::string& name, const std::string& text) {
    std::ofstream(folder_ / name) << text;
  }
  std::string Out(const std::string& name) { return ReadLabFile(folder_ / (name + ".out")); }

  // 0 when every copy ended well; 90 when there is no lab here.
  int Run(const std::string& phases, int seconds) {
    const std::string f = folder_.string();
    const std::string build = fs::path(QV_NETPLAY_DRIVER).parent_path().parent_path().string();
    const std::string command = "timeout " + std::to_string(seconds) + " unshare -Urnm bash " + f +
                                "/lab.sh " + f + " " + build + " " + phases + " > " + f +
                                "/lab.log 2>&1";
    const int status = std::system(command.c_str());
    lab_ = ReadLabFile(folder_ / "lab.log");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Logs() { return lab_ + ReadLabFile(folder_ / "host.log"); }

  fs::path folder_;
  std::string lab_;
};

bool Has(const std::string& out, const std::string& line) {
  return out.find(line + "\n") != std::string::npos;
}

// How many lines are exactly the line.
int CountLines(const std::string& out, const std::string& line) {
  std::istringstream lines(out);
  int count = 0;
  for (std::string text; std::getline(lines, text);)
    if (text == line) ++count;
  return count;
}

// The line that starts with the prefix, or "".
std::string LineOf(const std::string& out, const std::string& prefix) {
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(prefix, 0) == 0) return line;
  return "";
}

TEST_F(ServiceLab, TwoCopiesMakeAccountsAndPlayAGameThroughTheMasqueradingRouter) {
  ASSERT_EQ(fs::path(QV_QVSERVICE).parent_path().parent_path(),
            fs::path(QV_NETPLAY_DRIVER).parent_path().parent_path());
  Write("ada.play", std::string(kService) +
                        "account ada pw-ada-1\n"
                        "login ada wrong-password\n"
                        "login ada pw-ada-1\n"
                        "room 260 5 3\n"
                        "game 1 60\n"
                        "move f2f3\nply 2\nmove g2g4\nover\nfen\n"
                        "wait 3000\nratings\n");
  Write("bob.play", std::string(kService) +
                        "wait 1500\n"
                        "account bob pw-bob-1\n"
                        "login bob pw-bob-1\n"
                        "until session ada\n"
                        "enter room ada\n"
                        "game 1 60\n"
                        "ply 1\nmove e7e5\nply 3\nmove d8h4\nover\nfen\n"
                        "wait 3000\nratings\n");
  // The service goes away in the middle of the second game; each copy says
  // so and logs in again once it is back.
  Write("ada.kill", std::string(kService) +
                        "login ada pw-ada-1\n"
                        "room 260 5 3\n"
                        "game 1 60\n"
                        "move e2e4\n"
                        "within 20 box Connection with lobby server lost! (50)\n"
                        "wait 9000\n"
                        "login ada pw-ada-1\n");
  Write("bob.kill", std::string(kService) +
                        "wait 1500\n"
                        "login bob pw-bob-1\n"
                        "until session ada\n"
                        "enter room ada\n"
                        "game 1 60\n"
                        "within 20 box Connection with lobby server lost! (50)\n"
                        "wait 10000\n"
                        "login bob pw-bob-1\n");
  Write("kill.kill", "ply 1");
  const int code = Run("play kill", 240);
  if (code == 90 || lab_.find("unshare") != std::string::npos)
    GTEST_SKIP() << "no lab here: " << lab_;
  const std::string ada = Out("ada.play"), bob = Out("bob.play");
  EXPECT_EQ(code, 0) << Logs() << ada << bob << Out("ada.kill") << Out("bob.kill");

  // Accounts, a refused password, the log-in to the automatic folder.
  EXPECT_TRUE(Has(ada, "account made")) << ada;
  EXPECT_TRUE(Has(ada, "login refused 48")) << ada;
  EXPECT_TRUE(Has(ada, "logged in 1")) << ada;
  EXPECT_TRUE(Has(bob, "account made")) << bob;
  EXPECT_TRUE(Has(bob, "logged in 1")) << bob;
  // The room, its second player on each side, and one game to its end.
  EXPECT_FALSE(LineOf(ada, "room ").empty()) << ada;
  EXPECT_TRUE(Has(ada, "member bob")) << ada;
  EXPECT_TRUE(Has(bob, "member ada")) << bob;
  const std::string end = LineOf(ada, "fen ");
  EXPECT_NE(end.find("6Pq/5P2/PPPPP2P"), std::string::npos) << ada;
  EXPECT_NE(end.find(" result 1 "), std::string::npos) << ada;
  EXPECT_EQ(end, LineOf(bob, "fen ")) << bob;
  EXPECT_TRUE(Has(ada, "result rematch White is Checkmated")) << ada;
  // The rated game moved both ratings once, by the service's reckoning:
  // two new players of 1200, the loser White. The time control's row is the
  // second.
  EXPECT_EQ(LineOf(ada, "ratings ").rfind("ratings 0/0 1184/1 0/0 ", 0), 0u) << ada;
  EXPECT_EQ(LineOf(bob, "ratings ").rfind("ratings 0/0 1216/1 0/0 ", 0), 0u) << bob;

  // The lost service, then a clean log-in.
  for (const char* name : {"ada.kill", "bob.kill"}) {
    const std::string out = Out(name);
    EXPECT_TRUE(Has(out, "box Connection with lobby server lost! (50)")) << out;
    const auto lost = out.find("box Connection with lobby server lost!");
    EXPECT_NE(out.find("logged in 1", lost == std::string::npos ? 0 : lost), std::string::npos)
        << out;
  }
}

// A rated game's statistics outlive the service: both copies play one game,
// qvservice restarts on the same data, and each copy reads back after its
// next log-in the record it stored, with the rating the host computed.
TEST_F(ServiceLab, StatisticsOfARatedGameAreReadBackAfterTheServiceRestarts) {
  Write("ada.rated", std::string(kService) +
                         "account ada pw-ada-1\n"
                         "login ada pw-ada-1\n"
                         "room 260 5 3\n"
                         "game 1 60\n"
                         "move f2f3\nply 2\nmove g2g4\nover\n"
                         "wait 3000\nratings\n");
  Write("bob.rated", std::string(kService) +
                         "wait 1500\n"
                         "account bob pw-bob-1\n"
                         "login bob pw-bob-1\n"
                         "until session ada\n"
                         "enter room ada\n"
                         "game 1 60\n"
                         "ply 1\nmove e7e5\nply 3\nmove d8h4\nover\n"
                         "wait 3000\nratings\n");
  // Each copy reads its own stored record, and nothing else changes it.
  Write("ada.again", std::string(kService) + "login ada pw-ada-1\nwait 3000\nratings\n");
  Write("bob.again", std::string(kService) + "login bob pw-bob-1\nwait 3000\nratings\n");
  const int code = Run("rated again", 200);
  if (code == 90 || lab_.find("unshare") != std::string::npos)
    GTEST_SKIP() << "no lab here: " << lab_;
  EXPECT_EQ(code, 0) << Logs() << Out("ada.rated") << Out("bob.rated") << Out("ada.again")
                     << Out("bob.again");
  const struct {
    const char* out;
    const char* ratings;
  } cases[] = {
      {"ada.rated", "ratings 0/0 1184/1 0/0 0/0 0/0 stored read"},
      {"bob.rated", "ratings 0/0 1216/1 0/0 0/0 0/0 stored read"},
      {"ada.again", "ratings 0/0 1184/1 0/0 0/0 0/0 stored read"},
      {"bob.again", "ratings 0/0 1216/1 0/0 0/0 0/0 stored read"},
  };
  for (const auto& c : cases) {
    const std::string out = Out(c.out);
    EXPECT_EQ(LineOf(out, "ratings "), c.ratings) << c.out << "\n" << out;
  }
  // Who won and lost: the stored row's counts, not just its total.
  EXPECT_TRUE(Has(Out("ada.again"), "row 1 1184 0 0 1 0 0 0")) << Out("ada.again");
  EXPECT_TRUE(Has(Out("bob.again"), "row 1 1216 0 1 0 0 0 0")) << Out("bob.again");
}

// A player who closes the program during a rated game resigns it, and his
// copy waits for the service's word on it and stores his record before it
// goes; the winner, whose copy returns to the lobby at once (no rematch with
// a player who left), stores his before it logs in again. Each reads his
// record back at his next log-in.
TEST_F(ServiceLab, QuittingDuringARatedGameStoresTheLossBeforeTheProgramGoes) {
  Write("ada.quit", std::string(kService) +
                        "account ada pw-ada-1\n"
                        "login ada pw-ada-1\n"
                        "room 260 5 3\n"
                        "game 1 60\n"
                        "move f2f3\nply 2\nquit\n");
  Write("bob.quit", std::string(kService) +
                        "wait 1500\n"
                        "account bob pw-bob-1\n"
                        "login bob pw-bob-1\n"
                        "until session ada\n"
                        "enter room ada\n"
                        "game 1 60\n"
                        "ply 1\nmove e7e5\nover\nfen\nwait 3000\n");
  Write("ada.again", std::string(kService) + "login ada pw-ada-1\nwait 3000\nratings\n");
  Write("bob.again", std::string(kService) + "login bob pw-bob-1\nwait 3000\nratings\n");
  const int code = Run("quit again", 240);
  if (code == 90 || lab_.find("unshare") != std::string::npos)
    GTEST_SKIP() << "no lab here: " << lab_;
  const std::string quit = Out("ada.quit"), bob = Out("bob.quit"), again = Out("ada.again");
  EXPECT_EQ(code, 0) << Logs() << quit << bob << again << Out("bob.again");
  EXPECT_TRUE(Has(quit, "quit after less than 5 s")) << quit;
  // White resigned by leaving, after both moves.
  EXPECT_NE(LineOf(bob, "fen ").find(" ply 2 result 10 "), std::string::npos) << bob;
  EXPECT_EQ(LineOf(again, "ratings "), "ratings 0/0 1184/1 0/0 0/0 0/0 stored read") << again;
  EXPECT_TRUE(Has(again, "row 1 1184 0 0 1 0 0 0")) << again;
  EXPECT_EQ(LineOf(Out("bob.again"), "ratings "), "ratings 0/0 1216/1 0/0 0/0 0/0 stored read")
      << Out("bob.again");
  EXPECT_TRUE(Has(Out("bob.again"), "row 1 1216 0 1 0 0 0 0")) << Out("bob.again");
}

// A challenge from the hosting copy shows its notification on the other
// side, and clicking it joins the room. Challenges of false flags and clan
// invitations from anybody but the clan's manager change nothing; the
// session list shows which rooms answer the pings: the host's from behind
// the router, not the one behind it from outside.
TEST_F(ServiceLab, AChallengeShowsItsNotificationAndForgedInvitationsChangeNothing) {
  Write("ada.challenge", std::string(kService) +
                             "account ada pw-ada-1\n"
                             "login ada pw-ada-1\n"
                             "listclan 7 ada\nlistclan 8 carol\nlistclan 9 bob\n"
                             "room 260 5 3\n"
                             "until player new bob\n"
                             "wait 6000\n"
                             "challenge bob\n"
                             "wait 3000\n"
                             // A tournament game, a resumed game from a
                             // stranger, a room nobody lists, and a room
                             // described with another time control.
                             "forge challenge bob 2308 $session -1 5 3\nwait 1000\n"
                             "forge challenge bob 772 $session -1 5 3\nwait 1000\n"
                             "forge challenge bob 260 99999 -1 5 3\nwait 1000\n"
                             "forge challenge bob 4 $session -1 60 0\nwait 1000\n"
                             "within 30 member bob\n"
                             "clans\n");
  Write("bob.challenge", std::string(kService) +
                             "wait 1500\n"
                             "account bob pw-bob-1\n"
                             "login bob pw-bob-1\n"
                             "until session ada\n"
                             "within 30 toast \n"
                             "sessions\n"
                             // Clan 7 is ada's, 8 carol's, 9 bob's own.
                             "forge clan ada 7\nforge clan ada 8\nforge clan ada 9\n"
                             // Every forgery has come before the click.
                             "wait 12000\n"
                             "click toast\n"
                             "within 30 member ada\n");
  // Behind the router bob's own room cannot be reached from outside.
  Write("ada.ping", std::string(kService) +
                        "login ada pw-ada-1\n"
                        "until session bob\n"
                        "wait 6000\n"
                        "sessions\n");
  Write("bob.ping", std::string(kService) +
                        "login bob pw-bob-1\n"
                        "room 4 5 3\n"
                        "wait 12000\n");
  const int code = Run("challenge ping", 200);
  if (code == 90 || lab_.find("unshare") != std::string::npos)
    GTEST_SKIP() << "no lab here: " << lab_;
  const std::string ada = Out("ada.challenge"), bob = Out("bob.challenge");
  EXPECT_EQ(code, 0) << Logs() << ada << bob << Out("ada.ping") << Out("bob.ping");

  // Two notifications: the challenge, and the forgery of false time values,
  // which shows the room as listed; the other forgeries none.
  std::vector<std::string> toasts;
  std::istringstream lines(bob);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("toast ", 0) == 0) toasts.push_back(line);
  ASSERT_EQ(toasts.size(), 2u) << bob;
  EXPECT_EQ(toasts[0], "toast ada challenged you for a Blitz (Rated) game.") << bob;
  EXPECT_EQ(toasts[1], toasts[0]) << bob;
  EXPECT_TRUE(Has(bob, "clicked joining")) << bob;
  EXPECT_TRUE(Has(ada, "member bob")) << ada;
  // Only clan 9's invitation came from its manager.
  EXPECT_TRUE(Has(ada, "clan invitations 1")) << ada;

  // The host's room answers from behind the router; bob's does not.
  const std::string reached = LineOf(bob, "listed ada ");
  EXPECT_EQ(reached.rfind("listed ada reachable 1 quality ", 0), 0u) << bob;
  EXPECT_LT(std::atoi(reached.substr(reached.rfind(' ') + 1).c_str()), 999) << bob;
  EXPECT_EQ(LineOf(Out("ada.ping"), "listed bob "), "listed bob reachable 0 quality 999")
      << Out("ada.ping");
}

// A configuration host whose certificate an authority the copy does not
// trust signed, and a router that does not hold the key the copy pinned,
// each stop the log-in with a message; the same host and router serve a
// copy that trusts the host's authority and pins nothing.
TEST_F(ServiceLab, AForeignCertificateOrAnUnpinnedRouterStopsTheLogIn) {
  const qv::test::TestCertificates certificates =
      qv::test::MakeTestCertificates(folder_, "10.232.90.1");
  if (!certificates.ok) GTEST_SKIP() << "no openssl program here";
  const std::string service = "service https://10.232.90.1:8080/pxinit.php?user=%s&dp=%s\n";
  const std::string trusted = "trust " + certificates.caFile + "\n";
  Write("ada.tls", service + trusted + "account ada pw-ada-1\nlogin ada pw-ada-1\n");
  Write("bob.tls",
        service + "trust " + certificates.otherCaFile + "\nwait 1500\nlogin bob pw-bob-1\n");
  // The qvservice router answers a key exchange with a key of its own
  // choosing, which a pinned copy never takes.
  Write("ada.pin", service + trusted + "pin 0123456789abcdef0123456789abcdef01234567\n" +
                       "login ada pw-ada-1\n");
  Write("bob.pin", service + trusted + "wait 1500\naccount bob pw-bob-1\nlogin bob pw-bob-1\n");
  const int code = Run("tls pin", 200);
  if (code == 90 || lab_.find("unshare") != std::string::npos)
    GTEST_SKIP() << "no lab here: " << lab_;
  const std::string adaTls = Out("ada.tls"), bobTls = Out("bob.tls");
  const std::string adaPin = Out("ada.pin"), bobPin = Out("bob.pin");
  EXPECT_EQ(code, 0) << Logs() << adaTls << bobTls << adaPin << bobPin;

  EXPECT_TRUE(Has(adaTls, "logged in 1")) << adaTls;
  EXPECT_TRUE(Has(bobTls, "login refused 47")) << bobTls;
  EXPECT_TRUE(Has(bobTls, "box Could not read configuration file. (47)")) << bobTls;
  EXPECT_EQ(LineOf(bobTls, "logged in"), "") << bobTls;

  EXPECT_EQ(LineOf(adaPin, "logged in"), "") << adaPin;
  EXPECT_TRUE(Has(adaPin, "login refused 46")) << adaPin;
  EXPECT_TRUE(Has(adaPin, "box Could not connect to router! (46)")) << adaPin;
  EXPECT_TRUE(Has(bobPin, "logged in 1")) << bobPin;
}

}  // namespace

// The community side of two copies through qvservice, the joining copy
// behind the masquerading router: an offline message left for a player who
// is away and read after his log-in; a friend's arrival; lobby lines; a
// private chat with the typing marker shown and cleared; a tell from an
// ignored player answered once; and the All Players pages of 35 seeded
// players and a search. Each copy's web client logs in with its service
// log-in.
namespace qv {
namespace {

constexpr const char* kWeb = "web http://10.232.90.1:8080\n";

// A lesson through the service: Ada teaches, Bob enters her room as its
// student after the room is up and gets every step she sent, then the quiz;
// his answer reaches her, marked.
void WriteLessonScripts(const std::function<void(const std::string&, const std::string&)>& write) {
  write("ada.lesson", std::string(kService) +
                          "account ada pw-ada-1\n"
                          "login ada pw-ada-1\n"
                          "room 8193 0 0 4\n"
                          "until table\n"
                          "teach 0 67 20\n"
                          "teach 6 67 52 9\n"
                          "teach -1\n"
                          "until watcher joined\n"
                          "teach 8 52 2\n"
                          "teach many 250\n"
                          "teach -1\n"
                          "wait 2000\n"
                          "quiz 1 20 Which piece jumps?|Bishop|Knight|Rook\n"
                          "until quiz answer bob\n"
                          "lesson\n"
                          "wait 3000\n"
                          "exit\n");
  write("bob.lesson", std::string(kService) +
                          "wait 1500\n"
                          "account bob pw-bob-1\n"
                          "login bob pw-bob-1\n"
                          "until session ada\n"
                          "wait 2000\n"
                          "enter room ada lesson\n"
                          "until quiz Which\n"
                          "lesson\n"
                          "answer quiz 1\n"
                          "wait 5000\n"
                          "exit\n");
}

// A rated game through the service that Cy comes to watch after eight
// plies: he enters the running room, is sent the game so far and ends on
// the players' position, and the moves that follow reach him too.
void WriteWatchScripts(const std::function<void(const std::string&, const std::string&)>& write) {
  write("ada.watch", std::string(kService) +
                         "wait 1000\n"
                         "login ada pw-ada-1\n"
                         "room 260 5 3 4\n"
                         "game 1 60\n"
                         "move e2e4\nply 2\nmove g1f3\nply 4\nmove f1c4\nply 6\n"
                         "move e1g1\nply 8\n"
                         "until watcher joined\n"
                         "wait 3000\n"
                         "move d2d3\nply 10\nfen\n"
                         "wait 3000\nexit\n");
  write("bob.watch", std::string(kService) +
                         "wait 2500\n"
                         "login bob pw-bob-1\n"
                         "until session ada\n"
                         "enter room ada\n"
                         "game 1 60\n"
                         "ply 1\nmove e7e5\nply 3\nmove b8c6\nply 5\nmove g8f6\nply 7\n"
                         "move f8c5\nply 9\nmove d7d6\nply 10\nfen\n"
                         "wait 3000\nexit\n");
  write("cy.watch", std::string(kService) +
                        "wait 1000\n"
                        "account cy pw-cy-1\n"
                        "login cy pw-cy-1\n"
                        "until session ada\n"
                        "wait 12000\n"
                        "enter room ada watch\n"
                        "ply 8 30\nfen\n"
                        "ply 10 30\nfen\n"
                        "wait 2000\nexit\n");
}

TEST_F(ServiceLab, ALessonAndALateWatcherThroughTheService) {
  const auto write = [this](const std::string& name, const std::string& text) {
    Write(name, text);
  };
  WriteLessonScripts(write);
  WriteWatchScripts(write);
  const int code = Run("lesson watch", 300);
  if (code == 90 || lab_.find("unshare") != std::string::npos)
    GTEST_SKIP() << "no lab here: " << lab_;
  const std::string ada = Out("ada.lesson"), bob = Out("bob.lesson");
  const std::string white = Out("ada.watch"), black = Out("bob.watch"), cy = Out("cy.watch");
  EXPECT_EQ(code, 0) << Logs() << ada << bob << white << black << cy;

  // The student applied the teacher's steps in her order, on one board
  // begun once: the two sent before he came and those after.
  const std::string taught = LineOf(ada, "lesson ");
  EXPECT_EQ(taught.rfind("lesson 253 ", 0), 0u) << ada;
  const std::string steps = taught.substr(0, taught.find(" boards"));
  EXPECT_EQ(LineOf(bob, "lesson "), steps + " boards 1") << bob;
  EXPECT_TRUE(Has(bob, "quiz Which piece jumps?: Bishop Knight Rook")) << bob;
  EXPECT_TRUE(Has(ada, "quiz answer bob B right Knight")) << ada;
  EXPECT_FALSE(Has(bob, "box Could not connect to session (21)")) << bob;

  // The watcher: the players' position after eight plies and after ten.
  const std::string end = LineOf(white, "fen ");
  EXPECT_NE(end.find(" ply 10 result 0"), std::string::npos) << white;
  EXPECT_EQ(end.substr(0, end.find(" refused")),
            LineOf(black, "fen ").substr(0, LineOf(black, "fen ").find(" refused")))
      << black;
  std::istringstream lines(cy);
  std::vector<std::string> seen;
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("fen ", 0) == 0) seen.push_back(line.substr(0, line.find(" refused")));
  ASSERT_EQ(seen.size(), 2u) << cy;
  EXPECT_EQ(seen[0].rfind("fen r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 w kq", 0),
            0u)
      << cy;
  EXPECT_NE(seen[0].find(" ply 8 result 0"), std::string::npos) << cy;
  EXPECT_EQ(seen[1], end.substr(0, end.find(" refused"))) << cy << white;
}

// A two-board simultaneous exhibition through the service: Ada opens it as
// the Simultaneous Game window does (the web host announces it), Bob from
// behind the router and Cy from the router's own namespace enter her room,
// and her Start begins both boards. She plays and switches both; Bob resigns
// his board, she resigns the other. Her score reaches the web host's news;
// an end from anybody else, or a second one, is refused.
TEST_F(ServiceLab, ATwoBoardSimulThroughTheService) {
  Write("ada.simul", std::string(kService) + kWeb +
                         "account ada pw-ada-1\n"
                         "login ada pw-ada-1\n"
                         "simul host 2\n"
                         "simul joined 2\n"
                         "simul start\n"
                         "game 1\n"
                         "simul show bob\nmove e2e4\n"
                         "simul show cy\nmove d2d4\n"
                         "simul ply bob 2\nsimul ply cy 2\n"
                         "simul show bob\nmove g1f3\n"
                         "simul show cy\nmove c2c4\n"
                         "simul ply bob 4\nsimul ply cy 4\n"
                         "simul show cy\nresign\n"
                         "simul over\n"
                         "until simul news ended\n"
                         "simul end ada 1 0 1\n"
                         "simul boards\n"
                         "history\n"
                         "news\n"
                         "wait 2000\nexit\n");
  Write("bob.simul", std::string(kService) + kWeb +
                         "wait 1500\n"
                         "account bob pw-bob-1\n"
                         "login bob pw-bob-1\n"
                         "until session ada\n"
                         "enter room ada\n"
                         "game 1\n"
                         "ply 1\nmove e7e5\nply 3\nmove b8c6\nply 4\n"
                         // Neither in his own name nor in hers does he end
                         // her exhibition.
                         "simul end bob 0 0 1\n"
                         "simul end ada 0 0 1\n"
                         "resign\nover\nfen\n"
                         "news\n"
                         "wait 3000\nhistory\nexit\n");
  Write("cy.simul", std::string(kService) + kWeb +
                        "wait 1000\n"
                        "account cy pw-cy-1\n"
                        "login cy pw-cy-1\n"
                        "until session ada\n"
                        "wait 1500\n"
                        "enter room ada\n"
                        "game 1\n"
                        "ply 1\nmove d7d5\nply 3\nmove e7e6\nover\nfen\n"
                        "wait 3000\nhistory\nexit\n");
  const int code = Run("simul", 240);
  if (code == 90 || lab_.find("unshare") != std::string::npos)
    GTEST_SKIP() << "no lab here: " << lab_;
  const std::string ada = Out("ada.simul"), bob = Out("bob.simul"), cy = Out("cy.simul");
  ASSERT_EQ(code, 0) << Logs() << ada << bob << cy;

  // The web host took the invitation and the start from the host; the
  // lobby counted both opponents in the room before it.
  EXPECT_TRUE(Has(ada, "simul news created 1")) << ada;
  EXPECT_TRUE(Has(ada, "simul joined 2/2")) << ada;
  EXPECT_TRUE(Has(ada, "simul news started 1")) << ada;
  // Each opponent's Simultaneous Game window waited for the start once, from
  // his entry into the room; the host's waits from his invitation. None
  // came back when the Start hosted and joined the boards.
  EXPECT_EQ(CountLines(ada, "simul waiting window"), 0) << ada;
  for (const std::string* out : {&bob, &cy})
    EXPECT_EQ(CountLines(*out, "simul waiting window"), 1) << *out;
  // Both boards to their results, and the score.
  EXPECT_TRUE(Has(ada, "simul board bob ply 4 result 11")) << ada;
  EXPECT_TRUE(Has(ada, "simul board cy ply 4 result 10")) << ada;
  EXPECT_TRUE(Has(ada, "simul over 1 0 1")) << ada;
  EXPECT_NE(LineOf(bob, "fen ").find("ply 4 result 11"), std::string::npos) << bob;
  EXPECT_NE(LineOf(cy, "fen ").find("ply 4 result 10"), std::string::npos) << cy;
  // Both games are in the host's history.
  EXPECT_TRUE(Has(ada, "history [Black \"bob\"]")) << ada;
  EXPECT_TRUE(Has(ada, "history [Black \"cy\"]")) << ada;
  EXPECT_TRUE(Has(ada, "history [Result \"1-0\"]")) << ada;
  EXPECT_TRUE(Has(ada, "history [Result \"0-1\"]")) << ada;
  // Each opponent's history holds his own game, not the other board's.
  EXPECT_TRUE(Has(bob, "history [Black \"bob\"]")) << bob;
  EXPECT_FALSE(Has(bob, "history [Black \"cy\"]")) << bob;
  EXPECT_TRUE(Has(cy, "history [Black \"cy\"]")) << cy;
  EXPECT_FALSE(Has(cy, "history [Black \"bob\"]")) << cy;

  // The end: once, from its host only.
  std::vector<std::string> ends;
  for (const std::string* out : {&ada, &bob}) {
    std::istringstream lines(*out);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("simul news ended ", 0) == 0) ends.push_back(line);
  }
  ASSERT_EQ(ends.size(), 4u) << ada << bob;
  EXPECT_EQ(ends[0], "simul news ended 1") << ada;
  EXPECT_NE(ends[1], "simul news ended 1") << ada;
  EXPECT_NE(ends[2], "simul news ended 1") << bob;
  EXPECT_NE(ends[3], "simul news ended 1") << bob;

  // The news everybody reads: the invitation and the start reached Bob;
  // the end, with Ada's score, is there once.
  EXPECT_TRUE(Has(bob,
                  "news Simultaneous exhibition: ada invites 2 opponents to a simultaneous "
                  "exhibition."))
      << bob;
  EXPECT_TRUE(Has(bob,
                  "news Simultaneous exhibition: ada's simultaneous exhibition against 2 "
                  "opponents has begun."))
      << bob;
  const std::string ended =
      "news Simultaneous exhibition: ada ended a simultaneous exhibition: 1 won, 0 drawn, 1 lost.";
  EXPECT_TRUE(Has(ada, ended)) << ada;
  EXPECT_EQ(ada.find(ended), ada.rfind(ended)) << ada;

  // The web host knew each board as a live game from its host: each board's
  // points were counted once, when the second of its two players reported.
  const std::string all = ada + bob + cy;
  for (const std::string opponent : {"bob", "cy"}) {
    EXPECT_TRUE(Has(ada, "live start ada " + opponent + " 1")) << ada;
    EXPECT_EQ(CountLines(all, "points ada " + opponent + " 2"), 1) << all;
    EXPECT_EQ(CountLines(all, "points ada " + opponent + " 1"), 1) << all;
  }
  EXPECT_TRUE(LineOf(bob + cy, "live start ").empty()) << bob << cy;
  EXPECT_TRUE(Has(ada, "live end 11 1")) << ada;
  EXPECT_TRUE(Has(ada, "live end 10 1")) << ada;
  // The host's four moves (plies 1 and 3 on each board), each taken under
  // its board's live game.
  EXPECT_EQ(CountLines(ada, "live move 1 1"), 2) << ada;
  EXPECT_EQ(CountLines(ada, "live move 3 1"), 2) << ada;
}

// The wait for an exhibition's start follows its opponents both ways: Cy
// enters Ada's room after Bob and leaves it again before the start; Ada's
// and Bob's copies count him in and then out, as the lobby does.
TEST_F(ServiceLab, AnOpponentWhoLeavesTheSimulsWaitIsCountedOut) {
  Write("ada.simleave", std::string(kService) + kWeb +
                            "account ada pw-ada-1\n"
                            "login ada pw-ada-1\n"
                            "simul host 2\n"
                            "simul joined 2\n"
                            "simul joined 1\n"
                            "wait 1000\nexit\n");
  Write("bob.simleave", std::string(kService) + kWeb +
                            "wait 1500\n"
                            "account bob pw-bob-1\n"
                            "login bob pw-bob-1\n"
                            "until session ada\n"
                            "enter room ada\n"
                            "simul joined 2\n"
                            "simul joined 1\n"
                            "wait 1000\nexit\n");
  Write("cy.simleave", std::string(kService) + kWeb +
                           "wait 1000\n"
                           "account cy pw-cy-1\n"
                           "login cy pw-cy-1\n"
                           "until session ada\n"
                           "wait 2500\n"
                           "enter room ada\n"
                           "simul joined 2\n"
                           "wait 2000\n"
                           "leave\n"
                           // Leaving the room, his copy logs in to the
                           // lobby again, which drops its list at once; a
                           // copy still in the room would wait for Ada to go.
                           "next player gone ada\n"
                           "exit\n");
  const int code = Run("simleave", 180);
  if (code == 90 || lab_.find("unshare") != std::string::npos)
    GTEST_SKIP() << "no lab here: " << lab_;
  const std::string ada = Out("ada.simleave"), bob = Out("bob.simleave"), cy = Out("cy.simleave");
  ASSERT_EQ(code, 0) << Logs() << ada << bob << cy;
  for (const std::string* out : {&ada, &bob}) {
    EXPECT_TRUE(Has(*out, "simul joined 2/2")) << *out;
    EXPECT_TRUE(Has(*out, "simul joined 1/2")) << *out;
  }
  EXPECT_TRUE(Has(cy, "left")) << cy;
}

class CommunityLab : public ServiceLab {
 protected:
  void SetUp() override {
    ServiceLab::SetUp();
    fs::create_directories(folder_ / "data");
    ServiceStore seed;
    std::string error;
    ASSERT_TRUE(seed.Open((folder_ / "data").string(), error)) << error;
    bool taken = false;
    for (int i = 0; i < 35; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "seed%02d", i);
      ASSERT_TRUE(seed.CreateAccount(name, "x", {}, taken));
    }
  }
};

TEST_F(CommunityLab, ChatsFriendsIgnoreAllPlayersAndOfflineMessagesThroughTheService) {
  // Bob makes his account and leaves; Ada leaves him a message.
  Write("ada.away", std::string(kService) + kWeb +
                        "account ada pw-ada-1\n"
                        "login ada pw-ada-1\n"
                        "wait 4000\n"
                        "message bob See you at the board tomorrow # 8pm\n"
                        "message nobody hello\n"
                        "exit\n");
  Write("bob.away", std::string(kService) + kWeb +
                        "account bob pw-bob-1\n"
                        "login bob pw-bob-1\n"
                        "exit\n");
  // Ada waits for her friend; Bob reads his message, then they talk.
  Write("ada.talk", std::string(kService) + kWeb +
                        "login ada pw-ada-1\n"
                        "befriend bob\n"
                        "until friend here bob\n"
                        "until lobby bob: Hello lobby\n"
                        "say Hello Bob\n"
                        "tell bob Fancy a game?\n"
                        "until tell bob: Let me think\n"
                        "draft bob I am typing a long answer\n"
                        "wait 6000\n"
                        "tell bob Still there?\n"
                        "wait 4000\n"
                        "tell bob Why so quiet?\n"
                        "until info bob: Message ignored\n"
                        "wait 3000\n"
                        "pages\nplayers 1\nplayers 2\nplayers 3\nplayers 4\n"
                        "search SEED17\n"
                        "exit\n");
  Write("bob.talk", std::string(kService) + kWeb +
                        "wait 4000\n"
                        "login bob pw-bob-1\n"
                        "messages\n"
                        "until player new ada\n"
                        "ready\n"
                        "say Hello lobby\n"
                        "until lobby ada: Hello Bob\n"
                        "until tell ada: Fancy a game?\n"
                        "tell ada Let me think\n"
                        "until typing ada\n"
                        "until typing gone ada\n"
                        "until tell ada: Still there?\n"
                        "ignore ada\n"
                        "until answered ada\n"
                        "wait 4000\n"
                        "exit\n");
  const int code = Run("away talk", 240);
  if (code == 90 || lab_.find("unshare") != std::string::npos)
    GTEST_SKIP() << "no lab here: " << lab_;
  const std::string adaAway = Out("ada.away"), bobAway = Out("bob.away");
  const std::string ada = Out("ada.talk"), bob = Out("bob.talk");
  ASSERT_EQ(code, 0) << Logs() << adaAway << bobAway << ada << bob;

  // Both web clients log in with the service; the message to an unknown
  // player is not taken.
  EXPECT_TRUE(Has(adaAway, "web logged in")) << adaAway;
  EXPECT_TRUE(Has(bobAway, "web logged in")) << bobAway;
  EXPECT_TRUE(Has(adaAway, "message sent")) << adaAway;
  EXPECT_TRUE(Has(adaAway, "message failed")) << adaAway;
  // Bob reads it whole after his next log-in.
  EXPECT_TRUE(Has(bob, "inbox 1")) << bob;
  EXPECT_TRUE(Has(bob, "from ada: See you at the board tomorrow # 8pm")) << bob;
  // One arrival notice, one window a peer, the lines in order.
  EXPECT_EQ(ada.find("friend here bob"), ada.rfind("friend here bob")) << ada;
  EXPECT_EQ(bob.find("window ada"), bob.rfind("window ada")) << bob;
  EXPECT_EQ(ada.find("window bob"), ada.rfind("window bob")) << ada;
  // A tell from an ignored player: answered once, never shown.
  EXPECT_FALSE(Has(bob, "tell ada: Why so quiet?")) << bob;
  EXPECT_EQ(bob.find("answered ada"), bob.rfind("answered ada")) << bob;
  EXPECT_EQ(ada.find("info bob: Message ignored"), ada.rfind("info bob: Message ignored")) << ada;
  // No lobby line of the sender comes back to him.
  EXPECT_FALSE(Has(ada, "lobby ada: Hello Bob")) << ada;

  // The lobby chat window may send once the service's chat server is there.
  EXPECT_TRUE(Has(bob, "chat ready")) << bob;

  // All Players: 35 seeded, ada and bob, ten a page, by name.
  EXPECT_TRUE(Has(ada, "pages 4")) << ada;
  std::vector<std::string> names;
  for (int page = 1; page <= 4; ++page) {
    std::istringstream line(LineOf(ada, "players " + std::to_string(page) + " "));
    std::string word;
    line >> word >> word;
    int count = 0;
    for (; line >> word; ++count)
      names.push_back(word);
    EXPECT_EQ(count, page < 4 ? 10 : 7) << ada;
  }
  EXPECT_EQ(names.size(), 37u);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << ada;
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 37u) << ada;
  EXPECT_TRUE(Has(ada, "found seed17")) << ada;
}

}  // namespace
}  // namespace qv
