// The lines of one chat list: what the in-game, lobby, private and
// announcement lists show. A message is composed from its sender and text,
// wrapped to the list's width with a text-width function the window hands in
// (so the wrapping is tested without fonts), and appended as display lines.
// The list keeps at most 5000 lines: the line past that drops the 100
// oldest at once. UI thread only, like the windows that own the buffers.
#pragma once

#include <algorithm>
#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

inline constexpr std::size_t kChatLineCap = 5000;
inline constexpr std::size_t kChatLinesDropped = 100;
inline constexpr std::string_view kChatIndent = "   ";

// Colour kinds of a display line.
enum class ChatLineKind { kInfo = 1, kConversation = 3 };

struct ChatDisplayLine {
  std::string text;
  ChatLineKind kind = ChatLineKind::kConversation;
};

// Width in pixels of a text as the list draws it.
using TextWidthFunction = std::function<int(std::string_view)>;

// The message as shown: the text alone for an empty name, "name text" for an
// emote (text starting with '#', the '#' dropped), else "name : text".
std::string ComposeChatMessage(std::string_view text, std::string_view name);

// Cuts a message into display lines no wider than availableWidth (measured
// strictly below it). Continuation lines begin with three blanks; a break
// moves back to the end of a word when the line holds a blank after its
// start, and the blanks at a break begin the next line after its indent.
// Every line takes at least one character of the message, however narrow
// the width, and a multi-byte UTF-8 character is never cut. The lines with
// their indents removed give the message back.
std::vector<std::string> WrapChatMessage(std::string_view message, int availableWidth,
                                         const TextWidthFunction& width);

// Whether the list follows a new line: selection is the selected line or -1,
// count the lines after the new one was added.
bool ChatListFollowsNewLine(int selection, int count);

class ChatLineBuffer {
 public:
  // One display line; past kChatLineCap the kChatLinesDropped oldest go.
  void Add(std::string text, ChatLineKind kind);
  // Composes, wraps and adds one message; nothing for an empty message.
  // Returns the number of display lines added.
  int AddWrapped(std::string_view text, std::string_view name, bool info, int availableWidth,
                 const TextWidthFunction& width);
  void Clear() { lines_.clear(); }
  // Removes up to count of the oldest lines (a list model reports them
  // before the line that would pass the cap is added).
  void DropOldest(std::size_t count) {
    lines_.erase(lines_.begin(),
                 lines_.begin() + static_cast<std::ptrdiff_t>(std::min(count, lines_.size())));
  }

  std::size_t size() const { return lines_.size(); }
  const ChatDisplayLine& at(std::size_t index) const { return lines_.at(index); }
  // Every line followed by "\r\n": the text the copy command puts on the
  // clipboard.
  std::string ClipboardText() const;

 private:
  std::deque<ChatDisplayLine> lines_;
};

}  // namespace qv
