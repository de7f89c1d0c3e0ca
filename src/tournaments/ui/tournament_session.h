// The current tournament of the tournament room and the flow of its games:
// a pairing's game is created on the room's board with both entrants' player
// slots, its result comes back through the end-of-game timer, is stored with
// the entrants' counters, appended to the tournament's PGN file and saved;
// then the next Swiss round is paired when one is due. The windows ask the
// user; everything here runs on the main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "tournaments/tournament.h"

namespace qv {

struct GameRecord;

struct TournamentSession {
  Tournament tournament;
  std::string path;         // the tournament file, absolute
  int currentPairing = -1;  // the pairing being played or chosen
  bool scriptSeries = false;
  int currentPreset = -1;  // the running pre-defined tournament, -1 for none
  // The adjourned game a loaded file held, at its move, and its pairing; kept
  // until that pairing is played or decided (the record's resume pending).
  std::shared_ptr<GameRecord> resumeGame;
  int resumePairing = -1;
  // Asks the windows to show the state again (schedule, standings).
  std::function<void()> changed;
  // A message for the user; empty: none is shown.
  std::function<void(const std::string& text)> message;
};
TournamentSession& TheTournamentSession();

bool HasTournament();
// Replaces the current tournament with a new one saved at path.
bool AdoptNewTournament(Tournament t, const std::string& path);
// Loads a tournament file; a failed load keeps the current tournament.
bool LoadTournamentPath(const std::string& path);
// Saves the current tournament; with a game in progress the game is stored
// adjourned in the file.
bool SaveCurrentTournament(GameRecord* adjourned = nullptr);

// The name the windows give the current tournament: a pre-defined one's own
// name, else its file's name without the extension.
std::string TournamentTitle();

// The pairing that has to be played before any other: the adjourned game
// (resumed at its move), -1 when there is none.
int PendingPairing();

// Whether the pairing may be played now, and whether both sides are computers.
bool IsPlayablePairing(int pairing);
bool IsComputerPairing(int pairing);

// Creates the pairing's game on the room's board and starts its engines;
// false when the game cannot be made. A game whose engine does not start is
// ended as aborted and the answer is still true. The pending adjourned game
// goes on at the move where it stopped, with its clocks.
bool StartPairingGame(int pairing);
// Decides the pairing between two computer entrants from their ratings.
bool QuickResult(int pairing);
// The end of a tournament game (the end-of-game timer's hand-over).
void FinishTournamentGame(GameRecord* game);
// The running game was adjourned into the tournament file: play stops until
// the tournament is continued, which resumes it at its move.
void CloseAdjournedTournamentGame();
// A tournament game of room 10 is being played.
bool IsTournamentGameRunning();

// Where a new tournament file goes by default: "<user folder>".
std::string TournamentFolder();

// The game-script series of the tournament rooms ("tournamentroom2.CSC" in
// the user's folder): each step starts the first game without a result; the
// game's end writes its result and asks for the next step. False when there
// is no script. `post` asks for the next step later (from the main loop).
void SetScriptStepPoster(std::function<void()> post);
bool StartScriptSeriesIfAny();
// The script file of the user ("" without a user) and the request for its next step.
std::string TournamentRoomScriptPath();
void PostTournamentScriptStep();
void RunTournamentRoomScript();

}  // namespace qv
