#include "platform/gui_thread.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace qv {
namespace {

// Written once, by the first thread to mark or check; read by every check.
std::atomic<std::thread::id> guiThreadId{};

}  // namespace

void MarkGuiThread() {
  guiThreadId.store(std::this_thread::get_id());
}

bool OnGuiThread() {
  const std::thread::id self = std::this_thread::get_id();
  std::thread::id owner{};
  if (guiThreadId.compare_exchange_strong(owner, self)) return true;
  return owner == self;
}

void GuiThreadViolation(const char* file, int line) {
  std::fprintf(stderr, "%s:%d: GUI-thread state reached from another thread\n", file, line);
  std::abort();
}

}  // namespace qv
