// The two queues of a message connection: serialized frames waiting for the
// stream socket (PxSendQueue) and parsed messages waiting for the client
// (PxReceiveQueue). Both order entries by rank (priority, then datagram
// flag, then player id; equal ranks keep arrival order) and let a new
// datagram-flagged entry replace a pending one of the same kind, priority
// and player id, so that only the latest update of a kind waits.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "online/service/px_frame.h"

namespace qv {

class PxReceiveQueue {
 public:
  void Insert(std::int16_t playerId, std::unique_ptr<PxWireMessage> message);
  void Append(std::unique_ptr<PxWireMessage> message);
  std::unique_ptr<PxWireMessage> Pop();
  int Count() const { return static_cast<int>(entries_.size()); }

 private:
  struct Entry {
    std::uint8_t kind;
    std::uint8_t flags;
    std::int16_t playerId;
    std::unique_ptr<PxWireMessage> message;
  };
  std::list<Entry> entries_;
};

class PxSendQueue {
 public:
  // Both serialize the message (the caller keeps it) and answer whether it
  // serialized; an entry is queued either way, holding no bytes on failure.
  bool Insert(std::int16_t playerId, const PxWireMessage& message);
  bool Append(const PxWireMessage& message);
  // Whole frames from the head whose total stays below the limit (the first
  // frame always); empty when the queue is. The frames stay queued.
  std::vector<std::uint8_t> Batch(int limit) const;
  // Drops the frames that end within the first n bytes of the queue.
  void DropSent(int n);
  int Count() const { return static_cast<int>(entries_.size()); }
  // The bytes of all queued frames.
  long long Bytes() const { return bytes_; }

 private:
  struct Entry {
    std::uint8_t kind;
    std::uint8_t flags;
    std::int16_t playerId;
    std::vector<std::uint8_t> frame;
  };
  std::list<Entry> entries_;
  long long bytes_ = 0;
};

}  // namespace qv
