// The play rooms' game commands: New Game, Load, Paste, Set Up Game and
// Position, and the others of the game room's menu.
//
// The game room (room 1) and the set-up room (room 15) share these handlers;
// new and loaded games are registered for the play room entered last.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/command_ids.h"
#include "chess/board.h"
#include "platform/hook_slots.h"
#include "shell/room_command_table.h"

class QWidget;

namespace qv {

struct GameRecord;
struct RoomInfo;
class PopupMenu;

// Shortcut-tile commands of the play rooms.
enum PlayRoomTileCommand : int {
  kTileSetUpPosition = 21650,
  kTileNewGame = 21655,
  kTileAdvice = 21660,
  kTileGameAnalysis = 21665,
  kTileMyLevel = 21800,
};

// Texts shown by the commands.
inline constexpr const char* kAdjournedRatedLoadText =
    "You are trying to load an adjourned rated game. You must finish the game before you can "
    "load it into any game mode other than Expert.";
inline constexpr const char* kUnfinishedRatedCopyText =
    "You cannot copy an unfinished Rated Game to another room until the game is completed.";
inline constexpr const char* kInfiniteTimeNoticeText =
    "With infinite time your opponent thinks until you tell it to move. Choose Game > Force "
    "Move (Ctrl+F) to make your opponent move.";

// Asked when a loaded game's computer player has no personality here; %s is
// its name, then the default personality's. Yes: the default plays the side,
// No: a person takes it, Cancel: the game is not loaded.
inline constexpr const char* kMissingPersonalityText =
    "The computer player \"%s\" of this game is not among your personalities.\n\n"
    "Yes: %s plays it.\nNo: you play that side yourself.\nCancel: the game is not loaded.";

// Asked before a game whose moves were never saved is closed.
inline constexpr const char* kUnsavedGameText =
    "The moves of the game %s vs. %s are not saved.\nSave the game now?";

// What the commands ask of windows that other layers own. Empty entries do
// nothing.
struct GameCommandServices {
  std::function<void()> showPlayerStatistics;
  std::function<void()> startSimulGame;
  // Ends the room's simultaneous exhibition, if one runs: every board goes
  // but the one shown, which stays the room's game for the caller to close.
  std::function<void()> endSimulGame;
  std::function<void(GameRecord* game)> toggleAdvice;
  std::function<void()> runGameAnalysis;
  std::function<void()> closePostGameAnalysis;
};
GameCommandServices& TheGameCommandServices();
void VisitSlots(const GameCommandServices& table, const SlotVisit& visit);

// The play rooms' own commands (the shared ones are HandleRoomCommand's).
const RoomCommandTable& GameRoomCommands();
// 1 when the command is one of the play rooms' game commands, else 0.
int HandleGameCommand(QWidget* window, int command, std::intptr_t parameter);
// kCommandNewGame's payload (a std::string sent with the command): the
// personality that takes the engine player's place; null without one.
const std::string* NewGamePersonalityOf(int command);
// kCommandLoadGivenGame's payload (a GameRecord* sent with the command): the
// game to load into the play room, which stays the sender's; null without one.
GameRecord* GivenGameOf(int command);

// A game whose moves were never saved is not closed without a word: the user
// saves it (the Save command), lets it go, or keeps it. True when the caller
// may close the game; always true for a game without unsaved moves.
bool MayCloseGame(GameRecord* game);
// The same where the game is closed whatever the answer (another user logs
// in): Yes saves it, No lets it go.
void OfferToSaveGame(GameRecord* game);
// The same for the play rooms' games before the program ends: 0 when none
// has unsaved moves, 1 when the end may go on, -1 when the user stays.
int ConfirmUnsavedGamesBeforeExit();

// Ownership of the source passes: it is copied into the play room entered
// last (its players made local, the room's old game closed) and destroyed.
// A computer player comes back with its personality; one that cannot be
// found is asked about (kMissingPersonalityText). Answers the copy now
// shown, or null.
GameRecord* LoadGameIntoRoom(GameRecord* source);
// The same without taking the source, which may be another room's game.
GameRecord* CopyGameIntoPlayRoom(GameRecord* source);
// The copy becomes the play room's game; the game room's game is kept hidden.
GameRecord* CopyGameToGameRoom(GameRecord* game);

// Runs New Game Details on the room's template; a name given replaces the
// engine player's. The new game, or null when cancelled or failed.
GameRecord* NewGame(const char* personalityName);
// New Game Details on the current game's players; marks the game as altered.
GameRecord* SetUpGameCommand(std::intptr_t parameter);
void SetUpPositionCommand();
int SetUpPositionDone(int code, Board88* board, int side);
bool IsSetUpPositionOpen();
void SetPlayControlsEnabled(bool on);

// The play room entered last (1 or 15).
int PlayRoomId();
void SetPlayRoomId(int room);

// A blank record with the room's remembered players: a plain game from the
// standard start, White to move at move 1.
void InitRoomGameTemplate(GameRecord& game, int room);
// A new game with the template's flags, players, start position, side and
// move number; null when it cannot be made.
GameRecord* CreateGameFromTemplate(const GameRecord& tmpl);
// A play room's first game, made from the room's template.
GameRecord* CreatePlayRoomGame(int room);

// The hidden comment that marks a game whose players or clocks were changed.
std::string AlteredGameMarker(const std::string& white, const std::string& black, int flags);

// The play rooms' shortcut-tile, popup-menu and destroy handlers. The popup
// posts the chosen command to the main frame.
int HandlePlayRoomTile(int command);
void ShowPlayRoomPopup(QWidget* window, int flags, std::intptr_t argument);
// The popup of the game room (or the set-up room) with its ticks and greyed
// commands; the caller owns it.
PopupMenu* BuildPlayRoomPopup(bool setUpRoom);
void DestroyPlayRoom(RoomInfo* room, bool keepMenu);

}  // namespace qv
