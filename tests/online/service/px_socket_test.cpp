// The block queue, the stream connection on loopback (closed peer, idle
// limit, buffer caps) and the datagram endpoint's growing buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "online/service/px_message_connection.h"
#include "online/service/px_socket.h"
#include "px_loopback_peer.h"

namespace qv {
namespace {

using testing_peer::LoopbackListener;

// Only differences count, so the start value is arbitrary. Tests move it by hand, which lets a
// limit of 120 seconds pass without waiting.
long long gFakeNow = 1000;
long long FakeNow() {
  return gFakeNow;
}

TEST(PxByteQueue, ReadsOnlyWhatIsThereAndSpansBlocks) {
  PxByteQueue queue;
  std::vector<std::uint8_t> bytes(5000);
  // The bytes count up and wrap after 255, so a block lost or put out of order would show in the
  // comparison below.
  std::iota(bytes.begin(), bytes.end(), 0);
  ASSERT_TRUE(queue.Append(bytes.data(), 9));
  std::uint8_t out[10] = {};
  // A read is all or nothing: asking for 10 of 9 bytes fails and leaves all 9 queued.
  EXPECT_FALSE(queue.Read(10, out));
  EXPECT_EQ(queue.Count(), 9);
  std::uint8_t peeked[9], read[9];
  // Peek must not consume, or the read of the same 9 bytes on the next line would fail.
  EXPECT_TRUE(queue.Peek(9, peeked));
  EXPECT_TRUE(queue.Read(9, read));
  EXPECT_EQ(std::memcmp(peeked, read, 9), 0);
  EXPECT_EQ(queue.Count(), 0);
  ASSERT_TRUE(queue.Append(bytes.data(), 5000));
  std::vector<std::uint8_t> back(5000);
  ASSERT_TRUE(queue.Read(5000, back.data()));
  EXPECT_EQ(back, bytes);
  // The limit is inclusive: 100 bytes fit, and the 101st is refused without disturbing what is
  // queued.
  queue.SetLimit(100);
  EXPECT_TRUE(queue.Append(bytes.data(), 100));
  EXPECT_FALSE(queue.Append(bytes.data(), 1));
  EXPECT_EQ(queue.Count(), 100);
}

TEST(PxStream, APeerThatClosesEndsTheNextReceivePumpWithMinusOne) {
  LoopbackListener listener;
  PxStream stream;
  // Connecting before Accept works because the system completes the handshake for a listening
  // socket by itself.
  ASSERT_TRUE(stream.ConnectByName("127.0.0.1", listener.Port()));
  const int fd = listener.Accept();
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "abc", 3), 3);
  ::close(fd);
  // Gives loopback time to deliver both the three bytes and the close, so that the first pump
  // finds data and the second finds the end.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(stream.ReceivePump());  // the bytes before the close
  EXPECT_FALSE(stream.ReceivePump());
  EXPECT_EQ(stream.ErrorCode(), kPxPeerClosed);
  // Bytes that came before the close stay readable after the stream has failed.
  EXPECT_EQ(stream.ReceiveQueue().Count(), 3);
}

TEST(PxStream, NothingReceivedPastTheIdleLimitEndsTheStream) {
  LoopbackListener listener;
  // Set before the stream connects, so that its idle time is measured on the fake clock from the
  // start.
  PxSetSecondsClock(FakeNow);
  PxStream stream;
  stream.SetIdleLimit(120);
  ASSERT_TRUE(stream.ConnectByAddress(0x7F000001, listener.Port()));
  const int fd = listener.Accept();
  // Exactly 120 silent seconds are still allowed; the next second, 121 in all, ends the stream.
  gFakeNow += 120;
  EXPECT_TRUE(stream.ReceivePump());
  gFakeNow += 1;
  EXPECT_FALSE(stream.ReceivePump());
  EXPECT_EQ(stream.ErrorCode(), kPxStreamIdle);
  // The clock is shared by the whole process, so later tests would otherwise run on a frozen one.
  PxSetSecondsClock(nullptr);
  ::close(fd);
}

TEST(PxStream, APeerThatNeverReadsCannotGrowTheBuffersWithoutEnd) {
  LoopbackListener listener;
  PxStream stream;
  ASSERT_TRUE(stream.ConnectByName("127.0.0.1", listener.Port()));
  const int fd = listener.Accept();
  // With a small system buffer, bytes the peer does not read soon pile up in the stream's own send
  // queue.
  stream.Socket().SetSendBuffer(4096);
  const std::vector<std::uint8_t> block(64 * 1024, 7);
  bool refused = false;
  // At most 200 blocks of 65536 bytes are offered, about 13 MB, so the loop ends even if no block
  // is refused.
  for (int i = 0; i < 200 && !refused; ++i)
    refused = !stream.Send(block.data(), static_cast<int>(block.size()));
  EXPECT_TRUE(refused);
  EXPECT_EQ(stream.ErrorCode(), kPxStreamOverflow);
  EXPECT_LE(stream.SendQueue().Count(), kPxStreamBufferLimit);
  ::close(fd);
  // Picks a port other than the listener's, so that the connection attempt should find nobody
  // there.
  EXPECT_FALSE(PxStream().ConnectByName("127.0.0.1", listener.Port() == 1 ? 2 : 1));
}

TEST(PxDatagram, ReceivesADatagramLargerThanItsFirstBuffer) {
  PxDatagram receiver(0, 0), sender(0, 0);
  // Port 0 lets the system choose a free port, which is why LocalAddress is asked for it before
  // sending.
  ASSERT_TRUE(receiver.Open(0x7F000001, 0, false, false));
  ASSERT_TRUE(sender.Open(0x7F000001, 0, false, false));
  std::uint32_t address = 0;
  std::uint16_t port = 0;
  ASSERT_TRUE(receiver.Socket().LocalAddress(address, port));
  std::vector<std::uint8_t> big(3000);
  std::iota(big.begin(), big.end(), 0);
  ASSERT_TRUE(sender.SendToName(big.data(), 3000, "127.0.0.1", port));
  std::vector<std::uint8_t> got;
  std::uint32_t from = 0;
  std::uint16_t fromPort = 0;
  // ReceiveFrom does not wait, so it is retried for about a second: 500 tries, 2 ms apart.
  for (int i = 0; i < 500 && !receiver.ReceiveFrom(got, from, fromPort); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(got, big);
  EXPECT_EQ(from, 0x7F000001u);
  std::vector<std::uint8_t> none;
  // The large datagram must be delivered once, with no remainder left to read as another.
  EXPECT_FALSE(receiver.ReceiveFrom(none, from, fromPort));
  receiver.Close();
  sender.Close();
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

long long gKeepAliveNow = 5000;
long long KeepAliveNow() {
  return gKeepAliveNow;
}

TEST(PxMessageConnection, SendsStillAliveOnlyWithAnIntervalAndWaitsForWholeHeaders) {
  testing_peer::LoopbackListener listener;
  PxSetSecondsClock(KeepAliveNow);
  // The two connections differ only in the second argument, the keep-alive interval: 0 sends none,
  // 10 sends one after ten quiet seconds.
  PxMessageConnection quiet(kPxWithStream, 0, 8, 2, 0, 0, 0);
  PxMessageConnection alive(kPxWithStream, 10, 8, 2, 0, 0, 0);
  ASSERT_TRUE(quiet.Connect("127.0.0.1", listener.Port(), 0));
  // Accepted before the other side connects, so that each peer is paired with the right
  // connection.
  testing_peer::FramePeer quietPeer(listener.Accept());
  ASSERT_TRUE(alive.Connect("127.0.0.1", listener.Port(), 0));
  testing_peer::FramePeer alivePeer(listener.Accept());
  gKeepAliveNow += 11;
  ASSERT_TRUE(quiet.Poll());
  ASSERT_TRUE(alive.Poll());
  ASSERT_TRUE(alive.Poll());  // the queued keep-alive goes out
  // The callback keeps polling the sender while the peer waits, so bytes still queued there can go
  // out.
  auto keepAlive = alivePeer.Next([&] { alive.Poll(); });
  ASSERT_NE(keepAlive, nullptr);
  EXPECT_EQ(keepAlive->Id(), kPxStillAlive);
  // Five bytes of a header wait; the sixth completes an empty frame.
  const std::uint8_t header[6] = {0, 0, 6, 0, 58, 0x82};
  quietPeer.Stream().Send(header, 5);
  // A partial header must stay buffered: repeated polls neither fail nor produce a message.
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(quiet.Poll());
    EXPECT_EQ(quiet.NextMessage(), nullptr);
  }
  quietPeer.Stream().Send(header + 5, 1);
  std::unique_ptr<PxWireMessage> got;
  for (int i = 0; i < 500 && !got; ++i) {
    quiet.Poll();
    got = quiet.NextMessage();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->Id(), kPxStillAlive);
  // The quiet connection never sent a keep-alive of its own.
  quietPeer.Stream().ReceivePump();
  EXPECT_EQ(quietPeer.Stream().ReceiveQueue().Count(), 0);
  PxSetSecondsClock(nullptr);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST(PxMessageConnection, AnOwnerThatStopsTakingMessagesEndsTheConnectionInsteadOfGrowing) {
  testing_peer::LoopbackListener listener;
  PxMessageConnection connection(kPxWithStream, 0, 8, 2, 0, 0, 0);
  ASSERT_TRUE(connection.Connect("127.0.0.1", listener.Port(), 0));
  testing_peer::FramePeer peer(listener.Accept());
  std::vector<std::uint8_t> frames;
  // 60000 empty frames of 6 bytes make 360,000 bytes, enough messages to pass the receive limit.
  for (int i = 0; i < 60000; ++i)
    frames.insert(frames.end(), {0, 0, 6, 0, 58, 0x82});
  std::size_t sent = 0;
  bool lost = false;
  for (int i = 0; i < 5000 && !lost; ++i) {
    if (sent < frames.size()) {
      const int n =
          peer.Stream().SendRaw(frames.data() + sent, static_cast<int>(frames.size() - sent));
      // The socket may take only part of the data, so the next round goes on from the first unsent
      // byte.
      if (n > 0) sent += static_cast<std::size_t>(n);
    }
    lost = !connection.Poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(lost);
  EXPECT_EQ(connection.Stream()->ErrorCode(), kPxStreamOverflow);
  int taken = 0;
  // Messages queued before the connection ended can still be taken, and there are exactly as many
  // as the limit allows.
  while (connection.NextMessage())
    ++taken;
  EXPECT_EQ(taken, kPxReceiveQueueLimit);
}

}  // namespace
}  // namespace qv
