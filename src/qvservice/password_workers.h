// Password checks off the host's loop. Stretching a password costs tens of
// milliseconds by design, so a crowd of log-ins checked in the loop would
// stall every other connection for seconds: the checks run on a few threads
// of their own, and each result wakes the loop through a pipe. Passwords are
// wiped as soon as they are checked, and when the workers stop.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "qvservice/service_store.h"

namespace qv {

// Most checks waiting at once; a log-in beyond them is refused.
inline constexpr std::size_t kPasswordQueueLimit = 1024;

class PasswordWorkers {
 public:
  struct Result {
    std::uint64_t ticket = 0;
    bool good = false;
  };

  PasswordWorkers() = default;
  ~PasswordWorkers();
  PasswordWorkers(const PasswordWorkers&) = delete;
  PasswordWorkers& operator=(const PasswordWorkers&) = delete;

  bool Start(int threads);
  // The pipe end that becomes readable when results wait.
  int WakeHandle() const { return pipe_[0]; }
  // Takes the password (the caller's copy is left empty); false when the
  // queue is full.
  bool Submit(std::uint64_t ticket, const PasswordRecord& record, std::string& password);
  std::vector<Result> Collect();

 private:
  struct Job {
    std::uint64_t ticket;
    PasswordRecord record;
    std::string password;
  };
  void Run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  std::vector<Result> done_;
  std::vector<std::thread> threads_;
  bool stopping_ = false;
  int pipe_[2] = {-1, -1};
};

}  // namespace qv
