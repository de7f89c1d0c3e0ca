/*
 * Handles challenges and clan invitations in the lobby, and packs and unpacks clan chat lines. An
 * invitation confirmed as the clan manager's own enters queue_, while one for a clan not yet known
 * waits in unlisted_. AskNextClanInvitation moves confirmed entries from the second list to the
 * first and offers one; Execute calls it after queueing, and CClanTimer calls it again until both
 * lists are empty. The hooks must outlive an invitation message, whose destructor still uses them.
 */
#include "online/lobby_messages.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <strings.h>

namespace qv {
namespace {

MessageSenderContext ContextOf(const LobbyMessageHooks& hooks, std::uint16_t sender) {
  return hooks.senderContext ? hooks.senderContext(sender) : MessageSenderContext{};
}

// Without a findPlayer hook nobody is known, so challenges and invitations are dropped.
bool KnownPlayer(const LobbyMessageHooks& hooks, std::uint16_t id, std::string& name,
                 std::string& second) {
  return hooks.findPlayer && hooks.findPlayer(id, name, second);
}

bool Ignored(const LobbyMessageHooks& hooks, const std::string& name, const std::string& second) {
  return hooks.isIgnored && hooks.isIgnored(name, second);
}

constexpr std::string_view kClanChatWord = "clanmessage";

// Names on the service are unique whatever their letter case.
bool SameName(const std::string& a, const std::string& b) {
  // Sizes are compared first, so "Ann" does not match the start of "Anna"; two empty names do not
  // match either.
  return !a.empty() && a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

}  // namespace

bool IsClanChatText(std::string_view text) {
  return text.substr(0, kClanChatWord.size()) == kClanChatWord;
}

// For own clan 42, "clanmessage 42 hi" has its blanks at 11 and 14, so the id is the two
// characters from 12 and the result is "hi".
std::optional<std::string> ClanChatLineFor(std::string_view text, std::int32_t ownClanId) {
  if (ownClanId < 0 || !IsClanChatText(text) || text.size() <= 14) return std::nullopt;
  // A missing first blank must stay npos: npos + 1 wraps to 0 and would start the search over.
  const std::size_t first = text.find(' ');
  const std::size_t second = first == std::string_view::npos ? first : text.find(' ', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  // The id from the 13th character, as a decimal number (sign allowed).
  const std::string id(text.substr(12, second > 12 ? second - 12 : 0));
  char* end = nullptr;
  const long value = std::strtol(id.c_str(), &end, 10);
  // Two blanks right after the word put the second at 12 and leave an empty id, which is refused
  // here.
  if (id.empty() || end == id.c_str() || value != ownClanId) return std::nullopt;
  return std::string(text.substr(second + 1));
}

std::string ClanChatText(std::int32_t clanId, std::string_view line) {
  return std::string(kClanChatWord) + " " + std::to_string(clanId) + " " + std::string(line);
}

// --- challenge ---

CChallengeMessage::CChallengeMessage(LobbyMessageHooks* hooks) : hooks_(hooks) {
  SetStorage(storage_, kChallengeSize, kChallengeSize);
}

bool CChallengeMessage::SetText(const std::string& text) {
  std::memset(storage_, 0, sizeof storage_);
  SetPayloadLength(kChallengeSize);
  // A text of exactly the storage size is refused too, since one zero byte must remain as its
  // terminator.
  if (text.size() >= sizeof storage_) return false;
  std::memcpy(storage_, text.data(), text.size());
  return true;
}

void CChallengeMessage::Init(std::uint16_t target) {
  SetHeader(target, kMsgChallenge, false, target == kNoPlayer ? kKindOthers : kKindOne);
}

void CChallengeMessage::Execute() {
  if (hooks_ == nullptr) return;
  const LobbyMessageHooks& hooks = *hooks_;
  const std::uint16_t sender = SenderPlayerId();
  std::string name;
  std::string second;
  if (!KnownPlayer(hooks, sender, name, second)) return;
  // A challenge that meets a busy front is dropped, not kept for later as invitations are.
  if (hooks.frontBusy && hooks.frontBusy()) return;
  ChallengeText challenge;
  if (DecodeChallenge(Payload(), PayloadLength(), ContextOf(hooks, sender), challenge) !=
      MessageVerdict::kAccepted)
    return;
  if ((challenge.flags & 0x800) != 0) return;  // tournament games are never offered
  if ((challenge.flags & 0x200) == 0 && Ignored(hooks, name, second)) return;
  if (hooks.runningGameSession && hooks.runningGameSession() == challenge.session) return;
  if (hooks.handleChallenge) hooks.handleChallenge(challenge, sender);
}

// --- clan invitation ---

bool CClanTimer::OnTimer() {
  owner_.AskNextClanInvitation();
  // True once nothing is queued or waiting, which lets the manager drop the timer; a postponed
  // head keeps it running.
  return owner_.Idle();
}

CClanInviteMessage::CClanInviteMessage(LobbyMessageHooks* hooks) : hooks_(hooks), timer_(*this) {
  SetStorage(storage_, sizeof storage_, sizeof storage_);
  SetClanId(-1);
}

CClanInviteMessage::~CClanInviteMessage() {
  // The manager was given the address of this member, so the timer must be taken out before the
  // object goes.
  if (timer_.Registered() && hooks_ != nullptr && hooks_->removeTimer)
    hooks_->removeTimer(timer_.Handle());
}

void CClanInviteMessage::SetClanId(std::int32_t clanId) {
  std::memcpy(storage_, &clanId, sizeof clanId);
  SetPayloadLength(sizeof storage_);
}

void CClanInviteMessage::Init(std::uint16_t target) {
  SetHeader(target, kMsgClanInvite, false, target == kNoPlayer ? kKindOthers : kKindOne);
}

void CClanInviteMessage::Execute() {
  if (hooks_ == nullptr) return;
  const LobbyMessageHooks& hooks = *hooks_;
  const std::uint16_t sender = SenderPlayerId();
  if (static_cast<int>(queue_.size()) >= kMaxClanInvitations) return;
  std::string name;
  std::string second;
  if (!KnownPlayer(hooks, sender, name, second) || Ignored(hooks, name, second)) return;
  std::int32_t clanId = -1;
  if (DecodeClanInvite(Payload(), PayloadLength(), ContextOf(hooks, sender), clanId) !=
      MessageVerdict::kAccepted)
    return;
  // Anybody can put a clan id into a chat action: an invitation counts only
  // when it comes from the clan's manager.
  if (!hooks.clanManager) return;
  const std::string manager = hooks.clanManager(clanId);
  if (manager.empty()) {
    // A clan the list does not know yet: the list is asked again and the
    // invitation checked on the timer's rounds.
    const bool held = std::any_of(unlisted_.begin(), unlisted_.end(),
                                  [clanId](const Unlisted& u) { return u.clanId == clanId; });
    if (!held && static_cast<int>(unlisted_.size()) < kMaxClanInvitations)
      unlisted_.push_back({clanId, name, 0});
    if (hooks.refreshClans) hooks.refreshClans();
    if (!timer_.Registered() && hooks.addTimer) timer_.SetHandle(hooks.addTimer(&timer_));
    return;
  }
  if (!SameName(manager, name)) return;
  if (std::find(queue_.begin(), queue_.end(), clanId) != queue_.end()) return;
  queue_.push_back(clanId);
  // The head is offered at once; the timer is started only when it had to be kept.
  if (!AskNextClanInvitation() && !timer_.Registered() && hooks.addTimer)
    timer_.SetHandle(hooks.addTimer(&timer_));
}

void CClanInviteMessage::CheckUnlisted() {
  const LobbyMessageHooks* hooks = hooks_;
  for (auto it = unlisted_.begin(); it != unlisted_.end();) {
    const std::string manager =
        hooks != nullptr && hooks->clanManager ? hooks->clanManager(it->clanId) : std::string();
    // Rounds go up only while the manager is unknown: checks 1 to 5 keep the entry and the sixth
    // drops it. A check made from Execute counts as well as the timer's.
    if (manager.empty() && ++it->rounds < kClanListWaitRounds) {
      ++it;
      continue;
    }
    // Once the manager is known the entry leaves this list either way; it is queued only if he
    // sent it and the clan is not queued already.
    if (!manager.empty() && SameName(manager, it->sender) &&
        std::find(queue_.begin(), queue_.end(), it->clanId) == queue_.end())
      queue_.push_back(it->clanId);
    it = unlisted_.erase(it);
  }
}

bool CClanInviteMessage::AskNextClanInvitation() {
  CheckUnlisted();
  const LobbyMessageHooks* hooks = hooks_;
  const std::int32_t ownClan = hooks != nullptr && hooks->ownClanId ? hooks->ownClanId() : -1;
  while (!queue_.empty()) {
    const std::int32_t head = queue_.front();
    const bool listed = hooks != nullptr && hooks->clanListed && hooks->clanListed(head);
    // With own clan 4 and listed clans 4, 9, 12 queued, 4 is dropped, 9 is offered and 12 stays
    // for a later call.
    if (!listed || head == ownClan) {
      queue_.erase(queue_.begin());
      continue;
    }
    // The head is erased only after the offer, so NextClanInvitation still names it while
    // offerClan runs.
    if (hooks->offerClan && !hooks->offerClan(head)) return false;
    // One offer at a time: the next waits for the timer.
    queue_.erase(queue_.begin());
    break;
  }
  // A registered timer is removed by its manager when it next finds the
  // queue empty.
  return true;
}

}  // namespace qv
