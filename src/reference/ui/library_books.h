// The library room's opening-book commands: open a book for editing, start a
// new one, save it under a name, close it (asking to save first), import a
// PGN file into it. The room's mode tells whether a book is open; the book
// editor window does the editing. "Reference.obk" in the opening books folder
// is the program's own book and is never written.
#pragma once

#include <string>

namespace qv {

inline constexpr int kLibraryModeNothing = 0;
inline constexpr int kLibraryModeEditing = 2;

int LibraryMode();
// 1 opened (or started), 0 not.
int OpenBookForEditing();
int NewOpeningBook();
// 1 when the book was saved; 0 when the user cancelled or the save failed
// (the user is told why).
int SaveOpeningBookAs();
// 1 closed (or nothing was open), 0 refused: Cancel, or a save that failed.
int CloseEditedBook();
// Command 40148: a PGN file chosen and its import started; 1 when started.
int ImportPgnCommand();
// The room's book commands: 1 when handled.
int HandleLibraryBookCommand(int command);
// The path of the program's reference book.
std::string ReferenceBookPath();

}  // namespace qv
