// Piece shadows. Every figure of a 3D set carries one DynShadow on its root.
// The board's shadow type picks what it keeps: 1 nothing of its own (the
// board lays the set's blob picture for the piece kind under it), 2 a
// 128 x 128 picture of the figure's silhouette seen from the light, drawn
// again only when the light, the type, the figure's looks or the board's
// state change, 3 shadow volumes (shadow_volume.h) stretched again only on
// the same triggers. The board writes the four ground corners of each
// figure's shadow here when it lays the shadows out; a piece standing in
// another's shadow finds that caster and the two planes that map its own
// points into the caster's picture.
#pragma once

#include <array>
#include <memory>
#include <span>

#include "render3d/effects/effect_frame.h"
#include "render3d/effects/shadow_volume.h"

namespace qv::r3d {

inline constexpr int kShadowTextureSide = 128;
// The shadow camera's view: tangent of half its angle.
inline constexpr float kShadowViewAngle = 0.06f;
// A light that turned less than this (cosine) keeps the shadows as drawn.
inline constexpr float kShadowLightSame = 0.99999f;

// 1 / sqrt(x) from the float's bits and one Newton step.
float FastInverseSqrt(float x);

// Whether the point, seen from above, lies in the quad of the four ground
// corners or within sqrt(radius2) of its edges.
bool PointInsideShadowQuad(const std::array<Vec3, 4>& corners, const Vec3& point, float radius2);

// A piece that may cast its shadow on a receiver, in square order (rank 8
// down to rank 1, files a to h).
struct ShadowCasterCandidate {
  Vec3 centre;                        // of its bounding sphere, in the world
  std::array<Vec3, 4> groundCorners;  // of its shadow
  bool eligible = true;               // shown, with a set-up shadow
};
// The nearest candidate in front of the receiver's centre as seen from the
// light (towards the light: light) whose shadow covers the centre; the first
// found at equal distance; -1 for none.
int ChooseShadowCaster(const Vec3& receiverCentre, const Vec3& light, float footprintRadius2,
                       std::span<const ShadowCasterCandidate> candidates);

// The planes that take a receiver part's own points to the coordinates of
// the caster's shadow picture: s along the shadow from its far edge, t
// across it scaled by `scale`. False when the shadow has no length.
struct ReceiverPlanes {
  std::array<float, 4> s{};
  std::array<float, 4> t{};
};
bool ComputeReceiverPlanes(const std::array<Vec3, 4>& casterCorners, const Vec3& light, float scale,
                           const Transform3D& partWorld, ReceiverPlanes& out);

// What the board tells a shadow when it updates it.
struct ShadowFrame {
  int shadowType = 0;   // 0 none, 1 blob, 2 picture, 3 volumes
  bool enabled = true;  // the figure's set draws its pieces
  Vec3 light{0, 1, 0};  // towards the light, length 1
  Vec3 groundPoint;     // the board's surface
  Vec3 groundNormal{0, 1, 0};
  bool introFlightChanged = false;  // the intro flight started or ended
  bool stencil = false;             // the device counts in a stencil
};

class DynShadow : public RenderController {
 public:
  DynShadow();
  ~DynShadow() override;
  std::uint32_t ClassId() const override { return kDynShadowClass; }
  bool IsKindOf(std::uint32_t id) const override { return id == kDynShadowClass; }

  // The receiver's projection is laid out by the board; the controller sets
  // nothing up around a single drawing.
  bool Render(RenderDevice&, const Camera&, bool) override { return false; }
  void AfterRender(RenderDevice&, const Camera&, bool) override {}

  // Once a frame before the shadows are laid out: draws the silhouette
  // picture (type 2) or stretches the volumes (type 3) when a trigger says
  // so, and decides whether the shadow shows.
  void UpdateShadow(RenderDevice& device, const Camera& camera, const ShadowFrame& frame);
  // The figure was rebuilt or all pieces were refreshed: draw and stretch
  // again on the next update.
  void RequestRedraw() {
    textureDirty_ = true;
    volumeDirty_ = true;
  }

  bool ShadowVisible() const { return shadowVisible_; }
  const std::shared_ptr<Texture>& ShadowTexture() const { return texture_; }
  const std::shared_ptr<Material>& ShadowMaterial() const { return material_; }
  std::array<Vec3, 4>& GroundCorners() { return groundCorners_; }
  const std::array<Vec3, 4>& GroundCorners() const { return groundCorners_; }
  // The picture's footprint: across the figure's box seen from above, and
  // its height (twice the bounding radius).
  float FootprintWidth() const { return footprintWidth_; }
  float FootprintHeight() const { return footprintHeight_; }
  // How often the picture was drawn and the volumes stretched.
  int PicturesDrawn() const { return picturesDrawn_; }
  int VolumeBuilds() const { return volumeBuilds_; }
  // The volume objects of the figure's parts, placed where their parts are.
  std::vector<const Object*> Volumes() const;

  // A part's volume: each figure keeps its own, since figures sharing a
  // geometry stand and turn differently.
  struct PartVolume {
    Object* part = nullptr;
    const NeighborInfo* info = nullptr;
    std::shared_ptr<ShadowVolume> volume;
    Vec3 lastLight;
    std::uint32_t revision = 0;  // of the part's geometry when stretched
  };

 private:
  void SetUp() override;
  void MeasureFootprint();
  void DrawPicture(RenderDevice& device, const Camera& camera, const ShadowFrame& frame);
  void StretchVolumes(const ShadowFrame& frame);

  std::shared_ptr<Camera> camera_;
  std::shared_ptr<Texture> texture_;
  std::shared_ptr<Material> material_;
  std::array<Vec3, 4> groundCorners_{};
  float footprintWidth_ = 0;
  float footprintHeight_ = 0;
  Vec3 lastLight_;
  int typeSeen_ = 0;
  bool shadowVisible_ = false;
  bool textureDirty_ = true;
  bool volumeDirty_ = true;
  bool lastEnabled_ = false;
  // What the figure looked like at the last picture or stretch: every
  // node's visibility in walk order and its geometry's revision.
  std::vector<std::uint32_t> looks_;
  std::vector<PartVolume> volumes_;
  int picturesDrawn_ = 0;
  int volumeBuilds_ = 0;
};

}  // namespace qv::r3d
