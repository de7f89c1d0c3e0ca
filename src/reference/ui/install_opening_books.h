// The opening books' part of the program's wiring: the start-up loads and
// closes the books of the slots, a personality's book is loaded into its
// player's slot, the engine players take their book replies, the status line
// names the opening, and the mentor asks the books for replies and lines.
#pragma once

namespace qv {

void InstallOpeningBooks();

}  // namespace qv
