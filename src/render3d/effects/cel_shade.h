// Cel shading: a figure drawn in flat bands with dark outlines. The set's
// ramp picture is looked up by how much the light falls on a point (across)
// and how squarely the point faces the viewer (down), and the figure's own
// texture is modulated by it.
#pragma once

#include "render3d/effects/effect_frame.h"

namespace qv::r3d {

class CelShade : public RenderController {
 public:
  // The ramp is the set's "shd.tga" (null: the figure draws plainly).
  explicit CelShade(std::shared_ptr<Texture> ramp);
  std::uint32_t ClassId() const override { return kCellShadeClass; }
  bool IsKindOf(std::uint32_t id) const override { return id == kCellShadeClass; }

  bool Render(RenderDevice& device, const Camera& camera, bool pass) override;
  void AfterRender(RenderDevice& device, const Camera& camera, bool pass) override;

  const std::shared_ptr<Texture>& Ramp() const { return ramp_; }

 private:
  void SetUp() override;
  std::shared_ptr<Texture> ramp_;
  EffectShading shading_;
  bool renderedThisDraw_ = false;
};

}  // namespace qv::r3d
