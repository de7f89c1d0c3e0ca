// Frames: header checks, the three kinds both ways through their body
// transforms, the size cap, names and dumps (with private bodies hidden).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "online/service/px_body_crypto.h"
#include "online/service/px_frame.h"

namespace qv {
namespace {

// Builds a bare six-byte header: a 24-bit length, high byte first, then the kind in the top two
// bits of byte 3, then the id. Kind 3 gives 0xC0 in byte 3.
std::vector<std::uint8_t> Header(int length, int kind, int id = 0) {
  std::vector<std::uint8_t> h(6, 0);
  h[0] = static_cast<std::uint8_t>(length >> 16);
  h[1] = static_cast<std::uint8_t>(length >> 8);
  h[2] = static_cast<std::uint8_t>(length);
  h[3] = static_cast<std::uint8_t>(kind << 6);
  h[4] = static_cast<std::uint8_t>(id);
  return h;
}

TEST(PxFrame, ValidatesHeadersAgainstTheSizeBoundsWithoutReadingPastTheBytes) {
  testing::internal::CaptureStdout();
  // Five bytes cannot hold a header, so the check fails before it looks at the length field and
  // prints nothing.
  EXPECT_FALSE(IsValidFrameHeader(Header(6, 0).data(), 5));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(IsValidFrameHeader(Header(6, 0).data(), 6));
  // The cap itself is still a valid length; one more byte is not.
  EXPECT_TRUE(IsValidFrameHeader(Header(kPxMaxFrameSize, 0).data(), 6));
  testing::internal::CaptureStdout();
  EXPECT_FALSE(IsValidFrameHeader(Header(kPxMaxFrameSize + 1, 0).data(), 6));
  EXPECT_FALSE(IsValidFrameHeader(Header(5, 0).data(), 6));
  // The order of the two lines follows the two calls: first the length over the cap, then the
  // length 5, which is below the six-byte header.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "On a lSize>MAXMESSAGESIZE\nOn a lSize<PXHEADERSIZE\n");
  EXPECT_EQ(ReadFrameKind(Header(6, 3).data()), 3);
}

TEST(PxFrame, EmptyListBodiesMakeSixByteFramesAndReadBack) {
  PxBodyCrypto crypto(0);
  // A null body stands for an empty list and adds no bytes, so the frame is the header alone.
  PxListMessage empty(&crypto, 58, 0x3F, 8, 11, nullptr);
  std::vector<std::uint8_t> frame;
  ASSERT_TRUE(empty.Serialize(frame));
  // Only the datagram bit of the flags reaches the wire.
  EXPECT_EQ(frame, (std::vector<std::uint8_t>{0, 0, 6, 0x20, 58, 0x8B}));
  // The reader does not mask as the writer does: all six flag bits put in by hand come back.
  frame[3] = 0x3F;
  auto back = PxReadFrame(&crypto, frame.data(), 6);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Flags(), 0x3F);
  EXPECT_EQ(static_cast<PxListMessage&>(*back).Body().Count(), 0);
  EXPECT_EQ(static_cast<PxListMessage&>(*back).FirstCode(), 8);
  EXPECT_EQ(static_cast<PxListMessage&>(*back).SecondCode(), 11);
}

TEST(PxFrame, RelayFramesCarryTheLittleEndianPlayerAndRefuseSixBytes) {
  const std::uint8_t payload[3] = {243, 1, 2};
  PxRelayMessage relay(nullptr, 0x1234, 3, kPxDatagramFlag, payload, 3);
  std::vector<std::uint8_t> frame;
  ASSERT_TRUE(relay.Serialize(frame));
  // Length 10 is a seven-byte relay header plus three payload bytes. Byte 3 is kind 1 (0x40) with
  // the datagram bit 0x20, and player 0x1234 is sent as 0x34, 0x12.
  EXPECT_EQ(frame, (std::vector<std::uint8_t>{0, 0, 10, 0x60, 3, 0x34, 0x12, 243, 1, 2}));
  auto back = PxReadFrame(nullptr, frame.data(), 10);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(static_cast<PxRelayMessage&>(*back).PlayerId(), 0x1234);
  std::string dump;
  back->DumpTo(dump);
  // The first payload byte, 243, selects the event name but is still listed with the message
  // bytes. The sender is printed in decimal, so 0x1234 becomes 4660.
  EXPECT_EQ(dump, "SENDTOPLAYER:EVENT_NEWPLAYER:     Sender=4660  Message=243-1-2-\n");
  // Six bytes pass the general header check, but a relay frame needs a seventh for the player id.
  // Seven is therefore the smallest that reads, with an empty payload.
  auto six = Header(6, 1);
  EXPECT_EQ(PxReadFrame(nullptr, six.data(), 6), nullptr);
  std::vector<std::uint8_t> seven = {0, 0, 7, 0x40, 5, 0, 0};
  auto empty = PxReadFrame(nullptr, seven.data(), 7);
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(static_cast<PxRelayMessage&>(*empty).Payload().empty());
}

TEST(PxFrame, ListAndSecureBodiesGoThroughTheirTransformsBothWays) {
  PxBodyCrypto crypto(1);
  ASSERT_TRUE(crypto.Ready());
  PxList body;
  body.AddString("abc");
  body.AddInt(-5);
  PxList nested;
  nested.AddBinary(reinterpret_cast<const std::uint8_t*>("xyz"), 3);
  body.AddList(nested);
  // Both kinds carry the same body and must give it back unchanged. The encoded forms are
  // compared, which covers the nested list and the negative number as well.
  for (int kind : {kPxListKind, kPxSecureKind}) {
    std::unique_ptr<PxListMessage> m;
    if (kind == kPxListKind)
      m = std::make_unique<PxListMessage>(&crypto, 209, 0, 4, 2, &body);
    else
      m = std::make_unique<PxSecureListMessage>(&crypto, 209, 0, 4, 2, &body);
    std::vector<std::uint8_t> frame;
    ASSERT_TRUE(m->Serialize(frame)) << kind;
    std::vector<std::uint8_t> plain;
    EncodeBody(body, plain);
    // The body is not plain on the wire.
    EXPECT_EQ(std::search(frame.begin(), frame.end(), plain.begin(), plain.begin() + 4),
              frame.end());
    auto back = PxReadFrame(&crypto, frame.data(), static_cast<int>(frame.size()));
    ASSERT_NE(back, nullptr) << kind;
    EXPECT_EQ(back->Kind(), kind);
    std::vector<std::uint8_t> again;
    EncodeBody(static_cast<PxListMessage&>(*back).Body(), again);
    EXPECT_EQ(again, plain);
    // A frame whose length field disagrees with the bytes does not read.
    EXPECT_EQ(PxReadFrame(&crypto, frame.data(), static_cast<int>(frame.size()) - 1), nullptr);
  }
  // Another connection's session key cannot read a secure body.
  PxBodyCrypto other(1);
  PxSecureListMessage secure(&crypto, 5, 0, 0, 0, &body);
  std::vector<std::uint8_t> frame;
  ASSERT_TRUE(secure.Serialize(frame));
  auto foreign = PxReadFrame(&other, frame.data(), static_cast<int>(frame.size()));
  // A null result passes too: the wrong key may leave bytes that do not decode at all. The only
  // failure is getting the same body back.
  if (foreign) {
    std::vector<std::uint8_t> got, plain;
    EncodeBody(static_cast<PxListMessage&>(*foreign).Body(), got);
    EncodeBody(body, plain);
    EXPECT_NE(got, plain);
  }
}

TEST(PxFrame, AMessageWhoseFrameWouldPassTheCapDoesNotSerialize) {
  PxBodyCrypto crypto(0);
  PxList body;
  // The binary alone is as large as the cap, so its encoding and the frame header must push it
  // over.
  body.AddBinary(std::vector<std::uint8_t>(kPxMaxFrameSize, 1).data(), kPxMaxFrameSize);
  PxListMessage m(&crypto, 24, 0, 0, 0, &body);
  std::vector<std::uint8_t> frame;
  EXPECT_FALSE(m.Serialize(frame));
  // A refused message must leave no partial frame in the output.
  EXPECT_TRUE(frame.empty());
  // The largest allowed payload plus one, so the relay frame would be exactly one byte over the
  // cap.
  const std::vector<std::uint8_t> payload(kPxMaxFrameSize - kPxRelayHeaderSize + 1, 0);
  PxRelayMessage relay(nullptr, 0, 1, 0, payload.data(), payload.size());
  EXPECT_FALSE(relay.Serialize(frame));
}

TEST(PxFrame, NamesIdsTargetsAndEventsAndPrintsTheUnnamedAsNumbers) {
  EXPECT_EQ(PxMessageIdName(65), "UPDATEADVERTISMEMENTS");
  EXPECT_EQ(PxMessageIdName(199), "GETPERSISTANTGROUPINFO");
  EXPECT_EQ(PxMessageIdName(127), "ROUTEURLIST");
  // Ids without a name print as their decimal number, so 204 becomes "204".
  for (int id : {0, 6, 204, 213, 219, 222, 255})
    EXPECT_EQ(PxMessageIdName(id), std::to_string(id));
  EXPECT_EQ(PxSendTargetName(5), "SENDTOALLPLAYERS");
  EXPECT_EQ(PxSendTargetName(9), "9");
  EXPECT_EQ(PxRelayEventName(250), "EVENT_REGISTER");
}

TEST(PxFrame, DumpsAnswersAndLobbyMessagesAndHidesLoginBodies) {
  PxList login;
  login.AddString("alice");
  login.AddString("secret-password");
  // No crypto object is needed here, because the message is dumped and never serialized.
  PxListMessage loginMessage(nullptr, kPxLogin, 0, 8, 2, &login);
  std::string dump;
  loginMessage.DumpTo(dump);
  EXPECT_EQ(dump, "[LOGIN] [...]\n");

  PxList answer;
  const std::uint8_t id = kPxLogin;
  // The answer names the log-in in its first element. The dump must look past the harmless success
  // id and hide what follows, while still showing which request was answered.
  answer.AddBinary(&id, 1);
  PxList inner;
  inner.AddString("secret-password");
  answer.AddList(inner);
  PxListMessage success(nullptr, kPxSuccess, 0, 0, 0, &answer);
  dump.clear();
  success.DumpTo(dump);
  EXPECT_EQ(dump, "[PXSUCCESS] [ LOGIN [...]]\n");

  PxList lobby;
  lobby.AddString("bob");
  PxList outer;
  // Inside a lobby message 39 is plain data and prints as a number. The expected text also fixes
  // the brackets and spaces of the nested lists.
  outer.AddInt(39);
  PxList fail;
  fail.AddInt(12);
  PxList why;
  why.AddString("no");
  fail.AddList(why);
  outer.AddList(fail);
  lobby.AddList(outer);
  PxListMessage named(nullptr, kPxLobbyMessage, 0, 0, 0, &lobby);
  dump.clear();
  named.DumpTo(dump);
  EXPECT_EQ(dump, "[LOBBY_MSG] [\"bob\" [ 39 [ 12 [\"no\" ]] ]\n");

  // An ordinary message is the counterpart: its body is printed in full.
  PxList plain;
  plain.AddString("hi");
  PxListMessage chat(nullptr, 24, 0, 0, 0, &plain);
  dump.clear();
  chat.DumpTo(dump);
  EXPECT_EQ(dump, "[CHAT] [\"hi\" ]\n");
  EXPECT_TRUE(PxIsPrivateMessageId(kPxModifyUser));
  EXPECT_TRUE(PxIsPrivateMessageId(kPxNewUserRequest));
}

}  // namespace
}  // namespace qv
