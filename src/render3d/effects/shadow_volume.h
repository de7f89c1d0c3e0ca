// Stencil shadow volumes. Each figure part gets, once per geometry, a table
// of the face across each triangle edge (NeighborInfo, kept on the
// geometry's instance list so every object sharing the geometry shares it)
// and a volume object. Whenever the light turns in the part's frame, the
// edges between faces that face the light and faces that do not (and the
// open edges of lit faces) are stretched along the light down to the
// board's plane; the board counts, per pixel, how often the view ray enters
// and leaves these volumes and darkens where it ends up inside one.
// Standard library only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "render3d/effects/effect_frame.h"
#include "render3d/scene.h"

namespace qv::r3d {

// A face with no neighbour across an edge.
inline constexpr std::uint16_t kNoNeighbour = 0xFFFF;
// How many faces of a part take part in the light test.
inline constexpr std::size_t kLitFaceLimit = 16384;
// How many faces of each vertex the neighbour search looks at.
inline constexpr int kFacesPerVertex = 31;
// However flat the light, a point moves at most this far down the light.
inline constexpr float kExtrusionFloor = -35;

using Face = std::array<std::uint32_t, 3>;

// The triangles of a geometry, all submeshes in order.
std::vector<Face> GeometryFaces(const Geometry& geometry);

// Three entries per face: the face across the edge from corner k to corner
// k + 1 (mod 3), kNoNeighbour when none. Only the first kFacesPerVertex
// faces of each vertex are searched, faces that 16 bits cannot name are
// never neighbours, and corners past the vertices have none.
std::vector<std::uint16_t> FindNeighbours(const std::vector<Face>& faces, std::size_t vertexCount);

// The volume of one part: room for as many edges as the part has vertices,
// quad q being vertices 4q (edge start), 4q + 1 (edge end), 4q + 2 and
// 4q + 3 (the two pushed down the light), drawn as faces 2q and 2q + 1. Only
// the first DrawnFaces() faces are drawn.
class ShadowVolume : public Object {
 public:
  explicit ShadowVolume(std::size_t partVertices);
  int DrawnFaces() const { return drawnFaces_; }
  void SetDrawnFaces(int faces) { drawnFaces_ = faces; }
  int FaceCapacity() const;

 private:
  int drawnFaces_ = 0;
};

// What a part's geometry keeps for the volumes of the objects drawing it.
class NeighborInfo : public RuntimeInstance {
 public:
  std::uint32_t ClassId() const override { return kNeighborInfoClass; }
  std::vector<std::uint16_t> neighbours;
};

// The geometry's NeighborInfo, or null.
NeighborInfo* FindNeighborInfo(const Geometry& geometry);
// Gives a geometry with vertices and faces a fresh neighbour table (made on
// its instance list the first time); answers it (null for a geometry
// without vertices or faces).
NeighborInfo* PrepareNeighbours(Geometry& geometry);

// The light falls along -light (light points towards it); the ground is the
// plane through groundPoint with normal groundNormal; all in the part's
// frame. Writes the silhouette edges of the part into the volume, in face
// order, as many as fit, and answers the number of volume faces written.
int ExtrudeSilhouette(const Geometry& part, const std::vector<std::uint16_t>& neighbours,
                      const Vec3& light, const Vec3& groundNormal, const Vec3& groundPoint,
                      ShadowVolume& volume);

}  // namespace qv::r3d
