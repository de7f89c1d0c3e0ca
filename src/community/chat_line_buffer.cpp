#include "community/chat_line_buffer.h"

#include <utility>

namespace qv {

namespace {

bool IsUtf8Continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The largest end in (pos, length] whose line fits; at least one whole
// character after pos even when nothing fits. Widths grow with the text, so
// the ends are searched by halves over the character boundaries.
std::size_t FittingEnd(std::string_view message, std::size_t pos, std::string_view indent,
                       int availableWidth, const TextWidthFunction& width) {
  std::vector<std::size_t> ends;
  for (std::size_t end = pos + 1; end <= message.size(); ++end) {
    if (end == message.size() || !IsUtf8Continuation(message[end])) ends.push_back(end);
  }
  std::string candidate(indent);
  auto fits = [&](std::size_t end) {
    candidate.resize(indent.size());
    candidate.append(message.substr(pos, end - pos));
    return width(candidate) < availableWidth;
  };
  std::size_t low = 0;  // ends[low] is the forced end when nothing fits
  std::size_t high = ends.size();
  while (high - low > 1) {
    const std::size_t middle = low + (high - low) / 2;
    if (fits(ends[middle])) {
      low = middle;
    } else {
      high = middle;
    }
  }
  return ends[low];
}

// Moves a break back to the end of the last word before it, when the line
// holds a blank after its start.
std::size_t WordBreak(std::string_view message, std::size_t pos, std::size_t end) {
  std::size_t i = end;
  while (i > pos && message[i] != ' ')
    --i;
  if (message[i] != ' ') return end;
  while (i > pos && message[i] == ' ')
    --i;
  return i > pos ? i + 1 : end;
}

}  // namespace

std::string ComposeChatMessage(std::string_view text, std::string_view name) {
  std::string message;
  if (name.empty()) {
    message = text;
  } else if (!text.empty() && text.front() == '#') {
    message.append(name).append(" ").append(text.substr(1));
  } else {
    message.append(name).append(" : ").append(text);
  }
  return message;
}

std::vector<std::string> WrapChatMessage(std::string_view message, int availableWidth,
                                         const TextWidthFunction& width) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < message.size()) {
    const std::string_view indent = lines.empty() ? std::string_view() : kChatIndent;
    std::size_t end = FittingEnd(message, pos, indent, availableWidth, width);
    if (end < message.size()) end = WordBreak(message, pos, end);
    std::string line(indent);
    line.append(message.substr(pos, end - pos));
    lines.push_back(std::move(line));
    pos = end;
  }
  return lines;
}

bool ChatListFollowsNewLine(int selection, int count) {
  if (selection < 0) selection = count;
  return selection >= count - 2;
}

void ChatLineBuffer::Add(std::string text, ChatLineKind kind) {
  lines_.push_back(ChatDisplayLine{std::move(text), kind});
  if (lines_.size() > kChatLineCap) {
    lines_.erase(lines_.begin(), lines_.begin() + kChatLinesDropped);
  }
}

int ChatLineBuffer::AddWrapped(std::string_view text, std::string_view name, bool info,
                               int availableWidth, const TextWidthFunction& width) {
  const ChatLineKind kind = info ? ChatLineKind::kInfo : ChatLineKind::kConversation;
  std::vector<std::string> lines =
      WrapChatMessage(ComposeChatMessage(text, name), availableWidth, width);
  for (std::string& line : lines)
    Add(std::move(line), kind);
  return static_cast<int>(lines.size());
}

std::string ChatLineBuffer::ClipboardText() const {
  std::string text;
  for (const ChatDisplayLine& line : lines_)
    text.append(line.text).append("\r\n");
  return text;
}

}  // namespace qv
