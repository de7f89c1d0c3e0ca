#include "render3d/effects/cel_shade.h"

#include "render3d/render_device.h"

namespace qv::r3d {

CelShade::CelShade(std::shared_ptr<Texture> ramp) {
  active_ = CelGateHolds(CurrentEffectCaps());
  // A controller that cannot run holds nothing.
  if (active_) ramp_ = std::move(ramp);
  shading_.mode = EffectShading::kCel;
}

void CelShade::SetUp() {
  if (ramp_ == nullptr || Target() == nullptr) return;
  // The ramp changes this figure's drawing only: its materials are its own.
  PrepareEffectMaterial(*Target());
  shading_.texture = ramp_;
}

bool CelShade::Render(RenderDevice& device, const Camera&, bool pass) {
  if (!active_ || !pass || ramp_ == nullptr || !IsSetUp()) return false;
  device.SetEffectShading(&shading_);
  renderedThisDraw_ = true;
  return true;
}

void CelShade::AfterRender(RenderDevice& device, const Camera&, bool pass) {
  if (!active_ || !pass || !renderedThisDraw_) return;
  // Only the effect's own state was changed: the lights stay as they were.
  device.SetEffectShading(nullptr);
  renderedThisDraw_ = false;
}

}  // namespace qv::r3d
