// Datagram and stream channels of the mux layer between two layers on
// loopback and against a raw peer that writes its own segments; the layers'
// polls run here, on a hand-turned clock.
#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <string>
#include <thread>

#include "mux_test_peers.h"

namespace qv {
namespace {

using test::ChannelOn;
using test::LoopbackLayers;
using test::RawMuxPeer;

std::vector<std::uint8_t> Message(int index, int length) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
  for (int i = 0; i < length; ++i)
    bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(index * 31 + i);
  return bytes;
}

CTCPOverUDPMuxLayerSocket* OpenStream(UdpMuxLayer& layer, std::uint16_t channel = 0) {
  CInetMuxAddr address = ChannelOn(layer, channel);
  const int handle = layer.OpenChannel(kStreamSocket, channel != 0 ? &address : nullptr, false);
  CTCPOverUDPMuxLayerSocket* stream = layer.FindStream(handle);
  if (stream != nullptr) stream->SetBlocking(false);
  return stream;
}

// A connected pair: a client on layer a, the accepted child on layer b.
struct StreamPair {
  CTCPOverUDPMuxLayerSocket* client = nullptr;
  CTCPOverUDPMuxLayerSocket* listener = nullptr;
  CTCPOverUDPMuxLayerSocket* server = nullptr;
};

StreamPair Connect(LoopbackLayers& net) {
  StreamPair pair;
  pair.listener = OpenStream(net.b, 18900);
  pair.listener->Listen(8);
  pair.client = OpenStream(net.a);
  CInetMuxAddr target(&net.a, test::LoopbackIp(), net.b.LocalPort(), 18900);
  pair.client->Connect(&target);
  net.PumpUntil(
      [&] { return pair.listener->ReadyCount() > 0 && pair.client->State() == kMuxEstablished; });
  const int handle = pair.listener->Accept();
  pair.server = net.b.FindStream(handle);
  if (pair.server != nullptr) pair.server->SetBlocking(false);
  return pair;
}

std::vector<std::vector<std::uint8_t>> ReceiveAll(CTCPOverUDPMuxLayerSocket* stream) {
  std::vector<std::vector<std::uint8_t>> got;
  std::vector<std::uint8_t> buffer(kMuxMaxPayload);
  for (;;) {
    const int length = stream->Receive(buffer.data(), kMuxMaxPayload);
    if (length <= 0) break;
    got.emplace_back(buffer.begin(), buffer.begin() + length);
  }
  return got;
}

TEST(MuxDatagramChannel, CarriesDatagramsWithTheSendersChannelAndRefusesBadLengths) {
  LoopbackLayers net;
  CInetMuxAddr at = ChannelOn(net.b, 18901);
  COverUDPMuxLayerSocket* receiver =
      net.b.FindChannel(net.b.OpenChannel(kDatagramSocket, &at, false));
  COverUDPMuxLayerSocket* sender =
      net.a.FindChannel(net.a.OpenChannel(kDatagramSocket, nullptr, false));
  ASSERT_NE(receiver, nullptr);
  ASSERT_NE(sender, nullptr);
  receiver->SetBlocking(false);
  const CInetMuxAddr target(&net.a, test::LoopbackIp(), net.b.LocalPort(), 18901);
  const auto big = Message(1, kMuxMaxPayload);
  EXPECT_EQ(sender->SendTo(big.data(), kMuxMaxPayload, target), kMuxMaxPayload);
  for (int length : {0, kMuxMaxPayload + 1}) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max(length, 1)));
    EXPECT_EQ(sender->SendTo(bytes.data(), length, target), -1);
    EXPECT_EQ(sender->LastError(), EMSGSIZE);
  }
  EXPECT_EQ(sender->Send(big.data(), 10), -1);
  EXPECT_EQ(sender->LastError(), EDESTADDRREQ);

  net.PumpUntil([&] { return receiver->IsReadable(); });
  std::vector<std::uint8_t> buffer(kMuxMaxPayload);
  EXPECT_EQ(receiver->ReceiveFrom(buffer.data(), 100, nullptr), -1);
  EXPECT_EQ(receiver->LastError(), EMSGSIZE);
  CInetMuxAddr from(&net.b);
  ASSERT_EQ(receiver->ReceiveFrom(buffer.data(), kMuxMaxPayload, &from), kMuxMaxPayload);
  EXPECT_EQ(buffer, big);
  EXPECT_EQ(from.Channel(), sender->OwnAddress().Channel());
  EXPECT_EQ(from.GetRealPort(), net.a.LocalPort());
  EXPECT_EQ(receiver->ReceiveFrom(buffer.data(), kMuxMaxPayload, &from), -1);
  EXPECT_EQ(receiver->LastError(), EWOULDBLOCK);
}

TEST(MuxDatagramChannel, ChannelNumbersAndHandlesFollowTheirOwners) {
  LoopbackLayers net;
  CInetMuxAddr at = ChannelOn(net.a, 18800);
  const int first = net.a.OpenChannel(kDatagramSocket, &at, false);
  ASSERT_GE(first, 0);
  EXPECT_EQ(net.a.OpenChannel(kDatagramSocket, &at, false), -1);
  const int second = net.a.OpenChannel(kDatagramSocket, &at, true);
  ASSERT_GE(second, 0);
  EXPECT_EQ(net.a.FindChannel(second)->OwnAddress().Channel(), 18801);
  EXPECT_EQ(net.a.OpenChannel(3, nullptr, false), -1);

  EXPECT_EQ(net.a.ChannelCount(), 2);
  EXPECT_EQ(net.a.CloseChannel(first), 0);
  EXPECT_EQ(net.a.FindChannel(first), nullptr);
  net.a.Poll();
  EXPECT_EQ(net.a.ChannelCount(), 1);
  // The number is free again.
  EXPECT_GE(net.a.OpenChannel(kDatagramSocket, &at, false), 0);
  EXPECT_EQ(net.a.CloseChannel(12345), -1);
}

TEST(MuxStreamChannel, ConnectsAndCarriesMessagesBothWaysInOrderWithTheirBoundaries) {
  LoopbackLayers net;
  StreamPair pair = Connect(net);
  ASSERT_NE(pair.server, nullptr);
  EXPECT_EQ(pair.client->State(), kMuxEstablished);
  EXPECT_EQ(pair.listener->PendingCount(), 0);

  const int lengths[] = {1, 2, 100, 8192, 5000, 1, 8191, 300};
  std::vector<std::vector<std::uint8_t>> sentUp;
  std::vector<std::vector<std::uint8_t>> sentDown;
  for (int i = 0; i < 40; ++i) {
    const int length = lengths[i % 8];
    sentUp.push_back(Message(i, length));
    sentDown.push_back(Message(i + 100, length));
  }
  std::vector<std::vector<std::uint8_t>> gotUp;
  std::vector<std::vector<std::uint8_t>> gotDown;
  std::size_t up = 0;
  std::size_t down = 0;
  net.PumpUntil([&] {
    while (up < sentUp.size() && pair.client->IsWritable()) {
      EXPECT_EQ(pair.client->Send(sentUp[up].data(), static_cast<int>(sentUp[up].size())),
                static_cast<int>(sentUp[up].size()));
      ++up;
    }
    while (down < sentDown.size() && pair.server->IsWritable()) {
      pair.server->Send(sentDown[down].data(), static_cast<int>(sentDown[down].size()));
      ++down;
    }
    for (auto& m : ReceiveAll(pair.server))
      gotUp.push_back(m);
    for (auto& m : ReceiveAll(pair.client))
      gotDown.push_back(m);
    return gotUp.size() >= sentUp.size() && gotDown.size() >= sentDown.size();
  });
  ASSERT_EQ(gotUp.size(), sentUp.size());
  for (std::size_t i = 0; i < gotUp.size(); ++i)
    ASSERT_EQ(gotUp[i].size(), sentUp[i].size()) << i;
  EXPECT_EQ(gotUp, sentUp);
  EXPECT_EQ(gotDown, sentDown);

  const auto tooBig = Message(0, kMuxMaxPayload + 1);
  EXPECT_EQ(pair.client->Send(tooBig.data(), kMuxMaxPayload + 1), -1);
  EXPECT_EQ(pair.client->LastError(), EMSGSIZE);
  pair.client->Send(tooBig.data(), 50);
  net.PumpUntil([&] { return pair.server->IsReadable(); });
  std::uint8_t small[10];
  EXPECT_EQ(pair.server->Receive(small, 10), -1);
  EXPECT_EQ(pair.server->LastError(), EMSGSIZE);
  EXPECT_EQ(ReceiveAll(pair.server).size(), 1u);
}

TEST(MuxStreamChannel, AConnectNobodyAnswersEndsAfterThirtySecondsOfSilence) {
  LoopbackLayers net;
  CTCPOverUDPMuxLayerSocket* client = OpenStream(net.a);
  CInetMuxAddr nowhere(&net.a, test::LoopbackIp(), net.b.LocalPort(), 4444);
  EXPECT_EQ(client->Connect(&nowhere), -1);
  EXPECT_EQ(client->LastError(), EWOULDBLOCK);
  net.Pump(299, 100);  // 29.9 s
  EXPECT_EQ(client->State(), kMuxConnecting);
  EXPECT_FALSE(client->HasError());
  net.Pump(2, 100);
  EXPECT_EQ(client->State(), kMuxClosed);
  EXPECT_TRUE(client->HasError());
  EXPECT_EQ(client->Connect(&nowhere), -1);
  EXPECT_EQ(client->LastError(), EINVAL);
}

TEST(MuxStreamChannel, AnIdleConnectionOutlivesTheInactivityTimeOutWhileBothSidesPoll) {
  LoopbackLayers net;
  StreamPair pair = Connect(net);
  ASSERT_NE(pair.server, nullptr);
  net.Pump(160, 250);  // 40 s
  EXPECT_EQ(pair.client->State(), kMuxEstablished);
  EXPECT_EQ(pair.server->State(), kMuxEstablished);
}

TEST(MuxStreamChannel, APeerThatFallsSilentIsDroppedAfterTheTimeOutAndReadsAsAnError) {
  LoopbackLayers net;
  StreamPair pair = Connect(net);
  ASSERT_NE(pair.server, nullptr);
  EXPECT_TRUE(pair.server->SetTimeout(5000));
  EXPECT_FALSE(pair.server->SetTimeout(1999));
  net.a.Close();
  for (int i = 0; i < 49; ++i) {
    net.b.Poll();
    net.clock.AdvanceMs(100);
  }
  EXPECT_EQ(pair.server->State(), kMuxEstablished);
  for (int i = 0; i < 3; ++i) {
    net.b.Poll();
    net.clock.AdvanceMs(100);
  }
  EXPECT_EQ(pair.server->State(), kMuxClosed);
  EXPECT_TRUE(pair.server->IsReadable());
  std::uint8_t buffer[16];
  EXPECT_EQ(pair.server->Receive(buffer, 16), 0);
}

TEST(MuxStreamChannel, ClosingWithLingerDeliversEverythingQueuedThenEndsTheStream) {
  LoopbackLayers net;
  StreamPair pair = Connect(net);
  ASSERT_NE(pair.server, nullptr);
  std::vector<std::vector<std::uint8_t>> sent;
  for (int i = 0; i < 7; ++i) {
    sent.push_back(Message(i, 8000));
    ASSERT_EQ(pair.client->Send(sent.back().data(), 8000), 8000);
  }
  EXPECT_EQ(pair.client->Close(), 0);
  EXPECT_EQ(pair.client->State(), kMuxClosing);
  EXPECT_EQ(pair.client->Close(), -1);
  EXPECT_EQ(pair.client->LastError(), ENOTSOCK);
  net.PumpUntil([&] { return pair.server->State() == kMuxClosed; });
  EXPECT_EQ(pair.client->State(), kMuxClosed);
  EXPECT_FALSE(pair.client->HasError());
  // What came before the close is still read, then the end of the stream.
  EXPECT_TRUE(pair.server->IsReadable());
  EXPECT_EQ(ReceiveAll(pair.server), sent);
  std::uint8_t buffer[16];
  EXPECT_EQ(pair.server->Receive(buffer, 16), 0);
}

TEST(MuxStreamChannel, LingerEndsAtItsDeadlineWhenThePeerNoLongerAcknowledges) {
  LoopbackLayers net;
  StreamPair pair = Connect(net);
  ASSERT_NE(pair.server, nullptr);
  net.b.Close();
  const auto message = Message(1, 100);
  pair.client->Send(message.data(), 100);
  pair.client->Close();
  for (int i = 0; i < 14; ++i) {
    net.a.Poll();
    net.clock.AdvanceMs(100);
  }
  EXPECT_EQ(pair.client->State(), kMuxClosing);
  for (int i = 0; i < 3; ++i) {
    net.a.Poll();
    net.clock.AdvanceMs(100);
  }
  EXPECT_EQ(pair.client->State(), kMuxClosed);
}

TEST(MuxStreamChannel, AMessageTheReceiveBufferCannotTakeWaitsUnacknowledgedUntilThereIsRoom) {
  LoopbackLayers net;
  StreamPair pair = Connect(net);
  ASSERT_NE(pair.server, nullptr);
  ASSERT_EQ(pair.server->SetReceiveBufferSize(12000), 12000);
  std::vector<std::vector<std::uint8_t>> sent;
  for (int i = 0; i < 5; ++i) {
    sent.push_back(Message(i, 8000));
    ASSERT_EQ(pair.client->Send(sent.back().data(), 8000), 8000);
  }
  // Long enough for many retransmissions of what the receiver holds back.
  net.Pump(300, 20);
  EXPECT_EQ(pair.client->State(), kMuxEstablished);
  std::vector<std::vector<std::uint8_t>> got;
  net.PumpUntil([&] {
    for (auto& m : ReceiveAll(pair.server))
      got.push_back(m);
    return got.size() == sent.size();
  });
  EXPECT_EQ(got, sent);
}

bool HandleReadable(const UdpMuxLayer& layer) {
  pollfd entry{layer.ArrivalHandle(), POLLIN, 0};
  return ::poll(&entry, 1, 0) == 1;
}

// The arrival handle counts each message a channel's receive buffer takes,
// held-back ones once they go in, so a reader waiting on it misses none.
TEST(MuxArrivals, TheHandleTurnsReadableForEachMessageTakenInAndClearsWhenCounted) {
  LoopbackLayers net;
  StreamPair pair = Connect(net);
  ASSERT_NE(pair.server, nullptr);
  ASSERT_GE(net.b.ArrivalHandle(), 0);
  net.b.TakeArrivals();
  EXPECT_FALSE(HandleReadable(net.b));
  EXPECT_EQ(net.b.TakeArrivals(), 0u);

  ASSERT_EQ(pair.server->SetReceiveBufferSize(12000), 12000);
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(pair.client->Send(Message(i, 8000).data(), 8000), 8000);
  net.PumpUntil([&] { return pair.server->IsReadable(); });
  net.Pump(20);
  // One message fits; the others wait for room and are not counted yet.
  EXPECT_TRUE(HandleReadable(net.b));
  EXPECT_EQ(net.b.TakeArrivals(), 1u);
  EXPECT_FALSE(HandleReadable(net.b));
  std::size_t got = 0;
  net.PumpUntil([&] {
    got += ReceiveAll(pair.server).size();
    return got == 3;
  });
  EXPECT_EQ(net.b.TakeArrivals(), 2u);
  EXPECT_EQ(net.a.TakeArrivals(), 0u);

  CInetMuxAddr at = ChannelOn(net.a, 18902);
  COverUDPMuxLayerSocket* receiver =
      net.a.FindChannel(net.a.OpenChannel(kDatagramSocket, &at, false));
  ASSERT_NE(receiver, nullptr);
  const CInetMuxAddr target(&net.b, test::LoopbackIp(), net.a.LocalPort(), 18902);
  COverUDPMuxLayerSocket* sender =
      net.b.FindChannel(net.b.OpenChannel(kDatagramSocket, nullptr, false));
  ASSERT_NE(sender, nullptr);
  ASSERT_EQ(sender->SendTo("move", 4, target), 4);
  net.PumpUntil([&] { return receiver->IsReadable(); });
  EXPECT_TRUE(HandleReadable(net.a));
  EXPECT_EQ(net.a.TakeArrivals(), 1u);
}

TEST(MuxStreamChannel, AcceptWaitsForAnEstablishedChildWithoutSpinning) {
  LoopbackLayers net;
  CTCPOverUDPMuxLayerSocket* listener = OpenStream(net.b, 18900);
  EXPECT_EQ(listener->Accept(), -1);
  EXPECT_EQ(listener->LastError(), EINVAL);
  listener->Listen(4);
  EXPECT_EQ(listener->Accept(), -1);
  EXPECT_EQ(listener->LastError(), EWOULDBLOCK);
  EXPECT_EQ(listener->Listen(4), -1);
  EXPECT_EQ(listener->LastError(), EISCONN);

  // A raw peer's open request makes a child that is not yet established.
  RawMuxPeer peer(77);
  peer.SendSegment(net.b, 18900, kMuxOpen, 500, 0);
  net.PumpUntil([&] { return listener->PendingCount() == 1; });
  EXPECT_EQ(listener->Accept(), -1);
  EXPECT_EQ(listener->LastError(), EWOULDBLOCK);

  listener->SetBlocking(true);
  std::atomic<int> accepted{-2};
  std::thread waiter([&] { accepted = listener->Accept(); });
  net.Pump(20);
  EXPECT_EQ(accepted.load(), -2);
  const auto replies = peer.Drain();
  ASSERT_FALSE(replies.empty());
  EXPECT_EQ(replies[0].flags, kMuxOpenReply);
  EXPECT_EQ(replies[0].acknowledgement, 500u);
  peer.SendSegment(net.b, replies[0].source, kMuxAck, 0, replies[0].sequence);
  net.PumpUntil([&] { return accepted.load() != -2; });
  waiter.join();
  EXPECT_GT(accepted.load(), 0);
}

TEST(MuxStreamChannel, AListenerOpensTowardsAPeerThatConnectsToItAtTheSameTime) {
  LoopbackLayers net;
  CTCPOverUDPMuxLayerSocket* listener = OpenStream(net.b, 18900);
  listener->Listen(4);
  CTCPOverUDPMuxLayerSocket* client = OpenStream(net.a, 18920);
  const CInetMuxAddr clientAddress(&net.b, test::LoopbackIp(), net.a.LocalPort(), 18920);
  ASSERT_EQ(listener->AttachStream(clientAddress), 0);
  EXPECT_EQ(listener->PendingCount(), 1);
  CInetMuxAddr target(&net.a, test::LoopbackIp(), net.b.LocalPort(), 18900);
  client->Connect(&target);
  ASSERT_TRUE(net.PumpUntil(
      [&] { return listener->ReadyCount() == 1 && client->State() == kMuxEstablished; }));
  CTCPOverUDPMuxLayerSocket* child = net.b.FindStream(listener->Accept());
  ASSERT_NE(child, nullptr);
  child->SetBlocking(false);
  // One child only: the client's request went to the one the listener made.
  EXPECT_EQ(net.b.ChannelCount(), 2);
  EXPECT_EQ(client->PeerAddress().Channel(), child->OwnAddress().Channel());
  const auto hello = Message(3, 40);
  ASSERT_EQ(client->Send(hello.data(), 40), 40);
  ASSERT_EQ(child->Send(hello.data(), 40), 40);
  std::vector<std::vector<std::uint8_t>> atChild;
  std::vector<std::vector<std::uint8_t>> atClient;
  net.PumpUntil([&] {
    for (auto& m : ReceiveAll(child))
      atChild.push_back(m);
    for (auto& m : ReceiveAll(client))
      atClient.push_back(m);
    return !atChild.empty() && !atClient.empty();
  });
  EXPECT_EQ(atChild, std::vector<std::vector<std::uint8_t>>({hello}));
  EXPECT_EQ(atClient, std::vector<std::vector<std::uint8_t>>({hello}));
}

TEST(MuxNetSocket, AConnectedDatagramSocketTakesOnlyItsPeersDatagrams) {
  LoopbackLayers net;
  NetSocket receiver(&net.b);
  CInetMuxAddr at = ChannelOn(net.b, 18901);
  ASSERT_TRUE(receiver.Open(kDatagramSocket, &at, false));
  ASSERT_TRUE(receiver.SetOption(kOptionBlocking, 0));
  NetSocket friendly(&net.a);
  NetSocket stranger(&net.a);
  ASSERT_TRUE(friendly.Open(kDatagramSocket, nullptr, false));
  ASSERT_TRUE(stranger.Open(kDatagramSocket, nullptr, false));
  const CInetMuxAddr target(&net.a, test::LoopbackIp(), net.b.LocalPort(), 18901);
  ASSERT_TRUE(friendly.Connect(target));
  EXPECT_TRUE(friendly.IsConnected());
  CInetMuxAddr friendlyAddress(&net.b);
  friendly.GetLocalAddress(friendlyAddress);
  const CInetMuxAddr back(&net.b, test::LoopbackIp(), net.a.LocalPort(), friendlyAddress.Channel());
  ASSERT_TRUE(receiver.Connect(back));

  EXPECT_EQ(stranger.SendTo("no", 2, target), 2);
  net.Pump(5);
  EXPECT_EQ(friendly.Send("yes", 3), 3);
  net.PumpUntil([&] { return receiver.IsReadable(); });
  char buffer[16];
  EXPECT_EQ(receiver.Receive(buffer, sizeof buffer), -1);
  EXPECT_EQ(receiver.LastError(), EDESTADDRREQ);
  net.PumpUntil([&] { return receiver.IsReadable(); });
  ASSERT_EQ(receiver.Receive(buffer, sizeof buffer), 3);
  EXPECT_EQ(std::string(buffer, 3), "yes");
  EXPECT_FALSE(receiver.SetOption(kOptionDelay, 1));
  EXPECT_FALSE(receiver.SetOption(kOptionLinger, 100));
  receiver.Close();
  EXPECT_FALSE(receiver.IsOpen());
}

// A raw peer connected to an accepted child of a listener on layer b.
struct RawStream {
  LoopbackLayers net;
  RawMuxPeer peer{77};
  CTCPOverUDPMuxLayerSocket* listener = nullptr;
  CTCPOverUDPMuxLayerSocket* child = nullptr;
  std::uint16_t childChannel = 0;
  static constexpr std::uint32_t kFirst = 500;  // the peer's open sequence, L of the child

  RawStream() {
    listener = OpenStream(net.b, 18900);
    listener->Listen(4);
    peer.SendSegment(net.b, 18900, kMuxOpen, kFirst, 0);
    net.b.Poll();
    for (const MuxHeader& h : peer.Drain())
      if (h.flags == kMuxOpenReply) childChannel = h.source;
    peer.SendSegment(net.b, childChannel, kMuxAck, 0, 100);
    net.b.Poll();
    child = net.b.FindStream(listener->Accept());
    if (child != nullptr) child->SetBlocking(false);
  }
  void Data(std::uint32_t sequence, int index, bool spoilSum = false) {
    peer.SendSegment(net.b, childChannel, kMuxAck, sequence, 0,
                     std::vector<std::uint8_t>(10, static_cast<std::uint8_t>(index)), spoilSum);
  }
  std::vector<int> Received() {
    net.b.Poll();
    std::vector<int> indexes;
    for (const auto& m : ReceiveAll(child))
      indexes.push_back(m[0]);
    return indexes;
  }
};

TEST(MuxStreamSegments, ARepeatedOpenRequestGoesToTheExistingChild) {
  LoopbackLayers net;
  CTCPOverUDPMuxLayerSocket* listener = OpenStream(net.b, 18900);
  listener->Listen(4);
  RawMuxPeer peer(77);
  peer.SendSegment(net.b, 18900, kMuxOpen, 500, 0);
  net.b.Poll();
  peer.SendSegment(net.b, 18900, kMuxOpen, 500, 0);
  net.b.Poll();
  EXPECT_EQ(listener->PendingCount(), 1);
  int replies = 0;
  for (const MuxHeader& h : peer.Drain())
    if (h.flags == kMuxOpenReply) ++replies;
  EXPECT_EQ(replies, 2);
}

TEST(MuxStreamSegments, ClosingAListenerClosesTheChildrenNobodyAccepted) {
  LoopbackLayers net;
  CInetMuxAddr at = ChannelOn(net.b, 18900);
  const int handle = net.b.OpenChannel(kStreamSocket, &at, false);
  net.b.FindStream(handle)->Listen(4);
  RawMuxPeer peer(77);
  peer.SendSegment(net.b, 18900, kMuxOpen, 500, 0);
  net.b.Poll();
  ASSERT_EQ(net.b.ChannelCount(), 2);
  peer.Drain();
  EXPECT_EQ(net.b.CloseChannel(handle), 0);
  net.b.Poll();
  net.b.Poll();
  EXPECT_EQ(net.b.ChannelCount(), 0);
  int closes = 0;
  for (const MuxHeader& h : peer.Drain())
    if (h.flags == kMuxClose) ++closes;
  EXPECT_EQ(closes, 3);
}

TEST(MuxStreamSegments, GappedSegmentsAreHeldAndDeliveredInOrderOnce) {
  RawStream s;
  ASSERT_NE(s.child, nullptr);
  s.Data(RawStream::kFirst + 3, 3);
  EXPECT_TRUE(s.Received().empty());
  s.Data(RawStream::kFirst + 1, 1);
  EXPECT_EQ(s.Received(), std::vector<int>({1}));
  s.Data(RawStream::kFirst + 3, 3);  // a duplicate of a held one
  s.Data(RawStream::kFirst + 2, 2);
  EXPECT_EQ(s.Received(), std::vector<int>({2, 3}));
  s.Data(RawStream::kFirst + 2, 2);  // old
  EXPECT_TRUE(s.Received().empty());
  EXPECT_EQ(s.child->State(), kMuxEstablished);
}

TEST(MuxStreamSegments, TheWindowHoldsFifteenAheadAndDropsWhatLiesBeyond) {
  RawStream s;
  ASSERT_NE(s.child, nullptr);
  s.Data(RawStream::kFirst + 16, 16);
  s.Data(RawStream::kFirst + 15, 15);
  EXPECT_TRUE(s.Received().empty());
  for (int i = 1; i < 15; ++i)
    s.Data(RawStream::kFirst + static_cast<std::uint32_t>(i), i);
  std::vector<int> expected;
  for (int i = 1; i <= 15; ++i)
    expected.push_back(i);
  EXPECT_EQ(s.Received(), expected);
  s.Data(RawStream::kFirst + 16, 16);
  EXPECT_EQ(s.Received(), std::vector<int>({16}));
}

TEST(MuxStreamSegments, BadSumsAndForeignBytesAreIgnoredAndTheChannelLivesOn) {
  RawStream s;
  ASSERT_NE(s.child, nullptr);
  s.Data(RawStream::kFirst + 1, 1, true);
  EXPECT_TRUE(s.Received().empty());
  CInetAddr target;
  target.SetAddress(test::LoopbackIp(), s.net.b.LocalPort());
  const char junk[] = "not a mux datagram at all";
  s.peer.socket.SendTo(junk, sizeof junk, target);
  s.peer.socket.SendTo(junk, 5, target);
  s.Data(RawStream::kFirst + 1, 1);
  EXPECT_EQ(s.Received(), std::vector<int>({1}));
  EXPECT_EQ(s.child->State(), kMuxEstablished);
}

TEST(MuxStreamSegments, ADuplicateForcesAnAcknowledgementAtOnce) {
  RawStream s;
  ASSERT_NE(s.child, nullptr);
  s.Data(RawStream::kFirst + 1, 1);
  s.Received();
  s.peer.Drain();
  s.Data(RawStream::kFirst + 1, 1);
  s.net.b.Poll();
  bool acknowledged = false;
  for (const MuxHeader& h : s.peer.Drain())
    if (h.flags == kMuxAck && h.length == 0 && h.acknowledgement == RawStream::kFirst + 1)
      acknowledged = true;
  EXPECT_TRUE(acknowledged);
}

TEST(MuxStreamSegments, AMessageHeldForWantOfRoomIsNotAcknowledged) {
  RawStream s;
  ASSERT_NE(s.child, nullptr);
  ASSERT_EQ(s.child->SetReceiveBufferSize(9000), 9000);
  s.peer.SendSegment(s.net.b, s.childChannel, kMuxAck, RawStream::kFirst + 1, 0, Message(1, 8000));
  s.peer.SendSegment(s.net.b, s.childChannel, kMuxAck, RawStream::kFirst + 2, 0, Message(2, 8000));
  s.net.b.Poll();
  s.net.clock.AdvanceMs(1500);
  s.net.b.Poll();
  std::uint32_t highest = 0;
  for (const MuxHeader& h : s.peer.Drain())
    if (h.flags == kMuxAck) highest = std::max(highest, h.acknowledgement);
  EXPECT_EQ(highest, RawStream::kFirst + 1);
  std::vector<std::uint8_t> buffer(kMuxMaxPayload);
  EXPECT_EQ(s.child->Receive(buffer.data(), kMuxMaxPayload), 8000);
  s.net.b.Poll();
  EXPECT_EQ(s.child->Receive(buffer.data(), kMuxMaxPayload), 8000);
  EXPECT_EQ(buffer[0], Message(2, 1)[0]);
  highest = 0;
  for (const MuxHeader& h : s.peer.Drain())
    if (h.flags == kMuxAck) highest = std::max(highest, h.acknowledgement);
  EXPECT_EQ(highest, RawStream::kFirst + 2);
}

TEST(MuxStreamSegments, ACloseSegmentEndsTheStreamOnlyFromThePeer) {
  RawStream s;
  ASSERT_NE(s.child, nullptr);
  RawMuxPeer stranger(77);
  stranger.SendSegment(s.net.b, s.childChannel, kMuxClose, 0, 0);
  stranger.SendSegment(s.net.b, 18900, kMuxClose, 0, 0);
  s.peer.SendSegment(s.net.b, 18900, kMuxClose, 0, 0);
  s.net.b.Poll();
  EXPECT_EQ(s.child->State(), kMuxEstablished);
  EXPECT_EQ(s.listener->State(), kMuxListening);
  s.peer.SendSegment(s.net.b, s.childChannel, kMuxClose, 0, 0);
  s.net.b.Poll();
  EXPECT_TRUE(s.child->IsReadable());
  std::uint8_t buffer[16];
  EXPECT_EQ(s.child->Receive(buffer, 16), 0);
  EXPECT_FALSE(s.child->HasError());
}

}  // namespace
}  // namespace qv
