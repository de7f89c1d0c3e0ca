// The library room (room 5) until its owner is built: a page that offers what
// of its launcher works, "Practice Openings" and the opening books (open,
// new, import), and the room's menu with the book commands. The room has its board and a game
// between two local players from its first entry, so that the opening practice can play there;
// while the practice runs the page stands aside and the board shows.
#pragma once

#include <functional>

#include "platform/hook_slots.h"

namespace qv {

// What the library room calls in the layers above it. Every entry may be
// empty (nothing happens, or the answer noted).
struct LibraryRoomHooks {
  // The launcher's "Practice Openings": the opening practice's dialogs.
  std::function<void()> runPracticeOpenings;
  // Shows or hides the open practice window as the room is entered or left;
  // false (empty: false) when no practice window is open.
  std::function<bool(bool show)> showPracticeWindow;
  // The opening-book commands of the room's menu (40081 and 40141 open a
  // book, 40142 starts one, 40144 saves it, 40147 closes it, 40148 imports a
  // PGN file into it): 1 when handled.
  std::function<int(int command)> bookCommand;
  // Shows or hides the open book's editor as the room is entered or left;
  // false (empty: false) when no book is open.
  std::function<bool(bool show)> showBookEditor;
};
LibraryRoomHooks& TheLibraryRoomHooks();
void VisitSlots(const LibraryRoomHooks& table, const SlotVisit& visit);

// Shows the room's launcher page over the board, or takes it away.
void ShowLibraryLauncher(bool show);
// The launcher page is up (not put aside; tests).
bool LibraryLauncherShown();

}  // namespace qv
