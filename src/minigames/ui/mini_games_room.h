// Room 18, the mini-games room: the board, the "Create Mini Game" dialog in
// which a game is chosen and started, the three tool windows and the result
// windows. Entering sets the board's rules to the mini-games' (BoardRuleMode()
// 6, no game chosen); leaving puts chess back. Main thread only.
#pragma once

#include <cstdint>

#include "app/menu_ids.h"

class QWidget;

namespace qv {

class BoardView;
struct GameRecord;

inline constexpr const char* kMiniGamesSection = "minigamesroom";

// The room's commands: Create Mini Game (kCommandCreateMiniGame), the chess set (kCommandChessSet)
// and Load Layout (kCommandLoadLayout); 0 for every other command (the main window's).
int MiniGamesRoomCommand(QWidget* window, int command, std::intptr_t lParam);

// Starts a game of a type (7..10, or 11 for none) with or without its
// tutorial: the room's game is replaced by a new one whose start position is
// the level's. 0 without a board view or room, or when no game can be made.
int StartMiniGame(int type, bool tutorial);
// Stops whatever the game runs (its worker is asked to stop and joined),
// takes every mark, tint, label, highlight and arrow off the board, stops the
// tutorial's blinking and empties the game's board.
void StopMiniGameActivity(BoardView* view, GameRecord* game);

// The tutorial window's Next and stepping commands for the current game.
void MiniGameTutorialCommand(int command);

// Installs room 18 into the room system.
void InstallMiniGamesRoomHandlers();

}  // namespace qv
