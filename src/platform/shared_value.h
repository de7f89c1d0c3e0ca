// A value one thread replaces whole while other threads read it: the hook
// tables and test hooks that start-up (or a test) fills while worker threads
// may already ask them. A reader takes the value in force and keeps it,
// unchanged, for as long as it holds it; a replacement never touches a value
// a reader holds.
#pragma once

#include <memory>
#include <mutex>
#include <utility>

namespace qv {

template <typename T>
class SharedValue {
 public:
  SharedValue() : value_(std::make_shared<const T>()) {}

  // The value in force.
  std::shared_ptr<const T> Get() const {
    const std::lock_guard<std::mutex> hold(lock_);
    return value_;
  }

  // Puts a new value in force; the old one lives on while a reader holds it.
  void Replace(T value) {
    auto fresh = std::make_shared<const T>(std::move(value));
    const std::lock_guard<std::mutex> hold(lock_);
    value_.swap(fresh);
    // The old value goes (when no reader holds it) after the lock is let go.
  }

 private:
  mutable std::mutex lock_;
  std::shared_ptr<const T> value_;
};

}  // namespace qv
