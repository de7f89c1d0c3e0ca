// The figure controller on the engine: an animation control (sAnimControl)
// seen through the AnimPlayer interface the figure and hand controllers use,
// and the run-time class "FigureAnimationControl" that a figure of an
// animated set carries in its controller list: the animation control of the
// figure together with the figure's script controller. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "anim3d/anim_object.h"
#include "anim3d/figure_anim_control.h"

namespace qv {

// A bound keyframe controller as an AnimTrack.
class KeyframeTrack : public AnimTrack {
 public:
  bool Running() const override { return controller != nullptr && controller->running; }
  float Time() const override { return controller != nullptr ? controller->Time() : 0; }
  float Length() const override { return controller != nullptr ? controller->LastKeyTime() : 0; }
  const r3d::KeyframeController* controller = nullptr;
};

// Every call maps onto the control's own operations.
class AnimControlPlayer : public AnimPlayer {
 public:
  explicit AnimControlPlayer(sAnimControl& control) : control_(control) {}
  void StartAnimation(const std::string& name, std::uint32_t flags, float speed) override;
  void StopAllAnimations() override;
  AnimTrack* CurrentTrack(const std::string& name) override;
  std::int32_t* EventValue(const std::string& eventName) override;
  std::vector<std::string> StoredTrackNames(const std::string& name) override;
  std::vector<AnimTrackLink> Links(const std::string& name) override;
  void StepEvents(float seconds) override;

 private:
  sAnimControl& control_;
  // One wrapper per set name, kept for the pointers handed out.
  std::map<std::string, KeyframeTrack, std::less<>> tracks_;
};

// "FigureAnimationControl": the animation control of a figure and the
// script controller playing on it. Each frame runs the script controller,
// which steps the control's events itself.
class FigureAnimationControl : public sAnimControl {
 public:
  FigureAnimationControl() : player_(*this) {}
  std::uint32_t ClassId() const override { return kFigureAnimControlClassId; }
  bool IsKindOf(std::uint32_t id) const override {
    return id == kFigureAnimControlClassId || id == kAnimControlClassId;
  }
  // Binds both to the figure (section null: the figure stands still).
  void Attach(r3d::Object* figure, PieceAnimSection* section, AnimBoard* board);
  void Action(float seconds) override;
  sAnimFigureControl& Figure() { return figure_; }
  const sAnimFigureControl& Figure() const { return figure_; }
  AnimPlayer& Player() { return player_; }

 private:
  AnimControlPlayer player_;
  sAnimFigureControl figure_;
};

// The figure control of an object's controller list; null without one.
FigureAnimationControl* FigureControlIn(const r3d::Object& object);

// Registers "FigureAnimationControl" (again: harmless).
void RegisterFigureAnimationClass();

}  // namespace qv
