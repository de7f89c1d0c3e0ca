// The meshes of the generated 3D sets: figures turned on a lathe from a 2D
// profile, the knight cut from a side outline with bevelled edges, boxes for
// battlements and crosses, and the board's slabs. Units are those of the sets:
// a square is kSquareSide wide, y points up, the board's top lies at y = 0.
// Every closed shape is built with its triangles counter-clockwise seen from
// outside, so the renderer may cull back faces.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "board/scene_file.h"

namespace qv::sets3d {

inline constexpr float kSquareSide = 3.2f;
inline constexpr float kBoardHalf = kSquareSide * 4;  // the 8 x 8 squares
inline constexpr float kFrameWidth = 2.0f;
inline constexpr float kFrameTop = 0.25f;
inline constexpr float kBoardBottom = -1.2f;

using Vec3 = std::array<float, 3>;
using Vec2 = std::array<float, 2>;

struct Mesh {
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;
  std::vector<Vec2> texCoords;
  std::vector<std::uint32_t> indexes;

  std::uint32_t Add(const Vec3& p, const Vec3& n, const Vec2& uv);
  // Two triangles a, b, c and a, c, d, flipped when needed so that the face
  // turns towards `outside`.
  void AddQuad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec3& outside,
               const std::array<Vec2, 4>& uv = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}});
  void Append(const Mesh& other);
  void Translate(const Vec3& by);
  // Turned about the vertical axis by `radians` (x towards z).
  void TurnY(float radians);
};

// A lathe profile from the bottom centre (radius 0) up to the top centre,
// points as (radius, height). Neighbouring segments that meet at less than
// 40 degrees share a smooth normal; sharper corners stay crisp.
Mesh Lathe(const std::vector<Vec2>& profile, int segments);
// Points of a circular arc around (r, y) for profiles, from `from` to `to`
// degrees (0 points outwards, 90 up), both ends included.
void AppendArc(std::vector<Vec2>& profile, Vec2 centre, float radius, float from, float to,
               int steps);

// A prism from a simple polygon outline in the x-y plane (counter-clockwise
// seen from +z), `depth` deep along z and centred on z = 0, its front and
// back edges bevelled by `bevel`.
Mesh Extrude(const std::vector<Vec2>& outline, float depth, float bevel);
// Ear-clipping triangulation of a simple counter-clockwise polygon: index
// triples into the outline.
std::vector<std::uint32_t> Triangulate(const std::vector<Vec2>& outline);

Mesh Box(const Vec3& min, const Vec3& max);

// The twelve figure meshes by kind (pawn, rook, knight, bishop, queen, king),
// standing on y = 0 around the vertical axis; the knight looks along +z.
Mesh FigureMesh(int kind);

// The mesh as one group of a scene object's geometry, drawn with `material`.
void PutMesh(const Mesh& mesh, std::uint32_t material, SceneObject& object);
// The object's bounds from its positions.
void FitBounds(SceneObject& object);

}  // namespace qv::sets3d
