// The opening book editor in the library room: its window, the book commands
// and the PGN import into a book.
#pragma once

namespace qv {

void InstallBookEditor();

}  // namespace qv
