// The games that lessons, practices and drills start in their rooms. They do
// not play on a record of their own making: they fill a record as a template
// and hand it to the room, which makes a new live game of it, puts it in the
// place of the room's game and tells every panel.
#pragma once

namespace qv {

struct GameRecord;

// The library room's number in the room system.
inline constexpr int kLibraryRoomNumber = 5;

// A new live game of the library room from the record: its flags less rated
// and online, its header, players (a remote player becomes a local one),
// start position, start side and move number, and a copy of its moves; the
// result starts at 0. The room's old game is stopped and closed, the new one
// registered, its engines started and game event 0 sent. Null (the old game
// stays) when the record is null or no game can be made.
GameRecord* StartLibraryRoomGame(const GameRecord* record);

}  // namespace qv
