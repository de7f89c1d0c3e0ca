#include "net/server_message.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "net/frame_tables.h"
#include "net/io_buffer.h"
#include "net/simple_crypt.h"

namespace qv {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes PayloadOf(int length, int seed) {
  Bytes payload(static_cast<std::size_t>(length));
  for (int i = 0; i < length; ++i)
    payload[static_cast<std::size_t>(i)] = (i * 31 + seed) & 0xFF;
  return payload;
}

Bytes WriteFrame(const SGameMessage& message, bool onStream, CSimpleCrypt& crypt) {
  Bytes out(kFrameMaxSize);
  int length = message.Write(out.data(), static_cast<int>(out.size()), onStream, crypt);
  EXPECT_GT(length, 0);
  out.resize(static_cast<std::size_t>(length > 0 ? length : 0));
  return out;
}

// A frame with the given header bytes 8..11 (op, target byte, target id) and
// payload, its check word right, scrambled as Write would: the way to reach
// what Write never makes.
Bytes CraftFrame(std::uint8_t op, std::uint8_t targetByte, const Bytes& payload, int mode,
                 CSimpleCrypt& crypt, int lengthField = -1) {
  int length = kFrameHeaderSize + static_cast<int>(payload.size());
  Bytes frame(static_cast<std::size_t>(length));
  int stated = lengthField >= 0 ? lengthField : length;
  frame[0] = static_cast<std::uint8_t>(stated >> 8);
  frame[1] = static_cast<std::uint8_t>(stated);
  frame[4] = 0x12;
  frame[5] = 0x34;
  frame[7] = 3;
  frame[8] = op;
  frame[9] = targetByte;
  std::copy(payload.begin(), payload.end(), frame.begin() + kFrameHeaderSize);
  std::uint16_t check = FrameWordSum(frame.data(), length) ^ ActiveFrameTables().check;
  frame[2] = static_cast<std::uint8_t>(check >> 8);
  frame[3] = static_cast<std::uint8_t>(check);
  crypt.Scramble(frame.data() + 2, length - 2, mode);
  return frame;
}

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override { std::srand(20261216); }
  CStaticMessage message_;
  CStaticMessage read_;
};

TEST_F(FrameTest, StreamFramesReadBackInTheOrderWritten) {
  CSimpleCrypt sender;
  CSimpleCrypt receiver;
  const int lengths[] = {0, 1, 7, 8, 9, 105, 3218, kFrameMaxPayload};
  std::vector<Bytes> frames;
  for (int length : lengths) {
    Bytes payload = PayloadOf(length, length);
    ASSERT_TRUE(message_.Init(17, 44, kTargetOne, 5, payload.data(), length, true));
    frames.push_back(WriteFrame(message_, true, sender));
    EXPECT_EQ(static_cast<int>(frames.back().size()), length + 12);
  }
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const Bytes& frame = frames[i];
    ASSERT_EQ(read_.Read(frame.data(), static_cast<int>(frame.size()), true, receiver),
              static_cast<int>(frame.size()))
        << i;
    EXPECT_EQ(read_.senderId, 17);
    EXPECT_EQ(read_.op, 44);
    EXPECT_EQ(read_.targetKind, kTargetOne);
    EXPECT_EQ(read_.targetId, 5);
    EXPECT_EQ(read_.stream, 1);
    ASSERT_EQ(read_.payloadLength, lengths[i]);
    EXPECT_EQ(Bytes(read_.payload.begin(), read_.payload.begin() + lengths[i]),
              PayloadOf(lengths[i], lengths[i]));
  }

  // Out of order the receiver's state no longer fits.
  CSimpleCrypt sender2;
  CSimpleCrypt receiver2;
  Bytes payload = PayloadOf(40, 1);
  message_.Init(1, 2, kTargetAll, 0, payload.data(), 40, true);
  Bytes first = WriteFrame(message_, true, sender2);
  Bytes second = WriteFrame(message_, true, sender2);
  EXPECT_LT(read_.Read(second.data(), static_cast<int>(second.size()), true, receiver2), 0);
}

TEST_F(FrameTest, DatagramsReadInAnyOrderWithOneScrambler) {
  CSimpleCrypt sender;
  CSimpleCrypt receiver;
  std::vector<Bytes> frames;
  for (int i = 0; i < 4; ++i) {
    Bytes payload = PayloadOf(10 + i, i);
    ASSERT_TRUE(message_.Init(static_cast<std::uint16_t>(i), kOpServerTime, kTargetGameSys, 0,
                              payload.data(), 10 + i, false));
    frames.push_back(WriteFrame(message_, false, sender));
  }
  for (int i : {3, 1, 0, 2, 1}) {
    const Bytes& frame = frames[static_cast<std::size_t>(i)];
    ASSERT_EQ(read_.Read(frame.data(), static_cast<int>(frame.size()), false, receiver),
              static_cast<int>(frame.size()));
    EXPECT_EQ(read_.senderId, i);
    EXPECT_EQ(read_.stream, 0);
    EXPECT_EQ(read_.payloadLength, 10 + i);
  }
}

TEST_F(FrameTest, ReadAnswersForLengthsTargetsAndChecks) {
  struct Case {
    std::string what;
    Bytes frame;
    int available;  // -1: the whole frame
    int expected;
  };
  CSimpleCrypt crypt;
  std::vector<Case> cases;
  Bytes payload = PayloadOf(20, 3);
  cases.push_back({"no payload", CraftFrame(5, kTargetAll, {}, 1, crypt), -1, 12});
  cases.push_back({"a datagram target byte", CraftFrame(5, 0x35, payload, 1, crypt), -1, 32});
  cases.push_back({"fewer than 12 bytes", CraftFrame(5, kTargetAll, payload, 1, crypt), 11, 0});
  cases.push_back({"not all there yet", CraftFrame(5, kTargetAll, payload, 1, crypt), 31, 0});
  cases.push_back({"length 11", CraftFrame(5, kTargetAll, {}, 1, crypt, 11), -1, -6});
  cases.push_back({"length 0", CraftFrame(5, kTargetAll, {}, 1, crypt, 0), -1, -6});
  Bytes longFrame = CraftFrame(5, kTargetAll, PayloadOf(5000 - 12, 1), 1, crypt);
  cases.push_back({"length 5000, all there", longFrame, 5000, -3});
  cases.push_back({"length 5000, 100 there", longFrame, 100, 0});
  cases.push_back({"path bits 01", CraftFrame(5, 0x13, payload, 1, crypt), -1, -5});
  cases.push_back({"path bits 10", CraftFrame(5, 0x23, payload, 1, crypt), -1, -5});
  cases.push_back({"high bits set", CraftFrame(5, 0x43, payload, 1, crypt), -1, -5});
  cases.push_back({"kind 10", CraftFrame(5, 0x0A, payload, 1, crypt), -1, -4});
  cases.push_back({"kind 15", CraftFrame(5, 0x3F, payload, 1, crypt), -1, -4});
  for (const Case& c : cases) {
    int available = c.available < 0 ? static_cast<int>(c.frame.size()) : c.available;
    EXPECT_EQ(read_.Read(c.frame.data(), available, false, crypt), c.expected) << c.what;
    if (c.expected <= 0) {
      EXPECT_EQ(read_.payloadLength, 0) << c.what << ": left cleared";
    }
  }
  EXPECT_EQ(read_.Read(nullptr, 20, false, crypt), kFrameNoInput);
}

TEST_F(FrameTest, ABitFlipAfterTheLengthNeverYieldsOtherContent) {
  // The check word and the random value's first byte share a scrambler
  // step, so some flips there cancel in the check and the frame reads with
  // another random value; every other flip is refused. Frames of even and
  // odd length, on the stream (fresh scramblers for each try) and as
  // datagrams.
  int refused = 0;
  int read = 0;
  for (bool onStream : {true, false}) {
    for (int length : {0, 1, 6, 13, 64}) {
      Bytes payload = PayloadOf(length, length + 5);
      ASSERT_TRUE(message_.Init(9, 33, kTargetOthers, 4, payload.data(), length, onStream));
      CSimpleCrypt writer;
      Bytes frame = WriteFrame(message_, onStream, writer);
      for (std::size_t byte = 2; byte < frame.size(); ++byte) {
        for (int bit = 0; bit < 8; ++bit) {
          Bytes flipped = frame;
          flipped[byte] ^= static_cast<std::uint8_t>(1 << bit);
          CSimpleCrypt reader;
          int answer =
              read_.Read(flipped.data(), static_cast<int>(flipped.size()), onStream, reader);
          std::string where = std::string(onStream ? "stream" : "datagram") + " payload " +
                              std::to_string(length) + " byte " + std::to_string(byte) + " bit " +
                              std::to_string(bit);
          if (answer == kFrameBadCheck || answer == kFrameBadKind) {
            ++refused;
            continue;
          }
          ++read;
          ASSERT_EQ(answer, static_cast<int>(frame.size())) << where;
          EXPECT_EQ(read_.senderId, 9) << where;
          EXPECT_EQ(read_.op, 33) << where;
          EXPECT_EQ(read_.targetKind, kTargetOthers) << where;
          EXPECT_EQ(read_.targetId, 4) << where;
          EXPECT_EQ(read_.stream, onStream ? 1 : 0) << where;
          EXPECT_EQ(Bytes(read_.payload.begin(), read_.payload.begin() + read_.payloadLength),
                    payload)
              << where;
        }
      }
    }
  }
  EXPECT_LT(read * 20, refused) << "almost every flip is refused";
}

TEST_F(FrameTest, InitAndWriteLimits) {
  Bytes payload = PayloadOf(kFrameMaxPayload + 1, 0);
  EXPECT_FALSE(message_.Init(1, 1, kTargetAll, 0, payload.data(), kFrameMaxPayload + 1, true));
  EXPECT_EQ(message_.payloadLength, 0);
  EXPECT_FALSE(message_.Init(1, 1, kTargetAll, 0, payload.data(), -1, true));
  ASSERT_TRUE(message_.Init(1, 1, kTargetAll, 0, payload.data(), kFrameMaxPayload, true));
  CSimpleCrypt crypt;
  Bytes out(kFrameMaxSize);
  EXPECT_EQ(message_.Write(out.data(), kFrameMaxSize - 1, true, crypt), kFrameNoRoom);
  EXPECT_EQ(message_.Write(nullptr, kFrameMaxSize, true, crypt), kFrameNoOutput);
  EXPECT_EQ(message_.Write(out.data(), kFrameMaxSize, true, crypt), 4096);
  EXPECT_EQ(out[0], 0x10);
  EXPECT_EQ(out[1], 0x00);
}

TEST_F(FrameTest, DumpNamesTheFrameAndShowsAtMost64PayloadBytes) {
  const std::uint8_t two[] = {0x05, 0xA3};
  ASSERT_TRUE(message_.Init(3, kOpKick, kTargetGameSys, 0, two, 2, false));
  EXPECT_STREQ(message_.Dump(), "UDP(12+ 2) S: 3 T:GAMESYS R: 0 E:        KICK(217) [ 05 A3]");
  Bytes many = PayloadOf(100, 0);
  ASSERT_TRUE(message_.Init(12, 4, 12, 300, many.data(), 100, true));
  std::string dump = message_.Dump();
  EXPECT_EQ(dump.rfind("TCP(12+100) S:12 T:INVALID R:300 E:     UNKNOWN(4) [", 0), 0u) << dump;
  EXPECT_EQ(dump.size() - dump.find('[') - 2, 64u * 3);
  EXPECT_STREQ(TargetKindName(0), "INVALID");
  EXPECT_STREQ(SystemOpName(206), "");
  EXPECT_STREQ(SystemOpName(205), "UNKNOWN");
  EXPECT_STREQ(SystemOpName(250), "REGISTER");
}

TEST(FrameScramblerTest, BothModesUndoExactlyAndMode1KeepsItsState) {
  for (int length : {1, 2, 7, 8, 9, 16, 23, 600}) {
    Bytes data = PayloadOf(length, 77);
    CSimpleCrypt forward;
    CSimpleCrypt backward;
    for (int round = 0; round < 3; ++round) {  // the stream state moves on each time
      Bytes scrambled = data;
      forward.Scramble(scrambled.data(), length, CSimpleCrypt::kStreamMode);
      if (length >= 8) {
        EXPECT_NE(scrambled, data) << length;
      }
      backward.Unscramble(scrambled.data(), length, CSimpleCrypt::kStreamMode);
      EXPECT_EQ(scrambled, data) << length << " round " << round;
    }
    Bytes first = data;
    Bytes second = data;
    forward.Scramble(first.data(), length, CSimpleCrypt::kDatagramMode);
    forward.Scramble(second.data(), length, CSimpleCrypt::kDatagramMode);
    EXPECT_EQ(first, second) << "mode 1 starts from the same place every time";
    backward.Unscramble(first.data(), length, CSimpleCrypt::kDatagramMode);
    EXPECT_EQ(first, data);
  }
}

TEST(FrameTablesTest, DefaultsHaveTheirShapeAndPermutationsArePermutations) {
  const FrameTables& tables = ActiveFrameTables();
  std::array<int, kFrameBlockCount> seen{};
  for (std::uint16_t index : tables.blockOrder) {
    ASSERT_LT(index, kFrameBlockCount);
    ++seen[index];
  }
  for (int count : seen)
    EXPECT_EQ(count, 1) << "the block order is a shuffle";
  for (const FramePermutation& p : tables.permutations) {
    std::array<int, 8> places{};
    for (std::uint8_t place : p)
      ++places[place];
    for (int count : places)
      ASSERT_EQ(count, 1);
  }
  EXPECT_EQ(PermutationOfRank(0), (FramePermutation{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(PermutationOfRank(1), (FramePermutation{0, 1, 2, 3, 4, 5, 7, 6}));
  EXPECT_EQ(PermutationOfRank(40319), (FramePermutation{7, 6, 5, 4, 3, 2, 1, 0}));
  FrameTables odd = tables;
  odd.blockOrder[0] = 5000;  // read as 0
  EXPECT_EQ(odd.BlockPermutation(0), odd.permutations[0]);
}

TEST(IOBufferTest, AppendsWhatFitsAndConsumesFromTheFront) {
  std::array<std::uint8_t, 8> storage{};
  CIOBuffer buffer;
  buffer.Attach(storage.data(), 8);
  EXPECT_TRUE(buffer.Append("abcde", 5));
  EXPECT_FALSE(buffer.Append("fghij", 5)) << "only three fit";
  EXPECT_EQ(buffer.Length(), 8);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.Data()), 8), "abcdefgh");
  char out[8] = {};
  EXPECT_TRUE(buffer.Consume(out, 3));
  EXPECT_EQ(std::string(out, 3), "abc");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.Data()), 5), "defgh");
  EXPECT_TRUE(buffer.Consume(nullptr, 2));
  EXPECT_FALSE(buffer.Consume(out, 9)) << "only three there";
  EXPECT_EQ(std::string(out, 3), "fgh");
  EXPECT_EQ(buffer.Length(), 0);
  EXPECT_FALSE(buffer.Append("x", -1));
  buffer.Append("xy", 2);
  buffer.Clear();
  EXPECT_EQ(buffer.Length(), 0);
}

TEST(IOBufferTest, CutsWholeFramesFromAStreamDeliveredInPieces) {
  std::srand(7);
  CSimpleCrypt sender;
  CSimpleCrypt receiver;
  CStaticMessage message;
  Bytes stream;
  for (int i = 0; i < 5; ++i) {
    Bytes payload = PayloadOf(i * 50, i);
    message.Init(static_cast<std::uint16_t>(i), 100, kTargetAll, 0, payload.data(), i * 50, true);
    Bytes frame = WriteFrame(message, true, sender);
    stream.insert(stream.end(), frame.begin(), frame.end());
  }
  std::vector<std::uint8_t> storage(8192);
  CIOBuffer buffer;
  buffer.Attach(storage.data(), static_cast<int>(storage.size()));
  int next = 0;
  for (std::size_t at = 0; at < stream.size(); at += 37) {
    buffer.Append(stream.data() + at,
                  static_cast<int>(std::min<std::size_t>(37, stream.size() - at)));
    for (;;) {
      int used = message.Read(buffer.Data(), buffer.Length(), true, receiver);
      ASSERT_GE(used, 0);
      if (used == 0) break;
      EXPECT_EQ(message.senderId, next);
      EXPECT_EQ(message.payloadLength, next * 50);
      ++next;
      buffer.Consume(nullptr, used);
    }
  }
  EXPECT_EQ(next, 5);
}

}  // namespace
}  // namespace qv
