// NAT detection through a masquerading router: three network namespaces of
// their own (inside `unshare -Urnm`, so they end with the test): qvservice
// on 10.231.90.1, a router with 10.231.90.2 outside and 10.231.91.1 inside
// that masquerades (nftables) what leaves by its outer link, and the client
// on 10.231.91.2 behind it. The NAT server must name the router's outer
// address. Skipped where namespaces or nftables are not to be had.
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

std::string ReadAll(const fs::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(NatLab, TheAnswerNamesTheMasqueradingRoutersOuterAddress) {
  char folderTemplate[] = "/tmp/qvnatlab-XXXXXX";
  ASSERT_NE(mkdtemp(folderTemplate), nullptr);
  const fs::path folder = folderTemplate;
  const std::string f = folder.string();
  {
    std::ofstream script(folder / "lab.sh");
    script << "set -u\n"
           << "fail() { echo \"lab: $*\"; exit 90; }\n"
           << "mount -t tmpfs tmpfs /run || fail tmpfs\nmkdir -p /run/netns\n"
           << "for ns in srv nat cli; do ip netns add $ns || fail netns; done\n"
           << "ip link add s0 netns srv type veth peer name o0 netns nat || fail veth\n"
           << "ip link add c0 netns cli type veth peer name i0 netns nat || fail veth\n"
           << "ip -n srv addr add 10.231.90.1/24 dev s0 && ip -n srv link set s0 up && "
              "ip -n srv link set lo up || fail srv\n"
           << "ip -n nat addr add 10.231.90.2/24 dev o0 && ip -n nat link set o0 up || fail o0\n"
           << "ip -n nat addr add 10.231.91.1/24 dev i0 && ip -n nat link set i0 up || fail i0\n"
           << "ip -n cli addr add 10.231.91.2/24 dev c0 && ip -n cli link set c0 up && "
              "ip -n cli link set lo up || fail cli\n"
           << "ip -n cli route add 10.231.90.0/24 via 10.231.91.1 || fail route\n"
           << "ip netns exec nat sysctl -qw net.ipv4.ip_forward=1 || fail forward\n"
           << "ip netns exec nat nft add table ip lab || fail nft\n"
           << "ip netns exec nat nft add chain ip lab post "
              "'{ type nat hook postrouting priority 100; }' || fail nft\n"
           << "ip netns exec nat nft add rule ip lab post oifname o0 masquerade || fail nft\n"
           << "nsenter --net=/run/netns/srv " << QV_QVSERVICE << " --data " << f
           << "/data --listen 10.231.90.1:0 --ports-file " << f << "/ports > " << f
           << "/host.log 2>&1 &\n"
           << "host=$!\n"
           << "nsenter --net=/run/netns/cli " << QV_NAT_LAB_CLIENT << " " << f
           << "/ports 10.231.90.1 > " << f << "/client.out 2>&1\n"
           << "rc=$?\n"
           << "kill $host; wait $host\n"
           << "exit $rc\n";
  }
  const std::string command =
      "timeout 60 unshare -Urnm bash " + f + "/lab.sh > " + f + "/lab.log 2>&1";
  const int status = std::system(command.c_str());
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const std::string lab = ReadAll(folder / "lab.log");
  const std::string client = ReadAll(folder / "client.out");
  const std::string host = ReadAll(folder / "host.log");
  fs::remove_all(folder);
  if (code == 90 || lab.find("unshare") != std::string::npos)
    GTEST_SKIP() << "no lab here: " << lab;
  EXPECT_EQ(code, 0) << lab << client << host;
  EXPECT_EQ(client.rfind("answer 10.231.90.2 ", 0), 0u) << client << host;
}

}  // namespace
