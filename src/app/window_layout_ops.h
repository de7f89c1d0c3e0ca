// The operations of WindowLayoutCommand (shell/window_slots.h) on a slot of
// the current room's layout, and what each takes as its data.
#pragma once

namespace qv {

enum WindowLayoutOp : int {
  kLayoutRegisterWindow = 0,  // data: the QWidget* that holds the slot
  kLayoutForgetWindow = 1,    // the slot's window is gone
  kLayoutReadRect = 2,        // data: a MessageRect* that gets the slot's rectangle
  kLayoutReadFrameRect = 3,   // the same as kLayoutReadRect
  kLayoutStoreRect = 4,       // data: the WindowPlace* the window was resized to
  kLayoutStorePlace = 5,      // data: the WindowPlace* it moved to; null: its own
  kLayoutShow = 6,            // data: a show kind (kShowHide, kShowShow, ...)
  kLayoutDisableWindow = 7,
  kLayoutEnableWindow = 8,
  kLayoutReplaceWindow = 9,  // data: the QWidget* that takes the slot's place
  kLayoutReadShown = 10,     // data: an int* that gets the shown flag
  kLayoutWriteShown = 11,    // data: the shown flag
  kLayoutWriteValue = 12,    // data: the window's own value (a compact mode)
  kLayoutReadValue = 13,     // data: an int* that gets that value
};

// The operations run from kLayoutRegisterWindow to kLayoutReadValue.
inline constexpr int kLayoutOpCount = 14;

}  // namespace qv
