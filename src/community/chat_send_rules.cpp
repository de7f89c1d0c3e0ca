/*
 * Decides what happens to typed chat input, cuts long text into chunks and paces the typing
 * marker. Callers pass the time in, so the repeat filter and the indicator judge intervals only
 * from the values given.
 */
#include "community/chat_send_rules.h"

namespace qv {

namespace {

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ')
    text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ')
    text.remove_suffix(1);
  return text;
}

bool IsUtf8Tail(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

bool ChatRepeatFilter::Admit(std::string_view text, std::int64_t nowMs) {
  // A refused repeat leaves lastMs_ alone, so the window runs from the last admitted text.
  if (hasLast_ && text == last_ && nowMs - lastMs_ < kChatRepeatMs) return false;
  last_ = text;
  lastMs_ = nowMs;
  hasLast_ = true;
  return true;
}

ChatSendDecision DecideChatSend(std::string_view input, ChatRepeatFilter& filter,
                                std::int64_t nowMs) {
  ChatSendDecision decision;
  const bool emote = !input.empty() && input.front() == '#';
  if (emote) input.remove_prefix(1);
  if (input.empty()) return decision;
  // The filter sees the text without its '#' and before trimming, so "#hi" soon after "hi" counts
  // as a repeat.
  if (!filter.Admit(input, nowMs)) return decision;
  const std::string_view trimmed = TrimBlanks(input);
  if (trimmed.empty()) {
    decision.action = ChatSendDecision::Action::kClearInput;
    return decision;
  }
  decision.action = ChatSendDecision::Action::kSend;
  if (emote) decision.text = "#";
  decision.text.append(trimmed);
  return decision;
}

std::vector<std::string> SplitChatText(std::string_view text, std::size_t limit) {
  std::vector<std::string> chunks;
  if (limit == 0) limit = 1;
  text = TrimBlanks(text);
  while (!text.empty()) {
    if (text.size() <= limit) {
      chunks.emplace_back(text);
      break;
    }
    std::size_t cut = limit;
    // Looks one byte past the limit so that a word ending exactly there stays whole: "hello world"
    // with limit 5 gives "hello" and "world".
    const std::size_t blank = text.substr(0, limit + 1).rfind(' ');
    if (blank != std::string_view::npos && blank > 0) {
      cut = blank;
    } else {
      while (cut > 0 && IsUtf8Tail(text[cut]))
        --cut;
      if (cut == 0) cut = limit;  // not UTF-8: a plain byte cut
    }
    chunks.emplace_back(TrimBlanks(text.substr(0, cut)));
    text = TrimBlanks(text.substr(cut));
  }
  return chunks;
}

TypingIndicator::StepResult TypingIndicator::Step(std::int64_t nowMs, std::string_view input) {
  StepResult result;
  if (seen_ && nowMs - lastSeenMs_ > kLabelMs) {
    result.clearLabel = true;
    seen_ = false;
  }
  // Returns before lastEdit_ is updated, so text changed during the wait still counts as new
  // afterwards.
  if (sent_ && nowMs - lastSentMs_ <= kResendMs) return result;
  if (input == lastEdit_) return result;
  lastEdit_ = input;
  // Emptied input is remembered but sends no marker; retyping the same text then counts as a
  // change.
  if (input.empty()) return result;
  lastSentMs_ = nowMs;
  sent_ = true;
  result.sendMarker = true;
  return result;
}

}  // namespace qv
