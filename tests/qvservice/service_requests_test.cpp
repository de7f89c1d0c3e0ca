// The host's request readers refuse what does not fit, before anything is
// stored or answered.
#include <gtest/gtest.h>

#include "online/service/px_body_crypto.h"
#include "qvservice/service_requests.h"

namespace qv {
namespace {

// Feeds hand-built request bodies and raw frames to the host's readers and checks which are taken
// and which refused, often by pairing the largest accepted size with the first refused one.
// Strings makes a list of texts in the given order; lambdas inside the tests append numbers, blobs
// and nested lists to reach the layout a reader expects. Meaning goes by position, so a reordered
// body tests something else. The tests share no state.
PxList Strings(std::initializer_list<std::string> texts) {
  PxList list;
  for (const auto& t : texts)
    list.AddStdString(t);
  return list;
}

TEST(ServiceRequestsTest, LoginAndAccountTextsAreBounded) {
  const std::uint8_t flag = 1;
  struct Case {
    PxList body;
    bool good;
  };
  std::vector<Case> cases;
  auto login = [&](const std::string& name, const std::string& password, bool withFlag) {
    PxList body = Strings({name, password, "0123456789abcdef0123456789abcdef"});
    if (withFlag) body.AddBinary(&flag, 1);
    return body;
  };
  cases.push_back({login("ada", "pw", true), true});
  cases.push_back({login(std::string(15, 'a'), std::string(16, 'p'), true), true});
  cases.push_back({login(std::string(16, 'a'), "pw", true), false});
  cases.push_back({login("ada", std::string(17, 'p'), true), false});
  cases.push_back({login("", "pw", true), false});
  cases.push_back({login("ada", "pw", false), false});
  // The printed index names the failing row, counted from 0: 3 is the 17-character password, 5 the
  // body without the one-byte flag.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    LoginRequest request;
    EXPECT_EQ(ReadRouterLogin(cases[i].body, request), cases[i].good) << i;
  }

  NewUserRequest user;
  EXPECT_TRUE(ReadNewUser(Strings({"key", "ada", "pw", "a", "b", "c", "d"}), user));
  EXPECT_EQ(user.password, "pw");
  EXPECT_EQ(user.fields[0], "") << "the password is not kept as a field";
  // A new account needs a password, while the modify request below may leave its second text
  // empty. The request object is reused from here on, so only the return values count.
  EXPECT_FALSE(ReadNewUser(Strings({"key", "ada", "", "a", "b", "c", "d"}), user));
  EXPECT_FALSE(
      ReadNewUser(Strings({"key", "ada", "pw", std::string(36, 'a'), "b", "c", "d"}), user));
  EXPECT_FALSE(ReadNewUser(Strings({"key", "ada", "pw", "a", "b", "c"}), user));
  AccountFields fields;
  // The first text must be empty, as the "x" case shows, and the fifth may run to 131 characters
  // but not to 132.
  EXPECT_TRUE(ReadModifyUser(Strings({"", "", "b", "c", std::string(131, 'd'), "e"}), fields));
  EXPECT_FALSE(ReadModifyUser(Strings({"x", "", "b", "c", "d", "e"}), fields));
  EXPECT_FALSE(ReadModifyUser(Strings({"", "", "b", "c", std::string(132, 'd'), "e"}), fields));
}

// The first and last names (third and fifth fields) are taken as the account
// dialog lets them through, in both the new-user and the modify request.
TEST(ServiceRequestsTest, AccountNamesAreBoundedPlainText) {
  const struct {
    const char* what;
    std::string name;
    bool good;
  } cases[] = {
      {"plain", "Ada", true},
      {"32 characters", std::string(32, 'a'), true},
      {"33 characters", std::string(33, 'a'), false},
      {"empty (accounts made without names)", "", true},
      {"blank and dash", "Mary-Ann de la Cruz", true},
      {"at sign", "a@b", false},
      {"angle bracket", "<b>", false},
      {"ampersand", "A&B", false},
      {"bar", "a|b", false},
      {"star", "a*", false},
      {"tab", "a\tb", false},
      {"not ASCII", "Jos\xc3\xa9", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each name is tried in both positions beside a plain one, so a refusal can come only from the
    // name under test: "a@b" goes in once with "King" and once with "Ada".
    for (const bool first : {true, false}) {
      const std::string firstName = first ? c.name : "Ada";
      const std::string lastName = first ? "King" : c.name;
      NewUserRequest user;
      EXPECT_EQ(
          ReadNewUser(Strings({"key", "ada", "pw", "GB", firstName, "a@example.org", lastName}),
                      user),
          c.good);
      if (c.good) {
        EXPECT_EQ(user.fields[kAccountFirstName], firstName);
        EXPECT_EQ(user.fields[kAccountLastName], lastName);
      }
      // This body has one text fewer ahead of the names: the first name sits at index 3 instead of
      // 4, the last at 5 instead of 6, and the same rule must hold for both.
      AccountFields fields;
      EXPECT_EQ(
          ReadModifyUser(Strings({"", "", "GB", firstName, "a@example.org", lastName}), fields),
          c.good);
    }
  }
}

TEST(ServiceRequestsTest, KeyRecordAndDataLengthsMustAgree) {
  // The claimed length and the real blob size are separate so that they can disagree. The blob is
  // all 7s, and since 260 of them are accepted, the three cases differ in length alone.
  auto exchange = [](int claimed, std::size_t actual) {
    PxList inner;
    inner.AddInt(1);
    inner.AddInt(claimed);
    const std::vector<std::uint8_t> record(actual, 7);
    inner.AddBinary(record.data(), record.size());
    PxList body;
    body.AddInt(1);
    body.AddList(inner);
    return body;
  };
  PxRsaPublicKey key;
  EXPECT_TRUE(ReadKeyExchangeStep1(exchange(260, 260), key));
  // Agreement is not enough: 261 claimed and 261 sent is still refused.
  EXPECT_FALSE(ReadKeyExchangeStep1(exchange(261, 261), key));
  EXPECT_FALSE(ReadKeyExchangeStep1(exchange(260, 259), key));

  auto write = [](std::size_t size, int claimed) {
    PxList body = Strings({"profile"});
    body.AddInt(0);
    body.AddStdString("ada");
    body.AddInt(0);
    body.AddStdString("PUBLIC");
    const std::vector<std::uint8_t> data(size, 1);
    body.AddBinary(data.data(), data.size());
    body.AddInt(claimed);
    return body;
  };
  DataRequest request;
  EXPECT_TRUE(ReadDataWrite(write(10, 10), request));
  EXPECT_EQ(request.bytes.size(), 10u);
  EXPECT_TRUE(ReadDataWrite(write(0, 0), request));
  EXPECT_FALSE(ReadDataWrite(write(10, 11), request));
  // Converted to an unsigned size, -1 would become a huge number, so the sign has to be dealt with
  // before any comparison with the 10 bytes sent.
  EXPECT_FALSE(ReadDataWrite(write(10, -1), request));
  EXPECT_FALSE(ReadDataWrite(write(kHostDataLimit + 1, kHostDataLimit + 1), request));
}

TEST(ServiceRequestsTest, PagesPeerPacketsAndClanLogInsAreBounded) {
  struct PageCase {
    PxList body;
    bool good;
  };
  // A page is exactly two texts. The text may have 1027 characters but not 1028, and a
  // 16-character name is refused just as in the login.
  const PageCase pages[] = {
      {Strings({"bob", std::string(1027, 'x')}), true},
      {Strings({"bob", std::string(1028, 'x')}), false},
      {Strings({std::string(16, 'b'), "hi"}), false},
      {Strings({"bob"}), false},
      {Strings({"bob", "hi", "extra"}), false},
  };
  for (const PageCase& c : pages) {
    std::string name, text;
    EXPECT_EQ(ReadPage(c.body, name, text), c.good) << c.body.Count();
  }

  // The stated length travels as four bytes, low byte first, so 3 becomes 03 00 00 00. It is set
  // apart from the real size to let the two disagree.
  auto peer = [](std::uint32_t stated, std::size_t actual) {
    PxList packet;
    const std::uint8_t word[4] = {
        static_cast<std::uint8_t>(stated), static_cast<std::uint8_t>(stated >> 8),
        static_cast<std::uint8_t>(stated >> 16), static_cast<std::uint8_t>(stated >> 24)};
    packet.AddBinary(word, 4);
    const std::vector<std::uint8_t> data(actual, 7);
    packet.AddBinary(data.data(), data.size());
    PxList body = Strings({"bob"});
    body.AddList(packet);
    return body;
  };
  const struct {
    std::uint32_t stated;
    std::size_t actual;
    bool good;
  } packets[] = {
      {0, 0, true},
      {3, 3, true},
      {kHostPeerDataLimit, kHostPeerDataLimit, true},
      {kHostPeerDataLimit + 1, kHostPeerDataLimit + 1, false},
      {4, 3, false},
      {0xFFFFFFFF, 3, false},
  };
  for (const auto& c : packets) {
    std::string name;
    std::vector<std::uint8_t> data;
    EXPECT_EQ(ReadPeerMessage(peer(c.stated, c.actual), name, data), c.good) << c.stated;
    if (c.good) {
      EXPECT_EQ(data.size(), c.actual);
    }
  }

  std::string player;
  // The player is the third text and must not be empty. Of the two before it, 32 characters pass
  // in the second and 33 fail in the first.
  EXPECT_TRUE(ReadClanLogin(Strings({"", std::string(32, 't'), "ada"}), player));
  EXPECT_EQ(player, "ada");
  EXPECT_FALSE(ReadClanLogin(Strings({std::string(33, 't'), "", "ada"}), player));
  EXPECT_FALSE(ReadClanLogin(Strings({"", "", ""}), player));
  EXPECT_FALSE(ReadClanLogin(Strings({"", "ada"}), player));
}

TEST(ServiceRequestsTest, FramesPastTheCapOrTheBufferAreRefused) {
  PxBodyCrypto crypto(1);
  PxList body = Strings({"ada"});
  PxListMessage message(&crypto, kPxLogin, 0, 8, 11, &body);
  std::vector<std::uint8_t> frame;
  ASSERT_TRUE(message.Serialize(frame));

  // Byte by byte: waiting until the frame is whole, then the message.
  HostFrameReader reader;
  std::unique_ptr<PxWireMessage> out;
  // Stops one byte short: for a 20-byte frame the loop feeds bytes 0 to 18 and the last goes in
  // afterwards. Next is asked after each byte, so a waiting answer must leave the buffered bytes
  // in place.
  for (std::size_t i = 0; i + 1 < frame.size(); ++i) {
    ASSERT_TRUE(reader.Append(&frame[i], 1));
    ASSERT_EQ(reader.Next(crypto, false, out), HostFrameReader::Result::kWaiting) << i;
  }
  ASSERT_TRUE(reader.Append(&frame.back(), 1));
  ASSERT_EQ(reader.Next(crypto, false, out), HostFrameReader::Result::kMessage);
  EXPECT_EQ(out->Id(), kPxLogin);
  EXPECT_EQ(reader.Buffered(), 0u);

  // A secure frame before the exchange, a header over the cap, a short one.
  std::vector<std::uint8_t> secure = frame;
  // The kind sits in the top two bits of byte 3; this assignment also clears the low six.
  secure[3] = static_cast<std::uint8_t>(kPxSecureKind << 6);
  // The first three bytes are the length, high byte first: 01 00 01 is 65537, and 00 00 05 is 5,
  // less than the six header bytes themselves. Both must be refused on the header alone, without
  // waiting for a body.
  const std::uint8_t over[6] = {0x01, 0x00, 0x01, 0, 58, 0};
  const std::uint8_t under[6] = {0, 0, 5, 0, 58, 0};
  for (const auto& bytes : {secure, std::vector<std::uint8_t>(over, over + 6),
                            std::vector<std::uint8_t>(under, under + 6)}) {
    HostFrameReader fresh;
    ASSERT_TRUE(fresh.Append(bytes.data(), bytes.size()));
    EXPECT_EQ(fresh.Next(crypto, false, out), HostFrameReader::Result::kBroken);
  }
  // Next is not called, so nothing drains: a buffer filled to exactly kHostInputLimit takes no
  // further byte.
  HostFrameReader full;
  const std::vector<std::uint8_t> lots(kHostInputLimit, 0);
  EXPECT_TRUE(full.Append(lots.data(), lots.size()));
  EXPECT_FALSE(full.Append(lots.data(), 1));
}

TEST(ServiceRequestsTest, RelayDatagramsAreWholeFramesLedByASession) {
  // The session leads the payload high byte first, unlike the peer length word above: 0x01020304
  // becomes 01 02 03 04. The relayed count covers only the bytes after these four, so 0 leaves a
  // bare session.
  auto frame = [](std::uint32_t session, std::size_t relayed, std::uint8_t kind = kPxRelayKind) {
    std::vector<std::uint8_t> payload = {
        static_cast<std::uint8_t>(session >> 24), static_cast<std::uint8_t>(session >> 16),
        static_cast<std::uint8_t>(session >> 8), static_cast<std::uint8_t>(session)};
    payload.resize(4 + relayed, 9);
    PxRelayMessage message(nullptr, 0x1234, 3, kPxDatagramFlag, payload.data(), payload.size());
    std::vector<std::uint8_t> bytes;
    message.Serialize(bytes);
    // The kind is replaced after serializing and the low six bits are kept, so a frame of the
    // wrong kind is otherwise well formed.
    bytes[3] = static_cast<std::uint8_t>((bytes[3] & 0x3F) | (kind << 6));
    return bytes;
  };
  struct Case {
    std::vector<std::uint8_t> bytes;
    bool good;
  };
  // Changing the size after serializing leaves the header's length as it was, one more than cut
  // holds and one less than longer holds.
  std::vector<std::uint8_t> cut = frame(77, 10);
  cut.pop_back();
  std::vector<std::uint8_t> longer = frame(77, 10);
  longer.push_back(0);
  const Case cases[] = {
      {frame(77, 1), true},
      {frame(0xFFFFFFFF, kHostRelayPayloadLimit), true},
      {frame(77, kHostRelayPayloadLimit + 1), false},  // past the limit
      {frame(77, 0), false},                           // nothing to relay
      {frame(0, 5), false},                            // no session
      {frame(77, 5, kPxListKind), false},              // not a relay frame
      {cut, false},                                    // shorter than its length
      {longer, false},                                 // longer than its length
      {{}, false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    RelayDatagram datagram;
    EXPECT_EQ(ReadRelayDatagram(cases[i].bytes.data(), cases[i].bytes.size(), datagram),
              cases[i].good)
        << i;
  }
  RelayDatagram datagram;
  const std::vector<std::uint8_t> good = frame(0x01020304, 3);
  ASSERT_TRUE(ReadRelayDatagram(good.data(), good.size(), datagram));
  EXPECT_EQ(datagram.session, 0x01020304u);
  EXPECT_EQ(datagram.target, 3);
  EXPECT_EQ(datagram.playerId, 0x1234);
  EXPECT_EQ(datagram.payload, (std::vector<std::uint8_t>{9, 9, 9}));
}

}  // namespace
}  // namespace qv
