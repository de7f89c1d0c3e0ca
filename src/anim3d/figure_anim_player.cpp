/*
 * Carries the script controller's requests to the figure's animation control and hands the results
 * back in the form the script side expects. Each frame enters through the control's own Action,
 * goes to the script controller and returns to the base control's event stepping through
 * StepEvents.
 */
#include "anim3d/figure_anim_player.h"

namespace qv {

void AnimControlPlayer::StartAnimation(const std::string& name, std::uint32_t flags, float speed) {
  std::uint32_t play = 0;
  if ((flags & kPlayLoop) != 0) play |= kAnimLoop;
  if ((flags & kPlayExclusive) != 0) play |= kAnimExclusive;
  control_.StartAnimation(name.c_str(), play, speed);
}

void AnimControlPlayer::StopAllAnimations() {
  control_.StopAllAnimations();
}

AnimTrack* AnimControlPlayer::CurrentTrack(const std::string& name) {
  const sAnimControl::TrackSet* set = control_.FindTrackSet(name);
  if (set == nullptr || set->currentController == nullptr) return nullptr;
  // The wrapper is a map node, so the pointer handed out stays valid while other names are added.
  // A later call for the same name points it at the controller bound since.
  KeyframeTrack& track = tracks_[name];
  track.controller = set->currentController.get();
  return &track;
}

std::int32_t* AnimControlPlayer::EventValue(const std::string& eventName) {
  sAnimControl::TrackSet* set = control_.FindTrackSet(eventName);
  // The pointer leads into the track set itself, so a write through it changes the control's own
  // word.
  return set != nullptr ? &set->value : nullptr;
}

std::vector<std::string> AnimControlPlayer::StoredTrackNames(const std::string& name) {
  std::vector<std::string> names;
  if (const sAnimObject* animation = FindAnimation(name))
    for (const r3d::AnimationTrackEntry& entry : animation->Tracks())
      names.push_back(entry.name);
  return names;
}

std::vector<AnimTrackLink> AnimControlPlayer::Links(const std::string& name) {
  std::vector<AnimTrackLink> links;
  const sAnimControl::TrackSet* set = control_.FindTrackSet(name);
  if (set == nullptr) return links;
  for (const sAnimControl::TrackSet::Link& link : set->links) {
    const std::int32_t kind = link.controller->Kind();
    if (kind == r3d::kTransformTrack)
      links.push_back({kLinkTransform, link.destination});
    else if (kind == r3d::kVertexTrack)
      links.push_back({kLinkVertices, link.destination});
  }
  return links;
}

void AnimControlPlayer::StepEvents(float seconds) {
  // Naming the base class bypasses the virtual call. A plain Action would enter the figure
  // control's override, which runs the script controller again, and so recurse without end.
  control_.sAnimControl::Action(seconds);
}

void FigureAnimationControl::Attach(r3d::Object* figure, PieceAnimSection* section,
                                    AnimBoard* board) {
  SetTarget(figure);
  figure_.Attach(figure, section, board, &player_);
}

void FigureAnimationControl::Action(float seconds) {
  figure_.Action(seconds);
}

FigureAnimationControl* FigureControlIn(const r3d::Object& object) {
  for (const auto& c : object.controllers)
    if (c != nullptr && c->ClassId() == kFigureAnimControlClassId)
      if (auto* control = dynamic_cast<FigureAnimationControl*>(c.get())) return control;
  return nullptr;
}

void RegisterFigureAnimationClass() {
  // Static, so the descriptor outlives the call and a repeated call registers the same object.
  static const r3d::InstanceClass<FigureAnimationControl> figureControl("FigureAnimationControl",
                                                                        kFigureAnimControlClassId);
  r3d::RegisterRuntimeClass(figureControl);
}

}  // namespace qv
