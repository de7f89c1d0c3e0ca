// The GUI thread: the thread the windows run on, and the only one that may
// touch the program state kept for them outside any object (the open
// windows, the rooms' and dialogs' state, the mini-games room's current game,
// the open PGN list's index, the mentor's watches, the game event
// subscribers). Such state lives in an accessor that says so and checks its
// callers with QV_ASSERT_GUI_THREAD(), which in builds with assertions (the check build)
// stops the program with the place of a call from any other thread; release
// builds leave the check out. Worker threads (database import and search, the
// annotator, engines, the tablebase, sound decoding) are handed what they use
// and never reach such state.
//
// The GUI thread is the one main() marks before the windows start; a test
// program's first thread to check is taken as it.
#pragma once

namespace qv {

// Marks the calling thread as the GUI thread (main() calls it first thing).
void MarkGuiThread();
// True on the GUI thread; the first call from an unmarked program marks.
bool OnGuiThread();
// Reports a call from the wrong thread and aborts.
[[noreturn]] void GuiThreadViolation(const char* file, int line);

}  // namespace qv

#ifndef NDEBUG
#define QV_ASSERT_GUI_THREAD() \
  (::qv::OnGuiThread() ? static_cast<void>(0) : ::qv::GuiThreadViolation(__FILE__, __LINE__))
#else
#define QV_ASSERT_GUI_THREAD() static_cast<void>(0)
#endif
