// The math and the camera against GLM: look-at, projection with a moved
// picture centre, unprojection of a pixel, and the composition of transforms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <limits>

#include "render3d/camera.h"
#include "render3d/math3d.h"

namespace qv::r3d {
namespace {

glm::mat4 ToGlm(const Mat4& m) {
  return glm::make_mat4(m.data());
}
glm::vec3 ToGlm(const Vec3& v) {
  return {v.x, v.y, v.z};
}

void ExpectMatrixNear(const Mat4& ours, const glm::mat4& theirs, float tolerance) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      EXPECT_NEAR(ours[static_cast<std::size_t>(c * 4 + r)], theirs[c][r], tolerance)
          << "column " << c << " row " << r;
}

struct Pose {
  Vec3 eye;
  Vec3 target;
  Vec3 up;
};

// Camera poses around the board: high, low, from the side, from behind and
// straight above with the up vector along the board.
const Pose kPoses[] = {
    {{0, 80, -40}, {0, 0, 0}, {0, 1, 0}}, {{30, 10, 25}, {0, 0, 0}, {0, 1, 0}},
    {{-60, 5, 0}, {0, 0, 0}, {0, 1, 0}},  {{0, 50, 90}, {1, -2, 3}, {0, 1, 0}},
    {{0, 120, 0}, {0, 0, 0}, {0, 0, 1}},  {{5, 36.9f, -1}, {0, 0, 0}, {0, 1, 0}},
};

TEST(Math3D, LookAlongMatchesGlmLeftHandedLookAt) {
  for (const Pose& pose : kPoses) {
    Vec3 direction;
    Vec3Sub(direction, pose.target, pose.eye);
    const Transform3D camera = LookAlong(pose.eye, direction, pose.up);
    ExpectMatrixNear(ViewMatrix(camera),
                     glm::lookAtLH(ToGlm(pose.eye), ToGlm(pose.target), ToGlm(pose.up)), 1e-4f);
  }
}

TEST(Math3D, PerspectiveMatchesGlmWithTheCentreMoved) {
  struct Case {
    float fov, aspect, zNear, zFar, cx, cy;
  };
  const Case cases[] = {{0.785398f, 4.0f / 3, 1, 2000, 0, 0},
                        {0.785398f, 16.0f / 9, 1, 700, 0.25f, -0.4f},
                        {1.2f, 0.5f, 0.5f, 100, -1, 1},
                        {0.3f, 1, 2, 3000, 0.9f, 0.1f}};
  for (const Case& c : cases) {
    const Mat4 ours = PerspectiveMatrix(std::tan(c.fov / 2), c.aspect, c.zNear, c.zFar, c.cx, c.cy);
    const glm::mat4 theirs = glm::translate(glm::mat4(1), glm::vec3(c.cx, c.cy, 0)) *
                             glm::perspectiveLH_NO(c.fov, c.aspect, c.zNear, c.zFar);
    ExpectMatrixNear(ours, theirs, 1e-4f);
  }
}

Camera CameraFor(const Pose& pose, float cx, float cy) {
  Camera camera;
  Vec3 direction;
  Vec3Sub(direction, pose.target, pose.eye);
  camera.transform = LookAlong(pose.eye, direction, pose.up);
  camera.viewWidth = 800;
  camera.viewHeight = 600;
  camera.centreX = cx;
  camera.centreY = cy;
  return camera;
}

TEST(Math3D, ProjectionAndPointerRaysAgreeWithGlmProjectAndUnproject) {
  const glm::vec4 viewport(0, 0, 800, 600);
  const Vec3 points[] = {{0, 0, 0}, {10, 0, -10}, {-10, 0, 10}, {3, 4, 5}, {-7, 1, -2}};
  for (const Pose& pose : kPoses)
    for (const float centre : {0.0f, 0.3f}) {
      const Camera camera = CameraFor(pose, centre, -centre);
      const glm::mat4 view = ToGlm(camera.View()), projection = ToGlm(camera.Projection());
      for (const Vec3& p : points) {
        const auto ours = camera.Project(p);
        const glm::vec3 theirs = glm::projectNO(ToGlm(p), view, projection, viewport);
        if (!ours) continue;  // behind the camera
        EXPECT_NEAR(ours->x, theirs.x, 0.02f);
        EXPECT_NEAR(ours->y, 600 - theirs.y, 0.02f);  // our pixels count from the top
      }
      // Every pixel's ray passes through GLM's unprojection of that pixel.
      for (const float px : {0.0f, 17.5f, 400.0f, 799.0f})
        for (const float py : {0.0f, 300.0f, 599.0f}) {
          const auto ray = camera.WorldRay(px, py);
          ASSERT_TRUE(ray.has_value());
          const glm::vec3 far =
              glm::unProjectNO(glm::vec3(px, 600 - py, 0.5f), view, projection, viewport);
          const glm::vec3 towards = glm::normalize(far - ToGlm(ray->origin));
          EXPECT_NEAR(glm::dot(towards, ToGlm(ray->direction)), 1.0f, 1e-4f);
        }
    }
}

TEST(Math3D, PointerOutsideTheViewHasNoRay) {
  const Camera camera = CameraFor(kPoses[0], 0, 0);
  for (const auto& [x, y] :
       {std::pair{-1.0f, 10.0f}, {10.0f, -0.5f}, {801.0f, 5.0f}, {5.0f, 601.0f}})
    EXPECT_FALSE(camera.WorldRay(x, y).has_value()) << x << "," << y;
}

Transform3D Some(float ax, float ay, float az, Vec3 t) {
  Transform3D m;
  m.SetRotation(ax, ay, az);
  m.t = t;
  return m;
}

TEST(Math3D, CompositionMatchesGlmMatrixProducts) {
  const Transform3D transforms[] = {Some(0, 0, 0, {0, 0, 0}), Some(0.3f, -1.1f, 2.0f, {1, 2, 3}),
                                    Some(1.5f, 0.2f, -0.7f, {-5, 0.5f, 8}),
                                    Some(-2.9f, 3.0f, 0.01f, {0, -4, 0})};
  for (const Transform3D& a : transforms)
    for (const Transform3D& b : transforms) {
      Transform3D ab;
      TransformCompose(ab, a, b);
      ExpectMatrixNear(ModelMatrix(ab), ToGlm(ModelMatrix(b)) * ToGlm(ModelMatrix(a)), 1e-4f);
      Transform3D back;
      TransformComposeInverse(back, ab, b);
      ExpectMatrixNear(ModelMatrix(back), ToGlm(ModelMatrix(a)), 1e-4f);
      Mat4 inverse;
      ASSERT_TRUE(Mat4Inverse(ModelMatrix(ab), inverse));
      ExpectMatrixNear(inverse, glm::inverse(ToGlm(ModelMatrix(ab))), 1e-4f);
    }
  // A transform composed with its own inverse is the identity.
  Transform3D self;
  TransformComposeInverse(self, transforms[2], transforms[2]);
  ExpectMatrixNear(ModelMatrix(self), glm::mat4(1), 1e-5f);
  Mat4 none;
  EXPECT_FALSE(Mat4Inverse(Mat4{}, none));
}

TEST(Math3D, PointHelpersRoundTrip) {
  const Transform3D m = Some(0.4f, 1.3f, -0.6f, {3, -2, 7});
  const Vec3 p{1.5f, -4, 2};
  Vec3 there, back;
  TransformPoint(there, m, p);
  InverseTransformPoint(back, m, there);
  EXPECT_NEAR(back.x, p.x, 1e-5f);
  EXPECT_NEAR(back.y, p.y, 1e-5f);
  EXPECT_NEAR(back.z, p.z, 1e-5f);
  const glm::vec4 theirs = ToGlm(ModelMatrix(m)) * glm::vec4(ToGlm(p), 1);
  EXPECT_NEAR(there.x, theirs.x, 1e-5f);
  EXPECT_NEAR(there.y, theirs.y, 1e-5f);
  EXPECT_NEAR(there.z, theirs.z, 1e-5f);
}

TEST(Math3D, ScalarHelpers) {
  EXPECT_NEAR(FastSqrt(4.0f), 2.0f, 0.1f);
  EXPECT_NEAR(FastSqrt(1.0f), 1.0f, 0.05f);
  EXPECT_NEAR(FastSqrt(10000.0f), 100.0f, 5.0f);
  const std::pair<float, int> rounds[] = {
      {4.6f, 5}, {257.2f, 1}, {0.4f, 0}, {255.5f, 0}, {3.0f, 3}};
  for (const auto& [x, expected] : rounds)
    EXPECT_EQ(RoundToByte(x), expected) << x;
  EXPECT_EQ(ByteSwap32(0x11223344u), 0x44332211u);
  float colour[4];
  ColorToVector4(0xFF8000FFu, colour, true);
  EXPECT_FLOAT_EQ(colour[0], 1);
  EXPECT_NEAR(colour[1], 0.502f, 1e-3f);
  EXPECT_FLOAT_EQ(colour[2], 0);
  EXPECT_FLOAT_EQ(colour[3], 1);
  Vec3 zero;
  Normalize(zero);
  EXPECT_EQ(zero, (Vec3{0, 0, 0}));
}

// The float helpers agree with the standard library's float functions.
TEST(Math3D, FloatHelpersMatchTheStandardLibrary) {
  const struct {
    const char* name;
    float (*ours)(float);
    float (*theirs)(float);
  } kFunctions[] = {
      {"sqrt", SqrtF, [](float x) { return std::sqrt(x); }},
      {"sin", SinF, [](float x) { return std::sin(x); }},
      {"cos", CosF, [](float x) { return std::cos(x); }},
      {"tan", TanF, [](float x) { return std::tan(x); }},
      {"atan", AtanF, [](float x) { return std::atan(x); }},
      {"floor", FloorF, [](float x) { return std::floor(x); }},
      {"abs", AbsF, [](float x) { return std::fabs(x); }},
  };
  const float kInputs[] = {0.0f, 0.5f, 1.0f, 2.25f, 3.1415927f, 100.7f, 1e-6f, 12345.678f};
  for (const auto& f : kFunctions)
    for (float x : kInputs) {
      EXPECT_FLOAT_EQ(f.ours(x), f.theirs(x)) << f.name << "(" << x << ")";
      if (f.ours != SqrtF) {
        EXPECT_FLOAT_EQ(f.ours(-x), f.theirs(-x)) << f.name << "(" << -x << ")";
      }
    }
  EXPECT_EQ(FloorF(-0.5f), -1.0f);
  EXPECT_EQ(FloorF(2.0f), 2.0f);
  EXPECT_FALSE(std::signbit(AbsF(-0.0f)));
  EXPECT_TRUE(std::isnan(SqrtF(-1.0f)));
  EXPECT_EQ(AbsF(-std::numeric_limits<float>::infinity()), std::numeric_limits<float>::infinity());
}

TEST(Math3D, EngineRandomStaysInItsRangeAndRepeatsFromASeed) {
  RandomSeed(7);
  const std::uint32_t first = Random32();
  RandomSeed(7);
  EXPECT_EQ(Random32(), first);
  RandomSeed(0);  // a zero seed still gives a moving sequence
  EXPECT_NE(Random32(), Random32());
  bool seen[6] = {};
  float lowest = 10, highest = -10;
  for (int i = 0; i < 4000; ++i) {
    EXPECT_EQ(EngineRandomBelow(1), 0);
    const int below = EngineRandomBelow(6);
    ASSERT_GE(below, 0);
    ASSERT_LT(below, 6);
    seen[below] = true;
    const float f = EngineRandomFloat(-2.0f, 3.0f);
    ASSERT_GE(f, -2.0f);
    ASSERT_LT(f, 3.0f);
    lowest = std::min(lowest, f);
    highest = std::max(highest, f);
    // A range one float wide: only its low end.
    EXPECT_EQ(EngineRandomFloat(1.0f, std::nextafter(1.0f, 2.0f)), 1.0f);
  }
  for (bool s : seen)
    EXPECT_TRUE(s);
  EXPECT_LT(lowest, -1.5f);
  EXPECT_GT(highest, 2.5f);
  EXPECT_EQ(EngineRandomBelow(0), 0);
  EXPECT_EQ(EngineRandomBelow(-3), 0);
  EXPECT_EQ(EngineRandomFloat(4.0f, 4.0f), 4.0f);
}

}  // namespace
}  // namespace qv::r3d
