/*
 * Keeps one pending prompt and a sorted waiting list, and builds the wording of some prompts. Both
 * raising methods work out whether the newcomer is outranked and pass that to Raise, which either
 * replaces the pending prompt or hands the newcomer to Keep. A replaced prompt is dropped, not
 * moved to the waiting list. Waiting prompts become pending only through Close, one per call.
 */
#include "online/status_prompt.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "online/time_control.h"

namespace qv {

PromptOutcome StatusPromptQueue::SetStatus(int state, int priority) {
  const StatusPrompt prompt{false, state, priority * 10};
  // Strictly lower, so an equal state replaces the pending prompt: with 40 stored, priority 4 gets
  // in and priority 3 waits.
  const bool outranked = prompt.priorityValue < StoredPriority();
  if (!outranked && state == kStatusSwitchedOff) {
    ++serial_;
    pending_.reset();
    shown_ = false;
    switchedOff_ = true;
    // With nothing pending, StoredPriority returns this value, so the switched-off state still
    // holds back lower prompts until Close or Reset zeroes it.
    idlePriority_ = prompt.priorityValue;
    return PromptOutcome::kSwitchedOff;
  }
  return Raise(prompt, outranked);
}

PromptOutcome StatusPromptQueue::ShowOnlineMessage(int code, int priority) {
  const StatusPrompt prompt{true, code, priority};
  // Unlike a state, a message of equal priority waits: with 40 stored, 40 is kept and 41 gets in.
  const bool outranked = code != kMessageTournamentMatch && StoredPriority() >= priority;
  return Raise(prompt, outranked);
}

void StatusPromptQueue::SetResumeWait() {
  ++serial_;
  // The raw 4 lies under the 10 that a state of priority 1 stores, so such a state replaces it.
  // The pending prompt is overwritten without a comparison, while waiting ones stay queued.
  pending_ = StatusPrompt{false, kStatusResumeWait, 4};
  switchedOff_ = false;
  shown_ = false;
}

PromptOutcome StatusPromptQueue::Raise(const StatusPrompt& prompt, bool outranked) {
  if (outranked) {
    Keep(prompt);
    return PromptOutcome::kKept;
  }
  ++serial_;
  pending_ = prompt;
  switchedOff_ = false;
  return PromptOutcome::kPending;
}

void StatusPromptQueue::Keep(const StatusPrompt& prompt) {
  // A prompt equal in all its fields to the pending or a waiting one is not queued again, so
  // repeated raising does not repeat the question.
  if (pending_ == prompt) return;
  if (std::find(kept_.begin(), kept_.end(), prompt) != kept_.end()) return;
  // Highest first; a newcomer goes behind its equals.
  auto at = std::find_if(kept_.begin(), kept_.end(), [&](const StatusPrompt& waiting) {
    return waiting.priorityValue < prompt.priorityValue;
  });
  kept_.insert(at, prompt);
  // Bounded: the lowest, latest waiting prompt goes first.
  if (kept_.size() > static_cast<std::size_t>(kMaxKeptPrompts)) kept_.pop_back();
}

int StatusPromptQueue::Status() const {
  if (pending_) return pending_->isMessage ? kStatusMessage : pending_->code;
  return switchedOff_ ? kStatusSwitchedOff : kStatusIdle;
}

std::optional<StatusPrompt> StatusPromptQueue::Close() {
  ++serial_;
  pending_.reset();
  shown_ = false;
  switchedOff_ = false;
  idlePriority_ = 0;
  if (kept_.empty()) return std::nullopt;
  // One serial step covers both the closing and this promotion; shown_ stays false until MarkShown
  // is called for the new prompt.
  pending_ = kept_.front();
  kept_.pop_front();
  return pending_;
}

void StatusPromptQueue::Reset() {
  ++serial_;
  pending_.reset();
  kept_.clear();
  shown_ = false;
  switchedOff_ = false;
  idlePriority_ = 0;
}

std::string FormatPromptText(const char* format, ...) {
  char buffer[kPromptTextSize] = {};
  va_list args;
  va_start(args, format);
  // vsnprintf ends the text with a zero even when it cuts it, so the buffer can be returned as a
  // string; only a negative result means there is no usable text.
  const int written = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (written < 0) return {};
  return buffer;
}

std::string AppendServiceError(const std::string& text, const std::string& error) {
  std::string joined = text + error;
  // The cut falls at the end, so the service's error loses characters before the state text does.
  if (joined.size() > static_cast<std::size_t>(kPromptTextSize - 1))
    joined.resize(kPromptTextSize - 1);
  return joined;
}

std::optional<std::string> ClanInvitationText(const ClanSummary* clan, bool alreadyInClan) {
  if (clan == nullptr) return std::nullopt;
  const char* format =
      alreadyInClan
          ? "%s invited you to join the %s clan. \n Joining another clan will automatically "
            "banish you from your current clan. \n Do you accept?"
          : "%s invited you to join the %s clan. Do you accept?";
  return FormatPromptText(format, clan->managerName.c_str(), clan->clanName.c_str());
}

std::string PlayerHostsGameText(const std::string& hostName, std::uint32_t flags, int minutes,
                                int bonus) {
  if ((flags & kSessionSimul) != 0)
    return FormatPromptText(
        "Player %s has already created a simultaneous game. Either join the game or send your "
        "challenge.",
        hostName.c_str());
  const int category = TimeControlCategory(flags, minutes, static_cast<std::uint32_t>(bonus));
  // The temporary string from RatedText lives until the whole return expression is done, so its
  // c_str() stays valid during formatting.
  return FormatPromptText(
      "Player %s has already created a game %s (%s). Either join the game or send your "
      "challenge.",
      hostName.c_str(), TimeControlName(category), RatedText(flags, false).c_str());
}

}  // namespace qv
