// The tournaments' wiring into the program: the tournament windows' requests
// through the web client, the host's clock from their answers, the watch
// over the user's next scheduled game on the session controller's poll
// step, "Join game", and the online room's Create New Tournament command.
// InstallOnlineTournaments is called once at start-up, after the online rooms.
#pragma once

#include <cstdint>

namespace qv {

void InstallOnlineTournaments();
// The room command: the experience check, then the wizard, modal.
void RunCreateTournamentWizard();
// The watched match emptied but for its notices, and getnextgame asked.
void RequestNextTournamentGame();
// "Join game": tells the host the user came and brings him to the game
// (White creates it, Black joins White's); a refusal is shown. Outside the
// tournament area it moves there first and goes on once the folder changed.
void JoinTournamentGame();
// The folder changed: a "Join game" that moved to the area goes on to the
// game (anywhere else it is dropped).
void ContinueTournamentGameJoin();
// The user's game of the tournament ended: the result sent to the host,
// which books it only when both players report the same.
void ReportTournamentGame(std::int32_t tournamentId, int result, bool localWhite);
// One step of the watch, as the poll step runs it: after a log-in the
// tournaments and the next game are asked for first.
void WatchTournamentMatch();
// The watch's own step over the scheduled match, with what the competition
// front tells; its messages go to the status prompt.
void StepTournamentWatch();

}  // namespace qv
