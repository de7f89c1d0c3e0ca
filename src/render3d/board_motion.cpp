/*
 * Computes each frame of the board's timed motions from a few stored numbers and the seconds
 * passed in. Start fills a motion's state; Step works out the values for the time reached so far
 * and then adds the frame's seconds, so the first frame shows the starting state and the end is
 * reported by a later Step. The shake and the square effect build every frame from a saved
 * transform or position, not from the previous frame, so errors do not add up. KeyboardTurn
 * instead compares this frame's arrows with those stored by EndFrame, which must therefore be
 * called last in the frame.
 */
#include "render3d/board_motion.h"

#include <algorithm>
#include <cmath>

namespace qv::r3d {

namespace {

// Hermite basis with Catmull-Rom tangents (one-sided at the ends).
float KeyTangent(const SplineKeys& keys, int i) {
  // Slopes are per key interval, matching u in EvaluateKeySpline, which runs from 0 to 1 between
  // two keys. For kFlipKeys the slope at key 1 is (0.98 - 0) / 2 = 0.49.
  if (i == 0) return keys[1] - keys[0];
  if (i == 4) return keys[4] - keys[3];
  return (keys[static_cast<std::size_t>(i + 1)] - keys[static_cast<std::size_t>(i - 1)]) / 2;
}

// Index 0 tips the view axis towards x, index 1 the up axis towards x, and index 2 the view axis
// towards y.
struct ShakePreset {
  float duration;
  std::array<float, 3> scale, frequency, amplitude;
};

constexpr ShakePreset kShakePresets[3] = {
    {0.15f, {0.004f, 0, 0.006f}, {0, 0, 0}, {1.0f, 0, 1.0f}},
    {0.3f, {0.004f, 0.08f, 0.016f}, {2.0f, 1.0f, 4.0f}, {0.3f, 0.3f, 0.3f}},
    {0.6f, {0.004f, 0.08f, 0.016f}, {0, 0, 3.0f}, {1.0f, 1.0f, 0.3f}},
};

Vec3 Column(const Transform3D& m, int j) {
  const auto c = static_cast<std::size_t>(j);
  return {m.r[0][c], m.r[1][c], m.r[2][c]};
}

}  // namespace

float EvaluateKeySpline(float t, const SplineKeys& keys) {
  // NaN and times past either end count as that end.
  if (!(t > 0)) t = 0;
  if (t > 1) t = 1;
  // Rounds up to the segment's end key, a time on a key belonging to the segment before it: t =
  // 0.3 gives 2, so s = 1 and u = 0.2, while t = 1 gives s = 3 and u = 1. The clamp covers t = 0,
  // where s would be -1.
  const int rounded = static_cast<int>(std::lround(4 * t + 0.499f)) & 0xFF;
  const int s = std::clamp(rounded - 1, 0, 3);
  const float u = 4 * t - static_cast<float>(s);
  const float p0 = keys[static_cast<std::size_t>(s)], p1 = keys[static_cast<std::size_t>(s + 1)];
  const float m0 = KeyTangent(keys, s), m1 = KeyTangent(keys, s + 1);
  const float u2 = u * u, u3 = u2 * u;
  return p0 * (2 * u3 - 3 * u2 + 1) + m0 * (u3 - 2 * u2 + u) + p1 * (3 * u2 - 2 * u3) +
         m1 * (u3 - u2);
}

Transform3D GetMatrix(const Vec3& position, const Vec3& z, const Vec3& y) {
  return LookAlong(position, z, y);
}

// --- figure motion ---

bool FigureMotion::Start(const Vec3& start, const Vec3& target, bool hop, bool castlingRook,
                         float speed) {
  // A refused start still stops the motion before it, and target_ keeps the old square, so Step
  // must not be used to place the figure then.
  running_ = false;
  Vec3 d;
  Vec3Sub(d, target, start);
  const float squared = Dot(d, d);
  // Already there, or no pace to get there at: nothing to animate.
  if (!(squared > 0) || !(speed > 0) || !std::isfinite(squared) || !std::isfinite(speed))
    return false;
  start_ = start;
  target_ = target;
  hop_ = hop;
  swing_ = castlingRook && !hop;
  speed_ = speed;
  distance_ = std::sqrt(squared);
  u_ = 1;
  t_ = 0;
  running_ = true;
  return true;
}

bool FigureMotion::Step(float seconds, Vec3& position) {
  if (!running_) {
    position = target_;
    return false;
  }
  Vec3 back;
  Vec3Sub(back, start_, target_);
  if (hop_) {
    // A parabola 3 units high half-way (12 u (1 - u) at u = 1/2).
    Vec3 p;
    Vec3Scale(p, back, u_);
    Vec3Add(position, target_, p);
    position.y += 12 * u_ * (1 - u_);
    if (u_ <= 0) {
      position = target_;
      running_ = false;
      return false;
    }
    // The hop covers 12 x speed units a second along the straight line: 24 units at speed 1 take 2
    // seconds. Stopping at 0 makes the next frame land exactly on the target.
    u_ = std::max(0.0f, u_ - 12 / distance_ * seconds * speed_);
    return true;
  }
  const float a = 40 * speed_;
  // The way covered is 40 x speed x t squared, so 10 units at speed 1 take half a second. The
  // limit keeps f from going below 0.
  const float travelled = std::min(a * t_ * t_, distance_);
  t_ += seconds;
  const float f = 1 - travelled / distance_;
  Vec3 p;
  Vec3Scale(p, back, f);
  Vec3Add(position, target_, p);
  // The swing is 0 at both ends and 2 units at f = 1/2; taking the sign of z pushes the rook away
  // from z = 0.
  if (swing_) position.z += std::copysign(8 * f * (1 - f), position.z);
  if (travelled >= distance_) {
    position = target_;
    running_ = false;
    return false;
  }
  return true;
}

// --- camera shake ---

bool CameraShake::Start(int preset) {
  if (preset < 0 || preset > 2) return false;
  const ShakePreset& p = kShakePresets[preset];
  duration_ = p.duration;
  scale_ = p.scale;
  frequency_ = p.frequency;
  amplitude_ = p.amplitude;
  phase_ = {0, 0, 0};
  elapsed_ = 0;
  running_ = true;
  return true;
}

void CameraShake::Step(float seconds, Transform3D& camera) {
  if (!running_) return;
  if (elapsed_ == 0) saved_ = camera;
  if (elapsed_ > duration_) {
    elapsed_ = duration_;
    camera = saved_;
    running_ = false;
    return;
  }
  const float f = elapsed_ / duration_;
  // Fades the shake out by the square of the time left: a quarter of the strength remains
  // half-way.
  const float k = (1 - f) * (1 - f);
  float s[3];
  for (std::size_t i = 0; i < 3; ++i)
    s[i] = (EngineRandomFloat(-amplitude_[i], amplitude_[i]) +
            std::sin(frequency_[i] * kTwoPiF * f + phase_[i])) *
           scale_[i] * k;
  const Vec3 x = Column(saved_, 0), y = Column(saved_, 1), z = Column(saved_, 2);
  Vec3 z2{z.x + x.x * s[0] + y.x * s[2], z.y + x.y * s[0] + y.y * s[2],
          z.z + x.z * s[0] + y.z * s[2]};
  Vec3 y2{y.x + x.x * s[1], y.y + x.y * s[1], y.z + x.z * s[1]};
  Normalize(z2);
  Normalize(y2);
  // Built on saved_ with its position unchanged, so the view only turns, and camera changes made
  // elsewhere during the shake are overwritten.
  camera = GetMatrix(saved_.t, z2, y2);
  elapsed_ += seconds;
}

void CameraShake::Abort(Transform3D& camera) {
  if (!running_) return;
  elapsed_ = duration_;
  if (elapsed_ > 0 || duration_ > 0) camera = saved_;
  running_ = false;
}

// --- square effect ---

void SquareEffect::Start(int kind, float direction, const Vec3& savedPosition) {
  running_ = true;
  kind_ = kind;
  elapsed_ = 0;
  direction_ = direction;
  saved_ = savedPosition;
  if (kind == 0) {
    duration_ = 1.2f;
    amount_ = 1.0f;
  } else {
    rise_ = 0.3f;
    fall_ = 0.3f;
    duration_ = 1.6f;
    // Must stay duration_ - fall_, so that the fall ends together with the effect.
    holdEnd_ = 1.3f;
  }
}

bool SquareEffect::Step(float seconds, float depth, Transform3D& anim) {
  if (!running_) return false;
  if (elapsed_ > duration_) {
    Abort(anim);
    return true;
  }
  if (kind_ == 0) {
    // The flip keys overshoot: at 0.9 seconds v is 1.1, a turn of 396 degrees, which then swings
    // back to 360, the unturned look.
    const float v = EvaluateKeySpline(elapsed_ / duration_, kFlipKeys);
    anim.SetRotation(amount_ * -kTwoPiF * v * direction_, 0, 0);
    anim.t = saved_;
  } else {
    const float h = depth / 2;
    // -1 marks the hold, in which anim is left as the rise set it. The fall's overshoot takes v
    // only to about -0.1, so the -0.5 limit below still lets it through.
    float v = -1;
    if (elapsed_ < rise_)
      v = EvaluateKeySpline(elapsed_ / rise_, kRiseKeys);
    else if (elapsed_ > holdEnd_)
      v = 1 - EvaluateKeySpline((elapsed_ - holdEnd_) / fall_, kFallKeys);
    if (v >= -0.5f) {
      const float a = v * kPiF / 2;
      anim.SetRotation(a * direction_, 0, 0);
      // Moves the centre on a circle of radius h about the edge at saved_.z + h * direction_. With
      // depth 2 and direction 1, v = 1 puts it 1 lower in y and 1 further in z.
      anim.t = {saved_.x, saved_.y - h * std::sin(a),
                saved_.z + (h - h * std::cos(a)) * direction_};
    }
  }
  elapsed_ += seconds;
  return false;
}

void SquareEffect::Abort(Transform3D& anim) {
  if (!running_) return;
  elapsed_ = duration_;
  running_ = false;
  anim = Transform3D::Identity();
  anim.t = saved_;
}

// --- light fade ---

void LightFade::Start(float in, float hold, float out, float ambient, float sun, float colour) {
  running_ = true;
  elapsed_ = 0;
  in_ = in;
  hold_ = hold;
  out_ = out;
  targets_[0] = ambient;
  targets_[1] = sun;
  targets_[2] = colour;
}

void LightFade::Step(float seconds, float& ambient, float& sun, float& colour) {
  // These ones stay in place once the fade is over, so its last frame gives full light.
  float values[3] = {1, 1, 1};
  if (!running_) {
    ambient = sun = colour = 1;
    return;
  }
  const float holdEnd = in_ + hold_, fadeEnd = holdEnd + out_;
  if (elapsed_ <= in_) {
    // Without a fade-in time the first frame goes straight to the targets instead of dividing 0 by
    // 0.
    const float f = in_ > 0 ? elapsed_ / in_ : 1;
    for (int i = 0; i < 3; ++i)
      values[i] = LerpF(1, targets_[i], f);
  } else if (elapsed_ <= holdEnd) {
    for (int i = 0; i < 3; ++i)
      values[i] = targets_[i];
  } else if (elapsed_ <= fadeEnd) {
    const float f = out_ > 0 ? (elapsed_ - holdEnd) / out_ : 1;
    for (int i = 0; i < 3; ++i)
      values[i] = LerpF(targets_[i], 1, f);
  } else {
    running_ = false;
  }
  ambient = values[0];
  sun = values[1];
  colour = values[2];
  elapsed_ += seconds;
}

// --- keyboard turn ---

KeyboardTurn::Frame KeyboardTurn::Triggers(const CameraKeys& keys, bool flat) const {
  Frame frame;
  if (flat) {
    // A flat board flips once per release, never while the key is held.
    frame.leftTrigger = wasLeft_ && !keys.left;
    frame.rightTrigger = wasRight_ && !keys.right;
  } else {
    frame.leftTrigger = keys.left;
    frame.rightTrigger = keys.right;
  }
  return frame;
}

bool KeyboardTurn::Settle(const CameraKeys& keys, float seconds, float& rotation) {
  // A quarter pi a second, half the pace of a held arrow. From 0.1 at 60 frames a second it takes
  // 8 frames to reach 0; the cap limits a very long frame to one window.
  const float step = std::min(seconds * kPiF / 2 / 2, kSettleWindow);
  bool changed = false;
  if ((wasRight_ && !keys.right) || (settlingRight_ && !keys.left)) {
    // Both ranges leave out the side view itself, so the frame after reaching 0 or pi exactly
    // clears settlingRight_.
    if (rotation > 0 && rotation <= kSettleWindow) {
      rotation = std::max(rotation - step, 0.0f);
      settlingRight_ = true;
      changed = true;
    } else if (rotation > kPiF && rotation <= kPiF + kSettleWindow) {
      rotation = std::max(rotation - step, kPiF);
      settlingRight_ = true;
      changed = true;
    } else {
      settlingRight_ = false;
    }
  }
  if ((wasLeft_ && !keys.left) || (settlingLeft_ && !keys.right)) {
    if (rotation > kTwoPiF - kSettleWindow && rotation < kTwoPiF) {
      rotation += step;
      // 2 pi and 0 are the same view; wrapping keeps rotation in range and outside the window
      // tested above, which ends the settling.
      if (rotation >= kTwoPiF) rotation = 0;
      settlingLeft_ = true;
      changed = true;
    } else if (rotation > kPiF - kSettleWindow && rotation < kPiF) {
      rotation = std::min(rotation + step, kPiF);
      settlingLeft_ = true;
      changed = true;
    } else {
      settlingLeft_ = false;
    }
  }
  return changed;
}

void KeyboardTurn::EndFrame(const CameraKeys& keys) {
  wasLeft_ = keys.left;
  wasRight_ = keys.right;
}

}  // namespace qv::r3d
