/*
 * Moves password checks through a locked queue to worker threads and back through a result list.
 * Submit queues a job, Run verifies it and writes a byte to the pipe, and Collect fetches the
 * results. Start must succeed first.
 */
#include "qvservice/password_workers.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <unistd.h>

namespace qv {
namespace {

void Wipe(std::string& text) {
  OPENSSL_cleanse(text.data(), text.size());
  text.clear();
}

}  // namespace

// Sets the flag under the lock so no worker misses it, and joins before touching jobs_ and the
// pipe without a lock.
PasswordWorkers::~PasswordWorkers() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& thread : threads_)
    thread.join();
  for (auto& job : jobs_)
    Wipe(job.password);
  for (int fd : pipe_)
    if (fd >= 0) close(fd);
}

bool PasswordWorkers::Start(int threads) {
  if (pipe2(pipe_, O_NONBLOCK | O_CLOEXEC) != 0) return false;
  for (int i = 0; i < threads; ++i)
    threads_.emplace_back([this] { Run(); });
  return true;
}

bool PasswordWorkers::Submit(std::uint64_t ticket, const PasswordRecord& record,
                             std::string& password) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (jobs_.size() >= kPasswordQueueLimit) {
      Wipe(password);
      return false;
    }
    jobs_.push_back(Job{ticket, record, std::move(password)});
  }
  Wipe(password);
  wake_.notify_one();
  return true;
}

std::vector<PasswordWorkers::Result> PasswordWorkers::Collect() {
  char drain[64];
  while (read(pipe_[0], drain, sizeof drain) > 0) {
  }
  // The pipe is drained before the results are taken: one added in between writes a new byte and
  // wakes the loop again.
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<Result> results;
  results.swap(done_);
  return results;
}

void PasswordWorkers::Run() {
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // Runs without the lock, so other workers and Submit are not held up.
    const bool good = VerifyPassword(job.record, job.password);
    Wipe(job.password);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_.push_back(Result{job.ticket, good});
    }
    const char one = 1;
    if (write(pipe_[1], &one, 1) < 0) {
      // The pipe is full: the loop has wake-ups enough waiting.
    }
  }
}

}  // namespace qv
