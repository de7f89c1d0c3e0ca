#include "render3d/effects/dyn_cube_map.h"

#include <algorithm>
#include <cmath>

#include "render3d/render_device.h"

namespace qv::r3d {

namespace {

// Each face's view direction and up, as cube textures are looked up: the
// picture drawn with them needs no flip.
struct FaceAxes {
  Vec3 forward;
  Vec3 up;
};
constexpr FaceAxes kFaceAxes[6] = {
    {{1, 0, 0}, {0, -1, 0}},  {{-1, 0, 0}, {0, -1, 0}}, {{0, 1, 0}, {0, 0, 1}},
    {{0, -1, 0}, {0, 0, -1}}, {{0, 0, 1}, {0, -1, 0}},  {{0, 0, -1}, {0, -1, 0}},
};

bool Contains(const Object& root, const Object* node) {
  for (const Object* o = node; o != nullptr; o = o->Parent())
    if (o == &root) return true;
  return false;
}

}  // namespace

Camera CubeFaceCamera(int face, const Vec3& centre, float zFar) {
  Camera camera;
  const FaceAxes& a = kFaceAxes[std::clamp(face, 0, 5)];
  // The camera's right is forward x up: a mirrored frame, as the face's
  // picture is read.
  const Vec3 right = VectorialProduct(a.forward, a.up);
  const Vec3 axes[3] = {right, a.up, a.forward};
  for (std::size_t column = 0; column < 3; ++column) {
    camera.transform.r[0][column] = axes[column].x;
    camera.transform.r[1][column] = axes[column].y;
    camera.transform.r[2][column] = axes[column].z;
  }
  camera.transform.t = centre;
  camera.viewWidth = camera.viewHeight = kCubeFaceSide;
  camera.tanHalfFov = 1;
  camera.zNear = 0.1f;
  camera.zFar = zFar;
  return camera;
}

namespace {

// A sphere against a quarter-turn view along forward.
bool SphereInQuarterView(const Vec3& eye, const Vec3& right, const Vec3& up, const Vec3& forward,
                         const Vec3& centre, float radius) {
  Vec3 d;
  Vec3Sub(d, centre, eye);
  const float z = Dot(d, forward), x = Dot(d, right), y = Dot(d, up);
  // The four side planes of a quarter-turn view: |x| <= z and |y| <= z,
  // each plane's distance scaled by 1 / sqrt 2.
  constexpr float kInvSqrt2 = 0.70710678f;
  if (z < -radius) return false;
  for (const float side : {x, -x, y, -y})
    if ((side - z) * kInvSqrt2 > radius) return false;
  return true;
}

}  // namespace

bool SphereInCubeFace(int face, const Vec3& eye, const Vec3& centre, float radius) {
  const FaceAxes& a = kFaceAxes[std::clamp(face, 0, 5)];
  return SphereInQuarterView(eye, VectorialProduct(a.forward, a.up), a.up, a.forward, centre,
                             radius);
}

bool SphereInFaceCamera(const Camera& face, const Vec3& centre, float radius) {
  const Transform3D& t = face.transform;
  return SphereInQuarterView(t.t, {t.r[0][0], t.r[1][0], t.r[2][0]},
                             {t.r[0][1], t.r[1][1], t.r[2][1]}, {t.r[0][2], t.r[1][2], t.r[2][2]},
                             centre, radius);
}

DynCubeMap::DynCubeMap(int strength, bool boardGiven)
    : DynCubeMap(strength, boardGiven, CubeMapCamera()) {}

DynCubeMap::DynCubeMap(int strength, bool boardGiven, SharedEffectCamera& cameraSlot) {
  active_ = MetalGlassGateHolds(CurrentEffectCaps(), boardGiven, false);
  shading_.mode = EffectShading::kReflect;
  shading_.strength = static_cast<float>(std::clamp(strength, 0, 255)) / 255.0f;
  // The off-screen camera is shared by every figure of the kind.
  if (active_) camera_ = cameraSlot.Acquire();
}

Vec3 DynCubeMap::Eye() const {
  Vec3 centre;
  float radius = 0;
  if (Target() != nullptr && WorldSphere(*Target(), centre, radius)) return centre;
  return Target() != nullptr ? Target()->World().t : Vec3{};
}

void DynCubeMap::SetUp() {
  // The reduced effects are known once bound to the board.
  if (Board() == nullptr || Board()->reducedEffects || Target() == nullptr) {
    active_ = false;
    camera_.reset();
    return;
  }
  cube_ = std::make_shared<Texture>();
  cube_->name = NextTextureName("env", Target());
  cube_->width = cube_->height = kCubeFaceSide;
  cube_->cube = true;
  // Every face white until it is first drawn.
  cube_->rgba.assign(static_cast<std::size_t>(6 * kCubeFaceSide * kCubeFaceSide * 4), 255);
  PrepareEffectMaterial(*Target());
  shading_.texture = cube_;
  forceRefresh_ = true;
}

void DynCubeMap::Step(float) {
  if (cube_ == nullptr || Target() == nullptr || !Target()->visible || Board() == nullptr) return;
  bool forced = forceRefresh_;
  forceRefresh_ = false;
  const Vec3 eye = Eye();
  struct Sphere {
    Vec3 centre;
    float radius;
  };
  std::vector<Sphere> passing;
  for (const Object* moved : Board()->movedPieces) {
    if (moved == nullptr) continue;
    if (Contains(*moved, Target())) {
      forced = true;
      continue;
    }
    Sphere s{};
    if (WorldSphere(*moved, s.centre, s.radius)) passing.push_back(s);
  }
  for (int face = 0; face < 6; ++face) {
    bool need = forced;
    for (const Sphere& s : passing)
      need = need || SphereInCubeFace(face, eye, s.centre, s.radius);
    const auto i = static_cast<std::size_t>(face);
    // A face is drawn while something moves through it and once after.
    if (need || faceLive_[i]) pending_ |= static_cast<std::uint8_t>(1u << face);
    faceLive_[i] = need;
  }
}

bool DynCubeMap::Render(RenderDevice& device, const Camera&, bool pass) {
  if (!active_ || !pass || cube_ == nullptr || Target() == nullptr || !Target()->visible)
    return false;
  device.SetEffectShading(&shading_);
  renderedThisDraw_ = true;
  return true;
}

void DynCubeMap::AfterRender(RenderDevice& device, const Camera&, bool pass) {
  if (!active_ || !pass || !renderedThisDraw_) return;
  device.SetEffectShading(nullptr);
  renderedThisDraw_ = false;
}

}  // namespace qv::r3d
