// What the Send button of a chat window does with the input line, and when a
// private window tells its peer that the user is typing. The windows read
// the input line and the clock and carry out the decision; the rules here
// keep no state but what their objects hold. UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// The longest text one chat line carries (the input line's limit).
inline constexpr std::size_t kChatLineLimit = 254;
inline constexpr std::int64_t kChatRepeatMs = 5000;

// The last line sent from a family of chat windows, so that the same text is
// not sent twice within five seconds.
class ChatRepeatFilter {
 public:
  // False when text equals the last recorded text and fewer than 5000 ms
  // have passed since it was recorded; otherwise records it and says true.
  bool Admit(std::string_view text, std::int64_t nowMs);

 private:
  std::string last_;
  std::int64_t lastMs_ = 0;
  bool hasLast_ = false;
};

struct ChatSendDecision {
  enum class Action {
    kKeepInput,   // nothing sent, the input line keeps what was typed
    kClearInput,  // nothing sent (blanks only), the input line is cleared
    kSend,        // send text, then clear the input line
  };
  Action action = Action::kKeepInput;
  std::string text;  // the line to send: trimmed, with its '#' for an emote
};

// The send rules for the input line's text: a leading '#' marks an emote;
// an empty text is kept; the repeat filter sees the text after the '#' and
// before trimming; blanks around the text are removed, and blanks only are
// not sent.
ChatSendDecision DecideChatSend(std::string_view input, ChatRepeatFilter& filter,
                                std::int64_t nowMs);

// Cuts a text into chunks of at most limit bytes for chat lines, at blanks
// where a chunk holds one, never inside a UTF-8 character; the blanks at a
// cut are dropped and no chunk is empty. A text that fits is one chunk.
std::vector<std::string> SplitChatText(std::string_view text, std::size_t limit = kChatLineLimit);

// The typing indicator of one private window. Timer 14 calls Step every
// 100 ms with the input line's text; a marker from the peer calls
// MarkerSeen, a real line from him LineSeen.
class TypingIndicator {
 public:
  static constexpr std::int64_t kResendMs = 4000;
  static constexpr std::int64_t kLabelMs = 5000;

  struct StepResult {
    bool clearLabel = false;  // the peer's marker is older than 5 s
    bool sendMarker = false;  // tell the peer that the user types
  };
  StepResult Step(std::int64_t nowMs, std::string_view input);
  void MarkerSeen(std::int64_t nowMs) {
    lastSeenMs_ = nowMs;
    seen_ = true;
  }
  // A line from the peer ends his typing: the next step clears the label.
  void LineSeen(std::int64_t nowMs) {
    lastSeenMs_ = nowMs - kLabelMs - 1000;
    seen_ = true;
  }

 private:
  std::string lastEdit_;
  std::int64_t lastSentMs_ = 0;
  std::int64_t lastSeenMs_ = 0;
  bool sent_ = false;
  bool seen_ = false;
};

}  // namespace qv
