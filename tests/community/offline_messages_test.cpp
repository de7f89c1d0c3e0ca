/*
 * Checks the offline mailbox: reading a reply with stored messages, reading the answer to a sent
 * one, checking a draft, and keeping the list on screen. A mailbox reply starts with server time,
 * player status and a message count, followed by groups of five values. Unlike a reply that is
 * rejected whole, a broken one here still yields the groups read so far and marks itself as not
 * complete.
 */
#include "community/offline_messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

TEST(ReadOfflineMessagesReply, ReadsTheGroupsOfAReply) {
  const auto reply = ReadOfflineMessagesReply(
      "1700000000#3#2#11#0#ann#1699999000#good game %d2#12#1#bob#1699999500#50%p off#");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->serverTime, 1700000000);
  EXPECT_EQ(reply->playerStatus, 3);
  EXPECT_TRUE(reply->complete);
  ASSERT_EQ(reply->messages.size(), 2u);
  const OfflineMessage& first = reply->messages[0];
  EXPECT_EQ(first.messageId, 11);
  EXPECT_TRUE(first.unread);
  EXPECT_EQ(first.from, "ann");
  EXPECT_EQ(first.date, 1699999000);
  EXPECT_EQ(first.text, "good game #2");
  EXPECT_FALSE(reply->messages[1].unread);
  EXPECT_EQ(reply->messages[1].text, "50% off");
}

TEST(ReadOfflineMessagesReply, OutsideInput) {
  const std::string longName(40, 'n');
  const std::string longText(3000, 't');
  struct Case {
    std::string reply;
    bool read;
    std::size_t messages;
    bool complete;
  };
  // Reading needs a positive server time and a status; from there on, a failure only clears the
  // complete flag. Empty values between two '#' count as values, so "7#0##0##" is a whole message.
  // A negative count is taken as no messages, and a huge one ends with the reply's data instead of
  // being rejected.
  const Case cases[] = {
      {"-1", false, 0, false},
      {"0#1#0#", false, 0, false},  // the server time must be above 0
      {"", false, 0, false},
      {"5", false, 0, false},
      {"5#1#", true, 0, false},  // no count
      {"5#1#0#", true, 0, true},
      {"5#1#2#7#0#ann#9#hi#8#0#bob#", true, 1, false},  // broken in the second group
      {"5#1#1#7#0##0##", true, 1, true},                // empty sender and text
      {"5#1#1#7#0#" + longName + "#9#" + longText + "#", true, 1, true},
      {"5#1#-4#", true, 0, true},
      {"5#1#2147483647#7#0#a#1#b#", true, 1, false},
  };
  for (const Case& c : cases) {
    const auto reply = ReadOfflineMessagesReply(c.reply);
    ASSERT_EQ(reply.has_value(), c.read) << c.reply.substr(0, 30);
    if (!reply) continue;
    EXPECT_EQ(reply->messages.size(), c.messages) << c.reply.substr(0, 30);
    EXPECT_EQ(reply->complete, c.complete) << c.reply.substr(0, 30);
    for (const OfflineMessage& m : reply->messages) {
      // Over-long senders and texts are cut to the limits; the message itself is kept.
      EXPECT_LE(m.from.size(), kOfflineFromMax);
      EXPECT_LE(m.text.size(), kOfflineTextMax);
    }
  }
}

TEST(ReadSendMessageReply, SentFailedOrSilent) {
  struct Case {
    const char* reply;
    SendMessageResult result;
  };
  // A good time with a status means sent and a time of 0 or below means failed. A time alone is
  // neither, so it has a result of its own.
  const Case cases[] = {
      {"1700000000#4#", SendMessageResult::kSent}, {"1700000000", SendMessageResult::kNothing},
      {"0#4#", SendMessageResult::kFailed},        {"-1", SendMessageResult::kFailed},
      {"-999", SendMessageResult::kFailed},        {"", SendMessageResult::kFailed}};
  for (const Case& c : cases)
    EXPECT_EQ(ReadSendMessageReply(c.reply), c.result) << c.reply;
  int time = 0;
  int status = 0;
  // The two outputs are optional; the loop above calls without them.
  ReadSendMessageReply("77#3#", &time, &status);
  EXPECT_EQ(time, 77);
  EXPECT_EQ(status, 3);
}

TEST(CheckOfflineDraft, NeedsAnAddresseeAndAText) {
  EXPECT_EQ(CheckOfflineDraft("", "hi"),
            "You must type the name of the player before sending a message.");
  // With both missing, the name is complained about first.
  EXPECT_EQ(CheckOfflineDraft("", ""),
            "You must type the name of the player before sending a message.");
  EXPECT_EQ(CheckOfflineDraft("ann", ""), "You can't send an empty message.");
  EXPECT_FALSE(CheckOfflineDraft("ann", "hi"));
}

TEST(OfflineMessageList, ListsEachIdOnceNewestFirst) {
  OfflineMessageList list;
  // In these initialisers the id is the fourth value, 11 here, and the unread flag the fifth.
  EXPECT_TRUE(list.Add({"one", "ann", 1, 11, true}));
  EXPECT_TRUE(list.Add({"two", "bob", 2, 12, true}));
  // The id decides, not the content: the second 11 is refused and the first text stays.
  EXPECT_FALSE(list.Add({"one again", "ann", 1, 11, false}));
  ASSERT_EQ(list.messages().size(), 2u);
  EXPECT_EQ(list.messages()[0].messageId, 12);
  EXPECT_EQ(list.messages()[1].text, "one");

  EXPECT_TRUE(list.Add({"three", "cy", 3, 13, true}));  // 13, 12, 11
  // Remove returns the row to select next. The same row is kept if one moved up into it, as for 13
  // at row 0; after the last row it is the new last, here 1, and -1 means no row is left.
  EXPECT_EQ(list.Remove(11), 1);                        // the last went: the new last
  EXPECT_EQ(list.Remove(13), 0);
  EXPECT_EQ(list.Remove(12), -1);  // the only one
  EXPECT_EQ(list.Remove(12), -1);
}

}  // namespace
}  // namespace qv
