// The library room (room 5) until its owner is built: a page that says the
// room opens in a later version and offers the one thing of its launcher that
// works, "Practice Openings". The room has its board and a game between two
// local players from its first entry, so that the opening practice can play
// there; while the practice runs the page stands aside and the board shows.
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
};
LibraryRoomHooks& TheLibraryRoomHooks();
void VisitSlots(const LibraryRoomHooks& table, const SlotVisit& visit);

// Shows the room's launcher page over the board, or takes it away.
void ShowLibraryLauncher(bool show);
// The launcher page is up (not put aside; tests).
bool LibraryLauncherShown();

}  // namespace qv
