/*
 * Turns input events and cursor readings into state that can be polled. SetInputValue is where a
 * single channel changes: on the step away from zero it latches the press flag and counts button
 * downs, so PressedSince and TakeButtonDowns can still answer after the key is up again, while
 * Value shows just the latest figure. UpdatePointer and SetMouseCapture write their channels
 * through it too.
 */
#include "anim3d/win_input.h"

namespace qv {

sWinInput::sWinInput() {
  Init();
}

sWinInput::~sWinInput() {
  // The window layer lets the pointer go when the application quits; by the
  // time static objects go, the window system may be gone too.
  captured_ = false;
}

// The pointer position, its scale and the capture state stay as they are.
void sWinInput::Init() {
  channels_.fill(0);
  presses_.fill(false);
  buttonDowns_.fill(0);
}

int sWinInput::TakeButtonDowns(int channel) {
  // buttonDowns_ has three slots, so the channel must be checked before it serves as an index.
  if (channel != kChannelLeftButton && channel != kChannelRightButton) return 0;
  const int downs = buttonDowns_[static_cast<std::size_t>(channel)];
  buttonDowns_[static_cast<std::size_t>(channel)] = 0;
  return downs;
}

bool sWinInput::PressedSince(int channel) const {
  return channel >= 0 && channel < kInputChannels && presses_[static_cast<std::size_t>(channel)];
}

float sWinInput::Value(int channel) const {
  if (channel < 0 || channel >= kInputChannels) return 0;
  return channels_[static_cast<std::size_t>(channel)];
}

void sWinInput::SetInputValue(int channel, float value) {
  if (channel < 0 || channel >= kInputChannels) return;
  // A held key that reports again adds nothing: the values 0, 1, 1, 0 make one press.
  if (value != 0 && channels_[static_cast<std::size_t>(channel)] == 0) {
    presses_[static_cast<std::size_t>(channel)] = true;
    if (channel == kChannelLeftButton || channel == kChannelRightButton)
      ++buttonDowns_[static_cast<std::size_t>(channel)];
  }
  channels_[static_cast<std::size_t>(channel)] = value;
}

void sWinInput::UpdatePointer() {
  int sx = 0, sy = 0, cx = 0, cy = 0;
  if (!platform_.cursor || !platform_.cursor(sx, sy, cx, cy)) return;
  pointerX_ = cx;
  pointerY_ = cy;
  SetInputValue(kChannelPointerX, scaleX_ * static_cast<float>(sx));
  SetInputValue(kChannelPointerY, scaleY_ * static_cast<float>(sy));
}

bool sWinInput::SetMouseCapture(bool on) {
  if (on == captured_) return captured_;
  // Stored before the platform call, so a callback that asks IsMouseCaptured sees the new state.
  captured_ = on;
  SetInputValue(kChannelPointerX, 0);
  SetInputValue(kChannelPointerY, 0);
  if (platform_.capture) platform_.capture(on);
  return captured_;
}

void sWinInput::SetPointerScale(float sx, float sy) {
  scaleX_ = sx;
  scaleY_ = sy;
}

sWinInput& WinInput() {
  static sWinInput input;
  return input;
}

}  // namespace qv
