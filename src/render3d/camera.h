// The camera of a 3D view: where it stands (its transform takes camera space,
// x right, y up, z into the picture, to the world), its vertical field of view,
// the view's size in pixels and where the picture centre lies. It projects
// world points to view pixels, turns a view pixel back into a world ray and
// picks the nearest object under a pixel whose name a filter accepts.
// Pixels count from the view's top-left corner.
#pragma once

#include <functional>
#include <optional>

#include "render3d/math3d.h"
#include "render3d/scene.h"

namespace qv::r3d {

// The normal field of view, pi/4, as the tangent of its half.
inline constexpr float kNormalTanHalfFov = 0.41421356f;

struct ProjectedPoint {
  float x = 0, y = 0;  // view pixels
  float depth = 0;     // camera-space z
};

struct Ray {
  Vec3 origin;
  Vec3 direction;  // length 1
};

class Camera {
 public:
  Transform3D transform;
  int viewWidth = 1;
  int viewHeight = 1;
  float tanHalfFov = kNormalTanHalfFov;
  float centreX = 0;  // the picture centre in -1..1, x right
  float centreY = 0;  // and y up
  float zNear = 1;
  float zFar = 2000;

  float Aspect() const;
  // Camera space to the view; nothing for points at or behind the camera.
  std::optional<ProjectedPoint> ProjectCameraPoint(const Vec3& p) const;
  std::optional<ProjectedPoint> Project(const Vec3& world) const;
  // The camera-space direction through a pixel (z = 1), nothing outside the view.
  std::optional<Vec3> PointerDirection(float x, float y) const;
  std::optional<Ray> WorldRay(float x, float y) const;
  // Projection and view matrices for the GL backend.
  Mat4 Projection() const;
  Mat4 View() const { return ViewMatrix(transform); }

  // The nearest visible object with geometry under the pixel, among root's
  // subtree, whose name the filter accepts (no filter: any); null for none.
  // Objects are hit by their triangles.
  // With distance, the hit's distance from the camera goes there.
  Object* Pick(Object& root, float x, float y,
               const std::function<bool(const Object&)>& filter = {},
               float* distance = nullptr) const;
};

// Where a ray meets the box, as the distance along it; nothing when it misses.
std::optional<float> RayHitsBox(const Ray& ray, const Vec3& min, const Vec3& max);
// The nearest triangle of the geometry the ray meets, as the distance along it.
std::optional<float> RayHitsTriangles(const Ray& ray, const Geometry& geometry);

}  // namespace qv::r3d
