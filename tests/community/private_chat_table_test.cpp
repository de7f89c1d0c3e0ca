#include "community/private_chat_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace qv {
namespace {

// A connection that knows a set of ids; players are found by name only.
struct FakeConnection {
  std::set<std::uint16_t> connected;
  std::string foundName;
  std::uint16_t foundId = kNoChatPeer;

  PrivateChatTable::IsConnected Connected() {
    return [this](std::uint16_t id) { return connected.count(id) != 0; };
  }
  PrivateChatTable::FindPlayer Find() {
    return [this](const std::string& name, const std::string&) {
      return name == foundName ? foundId : kNoChatPeer;
    };
  }
};

TEST(PrivateChatTable, ReturningPeerGetsHisSlotBackByName) {
  // Service mode: only the name counts, ignoring case. On a LAN the address
  // must match exactly too.
  struct Case {
    bool lan;
    const char* name;
    const char* address;
    bool sameSlot;
  };
  const Case cases[] = {
      {false, "alice", "10.0.0.9", true},   {false, "ALICE", "", true},
      {false, "alicia", "10.0.0.2", false}, {true, "Alice", "10.0.0.2", true},
      {true, "alice", "10.0.0.2", true},    {true, "Alice", "10.0.0.9", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.address + (c.lan ? " lan" : " service"));
    FakeConnection net;
    PrivateChatTable table(c.lan);
    net.connected = {7};
    const auto first = table.Bind(7, "Alice", "10.0.0.2", net.Connected());
    ASSERT_EQ(first.slot, 0);
    EXPECT_TRUE(first.fresh);
    net.connected = {12};  // she left and came back under id 12
    const auto again = table.Bind(12, c.name, c.address, net.Connected());
    if (c.sameSlot) {
      EXPECT_EQ(again.slot, first.slot);
      EXPECT_FALSE(again.fresh);  // the conversation stays
      EXPECT_EQ(table.SlotOfPlayer(12), first.slot);
    } else {
      EXPECT_EQ(again.slot, 1);
      EXPECT_TRUE(again.fresh);
    }
  }
}

TEST(PrivateChatTable, IdGivenToAnotherPlayerIsNotHisOldSlot) {
  FakeConnection net;
  PrivateChatTable table;
  net.connected = {5};
  ASSERT_EQ(table.Bind(5, "bob", "", net.Connected()).slot, 0);
  EXPECT_EQ(table.SlotOfPeer(5, "bob", ""), 0);
  // Bob left; the connection gave id 5 to Carol.
  EXPECT_EQ(table.SlotOfPeer(5, "carol", ""), -1);
  const auto carol = table.Bind(5, "carol", "", net.Connected());
  EXPECT_EQ(carol.slot, 0);  // Bob's slot is free again and the first one
  EXPECT_TRUE(carol.fresh);
  EXPECT_EQ(table.Slot(0).name, "carol");
}

TEST(PrivateChatTable, FullTableReusesADisconnectedPeersSlotElseRefuses) {
  FakeConnection net;
  PrivateChatTable table;
  for (std::uint16_t id = 0; id < kPrivateChatSlots; ++id) {
    net.connected.insert(id);
    ASSERT_EQ(table.Bind(id, "p" + std::to_string(id), "", net.Connected()).slot, id);
  }
  net.connected.insert(500);
  // All 128 peers are connected: the 129th is refused and nothing changes.
  const auto refused = table.Bind(500, "late", "", net.Connected());
  EXPECT_EQ(refused.slot, -1);
  EXPECT_EQ(table.SlotOfPlayer(500), -1);
  EXPECT_EQ(table.Slot(40).name, "p40");
  // Peer 40 leaves: his slot goes to the newcomer.
  net.connected.erase(40);
  const auto taken = table.Bind(500, "late", "", net.Connected());
  EXPECT_EQ(taken.slot, 40);
  EXPECT_TRUE(taken.fresh);
  EXPECT_EQ(table.Slot(40).name, "late");
  EXPECT_EQ(table.Bind(kNoChatPeer, "x", "", net.Connected()).slot, -1);
}

TEST(PrivateChatTable, PeerOfFollowsTheConnection) {
  FakeConnection net;
  PrivateChatTable table;
  net.connected = {3};
  ASSERT_EQ(table.Bind(3, "dora", "", net.Connected()).slot, 0);
  EXPECT_EQ(table.PeerOf(0, net.Connected(), net.Find()), 3);
  // She left: not connected and not found, nothing goes out.
  net.connected.clear();
  EXPECT_EQ(table.PeerOf(0, net.Connected(), net.Find()), kNoChatPeer);
  // She is back under id 9: found by name and stored.
  net.connected = {9};
  net.foundName = "dora";
  net.foundId = 9;
  EXPECT_EQ(table.PeerOf(0, net.Connected(), net.Find()), 9);
  EXPECT_EQ(table.SlotOfPlayer(9), 0);
  EXPECT_EQ(table.PeerOf(-1, net.Connected(), net.Find()), kNoChatPeer);
  EXPECT_EQ(table.PeerOf(kPrivateChatSlots, net.Connected(), net.Find()), kNoChatPeer);
  table.Reset();
  EXPECT_EQ(table.SlotOfPlayer(9), -1);
  EXPECT_EQ(table.SlotByName("dora", ""), -1);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST(PrivateTells, IgnoreHoldsForEveryKindOfLine) {
  using A = PrivateTellAction;
  const struct {
    const char* text;
    bool info, ignored, windowOpen;
    A action;
  } cases[] = {
      {"hi", false, false, false, A::kLine},
      {"hi", true, false, false, A::kLine},
      {kTypingMarkerText, true, false, true, A::kTypingMarker},
      {kTypingMarkerText, true, false, false, A::kDrop},
      // An ignored player: his tell is answered, whatever window exists.
      {"buy gold", false, true, false, A::kAnswerIgnored},
      {"buy gold", false, true, true, A::kAnswerIgnored},
      {kTypingMarkerText, false, true, true, A::kAnswerIgnored},
      // His information lines are never answered; only his own ignore
      // answer shows, any other text sent as information is dropped.
      {kMessageIgnoredText, true, true, false, A::kLine},
      {"buy gold", true, true, true, A::kDrop},
      {kTypingMarkerText, true, true, true, A::kDrop},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ClassifyPrivateTell(c.text, c.info, c.ignored, c.windowOpen), c.action)
        << c.text << " info " << c.info << " ignored " << c.ignored << " open " << c.windowOpen;
}

}  // namespace
}  // namespace qv
