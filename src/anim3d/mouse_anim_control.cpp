/*
 * Runs the animated hand: picks an animation of the wanted kind, plays it through the AnimPlayer
 * and returns the figure to its template's pose. PlayAnimation resets the hand and selects; the
 * next Action starts the track, and later calls follow it, place the root and fire effects and
 * sounds. When a one-shot ends, Action draws a weighted idle. ready_ means that no track is
 * running, and a false mayChoose_ holds the hand in the pause between idles.
 */
#include "anim3d/mouse_anim_control.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "anim3d/figure_anim_steps.h"

namespace qv {

namespace {

// The kinds that loop until another request.
bool HandTypeLoops(int type) {
  return type == kHandPick || type == kHandWorkMove || type == kHandWorkRotate ||
         type == kHandWorkZoom || type == kHandWait;
}

bool HandTypeActs(int type) {
  return type == kHandSelect || type == kHandMoveOk || type == kHandMoveFail || type == kHandAttack;
}

bool HandTypeWorks(int type) {
  return type == kHandWorkMove || type == kHandWorkRotate || type == kHandWorkZoom;
}

}  // namespace

// c is the current kind, t the requested one. With kHandAttack current, kHandPick and kHandIdle
// are dropped so that they cannot cut it short, but another kHandAttack gets through and restarts
// it.
bool HandRequestIgnored(int c, int t) {
  if (c == kHandIdle && t == kHandIdle) return true;
  if (HandTypeLoops(c) && t == c) return true;
  if (HandTypeActs(c) && t == kHandPick) return true;
  if (c == kHandSelect && HandTypeWorks(t)) return true;
  if ((c == kHandClick || HandTypeActs(c)) && t == kHandIdle) return true;
  return false;
}

// Draws without repeats: the first candidateCount entries of the list are the indices still unused
// in this round. Gives -1 for a type without animations.
int ChooseMouseAnimation(MouseAnimScript& script, int type) {
  if (type < 0 || type >= kMouseAnimTypes) return -1;
  const auto t = static_cast<std::size_t>(type);
  int& count = script.candidateCount[t];
  int& last = script.lastChosen[t];
  auto& list = script.candidateList[t];
  if (count == 0) {
    const int n = std::clamp(script.count[t], 0, kMouseAnimsPerType);
    for (int i = 0; i < n; ++i)
      list[static_cast<std::size_t>(i)] = i;
    count = n;
    // A new round leaves out the last choice, so it cannot play twice running: with 3 animations
    // and last 2, {0, 1, 2} shrinks to {0, 1}. A single animation has to repeat.
    if (count > 1)
      for (int i = 0; i < count; ++i)
        if (list[static_cast<std::size_t>(i)] == last) {
          list[static_cast<std::size_t>(i)] = list[static_cast<std::size_t>(count - 1)];
          --count;
          break;
        }
  }
  if (count <= 0) {
    last = -1;
    return -1;
  }
  const int at = r3d::EngineRandomBelow(count);
  const int chosen = list[static_cast<std::size_t>(at)];
  last = chosen;
  --count;
  // The last open entry fills the gap, keeping the unused ones packed at the front of the list.
  list[static_cast<std::size_t>(at)] = list[static_cast<std::size_t>(count)];
  return chosen;
}

// Adds up the weights until the sum reaches r. With weights 0.5 and 0.3, r = 0.6 gives index 1 and
// r = 0.9 gives -1, so a sum below 1 leaves room for no idle.
int ChooseWeightedIdle(const MouseAnimScript& script, float r) {
  float sum = 0;
  const int n = std::clamp(script.count[kHandIdle], 0, kMouseAnimsPerType);
  for (int i = 0; i < n; ++i) {
    sum += script.animations[kHandIdle][static_cast<std::size_t>(i)].weight;
    if (r <= sum) return i;
  }
  return -1;
}

int sAnimMouseControl::HandIndex() const {
  if (hand_ == nullptr || board_ == nullptr) return -1;
  return board_->FigureIndexOf(*hand_);
}

// geometryAnimated_ is indexed like walk_, so the two must be rebuilt together.
void sAnimMouseControl::Walk() {
  walk_ = hand_ != nullptr ? AnimWalkOrder(*hand_) : std::vector<r3d::Object*>{};
  geometryAnimated_.assign(walk_.size(), 0);
}

void sAnimMouseControl::ClearEvents() {
  fxController_ = nullptr;
  soundControllers_.fill(nullptr);
}

void sAnimMouseControl::Attach(r3d::Object* hand, MouseAnimScript* script, AnimBoard* board,
                               AnimPlayer* player) {
  hand_ = hand;
  script_ = script;
  board_ = board;
  player_ = player;
  Walk();
  if (board_ == nullptr) return;
  for (r3d::Object* o : walk_) {
    if (o->geometry != nullptr && !o->geometry->positions.empty()) board_->RefreshGeometry(*o);
    if (ownEmitter_ == nullptr && o->Name() == kHandEmitterName && board_->IsEmitter(*o))
      ownEmitter_ = o;
  }
  RecomputeHandBounds();
  soundFolder_.clear();
  if (!board_->SetName().empty())
    soundFolder_ = board_->DataFolder() + "/DAT/SND/" + board_->SetName() + "/Mouse/";
}

// Widens the box of the hand, or of its first visible child when the hand has no mesh, to enclose
// the visible descendants. Corners pass through world space, so the World transforms must be
// current.
void sAnimMouseControl::RecomputeHandBounds() {
  if (hand_ == nullptr) return;
  r3d::Object* start = hand_;
  if (hand_->geometry == nullptr || hand_->geometry->positions.empty()) {
    start = nullptr;
    for (const auto& child : hand_->Children())
      if (child->visible) {
        start = child.get();
        break;
      }
  }
  if (start == nullptr || start->geometry == nullptr || start->geometry->positions.empty() ||
      start->Children().empty())
    return;
  r3d::Vec3 lo = start->geometry->boundsMin, hi = start->geometry->boundsMax;
  const r3d::Transform3D& frame = start->World();
  std::vector<const r3d::Object*> stack;
  for (const auto& child : start->Children())
    stack.push_back(child.get());
  while (!stack.empty()) {
    const r3d::Object* o = stack.back();
    stack.pop_back();
    // Children are pushed before the visibility test, so the subtree of a hidden object is still
    // measured.
    for (const auto& child : o->Children())
      stack.push_back(child.get());
    if (!o->visible || o->geometry == nullptr || o->geometry->positions.empty()) continue;
    const std::string& name = o->Name();
    if (name.rfind("<g", 0) == 0 || name.rfind("<h", 0) == 0 || name.rfind("<p", 0) == 0) continue;
    const r3d::Vec3& a = o->geometry->boundsMin;
    const r3d::Vec3& b = o->geometry->boundsMax;
    for (int corner = 0; corner < 8; ++corner) {
      // Each bit of corner picks one axis: corner 5 takes b.x, a.y and b.z.
      const r3d::Vec3 c{corner & 1 ? b.x : a.x, corner & 2 ? b.y : a.y, corner & 4 ? b.z : a.z};
      r3d::Vec3 world, local;
      r3d::TransformPoint(world, o->World(), c);
      r3d::InverseTransformPoint(local, frame, world);
      lo = {std::min(lo.x, local.x), std::min(lo.y, local.y), std::min(lo.z, local.z)};
      hi = {std::max(hi.x, local.x), std::max(hi.y, local.y), std::max(hi.z, local.z)};
    }
  }
  start->geometry->boundsMin = lo;
  start->geometry->boundsMax = hi;
  if (start != hand_ && hand_->geometry != nullptr) {
    hand_->geometry->boundsMin = lo;
    hand_->geometry->boundsMax = hi;
  }
}

// Walks the hand and its board template side by side, matching children by index. With atReset
// every mesh reached is restored and emitters are flushed; without it, only meshes the last
// animation deformed.
void sAnimMouseControl::RestPose(bool atReset) {
  const int index = HandIndex();
  const r3d::Object* partnerRoot = index >= 0 ? board_->FigureTemplate(index) : nullptr;
  std::vector<std::pair<r3d::Object*, const r3d::Object*>> stack{{hand_, partnerRoot}};
  bool changed = false;
  while (!stack.empty()) {
    auto [o, partner] = stack.back();
    stack.pop_back();
    const auto i =
        static_cast<std::size_t>(std::find(walk_.begin(), walk_.end(), o) - walk_.begin());
    if (atReset && board_->IsEmitter(*o)) {
      if (o != ownEmitter_) board_->FlushEmitter(*o);
      continue;
    }
    if (o->geometry != nullptr &&
        (atReset || (i < geometryAnimated_.size() && geometryAnimated_[i]))) {
      board_->RestoreRestGeometry(*o, partner);
      changed = true;
    }
    // The root keeps its local transform, because that holds where the hand now stands.
    if (o != hand_ && partner != nullptr) o->local = partner->local;
    if (partner != nullptr && (atReset || o->Name().rfind("<p", 0) != 0))
      o->visible = partner->visible;
    const auto& children = o->Children();
    for (std::size_t c = 0; c < children.size(); ++c) {
      const r3d::Object* p = partner != nullptr && c < partner->Children().size()
                                 ? partner->Children()[c].get()
                                 : nullptr;
      stack.emplace_back(children[c].get(), p);
    }
  }
  // World transforms come first, since the bounds are measured through them.
  hand_->UpdateMatrix();
  if (atReset || changed) RecomputeHandBounds();
}

void sAnimMouseControl::ResetToRest() {
  if (hand_ == nullptr || board_ == nullptr || script_ == nullptr) return;
  if (track_ == nullptr && ready_ && mayChoose_) return;
  // No track runs in the pause between idles, so ending the pause is enough.
  if (type_ == kHandIdle && !mayChoose_) {
    mayChoose_ = true;
    return;
  }
  if (HandIndex() < 0) return;
  for (const std::int32_t handle : samples_)
    board_->StopSound(handle);
  if (player_ != nullptr) player_->StopAllAnimations();
  if (walk_.empty() || walk_.front() != hand_) Walk();
  RestPose(true);
  type_ = kHandIdle;
  animationIndex_ = -1;
  animation_ = nullptr;
  track_ = nullptr;
  ClearEvents();
  samples_.clear();
  carryTime_ = 0;
  idleTimer_ = 0;
  ready_ = true;
  mayChoose_ = true;
  rootAnimated_ = false;
  std::fill(geometryAnimated_.begin(), geometryAnimated_.end(), 0);
  board_->SetRedrawPending();
}

// Only selects: the next Action calls StartChosen because animation_ is set while ready_ and
// mayChoose_ are true.
void sAnimMouseControl::PlayAnimation(int t) {
  if (hand_ == nullptr || board_ == nullptr || script_ == nullptr) return;
  if (t < 0 || t >= kMouseAnimTypes || HandRequestIgnored(type_, t)) return;
  ResetToRest();
  // requestedType_ outlasts the idles that Action draws itself, so clicks still count as a row
  // across them. The first gives 0, the fifth gives 4 and becomes a taunt, after which the next
  // click starts from 0 again.
  clickRepeat_ = requestedType_ == kHandClick && t == kHandClick ? clickRepeat_ + 1 : 0;
  if (clickRepeat_ > 3) t = kHandTaunt;
  const int chosen = ChooseMouseAnimation(*script_, t);
  if (chosen < 0) return;
  rootAnimated_ = false;
  samples_.clear();
  carryTime_ = 0;
  idleTimer_ = 0;
  std::fill(geometryAnimated_.begin(), geometryAnimated_.end(), 0);
  animationIndex_ = chosen;
  requestedType_ = type_ = t;
  animation_ = &script_->animations[static_cast<std::size_t>(t)][static_cast<std::size_t>(chosen)];
  track_ = nullptr;
  ready_ = true;
  mayChoose_ = true;
  ClearEvents();
}

void sAnimMouseControl::Wake() {
  if (ownEmitter_ != nullptr && board_ != nullptr) board_->RestartEmitter(*ownEmitter_);
}

bool sAnimMouseControl::RefreshAnimated() {
  bool any = false;
  for (std::size_t i = 0; i < walk_.size(); ++i) {
    r3d::Object& o = *walk_[i];
    if (geometryAnimated_[i] && o.geometry != nullptr && !o.geometry->positions.empty()) {
      board_->RefreshGeometry(o);
      any = true;
    }
  }
  if (any) RecomputeHandBounds();
  return any;
}

void sAnimMouseControl::StartChosen() {
  const int index = HandIndex();
  const r3d::Object* tmpl = board_->FigureTemplate(index);
  const r3d::Transform3D rest = tmpl != nullptr ? tmpl->local : r3d::Transform3D::Identity();
  // Takes the rest pose out of the hand's placement before the track can overwrite it. With shifts
  // alone, a rest x of 2 and a hand at 10 give a base of 8, so an animated x of 3 lands at 11.
  r3d::TransformCompose(rootBase_, rest.Inverse(), hand_->local);
  player_->StartAnimation(animation_->name, kPlayExclusive, animation_->speed);
  track_ = player_->CurrentTrack(animation_->name);
  if (track_ == nullptr) {
    board_->ReportMissingAnimation(animation_->name, hand_->Name());
    // With animation_ cleared, a kind other than idle gives way to an idle in the next Action.
    animation_ = nullptr;
    // An idle the set lacks is tried again after the idle wait, not each frame.
    if (type_ == kHandIdle) mayChoose_ = false;
    ClearEvents();
    samples_.clear();
    return;
  }
  ready_ = false;
  fxController_ = player_->EventValue("!FX!");
  for (std::size_t i = 0; i < 3; ++i)
    soundControllers_[i] = player_->EventValue(kSoundEventNames[i]);
  rootAnimated_ = false;
  std::fill(geometryAnimated_.begin(), geometryAnimated_.end(), 0);
  for (const AnimTrackLink& link : player_->Links(animation_->name)) {
    if (link.kind == kLinkTransform && link.destination == hand_) rootAnimated_ = true;
    if (link.kind == kLinkVertices)
      for (std::size_t i = 0; i < walk_.size(); ++i)
        if (walk_[i]->geometry != nullptr && link.destination == walk_[i]->geometry.get())
          geometryAnimated_[i] = 1;
  }
  if (track_->Running()) {
    if (carryTime_ > 0) board_->AdvanceObject(*hand_, carryTime_);
    RefreshAnimated();
    carryTime_ = 0;
    board_->SetRedrawPending();
  }
}

// A non-zero event value asks for one effect or sound. It is set back to 0 when taken, or the same
// value would fire again next frame.
void sAnimMouseControl::PlayEvents() {
  if (fxController_ != nullptr && (*fxController_ & 0xFF) != 0) {
    const int n = *fxController_ & 0xFF;
    *fxController_ = 0;
    const std::string& rootName = hand_->Name();
    char name[300];
    std::snprintf(name, sizeof name, "<p%02d%s", n, rootName.empty() ? "" : rootName.c_str() + 1);
    if (r3d::Object* emitter = hand_->FindByName(name))
      board_->BurstEmitters(*emitter, ownEmitter_);
  }
  for (std::int32_t* word : soundControllers_) {
    if (word == nullptr || *word == 0) continue;
    const int n = *word;
    *word = 0;
    // The value is already cleared here, so a sound that is switched off is dropped, not played
    // late.
    if (board_->PieceSoundsSetting() != 2 || soundFolder_.empty()) continue;
    const std::int32_t handle = board_->PlaySound(soundFolder_ + std::to_string(n) + ".wav", 1.0f);
    // Past the limit a sound still plays, but ResetToRest cannot stop it without its handle.
    if (samples_.size() < kHandSamplesMax) samples_.push_back(handle);
  }
}

void sAnimMouseControl::Action(float dt) {
  if (player_ != nullptr) player_->StepEvents(dt);
  if (hand_ == nullptr || board_ == nullptr || script_ == nullptr || player_ == nullptr) return;
  if (HandIndex() < 0) return;
  if (walk_.empty() || walk_.front() != hand_) Walk();
  if (track_ != nullptr) {
    if (track_->Running()) {
      RefreshAnimated();
    } else {
      ready_ = true;
      // The overshoot goes to the next pass of a loop: a track of length 1.0 that reached 1.05
      // carries 0.05. The idle choice below discards it.
      carryTime_ = std::max(0.0f, track_->Time() - track_->Length());
      track_ = nullptr;
      // A loop keeps animation_, so StartChosen plays the same one again in this call; a one-shot
      // clears it, which leads to an idle.
      if (HandTypeLoops(type_)) {
        RefreshAnimated();
      } else {
        animation_ = nullptr;
        RestPose(false);
      }
    }
    if (rootAnimated_) {
      r3d::Transform3D placed;
      // The track poses the root around the template's rest pose; rootBase_ moves that to where
      // the hand stood at the start.
      r3d::TransformCompose(placed, hand_->local, rootBase_);
      hand_->local = placed;
      hand_->UpdateMatrix();
    }
    board_->SetRedrawPending();
  }
  if (ready_) {
    if (mayChoose_) {
      if (animation_ == nullptr) {
        type_ = kHandIdle;
        ClearEvents();
        // The handles are dropped without stopping the sounds, so those of a finished one-shot can
        // play out.
        samples_.clear();
        carryTime_ = 0;
        idleTimer_ = 0;
        rootAnimated_ = false;
        std::fill(geometryAnimated_.begin(), geometryAnimated_.end(), 0);
        const int chosen = ChooseWeightedIdle(*script_, r3d::EngineRandomFloat(0, 1));
        // No idle was drawn, so the hand rests until idleTimer_ passes 4.
        if (chosen < 0) {
          animationIndex_ = -1;
          mayChoose_ = false;
          board_->MarkRedrawIfParticlesActive(hand_);
          return;
        }
        animationIndex_ = chosen;
        animation_ = &script_->animations[kHandIdle][static_cast<std::size_t>(chosen)];
      }
      StartChosen();
    } else if (type_ == kHandIdle) {
      idleTimer_ += dt;
      if (idleTimer_ > 4.0f) {
        idleTimer_ = 4.0f;
        mayChoose_ = true;
      }
    }
    board_->MarkRedrawIfParticlesActive(hand_);
    return;
  }
  PlayEvents();
  board_->MarkRedrawIfParticlesActive(hand_);
}

}  // namespace qv
