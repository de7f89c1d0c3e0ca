// The timed motions of the 3D board, without the board: the key splines, a
// figure's slide or hop to its square, the camera shake, the square flip and
// tip-up, the light fade, and the arrow keys' turning with its settling onto
// the side views. Each is a small state stepped by the frame's seconds; the
// board applies the results to its scene. Standard library only.
#pragma once

#include <array>
#include <cstdint>

#include "render3d/math3d.h"

namespace qv::r3d {

inline constexpr float kPiF = 3.1415925f;
inline constexpr float kTwoPiF = 6.283185f;

using SplineKeys = std::array<float, 5>;
inline constexpr SplineKeys kIntroKeysFlat{0, 0.25f, 0.5f, 0.75f, 1.0f};
inline constexpr SplineKeys kIntroKeys3D{0, 0.12f, 0.6f, 0.88f, 1.0f};
inline constexpr SplineKeys kFlipKeys{0, 0.7f, 0.98f, 1.1f, 1.0f};
inline constexpr SplineKeys kRiseKeys{0, 0.7f, 1.2f, 1.0f, 1.0f};
inline constexpr SplineKeys kFallKeys{0, 0.7f, 0.98f, 1.1f, 1.0f};

// A cubic through the five keys at t = 0, 0.25, 0.5, 0.75 and 1 (t outside
// 0..1 counts as its end).
float EvaluateKeySpline(float t, const SplineKeys& keys);

// The camera orientation whose forward axis is z and whose up axis is as near
// to y as it can be, at the given position.
Transform3D GetMatrix(const Vec3& position, const Vec3& z, const Vec3& y);

// A figure on its way to a square: a hop (knights) up to 3 units high
// half-way, or a slide with constant acceleration 40 x speed; a castling rook
// swings out sideways along z, away from the board's middle line.
class FigureMotion {
 public:
  // False, with nothing to do, when the figure is already there or the speed
  // is not above 0: the caller places it at once.
  bool Start(const Vec3& start, const Vec3& target, bool hop, bool castlingRook, float speed);
  // One frame: the figure's position for this frame, then the motion moves on
  // by seconds. Answers false once the frame with the figure on its target
  // has been given.
  bool Step(float seconds, Vec3& position);
  bool Running() const { return running_; }
  float Distance() const { return distance_; }

 private:
  Vec3 start_;
  Vec3 target_;
  bool hop_ = false;
  bool swing_ = false;
  float speed_ = 1;
  float distance_ = 0;
  float u_ = 1;  // hop: the part of the way still to go
  float t_ = 0;  // slide: time since the start
  bool running_ = false;
};

// The camera shake of the figure scripts, presets 0..2.
class CameraShake {
 public:
  // False for a preset outside 0..2.
  bool Start(int preset);
  bool Running() const { return running_; }
  float Duration() const { return duration_; }
  // One frame on the camera: the transform saved at the first frame, shaken,
  // and put back exactly when the time is up.
  void Step(float seconds, Transform3D& camera);
  // Ends now, the camera back where it was.
  void Abort(Transform3D& camera);

 private:
  bool running_ = false;
  float duration_ = 0;
  float elapsed_ = 0;
  std::array<float, 3> scale_{};
  std::array<float, 3> frequency_{};
  std::array<float, 3> phase_{};
  std::array<float, 3> amplitude_{};
  Transform3D saved_;
};

// The flip (kind 0) or tip-up (kind 1) of one square.
class SquareEffect {
 public:
  void Start(int kind, float direction, const Vec3& savedPosition);
  bool Running() const { return running_; }
  int Kind() const { return kind_; }
  float Duration() const { return duration_; }
  // One frame: the square's transform (depth: the square's z extent; the
  // square stands at the saved position). Answers true in the frame the
  // effect ends (the square is then back at its saved position, unturned).
  bool Step(float seconds, float depth, Transform3D& anim);
  void Abort(Transform3D& anim);
  bool FirstFrame() const { return elapsed_ == 0; }

 private:
  bool running_ = false;
  int kind_ = 0;
  float duration_ = 0;
  float elapsed_ = 0;
  float rise_ = 0;
  float holdEnd_ = 0;
  float fall_ = 0;
  float amount_ = 0;
  float direction_ = 1;
  Vec3 saved_;
};

// The dimming of the lights: in, hold, out; the three values start and end at 1.
class LightFade {
 public:
  void Start(float in, float hold, float out, float ambient, float sun, float colour);
  bool Running() const { return running_; }
  // One frame: the ambient and sun intensities and the background's colour
  // factor for this frame.
  void Step(float seconds, float& ambient, float& sun, float& colour);
  void Abort() { running_ = false; }

 private:
  bool running_ = false;
  float elapsed_ = 0;
  float in_ = 0, hold_ = 0, out_ = 0;
  float targets_[3] = {1, 1, 1};
};

// What the arrow keys and the page keys ask of the camera in one frame.
struct CameraKeys {
  bool left = false, right = false, up = false, down = false;
  bool pageUp = false, pageDown = false;
};

// The keyboard's turning of the board: on 3D sets the left and right arrows
// turn it by pi/2 a second while held, and after a release near a side view
// (0 or pi) it goes on turning, at most half as fast, until it stands on it;
// on flat sets each release of an arrow flips the board once.
class KeyboardTurn {
 public:
  struct Frame {
    bool leftTrigger = false;
    bool rightTrigger = false;
  };
  // The frame's triggers from the arrows' states.
  Frame Triggers(const CameraKeys& keys, bool flat) const;
  // Settling after the frame's turning: rotation in radians (0..2 pi),
  // changed in place; answers whether it changed.
  bool Settle(const CameraKeys& keys, float seconds, float& rotation);
  // Remembers this frame's arrows for the next.
  void EndFrame(const CameraKeys& keys);
  void Reset() { *this = KeyboardTurn(); }

 private:
  bool wasLeft_ = false;
  bool wasRight_ = false;
  bool settlingLeft_ = false;
  bool settlingRight_ = false;
};

inline constexpr float kSettleWindow = 0.2094395f;

}  // namespace qv::r3d
