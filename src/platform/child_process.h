// A child program started with an argument vector (never through a shell),
// its standard input on one pipe and its standard output and standard error
// sharing a second pipe. The child runs in its own process group, in a working
// folder of its own (the parent's current folder is never changed), and gets
// SIGKILL when the thread that started it ends, so no child outlives the
// program. Start children from the main thread: Linux ties that death signal
// to the starting thread, not to the process.
#pragma once

#include <sys/types.h>

#include <mutex>
#include <string>
#include <vector>

namespace qv {

// How a child ended, as far as it is known.
struct ChildExit {
  bool reaped = false;     // the process was waited for; the fields below hold
  bool signalled = false;  // ended by a signal
  int code = 0;            // exit code, or the signal number when signalled
};

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();  // kills and reaps a child still running
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts executable with argv[0] = its file name and then args, in
  // workingFolder (the executable's own folder when empty). Answers 0, -4 when
  // the executable does not exist, -2 when a pipe cannot be made, -7 when the
  // process cannot be created or the program cannot be executed.
  int Start(const std::string& executable, const std::vector<std::string>& args,
            const std::string& workingFolder);

  pid_t pid() const { return pid_; }
  int inputFd() const { return inputFd_; }    // write end of the child's standard input
  int outputFd() const { return outputFd_; }  // read end of its standard output and error

  // Closes the child's standard input (the child reads end of file).
  void CloseInput();
  // Closes the read end of the output pipe; call once nobody reads it.
  void CloseOutput();

  // Reaps the child when it has ended, without waiting. True once reaped.
  bool TryReap();
  // Waits up to timeoutMs for the child to end; true once reaped.
  bool WaitForExit(int timeoutMs);
  // SIGKILL to the child's process group and a blocking reap.
  void Kill();
  ChildExit exitStatus() const;
  bool Running() const;

  // Sends SIGSTOP or SIGCONT; false when there is no running child.
  bool Suspend();
  bool Resume();
  // Sets the nice value of the child's main thread; false on failure.
  bool SetNice(int nice);

 private:
  bool ReapLocked(int options);

  mutable std::mutex mutex_;  // guards pid_ and exit_: reaping and signalling never race
  pid_t pid_ = -1;
  ChildExit exit_;
  int inputFd_ = -1;
  int outputFd_ = -1;
};

// Splits a command-line text into arguments: blanks and tabs separate them,
// double quotes group blanks into one argument and are removed. No other
// character has a meaning; nothing is expanded.
std::vector<std::string> SplitArgumentText(const std::string& text);

// The file name after the last slash or backslash.
std::string BaseFileName(const std::string& path);

}  // namespace qv
