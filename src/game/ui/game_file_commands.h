// The game file commands: open a game file, save the current game, save a
// PGN text under a name the user picks.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "chess/board.h"
#include "platform/hook_slots.h"

namespace qv {

struct GameRecord;

// Path null: the open dialog asks. Answers the loaded game (a new record) or null.
GameRecord* OpenGameFile(const char* path);
// Path null: the save dialog asks. 1 when saved, 0 otherwise.
int SaveGameAs(const char* path, GameRecord* game);
// Path null: the save dialog asks. 1 when written, 0 when the user cancelled
// or the text does not read as a game (the reader's error is shown).
int SavePgnTextAs(const char* path, const std::string& pgnText);

// File kinds of the file dialog that the commands use.
constexpr int kFileKindSavedGame = 2;
constexpr int kFileKindPgn = 4;
constexpr int kFileKindPgnExport = 6;
constexpr int kFileKindTutorial = 7;
constexpr int kFileKindBoardText = 10;
constexpr int kFileKindFenText = 11;

// What the commands ask of the windows and sessions of other layers. Each
// entry may be empty; the note says what an empty one does.
struct FileCommandHooks {
  // The set-up editor's "Side To Move" question: nonzero when confirmed, with
  // the chosen side (16/32). Empty: the side read from the file is taken.
  std::function<int(Board88& board, int& side)> askSideToMove;
  // The academy's side of opening a tutorial: its tutorial windows are asked
  // to close, a running drill is ended when the user agrees, the tutorial
  // panel and the curriculum window are hidden, then the tutorial player opens
  // the file. Empty entries: no such window, no drill running, no player.
  std::function<void()> closeTutorialWindows;
  std::function<bool()> curriculumDrillRunning;
  std::function<void()> resumeDrillTimer;
  std::function<void()> pauseDrillTimer;
  std::function<void()> cancelCurriculumDrill;
  std::function<bool()> endgameDrillOpen;  // ended by the services' CancelEndgameDrill
  std::function<bool()> classicDrillOpen;
  std::function<void()> closeClassicDrill;
  std::function<void()> hideTutorialPanels;
  std::function<void(const std::string& path)> openTutorial;
  // Starts a game read from a PGN file in the kids room. Empty: the game is
  // loaded as in the game room.
  std::function<void(GameRecord* game)> startKidsGame;
  // The online rooms' session: a tutorial session, and the games of a hosted
  // simultaneous exhibition (empty when there is no board list).
  std::function<bool()> tutorialSession;
  std::function<std::vector<GameRecord*>()> simulBoardGames;
  // Writes the tutorial session's text to the path: 0, 303 or 305.
  std::function<int(const std::string& path)> writeTutorialText;
};
FileCommandHooks& FileCommands();
void VisitSlots(const FileCommandHooks& table, const SlotVisit& visit);

// The proposal of the save dialogs for the game in the current room.
std::string ProposedSaveName(GameRecord* game);

}  // namespace qv
