// The play rooms' game commands: New Game, Load, Paste, Set Up Game and
// Position, and the others of the game room's menu.
#pragma once

#include <cstdint>

class QWidget;

namespace qv {

struct GameRecord;

// 1 when the command is one of the play rooms' game commands, else 0.
int HandleGameCommand(QWidget* window, int command, std::intptr_t parameter);
// Registers a loaded game (ownership passes) in the play room entered last and shows it.
void LoadGameIntoRoom(GameRecord* source);

}  // namespace qv
