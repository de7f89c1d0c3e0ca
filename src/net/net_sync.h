// Small building blocks of the LAN game library: a re-entrant lock
// (`CritSection`), a manual-reset event (`ManualEvent`), the 256 op-code
// switches (`CEventSet`) and a non-waiting readiness test over a few plain
// sockets (`CSocketSelectSet`).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace qv {

// May be entered again by the thread that holds it.
class CritSection {
 public:
  void Enter() { mutex_.lock(); }
  void Leave() { mutex_.unlock(); }
  std::recursive_mutex& Native() { return mutex_; }

 private:
  std::recursive_mutex mutex_;
};

class CritLock {
 public:
  explicit CritLock(CritSection& section) : section_(section) { section_.Enter(); }
  ~CritLock() { section_.Leave(); }
  CritLock(const CritLock&) = delete;
  CritLock& operator=(const CritLock&) = delete;

 private:
  CritSection& section_;
};

// Stays set until reset; every waiter returns while it is set.
class ManualEvent {
 public:
  bool Set();
  bool Reset();
  // Waits without limit; true when signalled.
  bool Wait();
  // Waits at most ms; true when signalled.
  bool WaitFor(std::uint32_t ms);
  bool IsSet();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool set_ = false;
};

class CEventSet {
 public:
  CEventSet() { Fill(0); }
  virtual ~CEventSet() = default;
  void Fill(std::uint8_t value);
  std::uint8_t Get(int op) const { return op >= 0 && op < 256 ? switches_[op] : 0; }
  void Put(int op, std::uint8_t value) {
    if (op >= 0 && op < 256) switches_[op] = value;
  }

 private:
  std::uint8_t switches_[256];
};

class CSocketSelectSet {
 public:
  static constexpr int kCapacity = 64;
  enum : int { kRead = 1, kWrite = 2, kError = 4 };

  virtual ~CSocketSelectSet() = default;
  void Clear();
  // Returns the handle's position in the last set it was put in, -1 when none took it.
  int Add(int socket, int flags);
  // Looks without waiting; false only on a socket error.
  bool Wait();
  bool IsReadable(int socket) const { return Ready(reads_, socket); }
  bool IsWritable(int socket) const { return Ready(writes_, socket); }
  bool HasError(int socket) const { return Ready(errors_, socket); }
  int Highest() const { return highest_; }

 private:
  struct Set {
    int count = 0;
    int handles[kCapacity] = {};
    bool ready[kCapacity] = {};
  };
  static int Insert(Set& set, int socket);
  static bool Ready(const Set& set, int socket);

  Set reads_;
  Set writes_;
  Set errors_;
  int highest_ = 0;
};

}  // namespace qv
