// The hand animation script of an animated board set: for each kind of hand
// action (idling, taunting, clicking, picking a piece up, working the camera,
// ...) the keyframe animations of the 3D hand that may play it, with a weight
// for the idle choice and a playback speed. The board-set loader reads
// "DAT/SCP/Mouse/<script>"; a script that fails to read leaves the hand
// without animations (the set still loads), and its message goes into a box
// titled kMouseScriptErrorTitle. Standard library only; GUI thread.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "anim3d/figure_anim_script.h"

namespace qv {

inline constexpr const char* kMouseScriptErrorTitle = "Mouse Animation Script Error";

inline constexpr int kMouseAnimTypes = 12;
inline constexpr int kMouseAnimsPerType = 10;

enum MouseAnimType {
  kHandIdle = 0,
  kHandTaunt = 1,
  kHandClick = 2,
  kHandSelect = 3,
  kHandMoveOk = 4,
  kHandMoveFail = 5,
  kHandAttack = 6,
  kHandPick = 7,
  kHandWorkMove = 8,
  kHandWorkRotate = 9,
  kHandWorkZoom = 10,
  kHandWait = 11,
};

struct MouseAnimation {
  std::string name;
  float weight = 1;  // share of the idle choice
  float speed = 1;
};

struct MouseAnimScript {
  std::array<int, kMouseAnimTypes> count{};
  std::array<std::array<MouseAnimation, kMouseAnimsPerType>, kMouseAnimTypes> animations{};
  // The chooser's cycle per type.
  std::array<int, kMouseAnimTypes> candidateCount{};
  std::array<int, kMouseAnimTypes> lastChosen{};
  std::array<std::array<int, kMouseAnimsPerType>, kMouseAnimTypes> candidateList{};
  MouseAnimScript() { lastChosen.fill(-1); }
};

const char* MouseAnimTypeKeyword(int type);

// Parses a hand script's text into an empty store.
AnimScriptResult ParseMouseAnimScript(MouseAnimScript& script, std::string_view text);
// The same from a file; a file that cannot be opened fails with no message.
AnimScriptResult ReadMouseAnimScript(MouseAnimScript& script, const std::string& path);

}  // namespace qv
