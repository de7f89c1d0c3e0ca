// The chess messages of the lobby channel beyond its chat lines (those are
// `CLobbyChatMessage`, chess_messages.h): a challenge into the sender's
// session (`CChallengeMessage`, type 10) and a clan invitation
// (`CClanInviteMessage`, type 12) with its `CClanTimer`, which offers queued
// invitations one at a time while the prompt is busy.
//
// Each receiver runs the front's strict decoder first (chess_message_rules.h):
// unknown senders, malformed payloads and texts without their terminator
// change nothing. What a receiver does with an accepted message goes
// through `LobbyMessageHooks`, which the session controller fills.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "online/front/chess_message_rules.h"
#include "online/front/network_message.h"
#include "online/front/network_timer.h"

namespace qv {

struct LobbyMessageHooks {
  std::function<MessageSenderContext(std::uint16_t senderId)> senderContext;
  // The sender's name and second name; false for an unknown player.
  std::function<bool(std::uint16_t id, std::string& name, std::string& second)> findPlayer;
  std::function<bool(const std::string& name, const std::string& second)> isIgnored;
  std::function<std::int32_t()> ownClanId;           // -1 none
  std::function<bool()> frontBusy;                   // commands 7, 10, 11
  std::function<std::int32_t()> runningGameSession;  // -1 none
  std::function<void(const ChallengeText&, std::uint16_t sender)> handleChallenge;
  std::function<bool(std::int32_t clanId)> clanListed;
  // The clan's manager by the clan list ("" when unknown): an invitation
  // counts only when he sent it.
  std::function<std::string(std::int32_t clanId)> clanManager;
  // Online message 157; false when another message is pending.
  std::function<bool(std::int32_t clanId)> offerClan;
  // Asks the clan list again (an invitation named a clan it lacks).
  std::function<void()> refreshClans;
  std::function<std::uint8_t(CNetworkTimer* timer)> addTimer;  // kNoTimer when refused
  std::function<void(std::uint8_t handle)> removeTimer;
};

// A clan chat line travels as a lobby line "clanmessage <clan id> <line>".
// The line when the text is one for the clan (a longer text than 14
// characters, the id read from its 13th character, two blanks), else none;
// no clan (-1) takes none. IsClanChatText: the text is a clan chat line at
// all (the lobby chat shows none of them).
std::optional<std::string> ClanChatLineFor(std::string_view text, std::int32_t ownClanId);
bool IsClanChatText(std::string_view text);
std::string ClanChatText(std::int32_t clanId, std::string_view line);

inline constexpr int kMaxClanInvitations = 20;
inline constexpr std::uint32_t kClanTimerMs = 5000;
// Timer rounds an invitation waits for its clan to reach the clan list.
inline constexpr int kClanListWaitRounds = 6;

class CChallengeMessage final : public CNetworkMessage {
 public:
  explicit CChallengeMessage(LobbyMessageHooks* hooks = nullptr);
  // The "%d %d %d %d %d" text of the session; false when it does not fit.
  bool SetText(const std::string& text);
  void Init(std::uint16_t target) override;
  void Execute() override;

 private:
  LobbyMessageHooks* hooks_;
  std::uint8_t storage_[kChallengeSize] = {};
};

class CClanInviteMessage;

class CClanTimer final : public CNetworkTimer {
 public:
  explicit CClanTimer(CClanInviteMessage& owner) : owner_(owner) { Init(true, kClanTimerMs); }
  bool OnTimer() override;

 private:
  CClanInviteMessage& owner_;
};

class CClanInviteMessage final : public CNetworkMessage {
 public:
  explicit CClanInviteMessage(LobbyMessageHooks* hooks = nullptr);
  ~CClanInviteMessage() override;
  void SetClanId(std::int32_t clanId);
  void Init(std::uint16_t target) override;
  void Execute() override;
  // False only when the head is kept because another message is pending.
  bool AskNextClanInvitation();
  // The invitation being offered; 0 when none.
  std::int32_t NextClanInvitation() const { return queue_.empty() ? 0 : queue_.front(); }
  const std::vector<std::int32_t>& Queue() const { return queue_; }
  // Nothing is queued or waits for the clan list.
  bool Idle() const { return queue_.empty() && unlisted_.empty(); }
  bool TimerRegistered() const { return timer_.Registered(); }

 private:
  // An invitation to a clan the list did not know yet (founded after it was
  // read): checked against the list asked again.
  struct Unlisted {
    std::int32_t clanId = 0;
    std::string sender;
    int rounds = 0;
  };
  void CheckUnlisted();

  LobbyMessageHooks* hooks_;
  std::vector<std::int32_t> queue_;
  std::vector<Unlisted> unlisted_;
  CClanTimer timer_;
  std::uint8_t storage_[4] = {};
};

}  // namespace qv
