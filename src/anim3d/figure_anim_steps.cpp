/*
 * Plays one figure's scripted animation frame by frame: it starts the keyframe track a step names,
 * moves, turns or fades the figure meanwhile, and then goes on to the next step or back to idling.
 * Each frame enters through Action, which steps the player's events and hands the controller to a
 * short-lived engine. All progress therefore lives in the controller, and two of its flags choose
 * the path. While stepDone_ is false the track is playing and Play runs; once it is done, an
 * unready controller goes to Complete for finishing work or further loops, and a ready one to
 * Advance. Tracks report back through event words that are read and cleared here.
 */
#include "anim3d/figure_anim_steps.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "anim3d/figure_anim_control.h"

namespace qv {

namespace {

constexpr float kPi = 3.1415925f;
// This is 14 pi, so seven full turns a second; the minus sign makes TurnAboutSide tip the top of
// the figure forward.
constexpr float kTumbleRate = -43.982296f;  // radians a second
constexpr float kTumbleStep = 1.5f;         // units a frame

float Length(const r3d::Vec3& v) {
  return std::sqrt(r3d::Dot(v, v));
}

// Callers may pass t above 1: three squares to go and one extra loop ask for 4/3 of the way.
r3d::Vec3 Along(const r3d::Vec3& from, const r3d::Vec3& to, float t) {
  r3d::Vec3 out;
  r3d::Vec3Lerp(out, from, to, t);
  return out;
}

// Seconds one pass of a track takes; 0 for a track of no length or speed.
float PassSeconds(float length, float speed) {
  // The 0 answer makes Share return 1 later, so a step without a usable track counts as finished
  // instead of dividing by zero.
  return length > 0 && speed > 0 ? length / speed : 0.0f;
}

// The share of a timed move done; a move of no duration is done at once.
float Share(float elapsed, float duration) {
  return duration > 0 ? std::clamp(elapsed / duration, 0.0f, 1.0f) : 1.0f;
}

// Changes the rotation only and leaves m.t alone. The factor goes on the right, which makes it a
// turn about the figure's own axes rather than the board's.
void Multiply(r3d::Transform3D& m, const std::array<std::array<float, 3>, 3>& by) {
  // The product needs its own storage because m.r is still being read while the sums build up.
  std::array<std::array<float, 3>, 3> out{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j)
      for (std::size_t k = 0; k < 3; ++k)
        out[i][j] += m.r[i][k] * by[k][j];
  m.r = out;
}

}  // namespace

// Collects the digits of tracks named like "!sndvar3!" into the step. The count becomes 0 even
// when nothing matches, which replaces the -1 that asks SetUpEvents for a lookup.
void FindSoundVariants(FigureAnimStep& step, const std::vector<std::string>& trackNames) {
  step.variantCount = 0;
  for (const std::string& name : trackNames) {
    // Nine characters is the shortest name that holds the prefix, one digit and the closing mark.
    if (name.size() < 9 || name.rfind("!sndvar", 0) != 0 || name.back() != '!') continue;
    const char digit = name[name.size() - 2];
    if (digit < '0' || digit > '9') continue;
    // Keeps the write below inside the fixed array when the animation has more matching tracks
    // than it can hold.
    if (step.variantCount >= kSoundVariantsMax) break;
    step.variants[static_cast<std::size_t>(step.variantCount++)] = digit - '0';
  }
}

// Draws from a pool without putting back, so each variant in a round is heard once before the pool
// refills. Kings take them in listed order, the others at random. The answer is the variant's
// digit, or -1 when the step has none.
int ChooseSoundVariant(FigureAnimStep& step, bool king) {
  // The -1 of a step not yet looked up counts as no variants here.
  const int count = std::clamp(step.variantCount, 0, kSoundVariantsMax);
  auto& pool = step.variantPool;
  if (step.remainingVariants <= 0) {
    for (int i = 0; i < count; ++i)
      pool[static_cast<std::size_t>(i)] = step.variants[static_cast<std::size_t>(i)];
    step.remainingVariants = count;
    // The variant heard last sits out the new round, so it cannot play twice running. With
    // variants 0, 1, 2 and 0 heard last, the pool becomes 2, 1. A lone variant is kept, since
    // removing it would leave nothing to play, and kings keep their full order.
    if (count > 1 && !king)
      for (int i = 0; i < step.remainingVariants; ++i)
        if (pool[static_cast<std::size_t>(i)] == step.lastVariant) {
          pool[static_cast<std::size_t>(i)] =
              pool[static_cast<std::size_t>(step.remainingVariants - 1)];
          --step.remainingVariants;
          break;
        }
  }
  // Still empty straight after a refill, so there is nothing to choose from.
  if (step.remainingVariants <= 0) {
    step.lastVariant = -1;
    return -1;
  }
  int chosen = 0;
  if (king) {
    chosen = pool[0];
    // Shifting instead of swapping keeps the listed order for the king's next draws.
    for (int i = 1; i < step.remainingVariants; ++i)
      pool[static_cast<std::size_t>(i - 1)] = pool[static_cast<std::size_t>(i)];
  } else {
    const int at = r3d::EngineRandomBelow(step.remainingVariants);
    chosen = pool[static_cast<std::size_t>(at)];
    // The last entry fills the gap; order does not matter for random draws, and a draw of the last
    // entry just copies it onto itself.
    pool[static_cast<std::size_t>(at)] = pool[static_cast<std::size_t>(step.remainingVariants - 1)];
  }
  --step.remainingVariants;
  step.lastVariant = chosen;
  return chosen;
}

// Turns the figure to look along forward and keeps its position. Answers false with m unchanged
// when forward is close to zero or parallel to up, since neither gives a heading; callers then
// leave the figure as it stands.
bool FaceAlong(r3d::Transform3D& m, const r3d::Vec3& forward, const r3d::Vec3& up, bool knight) {
  if (Length(forward) < 1e-6f) return false;
  r3d::Vec3 f = forward;
  r3d::Normalize(f);
  if (Length(r3d::VectorialProduct(up, f)) < 1e-6f) return false;
  const r3d::Transform3D look = r3d::LookAlong(m.t, f, up);
  if (!knight) {
    m.r = look.r;
    return true;
  }
  // A knight looks along its own x axis where the others look along z. The columns are therefore
  // forward, up and minus right, which keeps the same handedness as the plain look matrix.
  const r3d::Vec3 right = AxisOf(look, 0), trueUp = AxisOf(look, 1);
  m.r = {{{f.x, trueUp.x, -right.x}, {f.y, trueUp.y, -right.y}, {f.z, trueUp.z, -right.z}}};
  return true;
}

// A positive angle swings the z axis toward minus x: a quarter turn puts it exactly there. That is
// why the callers negate the sign of the direction's share along the side axis when they work out
// an angle.
void TurnAboutUp(r3d::Transform3D& m, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  Multiply(m, {{{c, 0, -s}, {0, 1, 0}, {s, 0, c}}});
}

// A positive angle lifts the front toward up, a negative one dips it.
void TurnAboutSide(r3d::Transform3D& m, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  Multiply(m, {{{1, 0, 0}, {0, c, s}, {0, -s, c}}});
}

// The frame step's parts, on the controller's state.
class FigureStepEngine {
 public:
  // The index must be 0 or more, as it is used to address per-figure arrays; Action checks this
  // before it builds an engine.
  FigureStepEngine(sAnimFigureControl& c, int index) : c_(c), index_(index) {}
  void Run(float dt);

 private:
  bool RefreshAnimated();
  void TrackBookkeeping();
  void Advance();
  void StartStep();
  AnimTrack* StartTrack();
  void SetUpEvents();
  void Complete(float dt);
  bool NextLoop(int& loopsLeft);
  void Play(float dt);
  void Events();
  void Sounds();
  void Progress(float dt);
  bool LastStep() const {
    return c_.animation_ != nullptr &&
           c_.stepIndex_ == static_cast<int>(c_.animation_->steps.size()) - 1;
  }
  void SetRootBase();
  float SquareSize() const { return c_.board_->SquareSize(); }
  void Moved() { c_.figure_->UpdateMatrix(); }

  sAnimFigureControl& c_;
  int index_;
};

// Bookkeeping comes before the choice of path because it can set stepDone_. A track that ends this
// frame then goes straight on to Complete or Advance without an idle frame between.
void FigureStepEngine::Run(float dt) {
  r3d::Object& root = *c_.figure_;
  // An abort cuts short everything but idle and end animations. A dead figure is not reset, so it
  // does not stand up again.
  if (c_.board_->AbortRequested() && c_.type_ != kAnimIdle && c_.type_ != kAnimEnd) {
    if (!c_.dead_) c_.ResetToRest();
    c_.board_->MarkRedrawIfParticlesActive(&root);
    return;
  }
  if (c_.track_ != nullptr) TrackBookkeeping();
  if (!c_.stepDone_) {
    Play(dt);
    return;
  }
  if (!c_.ready_) {
    Complete(dt);
    return;
  }
  Advance();
}

// Passes on what the keyframes changed in the figure's parts, and recomputes the bounds only if
// something did. The answer says whether that happened.
bool FigureStepEngine::RefreshAnimated() {
  bool noted = false;
  for (std::size_t i = 0; i < c_.walk_.size(); ++i) {
    r3d::Object& o = *c_.walk_[i];
    if (c_.geometryAnimated_[i] && o.geometry != nullptr && !o.geometry->positions.empty()) {
      c_.board_->RefreshGeometry(o);
      noted = true;
    }
    // Visibility is compared with the last value seen, because a part shown or hidden by a track
    // changes the bounds without moving anything.
    const std::uint8_t seen = o.visible ? 1 : 0;
    if (seen != c_.visibilityCache_[i]) {
      c_.visibilityCache_[i] = seen;
      noted = true;
    }
    // Index 0 is the figure's root; its own movement does not count as a change of the parts.
    if (i > 0 && c_.transformAnimated_[i]) noted = true;
  }
  if (noted) c_.RecomputeFigureBounds();
  return noted;
}

// Follows the current track. While it runs the parts are refreshed; when it has ended, the shared
// counters are released, the overshoot is kept, and the figure goes to its rest pose or holds the
// last one.
void FigureStepEngine::TrackBookkeeping() {
  r3d::Object& root = *c_.figure_;
  if (c_.track_->Running()) {
    RefreshAnimated();
  } else {
    // Counters are released only with the last step, since between steps the animation still holds
    // its place among the idling figures.
    const bool last = LastStep();
    if (last && c_.type_ == kAnimIdle) {
      IdleFigureCount = std::max(0, IdleFigureCount - 1);
      if (c_.animation_->situation == kSitTaunt)
        TauntingFigures[static_cast<std::size_t>(index_)] = 0;
    } else if (last && c_.type_ == kAnimEnd) {
      EndFigureCount = std::max(0, EndFigureCount - 1);
    }
    // Time past the track's end is handed to the next track: one that stands at 1.03 s of a 1.0 s
    // length carries 0.03 s. It has to be read before track_ is cleared below.
    c_.carryTime_ = std::max(0.0f, c_.track_->Time() - c_.track_->Length());
    c_.stepDone_ = true;
    c_.track_ = nullptr;
    const int situation = c_.animation_ != nullptr ? c_.animation_->situation : kSitNone;
    // Deaths, a king's end animation and the promotion situations 20 to 24 hold their final pose;
    // other animations return to rest after the last step.
    const bool keepPose = c_.type_ == kAnimDeath || (c_.type_ == kAnimEnd && IsKingIndex(index_)) ||
                          (situation >= kSitPromotion && situation <= kSitPromotion + 4);
    if (last && !keepPose)
      c_.RestPose(false);
    else
      RefreshAnimated();
    if (c_.step_ != nullptr && c_.step_->snapToEnd) {
      if (c_.step_->function == kStepLoop) {
        // loopsLeft_ already excludes the loop that just ended. With 4 loops in total and 1 left,
        // three are done and the figure belongs at 0.75 of the way.
        const float done =
            c_.loopsTotal_ > 0 ? 1.0f - static_cast<float>(c_.loopsLeft_) / c_.loopsTotal_ : 1.0f;
        root.local.t = Along(c_.loopStart_, c_.loopEnd_, done);
      } else {
        root.local.t = c_.target_;
      }
      Moved();
    }
  }
  // A track that animates the root writes its transform relative to the template's rest pose.
  // Composing with rootBase_ brings it to where the figure stood when the track started.
  if (!c_.transformAnimated_.empty() && c_.transformAnimated_[0]) {
    r3d::Transform3D placed;
    r3d::TransformCompose(placed, root.local, c_.rootBase_);
    root.local = placed;
    Moved();
  }
  c_.board_->SetRedrawPending();
}

// Moves on to the next step of the animation. After the last one, an end animation asks for
// another, while any other type clears the controller and draws an idle animation.
void FigureStepEngine::Advance() {
  r3d::Object& root = *c_.figure_;
  // PlayAnimation may set a new animation, so the tests below read animation_ and stepIndex_
  // afresh.
  if (c_.type_ == kAnimEnd && (c_.animation_ == nullptr ||
                               c_.stepIndex_ >= static_cast<int>(c_.animation_->steps.size()) - 1))
    c_.PlayAnimation(kAnimEnd, c_.situation_);
  if (c_.animation_ != nullptr &&
      c_.stepIndex_ + 1 < static_cast<int>(c_.animation_->steps.size())) {
    ++c_.stepIndex_;
    c_.step_ = &c_.animation_->steps[static_cast<std::size_t>(c_.stepIndex_)];
    // Finished sounds leave the list so that new ones find room; Sounds stops noting them once the
    // limit is reached.
    std::erase_if(c_.sounds_,
                  [this](const auto& sound) { return !c_.board_->IsSoundPlaying(sound.second); });
  } else if (c_.type_ == kAnimEnd) {
    // Returns before StartStep, which needs a step to read.
    c_.endTimer_ = 0;
    c_.animationIndex_ = -1;
    c_.stepIndex_ = -1;
    c_.animation_ = nullptr;
    c_.step_ = nullptr;
    return;
  } else {
    // Death is noted while the type still says so; the next lines turn it into idle. The local
    // copy decides below that a dead figure draws no idle animation.
    if (c_.type_ == kAnimDeath) c_.dead_ = true;
    const bool dead = c_.dead_;
    c_.type_ = kAnimIdle;
    c_.situation_ = kSitNone;
    c_.animation_ = nullptr;
    c_.animationIndex_ = -1;
    c_.step_ = nullptr;
    c_.stepIndex_ = -1;
    c_.track_ = nullptr;
    c_.linked_ = nullptr;
    c_.ClearEvents();
    // The sounds are only forgotten here, with no call to stop them.
    c_.sounds_.clear();
    c_.victim_ = nullptr;
    c_.target_ = {};
    c_.direction_ = {};
    c_.distance_ = 0;
    c_.carryTime_ = 0;
    c_.moveFlags_ = 0;
    c_.idleTimer_ = 0;
    c_.diagonal_ = false;
    c_.ClearFlags();
    if (dead) return;
    // An idle animation by probability: the first whose running sum reaches r.
    const float r = r3d::EngineRandomFloat(0, 1);
    auto& idles = c_.section_->animations[kAnimIdle];
    FigureAnimation* chosen = nullptr;
    int chosenIndex = -1;
    float sum = 0;
    for (std::size_t i = 0; i < idles.size(); ++i) {
      // The sums need not reach 1. With probabilities 0.2 and 0.3, a draw of 0.4 takes the second
      // animation and a draw of 0.7 takes none, so the figure stays still for a while.
      sum += idles[i].probability;
      if (r <= sum) {
        chosen = &idles[i];
        chosenIndex = static_cast<int>(i);
        break;
      }
    }
    // Nothing starts when no animation was drawn, it has no steps, too many figures idle already,
    // or this figure's taunt is still marked as running.
    if (chosen == nullptr || chosen->steps.empty() || IdleFigureCount >= kIdleFiguresMax ||
        (chosen->situation == kSitTaunt && TauntingFigures[static_cast<std::size_t>(index_)])) {
      // With no step set, the unready flag sends the coming frames to Complete, which lets about
      // four seconds pass before the next draw.
      c_.ready_ = false;
      return;
    }
    c_.animation_ = chosen;
    c_.animationIndex_ = chosenIndex;
    c_.stepIndex_ = 0;
    c_.step_ = &chosen->steps[0];
    // Takes a place among the idling figures; TrackBookkeeping gives it back when the track of the
    // last step ends.
    IdleFigureCount = std::min(IdleFigureCount + 1, kIdleFiguresMax);
    if (chosen->situation == kSitTaunt) {
      TauntingFigures[static_cast<std::size_t>(index_)] = 1;
      c_.situation_ = kSitTaunt;
    }
  }
  StartStep();
  // SetUpEvents reads the track, so a step without one drops the previous step's event pointers
  // instead.
  if (c_.track_ != nullptr)
    SetUpEvents();
  else
    c_.ClearEvents();
  c_.board_->SetRedrawPending();
  c_.board_->MarkRedrawIfParticlesActive(&root);
}

// Finds the transform that carries the rest pose to the figure's present place: a keyframe equal
// to the rest pose leaves the figure where it is. Both colours use the white template, as indices
// 8 and 9 both give 9; without a template the rest pose is the identity.
void FigureStepEngine::SetRootBase() {
  const r3d::Object* white = c_.board_->FigureTemplate((index_ & ~1) + 1);
  const r3d::Transform3D rest = white != nullptr ? white->local : r3d::Transform3D::Identity();
  r3d::TransformCompose(c_.rootBase_, rest.Inverse(), c_.figure_->local);
}

// Starts the step's animation and answers its track. When there is none the name is reported and
// stepDone_ stays as it was, so the script moves on instead of waiting for a track that does not
// exist.
AnimTrack* FigureStepEngine::StartTrack() {
  const FigureAnimStep& step = *c_.step_;
  c_.player_->StartAnimation(step.name, kPlayExclusive, step.speed);
  c_.track_ = c_.player_->CurrentTrack(step.name);
  if (c_.track_ == nullptr) c_.board_->ReportMissingAnimation(step.name, c_.figure_->Name());
  if (c_.track_ != nullptr) c_.stepDone_ = false;
  return c_.track_;
}

// Prepares what Progress and Complete will need for the step. Functions that need finishing work
// clear ready_; the rest leave it alone, so the next step follows as soon as any track has ended.
void FigureStepEngine::StartStep() {
  FigureAnimStep& step = *c_.step_;
  r3d::Object& root = *c_.figure_;
  c_.track_ = nullptr;
  // The base has to be the figure's place before the new track's keyframes reach it.
  if (!step.name.empty()) SetRootBase();
  const r3d::Vec3 p = root.local.t;
  const r3d::Vec3 up = AxisOf(root.local, 1);
  const float s = SquareSize();
  r3d::Vec3 toTarget;
  r3d::Vec3Sub(toTarget, c_.target_, p);
  switch (step.function) {
    case kStepNone:
      StartTrack();
      break;
    // These turn at once and play no track. H keeps only the x part of the direction and V only
    // the z part; if that part is zero, FaceAlong declines and the heading stays.
    case kStepRot1F:
    case kStepRotH1F:
    case kStepRotV1F: {
      r3d::Vec3 forward = c_.direction_;
      if (step.function == kStepRotH1F) forward = {c_.direction_.x, 0, 0};
      if (step.function == kStepRotV1F) forward = {0, 0, c_.direction_.z};
      if (FaceAlong(root.local, forward, up)) Moved();
      break;
    }
    case kStepRotK: {
      c_.ready_ = false;
      // The exact end rotation is worked out now and set by Complete, so the animated turn need
      // not land on it precisely.
      c_.turnStart_ = root.local;
      c_.turnEnd_ = root.local;
      FaceAlong(c_.turnEnd_, c_.direction_, up);
      // Rounding can push the product just past 1, where acos has no answer.
      const float cosine = std::clamp(r3d::Dot(c_.direction_, AxisOf(root.local, 2)), -1.0f, 1.0f);
      // Without a direction (idles) there is nothing to turn to.
      c_.turnAngle_ =
          Length(c_.direction_) < 1e-6f
              ? 0.0f
              : std::acos(cosine) * -SignOf(r3d::Dot(c_.direction_, AxisOf(root.local, 0)));
      const float a = c_.turnAngle_;
      // A turn of almost nothing or almost half a circle plays no animation; ready_ is already
      // false, so Complete sets the end rotation.
      if (std::fabs(a) < 0.01f || std::fabs(a - kPi) < 0.01f || std::fabs(a + kPi) < 0.01f) break;
      if (AnimTrack* track = StartTrack()) {
        c_.turnElapsed_ = 0;
        c_.turnDuration_ = PassSeconds(track->Length(), step.speed);
        c_.turnRate_ = c_.turnDuration_ > 0 ? 1 / c_.turnDuration_ : 0;
      }
      break;
    }
    case kStepLoop: {
      const float sq = IsBishopIndex(index_) ? s * kDiagonalFactor : s;
      // Adding 0.5 rounds to whole squares. With squares of 10, a distance of 30 and an extra
      // count of -1, n is 3 and the figure makes 2 loops, ending 2/3 of the way to the target.
      const int n = sq > 0 ? static_cast<int>(c_.distance_ / sq + 0.5f) : 0;
      c_.loopsLeft_ = c_.loopsTotal_ = std::max(0, n + step.extraCount);
      c_.carryTime_ = 0;
      if (c_.loopsTotal_ < 1) break;
      c_.loopStart_ = p;
      // With no square to cover the loops play on the spot.
      c_.loopEnd_ = n > 0 ? Along(p, c_.target_, static_cast<float>(c_.loopsTotal_) / n) : p;
      if (StartTrack() != nullptr) {
        // The track just started is the first loop. NextLoop plays the others, and a single loop
        // needs no visit to Complete.
        --c_.loopsLeft_;
        if (c_.loopsLeft_ > 0) c_.ready_ = false;
      }
      break;
    }
    case kStepTrnTC: {
      // A diagonal step covers a longer square. Bishops use it throughout, pawns, queens and kings
      // only on a diagonal move.
      const bool wide =
          IsBishopIndex(index_) ||
          (c_.diagonal_ && (IsPawnIndex(index_) || IsQueenIndex(index_) || IsKingIndex(index_)));
      const float sq = wide ? s * kDiagonalFactor : s;
      int m = 1, count = 1;
      // A fixed length ignores the distance to the target; m and count stay 1 so that the move is
      // not taken for one in place.
      if (step.fixedSquares == 0) {
        m = sq > 0 ? static_cast<int>(c_.distance_ / sq + 0.5f) : 0;
        count = std::max(0, m + step.extraCount);
      }
      AnimTrack* track = StartTrack();
      c_.moveElapsed_ = 0;
      c_.moveDuration_ = track != nullptr ? PassSeconds(track->Length(), step.speed) : 0;
      c_.moveRate_ = c_.moveDuration_ > 0 ? 1 / c_.moveDuration_ : 0;
      // No square to go (no target, as in responses and idles): in place.
      if (count == 0 || m == 0) {
        // Equal ends keep Progress from shifting the figure while the track plays. ready_ is not
        // cleared, as Complete would put the figure on target_ or moveEnd_.
        c_.moveStart_ = c_.moveEnd_ = p;
        break;
      }
      c_.moveStart_ = p;
      if (step.fixedSquares != 0) {
        r3d::Vec3 by;
        r3d::Vec3Scale(by, c_.direction_, step.fixedSquares * sq);
        r3d::Vec3Add(c_.moveEnd_, p, by);
      } else {
        // With 4 squares to go and an extra count of -1, the move ends at 3/4 of the way.
        c_.moveEnd_ = Along(p, c_.target_, static_cast<float>(count) / m);
      }
      c_.ready_ = false;
      break;
    }
    case kStepRotTC: {
      c_.ready_ = false;
      c_.spinStart_ = root.local;
      r3d::Vec3 side = AxisOf(root.local, 0), front = AxisOf(root.local, 2);
      // Matches the knight's axes in FaceAlong: its front is its own x axis and its side is minus
      // z.
      if (IsKnightIndex(index_)) {
        side = {-front.x, -front.y, -front.z};
        front = AxisOf(root.local, 0);
      }
      c_.spinEnd_ = root.local;
      FaceAlong(c_.spinEnd_, c_.direction_, up, IsKnightIndex(index_));
      const float cosine = std::clamp(r3d::Dot(c_.direction_, front), -1.0f, 1.0f);
      c_.spinAngle_ = Length(c_.direction_) < 1e-6f
                          ? 0.0f
                          : std::acos(cosine) * -SignOf(r3d::Dot(c_.direction_, side));
      // Only a turn of almost nothing skips the animation here; a half turn is played, unlike in
      // the ROT_K case.
      if (std::fabs(c_.spinAngle_) < 0.01f) break;
      if (AnimTrack* track = StartTrack()) {
        c_.spinElapsed_ = 0;
        c_.spinDuration_ = PassSeconds(track->Length(), step.speed);
        c_.spinRate_ = c_.spinDuration_ > 0 ? 1 / c_.spinDuration_ : 0;
      }
      break;
    }
    case kStepDth: {
      // Up minus the direction points upward and backward: for a direction of (0, 0, 1) it is
      // about (0, 0.71, -0.71). The figure flies that way in Complete, with no track of its own.
      r3d::Vec3Sub(c_.deathDirection_, up, c_.direction_);
      r3d::Normalize(c_.deathDirection_);
      if (FaceAlong(root.local, c_.deathDirection_, up)) Moved();
      c_.deathElapsed_ = 0;
      c_.ready_ = false;
      break;
    }
    case kStepLoopTC: {
      const bool wide = IsBishopIndex(index_) || (c_.diagonal_ && IsQueenIndex(index_));
      const float sq = wide ? s * kDiagonalFactor : s;
      const int n = sq > 0 ? static_cast<int>(c_.distance_ / sq + 0.5f) : 0;
      const float perLoop = step.squaresPerLoop > 0 ? step.squaresPerLoop : 1.0f;
      // For 4 squares, a start offset of 1 and an end offset of -1, the span is 2 squares, which
      // makes 2 loops at one square each. The rest is 3 squares, so the path ends 2/3 of the way
      // from here to the target.
      const int span = std::max(0, n + static_cast<int>(step.loopEndOffset - step.loopStartOffset));
      const int loops = static_cast<int>(static_cast<float>(span) / perLoop + 0.5f);
      c_.carryTime_ = 0;
      if (loops < 1) break;
      // With the start offset covering every square the path runs its whole way.
      const float rest = static_cast<float>(n) - step.loopStartOffset;
      const float t = rest != 0 ? std::clamp(1 + step.loopEndOffset / rest, 0.0f, 1.0f) : 1.0f;
      c_.pathStart_ = p;
      c_.pathEnd_ = Along(p, c_.target_, t);
      c_.pathElapsed_ = 0;
      if (AnimTrack* track = StartTrack()) {
        // The duration covers all loops together, so the figure glides evenly across the joins
        // between them.
        c_.pathDuration_ = PassSeconds(track->Length() * static_cast<float>(loops), step.speed);
        c_.pathRate_ = c_.pathDuration_ > 0 ? 1 / c_.pathDuration_ : 0;
        c_.pathLoopsLeft_ = loops - 1;
        if (c_.pathLoopsLeft_ > 0) c_.ready_ = false;
      }
      break;
    }
    case kStepPlay: {
      if (!step.response.empty() && c_.linked_ != nullptr) {
        // The partner faces the opposite way, so it gets the direction reversed.
        const r3d::Vec3 back{-c_.direction_.x, -c_.direction_.y, -c_.direction_.z};
        c_.linked_->PlayResponse(step.response, back, true);
      }
      break;
    }
    case kStepWait:
      // A wait of zero leaves the controller ready and passes straight on.
      if (step.waitTime != 0) {
        c_.waitElapsed_ = 0;
        c_.waitDuration_ = step.waitTime;
        c_.ready_ = false;
      }
      break;
    case kStepFade: {
      c_.fadeElapsed_ = 0;
      // The track sets how long the fade lasts. Without one the duration is 0 and Complete sets
      // the final opacity.
      AnimTrack* track = StartTrack();
      c_.fadeDuration_ = track != nullptr ? PassSeconds(track->Length(), step.speed) : 0;
      c_.fadeRate_ = c_.fadeDuration_ > 0 ? 1 / c_.fadeDuration_ : 0;
      c_.fadeStart_ = step.fadeFrom;
      c_.fadeEnd_ = step.fadeTo;
      c_.ready_ = false;
      break;
    }
    case kStepSetEnd: {
      // Kept so that the reset step can bring the original target back.
      c_.savedTarget_ = c_.target_;
      // This refers to direction_ itself, so both offsets must be added before the direction is
      // recomputed below. For a direction of (0, 0, 1), sideways is (1, 0, 0).
      const r3d::Vec3& d = c_.direction_;
      const r3d::Vec3 sideways{d.z, d.y, -d.x};
      r3d::Vec3 by;
      r3d::Vec3Scale(by, sideways, step.endSideways * s);
      r3d::Vec3Add(c_.target_, c_.target_, by);
      r3d::Vec3Scale(by, d, step.endForward * s);
      r3d::Vec3Add(c_.target_, c_.target_, by);
      r3d::Vec3Sub(c_.direction_, c_.target_, p);
      c_.distance_ = Length(c_.direction_);
      r3d::Normalize(c_.direction_);
      c_.endMoved_ = true;
      break;
    }
    case kStepResetEnd:
      // Relies on an earlier set-end step having stored the target. Direction and distance are
      // measured again from where the figure stands now, since later steps count their squares
      // from them.
      c_.target_ = c_.savedTarget_;
      r3d::Vec3Sub(c_.direction_, c_.target_, p);
      c_.distance_ = Length(c_.direction_);
      r3d::Normalize(c_.direction_);
      c_.endMoved_ = false;
      break;
    case kStepFadeLights:
      c_.board_->StartLightFade(step.lightParams);
      break;
    case kStepFaceZ1F:
      c_.board_->FaceAllFigures();
      break;
    default:
      break;
  }
}

// Connects the new track to the controller: the event words to watch, the sound variant for this
// play, and the parts the track animates. It runs after the track has started.
void FigureStepEngine::SetUpEvents() {
  FigureAnimStep& step = *c_.step_;
  AnimPlayer& player = *c_.player_;
  // Without a response the whole event channel is off for this step, including its camera shakes
  // and square effects.
  c_.eventController_ = step.response.empty() ? nullptr : player.EventValue(kEventName);
  for (std::size_t i = 0; i < kFxEventNames.size(); ++i)
    c_.fxControllers_[i] = player.EventValue(kFxEventNames[i]);
  if (step.variantCount == -1) FindSoundVariants(step, player.StoredTrackNames(step.name));
  for (std::size_t i = 0; i < kSoundEventNames.size(); ++i)
    c_.soundControllers_[i] = player.EventValue(kSoundEventNames[i]);
  c_.noSoundController_ = player.EventValue(kNoSoundEventName);
  // The shift by one turns "no variant" into 0 and variant 3 into 4, the form that Sounds compares
  // channels with.
  c_.soundVariant_ = ChooseSoundVariant(step, IsKingIndex(index_)) + 1;

  // The links below only set marks, so those of the previous track have to go first.
  c_.ClearFlags();
  for (const AnimTrackLink& link : player.Links(step.name))
    for (std::size_t i = 0; i < c_.walk_.size(); ++i) {
      const r3d::Object* o = c_.walk_[i];
      if (link.kind == kLinkTransform && link.destination == o) c_.transformAnimated_[i] = 1;
      if (link.kind == kLinkVertices && o->geometry != nullptr &&
          link.destination == o->geometry.get())
        c_.geometryAnimated_[i] = 1;
    }

  if (c_.track_->Running()) {
    // Moves the new track forward by the time the last one overran, which keeps the motion even.
    // The marks above must be set by now, as RefreshAnimated reads them.
    if (c_.carryTime_ > 0) {
      c_.board_->AdvanceObject(*c_.figure_, c_.carryTime_);
      RefreshAnimated();
    }
    c_.carryTime_ = 0;
  }
}

// Starts another pass of the step's track and answers whether one began. With none left, or the
// track missing, it marks the controller ready so that the script goes on.
bool FigureStepEngine::NextLoop(int& loopsLeft) {
  if (loopsLeft < 1) {
    c_.ready_ = true;
    c_.carryTime_ = 0;
    return false;
  }
  const FigureAnimStep& step = *c_.step_;
  // Taken anew for each pass, because the figure has moved on since the last one.
  SetRootBase();
  c_.player_->StartAnimation(step.name, kPlayExclusive, step.speed);
  c_.track_ = c_.player_->CurrentTrack(step.name);
  if (c_.track_ == nullptr) {
    c_.ClearEvents();
    c_.carryTime_ = 0;
    c_.ready_ = true;
    c_.board_->ReportMissingAnimation(step.name, c_.figure_->Name());
    return false;
  }
  c_.stepDone_ = false;
  if (c_.carryTime_ > 0) c_.board_->AdvanceObject(*c_.figure_, c_.carryTime_);
  RefreshAnimated();
  // On the last pass ready_ is set while the track still plays, so its end leads to Advance. With
  // 2 left, one call leaves 1 and stays unready; the next leaves 0 and is ready.
  if (loopsLeft <= 1) c_.ready_ = true;
  --loopsLeft;
  c_.carryTime_ = 0;
  return true;
}

// Runs once no track is playing and the controller is not ready: it puts the figure exactly at the
// end of its turn, move or fade, counts waits down, or starts the next loop.
void FigureStepEngine::Complete(float dt) {
  r3d::Object& root = *c_.figure_;
  if (c_.step_ == nullptr) {
    // Without a step this is the pause between animations: over 4 seconds when idle, over 1 second
    // after the end of a game, before Advance looks for something to play.
    if (c_.type_ == kAnimIdle) {
      c_.idleTimer_ += dt;
      if (c_.idleTimer_ > 4.0f) {
        c_.idleTimer_ = 4.0f;
        c_.ready_ = true;
      }
    } else if (c_.type_ == kAnimEnd) {
      c_.endTimer_ += dt;
      if (c_.endTimer_ > 1.0f) {
        c_.endTimer_ = 1.0f;
        c_.ready_ = true;
      }
    }
    c_.board_->MarkRedrawIfParticlesActive(&root);
    return;
  }
  switch (c_.step_->function) {
    case kStepRotK:
      root.local.r = c_.turnEnd_.r;
      Moved();
      c_.ready_ = true;
      break;
    case kStepLoop:
      NextLoop(c_.loopsLeft_);
      break;
    case kStepTrnTC:
      // The last step lands on the target itself, so rounding or extra squares do not leave the
      // figure beside it.
      root.local.t = LastStep() ? c_.target_ : c_.moveEnd_;
      Moved();
      c_.ready_ = true;
      break;
    case kStepRotTC:
      root.local.r = c_.spinEnd_.r;
      Moved();
      c_.ready_ = true;
      break;
    case kStepDth:
      c_.deathElapsed_ += dt;
      // The tumble lasts about a second; after that the figure stays as it is until the next step.
      if (c_.deathElapsed_ > 1.0f) {
        c_.ready_ = true;
      } else {
        TurnAboutSide(root.local, dt * kTumbleRate);
        r3d::Vec3 by;
        r3d::Vec3Scale(by, c_.deathDirection_, kTumbleStep);
        r3d::Vec3Add(root.local.t, root.local.t, by);
        Moved();
      }
      break;
    case kStepLoopTC:
      // Progress does not run in a frame that comes here, so the path's time has to move on here
      // too or the glide would stall between loops.
      c_.pathElapsed_ = std::min(c_.pathElapsed_ + dt, c_.pathDuration_);
      root.local.t = Along(c_.pathStart_, c_.pathEnd_, Share(c_.pathElapsed_, c_.pathDuration_));
      Moved();
      NextLoop(c_.pathLoopsLeft_);
      break;
    case kStepWait:
      c_.waitElapsed_ += dt;
      if (c_.waitElapsed_ > c_.waitDuration_) {
        c_.waitElapsed_ = c_.waitDuration_;
        c_.ready_ = true;
      }
      break;
    case kStepFade:
      c_.board_->SetObjectOpacity(root, c_.fadeEnd_, true);
      c_.ready_ = true;
      break;
    default:
      // Nothing else waits; a step that left the controller unready moves on.
      c_.ready_ = true;
      break;
  }
  c_.board_->MarkRedrawIfParticlesActive(&root);
}

void FigureStepEngine::Play(float dt) {
  if (c_.track_ != nullptr) {
    Events();
    Sounds();
    Progress(dt);
  }
  c_.board_->MarkRedrawIfParticlesActive(c_.figure_);
}

// Acts on the step's event word and the particle words. A word is cleared once handled, so an
// event fires once; some castling events are left standing instead.
void FigureStepEngine::Events() {
  if (std::int32_t* word = c_.eventController_; word != nullptr && (*word & 0xFF) != 0) {
    const int v = *word & 0xFF;
    bool keep = false;
    switch (v) {
      // Outside castling this is the moment the partner answers. In a king-side castle the word
      // stays set, in a queen-side one it is cleared and event 2 is the one that stays.
      case 1:
        if ((c_.moveFlags_ & (kFigureMoveKingCastle | kFigureMoveQueenCastle)) == 0) {
          if (c_.linked_ != nullptr) {
            const r3d::Vec3 back{-c_.direction_.x, -c_.direction_.y, -c_.direction_.z};
            c_.linked_->PlayResponse(c_.step_->response, back, false);
          }
        } else {
          keep = (c_.moveFlags_ & kFigureMoveKingCastle) != 0;
        }
        break;
      case 2:
        keep = (c_.moveFlags_ & kFigureMoveQueenCastle) != 0;
        break;
      case 3:
        c_.board_->StartCameraShake(1);
        break;
      case 4:
        c_.board_->StartCameraShake(0);
        break;
      case 5:
        c_.board_->StartCameraShake(2);
        break;
      case 6:
      case 7:
        if (c_.victim_ != nullptr) {
          int square = c_.board_->SquareOfFigure(c_.victim_);
          const bool forward = c_.direction_.z >= 0;
          // For an en passant capture by a figure heading toward positive z, the effect moves back
          // one row: square 28 becomes 20. A square below 8 has no row behind it, so no effect
          // starts.
          if (square >= 0 && v == 7 && (c_.moveFlags_ & kFigureMoveEnPassant) && forward)
            square = square >= 8 ? square - 8 : -1;
          if (square >= 0) c_.board_->StartSquareEffect(v == 6 ? 0 : 1, square, forward ? 1 : -1);
        }
        break;
      default:
        break;
    }
    if (!keep) *word = 0;
  }
  for (std::int32_t* word : c_.fxControllers_) {
    if (word == nullptr || (*word & 0xFF) == 0) continue;
    const int n = *word & 0xFF;
    *word = 0;
    const std::string& rootName = c_.figure_->Name();
    char name[300];
    // The root's name loses its first character and gains the number: 7 with a root called "<abc>"
    // looks for "<p07abc>".
    std::snprintf(name, sizeof name, "<p%02d%s", n, rootName.empty() ? "" : rootName.c_str() + 1);
    if (r3d::Object* emitter = c_.figure_->FindByName(name))
      c_.board_->BurstEmitters(*emitter, nullptr);
  }
}

// Plays the numbered sounds the track asks for and stops those it calls off. Words are cleared
// even when nothing is played, so a muted sound does not come late.
void FigureStepEngine::Sounds() {
  for (std::size_t i = 0; i < c_.soundControllers_.size(); ++i) {
    std::int32_t* word = c_.soundControllers_[i];
    if (word == nullptr || *word == 0) continue;
    const int n = *word;
    *word = 0;
    // Channels 0 to 2 play each time, the later ones only for the chosen variant: variant 3 is
    // stored as 4 and plays channel 6. A stored 0 points to channel 2, which adds nothing.
    const bool plays = i < 3 || static_cast<int>(i) == c_.soundVariant_ + 2;
    if (!plays || c_.board_->PieceSoundsSetting() != 2 || c_.soundFolder_.empty()) continue;
    const float volume = c_.animation_ != nullptr ? c_.animation_->volume : 1.0f;
    const std::int32_t handle =
        c_.board_->PlaySound(c_.soundFolder_ + std::to_string(n) + ".wav", volume);
    // Beyond the limit a sound still plays, but it is not noted and a later stop event cannot find
    // it.
    if (c_.sounds_.size() < kFigureSoundsMax) c_.sounds_.emplace_back(n, handle);
  }
  if (std::int32_t* word = c_.noSoundController_; word != nullptr && *word != 0) {
    const int n = *word;
    *word = 0;
    std::erase_if(c_.sounds_, [this, n](const auto& sound) {
      // Every noted sound with this number is stopped, including repeats that overlap.
      if (sound.first != n) return false;
      c_.board_->StopSound(sound.second);
      return true;
    });
  }
}

void FigureStepEngine::Progress(float dt) {
  r3d::Object& root = *c_.figure_;
  const float p =
      !c_.transformAnimated_.empty() && c_.transformAnimated_[0] ? c_.track_->Time() : dt;
  switch (c_.step_->function) {
    case kStepRotK:
      c_.turnElapsed_ = std::min(c_.turnElapsed_ + p, c_.turnDuration_);
      // Each frame turns from the saved start by the whole share done so far, so rounding errors
      // do not add up.
      root.local.r = c_.turnStart_.r;
      TurnAboutUp(root.local, c_.turnAngle_ * Share(c_.turnElapsed_, c_.turnDuration_));
      Moved();
      break;
    case kStepRotTC:
      c_.spinElapsed_ = std::min(c_.spinElapsed_ + p, c_.spinDuration_);
      root.local.r = c_.spinStart_.r;
      TurnAboutUp(root.local, c_.spinAngle_ * Share(c_.spinElapsed_, c_.spinDuration_));
      Moved();
      break;
    case kStepTrnTC:
      c_.moveElapsed_ = std::min(c_.moveElapsed_ + dt, c_.moveDuration_);
      root.local.t = Along(c_.moveStart_, c_.moveEnd_, Share(c_.moveElapsed_, c_.moveDuration_));
      Moved();
      break;
    case kStepLoopTC:
      c_.pathElapsed_ = std::min(c_.pathElapsed_ + dt, c_.pathDuration_);
      root.local.t = Along(c_.pathStart_, c_.pathEnd_, Share(c_.pathElapsed_, c_.pathDuration_));
      Moved();
      break;
    case kStepFade:
      c_.fadeElapsed_ = std::min(c_.fadeElapsed_ + dt, c_.fadeDuration_);
      c_.board_->SetObjectOpacity(
          root, r3d::LerpF(c_.fadeStart_, c_.fadeEnd_, Share(c_.fadeElapsed_, c_.fadeDuration_)),
          true);
      break;
    // A ROT_K, TRN_TC or similar timed function is moved above; plain steps and LOOP take their
    // motion from the keyframes alone.
    default:
      break;
  }
}

// The player's events are stepped before the checks, so they advance even without a figure, and
// the engine then reads the words set for this frame.
void sAnimFigureControl::Action(float seconds) {
  if (player_ != nullptr) player_->StepEvents(seconds);
  if (figure_ == nullptr || board_ == nullptr || section_ == nullptr || player_ == nullptr) return;
  const int index = FigureIndex();
  if (index < 0) return;
  // The list of parts is rebuilt when the figure has changed. Its first entry must be the root, as
  // the engine treats index 0 that way.
  if (walk_.empty() || walk_.front() != figure_) Walk();
  FigureStepEngine(*this, index).Run(seconds);
}

}  // namespace qv
