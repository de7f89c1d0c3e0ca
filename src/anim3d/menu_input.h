// The menus' view of the keyboard and the mouse, stepped once a frame from
// the input channels (WinInput): edges with auto-repeat for the ten menu keys,
// the mouse buttons' events of the frame, the pointer in menu coordinates
// (y upwards) with a drag threshold, and which item may take the pointer's
// focus and the clicks (hover, capture, one click a frame, nothing while a
// menu animates). One object for the whole run (TheMenuInput()); GUI thread
// only.
#pragma once

#include <array>
#include <cstdint>

namespace qv {

class sMenuItem;
class sWinInput;

// Escape, Up, Down, Left, Right, Enter, Delete, Space, Backspace, Tab.
inline constexpr std::array<int, 10> kMenuKeys{27, 38, 40, 37, 39, 13, 46, 32, 8, 9};
inline constexpr float kMenuKeyRepeat = 0.25f;

// The mouse events of a frame.
inline constexpr std::uint32_t kMenuLeftDown = 1;
inline constexpr std::uint32_t kMenuRightDown = 2;
inline constexpr std::uint32_t kMenuLeftUp = 8;
inline constexpr std::uint32_t kMenuRightUp = 16;

class MenuInput {
 public:
  explicit MenuInput(sWinInput& input);

  void Reset();
  // The frame step; answers whether a key's state asks for a redraw.
  bool Update(float dt);
  // A menu animates: no click, key press or hover change until the next
  // update's end (key releases still come through).
  void Suspend();
  void ClearKeyEdges();
  void ClearPressed(int key);
  void ClearReleased(int key);
  bool Pressed(int key) const { return InRange(key) && pressed_[Index(key)] != 0; }
  bool Released(int key) const { return InRange(key) && released_[Index(key)] != 0; }
  bool Suspended() const { return suspended_; }

  // May this item (whose parent is given) take clicks this frame?
  bool InCapture(const sMenuItem* item, const sMenuItem* parent) const;
  // May this item, which is focusable and under the pointer, take the focus?
  bool WantsHoverFocus(const sMenuItem* item, const sMenuItem* parent, bool focusableHit) const;
  void ClaimFocus() { focusClaimed_ = true; }
  void ConsumeClick() { clickConsumed_ = true; }
  bool FocusClaimed() const { return focusClaimed_; }
  void SetCapture(const sMenuItem* item);
  void ReleaseCapture();
  const sMenuItem* Capture() const { return capture_; }

  // The main window's client height: menu y runs upwards from its bottom.
  void SetScreenHeight(float height) { screenHeight_ = height; }
  // Puts the menu pointer on a point (menu pixels) without moving the
  // cursor; the cursor's next move takes the pointer back.
  void SetPointer(int x, int y);
  int PointerX() const { return pointerX_; }
  int PointerY() const { return pointerY_; }
  bool LeftHeld() const { return leftHeld_; }
  bool RightHeld() const { return rightHeld_; }
  bool Dragging() const { return dragging_; }
  std::uint32_t Events() const { return events_; }

 private:
  static bool InRange(int key) { return key >= 0 && key < 256; }
  static std::size_t Index(int key) { return static_cast<std::size_t>(key); }
  void UpdatePointer();

  sWinInput& input_;
  std::array<std::uint8_t, 256> pressed_{};
  std::array<std::uint8_t, 256> released_{};
  std::array<float, 256> lastValue_{};
  std::array<float, 256> repeatTimer_{};
  int pointerX_ = 0;
  int pointerY_ = 0;
  // The cursor as the last update read it (menu pixels).
  int cursorX_ = 0;
  int cursorY_ = 0;
  bool leftHeld_ = false;
  bool rightHeld_ = false;
  bool dragging_ = false;
  int pressX_ = 0;
  int pressY_ = 0;
  std::uint32_t events_ = 0;
  const sMenuItem* capture_ = nullptr;
  const sMenuItem* previousCapture_ = nullptr;
  bool suspended_ = false;
  bool focusClaimed_ = false;
  bool clickConsumed_ = false;
  float screenHeight_ = 0;
};

MenuInput& TheMenuInput();

}  // namespace qv
