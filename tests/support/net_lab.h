// A small private network for tests of the LAN library: 2 to 4 hosts, each a
// network namespace of its own with one veth link to a bridge in a hub
// namespace, on the private /24 10.231.77.0 with no default route (the limited
// broadcast 255.255.255.255 alone is routed, to the host's link). As root the
// namespaces are made with `ip netns` (named qvlab-<pid>-..., so that a lab a
// killed test left behind is removed at the next start); otherwise the whole
// lab lives inside `unshare -Urnm` and ends with it. Loss, duplication and
// reordering come from `tc netem` where the kernel has it, else from a seeded
// relay (mux_lab_peer relay) in a namespace of its own, through which the
// first two hosts then reach each other.
//
// RunNetLab starts the programs, each in its host, waits for all of them
// under a watchdog (SIGTERM to the whole lab, then SIGKILL) and tears the lab
// down. Traffic stays on loopback and the lab's addresses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv::test {

struct NetLabOptions {
  int hosts = 2;  // 2..4
  int lossPercent = 0;
  int duplicatePercent = 0;
  int reorderPercent = 0;
  std::uint32_t seed = 1;
  // A link outage: once the relay has forwarded outageAfter datagrams it drops
  // everything for outageMs (always through the relay, netem or not).
  long outageAfter = 0;
  int outageMs = 0;
  int timeoutSeconds = 60;
  // The program whose "relay" mode impairs traffic where netem is missing.
  std::string relayProgram;
};

// One program in one host (0-based). In its words, "{addr:N}" becomes the
// address by which host N is reached from the others (the relay's when the
// relay carries their traffic), "{own}" the host's own address.
struct NetLabRun {
  int host = 0;
  std::vector<std::string> argv;
};

struct NetLabResult {
  bool ran = false;
  std::string whyNot;  // why the lab could not be built
  bool timedOut = false;
  bool netem = false;  // impairments by netem rather than the relay
  std::vector<int> exitCodes;
  std::vector<std::string> outputs;
  std::string labLog;
};

// The host's own address, "10.231.77.<host + 1>".
std::string NetLabAddress(int host);
NetLabResult RunNetLab(const NetLabOptions& options, const std::vector<NetLabRun>& runs);

// Kills the process (and the lab it runs) when a test runs past its time.
class NetLabWatchdog {
 public:
  explicit NetLabWatchdog(int seconds);
  ~NetLabWatchdog();
  NetLabWatchdog(const NetLabWatchdog&) = delete;
  NetLabWatchdog& operator=(const NetLabWatchdog&) = delete;

 private:
  struct State;
  State* state_;
};

}  // namespace qv::test
