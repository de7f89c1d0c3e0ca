// The lobby channel's receivers: who is heard, what is dropped, and the
// clan invitations offered one at a time.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "online/lobby_messages.h"

namespace qv {
namespace {

constexpr std::uint16_t kOwn = 1;

class LobbyMessagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hooks.senderContext = [this](std::uint16_t id) {
      MessageSenderContext c;
      c.senderKnown = players.count(id) != 0;
      c.senderId = id;
      c.ownId = kOwn;
      return c;
    };
    hooks.findPlayer = [this](std::uint16_t id, std::string& name, std::string& second) {
      if (players.count(id) == 0) return false;
      name = players[id];
      second = "addr";
      return true;
    };
    hooks.isIgnored = [this](const std::string& name, const std::string&) {
      return ignored.count(name) != 0;
    };
    hooks.ownClanId = [this] { return ownClan; };
    hooks.frontBusy = [] { return false; };
    hooks.runningGameSession = [this] { return runningSession; };
    hooks.handleChallenge = [this](const ChallengeText& c, std::uint16_t id) {
      shown.push_back("challenge:" + players[id] + ":" + std::to_string(c.session));
    };
    hooks.clanListed = [this](std::int32_t id) { return listedClans.count(id) != 0; };
    hooks.clanManager = [this](std::int32_t id) {
      const auto clan = listedClans.find(id);
      return clan != listedClans.end() ? clan->second : std::string();
    };
    hooks.offerClan = [this](std::int32_t id) {
      if (promptBusy) return false;
      shown.push_back("clan-offer:" + std::to_string(id));
      return true;
    };
    hooks.addTimer = [this](CNetworkTimer* timer) {
      timers.push_back(timer);
      return static_cast<std::uint8_t>(7);
    };
    hooks.removeTimer = [this](std::uint8_t) { ++removedTimers; };
  }

  // A frame as it arrives: header then payload.
  template <typename Message>
  void Deliver(Message& message, int type, std::uint16_t sender,
               const std::vector<std::uint8_t>& payload, int kind = kKindOthers) {
    std::vector<std::uint8_t> frame;
    ASSERT_TRUE(GameMessageFrame::Build(static_cast<std::uint8_t>(type), 0, payload.data(),
                                        static_cast<int>(payload.size()), frame));
    message.SetTargetKind(kind);
    message.Receive(sender, frame.data(), static_cast<int>(frame.size()));
  }

  static std::vector<std::uint8_t> Challenge(const std::string& text) {
    std::vector<std::uint8_t> p(kChallengeSize, 0);
    std::memcpy(p.data(), text.data(), text.size());
    return p;
  }
  static std::vector<std::uint8_t> Clan(std::int32_t id) {
    std::vector<std::uint8_t> p(4);
    std::memcpy(p.data(), &id, 4);
    return p;
  }

  LobbyMessageHooks hooks;
  std::map<std::uint16_t, std::string> players{{2, "ada"}, {3, "bob"}};
  std::map<std::string, int> ignored;
  // The listed clans and their managers.
  std::map<std::int32_t, std::string> listedClans{{40, "ada"}, {41, "bob"}, {42, "ada"}};
  std::int32_t ownClan = 42;
  std::int32_t runningSession = -1;
  bool promptBusy = false;
  std::vector<CNetworkTimer*> timers;
  int removedTimers = 0;
  std::vector<std::string> shown;
};

TEST_F(LobbyMessagesTest, ChallengesFromStrangersTournamentsAndTheRunningSessionAreDropped) {
  CChallengeMessage challenge(&hooks);
  struct Case {
    std::uint16_t sender;
    const char* text;
    bool ignoredSender;
    std::int32_t running;
    bool offered;
  };
  const std::vector<Case> cases = {
      {2, "4 77 -1 5 0", false, -1, true},
      {9, "4 77 -1 5 0", false, -1, false},       // unknown sender
      {2, "2052 77 -1 5 0", false, -1, false},    // tournament game
      {3, "4 77 -1 5 0", true, -1, false},        // ignored sender
      {2, "4 77 -1 5 0", false, 77, false},       // this session already runs
      {2, "4 77 -1 5", false, -1, false},         // four numbers
      {2, "4 77 -1 5 0 junk", false, -1, false},  // trailing text
  };
  for (const Case& c : cases) {
    shown.clear();
    ignored.clear();
    if (c.ignoredSender) ignored[players[c.sender]] = 1;
    runningSession = c.running;
    Deliver(challenge, kMsgChallenge, c.sender, Challenge(c.text), kKindOne);
    EXPECT_EQ(shown.size(), c.offered ? 1u : 0u) << c.text << " from " << c.sender;
  }
  EXPECT_FALSE(challenge.SetText(std::string(600, '1')));
  EXPECT_EQ(challenge.PayloadLength(), kChallengeSize);
}

TEST_F(LobbyMessagesTest, ClanInvitationsWaitForAFreePromptAndAreOfferedOneAtATime) {
  CClanInviteMessage invite(&hooks);
  promptBusy = true;
  Deliver(invite, kMsgClanInvite, 3, Clan(40), kKindOne);  // not from its manager
  Deliver(invite, kMsgClanInvite, 2, Clan(41), kKindOne);
  EXPECT_TRUE(invite.Queue().empty());
  Deliver(invite, kMsgClanInvite, 2, Clan(40), kKindOne);
  Deliver(invite, kMsgClanInvite, 3, Clan(41), kKindOne);
  Deliver(invite, kMsgClanInvite, 3, Clan(41), kKindOne);  // already queued
  Deliver(invite, kMsgClanInvite, 9, Clan(43), kKindOne);  // unknown sender
  Deliver(invite, kMsgClanInvite, 3, Clan(42), kKindOne);  // bob does not manage 42
  EXPECT_EQ(invite.Queue(), (std::vector<std::int32_t>{40, 41}));
  EXPECT_EQ(invite.NextClanInvitation(), 40);
  ASSERT_EQ(timers.size(), 1u);  // registered once
  EXPECT_TRUE(invite.TimerRegistered());

  promptBusy = false;
  EXPECT_FALSE(timers[0]->OnTimer());
  EXPECT_EQ(shown, std::vector<std::string>{"clan-offer:40"});
  EXPECT_TRUE(timers[0]->OnTimer());  // empty: the manager removes it
  EXPECT_EQ(shown, (std::vector<std::string>{"clan-offer:40", "clan-offer:41"}));

  // The own clan, an unlisted clan and a clan the sender does not manage
  // are dropped silently.
  shown.clear();
  Deliver(invite, kMsgClanInvite, 2, Clan(42), kKindOne);
  Deliver(invite, kMsgClanInvite, 2, Clan(99), kKindOne);
  Deliver(invite, kMsgClanInvite, 2, Clan(41), kKindOne);
  EXPECT_TRUE(shown.empty());
  EXPECT_TRUE(invite.Queue().empty());

  // A full queue takes no more.
  promptBusy = true;
  for (int i = 0; i < kMaxClanInvitations + 3; ++i) {
    listedClans[100 + i] = "ada";
    Deliver(invite, kMsgClanInvite, 2, Clan(100 + i), kKindOne);
  }
  EXPECT_EQ(static_cast<int>(invite.Queue().size()), kMaxClanInvitations);
}

// A clan founded after the receiver read the clan list: the list is asked
// again and the invitation checked once it has come; it is offered when its
// sender manages the clan, dropped when he does not, and given up when the
// clan never comes.
TEST_F(LobbyMessagesTest, AnInvitationToAClanNotListedYetWaitsForTheList) {
  CClanInviteMessage invite(&hooks);
  int refreshed = 0;
  hooks.refreshClans = [&refreshed] { ++refreshed; };
  Deliver(invite, kMsgClanInvite, 2, Clan(50), kKindOne);  // ada founds 50
  Deliver(invite, kMsgClanInvite, 3, Clan(51), kKindOne);  // bob names ada's 51
  Deliver(invite, kMsgClanInvite, 2, Clan(52), kKindOne);  // never listed
  EXPECT_EQ(refreshed, 3);
  EXPECT_TRUE(invite.Queue().empty());
  EXPECT_TRUE(shown.empty());
  ASSERT_EQ(timers.size(), 1u);

  listedClans[50] = "ada";
  listedClans[51] = "ada";
  EXPECT_FALSE(timers[0]->OnTimer());
  EXPECT_EQ(shown, std::vector<std::string>{"clan-offer:50"});
  int rounds = 1;  // the rounds the never listed clan waited
  do {
    ++rounds;
  } while (!timers[0]->OnTimer() && rounds < 100);
  EXPECT_EQ(rounds, kClanListWaitRounds);
  EXPECT_EQ(shown, std::vector<std::string>{"clan-offer:50"});
}

TEST_F(LobbyMessagesTest, ARegisteredClanTimerIsRemovedWithItsReceiver) {
  {
    CClanInviteMessage invite(&hooks);
    promptBusy = true;
    Deliver(invite, kMsgClanInvite, 2, Clan(40), kKindOne);
    ASSERT_EQ(timers.size(), 1u);
    timers[0]->SetHandle(7);
  }
  EXPECT_EQ(removedTimers, 1);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST(ClanChatLines, OnlyTheOwnClansLinesAreTakenAndTheWordIsNeverALobbyLine) {
  const struct {
    const char* text;
    std::int32_t own;
    const char* line;  // null: dropped
  } cases[] = {
      {"clanmessage 17 hello there", 17, "hello there"},
      {"clanmessage 17 x", 17, "x"},
      {"clanmessage 17 hello", 18, nullptr},  // another clan
      {"clanmessage 17 hello", -1, nullptr},  // no clan
      {"clanmessage 17", 17, nullptr},        // too short
      {"clanmessage 17hello", 17, nullptr},   // one blank
      {"clanmessage  17 hi x", 17, nullptr},  // no number at the 13th character
      {"clanmessage -1 spoof", -1, nullptr},
      {"hello clanmessage 17 x", 17, nullptr},
  };
  for (const auto& c : cases) {
    const std::optional<std::string> line = ClanChatLineFor(c.text, c.own);
    EXPECT_EQ(line.has_value(), c.line != nullptr) << c.text;
    if (line && c.line) {
      EXPECT_EQ(*line, c.line);
    }
  }
  EXPECT_EQ(ClanChatText(17, "hi"), "clanmessage 17 hi");
  EXPECT_EQ(*ClanChatLineFor(ClanChatText(4, "a b"), 4), "a b");
  EXPECT_TRUE(IsClanChatText("clanmessage 3 x"));
  EXPECT_FALSE(IsClanChatText("clan message"));
}

}  // namespace
}  // namespace qv
