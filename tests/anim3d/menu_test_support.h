// Helpers of the menu tests: a group that writes down the messages it gets,
// and frames driven from synthetic input channels.
#pragma once

#include <cstdint>
#include <tuple>
#include <vector>

#include "anim3d/menu_input.h"
#include "anim3d/menu_item.h"
#include "anim3d/win_input.h"

namespace qv::menutest {

struct Received {
  std::uint32_t code;
  std::uint32_t id;
  int argument;
  bool operator==(const Received&) const = default;
};

// A group that records every message; it is active and visible.
class RecordingGroup : public sControlGroup {
 public:
  explicit RecordingGroup(sMenuItem* parent = nullptr, std::uint32_t id = 900)
      : sControlGroup(parent, "recorder", id) {
    alpha = 1;
  }
  int Message(std::uint32_t code, std::uint32_t id, int argument) override {
    received.push_back({code, id, argument});
    return sControlGroup::Message(code, id, argument);
  }
  std::vector<std::uint32_t> Codes() const {
    std::vector<std::uint32_t> codes;
    for (const Received& r : received)
      codes.push_back(r.code);
    return codes;
  }
  std::vector<Received> received;
};

// The input as at program start, the pointer at client (x, y) of a
// 640 x 448 menu screen.
class Input {
 public:
  Input() {
    WinInput().Init();
    WinInput().SetPlatform({[this](int& sx, int& sy, int& cx, int& cy) {
                              sx = cx = clientX_;
                              sy = cy = clientY_;
                              return true;
                            },
                            [](bool) {}});
    TheMenuInput().Reset();
    TheMenuInput().SetScreenHeight(448);
    SetFocusedItem(nullptr);
    SetMenuScreenSize(640, 448);
    // One quiet frame clears any suspension left by an earlier test.
    TheMenuInput().Update(0.01f);
  }
  ~Input() { WinInput().SetPlatform({}); }
  // The pointer at menu (x, y), y upwards.
  void PointAt(int x, int y) {
    clientX_ = x;
    clientY_ = 448 - y;
    WinInput().UpdatePointer();
  }
  void Key(int key, bool down) { WinInput().SetInputValue(key, down ? 1.0f : 0.0f); }
  void LeftButton(bool down) { WinInput().SetInputValue(1, down ? 1.0f : 0.0f); }
  // One frame: the input state, then the tree.
  void Frame(sMenuItem& root, float dt = 0.02f) {
    TheMenuInput().Update(dt);
    root.Action(dt);
  }

 private:
  int clientX_ = 0;
  int clientY_ = 0;
};

}  // namespace qv::menutest
