// The send and receive queues: rank order, replacement of datagram updates,
// whole-frame batches.
#include <gtest/gtest.h>

#include <vector>

#include "online/service/px_queues.h"

namespace qv {
namespace {

// Fills the whole payload with the tag, so the first byte tells a test which message it holds.
std::unique_ptr<PxWireMessage> Relay(std::uint8_t flags, std::uint8_t tag, int payloadLength = 1) {
  std::vector<std::uint8_t> payload(static_cast<std::size_t>(payloadLength), tag);
  return std::make_unique<PxRelayMessage>(nullptr, 0, 4, flags, payload.data(), payload.size());
}

// Empties the queue, so a test that drains it cannot look at the same entries again.
std::vector<int> DrainTags(PxReceiveQueue& queue) {
  std::vector<int> tags;
  while (auto m = queue.Pop())
    tags.push_back(static_cast<PxRelayMessage&>(*m).Payload()[0]);
  return tags;
}

TEST(PxQueues, EqualRanksKeepArrivalOrder) {
  PxReceiveQueue queue;
  for (int tag = 1; tag <= 3; ++tag)
    queue.Insert(0, Relay(0, static_cast<std::uint8_t>(tag)));
  EXPECT_EQ(DrainTags(queue), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(queue.Pop(), nullptr);
}

TEST(PxQueues, PlacesANewPriorityByTheRankWalk) {
  PxReceiveQueue queue;
  queue.Append(Relay(3, 3));
  queue.Append(Relay(5, 5));
  queue.Append(Relay(7, 7));
  queue.Insert(0, Relay(6, 6));
  queue.Insert(0, Relay(2, 2));
  // The 6 goes in between 5 and 7, but the 2 ends up behind the 7 and not in front of the 3. The
  // walk is not a plain sort, and this order pins that down.
  EXPECT_EQ(DrainTags(queue), (std::vector<int>{3, 5, 6, 7, 2}));
}

TEST(PxQueues, ADatagramUpdateReplacesThePendingOneOfTheSameClass) {
  PxReceiveQueue queue;
  queue.Insert(0, Relay(kPxDatagramFlag | 2, 1));
  queue.Insert(0, Relay(kPxDatagramFlag | 2, 2));
  EXPECT_EQ(queue.Count(), 1);
  queue.Insert(1, Relay(kPxDatagramFlag | 2, 3));  // another player: kept apart
  EXPECT_EQ(queue.Count(), 2);
  // The pending entry's flag decides: a plain message of the same class
  // replaces it too, and is itself never replaced.
  queue.Insert(0, Relay(2, 4));
  queue.Insert(0, Relay(2, 5));
  // Tag 4 took the place of player 0's datagram, leaving two entries; tag 5 found a plain message
  // there and was added as the third.
  EXPECT_EQ(queue.Count(), 3);
  PxSendQueue send;
  send.Insert(0, *Relay(kPxDatagramFlag, 1, 10));
  send.Insert(0, *Relay(kPxDatagramFlag, 2, 20));
  EXPECT_EQ(send.Count(), 1);
  // Only the newer frame counts, 7 header bytes plus 20; the replaced one's 17 are taken off
  // again.
  EXPECT_EQ(send.Bytes(), 27);
}

TEST(PxQueues, BatchesWholeFramesBelowTheLimitAndDropsOnlyWholeFrames) {
  PxSendQueue send;
  send.Append(*Relay(0, 1, 3000 - kPxRelayHeaderSize));
  send.Append(*Relay(0, 2, 2000 - kPxRelayHeaderSize));
  // Both frames together make 5000 bytes, over the limit, so only the first goes into the batch.
  EXPECT_EQ(send.Batch(4096).size(), 3000u);
  // One byte short of the first frame, so nothing may be dropped yet.
  send.DropSent(2999);
  EXPECT_EQ(send.Count(), 2);
  send.DropSent(3000);
  EXPECT_EQ(send.Count(), 1);
  EXPECT_EQ(send.Batch(4096).size(), 2000u);
  PxSendQueue big;
  big.Append(*Relay(0, 1, 5000));
  // A first frame above the limit is still batched whole, 5000 + 7 bytes; held to the limit, it
  // could never leave the queue.
  EXPECT_EQ(big.Batch(4096).size(), 5007u);
  EXPECT_TRUE(PxSendQueue().Batch(4096).empty());
}

}  // namespace
}  // namespace qv
