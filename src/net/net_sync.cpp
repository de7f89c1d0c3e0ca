#include "net/net_sync.h"

#include <poll.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace qv {

bool ManualEvent::Set() {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    set_ = true;
  }
  changed_.notify_all();
  return true;
}

bool ManualEvent::Reset() {
  std::lock_guard<std::mutex> hold(mutex_);
  set_ = false;
  return true;
}

bool ManualEvent::Wait() {
  std::unique_lock<std::mutex> hold(mutex_);
  changed_.wait(hold, [this] { return set_; });
  return true;
}

bool ManualEvent::WaitFor(std::uint32_t ms) {
  std::unique_lock<std::mutex> hold(mutex_);
  return changed_.wait_for(hold, std::chrono::milliseconds(ms), [this] { return set_; });
}

bool ManualEvent::IsSet() {
  std::lock_guard<std::mutex> hold(mutex_);
  return set_;
}

void CEventSet::Fill(std::uint8_t value) {
  std::memset(switches_, value, sizeof switches_);
}

void CSocketSelectSet::Clear() {
  reads_ = Set{};
  writes_ = Set{};
  errors_ = Set{};
  highest_ = 0;
}

int CSocketSelectSet::Insert(Set& set, int socket) {
  for (int i = 0; i < set.count; ++i)
    if (set.handles[i] == socket) return i;
  if (set.count >= kCapacity) return -1;
  set.handles[set.count] = socket;
  set.ready[set.count] = false;
  return set.count++;
}

bool CSocketSelectSet::Ready(const Set& set, int socket) {
  for (int i = 0; i < set.count; ++i)
    if (set.handles[i] == socket) return set.ready[i];
  return false;
}

int CSocketSelectSet::Add(int socket, int flags) {
  if (socket < 0) return -1;
  if (socket > highest_) highest_ = socket;
  int index = -1;
  if ((flags & kRead) != 0) index = Insert(reads_, socket);
  if ((flags & kWrite) != 0) index = Insert(writes_, socket);
  if ((flags & kError) != 0) index = Insert(errors_, socket);
  return index;
}

bool CSocketSelectSet::Wait() {
  // One poll entry per handle, asking for what each set wants of it.
  std::vector<pollfd> entries;
  auto entryOf = [&entries](int socket) -> pollfd& {
    for (pollfd& entry : entries)
      if (entry.fd == socket) return entry;
    entries.push_back(pollfd{socket, 0, 0});
    return entries.back();
  };
  for (int i = 0; i < reads_.count; ++i)
    entryOf(reads_.handles[i]).events |= POLLIN;
  for (int i = 0; i < writes_.count; ++i)
    entryOf(writes_.handles[i]).events |= POLLOUT;
  for (int i = 0; i < errors_.count; ++i)
    entryOf(errors_.handles[i]).events |= POLLPRI;
  if (!entries.empty() && ::poll(entries.data(), entries.size(), 0) < 0) return false;
  auto mark = [&entries](Set& set, short wanted) {
    for (int i = 0; i < set.count; ++i) {
      set.ready[i] = false;
      for (const pollfd& entry : entries)
        if (entry.fd == set.handles[i]) set.ready[i] = (entry.revents & wanted) != 0;
    }
  };
  mark(reads_, POLLIN | POLLHUP | POLLERR);
  mark(writes_, POLLOUT);
  mark(errors_, POLLPRI | POLLERR | POLLNVAL);
  return true;
}

}  // namespace qv
