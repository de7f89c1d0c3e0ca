// The pipe channel to one child program (a chess engine): starts it, reads
// its output on a reader thread of its own, hands every complete line to a
// callback, writes text to its standard input and stops it.
//
// The channel belongs to its owner; the reader thread never frees it. When the
// child closes its output or ends, the reader reports that once through the
// end callback and stops reading (it never polls a dead pipe). After Stop
// returns no callback is running or will run. Callbacks run on the reader
// thread: they must not touch windows or game state, and must not call Stop.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/child_process.h"

namespace qv {

// Result codes of the pipe layer.
enum PipeResult : int {
  kPipeSuccess = 0,
  kPipeInvalidPointer = -1,
  kPipeProblem = -2,
  kPipeBufferExceeded = -3,
  kPipeFileNotFound = -4,
  kPipeNoMemory = -5,
  kPipeNoThread = -6,
  kPipeNoProcess = -7,
  kPipeFatal = -9998,
  kPipeClosed = -9999,
};

// String id of a result code's text ("pipeComm: ..."), 0 for other values.
int PipeErrorTextId(int code);
// The English text of a result code, "" for other values.
const char* PipeErrorText(int code);

// How the reading ended: always kPipeClosed, with the child's exit when it
// was already known (a child that closed its output but lives on has none).
struct PipeEnd {
  int code = kPipeClosed;
  ChildExit exit;
};

// Size of the line buffer: a line of this many bytes or more (its end not
// counted) is dropped whole, so the longest line handed out is one byte shorter.
constexpr int kPipeLineBufferSize = 4096;
// Time a child gets to end by itself before it is killed, for Stop(kPipeQuitGraceMs).
constexpr int kPipeQuitGraceMs = 500;

// Cuts the bytes a child writes into lines, in whatever pieces they arrive: a
// line ends at '\r' or '\n' and is handed out without its end; empty lines
// (such as between the two ends of "\r\n") are skipped; a line too long for
// the buffer is dropped whole; bytes after the last line end wait for more.
class PipeLineSplitter {
 public:
  using Sink = std::function<void(std::string_view line)>;

  // Where the next bytes go, and how many fit there (never none).
  char* space() { return buffer_ + kept_; }
  int spaceSize() const { return kPipeLineBufferSize - kept_; }
  // Takes count bytes (at most spaceSize()) just written at space() and hands
  // every line they complete to sink.
  void Commit(int count, const Sink& sink);

 private:
  char buffer_[kPipeLineBufferSize];
  int kept_ = 0;             // bytes of the line not yet ended, from the buffer's start
  bool discarding_ = false;  // inside a line longer than the buffer
};

class PipeChannel {
 public:
  using LineCallback = std::function<void(std::string_view line)>;
  using EndCallback = std::function<void(const PipeEnd& end)>;

  ~PipeChannel();
  PipeChannel(const PipeChannel&) = delete;
  PipeChannel& operator=(const PipeChannel&) = delete;

  // Starts executable with args in the executable's folder. Answers a
  // PipeResult; on success out holds the running channel, else it is null.
  static int Start(const std::string& executable, const std::vector<std::string>& args,
                   LineCallback onLine, EndCallback onEnd, int priority,
                   std::unique_ptr<PipeChannel>& out);

  // Writes text unchanged (the caller adds the line end): 0 done, -1 no input
  // pipe, -2 nothing more could be written (the child stopped reading or ended).
  int Send(std::string_view text);
  // Bytes written to the child that it has not read yet; -1 when unknown.
  int UnreadInput() const;
  // Ends the child: no callback runs after the first step. With a grace period
  // the child's input is closed and it may end by itself for that long; then
  // it is killed and reaped. The reader thread is joined. Safe to repeat.
  int Stop(int graceMs = 0);

  int Suspend();  // 0, or -2 when there is no running child
  int Resume();
  // -2 lowest, -1 below normal, 0 normal; 1 (above normal) is applied as 0.
  // Nonzero when the priority was set.
  int SetPriority(int priority);

  const std::string& name() const { return name_; }
  pid_t pid() const { return child_.pid(); }
  bool ended() const { return ended_.load(); }  // the reader has seen the end of the output
  ChildExit exitStatus() const { return child_.exitStatus(); }

 private:
  PipeChannel() = default;
  void ReaderMain();
  void Deliver(std::string_view line);

  ChildProcess child_;
  std::string name_;
  std::thread reader_;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<bool> ended_{false};
  bool stopped_ = false;
  std::mutex callbackMutex_;  // held while a callback runs; Stop clears them under it
  LineCallback onLine_;
  EndCallback onEnd_;
  std::mutex sendMutex_;
};

// The same operations under the names the engine layer uses.
int StartPipedProcess(const std::string& executable, const std::vector<std::string>& args,
                      PipeChannel::LineCallback onLine, PipeChannel::EndCallback onEnd,
                      std::unique_ptr<PipeChannel>& out, int priority);
int SendToProcess(PipeChannel* channel, std::string_view text);
int StopPipedProcess(PipeChannel* channel, int graceMs = 0);
int SuspendPipedProcess(PipeChannel* channel);
int ResumePipedProcess(PipeChannel* channel);
int SetPipedProcessPriority(PipeChannel* channel, int priority);
// Always 0 here: kept for the engine settings' default.
int IsWindows2000();

// Every line sent or received goes to the debug sink as "<name> - sent: ..."
// or "<name> - rcvd: ..." under one process-wide lock. No sink: discarded.
void SetPipeDebugSink(std::function<void(std::string_view)> sink);

}  // namespace qv
