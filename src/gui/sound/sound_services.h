// What the sound and voice services ask of the layers above them: the shell's
// cursors and status line, and the current room's board view. Each entry may
// be empty; an empty entry does nothing or gives the answer noted beside it.
#pragma once

#include <functional>
#include <string>

#include "platform/hook_slots.h"

namespace qv {

struct SoundServices {
  // The cursor of the main window and of the board window: 0 busy, 2 arrow.
  std::function<void(int kind)> setVoiceCursors;
  // Line 0 of the main window's information area, and hiding the area.
  std::function<void(int line, const std::string& text)> showStatusText;
  std::function<void()> hideStatusText;
  // The current room's board view exists (empty: none).
  std::function<bool()> boardViewPresent;
  // Its 3D board has animated figures (empty: false).
  std::function<bool()> boardAnimatedFigures;
  // Keeps the board view's highlights and arrows aside, and puts them back
  // and redraws the board: an illegal-move explanation draws its own marks.
  std::function<void()> saveBoardMarks;
  std::function<void()> restoreBoardMarks;
  // A stop of every voice also stops the Move List viewer's playback timer,
  // so that it does not start the next commentary (empty: nothing).
  std::function<void()> stopMoveListTimers;
};
SoundServices& TheSoundServices();
void VisitSlots(const SoundServices& table, const SlotVisit& visit);

}  // namespace qv
