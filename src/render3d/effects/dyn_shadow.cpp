/*
 * Keeps one figure's shadow current, as a picture or as stretched volumes, and supplies the
 * geometry that places one piece in another's shadow. SetUp must have run before UpdateShadow does
 * anything; it makes the texture, the material and, with a stencil, one volume per casting part.
 * UpdateShadow compares the frame with what was remembered from earlier work and passes on to
 * DrawPicture or StretchVolumes, which renew that memory. Both paths share typeSeen_ and
 * lastEnabled_, but each has its own dirty flag and its own record of the light.
 * ChooseShadowCaster and ComputeReceiverPlanes keep no state and work on ground corners handed in.
 */
#include "render3d/effects/dyn_shadow.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "render3d/render_device.h"

namespace qv::r3d {

float FastInverseSqrt(float x) {
  const auto i = std::bit_cast<std::int32_t>(x);
  // Shifting the bits right halves the exponent and the subtraction negates it, which gives a
  // first guess for positive, finite x only. The step below refines it: for x = 4 a guess of 0.5
  // gives 0.5 * (1.5 - 0.5), so the exact root stays put.
  const float y = std::bit_cast<float>(static_cast<std::int32_t>(0x5F3485BD - (i >> 1)));
  const double yd = y;
  return static_cast<float>(yd * (1.5 - 0.5 * static_cast<double>(x) * yd * yd));
}

namespace {

// The z of (b - a) x (p - a) seen from above: which side of the edge a->b
// the point lies on.
float Side(const Vec3& a, const Vec3& b, const Vec3& p) {
  return (b.z - a.z) * (p.x - a.x) - (b.x - a.x) * (p.z - a.z);
}

// The squared distance, seen from above, from the point to the segment.
float SegmentDistance2(const Vec3& a, const Vec3& b, const Vec3& p) {
  const float dx = b.x - a.x, dz = b.z - a.z;
  const float length2 = dx * dx + dz * dz;
  // A segment of no length takes t = 0, so the distance is measured to a instead of dividing by
  // zero.
  float t = length2 > 0 ? ((p.x - a.x) * dx + (p.z - a.z) * dz) / length2 : 0;
  t = std::clamp(t, 0.0f, 1.0f);
  const float ex = a.x + t * dx - p.x, ez = a.z + t * dz - p.z;
  return ex * ex + ez * ez;
}

// Calls fn for every object of the subtree with its place in the walk.
template <typename Fn>
void WalkIndexed(Object& root, Fn fn) {
  int index = 0;
  WalkScene(root, [&](Object& node) {
    fn(node, index++);
    return true;
  });
}

// A part that casts: faces, vertices, and not a group's stand-in.
bool CastsShadow(const Object& node) {
  return node.geometry != nullptr && !node.geometry->positions.empty() &&
         !node.Name().starts_with("<g") && !GeometryFaces(*node.geometry).empty();
}

}  // namespace

bool PointInsideShadowQuad(const std::array<Vec3, 4>& corners, const Vec3& point, float radius2) {
  // A point inside a convex quad lies on the same side of all four edges, whichever way the
  // corners run, so only mixed signs mean outside. With x, z corners (0,0), (2,0), (2,2), (0,2),
  // the point (3,1) gives -2 on the first edge and 2 on the second; its nearest edge is 1 away, so
  // it still counts once radius2 reaches 1.
  bool negative = false, positive = false;
  for (std::size_t i = 0; i < 4; ++i) {
    const float side = Side(corners[i], corners[(i + 1) % 4], point);
    negative = negative || side < 0;
    positive = positive || side > 0;
  }
  if (!(negative && positive)) return true;
  for (std::size_t i = 0; i < 4; ++i)
    if (SegmentDistance2(corners[i], corners[(i + 1) % 4], point) <= radius2) return true;
  return false;
}

int ChooseShadowCaster(const Vec3& receiverCentre, const Vec3& light, float footprintRadius2,
                       std::span<const ShadowCasterCandidate> candidates) {
  // Also the reach of the search: a caster 1000 units away or farther is not chosen.
  float best = 1000;
  int chosen = -1;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const ShadowCasterCandidate& c = candidates[i];
    if (!c.eligible) continue;
    Vec3 v;
    Vec3Sub(v, c.centre, receiverCentre);
    // Only a piece between the receiver and the light shades it.
    if (Dot(light, v) <= 0) continue;
    const float distance = std::sqrt(Dot(v, v));
    if (distance == 0 || distance >= best) continue;
    // The quad test comes last because it costs the most; candidates that are no nearer than the
    // best so far never get to it.
    if (!PointInsideShadowQuad(c.groundCorners, receiverCentre, footprintRadius2)) continue;
    best = distance;
    chosen = static_cast<int>(i);
  }
  return chosen;
}

// Each plane is a row (a, b, c, d) whose product with (p, 1) gives one picture coordinate, so the
// part's rotation and translation are folded in once here instead of per point. When the result is
// false, out is left as it was.
bool ComputeReceiverPlanes(const std::array<Vec3, 4>& casterCorners, const Vec3& light, float scale,
                           const Transform3D& partWorld, ReceiverPlanes& out) {
  Vec3 u;
  Vec3Sub(u, casterCorners[0], casterCorners[1]);
  const float length = std::sqrt(Dot(u, u));
  if (length == 0) return false;
  Vec3Scale(u, u, 1 / length);
  const float inv = 1 / length;
  Vec3 down;
  Vec3Scale(down, light, -1);
  const Vec3 across = VectorialProduct(u, down);
  // The shadow's frame: u along it, `across` over it, the light's way down,
  // from its third corner. A part point p lands at R p + t in the world.
  const auto row = [&](const Vec3& axis, std::array<float, 4>& plane, float k, float offset) {
    for (std::size_t c = 0; c < 3; ++c)
      plane[c] =
          (axis.x * partWorld.r[0][c] + axis.y * partWorld.r[1][c] + axis.z * partWorld.r[2][c]) *
          k;
    Vec3 from;
    // Measuring from the third corner puts s = 0 and t = 1 there. With a shadow 4 long, a point 2
    // farther along u gets s = 2 * 1/4 = 0.5.
    Vec3Sub(from, partWorld.t, casterCorners[2]);
    plane[3] = offset + Dot(axis, from) * k;
  };
  row(u, out.s, inv, 0);
  row(across, out.t, -scale, 1);
  return true;
}

DynShadow::DynShadow() {
  // No capability gate here: Action calls SetUp only on an active controller, and the stencil is
  // asked about separately in SetUp.
  active_ = true;
}

DynShadow::~DynShadow() = default;

void DynShadow::SetUp() {
  Object* root = Target();
  if (root == nullptr) return;
  // The camera is shared with the other shadows; holding the pointer keeps it alive between
  // pictures.
  camera_ = ShadowCamera().Acquire();
  texture_ = std::make_shared<Texture>();
  texture_->name = NextTextureName("shd", this);
  texture_->width = texture_->height = kShadowTextureSide;
  texture_->renderTarget = true;
  material_ = std::make_shared<Material>();
  material_->name = "shadow picture";
  material_->texture = texture_;
  // Without stencil bits volumes_ stays empty, so type 3 has nothing to stretch or show.
  if (CurrentEffectCaps().stencilBits != 0)
    WalkScene(*root, [this](Object& node) {
      if (!CastsShadow(node)) return true;
      PartVolume part;
      part.part = &node;
      // The neighbour table is kept by plain pointer and not owned here, while the volume belongs
      // to this figure's part.
      part.info = PrepareNeighbours(*node.geometry);
      part.volume = std::make_shared<ShadowVolume>(node.geometry->positions.size());
      volumes_.push_back(std::move(part));
      return true;
    });
  RequestRedraw();
  MeasureFootprint();
}

void DynShadow::MeasureFootprint() {
  Object* root = Target();
  if (root == nullptr) return;
  // The box starts inside out, so the first corner sets both ends.
  Vec3 low{1e30f, 1e30f, 1e30f}, high{-1e30f, -1e30f, -1e30f};
  bool any = false;
  WalkScene(*root, [&](Object& node) {
    if (node.geometry == nullptr || node.geometry->positions.empty()) return true;
    const Vec3& a = node.geometry->boundsMin;
    const Vec3& b = node.geometry->boundsMax;
    // The three bits of corner pick min or max per axis: 5 is binary 101, so max x, min y, max z.
    // All eight are needed because a turned box can have its world extremes at any of them.
    for (int corner = 0; corner < 8; ++corner) {
      Vec3 w;
      TransformPoint(w, node.World(),
                     {(corner & 1) != 0 ? b.x : a.x, (corner & 2) != 0 ? b.y : a.y,
                      (corner & 4) != 0 ? b.z : a.z});
      low = {std::min(low.x, w.x), std::min(low.y, w.y), std::min(low.z, w.z)};
      high = {std::max(high.x, w.x), std::max(high.y, w.y), std::max(high.z, w.z)};
    }
    any = true;
    return true;
  });
  // A figure without vertices keeps its previous measures.
  if (!any) return;
  const float dx = high.x - low.x, dy = high.y - low.y, dz = high.z - low.z;
  // A world box of 3 x 12 x 4 gives a width of 5 and a height of 13. The height includes the
  // width's two axes, so the width never exceeds it.
  footprintWidth_ = std::sqrt(dx * dx + dz * dz);
  footprintHeight_ = std::sqrt(dx * dx + dy * dy + dz * dz);
}

std::vector<const Object*> DynShadow::Volumes() const {
  // The pointers are borrowed from volumes_ and last only as long as this controller keeps those
  // volumes.
  std::vector<const Object*> out;
  for (const PartVolume& p : volumes_)
    if (p.part->visible && p.volume->DrawnFaces() > 0) out.push_back(p.volume.get());
  return out;
}

void DynShadow::UpdateShadow(RenderDevice& device, const Camera& camera, const ShadowFrame& frame) {
  Object* root = Target();
  if (root == nullptr || !IsSetUp()) return;
  if (frame.shadowType <= 0 || frame.shadowType > 3) {
    shadowVisible_ = false;
    return;
  }
  shadowVisible_ = root->visible;
  // What the figure looks like now: a part shown or hidden, or a mesh that
  // deformed, draws the shadow again.
  std::vector<std::uint32_t> looks;
  WalkIndexed(*root, [&looks](Object& node, int) {
    // Two entries per node, so a node added or removed changes the length and counts as a new look
    // too.
    looks.push_back(node.visible ? 1u : 0u);
    looks.push_back(node.geometry != nullptr ? node.geometry->revision : 0u);
  });
  const bool looksChanged = looks != looks_;
  looks_ = std::move(looks);
  const bool common = frame.shadowType != typeSeen_ || frame.enabled != lastEnabled_ ||
                      frame.introFlightChanged || looksChanged;
  if (frame.shadowType == 2) {
    if (camera_ == nullptr || material_ == nullptr) {
      shadowVisible_ = false;
      return;
    }
    // Measured on each type 2 update, even when no picture is drawn, since the figure may have
    // moved or turned.
    MeasureFootprint();
    // lastLight_ is the light of the last picture, not of the last frame, so a slow drift adds up
    // until it passes the limit of about a quarter of a degree.
    if (common || textureDirty_ || Dot(lastLight_, frame.light) <= kShadowLightSame)
      DrawPicture(device, camera, frame);
  } else if (frame.shadowType == 3) {
    if (!frame.stencil) {
      shadowVisible_ = false;
      return;
    }
    StretchVolumes(frame);
  }
}

void DynShadow::DrawPicture(RenderDevice& device, const Camera& camera, const ShadowFrame& frame) {
  Object& root = *Target();
  typeSeen_ = frame.shadowType;
  textureDirty_ = false;
  lastEnabled_ = frame.enabled;
  lastLight_ = frame.light;
  Vec3 centre;
  float r = 0;
  if (!WorldSphere(root, centre, r) || r <= 0) return;
  // The figure's sphere just fills the narrow view.
  const float t = kShadowViewAngle;
  // This is r divided by the sine of the half angle, the distance at which the view's edge touches
  // the sphere. For r = 1 and t = 0.06 it is about 16.7, with the planes near 15.7 and 17.7.
  const float d = r * std::sqrt(1 / (t * t) + 1);
  Vec3 position, down;
  Vec3Scale(position, frame.light, d);
  Vec3Add(position, position, centre);
  Vec3Scale(down, frame.light, -1);
  // Other figures use this camera as well, so its placing, angle, depth range and view size are
  // all set again for each picture.
  Camera& shadow = *camera_;
  shadow.transform = LookAlong(position, down, {0, 1, 0});
  shadow.tanHalfFov = t;
  shadow.zFar = d + r;
  shadow.zNear = std::max(d - r, 0.01f);
  const float aspect = footprintHeight_ > 0 ? footprintWidth_ / footprintHeight_ : 1;
  shadow.viewHeight = 1024;
  // A footprint 3 wide and 4 high gives 1024 * 0.75 = 768; at least 1 keeps the view from being
  // empty.
  shadow.viewWidth = std::max(1, static_cast<int>(std::lround(1024 * aspect)));
  device.SetShadowTarget(texture_);
  device.SetActive(shadow);
  device.DrawObject(root);
  // The target and the caller's camera are put back so that later drawing does not land in the
  // shadow picture.
  device.SetRenderTarget(nullptr);
  device.SetActive(camera);
  ++picturesDrawn_;
}

void DynShadow::StretchVolumes(const ShadowFrame& frame) {
  const bool common = frame.shadowType != typeSeen_ || frame.enabled != lastEnabled_ ||
                      frame.introFlightChanged || volumeDirty_;
  bool stretched = false;
  for (PartVolume& p : volumes_) {
    const Object& part = *p.part;
    Vec3 light, normal, ground;
    // Light and ground are taken into the part's own space, where its vertices are. A part that
    // turns under a still light therefore sees the light move and is stretched again. Normalizing
    // removes any scale in the part's matrix, which the cosine test could not bear.
    InverseRotateVector(light, part.World(), frame.light);
    Normalize(light);
    InverseRotateVector(normal, part.World(), frame.groundNormal);
    Normalize(normal);
    InverseTransformPoint(ground, part.World(), frame.groundPoint);
    if (common || part.geometry->revision != p.revision ||
        Dot(p.lastLight, light) <= kShadowLightSame) {
      p.lastLight = light;
      p.revision = part.geometry->revision;
      ExtrudeSilhouette(*part.geometry, p.info->neighbours, light, normal, ground, *p.volume);
      stretched = true;
    }
    // Done even without a new stretch: the volume is in part space and has to follow its part.
    p.volume->local = part.World();
    p.volume->UpdateMatrix();
  }
  // Counts updates that stretched something, not the parts stretched.
  if (stretched) ++volumeBuilds_;
  volumeDirty_ = false;
  lastEnabled_ = frame.enabled;
  typeSeen_ = frame.shadowType;
}

}  // namespace qv::r3d
