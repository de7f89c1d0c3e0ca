// The program's input state as the 3D board and the menus read it: 256 float
// channels, channel n the key with virtual-key code n (1 down, 0 up), 1 and 2
// the left and right mouse buttons, 176 and 177 the pointer in screen pixels
// times the pointer scale. The board window and the main frame write the
// channels from the events of our own windows, so a key typed into another
// program never shows here. The pointer reading and the mouse capture are the
// window system's: the window layer fills WinInputPlatform. One object for
// the whole run (WinInput()); GUI thread only.
#pragma once

#include <array>
#include <functional>

namespace qv {

inline constexpr int kInputChannels = 256;
inline constexpr int kChannelLeftButton = 1;
inline constexpr int kChannelRightButton = 2;
inline constexpr int kChannelPageUp = 33;
inline constexpr int kChannelPageDown = 34;
inline constexpr int kChannelPointerX = 176;
inline constexpr int kChannelPointerY = 177;

struct WinInputPlatform {
  // The cursor in screen pixels and in client pixels of the main window;
  // false when it cannot be read.
  std::function<bool(int& screenX, int& screenY, int& clientX, int& clientY)> cursor;
  // Grabs the mouse, hides the pointer by its shape and puts it in the middle
  // of the visible part of the main window (on), or lets it go (off).
  std::function<void(bool on)> capture;
};

class sWinInput {
 public:
  sWinInput();
  ~sWinInput();
  sWinInput(const sWinInput&) = delete;
  sWinInput& operator=(const sWinInput&) = delete;

  // Every channel 0.
  void Init();
  float Value(int channel) const;
  // Channels outside 0..255 are ignored.
  void SetInputValue(int channel, float value);
  // Whether the channel went down since the last ClearPresses (a key pressed
  // and released between two frames still counts).
  bool PressedSince(int channel) const;
  void ClearPresses() { presses_.fill(false); }
  // How often the mouse button's channel (1 or 2) went down since the last
  // call, which zeroes it: a click whose press and release both came between
  // two frames still counts.
  int TakeButtonDowns(int channel);
  // Reads the cursor: the client position into the pointer, the screen one
  // (scaled) into channels 176 and 177.
  void UpdatePointer();
  int PointerX() const { return pointerX_; }
  int PointerY() const { return pointerY_; }

  // Captures the mouse (hidden, held in the window's centre) or lets it go;
  // answers the new state. A repeated call changes nothing.
  bool SetMouseCapture(bool on);
  bool IsMouseCaptured() const { return captured_; }
  void SetPointerScale(float sx, float sy);

  void SetPlatform(WinInputPlatform platform) { platform_ = std::move(platform); }

 private:
  std::array<float, kInputChannels> channels_{};
  std::array<bool, kInputChannels> presses_{};
  std::array<int, 3> buttonDowns_{};
  int pointerX_ = 0;
  int pointerY_ = 0;
  bool captured_ = false;
  float scaleX_ = 1;
  float scaleY_ = 1;
  WinInputPlatform platform_;
};

sWinInput& WinInput();

}  // namespace qv
