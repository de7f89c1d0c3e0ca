#include "reference/ui/install_book_editor.h"

#include "board/board_window.h"
#include "gui/skin/gui_skin.h"
#include "reference/ui/book_editor_window.h"
#include "reference/ui/library_books.h"
#include "shell/library_room.h"
#include "shell/room_commands.h"

namespace qv {

void InstallBookEditor() {
  LibraryRoomHooks& library = TheLibraryRoomHooks();
  library.bookCommand = HandleLibraryBookCommand;
  library.showBookEditor = [](bool show) {
    if (LibraryMode() != kLibraryModeEditing || BookEditorWindow() == nullptr) return false;
    ShowBookEditor(show);
    if (show) HighlightBookMoves();
    return true;
  };
  TheBoardWindowHooks().highlightBookMoveSquares = HighlightBookMoveSquares;
  SetBookEditorIconsReload(ReloadWeightImages);
  // Save is there to take while a book is open.
  SetRoomCommandNeed(40144, [] { return LibraryMode() == kLibraryModeEditing; });
}

}  // namespace qv
