// What the game panels ask of the windows around them (board orientation,
// sounds, status line). Empty hooks give the defaults named beside them.
#pragma once

#include <functional>
#include <string>

namespace qv {

struct PanelHooks {
  std::function<bool()> whiteOnBottom;       // empty: White at the bottom
  std::function<void()> playLowTimeWarning;  // empty: silent
  std::function<void(int line, const std::string& text)> showStatusText;  // empty: Services()
  std::function<void()> stopVoice;                                        // empty: Services()
  std::function<std::string()> localAccountName;  // empty: no online account
  std::function<int()> currentRoom;               // empty: room 0
  std::function<bool(int slot)> slotShown;        // empty: the window table's layout
};

PanelHooks& GamePanelHooks();

}  // namespace qv
