// Clans between two copies of the program's network front
// (tests/online/netplay_driver) through a real qvservice, each copy in a
// network namespace of its own inside `unshare -Urnm` (so all of it ends
// with the test): qvservice and Ada on 10.232.94.1, Bob on 10.232.94.2.
// Ada founds a clan; Bob's join without an invitation is refused by the
// host; Ada's invitation reaches Bob through the lobby and his join is
// taken; then the two talk in the clan's chat, which the lobby's chat does
// not show. Skipped where namespaces are not to be had.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string ReadClanLabFile(const fs::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// clan_lab.sh <folder> <build>: qvservice on the folder's data, then ada.txt
// and bob.txt at once, each copy's output in <name>.out.
constexpr const char* kClanLab =
    "set -u\n"
    "f=$1; B=$2\n"
    "fail() { echo \"lab: $*\"; exit 90; }\n"
    "mount -t tmpfs tmpfs /run || fail tmpfs\n"
    "mkdir -p /run/netns\n"
    "for ns in r11-clan-srv r11-clan-cli; do ip netns add $ns || fail netns; done\n"
    "ip link add s0 netns r11-clan-srv type veth peer name c0 netns r11-clan-cli || fail veth\n"
    "ip -n r11-clan-srv addr add 10.232.94.1/24 dev s0 && ip -n r11-clan-srv link set s0 up && "
    "ip -n r11-clan-srv link set lo up || fail srv\n"
    "ip -n r11-clan-cli addr add 10.232.94.2/24 dev c0 && ip -n r11-clan-cli link set c0 up && "
    "ip -n r11-clan-cli link set lo up || fail cli\n"
    "nsenter --net=/run/netns/r11-clan-srv $B/bin/qvservice --data $f/data --listen "
    "10.232.94.1:7700 --ports-file $f/ports --web 10.232.94.1:8080 --web-px-ini $f/PX.ini "
    "--web-clan-experience 0 >> $f/host.log 2>&1 &\n"
    "host=$!\n"
    "for i in $(seq 100); do [ -s $f/ports ] && break; sleep 0.1; done\n"
    "[ -s $f/ports ] || fail service\n"
    "chat=$(awk '$1==\"chat\"{print $2}' $f/ports)\n"
    "printf '[Servers]\\nRouterIP0=10.232.94.1\\nRouterPort0=7700\\nIRCIP0=10.232.94.1\\n"
    "IRCPort0=%s\\n' \"$chat\" > $f/PX.ini\n"
    "sleep 0.3\n"
    "nsenter --net=/run/netns/r11-clan-srv $B/tests/netplay_driver $f/ada $f/ada.txt > "
    "$f/ada.out 2>&1 &\n"
    "ada=$!\n"
    "nsenter --net=/run/netns/r11-clan-cli $B/tests/netplay_driver $f/bob $f/bob.txt > "
    "$f/bob.out 2>&1 &\n"
    "bob=$!\n"
    "wait $ada; ra=$?\n"
    "wait $bob; rb=$?\n"
    "echo \"copies: $ra $rb\"\n"
    "kill $host; wait $host\n"
    "exit $(( ra + rb ))\n";

constexpr const char* kClanLabService =
    "service http://10.232.94.1:8080/pxinit.php?user=%s&dp=%s\n";
constexpr const char* kClanLabWeb = "http://10.232.94.1:8080";

bool HasClanLabLine(const std::string& out, const std::string& line) {
  return out.find(line + "\n") != std::string::npos;
}

TEST(ClanLab, ACopyFoundsAClanInvitesTheOtherAndTheyTalkInTheClanChat) {
  char folderTemplate[] = "/tmp/qvclanlab-XXXXXX";
  ASSERT_NE(mkdtemp(folderTemplate), nullptr);
  const fs::path folder = folderTemplate;
  std::ofstream(folder / "clan_lab.sh") << kClanLab;
  std::ofstream(folder / "ada.txt") << kClanLabService
                                    << "account ada pw-ada-1\n"
                                       "login ada pw-ada-1\n"
                                       "clan web "
                                    << kClanLabWeb
                                    << " ada pw-ada-1\n"
                                       "clan create Rooks\n"
                                       "until player new bob\n"
                                       "wait 1000\n"
                                       // Bob is no member yet: this line is not his.
                                       "clan say before you came\n"
                                       "wait 6000\n"
                                       "clan invite bob\n"
                                       "within 40 clan line bob: hello rooks\n"
                                       "clan say welcome bob\n"
                                       "wait 3000\n"
                                       "clan list\n";
  std::ofstream(folder / "bob.txt") << kClanLabService
                                    << "wait 1500\n"
                                       "account bob pw-bob-1\n"
                                       "login bob pw-bob-1\n"
                                       "clan web "
                                    << kClanLabWeb
                                    << " bob pw-bob-1\n"
                                       "wait 2000\n"
                                       "clan list\n"
                                       "clan join 1\n"
                                       "within 40 clan offer 1\n"
                                       "clan accept\n"
                                       "clan say hello rooks\n"
                                       "within 40 clan line ada: welcome bob\n"
                                       "clan list\n";
  const std::string build = fs::path(QV_NETPLAY_DRIVER).parent_path().parent_path().string();
  const std::string command = "timeout 150 unshare -Urnm bash " + folder.string() +
                              "/clan_lab.sh " + folder.string() + " " + build + " > " +
                              folder.string() + "/lab.log 2>&1";
  const int status = std::system(command.c_str());
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const std::string lab = ReadClanLabFile(folder / "lab.log");
  if (code == 90 || lab.find("unshare") != std::string::npos) {
    fs::remove_all(folder);
    GTEST_SKIP() << "no lab here: " << lab;
  }
  const std::string ada = ReadClanLabFile(folder / "ada.out");
  const std::string bob = ReadClanLabFile(folder / "bob.out");
  const std::string logs = lab + ReadClanLabFile(folder / "host.log");
  EXPECT_EQ(code, 0) << logs << "\nada:\n" << ada << "\nbob:\n" << bob;

  EXPECT_TRUE(
      HasClanLabLine(ada,
                     "clan answer Your clan, the Rooks, has come to life. Be aware that all "
                     "clans must have at least 3 members to become active. Also, every clan "
                     "must play a number of matches equal to 10 times their membership (or "
                     "more) to stay active. So, gather at least 3 members and play at least 10 "
                     "matches per clan member to keep your clan alive."))
      << ada;
  // The host refuses a join its manager has not approved.
  EXPECT_TRUE(HasClanLabLine(
      bob, "clan answer To join this clan, you need an invitation from its manager."))
      << bob;
  EXPECT_TRUE(HasClanLabLine(ada, "clan invited bob")) << ada;
  EXPECT_TRUE(HasClanLabLine(bob, "clan answer You are now part of the Rooks clan. Welcome!"))
      << bob;
  // The clan chat both ways; the line said before Bob joined never reaches
  // him, neither as a clan line nor in the lobby's chat.
  EXPECT_TRUE(HasClanLabLine(ada, "clan line bob: hello rooks")) << ada;
  EXPECT_TRUE(HasClanLabLine(bob, "clan line ada: welcome bob")) << bob;
  EXPECT_EQ(bob.find("before you came"), std::string::npos) << bob;
  EXPECT_EQ(ada.find("chat clanmessage"), std::string::npos) << ada;
  // Both see one clan of two, managed by Ada, with both as members.
  EXPECT_TRUE(HasClanLabLine(ada, "clans 1:Rooks:2:ada:1")) << ada;
  EXPECT_TRUE(HasClanLabLine(bob, "clans 1:Rooks:2:ada:1")) << bob;
  EXPECT_TRUE(HasClanLabLine(bob, "clan members ada bob")) << bob;
  if (!::testing::Test::HasFailure()) fs::remove_all(folder);
}

}  // namespace
