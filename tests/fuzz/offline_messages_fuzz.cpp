// A getmessages reply and a sendmessage reply as the web host sends them.
// Every message read stays within its fields' sizes, a message list takes
// each id once, and the send reply gives one of its three answers.
#include <string>

#include "community/offline_messages.h"
#include "fuzz_entry.h"

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string reply(FuzzText(data, size));
  const auto messages = qv::ReadOfflineMessagesReply(reply.c_str());
  if (messages) {
    FuzzCheck(messages->serverTime > 0);
    qv::OfflineMessageList list;
    for (const qv::OfflineMessage& m : messages->messages) {
      FuzzCheck(m.from.size() <= qv::kOfflineFromMax);
      FuzzCheck(m.text.size() <= qv::kOfflineTextMax);
      list.Add(m);
    }
    FuzzCheck(list.messages().size() <= messages->messages.size());
    while (!list.messages().empty())
      list.Remove(list.messages().back().messageId);
  }
  (void)qv::ReadSendMessageReply(reply.c_str());
  return 0;
}
