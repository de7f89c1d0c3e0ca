// The friends client of the router link: its requests (log-in to the friends
// service, add, remove, change, disconnect) and the handlers of its answers
// and notices. Answers are success (38) or failure (39) messages whose
// element 0 is the one-byte id of the request answered; a failure carries
// [error as four raw bytes, ...] as element 1. Four-byte values travel as
// raw little-endian binaries (PxAddRawInt). Each handler takes its message
// by key from the friends queue and fires one slot of the friends sink.
#pragma once

#include <cstdint>
#include <memory>

#include "online/service/px_message.h"

namespace qv {

// Router ids of the friends service besides those of px_frame.h.
enum PxFriendsId : std::uint8_t {
  kPxSearchPlayer = 8,
  kPxAddIgnoreFriend = 79,
  kPxDeleteIgnoreFriend = 80,
  kPxStatusChange = 81,
  kPxIgnoreList = 84,
  kPxIgnoreFriend = 85,
  kPxPagePlayer = 88,
  kPxFriendList = 89,
  kPxPeerMessage = 90,
  kPxPeerPlayer = 91,
  kPxPager = 101,
  kPxFriendDetails = 152,
};

// Result words of the ignore-list answers.
inline constexpr std::uint32_t kPxIgnoreOk = 0x02250000;
inline constexpr std::uint32_t kPxIgnoreNoPlayer = 0x82256221;
inline constexpr std::uint32_t kPxIgnoreRefused = 0x8225621A;
inline constexpr std::uint32_t kPxIgnoreFailed = 0x82254005;

using PxFriendsAnswerFn = void (*)(int status, int error);
using PxFriendsNameFn = void (*)(int status, int error, const char* name);
using PxIgnoreFn = void (*)(std::uint32_t result, const char* name);
using PxIgnoreListFn = void (*)(std::uint32_t result);
using PxIgnoredByFn = void (*)(const char* name);
using PxPagerFn = void (*)(const char* name, const char* text, const char* extra);
using PxPeerMessageFn = void (*)(const char* name, const std::uint8_t* data, int length);
using PxUpdateFriendFn = void (*)(const char* name, std::int32_t value1, const char* text,
                                  std::int32_t value2, std::int32_t value3, const char* text2);
using PxSearchPlayerFn = void (*)(int status, int error, const char* name, std::int32_t value,
                                  const char* text);
using PxFriendDetailsFn = void (*)(int status, int error, const char* text1, const char* text2,
                                   const char* text3);

// The friends sink's slots in their order; an empty slot drops its event.
struct PxFriendsSink {
  PxFriendsAnswerFn login = nullptr;          // 0   78
  PxFriendsNameFn added = nullptr;            // 1   75
  PxFriendsNameFn removed = nullptr;          // 2   76
  PxIgnoreFn ignoreAdded = nullptr;           // 3   79
  PxIgnoreFn ignoreRemoved = nullptr;         // 4   80
  PxIgnoreListFn ignoreList = nullptr;        // 5   84
  PxIgnoredByFn ignoredBy = nullptr;          // 6   85
  PxPagerFn pager = nullptr;                  // 7   101
  PxFriendsNameFn pagePlayer = nullptr;       // 8   88
  PxPeerMessageFn peerMessage = nullptr;      // 9   90
  PxFriendsNameFn peerPlayer = nullptr;       // 10  91
  PxFriendsAnswerFn changed = nullptr;        // 11  133
  PxFriendsAnswerFn statusChanged = nullptr;  // 12  81
  PxUpdateFriendFn update = nullptr;          // 13  74
  PxSearchPlayerFn searchPlayer = nullptr;    // 14  8
  PxFriendDetailsFn details = nullptr;        // 15  152
  PxFriendsAnswerFn friendList = nullptr;     // 16  89
};

class PxFriendsModule {
 public:
  // False when already attached (the first link is kept).
  bool Attach(PxModuleClient* link, PxKeyedQueue* queue);
  void Reset() {
    link_ = nullptr;
    queue_ = nullptr;
  }
  PxModuleClient* Link() const { return link_; }
  PxFriendsSink& Sink() { return sink_; }
  bool Send(std::uint8_t id, const PxList& body) {
    return link_ && link_->SendRequest(id, 0, body);
  }

  // The answer check: the held message answers the request id; the status
  // is '&' or '\'' and the error 0 on success.
  bool CheckAnswer(std::uint8_t id, int& status, std::int32_t& error) const;
  // Handles the oldest message with the key; false when nothing was
  // delivered. Keys without a handler drop their oldest message.
  bool Handle(std::uint16_t key);

 private:
  bool Take(std::uint16_t key);
  const PxList* Payload() const;
  bool HandleStatusOnly(std::uint8_t id, PxFriendsAnswerFn slot);
  bool HandleNamed(std::uint8_t id, PxFriendsNameFn slot, bool nameInListOnFailure);
  bool HandleIgnore(std::uint8_t id, PxIgnoreFn slot);
  bool HandleIgnoreList();
  bool HandleSearch();
  bool HandleDetails();
  bool HandleUpdate();
  bool HandleIgnoredBy();
  bool HandlePeerMessage();
  bool HandlePager();

  PxModuleClient* link_ = nullptr;
  PxKeyedQueue* queue_ = nullptr;
  std::unique_ptr<PxMessage> held_;
  PxFriendsSink sink_;
};

}  // namespace qv
