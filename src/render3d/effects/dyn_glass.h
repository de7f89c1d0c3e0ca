// Dynamic glass: a glass figure node keeps a live cube texture of what
// surrounds it, drawn and refreshed exactly as a metal figure's (its own
// off-screen camera), and shows it twice: bent through the figure as glass
// of index 1.52 in air of index 1.000293 bends it, and mirrored in it at
// grazing angles. A ramp by the angle between the view ray and the surface
// gives the edge its colour: "Clr*" when effect programs compute exact
// rays, the cheaper "Frn*" when they do not.
#pragma once

#include <functional>
#include <string>

#include "render3d/effects/dyn_cube_map.h"

namespace qv::r3d {

inline constexpr float kAirIndex = 1.000293f;
inline constexpr float kGlassIndex = 1.52f;

// The four index terms the exact rays use: air / glass, (glass / air)^2 - 1,
// glass / air, (air / glass)^2 - 1.
std::array<float, 4> GlassIndexTerms();

// Where a view ray, from the point towards which `toEye` points, leaves the
// glass: bent into it at the surface of normal n and out of a sphere around
// centre. toEye and n have length 1; the answer is a direction (length ~1).
Vec3 GlassExitRay(const Vec3& point, const Vec3& n, const Vec3& toEye, const Vec3& centre);

class DynGlass : public DynCubeMap {
 public:
  // Loads a ramp of the set by file name (null: none).
  using RampLoader = std::function<std::shared_ptr<Texture>(const std::string& file)>;
  // Strengths 0..255; the ramps by file name ("FrnB.tga"/"ClrB.tga" for
  // black figures, the W files for white): only the one the device's rays
  // use is loaded, and only when the effect can run.
  DynGlass(int refractionStrength, int fresnelStrength, const std::string& fresnelFile,
           const std::string& colourFile, const RampLoader& load, bool boardGiven);
  std::uint32_t ClassId() const override { return kDynGlassClass; }
  bool IsKindOf(std::uint32_t id) const override { return id == kDynGlassClass; }

  bool Render(RenderDevice& device, const Camera& camera, bool pass) override;

  const std::shared_ptr<Texture>& FresnelRamp() const { return fresnelRamp_; }
  const std::shared_ptr<Texture>& ColourRamp() const { return colourRamp_; }
  const EffectShading& Shading() const { return shading_; }

 private:
  std::shared_ptr<Texture> fresnelRamp_;
  std::shared_ptr<Texture> colourRamp_;
};

}  // namespace qv::r3d
