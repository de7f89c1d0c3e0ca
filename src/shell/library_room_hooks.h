// What the library room (room 5) needs from the layers around it. The room
// itself, its Openings window and its book commands belong to the opening-book
// windows; the opening practice and the annotation window sit above them and
// are reached through this table. Main thread only.
#pragma once

#include <functional>

#include "platform/hook_slots.h"

namespace qv {

// Every entry may be empty (nothing happens, or the answer noted).
struct LibraryRoomHooks {
  // The Openings window's "Practice Openings": the opening practice's dialogs.
  std::function<void()> runPracticeOpenings;
  // Shows or hides the open practice window as the room is entered or left;
  // false (empty: false) when no practice window is open.
  std::function<bool(bool show)> showPracticeWindow;
  // Shows or hides the room's Openings window.
  std::function<void(bool show)> showOpeningsWindow;
  // Enables or disables the Openings window (the modal phases).
  std::function<void(bool enable)> enableOpeningsWindow;
  // The annotation window: read-only commentary, and whether its engine pane
  // shows.
  std::function<void(bool on)> setAnnotationReadOnly;
  std::function<void(bool showEnginePane)> setAnnotationLayout;
};
LibraryRoomHooks& TheLibraryRoomHooks();
void VisitSlots(const LibraryRoomHooks& table, const SlotVisit& visit);

// The room's launcher, the Openings window, shown again (a practice or a
// book closed) or taken away.
void ShowLibraryLauncher(bool show);

}  // namespace qv
