#include "render3d/effects/dyn_glass.h"

#include <algorithm>
#include <cmath>

namespace qv::r3d {

namespace {

float Strength(int byte) {
  return static_cast<float>(std::clamp(byte, 0, 255)) / 255.0f;
}

Vec3 Scaled(const Vec3& v, float k) {
  return {v.x * k, v.y * k, v.z * k};
}
Vec3 Sum(const Vec3& a, const Vec3& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3 Unit(const Vec3& v) {
  const float length = std::sqrt(Dot(v, v));
  return length > 0 ? Scaled(v, 1 / length) : v;
}
// A ray at a grazing angle is reflected inside instead of leaving: the root
// stays at 0 rather than going imaginary.
float RootOrZero(float x) {
  return std::sqrt(std::max(x, 0.0f));
}

}  // namespace

std::array<float, 4> GlassIndexTerms() {
  const float in = kAirIndex / kGlassIndex, out = kGlassIndex / kAirIndex;
  return {in, out * out - 1, out, in * in - 1};
}

Vec3 GlassExitRay(const Vec3& point, const Vec3& n, const Vec3& toEye, const Vec3& centre) {
  const std::array<float, 4> k = GlassIndexTerms();
  const float c = Dot(toEye, n);
  // Into the glass.
  const Vec3 t = Scaled(Sum(Scaled(n, c - RootOrZero(c * c + k[1])), Scaled(toEye, -1)), k[0]);
  // Across the sphere and out: the far surface's normal, facing the ray.
  Vec3 d;
  Vec3Sub(d, centre, point);
  const Vec3 n2 = Unit(Sum(d, Scaled(t, -2 * Dot(d, t))));
  const float c2 = -Dot(t, n2);
  return Scaled(Sum(Scaled(n2, c2 - RootOrZero(c2 * c2 + k[3])), t), k[2]);
}

DynGlass::DynGlass(int refractionStrength, int fresnelStrength, const std::string& fresnelFile,
                   const std::string& colourFile, const RampLoader& load, bool boardGiven)
    : DynCubeMap(0, boardGiven, GlassCubeCamera()) {
  shading_.mode = EffectShading::kGlass;
  const EffectCaps& caps = CurrentEffectCaps();
  EffectShading::Glass& glass = shading_.glass;
  glass.refraction = Strength(refractionStrength);
  glass.fresnel = Strength(fresnelStrength);
  glass.exactRays = caps.programs;
  glass.reflection = caps.textureUnits > 2;
  glass.indices = GlassIndexTerms();
  // A controller that cannot run loads nothing.
  if (!active_ || !load) return;
  if (caps.programs && !colourFile.empty()) colourRamp_ = load(colourFile);
  if (!caps.programs && !fresnelFile.empty()) fresnelRamp_ = load(fresnelFile);
  glass.ramp = caps.programs ? colourRamp_ : fresnelRamp_;
}

bool DynGlass::Render(RenderDevice& device, const Camera& camera, bool pass) {
  // The refracted rays leave the figure where it stands now.
  shading_.glass.centre = Eye();
  return DynCubeMap::Render(device, camera, pass);
}

}  // namespace qv::r3d
