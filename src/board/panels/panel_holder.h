// The one window of a game panel (captured pieces, pocket, game status,
// thinking lines, visual thinking, memo board): made on request under the
// main window, kept in its window slot and here, and taken down on request.
// Each panel's Show.../Destroy.../The... functions are a line or two over
// its holder. GUI thread only.
#pragma once

#include <QWidget>

#include "app/window_layout_ops.h"
#include "shell/window_slots.h"

namespace qv {

template <typename Window>
class PanelHolder {
 public:
  explicit PanelHolder(int slot) : slot_(slot) {}

  Window* Get() const { return window_; }

  // The panel's window, made under the parent and put in its slot when there
  // is none yet.
  Window* Show(QWidget* parent) {
    if (window_ == nullptr) {
      window_ = new Window(parent);
      RegisterWindow(slot_, window_);
    }
    return window_;
  }

  // Empties the slot and deletes the window (whichever it is; the panel
  // forgets its own).
  int Destroy(QWidget* window) {
    if (window == nullptr) return 0;
    if (window == window_) window_ = nullptr;
    WindowLayoutCommand(kLayoutForgetWindow, slot_, 0);
    delete window;
    return 0;
  }

  // Empties the slot; the window is deleted only when it is the panel's own.
  int Unregister(QWidget* window) {
    WindowLayoutCommand(kLayoutForgetWindow, slot_, 0);
    if (window != nullptr && window == window_) {
      window_ = nullptr;
      delete window;
    }
    return 0;
  }

  // A window made without Show (a test's) is the panel's while there is no
  // other; its destructor lets go of it.
  void Adopt(Window* window) {
    if (window_ == nullptr) window_ = window;
  }
  void Release(Window* window) {
    if (window_ == window) window_ = nullptr;
  }

 private:
  int slot_;
  Window* window_ = nullptr;
};

}  // namespace qv
