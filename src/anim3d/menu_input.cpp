/*
 * Turns raw channel values into one frame's key edges, mouse events and pointer. Update must run
 * before the items step, since they read its results and then claim the focus or consume the click
 * for the rest of that frame. Keys are handled first and the mouse second, so a mouse event can
 * wipe the key edges just found. Suspend, called by animating items, blanks this state and makes
 * the next Update skip the mouse part.
 */
#include "anim3d/menu_input.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "anim3d/win_input.h"

namespace qv {

MenuInput::MenuInput(sWinInput& input) : input_(input) {
  Reset();
}

void MenuInput::Reset() {
  pressed_.fill(0);
  released_.fill(0);
  lastValue_.fill(0);
  // A full timer marks a key as not yet pressed, so its first frame down counts as a press.
  repeatTimer_.fill(kMenuKeyRepeat);
  pointerX_ = pointerY_ = pressX_ = pressY_ = 0;
  // The next update takes the cursor, wherever it is.
  cursorX_ = cursorY_ = std::numeric_limits<int>::min();
  leftHeld_ = rightHeld_ = dragging_ = false;
  events_ = 0;
  capture_ = previousCapture_ = nullptr;
}

void MenuInput::ClearKeyEdges() {
  for (int key : kMenuKeys) {
    pressed_[Index(key)] = 0;
    released_[Index(key)] = 0;
  }
}

void MenuInput::ClearPressed(int key) {
  if (InRange(key)) pressed_[Index(key)] = 0;
}

void MenuInput::ClearReleased(int key) {
  if (InRange(key)) released_[Index(key)] = 0;
}

void MenuInput::Suspend() {
  suspended_ = true;
  ClearKeyEdges();
  events_ = 0;
  // Both flags outlast the next Update, which skips the mouse part; the one after it clears them,
  // unless an animation has suspended the input again.
  focusClaimed_ = true;
  clickConsumed_ = true;
  dragging_ = leftHeld_ = rightHeld_ = false;
}

bool MenuInput::Update(float dt) {
  bool redraw = false;
  ClearKeyEdges();
  for (int key : kMenuKeys) {
    const std::size_t k = Index(key);
    const float v = input_.Value(key);
    if (v == 0) {
      // A key that went down while suspended never reached lastValue_, so letting it go during the
      // suspension reports no release.
      if (suspended_ && lastValue_[k] == 0) continue;
      if (lastValue_[k] != 0) {
        released_[k] = 1;
        redraw = true;
      }
      repeatTimer_[k] = kMenuKeyRepeat;
      pressed_[k] = 0;
      lastValue_[k] = v;
    } else {
      redraw = true;
      if (suspended_) continue;
      // A held key repeats about every quarter second: its first frame, then
      // the frame after its timer ran out.
      pressed_[k] = repeatTimer_[k] == kMenuKeyRepeat ? 1 : 0;
      // With frames of 0.1 s the timer runs 0.25, 0.15, 0.05, -0.05 and is then refilled, so
      // frames 1 and 5 report a press. The equality test above works because the refill stores the
      // very same constant.
      repeatTimer_[k] = repeatTimer_[k] > 0 ? repeatTimer_[k] - dt : kMenuKeyRepeat;
      released_[k] = 0;
      lastValue_[k] = v;
    }
  }
  // Presses during an animation are dropped with it.
  const int leftDowns = input_.TakeButtonDowns(kChannelLeftButton);
  const int rightDowns = input_.TakeButtonDowns(kChannelRightButton);
  if (!suspended_) {
    events_ = 0;
    UpdatePointer();
    focusClaimed_ = false;
    clickConsumed_ = false;
    const float left = input_.Value(kChannelLeftButton);
    const float right = input_.Value(kChannelRightButton);
    // A click that came and went since the last frame is a press now and
    // its release in the next frame.
    const bool quickLeft = left == 0.0f && leftDowns > 0 && !leftHeld_ && !rightHeld_;
    const bool quickRight = right == 0.0f && rightDowns > 0 && !rightHeld_ && !leftHeld_;
    if ((left == 1.0f || quickLeft) && !leftHeld_ && !rightHeld_) {
      ClearKeyEdges();
      pressX_ = pointerX_;
      pressY_ = pointerY_;
      events_ |= kMenuLeftDown;
      leftHeld_ = true;
    } else if (left == 0.0f && leftHeld_) {
      ClearKeyEdges();
      events_ |= kMenuLeftUp;
      leftHeld_ = false;
    }
    // One button at a time: a right press waits while the left is held, but may share the frame
    // with the left's release.
    if ((right == 1.0f || quickRight) && !rightHeld_ && !leftHeld_) {
      ClearKeyEdges();
      events_ |= kMenuRightDown;
      rightHeld_ = true;
    } else if (right == 0.0f && rightHeld_) {
      ClearKeyEdges();
      events_ |= kMenuRightUp;
      rightHeld_ = false;
    }
    // A held left button keeps the keys quiet.
    if (left == 1.0f && leftHeld_) ClearKeyEdges();
  }
  suspended_ = false;
  return redraw;
}

void MenuInput::SetPointer(int x, int y) {
  pointerX_ = x;
  pointerY_ = y;
}

void MenuInput::UpdatePointer() {
  const int x = input_.PointerX();
  // The cursor's y runs downwards and the menu's upwards: at height 600, a cursor y of 100 becomes
  // 500.
  const int y = static_cast<int>(screenHeight_) - input_.PointerY();
  // A pointer put on a control stays until the cursor moves.
  if (x != cursorX_ || y != cursorY_) {
    cursorX_ = x;
    cursorY_ = y;
    pointerX_ = x;
    pointerY_ = y;
  }
  // Once set, the drag lasts until the button is up. This runs before the button events, so
  // dragging_ still holds in the frame of the release.
  if (leftHeld_) {
    if (!dragging_)
      dragging_ = std::abs(pointerX_ - pressX_) > 4 || std::abs(pointerY_ - pressY_) > 3;
  } else {
    dragging_ = false;
  }
}

bool MenuInput::InCapture(const sMenuItem* item, const sMenuItem* parent) const {
  if (clickConsumed_) return false;
  return capture_ == nullptr || item == capture_ || (parent != nullptr && parent == capture_);
}

bool MenuInput::WantsHoverFocus(const sMenuItem* item, const sMenuItem* parent,
                                bool focusableHit) const {
  if (focusClaimed_ || dragging_ || !focusableHit) return false;
  return capture_ == nullptr || item == capture_ || (parent != nullptr && parent == capture_);
}

void MenuInput::SetCapture(const sMenuItem* item) {
  // Only one earlier holder is remembered: after captures by A, B and C, the first release gives B
  // and the second none.
  previousCapture_ = capture_;
  capture_ = item;
}

void MenuInput::ReleaseCapture() {
  capture_ = previousCapture_;
  previousCapture_ = nullptr;
}

MenuInput& TheMenuInput() {
  static MenuInput input(WinInput());
  return input;
}

}  // namespace qv
