// Offline messages: the readers of the getmessages and sendmessage replies,
// the checks of a draft before it is sent, and the window's list of
// messages (newest first, each id once). Pure readers; the list belongs to
// the offline messages window (UI thread).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

inline constexpr std::size_t kOfflineTextMax = 2047;
inline constexpr std::size_t kOfflineFromMax = 31;
inline constexpr int kOfflineFieldMax = 2047;

struct OfflineMessage {
  std::string text;
  std::string from;
  std::int64_t date = 0;  // seconds since 1970
  int messageId = 0;
  bool unread = false;
};

struct OfflineMessagesReply {
  int serverTime = 0;
  int playerStatus = 0;
  std::vector<OfflineMessage> messages;  // the whole groups read, in order
  bool complete = false;                 // every announced group was read
};

// A getmessages reply; nothing unless its server time is above 0 and its
// status field is there. A reply that ends inside a group keeps the groups
// before it and is not complete.
std::optional<OfflineMessagesReply> ReadOfflineMessagesReply(std::string_view reply);

enum class SendMessageResult {
  kSent,     // "Message sent successfully!"
  kFailed,   // "Send message failed!"
  kNothing,  // a positive time without its status field: nothing is shown
};
// The sendmessage reply: a server time above 0 with its status field sent.
SendMessageResult ReadSendMessageReply(std::string_view reply, int* serverTime = nullptr,
                                       int* playerStatus = nullptr);

// The text that refuses a draft, or nothing when it can go.
std::optional<std::string_view> CheckOfflineDraft(std::string_view to, std::string_view text);

class OfflineMessageList {
 public:
  // Adds a message at the top unless its id is listed; true when added.
  bool Add(const OfflineMessage& message);
  // Removes the message with that id; the row to select after it (the same
  // index, or the one above when the last went), -1 when the list is empty.
  int Remove(int messageId);
  const std::vector<OfflineMessage>& messages() const { return messages_; }

 private:
  std::vector<OfflineMessage> messages_;
};

}  // namespace qv
