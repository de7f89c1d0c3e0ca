#include "net/game_message_codec.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qv {
namespace {

std::vector<std::uint8_t> PayloadBytes(const SGameMessage& m) {
  return {m.payload.begin(), m.payload.begin() + m.payloadLength};
}

GameResultRecord ResultOf(int players) {
  GameResultRecord record;
  record.globals = {1, 2, 3, 0xFFFFFFFFu};
  for (int i = 0; i < players && i < kMaxResultEntries; ++i) {
    GameResultEntry entry;
    entry.SetName("player" + std::to_string(i));
    entry.values = {static_cast<std::uint32_t>(i), 10, 20, 30};
    record.Add(entry);
  }
  return record;
}

class CodecTest : public ::testing::Test {
 protected:
  void SetUp() override { codec_.SetOwnId(42); }
  CGameMessageCodec codec_;
  CStaticMessage m_;
  std::array<std::uint8_t, 256> data256_{};
  std::array<std::uint8_t, 64> data64_{};
};

TEST_F(CodecTest, EveryBuilderMakesItsOpSizeAndPath) {
  struct Case {
    const char* name;
    std::function<bool()> make;
    int op;
    int size;
    bool stream;
  };
  const std::uint8_t userData[20] = {1, 2, 3};
  GameResultRecord hundred = ResultOf(100);
  const std::vector<Case> cases = {
      {"REGISTER",
       [&] { return codec_.MakeRegister(m_, "anna", "pw", false, "1.0", "a", "b", userData, 7); },
       250, 105, true},
      {"REGISTER reply",
       [&] {
         return codec_.MakeRegisterReply(m_, 3, "anna", "session", 8, 4, true, false, "a", "b");
       },
       250, 92, true},
      {"NEWPLAYER", [&] { return codec_.MakeNewPlayer(m_, 3, "anna", true, "a", "b"); }, 243, 51,
       true},
      {"PLAYERLEFT", [&] { return codec_.MakePlayerLeft(m_, 3); }, 242, 2, true},
      {"NEWMASTER", [&] { return codec_.MakeNewMaster(m_, 3); }, 241, 2, true},
      {"SERVERTIME request", [&] { return codec_.MakeServerTimeRequest(m_, 1000, 5); }, 240, 6,
       false},
      {"SERVERTIME reply", [&] { return codec_.MakeServerTimeReply(m_, 9, 1000, 5); }, 240, 10,
       false},
      {"UDPCONNECT", [&] { return codec_.MakeUdpConnect(m_); }, 237, 0, false},
      {"SERVERPING", [&] { return codec_.MakeServerPing(m_, 1, 2); }, 221, 8, true},
      {"DISCONNECT", [&] { return codec_.MakeDisconnect(m_, 4); }, 220, 1, true},
      {"LOCKSESSION", [&] { return codec_.MakeLockSession(m_, true); }, 219, 1, true},
      {"SESSIONINFO", [&] { return codec_.MakeSessionInfo(m_, 1, 2, "text"); }, 218, 518, true},
      {"KICK", [&] { return codec_.MakeKick(m_, 3); }, 217, 2, true},
      {"PLAYERDATA to server",
       [&] { return codec_.MakePlayerData(m_, data256_.data(), data64_.data()); }, 216, 320, true},
      {"PLAYERDATA from server",
       [&] { return codec_.MakePlayerData(m_, 3, data256_.data(), data64_.data()); }, 216, 322,
       true},
      {"STARTGAME", [&] { return codec_.MakeStartGame(m_, true); }, 215, 1, true},
      {"ENABLEMASTER", [&] { return codec_.MakeEnableMaster(m_, true, false); }, 213, 2, true},
      {"UDPADDRESS", [&] { return codec_.MakeUdpAddress(m_, 3, 1, 2, 3, 4); }, 212, 14, true},
      {"UDPCHECK", [&] { return codec_.MakeUdpCheck(m_, 3, 1, true); }, 211, 7, false},
      {"UDPREPLY", [&] { return codec_.MakeUdpReply(m_, 3, 1, true); }, 210, 7, false},
      {"GAMERESULT of none", [&] { return codec_.MakeGameResult(m_, ResultOf(0)); }, 207, 18, true},
      {"GAMERESULT of 100", [&] { return codec_.MakeGameResult(m_, hundred); }, 207, 3218, true},
  };
  for (const Case& c : cases) {
    m_.Clear();
    ASSERT_TRUE(c.make()) << c.name;
    EXPECT_EQ(m_.op, c.op) << c.name;
    EXPECT_EQ(m_.payloadLength, c.size) << c.name;
    EXPECT_EQ(m_.stream, c.stream ? 1 : 0) << c.name;
    EXPECT_EQ(m_.targetKind, kTargetGameSys) << c.name;
    EXPECT_EQ(m_.targetId, 0) << c.name;
    EXPECT_EQ(m_.senderId, 42) << c.name;
  }
}

TEST_F(CodecTest, RegisterLaysOutItsFieldsAndCutsLongTexts) {
  std::uint8_t userData[20];
  for (int i = 0; i < 20; ++i)
    userData[i] = static_cast<std::uint8_t>(0xA0 + i);
  ASSERT_TRUE(codec_.MakeRegister(m_, "ABCDEFGHIJKLMNOPQRST", "secret", true, "v2", "10.0.0.2",
                                  "192.168.1.20", userData, 0x01020304));
  std::vector<std::uint8_t> bytes = PayloadBytes(m_);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data())), "ABCDEFGHIJKLMNO");
  EXPECT_EQ(bytes[15], 0);
  EXPECT_EQ(bytes[16], 1) << "spectator";
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 17)), "secret");
  EXPECT_EQ(bytes[81], 0xA0) << "user data after five texts";
  EXPECT_EQ((std::vector<std::uint8_t>(bytes.end() - 4, bytes.end())),
            (std::vector<std::uint8_t>{1, 2, 3, 4}));

  RegisterRequest request;
  ASSERT_TRUE(codec_.ParseRegister(m_, request));
  EXPECT_STREQ(request.name, "ABCDEFGHIJKLMNO");
  EXPECT_TRUE(request.spectator);
  EXPECT_STREQ(request.password, "secret");
  EXPECT_STREQ(request.version, "v2");
  EXPECT_STREQ(request.firstAddress, "10.0.0.2");
  EXPECT_STREQ(request.secondAddress, "192.168.1.20");
  EXPECT_EQ(request.userData[19], 0xA0 + 19);
  EXPECT_EQ(request.userValue, 0x01020304u);
}

TEST_F(CodecTest, ParsersReadBackWhatBuildersWrote) {
  RegisterReply reply;
  ASSERT_TRUE(codec_.MakeRegisterReply(m_, 7, "boris", "friday club", 8, 16, true, true, "x", "y"));
  ASSERT_TRUE(codec_.ParseRegisterReply(m_, reply));
  EXPECT_EQ(reply.playerId, 7);
  EXPECT_EQ(reply.maxPlayers, 8u);
  EXPECT_EQ(reply.maxSpectators, 16u);
  EXPECT_STREQ(reply.sessionName, "friday club");
  EXPECT_TRUE(reply.masterExists && reply.directMode);
  EXPECT_STREQ(reply.secondAddress, "y");

  NewPlayerNotice player;
  ASSERT_TRUE(codec_.MakeNewPlayer(m_, 9, "clara", true, "1.2.3.4", "5.6.7.8"));
  ASSERT_TRUE(codec_.ParseNewPlayer(m_, player));
  EXPECT_EQ(player.playerId, 9);
  EXPECT_STREQ(player.name, "clara");
  EXPECT_TRUE(player.spectator);
  EXPECT_STREQ(player.firstAddress, "1.2.3.4");

  ServerTimeReply time;
  ASSERT_TRUE(codec_.MakeServerTimeReply(m_, 123456, 777, 12));
  ASSERT_TRUE(codec_.ParseServerTimeReply(m_, time));
  EXPECT_EQ(time.number, 12);
  EXPECT_EQ(time.stamp, 777u);
  EXPECT_EQ(time.serverTime, 123456u);
  std::uint16_t number = 0;
  std::uint32_t stamp = 0;
  ASSERT_TRUE(codec_.MakeServerTimeRequest(m_, 0xDEADBEEF, 3));
  ASSERT_TRUE(codec_.ParseServerTimeRequest(m_, number, stamp));
  EXPECT_EQ(number, 3);
  EXPECT_EQ(stamp, 0xDEADBEEFu);

  UdpAddressNotice address;
  ASSERT_TRUE(codec_.MakeUdpAddress(m_, 4, 0xC0A80102, 17110, 0x0A000001, 18901));
  EXPECT_EQ(m_.payload[2], 0xC0) << "big-endian host values";
  ASSERT_TRUE(codec_.ParseUdpAddress(m_, address));
  EXPECT_EQ(address.externalIp, 0xC0A80102u);
  EXPECT_EQ(address.externalPort, 17110);
  EXPECT_EQ(address.internalIp, 0x0A000001u);
  EXPECT_EQ(address.internalPort, 18901);

  UdpCheckNotice check;
  ASSERT_TRUE(codec_.MakeUdpCheck(m_, 6, 99, true));
  ASSERT_TRUE(codec_.ParseUdpCheck(m_, check));
  EXPECT_EQ(check.playerId, 6);
  EXPECT_EQ(check.value, 99u);
  EXPECT_TRUE(check.external);
  EXPECT_FALSE(codec_.ParseUdpReply(m_, check)) << "another op";

  PlayerDataBlock block;
  data256_[255] = 0x55;
  data64_[0] = 0x66;
  ASSERT_TRUE(codec_.MakePlayerData(m_, 5, data256_.data(), data64_.data()));
  ASSERT_TRUE(codec_.ParsePlayerDataFromServer(m_, block));
  EXPECT_EQ(block.playerId, 5);
  EXPECT_EQ(block.data[255], 0x55);
  EXPECT_EQ(block.extra[0], 0x66);

  bool first = false, second = true;
  ASSERT_TRUE(codec_.MakeEnableMaster(m_, true, false));
  ASSERT_TRUE(codec_.ParseEnableMaster(m_, first, second));
  EXPECT_TRUE(first);
  EXPECT_FALSE(second);
  std::uint8_t reason = 0;
  ASSERT_TRUE(codec_.MakeDisconnect(m_, 8));
  ASSERT_TRUE(codec_.ParseDisconnect(m_, reason));
  EXPECT_EQ(reason, 8);
  EXPECT_TRUE(CGameMessageCodec::IsUdpConnect((codec_.MakeUdpConnect(m_), m_)));
}

TEST_F(CodecTest, SessionInfoTextIsCutTo511Characters) {
  std::string text(600, 'q');
  ASSERT_TRUE(codec_.MakeSessionInfo(m_, 2, 3, text.c_str()));
  EXPECT_EQ(m_.payloadLength, 518);
  SessionInfoNotice info;
  ASSERT_TRUE(codec_.ParseSessionInfo(m_, info));
  EXPECT_EQ(std::string(info.text), std::string(511, 'q'));
  EXPECT_EQ(info.event, 2);
  EXPECT_EQ(info.value, 3u);
}

TEST_F(CodecTest, ParsersRefuseTheWrongOpKindOrAShortPayload) {
  ASSERT_TRUE(codec_.MakeNewPlayer(m_, 9, "clara", false, "a", "b"));
  NewPlayerNotice player;
  m_.targetKind = kTargetOthers;
  EXPECT_FALSE(codec_.ParseNewPlayer(m_, player)) << "kind OTHERS";
  m_.targetKind = kTargetGameSys;
  m_.payloadLength = 50;
  EXPECT_FALSE(codec_.ParseNewPlayer(m_, player)) << "one byte short";
  std::uint16_t id = 0;
  EXPECT_FALSE(codec_.ParsePlayerLeft(m_, id)) << "another op";
  EXPECT_FALSE(CGameMessageCodec::IsSystemOp(m_, kOpPlayerLeft));

  ASSERT_TRUE(codec_.MakeServerPing(m_, 1, 2));
  m_.payloadLength = 7;
  std::uint32_t number = 0, time = 0;
  EXPECT_FALSE(codec_.ParseServerPing(m_, number, time));
  ASSERT_TRUE(codec_.MakeStartGame(m_, true));
  m_.payloadLength = 0;
  bool started = false;
  EXPECT_FALSE(codec_.ParseStartGame(m_, started));
}

TEST_F(CodecTest, GameResultCountMustMatchTheLength) {
  GameResultRecord sent = ResultOf(100);
  ASSERT_TRUE(codec_.MakeGameResult(m_, sent));
  EXPECT_EQ(m_.payloadLength, 3218);
  GameResultRecord got;
  ASSERT_TRUE(codec_.ParseGameResult(m_, got));
  EXPECT_EQ(got.count, 100);
  EXPECT_EQ(got.globals, sent.globals);
  EXPECT_EQ(got.Get(99)->Name(), "player99");
  EXPECT_EQ(got.Get(99)->values, sent.entries[99].values);
  EXPECT_EQ(got.FindByName("player42"), 42);

  GameResultRecord tooMany = ResultOf(100);
  tooMany.count = 101;
  EXPECT_FALSE(codec_.MakeGameResult(m_, tooMany));
  EXPECT_FALSE(sent.Add(GameResultEntry{})) << "the record holds 100 at most";

  struct Case {
    const char* what;
    int count;   // written into the count field
    int length;  // payload length
    bool accepted;
  };
  const Case cases[] = {
      {"exact, 2 entries", 2, 18 + 64, true},
      {"one byte long", 2, 18 + 64 + 1, false},
      {"one byte short", 2, 18 + 63, false},
      {"count says 3", 3, 18 + 64, false},
      {"101 entries", 101, 18 + 32 * 101, false},
      {"17 bytes", 0, 17, false},
      {"no entries", 0, 18, true},
  };
  for (const Case& c : cases) {
    GameResultRecord two = ResultOf(2);
    ASSERT_TRUE(codec_.MakeGameResult(m_, two));
    m_.payload[16] = static_cast<std::uint8_t>(c.count >> 8);
    m_.payload[17] = static_cast<std::uint8_t>(c.count);
    m_.payloadLength = c.length;
    GameResultRecord out;
    EXPECT_EQ(codec_.ParseGameResult(m_, out), c.accepted) << c.what;
  }
  // The result travels whatever the kind.
  ASSERT_TRUE(codec_.MakeGameResult(m_, ResultOf(1)));
  m_.targetKind = kTargetServer;
  EXPECT_TRUE(codec_.ParseGameResult(m_, got));
}

TEST_F(CodecTest, ServerTextLengthByteIsCappedAndMustMatch) {
  struct Case {
    int lengthByte;
    int payloadLength;
    bool accepted;
    std::size_t textLength;
  };
  const Case cases[] = {
      {5, 7, true, 5},      {5, 8, false, 0}, {255, 252, true, 250},
      {255, 257, false, 0}, {0, 2, false, 0},  // not longer than 2 bytes
      {1, 3, true, 1},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> payload(static_cast<std::size_t>(c.payloadLength), 'z');
    payload[0] = static_cast<std::uint8_t>(c.lengthByte);
    payload.back() = 0;
    ASSERT_TRUE(m_.Init(0, kOpServerText, kTargetOne, 0, payload.data(), c.payloadLength, true));
    char text[kServerTextMax + 1] = {};
    EXPECT_EQ(codec_.ParseServerText(m_, text), c.accepted)
        << c.lengthByte << "/" << c.payloadLength;
    if (c.accepted) {
      EXPECT_EQ(std::string(text).size(), c.textLength);
    }
  }
  bool flag = false;
  const std::uint8_t one = 1;
  ASSERT_TRUE(m_.Init(0, kOpServerFlag, kTargetGameSys, 0, &one, 1, true));
  EXPECT_TRUE(codec_.ParseServerFlag(m_, flag));
  EXPECT_TRUE(flag);
}

}  // namespace
}  // namespace qv
