// The watch over the user's next scheduled tournament game, run on every
// online tick: the seconds to the start counted down on the clock it is
// given, the reminders 10, 5 and 1 minutes before the start and at the start
// (each once per game), Black asked to join White's game at most once a
// minute, the countdown text of the 3D menu, and the end of the waiting
// time. The decision of a game whose player did not come is the web
// host's: at the end of the waiting time the watch leaves the game and asks
// for the next one, and sends no result of its own. Pure: the controller
// hands in what it knows each tick and acts through the callbacks.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace qv {

// Online messages of the watch.
enum MatchWatchMessage : int {
  kMatchIn10Minutes = 128,
  kMatchIn5Minutes = 129,
  kMatchIn1Minute = 130,
  kMatchStarts = 131,
  kMatchWaitingMinutes = 137,
  kMatchOpponentAbsent = 138,
  kMatchOwnWaitOver = 139,
  kMatchLostOutside = 140,
  kMatchInProgress = 185,
};
// Status prompt: Black is asked to join White's waiting game.
inline constexpr int kMatchJoinPrompt = 95;
inline constexpr int kMatchHiddenKey = -123456;

struct ScheduledMatchState {
  std::string whiteName;
  std::string blackName;
  std::string opponentName;
  std::int32_t tournamentId = 0;  // 0: nothing scheduled
  std::int32_t round = 0;
  std::uint32_t startTime = 0;  // on the host's clock; the earliest game stays
  std::int32_t secondsToStart = 0;
  std::int32_t lobbyIndex = 0;
  std::array<bool, 4> notified{};  // 128, 129, 130, 131 shown
  bool areaNotice = false;         // 131 shown in the tournament area
  std::int64_t timeStamp = 0;      // the previous tick's clock; 0 before the first
  bool joined = false;
  bool refreshFlag = false;
  std::int32_t hostSessionKey = 0;
  std::int32_t reaskSeconds = 0;
  int minutesShown = -1;  // the count of the last waiting notice
  int menuKey = kMatchHiddenKey;
  // While the game is asked for again (the record emptied meanwhile): the
  // game the kept notices and joined mark belong to, so that a reply for
  // that same game takes them back.
  std::int32_t askedTournamentId = 0;
  std::int32_t askedRound = 0;
};

// What the controller knows at a tick.
struct MatchWatchInputs {
  std::int64_t now = 0;  // seconds since 1970
  int connectionState = 0;
  bool haveTournaments = false;
  bool commandPending = false;
  bool inArea = false;
  int waitMinutes = 5;
  bool gameRunning = false;  // the user plays a game (in-game state 2)
  bool spectating = false;
  bool resumePending = false;
  bool whiteSessionListed = false;  // White's session on the Online Games page
  bool readyForOnlinePlay = false;
  int promptMessage = 0;  // the status prompt's current message code
};

struct MatchWatchActions {
  // Shows an online message; false when the prompt refused it.
  std::function<bool(int message, int priority)> showMessage;
  std::function<void()> requestRefresh;
  std::function<void()> requestNextGame;
  std::function<void()> leaveOnlineGame;
  std::function<void(int status, int priority)> setStatus;
  std::function<void()> joinWhiteSession;
  // The 3D menu's countdown: a text, or an empty one to hide it.
  std::function<void(const std::string& text)> menuText;
  std::function<void()> redrawMenu;
};

// The waiting time in minutes: 5 with nothing scheduled, an unlisted
// tournament or daily rounds; else 1 for bullet (2 minutes a game or
// less), 3 for blitz (up to 10), 5 otherwise.
int TournamentWaitMinutes(bool scheduled, bool listed, int timeType, int minutesPerGame);

void WatchScheduledMatch(ScheduledMatchState& match, const MatchWatchInputs& in,
                         const MatchWatchActions& act);

}  // namespace qv
