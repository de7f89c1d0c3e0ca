/*
 * Writes a bash script that builds the namespaces, starts each run in the background and leaves
 * its output and exit code in a temporary folder, then runs that script in a forked child and
 * reads the files back into the result. The child leads a process group of its own, so one signal
 * to the negative process id reaches the script and the programs it started. While it runs, that
 * id stands in a list shared under a mutex, and there the watchdog thread finds what to end before
 * it ends the test process itself.
 */
#include "support/net_lab.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

namespace qv::test {

namespace {

constexpr const char* kSubnet = "10.231.77.";
constexpr const char* kRelayAddress = "10.231.77.250";

// Makes one shell word of any text. A single quote can't stand inside single quotes, so it closes
// them, adds an escaped quote and opens them again: it's becomes 'it'\''s'.
std::string Quote(const std::string& word) {
  std::string quoted = "'";
  for (char c : word)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool KernelHasNetem() {
  // Tried on the loopback of a throw-away namespace: the kernel loads no
  // module on behalf of a namespace, so this answers for what is loaded now.
  return std::system("unshare -Urn tc qdisc add dev lo root netem delay 1ms >/dev/null 2>&1") == 0;
}

// The process groups of the labs running now, for the watchdog.
std::mutex labGroupsLock;
std::vector<pid_t> labGroups;

// Replaces the placeholders of one word.
std::string Expand(const std::string& word, int host, bool relayed) {
  std::string out;
  for (std::size_t i = 0; i < word.size();) {
    if (word.compare(i, 5, "{own}") == 0) {
      out += NetLabAddress(host);
      i += 5;
      continue;
    }
    // The placeholder is exactly eight characters with a one-digit host at offset 6, and the size
    // test keeps the look at the closing brace inside the word. Text that doesn't match is copied
    // through character by character.
    if (word.compare(i, 6, "{addr:") == 0 && i + 7 < word.size() && word[i + 7] == '}') {
      const int target = word[i + 6] - '0';
      out += relayed && target < 2 ? std::string(kRelayAddress) : NetLabAddress(target);
      i += 8;
      continue;
    }
    out += word[i++];
  }
  return out;
}

// Kills the lab's process group: SIGTERM so its teardown runs, then SIGKILL.
void EndGroup(pid_t group) {
  ::kill(-group, SIGTERM);
  for (int i = 0; i < 40; ++i) {
    // Any answer but 0 ends the wait: the group leader was reaped here, or it is no longer a child
    // to wait for because another thread reaped it. The 40 rounds of 50 ms give the teardown about
    // two seconds.
    if (::waitpid(group, nullptr, WNOHANG) != 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::kill(-group, SIGKILL);
  ::waitpid(group, nullptr, 0);
}

}  // namespace

std::string NetLabAddress(int host) {
  return kSubnet + std::to_string(host + 1);
}

NetLabResult RunNetLab(const NetLabOptions& options, const std::vector<NetLabRun>& runs) {
  NetLabResult result;
  if (options.hosts < 2 || options.hosts > 4) {
    result.whyNot = "a lab has 2 to 4 hosts";
    return result;
  }
  const bool outage = options.outageAfter > 0 && options.outageMs > 0;
  const bool impaired = options.lossPercent > 0 || options.duplicatePercent > 0 ||
                        options.reorderPercent > 0 || outage;
  // The environment variable, set to any value, makes a root user take the unshare path too.
  const bool asRoot = ::geteuid() == 0 && std::getenv("QV_NET_LAB_UNSHARE") == nullptr;
  // The kernel is probed only when impairment is wanted and no outage is, as the netem line below
  // has no way to express an outage. Whatever impairment netem doesn't take on falls to the relay.
  result.netem = impaired && !outage && KernelHasNetem();
  const bool relayed = impaired && !result.netem;
  if (relayed && options.relayProgram.empty()) {
    result.whyNot = "no netem and no relay program";
    return result;
  }

  // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
  // pointer to a literal.
  char folderTemplate[] = "/tmp/qvlab-XXXXXX";
  if (::mkdtemp(folderTemplate) == nullptr) {
    result.whyNot = "no temporary folder";
    return result;
  }
  const std::string folder = folderTemplate;
  // The clean-up of old labs gets the process id back out of this name: qvlab-1234-h0 loses its
  // front part and then everything from the next dash, which leaves 1234 for kill -0 to test.
  const std::string prefix = "qvlab-" + std::to_string(::getpid());

  std::ostringstream s;
  s << "set -u\n"
    << "P=" << prefix << "\n"
    << "H=" << options.hosts << "\n";
  if (asRoot) {
    // Labs whose test process is gone are removed first.
    s << "for ns in $(ip netns list 2>/dev/null | awk '{print $1}' | grep '^qvlab-'); do\n"
      << "  pid=${ns#qvlab-}; pid=${pid%%-*}\n"
      << "  kill -0 \"$pid\" 2>/dev/null || ip netns del \"$ns\" 2>/dev/null\n"
      << "done\n"
      << "teardown() { for ns in $(ip netns list 2>/dev/null | awk '{print $1}' | grep \"^$P-\"); "
         "do"
      << " ip netns pids \"$ns\" 2>/dev/null | xargs -r kill -9 2>/dev/null; ip netns del \"$ns\"; "
         "done; }\n";
  } else {
    // ip netns keeps its names under /run, so the private mount namespace gets an empty one of its
    // own to write to. Exit code 90 here and 91 from fail are what later tells a lab that couldn't
    // be built from one that ran.
    s << "mount -t tmpfs tmpfs /run || exit 90\nmkdir -p /run/netns\n"
      << "teardown() { :; }\n";
  }
  // A trapped signal interrupts the shell's wait at once, so the teardown needn't wait for the
  // programs to finish. 143 is the usual 128 + 15 for SIGTERM.
  s << "trap 'teardown; exit 143' TERM INT\n"
    << "trap teardown EXIT\n"
    << "fail() { echo \"lab: $*\" >&2; exit 91; }\n"
    << "ip netns add $P-hub || fail hub\n"
    << "ip -n $P-hub link add br0 type bridge || fail bridge\n"
    << "ip -n $P-hub link set br0 up\n"
    << "addhost() {  # name address\n"
    << "  ip netns add $P-$1 || fail \"host $1\"\n"
    << "  ip -n $P-hub link add e$1 type veth peer name eth0 netns $P-$1 || fail \"veth $1\"\n"
    << "  ip -n $P-hub link set e$1 master br0 up\n"
    << "  ip -n $P-$1 link set lo up\n"
    << "  ip -n $P-$1 addr add $2/24 dev eth0\n"
    << "  ip -n $P-$1 link set eth0 up\n"
    // No default route, so the limited broadcast needs a route of its own.
    << "  ip -n $P-$1 route add 255.255.255.255/32 dev eth0 || fail \"broadcast route $1\"\n"
    << "}\n";
  for (int host = 0; host < options.hosts; ++host)
    s << "addhost h" << host << " " << NetLabAddress(host) << "\n";
  if (result.netem) {
    for (int host = 0; host < 2; ++host) {
      // Each of the two hosts impairs what it sends, so a datagram between them is impaired once
      // in each direction. The delay is needed for reordering: a reordered packet is one sent at
      // once, ahead of those still being held back.
      s << "tc -n $P-h" << host << " qdisc add dev eth0 root netem delay 2ms loss "
        << options.lossPercent << "% duplicate " << options.duplicatePercent << "% reorder "
        << options.reorderPercent << "% gap 3 || fail netem\n";
    }
  }
  if (relayed) {
    s << "addhost relay " << kRelayAddress << "\n"
      << "nsenter --net=/run/netns/$P-relay " << Quote(options.relayProgram) << " relay "
      << NetLabAddress(0) << " " << NetLabAddress(1) << " " << options.lossPercent << " "
      << options.duplicatePercent << " " << options.reorderPercent << " " << options.seed;
    // The two outage values go last on the relay's command line and are left out altogether when
    // no outage is wanted.
    if (outage) s << " " << options.outageAfter << " " << options.outageMs;
    s << " > " << folder << "/relay.out 2>&1 &\n"
      << "relay=$!\n";
  }
  // Give every link a moment to come up (the bridge learns its ports).
  s << "sleep 0.2\n";
  // Runs start in list order, 0.1 s apart, so a program that listens belongs before the one that
  // contacts it.
  for (std::size_t i = 0; i < runs.size(); ++i) {
    s << "nsenter --net=/run/netns/$P-h" << runs[i].host;
    for (const std::string& word : runs[i].argv)
      s << " " << Quote(Expand(word, runs[i].host, relayed));
    // nsenter replaces itself with the program, so the id kept in pid0, pid1 and so on is the
    // program's own and wait yields its exit code.
    s << " > " << folder << "/run" << i << ".out 2>&1 &\n"
      << "pid" << i << "=$!\n"
      << "sleep 0.1\n";
  }
  // Waiting in list order loses nothing: the shell remembers the code of a run that ended early. A
  // .rc file appears only after its run has ended, so a missing one means the script stopped
  // first.
  for (std::size_t i = 0; i < runs.size(); ++i)
    s << "wait $pid" << i << "; echo $? > " << folder << "/run" << i << ".rc\n";
  if (relayed) s << "kill $relay 2>/dev/null; wait $relay 2>/dev/null\n";
  s << "exit 0\n";
  {
    // The inner block closes the stream before the fork, so bash finds the whole script on disk.
    std::ofstream script(folder + "/lab.sh");
    script << s.str();
  }

  const pid_t child = ::fork();
  if (child < 0) {
    result.whyNot = "fork failed";
    return result;
  }
  // Parent and child both set the process group, because either may run first. The group must
  // exist before the parent signals it, and the later of the two calls changes nothing.
  if (child == 0) {
    ::setpgid(0, 0);
    const int log = ::open((folder + "/lab.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (log >= 0) {
      ::dup2(log, 1);
      ::dup2(log, 2);
    }
    const std::string path = folder + "/lab.sh";
    if (asRoot)
      ::execlp("bash", "bash", path.c_str(), static_cast<char*>(nullptr));
    else
      ::execlp("unshare", "unshare", "-Urnm", "bash", path.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::setpgid(child, child);
  {
    std::lock_guard<std::mutex> hold(labGroupsLock);
    labGroups.push_back(child);
  }
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
  // Stays 0 after a timeout, since EndGroup reaps the child without handing back its status. That
  // is why timedOut is tested before the lab's code is believed.
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (std::chrono::steady_clock::now() > deadline) {
      result.timedOut = true;
      EndGroup(child);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  {
    std::lock_guard<std::mutex> hold(labGroupsLock);
    // Once the child is reaped its number may go to another process, so it must not stay on the
    // watchdog's list.
    std::erase(labGroups, child);
  }
  result.labLog = ReadWhole(folder + "/lab.log");
  const int labCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (!result.timedOut && (labCode == 90 || labCode == 91)) {
    result.whyNot = "the lab could not be built: " + result.labLog;
  } else {
    result.ran = true;
  }
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const std::string code = ReadWhole(folder + "/run" + std::to_string(i) + ".rc");
    // Both lists get one entry for each run, in the order of runs, also after a timeout; -1 marks
    // a run without a code.
    result.exitCodes.push_back(code.empty() ? -1 : std::atoi(code.c_str()));
    // A run without its exit code: say how the lab's script ended, which is
    // what stopped it before writing one.
    if (code.empty() && !result.timedOut)
      result.labLog +=
          "lab: no exit code for run " + std::to_string(i) + "; the script " +
          (WIFEXITED(status)     ? "exited with " + std::to_string(WEXITSTATUS(status))
           : WIFSIGNALED(status) ? "was killed by signal " + std::to_string(WTERMSIG(status))
                                 : std::string("ended")) +
          "\n";
    result.outputs.push_back(ReadWhole(folder + "/run" + std::to_string(i) + ".out"));
  }
  if (relayed) result.labLog += ReadWhole(folder + "/relay.out");
  std::system(("rm -rf " + Quote(folder)).c_str());
  return result;
}

struct NetLabWatchdog::State {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  std::thread thread;
};

NetLabWatchdog::NetLabWatchdog(int seconds) : state_(new State) {
  state_->thread = std::thread([state = state_, seconds] {
    std::unique_lock<std::mutex> hold(state->mutex);
    // The predicate covers a finish that came before this wait began as well as spurious wake-ups.
    // A true answer means the test ended in time.
    if (state->done.wait_for(hold, std::chrono::seconds(seconds),
                             [state] { return state->finished; }))
      return;
    std::fprintf(stderr, "watchdog: the test ran past %d s; ending it and its children\n", seconds);
    std::fflush(stderr);
    std::vector<pid_t> groups;
    {
      std::lock_guard<std::mutex> labsHold(labGroupsLock);
      // The list is copied so that the lock is free again before EndGroup, which can take seconds
      // for each group.
      groups = labGroups;
    }
    for (pid_t group : groups)
      EndGroup(group);
    // Ends the process without static destructors or exit handlers, which would otherwise run
    // while the test's own threads are still at work.
    std::_Exit(124);
  });
}

// The flag is set under the mutex so the thread can't miss the wake-up between testing it and
// going to sleep. The state may be deleted only after the join, as the thread uses it until it
// returns.
NetLabWatchdog::~NetLabWatchdog() {
  {
    std::lock_guard<std::mutex> hold(state_->mutex);
    state_->finished = true;
  }
  state_->done.notify_all();
  state_->thread.join();
  delete state_;
}

}  // namespace qv::test
