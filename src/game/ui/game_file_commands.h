// The game file commands: open a game file, save the current game, save a
// PGN text under a name the user picks.
#pragma once

#include <string>

namespace qv {

struct GameRecord;

// Path null: the open dialog asks. Answers the loaded game (a new record) or null.
GameRecord* OpenGameFile(const char* path);
// Path null: the save dialog asks. 1 when saved, 0 otherwise.
int SaveGameAs(const char* path, GameRecord* game);
// Path null: the save dialog asks. 1 when written, 0 when the user cancelled.
int SavePgnTextAs(const char* path, const std::string& pgnText);

}  // namespace qv
