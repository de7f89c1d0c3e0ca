/*
 * Checks what happens to chat input before it leaves the window: whether it is sent, kept or
 * cleared, how long texts are cut into lines, and when typing is signalled to the other side. The
 * repeat filter and the typing indicator hold state between calls, so their tests run as timed
 * sequences. The clock is a millisecond number passed in by the test, which lets limits be probed
 * to the millisecond.
 */
#include "community/chat_send_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

using Action = ChatSendDecision::Action;

TEST(DecideChatSend, AppliesRepeatEmoteAndBlankRulesInOrder) {
  // One filter for the whole family of windows, the lobby and the private
  // ones alike; the steps run in order on a fake clock.
  struct Step {
    const char* input;
    std::int64_t now;
    Action action;
    const char* sent;
  };
  // The filter remembers only the last text it let through and its time. A refused repeat does not
  // restart the wait: " hello" is recorded at 4999 and refused at 9998, yet passes at 9999. Blank
  // input is recorded even though nothing is sent, which is why the second run of blanks is kept
  // instead of cleared.
  const Step steps[] = {
      {"hello", 0, Action::kSend, "hello"},
      {"hello", 4999, Action::kKeepInput, ""},   // the same text within 5 s
      {" hello", 4999, Action::kSend, "hello"},  // compared before trimming
      {" hello", 9998, Action::kKeepInput, ""},
      {" hello", 9999, Action::kSend, "hello"},  // 5 s after it was recorded
      {"  hi  ", 10000, Action::kSend, "hi"},
      {"#waves", 11000, Action::kSend, "#waves"},
      {"# waves ", 12000, Action::kSend, "#waves"},
      {"#waves", 13000, Action::kSend, "#waves"},  // the filter saw " waves " last
      {"", 14000, Action::kKeepInput, ""},
      {"#", 14000, Action::kKeepInput, ""},
      {"    ", 15000, Action::kClearInput, ""},
      {"    ", 15100, Action::kKeepInput, ""},  // blanks are filtered as typed
      {"#   ", 21000, Action::kClearInput, ""},
  };
  // Must outlive the loop; a new filter per step would let the repeats through.
  ChatRepeatFilter filter;
  for (const Step& s : steps) {
    const ChatSendDecision decision = DecideChatSend(s.input, filter, s.now);
    EXPECT_EQ(decision.action, s.action) << '"' << s.input << "\" at " << s.now;
    EXPECT_EQ(decision.text, s.sent) << '"' << s.input << "\" at " << s.now;
  }
}

TEST(SplitChatText, CutsLongTextsIntoChatLines) {
  std::string words;
  // 93 rounds of 11 characters make exactly 1023, so the text ends with a blank that the split
  // must trim.
  while (words.size() < 1023)
    words += "pawn storm ";
  words.resize(1023);
  const std::string unbroken(600, 'x');
  std::string accents;
  for (int i = 0; i < 200; ++i)
    accents += "\xC3\xA9";

  struct Case {
    std::string text;
    std::vector<std::size_t> sizes;  // empty: only the general checks
  };
  // 600 unbroken characters give 254 + 254 + 92. The 200 accents are 400 bytes, cut as 254 + 146,
  // that is 127 and 73 whole characters, so sizes count bytes.
  const Case cases[] = {
      {"short", {5}},
      {"  padded  ", {6}},
      {"      ", {}},
      {unbroken, {254, 254, 92}},
      {std::string(254, 'y'), {254}},
      {words, {}},
      {accents, {254, 146}},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> chunks = SplitChatText(c.text);
    std::string joined;
    for (const std::string& chunk : chunks) {
      EXPECT_FALSE(chunk.empty());
      EXPECT_LE(chunk.size(), kChatLineLimit);
      EXPECT_NE(chunk.front(), ' ');
      EXPECT_NE(chunk.back(), ' ');
      // A continuation byte in front would mean that the cut fell inside a UTF-8 character.
      EXPECT_NE(static_cast<unsigned char>(chunk.front()) & 0xC0, 0x80);
      // A cut at a word swallows the blank there, so one blank between chunks restores the text.
      joined += joined.empty() ? chunk : " " + chunk;
    }
    std::string expected = c.text;
    while (!expected.empty() && expected.back() == ' ')
      expected.pop_back();
    while (!expected.empty() && expected.front() == ' ')
      expected.erase(0, 1);
    // Without blanks to cut at, the chunks split mid-word and nothing is swallowed, so they are
    // glued together directly.
    if (c.text == unbroken || c.text == accents) {
      std::string glued;
      for (const std::string& chunk : chunks)
        glued += chunk;
      EXPECT_EQ(glued, expected);
    } else {
      EXPECT_EQ(joined, expected) << c.text.substr(0, 20);
    }
    if (!c.sizes.empty()) {
      std::vector<std::size_t> sizes;
      for (const std::string& chunk : chunks)
        sizes.push_back(chunk.size());
      EXPECT_EQ(sizes, c.sizes) << c.text.substr(0, 20);
    }
  }
  // Trimmed, the text has 1022 characters; four lines hold 1016 and the three cuts swallow at most
  // 3 blanks, 1019 in all, so a fifth is needed.
  EXPECT_GE(SplitChatText(words).size(), 5u);
}

TEST(TypingIndicator, SendsAMarkerAboutEveryFourSecondsWhileTyping) {
  TypingIndicator typing;
  std::string input;
  std::vector<std::int64_t> sentAt;
  for (std::int64_t now = 0; now < 10000; now += 100) {
    input += 'a';
    if (typing.Step(now, input).sendMarker) sentAt.push_back(now);
  }
  // More than 4000 ms must have passed since the last marker: with a step every 100 ms, 4000 is
  // too early and 4100 is the next chance.
  EXPECT_EQ(sentAt, (std::vector<std::int64_t>{0, 4100, 8200}));
}

TEST(TypingIndicator, SendsNothingForUnchangedOrEmptyInput) {
  TypingIndicator typing;
  EXPECT_FALSE(typing.Step(0, "").sendMarker);
  EXPECT_TRUE(typing.Step(100, "x").sendMarker);
  // 4900 ms have passed since the marker, so only the unchanged text holds this one back.
  EXPECT_FALSE(typing.Step(5000, "x").sendMarker);  // unchanged
  EXPECT_FALSE(typing.Step(9000, "").sendMarker);   // cleared after sending
  EXPECT_FALSE(typing.Step(9100, "").sendMarker);
  EXPECT_TRUE(typing.Step(9200, "y").sendMarker);
}

TEST(TypingIndicator, LabelLastsFiveSecondsOrEndsWithALine) {
  struct Step {
    std::int64_t now;
    bool markerSeen;
    bool lineSeen;
    bool clears;
  };
  // A marker seen at 1000 keeps the label through 6000 and clears it at 6001. The line seen at
  // 7500 ends the next label early, but the clearing is reported by the following Step, at 7600,
  // and not by LineSeen itself.
  const Step steps[] = {
      {0, false, false, false},   {1000, true, false, false},  {6000, false, false, false},
      {6001, false, false, true}, {6100, false, false, false},  // cleared once
      {7000, true, false, false}, {7500, false, true, false},  {7600, false, false, true},
  };
  TypingIndicator typing;
  for (const Step& s : steps) {
    if (s.markerSeen) typing.MarkerSeen(s.now);
    if (s.lineSeen) typing.LineSeen(s.now);
    // Rows that feed in an event do not call Step, so their clears value is not checked.
    if (s.markerSeen || s.lineSeen) continue;
    EXPECT_EQ(typing.Step(s.now, "").clearLabel, s.clears) << s.now;
  }
}

}  // namespace
}  // namespace qv
