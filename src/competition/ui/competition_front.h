// What the competition windows ask of the network front and of the online
// session controller, as one table of calls. The online rooms fill it when
// they are installed (InstallOnline); a test fills it with its own fakes.
// An empty entry does nothing, or answers as its comment says. Main thread
// only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "competition/competition_lists.h"
#include "competition/games_list.h"
#include "competition/session_row.h"
#include "online/front/session_records.h"

namespace qv {

// What a yes to the leave question carries out again once the running game
// is left (CompetitionFront::setPendingAction): the window's action that
// asked it.
inline constexpr int kPendingCreateGame = 0;          // Create game's Create
inline constexpr int kPendingChallengeAll = 1024;     // the Ladder info window's
inline constexpr int kPendingChallengePlayer = 1280;  // challenges
inline constexpr int kPendingSimulInvitation = 4096;  // the simul's invitation

struct CompetitionFront {
  // The session the lobby lists under this id, as a row; none when its
  // description or its parameters are no longer listed.
  std::function<std::optional<ListedSession>(std::int32_t sessionId)> listedSession;
  std::function<int()> connectionState;  // empty: 1 (not connected)
  std::function<int()> pendingCommand;   // empty: 0 (none)
  std::function<bool()> readyForOnlinePlay;
  std::function<std::int32_t()> activeSession;  // the session's own id; empty: -1
  std::function<bool()> resumePending;
  // The own id of the stored game's session; none without a stored game.
  std::function<std::optional<std::int32_t>()> storedResumeSession;
  std::function<bool(PlayerInfoRecord& record)> ownPlayerRecord;
  // The own lobby player's name and address; false without one.
  std::function<bool(std::string& name, std::string& address)> ownPlayer;
  // The lobby players and the searches they published.
  std::function<std::vector<SearchingPlayer>()> searchingPlayers;
  std::function<int()> inTournamentArea;  // empty: 0
  // The current folder's index among the folders of its kind (empty: 0).
  std::function<int()> currentLobbyIndex;
  std::function<bool()> isScheduledTournamentSession;
  std::function<bool(const std::string& name)> friendListContains;

  // The session controller.
  std::function<bool()> hasActiveOnlineGame;
  std::function<void()> leaveOnlineGame;
  std::function<void(bool all)> closeDialogs;
  std::function<void(int state, int priority)> setStatus;
  // A Yes/No question of the tournament watch in the status prompt; its
  // yes takes the user to the tournament area or the board. False when the
  // prompt is off.
  std::function<bool(int message, const std::string& text, int priority)> askTournamentQuestion;
  // A notice of the tournament watch (the minutes left to wait, a game
  // decided by an absence) in the status prompt, with OK. False when the
  // prompt is off.
  std::function<bool(int message, const std::string& text, int priority)> showTournamentNotice;
  // The code of the online message the status prompt holds; empty or 0:
  // none.
  std::function<int()> promptMessage;
  std::function<void(bool show)> requestRefresh;
  std::function<void(int action)> setPendingAction;  // kPending...
  std::function<void(bool set)> setJoinGameFlag;
  std::function<bool()> hasChallengeTarget;
  std::function<void()> clearChallengeTarget;
  // Arms the challenge of the lobby player of that name, sent once the
  // session created next is up; false when no such player is in the lobby.
  std::function<bool(const std::string& name)> challengePlayer;
  // The lobby state of the player of that name (0 idle ... 5); empty or -1:
  // not in the lobby.
  std::function<int(const std::string& name)> playerLobbyState;
  // The user closed the Create game window: its challenge does not go out.
  std::function<void()> withdrawChallenge;

  // The network front's commands.
  // password: what the user typed for a private session, else empty.
  std::function<void(std::int32_t session, bool spectator, const std::string& password)>
      startJoinRoom;
  std::function<void(bool spectator)> setSpectating;
  std::function<bool()> isSpectating;
  std::function<void(const CreateSessionArgs& args)> createGameSession;
  // The secret a private session admits with, once the front made it.
  std::function<std::string()> activeSessionPassword;
  std::function<void(int code)> command;
  std::function<int()> lastCommandStatus;  // empty: 0
  std::function<void()> startCreateRoomTask;
  // Leaves any game and moves to the tournament area's folder (the lobby
  // change completes later); false when the service lists no area or the
  // move could not start.
  std::function<bool()> enterTournamentArea;
  std::function<void(int gameType, int mode, int colour, int variant)> setPlayerStats;

  // A message in the program's modeless message box.
  std::function<void(const std::string& text)> showMessage;

  // The session the user is in: whether he hosts it, and its players and
  // seats (from the lobby's listing in service mode, from the session itself
  // on a LAN; false when it is not found).
  std::function<bool()> isSessionHost;
  std::function<bool(int& players, int& maxPlayers)> activeSessionCounts;
  // The same counts as the session itself holds them, in service mode too:
  // a joiner's session counts him as soon as his join completes, before the
  // lobby's listing does.
  std::function<bool(int& players, int& maxPlayers)> ownSessionCounts;
};

CompetitionFront& TheCompetitionFront();

// The answers of the table with its defaults.
int FrontConnectionState();
int FrontPendingCommand();
std::int32_t FrontActiveSession();
int FrontInTournamentArea();
// The name the web host knows the user by: the online account's, else the
// program's user name.
std::string WebAccountName();
// The user's online ratings per category (bullet, blitz, standard) as his
// record keeps them.
OwnRatings CurrentOnlineRatings();
// The user's ratings per category as the room's own player record has them
// (the record a joiner's rating check reads, so that an exhibition's "My
// Level" range is the one his opponents are measured against); the user
// record's when the room gives no record.
OwnRatings OwnPlayerRatings();

// Creates the game session the arguments describe: in service mode through
// the create-room task, on a LAN with commands 9 and 10; then the prompt is
// refreshed.
void CreateSessionThroughFront(const CreateSessionArgs& args, bool serviceMode);

}  // namespace qv
