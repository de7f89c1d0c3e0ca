/*
 * Maps between world points, view pixels and rays, and finds the object under a pixel.
 * ProjectCameraPoint and PointerDirection undo each other up to the depth, and they share the
 * field of view, aspect and centre with the projection matrix, so a change to one must be made in
 * all. Pick turns the pixel into a world ray, moves that ray into each candidate's own space and
 * tests the box, then the triangles.
 */
#include "render3d/camera.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qv::r3d {

float Camera::Aspect() const {
  return viewHeight > 0 ? static_cast<float>(viewWidth) / static_cast<float>(viewHeight) : 1.0f;
}

std::optional<ProjectedPoint> Camera::ProjectCameraPoint(const Vec3& p) const {
  if (p.z <= 0) return std::nullopt;
  // Dividing by z times the half-angle tangent puts the view's edges at -1 and 1. In an 800 x 600
  // view with centre 0, the point (0, 0, 5) lands on pixel (400, 300); centreX = 0.5 moves it to x
  // = 600.
  const float ndcX = p.x / (p.z * tanHalfFov * Aspect()) + centreX;
  const float ndcY = p.y / (p.z * tanHalfFov) + centreY;
  return ProjectedPoint{(ndcX + 1) * 0.5f * static_cast<float>(viewWidth),
                        (1 - ndcY) * 0.5f * static_cast<float>(viewHeight), p.z};
}

std::optional<ProjectedPoint> Camera::Project(const Vec3& world) const {
  Vec3 p;
  InverseTransformPoint(p, transform, world);
  return ProjectCameraPoint(p);
}

std::optional<Vec3> Camera::PointerDirection(float x, float y) const {
  if (x < 0 || y < 0 || x > static_cast<float>(viewWidth) || y > static_cast<float>(viewHeight))
    return std::nullopt;
  const float ndcX = 2 * x / static_cast<float>(viewWidth) - 1;
  const float ndcY = 1 - 2 * y / static_cast<float>(viewHeight);
  return Vec3{(ndcX - centreX) * tanHalfFov * Aspect(), (ndcY - centreY) * tanHalfFov, 1};
}

std::optional<Ray> Camera::WorldRay(float x, float y) const {
  const auto d = PointerDirection(x, y);
  if (!d) return std::nullopt;
  Ray ray{transform.t, {}};
  RotateVector(ray.direction, transform, *d);
  Normalize(ray.direction);
  return ray;
}

Mat4 Camera::Projection() const {
  return PerspectiveMatrix(tanHalfFov, Aspect(), zNear, zFar, centreX, centreY);
}

std::optional<float> RayHitsBox(const Ray& ray, const Vec3& min, const Vec3& max) {
  // Starting near at 0 rejects a box behind the origin and gives 0 for an origin inside it. Along
  // x, an origin at -5 with direction 1 and a box from -1 to 1 gives the interval 4 to 6.
  float near = 0, far = std::numeric_limits<float>::max();
  const float o[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
  const float d[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
  const float lo[3] = {min.x, min.y, min.z};
  const float hi[3] = {max.x, max.y, max.z};
  for (int i = 0; i < 3; ++i) {
    // Parallel to this pair of sides there is no crossing to compute; the origin must already lie
    // between them.
    if (std::fabs(d[i]) < 1e-12f) {
      if (o[i] < lo[i] || o[i] > hi[i]) return std::nullopt;
      continue;
    }
    float t1 = (lo[i] - o[i]) / d[i], t2 = (hi[i] - o[i]) / d[i];
    if (t1 > t2) std::swap(t1, t2);
    near = std::max(near, t1);
    far = std::min(far, t2);
    if (near > far) return std::nullopt;
  }
  return near;
}

std::optional<float> RayHitsTriangles(const Ray& ray, const Geometry& geometry) {
  std::optional<float> nearest;
  const auto count = geometry.positions.size();
  for (const SubMesh& mesh : geometry.meshes)
    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
      const std::uint32_t ia = mesh.indices[i], ib = mesh.indices[i + 1], ic = mesh.indices[i + 2];
      if (ia >= count || ib >= count || ic >= count) continue;
      // Moller-Trumbore, both faces.
      const Vec3 a = geometry.positions[ia];
      Vec3 e1, e2, s, p, q;
      Vec3Sub(e1, geometry.positions[ib], a);
      Vec3Sub(e2, geometry.positions[ic], a);
      p = VectorialProduct(ray.direction, e2);
      const float det = Dot(e1, p);
      // Near 0 the ray runs along the triangle's plane or the triangle has no area, and the
      // divisions below would blow up.
      if (std::fabs(det) < 1e-12f) continue;
      Vec3Sub(s, ray.origin, a);
      const float u = Dot(s, p) / det;
      if (u < 0 || u > 1) continue;
      q = VectorialProduct(s, e1);
      const float v = Dot(ray.direction, q) / det;
      if (v < 0 || u + v > 1) continue;
      const float t = Dot(e2, q) / det;
      // t counts in lengths of ray.direction, so it is a true distance only when that length is 1.
      if (t >= 0 && (!nearest || t < *nearest)) nearest = t;
    }
  return nearest;
}

Object* Camera::Pick(Object& root, float x, float y,
                     const std::function<bool(const Object&)>& filter, float* distance) const {
  const auto ray = WorldRay(x, y);
  if (!ray) return nullptr;
  Object* best = nullptr;
  float bestDistance = std::numeric_limits<float>::max();
  WalkScene(root, [&](Object& o) {
    if (!o.visible) return false;
    if (!o.geometry || (filter && !filter(o))) return true;
    // The ray in the object's own space; the distance scales back with the
    // direction's length there.
    const Transform3D& world = o.World();
    Ray local;
    InverseTransformPoint(local.origin, world, ray->origin);
    InverseRotateVector(local.direction, world, ray->direction);
    // The box is the cheaper test; it must enclose all the triangles, or hits outside it are lost.
    if (!RayHitsBox(local, o.geometry->boundsMin, o.geometry->boundsMax)) return true;
    const auto hit = RayHitsTriangles(local, *o.geometry);
    if (!hit) return true;
    Vec3 along;
    Vec3Scale(along, local.direction, *hit);
    Vec3 worldAlong;
    RotateVector(worldAlong, world, along);
    const float distance = std::sqrt(Dot(worldAlong, worldAlong));
    // Compared as world lengths, because the local ones depend on each object's scale. On a tie
    // the object met first stays.
    if (distance < bestDistance) {
      bestDistance = distance;
      best = &o;
    }
    return true;
  });
  // Without a hit the caller's value is left as it was.
  if (best != nullptr && distance != nullptr) *distance = bestDistance;
  return best;
}

}  // namespace qv::r3d
