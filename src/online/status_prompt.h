// The one status prompt of the online rooms, as a queue. Two producers raise
// prompts: session states (`SetStatus`, priority stored times ten) and the
// web features' messages (`ShowOnlineMessage`, priority stored as given).
// A prompt that the pending one outranks is not lost: it waits, and when the
// pending prompt is closed the highest waiting one takes its place (first
// raised first among equals). The texts are bounded to the prompt's 256
// characters. The controller owns one queue and drives the box from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace qv {

inline constexpr int kPromptTextSize = 256;
inline constexpr int kStatusIdle = 2;
inline constexpr int kStatusMessage = 1;
inline constexpr int kStatusSwitchedOff = 45;
// The question before moving to another lobby folder.
inline constexpr int kStatusChangeLobby = 7;
inline constexpr int kStatusResumeWait = 10;
// The scheduled tournament has no more games for the user in the area:
// whether to leave it.
inline constexpr int kStatusNoMoreTournamentGames = 94;
// White waits at the scheduled tournament game: whether to join it.
inline constexpr int kStatusTournamentOpponentWaiting = 95;
// The scheduled tournament game starts now.
inline constexpr int kMessageTournamentGameStarts = 131;
// A tournament match about to start: replaces a prompt of any priority.
inline constexpr int kMessageTournamentMatch = 137;
// An invitation into a clan: whether to join it.
inline constexpr int kMessageClanInvitation = 157;
// The Player List's challenge to a player who already hosts a listed game:
// join that game, or send the challenge anyway.
inline constexpr int kMessagePlayerHostsGame = 143;
// Change User's question: leave the service to log in as another user.
inline constexpr int kMessageChangeUser = 183;
// A challenge's session could not be joined.
inline constexpr int kStatusCannotJoinChallenge = 20;
inline constexpr int kMaxKeptPrompts = 16;

struct StatusPrompt {
  bool isMessage = false;  // a web-feature message (code 100-194), else a state
  int code = 0;
  int priorityValue = 0;  // as stored: a state's priority times ten
  bool operator==(const StatusPrompt&) const = default;
};

enum class PromptOutcome {
  kPending,  // the prompt is the pending one now
  kKept,     // outranked: it waits for the pending one to close
  kSwitchedOff,
};

class StatusPromptQueue {
 public:
  PromptOutcome SetStatus(int state, int priority);
  PromptOutcome ShowOnlineMessage(int code, int priority);
  // The wait for a lost opponent: state 10 below every priority from 1 up.
  void SetResumeWait();

  // Status code as the controller reports it: 1 message, 2 idle, else state.
  int Status() const;
  int StoredPriority() const { return pending_ ? pending_->priorityValue : idlePriority_; }
  const std::optional<StatusPrompt>& Pending() const { return pending_; }
  std::size_t KeptCount() const { return kept_.size(); }
  void MarkShown() { shown_ = pending_.has_value(); }
  bool Shown() const { return shown_; }
  // Moves on whenever the pending prompt changes (raised, replaced, closed,
  // reset): a box knows from it whether the prompt it shows is still the
  // pending one.
  std::uint32_t Serial() const { return serial_; }

  // The box was answered or closed: back to idle, then the highest waiting
  // prompt becomes pending. Returns it.
  std::optional<StatusPrompt> Close();
  // Idle, and nothing waits.
  void Reset();

 private:
  PromptOutcome Raise(const StatusPrompt& prompt, bool outranked);
  void Keep(const StatusPrompt& prompt);

  std::optional<StatusPrompt> pending_;
  std::deque<StatusPrompt> kept_;
  int idlePriority_ = 0;
  bool switchedOff_ = false;
  bool shown_ = false;
  std::uint32_t serial_ = 0;
};

// printf into at most kPromptTextSize - 1 bytes; a longer text is cut.
std::string FormatPromptText(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A state text with the service's error text behind it, bounded the same way.
std::string AppendServiceError(const std::string& text, const std::string& error);

// The clan invitation question (message 157), or nothing when the clan is
// not listed: then the invitation is declined instead of asked.
struct ClanSummary {
  std::string managerName;
  std::string clanName;
};
std::optional<std::string> ClanInvitationText(const ClanSummary* clan, bool alreadyInClan);

// The question of message 143: the host's name, and for a game other than
// a simultaneous exhibition its time control's category and whether it is
// rated.
std::string PlayerHostsGameText(const std::string& hostName, std::uint32_t flags, int minutes,
                                int bonus);

}  // namespace qv
