/*
 * Starts a program with its input and output on pipes, then tracks, signals and reaps it. Start
 * forks, RunChild prepares the child and executes the program, and a third pipe tells the parent
 * whether that worked. The pid and exit status are shared under a mutex, and signals are sent
 * while holding it, after a check that the child is not yet reaped, because the system may give a
 * reaped pid to another process.
 */
#include "platform/child_process.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <thread>

#ifndef CLOSE_RANGE_CLOEXEC
#define CLOSE_RANGE_CLOEXEC (1U << 2)
#endif

namespace qv {

namespace {

void CloseFd(int& fd) {
  if (fd >= 0) {
    ::close(fd);
    // Makes a repeated close harmless; the old number may by then belong to another open file.
    fd = -1;
  }
}

// A write to a pipe whose reader has gone must fail with EPIPE instead of
// ending the program. The child gets the default action back before exec.
void IgnoreSigpipeOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction current = {};
    // Only the default action is replaced, so a handler installed elsewhere in the program stays.
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
      struct sigaction ignore = {};
      ignore.sa_handler = SIG_IGN;
      sigemptyset(&ignore.sa_mask);
      sigaction(SIGPIPE, &ignore, nullptr);
    }
  });
}

// The child changes folder before exec, where a relative path would no longer resolve: from /home,
// "bin/x" becomes "/home/bin/x".
std::string AbsolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) return path;
  return std::string(cwd) + "/" + path;
}

// "/a/b" gives "/a", "/b" gives "/", and a bare name gives an empty string, for which the child
// changes no folder.
std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return {};
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Only async-signal-safe calls from here on: the parent may have other threads.
[[noreturn]] void RunChild(pid_t parent, int inRead, int outWrite, int errWrite, const char* folder,
                           const char* path, char* const* argv) {
  // The child leads its own process group, so Kill can reach its descendants through the negative
  // pid.
  setpgid(0, 0);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(127);  // the parent ended before the death signal was armed

  // Ignored signals and the signal mask survive exec, so both are reset here.
  struct sigaction dfl = {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGPIPE, &dfl, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);

  int err = 0;
  // Error output shares the pipe of standard output, so the reader gets both in one stream.
  if (dup2(inRead, 0) < 0 || dup2(outWrite, 1) < 0 || dup2(outWrite, 2) < 0) err = errno;
  // Nothing else of ours reaches the program; errWrite closes itself on exec.
  if (err == 0) close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
  if (err == 0 && folder[0] != '\0' && chdir(folder) != 0) err = errno;
  if (err == 0) {
    execv(path, argv);
    err = errno;
  }
  ssize_t ignored = write(errWrite, &err, sizeof err);
  (void)ignored;
  // Skips the exit handlers and stream flushing copied from the parent, which must run only there.
  _exit(127);
}

}  // namespace

ChildProcess::~ChildProcess() {
  Kill();
  CloseFd(inputFd_);
  CloseFd(outputFd_);
}

// Returns 0 once the program is executing, -1 for an empty path or an object that already has a
// pid, -2 when the pipes fail, -4 when the file cannot be found, and -7 for a non-regular file, a
// failed fork or another start error. The pid stays set after the child is reaped, so the object
// refuses a second start then too.
int ChildProcess::Start(const std::string& executable, const std::vector<std::string>& args,
                        const std::string& workingFolder) {
  if (executable.empty()) return -1;
  if (pid_ > 0) return -1;
  struct stat info = {};
  if (stat(executable.c_str(), &info) != 0) return -4;
  if (!S_ISREG(info.st_mode)) return -7;

  IgnoreSigpipeOnce();

  const std::string path = AbsolutePath(executable);
  const std::string folder = workingFolder.empty() ? FolderOf(path) : workingFolder;
  std::vector<std::string> words;
  words.push_back(BaseFileName(executable));
  words.insert(words.end(), args.begin(), args.end());
  // These pointers lead into the strings of words, which must not change or grow until the fork.
  std::vector<char*> argv;
  for (auto& w : words)
    argv.push_back(w.data());
  argv.push_back(nullptr);

  int in[2] = {-1, -1};
  int out[2] = {-1, -1};
  int report[2] = {-1, -1};
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(report, O_CLOEXEC) != 0) {
    for (int* p : {in, out, report}) {
      CloseFd(p[0]);
      CloseFd(p[1]);
    }
    return -2;
  }

  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child == 0)
    RunChild(parent, in[0], out[1], report[1], folder.c_str(), path.c_str(), argv.data());

  // The parent must drop the child's ends; with its own copy of the report pipe's write end open,
  // the read below would never see end of file.
  CloseFd(in[0]);
  CloseFd(out[1]);
  CloseFd(report[1]);
  if (child < 0) {
    CloseFd(in[1]);
    CloseFd(out[0]);
    CloseFd(report[0]);
    return -7;
  }

  // The report pipe closes on a successful exec; otherwise it carries errno.
  int childErr = 0;
  ssize_t got;
  do {
    got = read(report[0], &childErr, sizeof childErr);
  } while (got < 0 && errno == EINTR);
  CloseFd(report[0]);
  if (got == static_cast<ssize_t>(sizeof childErr)) {
    int status = 0;
    // A child that failed to exec is reaped here, since its pid is never stored and nothing else
    // would collect it.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    CloseFd(in[1]);
    CloseFd(out[0]);
    return childErr == ENOENT ? -4 : -7;
  }

  // Our end of the input pipe never blocks: a child that stops reading must
  // not hang the sender.
  fcntl(in[1], F_SETFL, fcntl(in[1], F_GETFL) | O_NONBLOCK);
  std::lock_guard lock(mutex_);
  pid_ = child;
  exit_ = {};
  inputFd_ = in[1];
  outputFd_ = out[0];
  return 0;
}

void ChildProcess::CloseInput() {
  CloseFd(inputFd_);
}

void ChildProcess::CloseOutput() {
  CloseFd(outputFd_);
}

// The caller holds the mutex. WNOHANG only polls, while 0 blocks until the child ends; true means
// it is gone, and later calls answer from the stored result without waiting again.
bool ChildProcess::ReapLocked(int options) {
  if (pid_ <= 0) return false;
  if (exit_.reaped) return true;
  int status = 0;
  pid_t r;
  do {
    r = waitpid(pid_, &status, options);
  } while (r < 0 && errno == EINTR);
  if (r == pid_) {
    exit_.reaped = true;
    exit_.signalled = WIFSIGNALED(status);
    // Holds the signal number for a killed child, such as 9 after SIGKILL, otherwise its exit
    // code.
    exit_.code = exit_.signalled ? WTERMSIG(status) : WEXITSTATUS(status);
    return true;
  }
  if (r < 0 && errno == ECHILD) {
    // Reaped by someone else (a SIGCHLD handler set to ignore): it is gone.
    exit_.reaped = true;
    return true;
  }
  return false;
}

bool ChildProcess::TryReap() {
  std::lock_guard lock(mutex_);
  return ReapLocked(WNOHANG);
}

bool ChildProcess::WaitForExit(int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // Checked before the deadline, so a timeout of 0 still polls once; the mutex is free during
    // the sleep.
    if (TryReap()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void ChildProcess::Kill() {
  std::lock_guard lock(mutex_);
  if (pid_ <= 0 || exit_.reaped) return;
  // A child that has already ended keeps its own exit status and gets no signal.
  if (ReapLocked(WNOHANG)) return;
  ::kill(-pid_, SIGKILL);
  ::kill(pid_, SIGKILL);
  // SIGKILL cannot be caught, so this blocking wait collects the child and leaves no zombie.
  ReapLocked(0);
}

ChildExit ChildProcess::exitStatus() const {
  std::lock_guard lock(mutex_);
  return exit_;
}

bool ChildProcess::Running() const {
  std::lock_guard lock(mutex_);
  return pid_ > 0 && !exit_.reaped;
}

bool ChildProcess::Suspend() {
  std::lock_guard lock(mutex_);
  return pid_ > 0 && !exit_.reaped && ::kill(pid_, SIGSTOP) == 0;
}

bool ChildProcess::Resume() {
  std::lock_guard lock(mutex_);
  return pid_ > 0 && !exit_.reaped && ::kill(pid_, SIGCONT) == 0;
}

bool ChildProcess::SetNice(int nice) {
  std::lock_guard lock(mutex_);
  return pid_ > 0 && !exit_.reaped && setpriority(PRIO_PROCESS, pid_, nice) == 0;
}

// Splits at spaces and tabs outside double quotes, which are dropped and have no escape. For
// example, -a "b c"d "" gives three words: -a, b cd and an empty one, because a quote alone starts
// a word. An unclosed quote runs to the end of the text.
std::vector<std::string> SplitArgumentText(const std::string& text) {
  std::vector<std::string> out;
  std::string word;
  bool inWord = false;
  bool quoted = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (inWord) out.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) out.push_back(word);
  return out;
}

std::string BaseFileName(const std::string& path) {
  // Accepts both separators; a path that ends in one gives an empty name.
  const auto sep = path.find_last_of("/\\");
  return sep == std::string::npos ? path : path.substr(sep + 1);
}

}  // namespace qv
