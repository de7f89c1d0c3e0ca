// The controller of the 3D hand that stands in for the pointer on animated
// board sets. The hand driver asks for a kind of action (PlayAnimation:
// idle, taunt, click, select, move, attack, pick, camera work, wait); the
// controller chooses one of the hand script's animations of that kind, plays
// it on the hand through its animation control, fires its particle and sound
// events, and falls back to idling, choosing idle animations by weight. Pick,
// camera work and wait repeat until another request; the others play once.
// The fifth click request in a row taunts instead.
//
// Like the figure controller it reaches the animation control, the board,
// the engine and the sounds through AnimPlayer and AnimBoard
// (figure_anim_control.h). GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "anim3d/figure_anim_control.h"
#include "anim3d/mouse_anim_script.h"

namespace qv {

inline constexpr std::size_t kHandSamplesMax = 20;
inline constexpr const char* kHandEmitterName = "<p01Mouse0>";

// Whether a hand request for requested is ignored while current plays.
bool HandRequestIgnored(int current, int requested);
// One animation of the type from the script's cycle (weights do not count);
// -1 when the type has none.
int ChooseMouseAnimation(MouseAnimScript& script, int type);
// An idle animation by weight for r in [0, 1): the first whose running sum
// of weights reaches r; -1 when none does.
int ChooseWeightedIdle(const MouseAnimScript& script, float r);

class sAnimMouseControl {
 public:
  // Binds the controller to the hand object; script, board and player are
  // not owned (a null script leaves the hand still).
  void Attach(r3d::Object* hand, MouseAnimScript* script, AnimBoard* board, AnimPlayer* player);
  void PlayAnimation(int type);
  // Restarts the hand's own emitter (the pointer moved far enough).
  void Wake();
  void ResetToRest();
  void Action(float seconds);

  int Type() const { return type_; }
  int RequestedType() const { return requestedType_; }
  int ClickRepeat() const { return clickRepeat_; }
  const MouseAnimation* Animation() const { return animation_; }
  bool Ready() const { return ready_; }
  bool MayChoose() const { return mayChoose_; }
  std::size_t SubObjectCount() const { return walk_.size(); }

 private:
  int HandIndex() const;
  void Walk();
  void ClearEvents();
  void RestPose(bool atReset);
  bool RefreshAnimated();
  void RecomputeHandBounds();
  void StartChosen();
  void PlayEvents();

  int type_ = kHandIdle;
  int requestedType_ = kHandIdle;
  int animationIndex_ = -1;
  r3d::Object* hand_ = nullptr;
  AnimBoard* board_ = nullptr;
  AnimPlayer* player_ = nullptr;
  MouseAnimScript* script_ = nullptr;
  MouseAnimation* animation_ = nullptr;
  AnimTrack* track_ = nullptr;
  std::int32_t* fxController_ = nullptr;
  std::array<std::int32_t*, 3> soundControllers_{};
  bool ready_ = true;
  bool mayChoose_ = true;
  r3d::Transform3D rootBase_;
  bool rootAnimated_ = false;
  std::vector<r3d::Object*> walk_;
  std::vector<std::uint8_t> geometryAnimated_;
  float carryTime_ = 0;
  float idleTimer_ = 0;
  int clickRepeat_ = 0;
  std::string soundFolder_;
  std::vector<std::int32_t> samples_;
  r3d::Object* ownEmitter_ = nullptr;
};

}  // namespace qv
