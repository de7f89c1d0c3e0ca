#include "app/named_thread.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <utility>

namespace qv {

class NamedThread {
 public:
  NamedThread(std::string n, void* d, NamedThreadStep s, NamedThreadFinish f, NamedThreadCleanup c)
      : name(std::move(n)),
        data(d),
        step(std::move(s)),
        finish(std::move(f)),
        cleanup(std::move(c)) {}

  const std::string name;
  void* const data;
  const NamedThreadStep step;
  const NamedThreadFinish finish;
  const NamedThreadCleanup cleanup;

  std::mutex lock;
  std::condition_variable changed;
  bool running = true;     // cleared by the owner's stop
  bool signalled = false;  // set by the owner's signal
  bool ended = false;      // set by the thread as its last act
};

namespace {

constexpr const char* kThreadMessageCaption = "ThreadAPI";
constexpr const char* kCleanupTimeoutText = "Too much time waiting for the client to clean up!!!";

// The names in use and the settings shared by all threads. Never destroyed, so
// a thread still finishing at process exit finds it intact.
struct Registry {
  std::mutex lock;
  std::unordered_set<std::string> names;
  NamedThreadMessageHook hook;
  int cleanup_wait_ms = 10000;
};

Registry& Names() {
  static Registry* registry = new Registry;
  return *registry;
}

void PostThreadMessage(const std::string& caption, const std::string& text) {
  NamedThreadMessageHook hook;
  {
    std::lock_guard guard(Names().lock);
    hook = Names().hook;
  }
  if (hook) {
    hook(caption, text);
  } else {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  }
}

void ThreadBody(std::shared_ptr<NamedThread> t) {
  const auto still_running = [&t] {
    std::lock_guard guard(t->lock);
    return t->running;
  };
  if (t->step) {
    while (t->step(t->data) && still_running()) {
    }
  }
  if (still_running()) {
    if (t->finish) t->finish(t->data);
  } else if (t->cleanup && t->cleanup(t->data)) {
    int wait_ms = 0;
    {
      std::lock_guard guard(Names().lock);
      wait_ms = Names().cleanup_wait_ms;
    }
    std::unique_lock guard(t->lock);
    const bool signalled = t->changed.wait_for(guard, std::chrono::milliseconds(wait_ms),
                                               [&t] { return t->signalled; });
    guard.unlock();
    if (!signalled) PostThreadMessage(kThreadMessageCaption, kCleanupTimeoutText);
  }
  // The name is freed and the end is marked in one step (registry lock, then
  // block lock, the only place both are held), so no observer sees one
  // without the other.
  std::lock_guard names_guard(Names().lock);
  Names().names.erase(t->name);
  std::lock_guard guard(t->lock);
  t->ended = true;
  t->changed.notify_all();
}

}  // namespace

NamedThreadHandle NamedThreadStart(const std::string& name, void* data, NamedThreadStep step,
                                   NamedThreadFinish finish, NamedThreadCleanup cleanup) {
  {
    std::lock_guard guard(Names().lock);
    if (!Names().names.insert(name).second) return nullptr;
  }
  auto thread = std::make_shared<NamedThread>(name, data, std::move(step), std::move(finish),
                                              std::move(cleanup));
  try {
    std::thread(ThreadBody, thread).detach();
  } catch (const std::system_error&) {
    std::lock_guard guard(Names().lock);
    Names().names.erase(name);
    return nullptr;
  }
  return thread;
}

int NamedThreadStop(const NamedThreadHandle& thread, int milliseconds) {
  if (!thread) return 0;
  std::unique_lock guard(thread->lock);
  if (thread->ended) return 0;
  thread->running = false;
  const bool ended =
      thread->changed.wait_for(guard, std::chrono::milliseconds(std::max(0, milliseconds)),
                               [&thread] { return thread->ended; });
  return ended ? 1 : 0;
}

int IsNamedThreadRunning(const NamedThreadHandle& thread) {
  if (!thread) return 0;
  std::lock_guard guard(thread->lock);
  return !thread->ended && thread->running ? 1 : 0;
}

bool NamedThreadExists(const std::string& name) {
  std::lock_guard guard(Names().lock);
  return Names().names.contains(name);
}

void NamedThreadSignal(const NamedThreadHandle& thread) {
  if (!thread) return;
  std::lock_guard guard(thread->lock);
  thread->signalled = true;
  thread->changed.notify_all();
}

void SetNamedThreadMessageHook(NamedThreadMessageHook hook) {
  std::lock_guard guard(Names().lock);
  Names().hook = std::move(hook);
}

void SetNamedThreadCleanupWait(int milliseconds) {
  std::lock_guard guard(Names().lock);
  Names().cleanup_wait_ms = milliseconds;
}

}  // namespace qv
