// The mentor's part of the program's wiring: the mentor's tasks reach the
// shell's commands (Quick Hint, the Blunder Alert switch), the board's marks
// and the main window's modal state, and the mentor's windows and writers.
#pragma once

namespace qv {

void InstallMentor();

}  // namespace qv
