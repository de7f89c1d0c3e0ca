/*
 * Runs a PulseAudio server and a parec recorder as child processes and turns what was recorded
 * into samples that can be measured. The constructor starts the server and waits for its socket to
 * answer before it points this process's environment there. StartRecording then starts the
 * recorder and waits for its file to grow, and StopRecording ends it and reads the file. The two
 * process ids carry the state between these calls: positive while a child is there to be stopped,
 * -1 otherwise. The destructor undoes it all in reverse, recorder first and folder last.
 */
#include "support/private_pulse_audio.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace qv {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// Answers the full path, which Spawn needs because execve doesn't search PATH, or an empty string
// when the program is nowhere. The two system folders are tried last, so an unset PATH still finds
// them; empty entries are skipped.
std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(std::string(path != nullptr ? path : "") + ":/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    if (folder.empty()) continue;
    const std::string candidate = folder + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

// Keeps an unset variable apart from one set to an empty string, so that RestoreEnv can remove the
// first and put back the second.
std::optional<std::string> GetEnv(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

void RestoreEnv(const char* name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name, value->c_str(), 1);
  } else {
    ::unsetenv(name);
  }
}

// Polls until `done` answers true or `timeout` has passed.
template <typename Done>
bool WaitFor(Done done, milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    // The condition is tested before the clock, so it is asked at least once even with a timeout
    // of zero.
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(milliseconds(20));
  }
  return true;
}

// True once the child has ended (and is reaped), also when it was reaped before.
bool Exited(pid_t pid) {
  int status = 0;
  const pid_t result = ::waitpid(pid, &status, WNOHANG);
  return result == pid || (result < 0 && errno == ECHILD);
}

std::uintmax_t SizeOf(const std::string& path) {
  std::error_code error;
  // A file that doesn't exist yet counts as empty, which lets StartRecording poll before parec has
  // created it.
  const std::uintmax_t size = fs::file_size(path, error);
  return error ? 0 : size;
}

}  // namespace

SoundExtent MeasureSound(const std::vector<std::int16_t>& pcm, int rate, int threshold,
                         int windowMs) {
  SoundExtent extent;
  // At 22050 Hz a 10 ms window is 220 samples, rounded down from 220.5. The minimum of 1 keeps the
  // loop moving when rate or window is so small that the division gives 0.
  const std::size_t window =
      std::max<std::size_t>(1, static_cast<std::size_t>(rate) * windowMs / 1000);
  for (std::size_t start = 0, w = 0; start < pcm.size(); start += window, ++w) {
    // Magnitudes are held as int because that of -32768 doesn't fit in 16 bits.
    int peak = 0;
    for (std::size_t i = start; i < std::min(pcm.size(), start + window); ++i)
      peak = std::max(peak, std::abs(static_cast<int>(pcm[i])));
    extent.peak = std::max(extent.peak, peak);
    if (peak < threshold) continue;
    // Times come from the window's number, not from its samples. With 10 ms windows, sound in
    // windows 3, 4 and 7 gives firstMs 30, lastMs 80 and loudMs 30, hence a span of 50. A short
    // last window counts at full length.
    const int at = static_cast<int>(w) * windowMs;
    if (extent.firstMs < 0) extent.firstMs = at;
    extent.lastMs = at + windowMs;
    extent.loudMs += windowMs;
  }
  return extent;
}

std::vector<std::int16_t> PcmSamples(const std::string& bytes) {
  std::vector<std::int16_t> samples(bytes.size() / 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // The bytes are made unsigned first, or a low byte of 0x80 and above would be sign-extended
    // over the high one. 0x34 0x12 gives 0x1234, and 0xFF 0xFF gives -1.
    samples[i] = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                           static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8);
  }
  return samples;
}

PrivatePulseAudio& PrivatePulseAudio::ForThisProcess() {
  static PrivatePulseAudio server;
  return server;
}

// A failure at any step leaves serverPid_ at -1, the reason in failure_ and the environment as it
// was. Only a missing program also clears installed_.
PrivatePulseAudio::PrivatePulseAudio() {
  const std::string server = FindProgram("pulseaudio");
  if (server.empty() || FindProgram("parec").empty()) {
    installed_ = false;
    failure_ = "pulseaudio or parec is not installed (scripts/install-deps installs them)";
    return;
  }
  char pattern[] = "/tmp/qv-pulse-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) {
    failure_ = "no temporary folder";
    return;
  }
  folder_ = pattern;
  socket_ = folder_ + "/native";
  for (const char* sub : {"/run", "/home", "/state"})
    ::mkdir((folder_ + sub).c_str(), 0700);
  // Clients of this process must never start the machine's own server in its
  // place when the private one is gone.
  std::ofstream(folder_ + "/client.conf") << "autospawn = no\n";

  // This is the server's whole environment, not an addition to the inherited one, so PulseAudio
  // variables set for the test don't reach it.
  const std::vector<std::string> env = {
      "PATH=/usr/bin:/bin",
      "HOME=" + folder_ + "/home",
      "XDG_RUNTIME_DIR=" + folder_ + "/run",
      "XDG_CONFIG_HOME=" + folder_ + "/home/.config",
      "PULSE_RUNTIME_PATH=" + folder_ + "/run/pulse",
      "PULSE_STATE_PATH=" + folder_ + "/state",
      "PULSE_CLIENTCONFIG=" + folder_ + "/client.conf",
  };
  // -n: none of the machine's configured modules, only the two named here.
  // Without rewinds the null sink never re-renders what its monitor already
  // delivered, so the recording is a true time line: no sound is cut at its
  // start and pauses keep their length.
  serverPid_ = Spawn(
      {server, "-n", "--daemonize=no", "--system=no", "--use-pid-file=no", "--exit-idle-time=20",
       "--realtime=no", "--high-priority=no", "--disable-shm=yes", "--log-target=stderr",
       std::string("--load=module-null-sink sink_name=") + SinkName() +
           " rate=22050 channels=1 format=s16le norewinds=1",
       "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket_},
      env, folder_ + "/server.log");
  if (serverPid_ <= 0) {
    failure_ = "pulseaudio could not be started";
    serverPid_ = -1;
    return;
  }
  // The wait also ends with true when the server has died, to save the rest of the ten seconds, so
  // this flag has to be looked at as well.
  bool gone = false;
  const bool up = WaitFor(
      [&] {
        gone = Exited(serverPid_);
        return gone || ServerAnswers();
      },
      milliseconds(10000));
  if (!up || gone) {
    failure_ = "pulseaudio did not start: " + LastLogLine();
    // Exited has already reaped a server that is gone, and its number may belong to another
    // process by now, so it is only forgotten here and not signalled.
    if (gone) {
      serverPid_ = -1;
    } else {
      Stop(serverPid_, SIGTERM);
    }
    return;
  }
  // The old values are saved only once the server answers, and the destructor restores them only
  // when serverPid_ is positive, so the two always go together.
  oldServer_ = GetEnv("PULSE_SERVER");
  oldClientConfig_ = GetEnv("PULSE_CLIENTCONFIG");
  ::setenv("PULSE_SERVER", ServerAddress().c_str(), 1);
  ::setenv("PULSE_CLIENTCONFIG", (folder_ + "/client.conf").c_str(), 1);
}

PrivatePulseAudio::~PrivatePulseAudio() {
  if (recorderPid_ > 0) Stop(recorderPid_, SIGTERM);
  if (serverPid_ > 0) {
    Stop(serverPid_, SIGTERM);
    RestoreEnv("PULSE_SERVER", oldServer_);
    RestoreEnv("PULSE_CLIENTCONFIG", oldClientConfig_);
  }
  // The folder goes after both children have ended, as they write their logs and the recording
  // into it.
  if (!folder_.empty()) {
    std::error_code error;
    fs::remove_all(folder_, error);
  }
}

bool PrivatePulseAudio::StartRecording() {
  if (!Running()) return false;
  // A second start replaces the first. Its file is removed too, or the size test below could take
  // the old bytes for a live recorder.
  if (recorderPid_ > 0) Stop(recorderPid_, SIGTERM);
  recording_ = folder_ + "/recording.raw";
  std::error_code error;
  fs::remove(recording_, error);
  recorderPid_ =
      Spawn({FindProgram("parec"), "--server=" + ServerAddress(),
             std::string("--device=") + SinkName() + ".monitor", "--raw", "--format=s16le",
             "--rate=22050", "--channels=1", "--latency-msec=20", recording_},
            {"PATH=/usr/bin:/bin", "HOME=" + folder_ + "/home",
             "PULSE_CLIENTCONFIG=" + folder_ + "/client.conf"},
            folder_ + "/recorder.log");
  if (recorderPid_ <= 0) {
    recorderPid_ = -1;
    return false;
  }
  // The monitor delivers silence while nothing plays: once bytes arrive, the
  // recorder is live and hears whatever is played from now on.
  bool gone = false;
  const bool live = WaitFor(
      [&] {
        gone = Exited(recorderPid_);
        // 2 * 22050 / 50 is 882 bytes, or 441 samples of two bytes: 20 ms of sound.
        return gone || SizeOf(recording_) >= 2 * kRate / 50;
      },
      milliseconds(5000));
  if (!live || gone) {
    failure_ = "parec did not record";
    if (gone) {
      recorderPid_ = -1;
    } else {
      Stop(recorderPid_, SIGTERM);
    }
    return false;
  }
  return true;
}

std::vector<std::int16_t> PrivatePulseAudio::StopRecording(int tailMs) {
  // Stop sets the id to -1, so a second call without a new StartRecording answers an empty list at
  // once.
  if (recorderPid_ <= 0) return {};
  std::this_thread::sleep_for(milliseconds(tailMs));
  // SIGINT lets parec write out what it holds before it ends.
  Stop(recorderPid_, SIGINT);
  // Stop returns only after the recorder is reaped, so nothing is still writing to the file when
  // it is read.
  std::ifstream in(recording_, std::ios::binary);
  return PcmSamples(
      std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

pid_t PrivatePulseAudio::Spawn(const std::vector<std::string>& args,
                               const std::vector<std::string>& env, const std::string& logPath) {
  // Everything the child needs is prepared before fork: between fork and exec
  // a child of a threaded process may only make plain system calls.
  std::vector<char*> argv, envp;
  // The pointers lead into the caller's strings, which must stay unchanged until the exec. The
  // cast is only for execve's signature; it doesn't write to them.
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : env)
    envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  // The parent leaves here with the child's id, or with -1 when the fork failed, which the callers
  // test for. Only the child goes on.
  if (pid != 0) return pid;
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  // Had the parent died before prctl took effect, no death signal would ever come, so the child
  // checks that its parent is still the same. Linux ties that signal to the thread that forked, so
  // the thread that starts a child must outlive its use.
  if (::getppid() != parent) ::_exit(1);
  const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  const int none = ::open("/dev/null", O_RDONLY);
  if (log < 0 || none < 0) ::_exit(126);
  ::dup2(none, STDIN_FILENO);
  ::dup2(log, STDOUT_FILENO);
  ::dup2(log, STDERR_FILENO);
  ::execve(argv[0], argv.data(), envp.data());
  ::_exit(127);
}

// Returns with the child reaped and the caller's id set to -1. The child has three seconds to end
// on the given signal; SIGKILL can't be ignored, so the blocking wait after it comes to an end.
void PrivatePulseAudio::Stop(pid_t& pid, int signal) {
  if (pid <= 0) return;
  ::kill(pid, signal);
  const pid_t child = pid;
  if (!WaitFor([child] { return Exited(child); }, milliseconds(3000))) {
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
  }
  pid = -1;
}

std::string PrivatePulseAudio::LastLogLine() const {
  std::ifstream in(folder_ + "/server.log");
  std::string line, last = "(no message)";
  while (std::getline(in, line)) {
    if (!line.empty()) last = line;
  }
  return last;
}

bool PrivatePulseAudio::ServerAnswers() const {
  sockaddr_un address{};
  // The path is copied with its closing zero, so a path that fills sun_path exactly is already too
  // long.
  if (socket_.size() >= sizeof address.sun_path) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, socket_.c_str(), socket_.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // The connection fails while the socket file is missing or nobody listens on it, and the
  // constructor simply asks again 20 ms later.
  const bool answers =
      ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return answers;
}

}  // namespace qv
