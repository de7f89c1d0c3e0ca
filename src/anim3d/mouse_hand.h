// The 3D hand of the animated sets: the hand object placed at the pointer
// (in the camera's frame), its controller told which gesture to play, and
// whether it is drawn instead of the system cursor. The hand's own
// animation control ("MouseAnimationControl") is the animation control of
// the hand object together with the hand's script controller.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "anim3d/figure_anim_player.h"
#include "anim3d/mouse_anim_control.h"

namespace qv {

// "MouseAnimationControl": the hand object's animation control and the
// script controller playing on it.
class MouseAnimationControl : public sAnimControl {
 public:
  MouseAnimationControl() : player_(*this) {}
  std::uint32_t ClassId() const override { return kMouseAnimControlClassId; }
  bool IsKindOf(std::uint32_t id) const override {
    return id == kMouseAnimControlClassId || id == kAnimControlClassId;
  }
  void Attach(r3d::Object* hand, MouseAnimScript* script, AnimBoard* board);
  void Action(float seconds) override { hand_.Action(seconds); }
  sAnimMouseControl& Hand() { return hand_; }
  const sAnimMouseControl& Hand() const { return hand_; }

 private:
  AnimControlPlayer player_;
  sAnimMouseControl hand_;
};

// The hand control of an object's controller list; null without one.
MouseAnimationControl* MouseControlIn(const r3d::Object& object);
// Registers "MouseAnimationControl" (again: harmless).
void RegisterMouseAnimationClass();

class MouseHand {
 public:
  struct Node {
    r3d::Object* object = nullptr;  // not owned
    r3d::Vec3 position;             // in the camera's frame
  };
  static constexpr int kNodesMax = 20;

  // The redraw flag the hand sets; the hand does nothing without it.
  void SetRedrawFlag(bool* redraw) { redraw_ = redraw; }
  // The node's index, or -1 when all are used.
  int AddNode(r3d::Object* object, const r3d::Vec3& position);
  void ClearPath() { nodeCount_ = 0; }
  int NodeCount() const { return nodeCount_; }
  const Node& NodeAt(int i) const { return nodes_[static_cast<std::size_t>(i)]; }
  void SetAnchorDepth(float depth) { anchorDepth_ = depth; }
  // The pointer ray (camera space, z = 1): node 0 goes to ray x depth.
  void SetAnchor(const r3d::Vec3& ray);
  // One frame: the anchor, then each node's object steps its controllers.
  void Update(float seconds, const r3d::Vec3& ray);
  // Asks for a gesture (count and square do not change what shows).
  void Animate(int type, int count, int square);
  int AnimType() const { return animType_; }
  void SetShown(bool on);
  bool Shown() const { return shown_; }
  // The pointer moved far: the hand's emitter starts again.
  void Wake();
  // The hand's own emitter while the hand is hidden (null: none).
  r3d::Object* LoneEmitter() const;

 private:
  MouseAnimationControl* Control() const;
  std::array<Node, kNodesMax> nodes_{};
  int nodeCount_ = 0;
  float anchorDepth_ = 0;
  r3d::Vec3 anchor_;
  bool* redraw_ = nullptr;
  int animType_ = 0;
  bool shown_ = false;
};

}  // namespace qv
