/*
 * Keeps messages in ranked lists, as parsed objects on the receiving side and as serialized frames
 * on the sending side. Insert first removes an outdated entry, then looks for the place of the new
 * one; Append goes straight to the tail. The send queue also keeps a running byte total, which has
 * to change with every frame that enters or leaves. Sending takes two steps: Batch copies frames
 * out, and DropSent removes them once the caller knows how many bytes went.
 */
#include "online/service/px_queues.h"

namespace qv {
namespace {

// The low five bits hold the priority (0 to 31) and bit 5 the datagram flag: 0x23 is priority 3
// with the flag set.
int PriorityOf(std::uint8_t flags) {
  return flags & 0x1F;
}
int DatagramOf(std::uint8_t flags) {
  return (flags >> 5) & 1;
}

// Whether the new entry ranks above the queued one; the send queue lets an
// equal player id count as above, the receive queue does not.
template <typename Entry>
bool RanksAbove(std::uint8_t flags, std::int16_t playerId, const Entry& e, bool equalPlayerAbove) {
  if (PriorityOf(flags) != PriorityOf(e.flags)) return PriorityOf(flags) > PriorityOf(e.flags);
  if (DatagramOf(flags) != DatagramOf(e.flags)) return DatagramOf(flags) > DatagramOf(e.flags);
  // With player 5 queued and another 5 coming in, the send queue answers true and the receive
  // queue false.
  return equalPlayerAbove ? playerId >= e.playerId : playerId > e.playerId;
}

// Erases the first datagram-flagged entry of the same kind, priority and
// player id; answers whether one went.
template <typename Entry, typename OnErase>
void ReplaceOne(std::list<Entry>& entries, std::uint8_t kind, std::uint8_t flags,
                std::int16_t playerId, OnErase onErase) {
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    if (DatagramOf(it->flags) && it->kind == kind && PriorityOf(it->flags) == PriorityOf(flags) &&
        it->playerId == playerId) {
      // Runs while the entry still exists, because the send queue reads its frame size here.
      onErase(*it);
      entries.erase(it);
      return;
    }
  }
}

// Where the new entry goes: before the first entry it does not rank above,
// once it has ranked above some entry; else at the tail.
template <typename Entry>
typename std::list<Entry>::iterator PlaceOf(std::list<Entry>& entries, std::uint8_t flags,
                                            std::int16_t playerId, bool equalPlayerAbove) {
  bool marker = false;
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    const bool above = RanksAbove(flags, playerId, *it, equalPlayerAbove);
    if (!marker) {
      if (above) marker = true;
    } else if (!above) {
      return it;
    }
  }
  return entries.end();
}

}  // namespace

// Takes ownership of the message; null is ignored.
void PxReceiveQueue::Insert(std::int16_t playerId, std::unique_ptr<PxWireMessage> message) {
  if (!message) return;
  const std::uint8_t kind = message->Kind();
  const std::uint8_t flags = message->Flags();
  // Must come before PlaceOf, which could otherwise return an iterator to the very entry erased
  // here.
  ReplaceOne(entries_, kind, flags, playerId, [](Entry&) {});
  auto at = PlaceOf(entries_, flags, playerId, false);
  entries_.insert(at, Entry{kind, flags, playerId, std::move(message)});
}

// Replaces nothing and files the message under player id 0, which later Insert calls compare
// against.
void PxReceiveQueue::Append(std::unique_ptr<PxWireMessage> message) {
  if (!message) return;
  const std::uint8_t kind = message->Kind();
  const std::uint8_t flags = message->Flags();
  entries_.push_back(Entry{kind, flags, 0, std::move(message)});
}

std::unique_ptr<PxWireMessage> PxReceiveQueue::Pop() {
  if (entries_.empty()) return nullptr;
  auto message = std::move(entries_.front().message);
  entries_.pop_front();
  return message;
}

bool PxSendQueue::Insert(std::int16_t playerId, const PxWireMessage& message) {
  std::vector<std::uint8_t> frame;
  const bool ok = message.Serialize(frame);
  // The replaced frame's bytes leave the total here, the new frame's are added below.
  ReplaceOne(entries_, message.Kind(), message.Flags(), playerId,
             [this](Entry& e) { bytes_ -= static_cast<long long>(e.frame.size()); });
  auto at = PlaceOf(entries_, message.Flags(), playerId, true);
  // Counted before the move, since a moved-from vector no longer has a dependable size.
  bytes_ += static_cast<long long>(frame.size());
  entries_.insert(at, Entry{message.Kind(), message.Flags(), playerId, std::move(frame)});
  return ok;
}

bool PxSendQueue::Append(const PxWireMessage& message) {
  std::vector<std::uint8_t> frame;
  const bool ok = message.Serialize(frame);
  bytes_ += static_cast<long long>(frame.size());
  entries_.push_back(Entry{message.Kind(), message.Flags(), 0, std::move(frame)});
  return ok;
}

// With a limit of 1000 and frames of 400, 500 and 100 bytes the batch is 900 bytes: the third
// would reach the limit exactly and stays behind.
std::vector<std::uint8_t> PxSendQueue::Batch(int limit) const {
  std::vector<std::uint8_t> batch;
  bool first = true;
  for (const auto& e : entries_) {
    if (!first && batch.size() + e.frame.size() >= static_cast<std::size_t>(limit)) break;
    batch.insert(batch.end(), e.frame.begin(), e.frame.end());
    first = false;
  }
  return batch;
}

// With frames of 400 and 500 bytes and n = 600, the first goes and the second stays whole. An
// entry without bytes at the head goes even when n is 0.
void PxSendQueue::DropSent(int n) {
  long long end = 0;
  while (!entries_.empty()) {
    end += static_cast<long long>(entries_.front().frame.size());
    if (end > n) break;
    bytes_ -= static_cast<long long>(entries_.front().frame.size());
    entries_.pop_front();
  }
}

}  // namespace qv
