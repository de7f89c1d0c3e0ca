/*
 * Starts real child programs through PipeChannel and checks the lines, end report, exit status and
 * log entries that come back. A Collector takes the callbacks under its mutex, and the test thread
 * sleeps on the condition variable until enough lines or the end have arrived. After that the
 * tests read the collected fields without the lock, which holds only because nothing more is
 * expected by then. Each collector is declared before its channel, so the channel is destroyed
 * first and its callbacks never outlive their target.
 */
#include "platform/pipe_channel.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace qv {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Collects what a channel hands out, for the test thread to wait on.
struct Collector {
  // Guards lines and end, which the callbacks fill while the test thread waits.
  std::mutex m;
  std::condition_variable cv;
  std::vector<std::string> lines;
  // Empty until the channel reports the end, so it doubles as the flag WaitEnd waits for.
  std::optional<PipeEnd> end;

  // The callback holds this, so the collector must stay in place for as long as the channel can
  // call. The view is copied into a string because its text need not last beyond the call.
  PipeChannel::LineCallback LineFn() {
    return [this](std::string_view line) {
      std::lock_guard lock(m);
      lines.emplace_back(line);
      cv.notify_all();
    };
  }
  PipeChannel::EndCallback EndFn() {
    return [this](const PipeEnd& e) {
      std::lock_guard lock(m);
      end = e;
      cv.notify_all();
    };
  }
  // The predicate is tested before sleeping, so an end that came earlier returns at once. False
  // means the timeout passed.
  bool WaitEnd(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m);
    return cv.wait_for(lock, timeout, [&] { return end.has_value(); });
  }
  // At least count, not exactly: several lines may arrive before this thread wakes.
  bool WaitLines(size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(m);
    return cv.wait_for(lock, timeout, [&] { return lines.size() >= count; });
  }
};

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failed
// start the caller gets whatever Start left in ch.
std::unique_ptr<PipeChannel> StartShell(Collector& c, const std::string& script) {
  std::unique_ptr<PipeChannel> ch;
  EXPECT_EQ(PipeChannel::Start("/bin/sh", {"-c", script}, c.LineFn(), c.EndFn(), 0, ch),
            kPipeSuccess);
  return ch;
}

bool IsReaped(pid_t pid) {
  // Our own child that we have waited for is unknown to waitpid and gone from /proc.
  int status = 0;
  // With WNOHANG, waitpid gives 0 for a running child and the pid for one that has ended but was
  // not yet waited for; only a child already waited for gives ECHILD. The call reaps such a zombie
  // itself, so the first answer is the one that counts.
  const bool unknown = waitpid(pid, &status, WNOHANG) < 0 && errno == ECHILD;
  return unknown && !fs::exists("/proc/" + std::to_string(pid));
}

TEST(PipeChannel, SplitsLinesAtCarriageReturnsAndLineFeeds) {
  struct Case {
    const char* script;
    std::vector<std::string> lines;
  };
  // Either character ends a line and empty lines are dropped, so CR LF yields one line, not two.
  // Text arriving in two writes is joined, and a tail with no line end is never handed out. The
  // last two rows sit on the buffer limit: 4096 letters are too many, while 4095 and a line feed
  // just fit.
  const Case cases[] = {
      {"printf 'abc\\r\\ndef\\r\\n'", {"abc", "def"}},
      {"printf ab; sleep 0.1; printf 'c\\n'", {"abc"}},
      {"printf '\\n\\n\\rx\\ry\\n'", {"x", "y"}},
      {"printf 'tail without end'", {}},
      // A whole buffer without a line end is dropped up to its end; the next line is read.
      {"head -c 4096 /dev/zero | tr '\\0' a; printf 'bbb\\nnext\\n'", {"next"}},
      {"head -c 4095 /dev/zero | tr '\\0' a; printf '\\nnext\\n'",
       {std::string(4095, 'a'), "next"}},
  };
  for (const auto& c : cases) {
    Collector col;
    auto ch = StartShell(col, c.script);
    ASSERT_TRUE(col.WaitEnd(5s)) << c.script;
    // Comparing the whole list here relies on every line being handed out before the end is
    // reported.
    EXPECT_EQ(col.lines, c.lines) << c.script;
  }
}

TEST(PipeChannel, PassesArgumentsVerbatimAndMergesStandardError) {
  Collector col;
  std::unique_ptr<PipeChannel> ch;
  // printf repeats its format for each remaining argument, so four arguments give four lines. A
  // shell in between would have split "a b", run the command and expanded the star.
  ASSERT_EQ(PipeChannel::Start("/usr/bin/printf", {"%s|\\n", "a b", "$(touch x)", ";", "*"},
                               col.LineFn(), col.EndFn(), 0, ch),
            kPipeSuccess);
  ASSERT_TRUE(col.WaitEnd(5s));
  EXPECT_EQ(col.lines, (std::vector<std::string>{"a b|", "$(touch x)|", ";|", "*|"}));
  EXPECT_EQ(ch->name(), "printf");

  Collector err;
  auto sh = StartShell(err, "echo out; echo err >&2");
  ASSERT_TRUE(err.WaitEnd(5s));
  // Both streams go into one pipe, so the lines keep the order in which the shell wrote them.
  EXPECT_EQ(err.lines, (std::vector<std::string>{"out", "err"}));
}

TEST(PipeChannel, StartFailures) {
  Collector col;
  std::unique_ptr<PipeChannel> ch;
  EXPECT_EQ(PipeChannel::Start("/nonexistent/engine", {}, col.LineFn(), col.EndFn(), 0, ch),
            kPipeFileNotFound);
  EXPECT_EQ(ch, nullptr);
  EXPECT_EQ(PipeChannel::Start("", {}, col.LineFn(), col.EndFn(), 0, ch), kPipeInvalidPointer);
  // This file exists but cannot be run, which gives a different code from a missing one.
  EXPECT_EQ(PipeChannel::Start("/etc/hostname", {}, col.LineFn(), col.EndFn(), 0, ch),
            kPipeNoProcess);
  EXPECT_EQ(ch, nullptr);
  EXPECT_EQ(PipeErrorTextId(kPipeFileNotFound), 10164);
  EXPECT_EQ(PipeErrorTextId(kPipeClosed), 10169);
  // A code without a message gives 0 as its text id.
  EXPECT_EQ(PipeErrorTextId(-8), 0);
  EXPECT_STREQ(PipeErrorText(kPipeNoProcess), "pipeComm: Could not create process!");
}

TEST(PipeChannel, ChildRunsInItsOwnFolderAndOursStays) {
  // The process id keeps test runs going on at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("qv_pipe_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path script = dir / "where.sh";
  {
    // The inner block closes the stream before the start: the text must be complete, and Linux
    // refuses to execute a file still open for writing.
    std::ofstream f(script);
    f << "#!/bin/sh\npwd -P\n";
  }
  fs::permissions(script, fs::perms::owner_all);
  const fs::path before = fs::current_path();

  Collector col;
  std::unique_ptr<PipeChannel> ch;
  ASSERT_EQ(PipeChannel::Start(script.string(), {}, col.LineFn(), col.EndFn(), 0, ch),
            kPipeSuccess);
  EXPECT_EQ(fs::current_path(), before);
  ASSERT_TRUE(col.WaitEnd(5s));
  ASSERT_EQ(col.lines.size(), 1u);
  // pwd -P prints the path with links resolved, so the expected folder is made canonical too.
  EXPECT_EQ(col.lines[0], fs::canonical(dir).string());
  // The channel goes first, so the child is finished with before its folder is removed.
  ch.reset();
  fs::remove_all(dir);
}

TEST(PipeChannel, KilledChildIsReportedPromptlyWithoutSpinning) {
  Collector col;
  std::unique_ptr<PipeChannel> ch;
  ASSERT_EQ(PipeChannel::Start("/bin/cat", {}, col.LineFn(), col.EndFn(), 0, ch), kPipeSuccess);
  ASSERT_EQ(ch->Send("hello\n"), 0);
  // The echoed line proves that cat is up and reading before it is killed.
  ASSERT_TRUE(col.WaitLines(1, 5s));
  const auto t0 = std::chrono::steady_clock::now();
  ::kill(ch->pid(), SIGKILL);
  ASSERT_TRUE(col.WaitEnd(2s));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 1s);
  EXPECT_TRUE(ch->ended());
  // The end report already carries the reaped status; for a signalled child, code is the signal
  // number.
  EXPECT_TRUE(col.end->exit.reaped);
  EXPECT_TRUE(col.end->exit.signalled);
  EXPECT_EQ(col.end->exit.code, SIGKILL);
  // Writing to the dead child fails instead of raising SIGPIPE.
  EXPECT_EQ(ch->Send("more\n"), kPipeProblem);

  // Nothing polls the dead pipe: the process stays idle.
  const std::clock_t before = std::clock();
  // clock counts the processor time of all threads in this process. A reader spinning on the
  // closed pipe would add about 0.3 s during this sleep, well over the 0.1 s limit.
  std::this_thread::sleep_for(300ms);
  const double cpu = static_cast<double>(std::clock() - before) / CLOCKS_PER_SEC;
  EXPECT_LT(cpu, 0.1);
  // Taken now, since the channel cannot be asked once it is reset.
  const pid_t pid = ch->pid();
  ch.reset();
  EXPECT_TRUE(IsReaped(pid));
}

TEST(PipeChannel, ChildClosingItsOutputIsReportedWhileItLives) {
  Collector col;
  // exec with only redirections closes the shell's own output, and sleep inherits that. The pipe
  // then reaches its end while the child still runs.
  auto ch = StartShell(col, "exec >&- 2>&-; sleep 30");
  ASSERT_TRUE(col.WaitEnd(2s));
  EXPECT_FALSE(col.end->exit.reaped);  // still running: the owner stops it
  const pid_t pid = ch->pid();
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(ch->Stop(100), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 2s);
  EXPECT_TRUE(IsReaped(pid));
}

TEST(PipeChannel, StopGivesAGracePeriodThenKillsAndReaps) {
  // A child that ends on its own when its input closes is not killed.
  Collector quits;
  std::unique_ptr<PipeChannel> cat;
  ASSERT_EQ(PipeChannel::Start("/bin/cat", {}, quits.LineFn(), quits.EndFn(), 0, cat),
            kPipeSuccess);
  const pid_t catPid = cat->pid();
  auto t0 = std::chrono::steady_clock::now();
  cat->Stop(kPipeQuitGraceMs);
  // Stop returns as soon as the child ends; the grace period is an upper limit, not a fixed wait.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(kPipeQuitGraceMs));
  EXPECT_FALSE(cat->exitStatus().signalled);
  EXPECT_TRUE(IsReaped(catPid));

  // A child that ignores its input is killed after the grace period.
  Collector stubborn;
  // The ignored signals stay ignored in sleep as well, and neither program reads its input, so
  // only SIGKILL ends the child early.
  auto sh = StartShell(stubborn, "trap '' TERM HUP; sleep 30");
  const pid_t shPid = sh->pid();
  t0 = std::chrono::steady_clock::now();
  sh->Stop(200);
  const auto took = std::chrono::steady_clock::now() - t0;
  EXPECT_GE(took, 190ms);
  EXPECT_LT(took, 2s);
  EXPECT_TRUE(sh->exitStatus().signalled);
  EXPECT_TRUE(IsReaped(shPid));
  EXPECT_FALSE(stubborn.end.has_value());  // no callback after Stop
  // A stopped channel answers with another code than one whose child died by itself, where Send
  // gives kPipeProblem.
  EXPECT_EQ(sh->Send("x\n"), kPipeInvalidPointer);
}

TEST(PipeChannel, SendsTextUnchangedAndLogsItLineByLine) {
  std::vector<std::string> log;
  std::mutex logMutex;
  // The sink refers to two locals of this test, so it must be removed before they go out of scope.
  SetPipeDebugSink([&](std::string_view s) {
    std::lock_guard lock(logMutex);
    log.emplace_back(s);
  });
  Collector col;
  std::unique_ptr<PipeChannel> ch;
  ASSERT_EQ(PipeChannel::Start("/bin/cat", {}, col.LineFn(), col.EndFn(), 0, ch), kPipeSuccess);
  EXPECT_EQ(ch->Send(""), 0);
  // One call with two lines makes two log entries, while the empty send above makes none.
  EXPECT_EQ(ch->Send("new\nforce\n"), 0);
  ASSERT_TRUE(col.WaitLines(2, 5s));
  EXPECT_EQ(col.lines, (std::vector<std::string>{"new", "force"}));
  ch->Stop(kPipeQuitGraceMs);
  SetPipeDebugSink(nullptr);
  const std::vector<std::string> expected = {"CreateProcess: cat\n", "cat - sent: new\n",
                                             "cat - sent: force\n"};
  // Asserted, because begin() + 3 below is valid only with three entries or more. The "sent"
  // entries must precede any "rcvd" one, so they are logged before the child can answer.
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 3), expected);
  EXPECT_NE(std::find(log.begin(), log.end(), "cat - rcvd: force\n"), log.end());
}

// What the child has not read yet is counted until it reads it.
TEST(PipeChannel, CountsInputTheChildHasNotRead) {
  Collector col;
  // The child reads nothing until it is told to by a file appearing.
  const fs::path go = fs::temp_directory_path() / ("qv_pipe_go_" + std::to_string(getpid()));
  // A file left from an earlier run would release the child at once and spoil the count.
  fs::remove(go);
  auto ch = StartShell(col, "while [ ! -e '" + go.string() + "' ]; do sleep 0.01; done; cat");
  ASSERT_NE(ch, nullptr);
  EXPECT_EQ(ch->UnreadInput(), 0);
  EXPECT_EQ(ch->Send("xboard\n"), 0);
  // Six letters and the line feed, all still in the pipe.
  EXPECT_EQ(ch->UnreadInput(), 7);
  std::ofstream(go.string()) << "";
  ASSERT_TRUE(col.WaitLines(1, 5s));
  // cat has echoed the line, so it must have read all seven bytes.
  EXPECT_EQ(ch->UnreadInput(), 0);
  ch->Stop(kPipeQuitGraceMs);
  fs::remove(go);
}

TEST(PipeChannel, PriorityMapsToNiceValues) {
  Collector col;
  std::unique_ptr<PipeChannel> ch;
  ASSERT_EQ(PipeChannel::Start("/bin/cat", {}, col.LineFn(), col.EndFn(), -1, ch), kPipeSuccess);
  EXPECT_EQ(getpriority(PRIO_PROCESS, ch->pid()), 5);
  // Nonzero means success here, the reverse of Send and Stop. That is why the null channel below
  // gives 0.
  EXPECT_NE(ch->SetPriority(-2), 0);
  EXPECT_EQ(getpriority(PRIO_PROCESS, ch->pid()), 10);
  if (geteuid() == 0) {  // raising it back needs the privilege
    EXPECT_NE(ch->SetPriority(1), 0);
    EXPECT_EQ(getpriority(PRIO_PROCESS, ch->pid()), 0);
  }
  EXPECT_EQ(SetPipedProcessPriority(nullptr, 0), 0);
  EXPECT_EQ(StopPipedProcess(nullptr), kPipeProblem);
  EXPECT_EQ(SendToProcess(nullptr, "x"), kPipeInvalidPointer);
}

TEST(SplitArgumentText, BlanksSeparateAndQuotesGroup) {
  EXPECT_EQ(SplitArgumentText(""), std::vector<std::string>{});
  EXPECT_EQ(SplitArgumentText("  -x   -t2 "), (std::vector<std::string>{"-x", "-t2"}));
  // Quotes may open inside a word: a"b c"d becomes the single argument ab cd. An empty pair still
  // counts as an argument.
  EXPECT_EQ(SplitArgumentText("--book \"my book.bin\" a\"b c\"d \"\""),
            (std::vector<std::string>{"--book", "my book.bin", "ab cd", ""}));
  // Shell characters have no meaning here; only the blanks split this text.
  EXPECT_EQ(SplitArgumentText("$(rm -rf x);|&"),
            (std::vector<std::string>{"$(rm", "-rf", "x);|&"}));
}

}  // namespace
}  // namespace qv
