// Dynamic metal reflection: each metal figure node keeps its own small cube
// texture of what surrounds it, drawn from its centre, and shows it in its
// material mixed by the set's strength. Only the faces that can have changed
// are drawn again: every face of a figure that moved itself, and the faces
// of the others through which a moved figure passes, plus each such face
// once more after it left (so that it disappears from the picture).
#pragma once

#include <array>

#include "render3d/effects/effect_frame.h"

namespace qv::r3d {

inline constexpr int kCubeFaceSide = 64;

// The camera of one cube face (0..5: +x, -x, +y, -y, +z, -z) standing at
// centre, a quarter turn wide, so that what it draws lands where the device
// looks the face up.
Camera CubeFaceCamera(int face, const Vec3& centre, float zFar);
// Whether a sphere (world centre and radius) reaches into that face's view.
bool SphereInCubeFace(int face, const Vec3& eye, const Vec3& centre, float radius);
// The same for a face's camera (CubeFaceCamera): a face draws only what
// reaches into its view.
bool SphereInFaceCamera(const Camera& face, const Vec3& centre, float radius);

class DynCubeMap : public RenderController {
 public:
  // Strength 0..255: how much of the reflection shows. A board is needed
  // (boardGiven) for the gate.
  DynCubeMap(int strength, bool boardGiven);
  // Draws into the camera slot's camera (glass keeps its own).
  DynCubeMap(int strength, bool boardGiven, SharedEffectCamera& cameraSlot);
  std::uint32_t ClassId() const override { return kDynCubeMapClass; }
  bool IsKindOf(std::uint32_t id) const override { return id == kDynCubeMapClass; }

  bool Render(RenderDevice& device, const Camera& camera, bool pass) override;
  void AfterRender(RenderDevice& device, const Camera& camera, bool pass) override;

  // All six faces on the next frame (the figure was placed).
  void RequestRefresh() { forceRefresh_ = true; }
  // The faces to draw now (bit i: face i), and the drawing done.
  std::uint8_t PendingFaces() const { return pending_; }
  void FacesDrawn() { pending_ = 0; }
  const std::shared_ptr<Texture>& CubeTexture() const { return cube_; }
  // Where the faces are drawn from: the object's centre in the world.
  Vec3 Eye() const;
  const std::shared_ptr<Camera>& SharedCamera() const { return camera_; }

 protected:
  void SetUp() override;
  // What Render hands the device; glass fills in its own parts.
  EffectShading shading_;

 private:
  void Step(float seconds) override;
  std::shared_ptr<Texture> cube_;
  std::shared_ptr<Camera> camera_;
  std::array<bool, 6> faceLive_{};
  std::uint8_t pending_ = 0;
  bool forceRefresh_ = false;
  bool renderedThisDraw_ = false;
};

}  // namespace qv::r3d
