// The games that lessons, practices and drills start in their rooms. They do
// not play on a record of their own making: they fill a record as a template
// and hand it to the room, which makes a new live game of it, puts it in the
// place of the room's game and tells every panel.
#pragma once

#include "app/room_ids.h"

namespace qv {

struct GameRecord;

// The academy's empty record: the academy's remembered players, a game whose
// engines wait and whose clocks stand, White to move at move 1, no position
// (whoever uses it sets one; a record left without one starts from the
// initial position). Meant for a fresh record: the old players and moves are
// dropped. Null for null.
GameRecord* InitGameRecord(GameRecord* record);
// The kids academy's and the kids room's records: a plain game between the
// room's remembered players from the initial position. Null for null.
GameRecord* InitKidsGameRecord(GameRecord* record);
GameRecord* InitKidsRoomGameRecord(GameRecord* record);

// A new live game of a lesson room from the record: its flags less online
// (and, for the academy and the library, less rated), its header, players
// (a remote player becomes a local one), start position, start side and move
// number, and a copy of its moves. The academy and the library keep the
// record's mentor and start with result 0; the kids rooms take no mentor and
// keep the record's result. The room's old game is stopped and closed, the
// new one registered, its engines started and game event 0 sent. Null (the
// old game stays) when the record is null or no game can be made.
GameRecord* StartAcademyGame(const GameRecord* record);
GameRecord* StartKidsAcademyGame(const GameRecord* record);
GameRecord* StartKidsRoomGame(const GameRecord* record);
GameRecord* StartLibraryRoomGame(const GameRecord* record);

}  // namespace qv
