/*
 * Reads the offline message replies field by field, in the order they are sent, and stops at the
 * first field that is missing. What was read up to there decides the result: nothing, a partial
 * reply or a complete one. The list part identifies messages by id alone and tells the window
 * which row to select after a removal.
 */
#include "community/offline_messages.h"

#include <algorithm>

#include "community/reply_reading.h"

namespace qv {

std::optional<OfflineMessagesReply> ReadOfflineMessagesReply(std::string_view reply) {
  HashFieldReader reader(reply, kOfflineFieldMax);
  OfflineMessagesReply result;
  if (!reader.NextNumber(result.serverTime) || result.serverTime <= 0) return std::nullopt;
  if (!reader.NextNumber(result.playerStatus)) return std::nullopt;
  int count = 0;
  // Without a count the reply still carries the time and status, but it has no messages and is not
  // complete.
  if (!reader.NextNumber(count)) return result;
  for (int i = 0; i < count; ++i) {
    OfflineMessage message;
    int readFlag = 0;
    int date = 0;
    // The chain reads id, read flag, sender, date and text in that order, so its terms must not be
    // reordered. A group that breaks off is dropped with the local message.
    if (!reader.NextNumber(message.messageId) || !reader.NextNumber(readFlag) ||
        !reader.Next(message.from) || !reader.NextNumber(date) || !reader.Next(message.text)) {
      return result;
    }
    message.unread = readFlag == 0;
    message.date = date;
    CutToField(message.from, kOfflineFromMax);
    CutToField(message.text, kOfflineTextMax);
    result.messages.push_back(std::move(message));
  }
  result.complete = true;
  return result;
}

SendMessageResult ReadSendMessageReply(std::string_view reply, int* serverTime, int* playerStatus) {
  HashFieldReader reader(reply, kOfflineFieldMax);
  int time = 0;
  if (!reader.NextNumber(time) || time <= 0) return SendMessageResult::kFailed;
  int status = 0;
  if (!reader.NextNumber(status)) return SendMessageResult::kNothing;
  // Both outputs are written only after both fields were read, so a failed reply leaves the
  // caller's values alone.
  if (serverTime) *serverTime = time;
  if (playerStatus) *playerStatus = status;
  return SendMessageResult::kSent;
}

std::optional<std::string_view> CheckOfflineDraft(std::string_view to, std::string_view text) {
  if (to.empty()) return "You must type the name of the player before sending a message.";
  if (text.empty()) return "You can't send an empty message.";
  return std::nullopt;
}

bool OfflineMessageList::Add(const OfflineMessage& message) {
  const bool listed = std::any_of(messages_.begin(), messages_.end(), [&](const OfflineMessage& m) {
    return m.messageId == message.messageId;
  });
  if (listed) return false;
  // Inserting at the front means that messages added one after another end up in reverse order,
  // the last added on top.
  messages_.insert(messages_.begin(), message);
  return true;
}

int OfflineMessageList::Remove(int messageId) {
  const auto it = std::find_if(messages_.begin(), messages_.end(),
                               [&](const OfflineMessage& m) { return m.messageId == messageId; });
  // An unknown id removes nothing and selects the first row, if there is one.
  if (it == messages_.end()) return messages_.empty() ? -1 : 0;
  int index = static_cast<int>(it - messages_.begin());
  messages_.erase(it);
  if (messages_.empty()) return -1;
  // Removing row 2 of three leaves two rows, and min(2, 1) selects row 1; removing row 0 selects
  // the new row 0.
  return std::min(index, static_cast<int>(messages_.size()) - 1);
}

}  // namespace qv
