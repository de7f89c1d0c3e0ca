// The mux layer's wire header and its two stores: the record ring and the
// segment window with its round-trip time-out.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "net/mux_buffers.h"

namespace qv {
namespace {

std::vector<std::uint8_t> RecordBytes(int length, int seed) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
  for (int i = 0; i < length; ++i)
    bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(seed + i * 7);
  return bytes;
}

TEST(MuxRecordBuffer, RefusesARecordLargerThanTheFreeRoomAndStoresNothing) {
  MuxRecordBuffer buffer;
  buffer.Init(200);
  const auto first = RecordBytes(140, 1);
  ASSERT_EQ(buffer.Put(first.data(), 140, nullptr), 140);
  const auto second = RecordBytes(100, 2);
  EXPECT_EQ(buffer.Put(second.data(), 100, nullptr), 60);
  EXPECT_EQ(buffer.Used(), 140);
  EXPECT_EQ(buffer.Put(second.data(), 0, nullptr), -1);
  EXPECT_EQ(buffer.Put(second.data(), -5, nullptr), -1);
  std::vector<std::uint8_t> out(200);
  EXPECT_EQ(buffer.Get(out.data(), 200, nullptr), 140);
  EXPECT_EQ(buffer.Get(out.data(), 200, nullptr), 0);
  EXPECT_EQ(buffer.FirstLength(), -1);
}

TEST(MuxRecordBuffer, RecordsThatWrapAroundTheEndComeBackWholeInOrderWithTheirAddresses) {
  MuxRecordBuffer buffer;
  buffer.Init(100);
  std::vector<std::uint8_t> out(100);
  // Walk the write position round the ring several times, records of
  // varying length straddling the end.
  int expectedSeed = 0;
  int putSeed = 0;
  for (int round = 0; round < 40; ++round) {
    const int length = 13 + round % 29;
    const auto record = RecordBytes(length, putSeed);
    CInetMuxAddr address(nullptr, 0x0100007F, 17110, static_cast<std::uint16_t>(putSeed));
    if (buffer.Put(record.data(), length, &address) != length) {
      CInetMuxAddr from(nullptr);
      const int expectedLength = buffer.FirstLength();
      ASSERT_EQ(buffer.Get(out.data(), 100, &from), expectedLength);
      const auto expected = RecordBytes(expectedLength, expectedSeed);
      EXPECT_EQ(std::memcmp(out.data(), expected.data(), static_cast<std::size_t>(expectedLength)),
                0);
      EXPECT_EQ(from.Channel(), expectedSeed);
      ++expectedSeed;
      --round;
      continue;
    }
    ++putSeed;
  }
  EXPECT_GT(expectedSeed, 10);
}

TEST(MuxRecordBuffer, TooSmallADestinationLeavesTheRecordInPlace) {
  MuxRecordBuffer buffer;
  buffer.Init(64);
  const auto record = RecordBytes(20, 3);
  buffer.Put(record.data(), 20, nullptr);
  std::vector<std::uint8_t> out(20);
  EXPECT_EQ(buffer.Get(out.data(), 19, nullptr), 20);
  EXPECT_EQ(buffer.Used(), 20);
  EXPECT_EQ(buffer.Get(out.data(), 20, nullptr), 20);
  EXPECT_EQ(out, record);
}

TEST(MuxRecordBuffer, ResizeKeepsEveryRecordAndRefusesASizeBelowTheBytesHeld) {
  MuxRecordBuffer buffer;
  buffer.Init(50);
  const auto a = RecordBytes(30, 4);
  const auto b = RecordBytes(15, 5);
  const auto c = RecordBytes(25, 6);
  buffer.Put(a.data(), 30, nullptr);
  buffer.Put(b.data(), 15, nullptr);
  std::vector<std::uint8_t> out(64);
  buffer.Get(out.data(), 64, nullptr);  // a goes; c then wraps
  buffer.Put(c.data(), 25, nullptr);
  EXPECT_EQ(buffer.Resize(20), 40);
  EXPECT_EQ(buffer.Capacity(), 50);
  EXPECT_EQ(buffer.Resize(0), 50);
  EXPECT_EQ(buffer.Resize(200), 200);
  ASSERT_EQ(buffer.Get(out.data(), 64, nullptr), 15);
  EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + 15), b);
  ASSERT_EQ(buffer.Get(out.data(), 64, nullptr), 25);
  EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + 25), c);
}

TEST(MuxSegmentQueue, OneRoundTripOf500MsAmongFifteenDefaultsGivesA1161MsTimeOut) {
  ManualNetClock clock;
  MuxSegmentQueue queue;
  queue.Init(16, clock);
  EXPECT_EQ(queue.RetransmitTimeout(), 1200u);
  std::uint8_t segment[kMuxHeaderSize] = {};
  ASSERT_EQ(queue.Push(segment, 0), 0);
  clock.AdvanceMs(500);
  EXPECT_EQ(queue.Pop(), 0);
  EXPECT_EQ(queue.RetransmitTimeout(), 1161u);
  queue.Reset();
  EXPECT_EQ(queue.RetransmitTimeout(), 1200u);
}

TEST(MuxSegmentQueue, KeepsSixteenSlotsAndWritesLengthAndSumIntoTheHeader) {
  ManualNetClock clock;
  MuxSegmentQueue queue;
  queue.Init(16, clock);
  std::uint8_t segment[kMuxHeaderSize + 3] = {};
  segment[kMuxHeaderSize] = 0xFF;
  segment[kMuxHeaderSize + 1] = 0x05;
  segment[kMuxHeaderSize + 2] = 0x80;
  for (int i = 0; i < 16; ++i)
    ASSERT_EQ(queue.Push(segment, 3), i);
  EXPECT_EQ(queue.Push(segment, 3), -1);
  EXPECT_EQ(queue.Push(segment, kMuxMaxPayload + 1), -1);
  const MuxHeader header = ReadMuxHeader(queue.At(15));
  EXPECT_EQ(header.length, 3);
  EXPECT_EQ(header.sum, static_cast<std::uint16_t>(-1 + 5 - 128));
  EXPECT_EQ(queue.TotalLength(15), kMuxHeaderSize + 3);
  EXPECT_EQ(queue.At(16), nullptr);
  for (int left = 15; left >= 0; --left)
    EXPECT_EQ(queue.Pop(), left);
  EXPECT_EQ(queue.Pop(), -1);
}

TEST(MuxHeader, ADatagramIsOursOnlyWithTheTagTheExactLengthAndTheRightSum) {
  std::vector<std::uint8_t> good(kMuxHeaderSize + 4);
  MuxHeader header;
  header.flags = kMuxAck;
  header.source = 7;
  header.destination = 18900;
  header.sequence = 0xFFFFFFF0u;
  header.acknowledgement = 99;
  header.length = 4;
  std::memcpy(good.data() + kMuxHeaderSize, "\xff\x01\x7f\x80", 4);
  header.sum = MuxPayloadSum(good.data() + kMuxHeaderSize, 4);
  WriteMuxHeader(good.data(), header);
  EXPECT_EQ(good[1], 'X');
  EXPECT_EQ(good[2], 'M');
  EXPECT_EQ(good[3], 'C');
  MuxHeader read;
  ASSERT_TRUE(ReadMuxDatagram(good.data(), good.size(), read));
  EXPECT_EQ(read.source, 7);
  EXPECT_EQ(read.destination, 18900);
  EXPECT_EQ(read.sequence, 0xFFFFFFF0u);
  EXPECT_EQ(read.acknowledgement, 99u);

  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back(
      {"shorter than a header", std::vector<std::uint8_t>(good.begin(), good.begin() + 19)});
  auto badTag = good;
  badTag[2] = 'N';
  cases.push_back({"wrong tag", badTag});
  auto longer = good;
  longer.push_back(0);
  cases.push_back({"longer than its length", longer});
  cases.push_back(
      {"shorter than its length", std::vector<std::uint8_t>(good.begin(), good.end() - 1)});
  auto badSum = good;
  badSum[kMuxHeaderSize] ^= 1;
  cases.push_back({"wrong sum", badSum});
  std::vector<std::uint8_t> huge(kMuxMaxDatagram + 1);
  MuxHeader big;
  big.length = kMuxMaxPayload + 1;
  WriteMuxHeader(huge.data(), big);
  cases.push_back({"payload above 8192", huge});
  for (const Case& c : cases)
    EXPECT_FALSE(ReadMuxDatagram(c.bytes.data(), c.bytes.size(), read)) << c.what;
}

}  // namespace
}  // namespace qv
