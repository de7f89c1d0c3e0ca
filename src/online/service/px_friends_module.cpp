/*
 * Turns messages waiting in a keyed queue into callbacks about friends, ignore lists, searches and
 * pages. Handle picks a handler by key; the handler takes the message into held_, checks its
 * shape, reads its fields and calls the matching sink slot if one is set. Answers to requests are
 * checked by CheckAnswer, while notices are recognised by their own id. A handler returns false,
 * without calling the slot, when the message is missing or malformed; a well-formed failure answer
 * still reaches the slot and returns true. Attach must supply the queue first.
 */
#include "online/service/px_friends_module.h"

#include <string>
#include <vector>

#include "online/service/px_account_module.h"
#include "online/service/px_frame.h"

namespace qv {
namespace {

constexpr std::size_t kNameLength = 15;

// A text cut to the limit; false only when the element is no text.
bool ReadCut(const PxList& list, int index, std::size_t limit, std::string& text) {
  if (!list.GetStdString(index, text)) return false;
  if (text.size() > limit) text.resize(limit);
  return true;
}

// A text that must fit the limit.
bool ReadFitting(const PxList& list, int index, std::size_t limit, std::string& text) {
  return list.GetStdString(index, text) && text.size() <= limit;
}

// Error 14 counts as a refusal only where the caller says so, which is when adding to the ignore
// list. The same 14 on a removal or on the list itself gives kPxIgnoreFailed.
std::uint32_t IgnoreResult(bool success, std::int32_t error, bool refusalKnown) {
  if (success) return kPxIgnoreOk;
  if (error == 13) return kPxIgnoreNoPlayer;
  if (error == 14 && refusalKnown) return kPxIgnoreRefused;
  return kPxIgnoreFailed;
}

}  // namespace

// Works once: while a link is set, further calls are refused and the first link and queue stay.
bool PxFriendsModule::Attach(PxModuleClient* link, PxKeyedQueue* queue) {
  if (link_) return false;
  link_ = link;
  queue_ = queue;
  return true;
}

bool PxFriendsModule::Take(std::uint16_t key) {
  // The old message is dropped first, so a failed take never leaves a handler looking at the
  // previous one. Pointers obtained from Payload end here too.
  held_.reset();
  if (queue_) held_ = queue_->Take(key);
  return held_ != nullptr;
}

// Accepts only a success or failure whose element 0 is a single byte equal to id. A failure must
// also carry a list in element 1 that starts with the error number: kPxFail with [75] and [13]
// gives kPxAnswerFailed and error 13. False means the answer is malformed, not that the request
// failed.
bool PxFriendsModule::CheckAnswer(std::uint8_t id, int& status, std::int32_t& error) const {
  if (!held_ || (held_->id != kPxSuccess && held_->id != kPxFail)) return false;
  std::uint8_t answered = 0;
  if (!held_->body.GetBinaryExact(0, &answered, 1) || answered != id) return false;
  if (held_->id == kPxSuccess) {
    status = kPxAnswerOk;
    error = 0;
    return true;
  }
  const PxList* detail = held_->body.GetList(1);
  if (!detail || !PxGetRawInt(*detail, 0, error)) return false;
  status = kPxAnswerFailed;
  return true;
}

// After CheckAnswer reports a failure this is not null, since the error was read from the same
// list. After a success it may be null and has to be checked.
const PxList* PxFriendsModule::Payload() const {
  return held_ ? held_->body.GetList(1) : nullptr;
}

bool PxFriendsModule::HandleStatusOnly(std::uint8_t id, PxFriendsAnswerFn slot) {
  int status = 0;
  std::int32_t error = 0;
  if (!Take(id) || !CheckAnswer(id, status, error)) return false;
  if (slot) slot(status, error);
  return true;
}

// Success: element 1 is the name. Failure: nothing more, or (when
// nameInListOnFailure) element 1 = [error, name].
bool PxFriendsModule::HandleNamed(std::uint8_t id, PxFriendsNameFn slot, bool nameInListOnFailure) {
  int status = 0;
  std::int32_t error = 0;
  if (!Take(id) || !CheckAnswer(id, status, error)) return false;
  std::string name;
  if (status == kPxAnswerOk) {
    if (!ReadCut(held_->body, 1, kNameLength, name)) return false;
  } else if (nameInListOnFailure) {
    // Payload needs no null check on this path, because CheckAnswer has already read the error
    // from it. Without nameInListOnFailure, the slot gets an empty name on failure.
    if (!ReadCut(*Payload(), 1, kNameLength, name)) return false;
  }
  if (slot) slot(status, error, name.c_str());
  return true;
}

// Success: element 1 = [name]; failure: element 1 = [error, [name]]. A name
// over the limit is refused.
bool PxFriendsModule::HandleIgnore(std::uint8_t id, PxIgnoreFn slot) {
  int status = 0;
  std::int32_t error = 0;
  if (!Take(id) || !CheckAnswer(id, status, error)) return false;
  const PxList* names = Payload();
  // On failure the names lie one list deeper, behind the error number. That inner list may be
  // missing, hence the check below.
  if (status != kPxAnswerOk) names = names->GetList(1);
  std::string name;
  if (!names || !ReadFitting(*names, 0, kNameLength, name)) return false;
  if (slot)
    slot(IgnoreResult(status == kPxAnswerOk, error, id == kPxAddIgnoreFriend), name.c_str());
  return true;
}

bool PxFriendsModule::HandleIgnoreList() {
  int status = 0;
  std::int32_t error = 0;
  if (!Take(kPxIgnoreList) || !CheckAnswer(kPxIgnoreList, status, error)) return false;
  if (sink_.ignoreList) sink_.ignoreList(IgnoreResult(status == kPxAnswerOk, error, false));
  return true;
}

bool PxFriendsModule::HandleSearch() {
  int status = 0;
  std::int32_t error = 0;
  if (!Take(kPxSearchPlayer) || !CheckAnswer(kPxSearchPlayer, status, error)) return false;
  std::string name, text;
  std::int32_t value = 0;
  if (status == kPxAnswerOk) {
    const PxList* found = Payload();
    if (!found || !ReadCut(*found, 0, kNameLength, name) || !PxGetRawInt(*found, 1, value))
      return false;
    // The third element is optional, but if present it must be a text. On a failed search the slot
    // gets empty texts and 0.
    if (found->Item(2) && !ReadCut(*found, 2, 131, text)) return false;
  }
  if (sink_.searchPlayer) sink_.searchPlayer(status, error, name.c_str(), value, text.c_str());
  return true;
}

bool PxFriendsModule::HandleDetails() {
  int status = 0;
  std::int32_t error = 0;
  if (!Take(kPxFriendDetails) || !CheckAnswer(kPxFriendDetails, status, error)) return false;
  std::string texts[3];
  if (status == kPxAnswerOk) {
    const PxList* found = Payload();
    // All three texts are required on success; too long ones are cut, not refused.
    if (!found || !ReadCut(*found, 0, kNameLength, texts[0]) || !ReadCut(*found, 1, 35, texts[1]) ||
        !ReadCut(*found, 2, 1023, texts[2]))
      return false;
  }
  if (sink_.details)
    sink_.details(status, error, texts[0].c_str(), texts[1].c_str(), texts[2].c_str());
  return true;
}

bool PxFriendsModule::HandleUpdate() {
  // This is a notice, not an answer, so the message's own id must match. A success or failure
  // queued under the same key is refused.
  if (!Take(kPxUpdateFriend) || held_->id != kPxUpdateFriend) return false;
  const PxList& body = held_->body;
  std::string name, text, text2;
  std::int32_t value1 = 0, value2 = 0, value3 = 0;
  if (!ReadCut(body, 0, kNameLength, name) || !PxGetRawInt(body, 1, value1) ||
      !ReadCut(body, 2, 35, text) || !PxGetRawInt(body, 3, value2) || !PxGetRawInt(body, 4, value3))
    return false;
  if (body.Item(5) && !ReadCut(body, 5, 131, text2)) return false;
  if (sink_.update) sink_.update(name.c_str(), value1, text.c_str(), value2, value3, text2.c_str());
  return true;
}

bool PxFriendsModule::HandleIgnoredBy() {
  if (!Take(kPxIgnoreFriend) || held_->id != kPxIgnoreFriend) return false;
  std::string name;
  // A name over the limit is refused here rather than cut, as in HandleIgnore, so the slot never
  // gets a shortened name.
  if (!ReadFitting(held_->body, 0, kNameLength, name)) return false;
  if (sink_.ignoredBy) sink_.ignoredBy(name.c_str());
  return true;
}

bool PxFriendsModule::HandlePeerMessage() {
  if (!Take(kPxPeerMessage) || held_->id != kPxPeerMessage) return false;
  std::string name;
  const PxList* packet = held_->body.GetList(1);
  std::int32_t length = 0;
  if (!ReadCut(held_->body, 0, kNameLength, name) || !packet || !PxGetRawInt(*packet, 0, length))
    return false;
  const PxBinary* data = packet->GetBinaryValue(1);
  // The data must be exactly as long as it says.
  if (!data || length < 0 || data->Length() != length) return false;
  // The copy gets a closing zero that length does not count: 3 data bytes give a 4-byte buffer and
  // length 3. The buffer is local, so the slot must not keep the pointer after it returns.
  std::vector<std::uint8_t> copy(data->Bytes());
  copy.push_back(0);
  if (sink_.peerMessage) sink_.peerMessage(name.c_str(), copy.data(), length);
  return true;
}

bool PxFriendsModule::HandlePager() {
  if (!Take(kPxPager) || held_->id != kPxPager) return false;
  std::string name, text, extra;
  // All three texts must be present; the middle one may run to 1027 characters before it is cut.
  if (!ReadCut(held_->body, 0, kNameLength, name) || !ReadCut(held_->body, 1, 1027, text) ||
      !ReadCut(held_->body, 2, kNameLength, extra))
    return false;
  if (sink_.pager) sink_.pager(name.c_str(), text.c_str(), extra.c_str());
  return true;
}

bool PxFriendsModule::Handle(std::uint16_t key) {
  switch (key) {
    case kPxSearchPlayer:
      return HandleSearch();
    case kPxUpdateFriend:
      return HandleUpdate();
    case kPxAddFriend:
      return HandleNamed(kPxAddFriend, sink_.added, false);
    case kPxDeleteFriend:
      return HandleNamed(kPxDeleteFriend, sink_.removed, false);
    case kPxLoginFriends:
      return HandleStatusOnly(kPxLoginFriends, sink_.login);
    case kPxAddIgnoreFriend:
      return HandleIgnore(kPxAddIgnoreFriend, sink_.ignoreAdded);
    case kPxDeleteIgnoreFriend:
      return HandleIgnore(kPxDeleteIgnoreFriend, sink_.ignoreRemoved);
    case kPxStatusChange:
      return HandleStatusOnly(kPxStatusChange, sink_.statusChanged);
    case kPxIgnoreList:
      return HandleIgnoreList();
    case kPxIgnoreFriend:
      return HandleIgnoredBy();
    case kPxPagePlayer:
      return HandleNamed(kPxPagePlayer, sink_.pagePlayer, true);
    case kPxFriendList:
      return HandleStatusOnly(kPxFriendList, sink_.friendList);
    case kPxPeerMessage:
      return HandlePeerMessage();
    case kPxPeerPlayer:
      return HandleNamed(kPxPeerPlayer, sink_.peerPlayer, true);
    case kPxPager:
      return HandlePager();
    case kPxChangeFriend:
      return HandleStatusOnly(kPxChangeFriend, sink_.changed);
    case kPxFriendDetails:
      return HandleDetails();
    default:
      // A message with an unknown key is still taken and thrown away, so that it does not stay in
      // the queue.
      if (queue_) queue_->Take(key);
      return false;
  }
}

}  // namespace qv
