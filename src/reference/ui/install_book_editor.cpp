/*
 * Hooks the book editor into the board windows' square highlighting and the reloading of its
 * icons.
 */
#include "reference/ui/install_book_editor.h"

#include "board/board_window.h"
#include "gui/skin/gui_skin.h"
#include "reference/ui/book_editor_window.h"

namespace qv {

void InstallBookEditor() {
  TheBoardWindowHooks().highlightBookMoveSquares = HighlightBookMoveSquares;
  SetBookEditorIconsReload(ReloadWeightImages);
}

}  // namespace qv
