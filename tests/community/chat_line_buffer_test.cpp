/*
 * Checks the path of a chat message from typed text to stored display lines: the sender's name is
 * joined on, the text is wrapped to a pixel width, and the lines go into a bounded buffer. Widths
 * come from a function the caller passes in, so a fixed width per character replaces real fonts
 * here and makes the breaks predictable. The last test covers the separate question of whether the
 * list should scroll along with a new line.
 */
#include "community/chat_line_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

// Every character (UTF-8 sequence) is charWidth pixels wide.
TextWidthFunction FixedWidth(int charWidth) {
  // Bytes of the form 10xxxxxx continue a UTF-8 character, so counting the other bytes counts
  // characters.
  return [charWidth](std::string_view text) {
    int characters = 0;
    for (char c : text) {
      if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;
    }
    return characters * charWidth;
  };
}

// Gives a text of exactly the asked length by cutting the last word: for 254 it ends in "checkma".
std::string WordsOfLength(std::size_t length) {
  static const char* kWords[] = {"knight", "to", "f3", "takes", "the", "pawn", "and", "checkmates"};
  std::string text;
  for (std::size_t i = 0; text.size() < length; ++i) {
    if (!text.empty()) text += ' ';
    text += kWords[i % 8];
  }
  text.resize(length);
  return text;
}

TEST(ComposeChatMessage, NamesTheSenderAndTakesEmotes) {
  struct Case {
    const char* text;
    const char* name;
    const char* message;
  };
  const Case cases[] = {
      {"hello", "", "hello"}, {"hello", "Ann", "Ann : hello"}, {"#waves", "Ann", "Ann waves"},
      {"#", "Ann", "Ann "},   {"#waves", "", "#waves"},  // a status line is shown as it is
  };
  for (const Case& c : cases)
    EXPECT_EQ(ComposeChatMessage(c.text, c.name), c.message) << c.text;
}

TEST(WrapChatMessage, BreaksAtWordsWithThreeBlankIndents) {
  struct Case {
    const char* message;
    int width;
    std::vector<std::string> lines;
  };
  // A line must stay narrower than the window, not equal to it: at width 5 only "abcd" fits. The
  // blank at a word break is not dropped but opens the next line, so "gamma" follows four blanks,
  // three of indent and one of its own.
  const Case cases[] = {
      {"alpha beta gamma", 12, {"alpha beta", "    gamma"}},
      {"alpha beta gamma", 100, {"alpha beta gamma"}},
      {"abcdefghij", 5, {"abcd", "   e", "   f", "   g", "   h", "   i", "   j"}},
      // narrower than the indent: still one character a line
      {"abc", 2, {"a", "   b", "   c"}},
      {"abc", 0, {"a", "   b", "   c"}},
      {"", 10, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WrapChatMessage(c.message, c.width, FixedWidth(1)), c.lines) << c.message;
  }
}

TEST(WrapChatMessage, LongLineInNarrowWindowsKeepsEveryCharacter) {
  const std::string message = ComposeChatMessage(WordsOfLength(254), "Somebody");
  for (int width : {1, 7, 20, 60, 140, 700, 5000}) {
    SCOPED_TRACE(width);
    const std::vector<std::string> lines = WrapChatMessage(message, width, FixedWidth(7));
    ASSERT_FALSE(lines.empty());
    std::string joined = lines[0];
    for (std::size_t i = 1; i < lines.size(); ++i) {
      // Continuation lines must carry the indent and at least one character of the message. Taking
      // the indent off and joining the rest has to restore the message exactly, blanks included.
      ASSERT_EQ(lines[i].compare(0, 3, "   "), 0) << lines[i];
      ASSERT_GT(lines[i].size(), 3u);
      joined += lines[i].substr(3);
    }
    EXPECT_EQ(joined, message);
    for (const std::string& line : lines) {
      // The first line has no indent; comparing addresses tells it from the others.
      const std::size_t own = line.size() - (&line == &lines[0] ? 0 : 3);
      // A line wider than the window holds only its one forced character.
      if (static_cast<int>(line.size()) * 7 >= width) {
        EXPECT_EQ(own, 1u) << line;
      }
    }
    // At 140 pixels and 7 per character, 19 characters fit, which leaves 16 after the indent,
    // enough for a blank and the ten letters of "checkmates".
    if (width >= 140) {
      // Wide enough for every word: no word is cut.
      for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        EXPECT_NE(lines[i].back(), ' ') << lines[i];
        // Index 3 is the first character after the indent, and there the blank from the break must
        // stand.
        EXPECT_EQ(lines[i + 1][3], ' ') << lines[i + 1];
      }
    }
  }
  // The message has 265 characters; with 19 on the first line and at most 16 on each later one it
  // needs at least 17 lines.
  EXPECT_GT(WrapChatMessage(message, 140, FixedWidth(7)).size(), 10u);
}

TEST(WrapChatMessage, NeverCutsAUtf8Character) {
  const std::string message = "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9 \xE2\x99\x9E\xE2\x99\x9E";
  for (int width : {1, 2, 3, 5, 8}) {
    for (const std::string& line : WrapChatMessage(message, width, FixedWidth(1))) {
      const std::string own = line.compare(0, 3, "   ") == 0 ? line.substr(3) : line;
      ASSERT_FALSE(own.empty());
      // A line may not start with a continuation byte, nor end with a lone lead byte. Together the
      // two checks catch a cut at either place inside a three-byte character, since a cut after
      // its second byte shows at the start of the next line.
      EXPECT_NE(static_cast<unsigned char>(own[0]) & 0xC0, 0x80) << width;
      const unsigned char last = static_cast<unsigned char>(own.back());
      EXPECT_TRUE(last < 0x80 || (last & 0xC0) == 0x80) << width;
    }
  }
}

TEST(ChatLineBuffer, KeepsAtMostFiveThousandLines) {
  struct Case {
    int added;
    std::size_t kept;
    const char* first;
  };
  const Case cases[] = {
      {5000, 5000, "line 0"}, {5001, 4901, "line 100"}, {5101, 5001 - 100, "line 200"}};
  for (const Case& c : cases) {
    ChatLineBuffer buffer;
    for (int i = 0; i < c.added; ++i)
      buffer.Add("line " + std::to_string(i), ChatLineKind::kInfo);
    EXPECT_EQ(buffer.size(), c.kept) << c.added;
    EXPECT_EQ(buffer.at(0).text, c.first) << c.added;
    EXPECT_EQ(buffer.at(buffer.size() - 1).text, "line " + std::to_string(c.added - 1));
  }
}

TEST(ChatLineBuffer, AddsWrappedMessagesWithTheirKind) {
  ChatLineBuffer buffer;
  // The result is the number of lines added. The flag picks the kind, true for kInfo and false for
  // kConversation, and every line of a wrapped message gets it.
  EXPECT_EQ(buffer.AddWrapped("alpha beta gamma", "", true, 12, FixedWidth(1)), 2);
  EXPECT_EQ(buffer.AddWrapped("hi", "Bob", false, 100, FixedWidth(1)), 1);
  EXPECT_EQ(buffer.AddWrapped("", "", false, 100, FixedWidth(1)), 0);
  ASSERT_EQ(buffer.size(), 3u);
  EXPECT_EQ(buffer.at(1).kind, ChatLineKind::kInfo);
  EXPECT_EQ(buffer.at(2).kind, ChatLineKind::kConversation);
  // Each line ends with CR LF, the last one too, and wrapped lines keep their indent.
  EXPECT_EQ(buffer.ClipboardText(), "alpha beta\r\n    gamma\r\nBob : hi\r\n");
  buffer.Clear();
  EXPECT_EQ(buffer.ClipboardText(), "");
}

TEST(ChatListFollowsNewLine, FollowsUnlessScrolledBack) {
  struct Case {
    int selection;
    int count;
    bool follows;
  };
  // With 10 lines, no selection (-1) or a selection in the last two rows, 8 or 9, follows; 7
  // counts as scrolled back.
  const Case cases[] = {{-1, 10, true}, {9, 10, true}, {8, 10, true}, {7, 10, false}, {0, 1, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(ChatListFollowsNewLine(c.selection, c.count), c.follows) << c.selection;
  }
}

}  // namespace
}  // namespace qv
