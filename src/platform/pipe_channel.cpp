/*
 * Runs a child program, hands its output to a callback line by line and sends text to its input.
 * Start launches the child and then a reader thread, which polls the output pipe together with a
 * wake pipe, cuts the bytes into lines with PipeLineSplitter and passes them to Deliver. When the
 * output ends by itself, the reader reports that through the end callback. Stop silences the
 * callbacks, kills the child, wakes and joins the reader and only then closes the child's pipes.
 */
#include "platform/pipe_channel.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace qv {

namespace {

struct ErrorText {
  int code;
  int id;
  const char* text;
};

constexpr ErrorText kErrorTexts[] = {
    {kPipeSuccess, 10160, "pipeComm: Success!"},
    {kPipeInvalidPointer, 10161, "pipeComm: Invalid pointer passed to function!"},
    {kPipeProblem, 10162, "pipeComm: Problem with pipe!"},
    {kPipeBufferExceeded, 10163, "pipeComm: Buffer Exceded!"},
    {kPipeFileNotFound, 10164, "pipeComm: File Not Found!"},
    {kPipeNoMemory, 10165, "pipeComm: Could not allocate memory!"},
    {kPipeNoThread, 10166, "pipeComm: Could not create thread!"},
    {kPipeNoProcess, 10167, "pipeComm: Could not create process!"},
    {kPipeFatal, 10168, "pipeComm: Fatal Error!"},
    {kPipeClosed, 10169, "pipeComm: Pipe Closed!"},
};

std::mutex& DebugMutex() {
  static std::mutex m;
  return m;
}

// Read or replaced only with DebugMutex held. The sink also runs under that lock, so it must not
// call SetPipeDebugSink.
std::function<void(std::string_view)>& DebugSink() {
  static std::function<void(std::string_view)> sink;
  return sink;
}

// Caller holds DebugMutex.
void DebugLine(const std::string& name, const char* what, std::string_view line) {
  auto& sink = DebugSink();
  if (!sink) return;
  std::string text;
  // The 12 spare bytes cover a nine-character tag such as " - rcvd: " and the line end.
  text.reserve(name.size() + line.size() + 12);
  text.append(name).append(what).append(line).append("\n");
  sink(text);
}

// The tenth attempt in a row without progress gives up, so a full pipe is waited on for nine
// pauses, about 72 ms.
constexpr int kSendAttempts = 10;
constexpr auto kSendRetryWait = std::chrono::milliseconds(8);
// A child whose output has closed usually ends at once; wait this long for
// its exit status before reporting the end without it.
constexpr int kEndReapWaitMs = 250;

}  // namespace

int PipeErrorTextId(int code) {
  for (const auto& e : kErrorTexts)
    if (e.code == code) return e.id;
  return 0;
}

const char* PipeErrorText(int code) {
  for (const auto& e : kErrorTexts)
    if (e.code == code) return e.text;
  return "";
}

void SetPipeDebugSink(std::function<void(std::string_view)> sink) {
  std::lock_guard lock(DebugMutex());
  DebugSink() = std::move(sink);
}

int PipeChannel::Start(const std::string& executable, const std::vector<std::string>& args,
                       LineCallback onLine, EndCallback onEnd, int priority,
                       std::unique_ptr<PipeChannel>& out) {
  // A channel already in out is destroyed first, which stops its child; after a failed start out
  // is empty.
  out.reset();
  if (executable.empty()) return kPipeInvalidPointer;
  std::unique_ptr<PipeChannel> channel(new PipeChannel());
  channel->onLine_ = std::move(onLine);
  channel->onEnd_ = std::move(onEnd);
  int wake[2];
  if (pipe2(wake, O_CLOEXEC) != 0) return kPipeProblem;
  channel->wakeRead_ = wake[0];
  channel->wakeWrite_ = wake[1];

  const int started = channel->child_.Start(executable, args, {});
  if (started != 0) {
    channel->stopped_ = true;  // nothing to stop; the destructor closes the wake pipe
    return started;
  }
  channel->name_ = BaseFileName(executable);
  {
    std::lock_guard lock(DebugMutex());
    std::string command = channel->name_;
    for (const auto& a : args)
      command.append(" ").append(a);
    auto& sink = DebugSink();
    if (sink) sink("CreateProcess: " + command + "\n");
  }
  try {
    // Callbacks may run from here on, before out is set, so they must not count on it. The
    // callbacks and name_ are in place already because the thread reads them.
    channel->reader_ = std::thread(&PipeChannel::ReaderMain, channel.get());
  } catch (...) {
    // The child is already running when the thread cannot be made, so it has to be stopped here.
    channel->Stop(0);
    return kPipeNoThread;
  }
  // The result is ignored: a child whose nice value cannot be set still counts as started.
  channel->SetPriority(priority);
  out = std::move(channel);
  return kPipeSuccess;
}

PipeChannel::~PipeChannel() {
  // Stop joins the reader, which polls wakeRead_, so the wake pipe may be closed only afterwards.
  Stop(0);
  if (wakeRead_ >= 0) ::close(wakeRead_);
  if (wakeWrite_ >= 0) ::close(wakeWrite_);
}

// Takes count bytes just read in behind the kept_ bytes of an unfinished line. "ab\r\ncd" delivers
// "ab", skips the empty piece between \r and \n and moves "cd" to the front; a following "e\n"
// then delivers "cde". The views point into buffer_, so a sink must copy what it wants to keep.
void PipeLineSplitter::Commit(int count, const Sink& sink) {
  const int end = kept_ + count;
  int start = 0;
  for (int i = kept_; i < end; ++i) {
    if (buffer_[i] != '\r' && buffer_[i] != '\n') continue;
    if (discarding_) {
      // This line end closes an overlong line, whose tail is dropped like its beginning.
      discarding_ = false;
    } else if (i > start) {
      sink(std::string_view(buffer_ + start, static_cast<size_t>(i - start)));
    }
    start = i + 1;
  }
  kept_ = end - start;
  if (kept_ == kPipeLineBufferSize) {
    kept_ = 0;  // no line end in a whole buffer: drop the line up to its end
    discarding_ = true;
  } else if (kept_ > 0 && start > 0) {
    std::memmove(buffer_, buffer_ + start, static_cast<size_t>(kept_));
  }
}

void PipeChannel::Deliver(std::string_view line) {
  if (stop_.load()) return;  // the rest of a piece read before Stop goes nowhere
  {
    std::lock_guard lock(DebugMutex());
    DebugLine(name_, " - rcvd: ", line);
  }
  std::lock_guard lock(callbackMutex_);
  // Stop sets stop_ under this same lock, so the second test ensures that no line is delivered
  // once Stop has passed that point.
  if (onLine_ && !stop_.load()) onLine_(line);
}

void PipeChannel::ReaderMain() {
  PipeLineSplitter lines;
  const PipeLineSplitter::Sink deliver = [this](std::string_view line) { Deliver(line); };
  const int fd = child_.outputFd();
  while (!stop_.load()) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    // There is no timeout: only output, a hang-up or the byte Stop writes to the wake pipe ends
    // the wait.
    const int ready = poll(fds, 2, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // A requested stop returns without an end report. A hang-up on the output is not tested here;
    // the read below then gives what is left, or end of file.
    if (stop_.load() || (fds[1].revents & POLLIN)) return;
    const ssize_t got = read(fd, lines.space(), static_cast<size_t>(lines.spaceSize()));
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) break;  // end of file or a broken pipe: the child is gone
    lines.Commit(static_cast<int>(got), deliver);
  }
  if (stop_.load()) return;

  ended_.store(true);
  PipeEnd report;
  report.code = kPipeClosed;
  // Closed output does not mean the child has been reaped; if it outlasts this wait, the report
  // goes out with reaped false.
  child_.WaitForExit(kEndReapWaitMs);
  report.exit = child_.exitStatus();
  {
    std::lock_guard lock(DebugMutex());
    DebugLine(name_, " - ", "pipe closed");
  }
  std::lock_guard lock(callbackMutex_);
  if (onEnd_ && !stop_.load()) onEnd_(report);
}

// Counts the bytes sent that the child has not read yet, or gives -1 when its input is closed or
// cannot be asked.
int PipeChannel::UnreadInput() const {
  const int fd = child_.inputFd();
  int bytes = 0;
  if (fd < 0 || ::ioctl(fd, FIONREAD, &bytes) != 0) return -1;
  return bytes;
}

int PipeChannel::Send(std::string_view text) {
  // Held for the whole text, so texts sent from several threads do not mix.
  std::lock_guard sendLock(sendMutex_);
  const int fd = child_.inputFd();
  if (fd < 0) return kPipeInvalidPointer;
  if (text.empty()) return 0;
  {
    std::lock_guard lock(DebugMutex());
    size_t pos = 0;
    while (pos < text.size()) {
      size_t nl = text.find('\n', pos);
      if (nl == std::string_view::npos) nl = text.size();
      // Lines are logged before they are written, so the log may show text that a failed send
      // never delivered.
      if (nl > pos) DebugLine(name_, " - sent: ", text.substr(pos, nl - pos));
      pos = nl + 1;
    }
  }
  // A write may take only part of the text, so a failure can come after the child has received its
  // beginning.
  size_t written = 0;
  int idle = 0;  // attempts in a row without progress
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n > 0) {
      written += static_cast<size_t>(n);
      idle = 0;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return kPipeProblem;  // EPIPE: the child is gone
    if (++idle >= kSendAttempts) return kPipeProblem;
    std::this_thread::sleep_for(kSendRetryWait);
  }
  return 0;
}

// Must not be called from a callback: those run on the reader thread, which cannot join itself. A
// repeated call clears the callbacks again and answers 0.
int PipeChannel::Stop(int graceMs) {
  {
    std::lock_guard lock(callbackMutex_);  // waits for a callback in progress
    onLine_ = nullptr;
    onEnd_ = nullptr;
    stop_.store(true);
  }
  if (stopped_) return 0;
  stopped_ = true;
  if (graceMs > 0 && child_.Running()) {
    // End of file on its input lets a child that heeds it finish by itself within graceMs, before
    // the kill.
    child_.CloseInput();
    child_.WaitForExit(graceMs);
  }
  child_.Kill();
  if (wakeWrite_ >= 0) {
    const char c = 0;
    // Wakes a reader still blocked in poll, even if some other process holds the output pipe open
    // after the kill.
    ssize_t ignored = ::write(wakeWrite_, &c, 1);
    (void)ignored;
  }
  if (reader_.joinable()) reader_.join();
  // Closed after the join, so the reader never polls a descriptor number that has been closed and
  // reused.
  child_.CloseInput();
  child_.CloseOutput();
  return 0;
}

int PipeChannel::Suspend() {
  return child_.Suspend() ? 0 : -2;
}

int PipeChannel::Resume() {
  return child_.Resume() ? 0 : -2;
}

// Zero and above give nice 0, -1 gives 5, and -2 and below give 10. Answers 1 for success and 0
// for failure, unlike Suspend and Resume, where 0 is success.
int PipeChannel::SetPriority(int priority) {
  int nice = 0;
  if (priority == -1) nice = 5;
  if (priority <= -2) nice = 10;
  return child_.SetNice(nice) ? 1 : 0;
}

int StartPipedProcess(const std::string& executable, const std::vector<std::string>& args,
                      PipeChannel::LineCallback onLine, PipeChannel::EndCallback onEnd,
                      std::unique_ptr<PipeChannel>& out, int priority) {
  return PipeChannel::Start(executable, args, std::move(onLine), std::move(onEnd), priority, out);
}

int SendToProcess(PipeChannel* channel, std::string_view text) {
  return channel ? channel->Send(text) : kPipeInvalidPointer;
}

// A null channel answers kPipeProblem here but kPipeInvalidPointer in SendToProcess.
int StopPipedProcess(PipeChannel* channel, int graceMs) {
  return channel ? channel->Stop(graceMs) : kPipeProblem;
}

int SuspendPipedProcess(PipeChannel* channel) {
  return channel ? channel->Suspend() : -2;
}

int ResumePipedProcess(PipeChannel* channel) {
  return channel ? channel->Resume() : -2;
}

// A null channel answers 0, the same as a refused change.
int SetPipedProcessPriority(PipeChannel* channel, int priority) {
  return channel ? channel->SetPriority(priority) : 0;
}

int IsWindows2000() {
  return 0;
}

}  // namespace qv
