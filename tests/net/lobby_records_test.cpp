// The lobby's session and player records: their wire bodies at their byte
// offsets, the 16-entry cut, the refusals, and the two lists.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "net/inet_socket.h"
#include "net/lobby_records.h"

namespace qv {
namespace {

std::array<std::uint8_t, kLobbyDataSize> Block(int seed) {
  std::array<std::uint8_t, kLobbyDataSize> block{};
  for (int i = 0; i < kLobbyDataSize; ++i)
    block[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(seed * 7 + i + 1);
  return block;
}

CLobbySession Hosted(int playerCount, int spectatorCount) {
  CLobbySession session;
  CopyBounded(session.name, "Friday blitz", sizeof session.name);
  CopyBounded(session.host, "10.0.0.7", sizeof session.host);
  CopyBounded(session.master, "Ann", sizeof session.master);
  CopyBounded(session.version, "1.0", sizeof session.version);
  CopyBounded(session.info, "five minutes", sizeof session.info);
  session.port = 18900;
  session.changes = 9;
  session.maxPlayers = 100;
  session.maxSpectators = 20;
  session.created = 1000;
  session.startTime = 1500;
  session.locked = true;
  for (int i = 0; i < playerCount + spectatorCount; ++i) {
    const std::string name = "P" + std::to_string(i);
    const auto block = Block(i);
    EXPECT_TRUE(session.AddPlayer(name.c_str(), "10.0.0.9", block.data(), i >= playerCount));
  }
  return session;
}

TEST(LobbyRecords, TheSessionBodyPutsEachFieldAtItsOffset) {
  const CLobbySession session = Hosted(3, 1);
  std::vector<std::uint8_t> body(kSessionBodySize + 10, 0xEE);
  EXPECT_EQ(session.WriteBody(body.data(), static_cast<int>(body.size()), 2000), 257 + 305 * 4);
  EXPECT_STREQ(reinterpret_cast<const char*>(&body[0]), "Friday blitz");
  EXPECT_STREQ(reinterpret_cast<const char*>(&body[32]), "10.0.0.7");
  EXPECT_EQ(ReadU16BE(&body[48]), 18900);
  EXPECT_EQ(ReadU32BE(&body[50]), 9u);
  EXPECT_STREQ(reinterpret_cast<const char*>(&body[54]), "Ann");
  EXPECT_EQ(ReadU32BE(&body[70]), 100u);
  EXPECT_EQ(ReadU32BE(&body[78]), 3u);
  EXPECT_EQ(ReadU32BE(&body[82]), 1u);
  EXPECT_EQ(body[86], 0);
  EXPECT_EQ(body[87], 1);
  EXPECT_EQ(ReadU32BE(&body[88]), 1000u);
  EXPECT_EQ(body[92], 1);
  EXPECT_EQ(ReadU32BE(&body[93]), 500u);
  EXPECT_STREQ(reinterpret_cast<const char*>(&body[97]), "1.0");
  EXPECT_STREQ(reinterpret_cast<const char*>(&body[113]), "five minutes");
  for (int i = 0; i < 4; ++i) {
    const std::size_t at = static_cast<std::size_t>(625 + 289 * i);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&body[at])), "P" + std::to_string(i));
    EXPECT_STREQ(reinterpret_cast<const char*>(&body[at + 16]), "10.0.0.9");
    EXPECT_EQ(std::memcmp(&body[at + 32], Block(i).data(), kLobbyDataSize), 0);
    EXPECT_EQ(body[at + 288], i == 3 ? 1 : 0);
  }
  EXPECT_EQ(body[625 + 289 * 4], 0) << "the rest is zero";
  EXPECT_EQ(body[kSessionBodySize], 0xEE) << "nothing beyond the body";

  CLobbySession back;
  EXPECT_EQ(back.ReadBody(body.data(), kSessionBodySize, 2100), 257 + 305 * 4);
  EXPECT_STREQ(back.name, "Friday blitz");
  EXPECT_EQ(back.created, 1100u);
  EXPECT_EQ(back.startTime, 1600u);
  EXPECT_EQ(back.players, 3);
  EXPECT_EQ(back.spectators, 1);
  EXPECT_TRUE(back.locked);
  EXPECT_EQ(back.FindPlayer("P3", "10.0.0.9"), 3);
}

TEST(LobbyRecords, OnlySixteenEntriesTravelAndTheSixteenthWithoutItsData) {
  const CLobbySession session = Hosted(15, 5);
  std::vector<std::uint8_t> body(kSessionBodySize);
  session.WriteBody(body.data(), kSessionBodySize, 2000);
  EXPECT_STREQ(reinterpret_cast<const char*>(&body[4960]), "P15");
  EXPECT_EQ(body[4992], 1) << "the 16th entry's flag follows its address";
  CLobbySession back;
  ASSERT_GT(back.ReadBody(body.data(), kSessionBodySize, 2000), 0);
  EXPECT_EQ(back.players + back.spectators, 16);
  EXPECT_EQ(back.spectators, 1);
  const auto& sixteenth = back.table[15];
  EXPECT_STREQ(sixteenth.name, "P15");
  EXPECT_TRUE(sixteenth.spectator);
  EXPECT_EQ(sixteenth.data, (std::array<std::uint8_t, kLobbyDataSize>{}));
  EXPECT_EQ(back.table[14].data, Block(14));
}

TEST(LobbyRecords, BodiesRefuseMissingShortAndOvercrowdedInput) {
  CLobbySession session = Hosted(1, 0);
  std::vector<std::uint8_t> body(kSessionBodySize);
  EXPECT_EQ(session.WriteBody(nullptr, kSessionBodySize, 0), kBodyNoBuffer);
  EXPECT_EQ(session.WriteBody(body.data(), kSessionBodySize - 1, 0), kBodyTooSmall);
  EXPECT_EQ(session.ReadBody(body.data(), kSessionBodySize - 1, 0), kBodyTooSmall);
  session.WriteBody(body.data(), kSessionBodySize, 0);
  for (const auto& [players, spectators] :
       std::vector<std::pair<std::uint32_t, std::uint32_t>>{{101, 0}, {60, 41}, {0xFFFFFFFF, 2}}) {
    WriteU32BE(&body[78], players);
    WriteU32BE(&body[82], spectators);
    CLobbySession back;
    EXPECT_EQ(back.ReadBody(body.data(), kSessionBodySize, 0), kBodyTooManyPlayers) << players;
  }
  CLobbyPlayer player;
  std::uint8_t small[kPlayerBodySize];
  EXPECT_EQ(player.WriteBody(small, kPlayerBodySize - 1), kBodyTooSmall);
  EXPECT_EQ(player.ReadBody(nullptr, kPlayerBodySize), kBodyNoBuffer);
}

TEST(LobbyRecords, ThePlayerBodyAndTheSessionsPlayerTable) {
  CLobbyPlayer player;
  CopyBounded(player.name, "Cleo", sizeof player.name);
  player.changes = 0x01020304;
  player.data = Block(3);
  std::vector<std::uint8_t> body(kPlayerBodySize, 0xEE);
  ASSERT_EQ(player.WriteBody(body.data(), kPlayerBodySize), kPlayerBodySize);
  EXPECT_STREQ(reinterpret_cast<const char*>(&body[0]), "Cleo");
  EXPECT_EQ(ReadU32BE(&body[16]), 0x01020304u);
  EXPECT_EQ(std::memcmp(&body[20], Block(3).data(), kLobbyDataSize), 0);
  EXPECT_EQ(std::vector<std::uint8_t>(body.begin() + 276, body.end()),
            std::vector<std::uint8_t>(10, 0));
  CLobbyPlayer back;
  ASSERT_EQ(back.ReadBody(body.data(), kPlayerBodySize), kPlayerBodySize);
  EXPECT_STREQ(back.name, "Cleo");
  EXPECT_EQ(back.data, Block(3));

  CLobbySession session = Hosted(2, 1);
  EXPECT_FALSE(session.AddPlayer("P0", "10.0.0.9", nullptr, false)) << "listed already";
  EXPECT_TRUE(session.AddPlayer("P0", "10.0.0.8", nullptr, false)) << "another host";
  EXPECT_TRUE(session.RemovePlayer("P2", "10.0.0.9"));
  EXPECT_EQ(session.spectators, 0);
  EXPECT_EQ(session.players, 3);
  EXPECT_EQ(session.FindPlayer("P0", "10.0.0.8"), 2) << "the last entry took the hole";
  EXPECT_FALSE(session.RemovePlayer("P2", "10.0.0.9"));
  const auto block = Block(5);
  EXPECT_TRUE(session.SetPlayerData("P1", "10.0.0.9", block.data()));
  EXPECT_EQ(session.table[1].data, block);
  CLobbySession full;
  for (int i = 0; i < kLobbyTablePlayers; ++i)
    ASSERT_TRUE(full.AddPlayer(std::to_string(i).c_str(), "h", nullptr, false));
  EXPECT_FALSE(full.AddPlayer("extra", "h", nullptr, false));
}

TEST(LobbyRecords, ListsRefuseDoublesAndOverflowAndCloseStaleGaps) {
  CLobbySessionList sessions;
  CLobbySession session = Hosted(0, 0);
  for (int i = 0; i < kLobbySessionCapacity; ++i) {
    CopyBounded(session.name, ("S" + std::to_string(i)).c_str(), sizeof session.name);
    ASSERT_TRUE(sessions.Add(&session));
  }
  EXPECT_FALSE(sessions.Add(&session)) << "the same name and host";
  CopyBounded(session.name, "S64", sizeof session.name);
  EXPECT_FALSE(sessions.Add(&session)) << "a 65th";
  EXPECT_FALSE(sessions.Add(nullptr));
  EXPECT_NE(sessions.Find("S3", "10.0.0.7"), nullptr);
  EXPECT_EQ(sessions.Find("S3", "10.0.0.8"), nullptr);

  CLobbyPlayerList players;
  CLobbyPlayer player;
  for (int i = 0; i < 5; ++i) {
    CopyBounded(player.name, ("L" + std::to_string(i)).c_str(), sizeof player.name);
    player.id = static_cast<std::uint16_t>(i + 1);
    ASSERT_TRUE(players.Add(&player));
  }
  players.Get(1)->alive = 0;
  players.Get(3)->alive = 0;
  players.RemoveStale();
  ASSERT_EQ(players.Count(), 3);
  EXPECT_STREQ(players.Get(0)->name, "L0");
  EXPECT_STREQ(players.Get(1)->name, "L4");
  EXPECT_STREQ(players.Get(2)->name, "L2");
  EXPECT_NE(players.FindById(5), nullptr);
  EXPECT_EQ(players.FindById(2), nullptr);
}

}  // namespace
}  // namespace qv
