#include "render3d/effects/shadow_volume.h"

#include <algorithm>

namespace qv::r3d {

std::vector<Face> GeometryFaces(const Geometry& geometry) {
  std::vector<Face> faces;
  for (const SubMesh& mesh : geometry.meshes)
    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3)
      faces.push_back({mesh.indices[i], mesh.indices[i + 1], mesh.indices[i + 2]});
  return faces;
}

std::vector<std::uint16_t> FindNeighbours(const std::vector<Face>& faces, std::size_t vertexCount) {
  std::vector<std::uint16_t> neighbours(faces.size() * 3, kNoNeighbour);
  // Each vertex lists its first faces; a face that 16 bits cannot name is
  // never listed, so it is nobody's neighbour.
  std::vector<std::array<std::uint16_t, kFacesPerVertex>> listed(vertexCount);
  std::vector<std::uint8_t> count(vertexCount, 0);
  const std::size_t nameable = std::min<std::size_t>(faces.size(), kNoNeighbour);
  for (std::size_t f = 0; f < nameable; ++f)
    for (std::uint32_t v : faces[f])
      if (v < vertexCount && count[v] < kFacesPerVertex)
        listed[v][count[v]++] = static_cast<std::uint16_t>(f);
  for (std::size_t f = 0; f < faces.size(); ++f)
    for (int k = 0; k < 3; ++k) {
      const std::uint32_t v = faces[f][static_cast<std::size_t>(k)];
      const std::uint32_t w = faces[f][static_cast<std::size_t>((k + 1) % 3)];
      if (v >= vertexCount) continue;
      for (int i = 0; i < count[v]; ++i) {
        const std::uint16_t g = listed[v][static_cast<std::size_t>(i)];
        const Face& other = faces[g];
        if (g != f && std::find(other.begin(), other.end(), w) != other.end()) {
          neighbours[f * 3 + static_cast<std::size_t>(k)] = g;
          break;
        }
      }
    }
  return neighbours;
}

ShadowVolume::ShadowVolume(std::size_t partVertices) : Object("<shadow volume>") {
  auto g = std::make_shared<Geometry>();
  g->positions.resize(partVertices * 4);
  for (std::size_t i = 0; i < g->positions.size(); ++i)
    g->positions[i] = {static_cast<float>(i), 0, 0};
  g->normals.assign(g->positions.size(), Vec3{0, 1, 0});
  SubMesh mesh;
  for (std::uint32_t q = 0; q < partVertices; ++q)
    for (std::uint32_t k : {0u, 1u, 2u, 2u, 1u, 3u})
      mesh.indices.push_back(4 * q + k);
  g->meshes.push_back(std::move(mesh));
  auto material = std::make_shared<Material>();
  material->name = "shadow volume";
  material->colour[0] = material->colour[1] = material->colour[2] = 0;
  g->materials.push_back(std::move(material));
  g->ComputeBounds();
  geometry = std::move(g);
}

int ShadowVolume::FaceCapacity() const {
  return geometry != nullptr && !geometry->meshes.empty()
             ? static_cast<int>(geometry->meshes.front().indices.size() / 3)
             : 0;
}

NeighborInfo* FindNeighborInfo(const Geometry& geometry) {
  return static_cast<NeighborInfo*>(FindByClass(geometry.instances, kNeighborInfoClass));
}

NeighborInfo* PrepareNeighbours(Geometry& geometry) {
  const std::vector<Face> faces = GeometryFaces(geometry);
  if (geometry.positions.empty() || faces.empty()) return nullptr;
  NeighborInfo* info = FindNeighborInfo(geometry);
  if (info == nullptr) {
    auto made = std::make_shared<NeighborInfo>();
    info = made.get();
    geometry.instances.push_back(std::move(made));
  }
  info->neighbours = FindNeighbours(faces, geometry.positions.size());
  return info;
}

int ExtrudeSilhouette(const Geometry& part, const std::vector<std::uint16_t>& neighbours,
                      const Vec3& light, const Vec3& groundNormal, const Vec3& groundPoint,
                      ShadowVolume& volume) {
  const std::vector<Face> faces = GeometryFaces(part);
  const std::size_t n = std::min({faces.size(), kLitFaceLimit, neighbours.size() / 3});
  const std::size_t vertexCount = part.positions.size();
  std::vector<bool> lit(n, false);
  for (std::size_t i = 0; i < n; ++i) {
    const Face& f = faces[i];
    if (f[0] >= vertexCount || f[1] >= vertexCount || f[2] >= vertexCount) continue;
    Vec3 ab, ac;
    Vec3Sub(ab, part.positions[f[1]], part.positions[f[0]]);
    Vec3Sub(ac, part.positions[f[2]], part.positions[f[0]]);
    lit[i] = Dot(VectorialProduct(ab, ac), light) >= 0;
  }
  const float k = Dot(groundNormal, light);
  const float s = k == 0 ? 1e8f : 1 / k;
  // How far down the light a point goes to meet the ground, bounded.
  const auto pushed = [&](const Vec3& p) {
    Vec3 toGround;
    Vec3Sub(toGround, groundPoint, p);
    const float t = std::max(Dot(groundNormal, toGround) * s, kExtrusionFloor);
    Vec3 moved;
    Vec3Scale(moved, light, t);
    Vec3Add(moved, moved, p);
    return moved;
  };
  Geometry& g = *volume.geometry;
  const int capacity = volume.FaceCapacity();
  int e = 0;
  for (std::size_t i = 0; i < n && e < capacity; ++i) {
    if (!lit[i]) continue;
    for (int j = 0; j < 3 && e < capacity; ++j) {
      const std::uint16_t across = neighbours[i * 3 + static_cast<std::size_t>(j)];
      // A neighbour past the tested faces counts as turned away: its flag
      // is never read.
      if (across != kNoNeighbour && across < n && lit[across]) continue;
      const Vec3& a = part.positions[faces[i][static_cast<std::size_t>((j + 1) % 3)]];
      const Vec3& b = part.positions[faces[i][static_cast<std::size_t>(j)]];
      const std::size_t q = static_cast<std::size_t>(e / 2) * 4;
      g.positions[q] = a;
      g.positions[q + 1] = b;
      g.positions[q + 2] = pushed(a);
      g.positions[q + 3] = pushed(b);
      e += 2;
    }
  }
  g.ComputeBounds();
  ++g.revision;
  volume.SetDrawnFaces(e);
  return e;
}

}  // namespace qv::r3d
