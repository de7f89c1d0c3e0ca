// The board's timed motions stepped by a fixed clock: the hop and the slide
// with their lengths, the castling swing, figures that need no motion, the
// key spline, the camera shake and its matrix against GLM, the square flip and
// tip-up against GLM's rotation, the light fade, and the arrows' turning with
// its settling onto the side views.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <limits>

#include "render3d/board_motion.h"

namespace qv::r3d {
namespace {

// Steps a motion to its end; answers the frames given and the positions.
std::vector<Vec3> RunMotion(FigureMotion& motion, float dt) {
  std::vector<Vec3> positions;
  Vec3 p;
  while (motion.Step(dt, p)) {
    positions.push_back(p);
    if (positions.size() > 10000) break;
  }
  positions.push_back(p);
  return positions;
}

TEST(FigureMotion, AHopIsThreeUnitsHighHalfWayAndLandsOnTheCentre) {
  FigureMotion motion;
  const Vec3 start{0, 0.5f, 0}, target{12, 0.5f, 0};
  ASSERT_TRUE(motion.Start(start, target, true, false, 1));
  // A rate of 12 / 12 a second: 1/8 of the way a frame.
  const std::vector<Vec3> frames = RunMotion(motion, 0.125f);
  ASSERT_EQ(frames.size(), 9u);
  EXPECT_EQ(frames[0], start);
  EXPECT_FLOAT_EQ(frames[4].x, 6);
  EXPECT_FLOAT_EQ(frames[4].y, 3.5f);
  for (std::size_t i = 1; i + 1 < frames.size(); ++i)
    EXPECT_GT(frames[i].y, 0.5f) << i;
  EXPECT_EQ(frames.back(), target);
  EXPECT_FALSE(motion.Running());
}

TEST(FigureMotion, ASlideOfDLastsTheRootOfDOverFortyAcceleration) {
  constexpr float kDt = 1.0f / 60;
  struct Case {
    float distance, speed;
  };
  for (const Case& c :
       {Case{1, 1}, Case{2.5f, 1}, Case{10, 1}, Case{35, 1}, Case{10, 2}, Case{10, 0.5f}}) {
    FigureMotion motion;
    const Vec3 target{c.distance * 0.6f, 0, c.distance * 0.8f};
    ASSERT_TRUE(motion.Start({0, 0, 0}, target, false, false, c.speed));
    const std::vector<Vec3> frames = RunMotion(motion, kDt);
    const float lasted = static_cast<float>(frames.size() - 1) * kDt;
    const float expected = std::sqrt(c.distance / (40 * c.speed));
    EXPECT_NEAR(lasted, expected, kDt) << c.distance << " at " << c.speed;
    EXPECT_EQ(frames.back(), target);
    // Constant acceleration: every frame covers more than the one before.
    for (std::size_t i = 2; i + 1 < frames.size(); ++i)
      EXPECT_GE(frames[i].x - frames[i - 1].x, frames[i - 1].x - frames[i - 2].x - 1e-5f);
  }
}

TEST(FigureMotion, ACastlingRookSwingsOutwardsOnItsSide) {
  for (float z : {-8.75f, 8.75f}) {
    FigureMotion motion;
    const Vec3 start{8.75f, 0, z}, target{3.75f, 0, z};
    ASSERT_TRUE(motion.Start(start, target, false, true, 1));
    const std::vector<Vec3> frames = RunMotion(motion, 1.0f / 60);
    float furthest = 0;
    for (const Vec3& p : frames)
      furthest = std::max(furthest, std::abs(p.z) - std::abs(z));
    // 8 f (1 - f) peaks at 2 half-way.
    EXPECT_GT(furthest, 1.5f) << z;
    EXPECT_LE(furthest, 2.0f + 1e-4f) << z;
    for (const Vec3& p : frames) {
      EXPECT_GE(std::abs(p.z), std::abs(z) - 1e-5f) << z;
    }
    EXPECT_EQ(frames.back(), target);
  }
  // Without castling and for a knight there is no swing.
  FigureMotion plain;
  ASSERT_TRUE(plain.Start({8.75f, 0, -8.75f}, {3.75f, 0, -8.75f}, false, false, 1));
  for (const Vec3& p : RunMotion(plain, 1.0f / 60))
    EXPECT_FLOAT_EQ(p.z, -8.75f);
}

TEST(FigureMotion, NoMotionWithoutDistanceOrPace) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    Vec3 target;
    float speed;
    bool hop;
  };
  for (const Case& c :
       {Case{{1, 0, 1}, 1, false}, Case{{1, 0, 1}, 1, true}, Case{{4, 0, 0}, 0, false},
        Case{{4, 0, 0}, 0, true}, Case{{4, 0, 0}, -1, false}, Case{{4, 0, 0}, nan, true}}) {
    FigureMotion motion;
    EXPECT_FALSE(motion.Start({1, 0, 1}, c.target, c.hop, false, c.speed)) << c.speed;
    EXPECT_FALSE(motion.Running());
  }
}

TEST(KeySpline, PassesThroughItsKeysAndHoldsItsEnds) {
  for (const SplineKeys& keys : {kIntroKeys3D, kFlipKeys, kRiseKeys}) {
    for (int i = 0; i < 5; ++i)
      EXPECT_NEAR(EvaluateKeySpline(static_cast<float>(i) / 4, keys),
                  keys[static_cast<std::size_t>(i)], 1e-5f)
          << i;
    EXPECT_EQ(EvaluateKeySpline(-3, keys), keys[0]);
    EXPECT_EQ(EvaluateKeySpline(std::numeric_limits<float>::quiet_NaN(), keys), keys[0]);
    EXPECT_NEAR(EvaluateKeySpline(7, keys), keys[4], 1e-6f);
  }
  // The flat intro is a straight line.
  EXPECT_NEAR(EvaluateKeySpline(0.3f, kIntroKeysFlat), 0.3f, 1e-5f);
}

void ExpectColumnsAreGlmRows(const Transform3D& ours, const glm::mat4& view) {
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(ours.r[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)], view[i][j],
                  1e-5f)
          << "axis " << j << " component " << i;
}

TEST(CameraMatrix, GetMatrixIsGlmsLeftHandedLookAt) {
  struct Case {
    Vec3 z, y;
  };
  for (const Case& c :
       {Case{{0, -0.6f, 0.8f}, {0, 1, 0}}, Case{{0.3f, -0.9f, 0.1f}, {0.1f, 0.2f, 0.97f}},
        Case{{-1, 0, 0}, {0, 1, 0.2f}}}) {
    const Vec3 eye{3, 40, -50};
    const Transform3D m = GetMatrix(eye, c.z, c.y);
    const glm::vec3 e{eye.x, eye.y, eye.z};
    ExpectColumnsAreGlmRows(
        m, glm::lookAtLH(e, e + glm::vec3{c.z.x, c.z.y, c.z.z}, glm::vec3{c.y.x, c.y.y, c.y.z}));
    EXPECT_EQ(m.t, eye);
  }
}

TEST(CameraShake, PresetZeroEndsAfterItsTimeWithTheCameraExactlyBack) {
  RandomSeed(7);
  const Transform3D camera = GetMatrix({0, 50, -40}, {0, -0.78f, 0.62f}, {0, 1, 0});
  Transform3D moving = camera;
  CameraShake shake;
  EXPECT_FALSE(shake.Start(3));
  EXPECT_FALSE(shake.Start(-1));
  ASSERT_TRUE(shake.Start(0));
  EXPECT_FLOAT_EQ(shake.Duration(), 0.15f);
  constexpr float kDt = 1.0f / 60;
  float time = 0;
  bool moved = false;
  while (shake.Running() && time < 1) {
    shake.Step(kDt, moving);
    moved = moved || std::memcmp(&moving, &camera, sizeof camera) != 0;
    time += kDt;
  }
  EXPECT_TRUE(moved);
  EXPECT_NEAR(time, 0.15f + 2 * kDt, kDt);
  EXPECT_EQ(std::memcmp(&moving.r, &camera.r, sizeof camera.r), 0);
  EXPECT_EQ(moving.t, camera.t);

  // An abort mid-way puts it back at once.
  ASSERT_TRUE(shake.Start(2));
  shake.Step(kDt, moving);
  shake.Step(kDt, moving);
  shake.Abort(moving);
  EXPECT_FALSE(shake.Running());
  EXPECT_EQ(std::memcmp(&moving.r, &camera.r, sizeof camera.r), 0);
}

void ExpectRotationAboutX(const Transform3D& ours, float angle) {
  const glm::mat4 theirs = glm::rotate(glm::mat4(1), angle, glm::vec3(1, 0, 0));
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      EXPECT_NEAR(ours.r[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)], theirs[j][i],
                  1e-5f);
}

TEST(SquareEffect, FlipAndTipUpTurnAboutXAsGlmDoesAndComeBack) {
  const Vec3 saved{1, 2, 3};
  for (float direction : {1.0f, -1.0f}) {
    SquareEffect flip;
    flip.Start(0, direction, saved);
    Transform3D anim;
    flip.Step(0.3f, 2.5f, anim);  // the first frame stands at time 0
    flip.Step(0.3f, 2.5f, anim);
    const float v = EvaluateKeySpline(0.3f / 1.2f, kFlipKeys);
    ExpectRotationAboutX(anim, -kTwoPiF * v * direction);
    EXPECT_EQ(anim.t, saved);

    SquareEffect tip;
    tip.Start(1, direction, saved);
    const float h = 2.5f / 2;
    tip.Step(0.15f, 2.5f, anim);
    tip.Step(0.15f, 2.5f, anim);
    const float a = EvaluateKeySpline(0.15f / 0.3f, kRiseKeys) * kPiF / 2;
    ExpectRotationAboutX(anim, a * direction);
    EXPECT_NEAR(anim.t.y, saved.y - h * std::sin(a), 1e-5f);
    EXPECT_NEAR(anim.t.z, saved.z + (h - h * std::cos(a)) * direction, 1e-5f);
    // Held up until the hold ends, then down and back at the end.
    bool ended = false;
    for (int i = 0; i < 100 && !ended; ++i)
      ended = tip.Step(0.05f, 2.5f, anim);
    EXPECT_TRUE(ended);
    EXPECT_FALSE(tip.Running());
    ExpectRotationAboutX(anim, 0);
    EXPECT_EQ(anim.t, saved);
  }
}

TEST(LightFade, FadesInHoldsAndFadesOutAndJumpsWithoutAFadeInTime) {
  LightFade fade;
  float ambient = 0, sun = 0, colour = 0;
  fade.Start(0, 0.5f, 0.5f, 0.2f, 0.4f, 0.6f);
  fade.Step(0.1f, ambient, sun, colour);
  EXPECT_FLOAT_EQ(ambient, 0.2f);
  EXPECT_FLOAT_EQ(sun, 0.4f);
  EXPECT_FLOAT_EQ(colour, 0.6f);
  fade.Step(0.4f, ambient, sun, colour);  // time 0.1: held
  EXPECT_FLOAT_EQ(ambient, 0.2f);
  fade.Step(0.25f, ambient, sun, colour);  // time 0.5: held
  fade.Step(0.25f, ambient, sun, colour);  // time 0.75: half-way out
  EXPECT_NEAR(ambient, 0.6f, 1e-5f);
  EXPECT_NEAR(colour, 0.8f, 1e-5f);
  fade.Step(0.5f, ambient, sun, colour);  // time 1.0: out
  EXPECT_NEAR(sun, 1.0f, 1e-5f);
  fade.Step(0.1f, ambient, sun, colour);  // past the end
  EXPECT_FALSE(fade.Running());
  EXPECT_EQ(ambient, 1.0f);

  fade.Start(1, 0, 0, 0, 0, 0);
  fade.Step(0.5f, ambient, sun, colour);  // time 0
  fade.Step(0.5f, ambient, sun, colour);  // time 0.5
  EXPECT_NEAR(ambient, 0.5f, 1e-6f);
}

TEST(KeyboardTurn, ReleasedNearASideViewTheBoardSettlesExactlyOnIt) {
  constexpr float kDt = 1.0f / 60;
  struct Case {
    float start;
    bool fromLeft;
    float end;
  };
  for (const Case& c : {Case{kTwoPiF - 0.2f, true, 0}, Case{kPiF - 0.05f, true, kPiF},
                        Case{0.2f, false, 0}, Case{kPiF + 0.2f, false, kPiF}}) {
    KeyboardTurn turn;
    CameraKeys held;
    (c.fromLeft ? held.left : held.right) = true;
    turn.EndFrame(held);
    const CameraKeys none;
    float r = c.start;
    int frames = 0;
    float previous = r;
    while (turn.Settle(none, kDt, r) && frames < 1000) {
      // At most half as fast as a held key.
      const float moved = std::abs(r - previous);
      if (r != 0) {
        EXPECT_LE(moved, kDt * kPiF / 4 + 1e-5f);
      }
      previous = r;
      turn.EndFrame(none);
      ++frames;
    }
    EXPECT_EQ(r, c.end) << c.start;
    EXPECT_GT(frames, 1);
    // Standing on the side view it stays there.
    EXPECT_FALSE(turn.Settle(none, kDt, r));
    EXPECT_EQ(r, c.end);
  }
  // Released far from a side view the board stays where it is.
  KeyboardTurn turn;
  CameraKeys left;
  left.left = true;
  turn.EndFrame(left);
  float r = 1.0f;
  EXPECT_FALSE(turn.Settle(CameraKeys{}, kDt, r));
  EXPECT_EQ(r, 1.0f);
}

TEST(KeyboardTurn, AFlatBoardFlipsOncePerRelease) {
  KeyboardTurn turn;
  CameraKeys left;
  left.left = true;
  const CameraKeys none;
  int flips = 0;
  const auto frame = [&](const CameraKeys& keys) {
    const KeyboardTurn::Frame f = turn.Triggers(keys, true);
    flips += (f.leftTrigger ? 1 : 0) + (f.rightTrigger ? 1 : 0);
    turn.EndFrame(keys);
  };
  for (int i = 0; i < 30; ++i)
    frame(left);
  EXPECT_EQ(flips, 0);
  frame(none);
  frame(none);
  EXPECT_EQ(flips, 1);
  // On a 3D set the held arrow turns every frame.
  EXPECT_TRUE(turn.Triggers(left, false).leftTrigger);
}

}  // namespace
}  // namespace qv::r3d
