// The library room's modes and its opening-book actions. The room is in one
// mode at a time: nothing open, a game loaded, a book open for editing, or the
// program's reference book "Reference.obk" open read-only (never written). A
// mode change closes what the old mode had open (asking to save an edited
// book, which may refuse), sets the room's menu commands for the new mode and
// gives the room's board a new empty game whenever a book opens or closes.
// The book editor window does the editing. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "app/menu_ids.h"

namespace qv {

struct GameRecord;
struct RoomInfo;

inline constexpr int kLibraryModeUnset = -1;
inline constexpr int kLibraryModeNothing = 0;
inline constexpr int kLibraryModeGame = 1;
inline constexpr int kLibraryModeEditing = 2;
inline constexpr int kLibraryModeReference = 3;

// The room data of room 5, made at set-up and freed with the room.
struct LibraryRoomData {
  int mode = kLibraryModeUnset;
  std::string path;    // the open book's path
  std::string folder;  // the folder the file dialog returned
  bool shown = false;  // the room is current (set on entry, cleared on leave)
  int savedNotation = 0;
  bool notationLocked = false;
};
// Null before the room's set-up.
LibraryRoomData* TheLibraryRoomData();
// Makes the room data of a room record (set-up) and frees it (destroy).
LibraryRoomData* CreateLibraryRoomData(RoomInfo* room);
void FreeLibraryRoomData(RoomInfo* room);

// The mode; 0 without room data.
int LibraryMode();
bool IsLibraryEditing();
// Leaves the current mode and enters the new one; answers the mode the room
// is in afterwards (the old one when closing an edited book was refused).
int SetLibraryMode(int mode);

// The book actions: 1 when done. Their file dialogs start in the opening
// books folder (the dialog's own folder is put back afterwards).
int OpenReferenceBook();
// The reference book chosen here opens read-only, as for browsing, and the
// user is offered to save a copy that can be edited.
int OpenBookForEditing();
int NewOpeningBook();
// Saves the edited book, or a copy of the reference book, which the room
// then edits. 0 outside those, after Cancel or a failed save (the user is
// told why); the reference book itself is never written.
int SaveOpeningBookAs();
// 1 closed (or nothing to close), 0 refused: Cancel, or a save that failed.
int CloseEditedBook();
int CloseReferenceBook();
// Command kCommandImportPgn: a PGN file is chosen and imported into the editor (the room
// then edits a book); 0 while the reference book is open, which takes none.
int ImportPgnCommand();
// A game to load into the room; there is none to load yet.
GameRecord* LoadLibraryGame();
// The path of the program's reference book.
std::string ReferenceBookPath();

// The room's games: an empty game between two people (with extra game
// flags); made the room's game in place of the old one, which goes.
GameRecord* NewLibraryRoomGame(std::uint32_t extraFlags = 0);
void SetLibraryRoomGame(GameRecord* game);
void ResetLibraryRoomGame();

// While a book is open the moves are shown in the book's own notation: the
// style is saved and set to coordinates and the notation commands are greyed;
// unlocking gives both back.
void LockBookNotation(bool lock);

// A book opening runs inside a modal phase; it ends a quarter of a second
// later (timer 10101 on the main window), or at once without a main window.
// Only a phase a book opening began is ended.
void EndModalStateLater();

}  // namespace qv
