/*
 * Turns 2D shapes into triangle meshes and copies them into scene objects. FigureMesh spins a
 * profile into a body with Lathe, then joins parts made by Box or Extrude through Append; Extrude
 * itself needs Inset for its bevel and Triangulate for its caps. A mesh's indexes count from its
 * own first vertex, so a merge, in Append or PutMesh, has to shift them by the number of vertices
 * already there. PutMesh leaves the object's bounds alone, so FitBounds has to run after the last
 * PutMesh.
 */
#include "set_meshes.h"

#include <algorithm>
#include <cmath>

namespace qv::sets3d {

namespace {

constexpr float kPi = 3.14159265f;

Vec3 Sub(const Vec3& a, const Vec3& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float Dot(const Vec3& a, const Vec3& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
// A vector without length becomes straight up, so the caller still gets a unit normal.
Vec3 Normalized(const Vec3& v) {
  const float length = std::sqrt(Dot(v, v));
  if (length <= 0) return {0, 1, 0};
  return {v[0] / length, v[1] / length, v[2] / length};
}
// Unlike Normalized, a zero vector stays zero. In Lathe a repeated profile point thus gets a zero
// normal, which fails the test for a smooth corner.
Vec2 Normalized2(Vec2 v) {
  const float length = std::hypot(v[0], v[1]);
  if (length <= 0) return {0, 0};
  return {v[0] / length, v[1] / length};
}

// Twice the signed area of o, a, b: positive when b lies left of the line from o to a, 0 when the
// three are in line. For (0, 0), (1, 0), (0, 1) it is 1.
float Cross2(const Vec2& o, const Vec2& a, const Vec2& b) {
  return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
}

// Needs a, b, c counter-clockwise. The edges count as inside, so a corner that merely touches a
// candidate ear in Triangulate still blocks it.
bool InTriangle(const Vec2& p, const Vec2& a, const Vec2& b, const Vec2& c) {
  return Cross2(a, b, p) >= 0 && Cross2(b, c, p) >= 0 && Cross2(c, a, p) >= 0;
}

// The outline moved inwards by `by` along each corner's bisector.
std::vector<Vec2> Inset(const std::vector<Vec2>& outline, float by) {
  const std::size_t n = outline.size();
  std::vector<Vec2> inset(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Vec2& prev = outline[(i + n - 1) % n];
    const Vec2& at = outline[i];
    const Vec2& next = outline[(i + 1) % n];
    // Inward is to the left of a counter-clockwise edge.
    const Vec2 e0 = Normalized2({at[0] - prev[0], at[1] - prev[1]});
    const Vec2 e1 = Normalized2({next[0] - at[0], next[1] - at[1]});
    const Vec2 n0{-e0[1], e0[0]};
    const Vec2 n1{-e1[1], e1[0]};
    const Vec2 m = Normalized2({n0[0] + n1[0], n0[1] + n1[1]});
    // The divisor is the cosine of half the turn at this corner, which moves both edges by exactly
    // `by`: at a right angle it is 0.707, so 0.14 becomes a step of about 0.198. The floor of 0.35
    // limits the step at a sharp spike to less than three times `by`.
    const float along = by / std::max(m[0] * n0[0] + m[1] * n0[1], 0.35f);
    inset[i] = {at[0] + m[0] * along, at[1] + m[1] * along};
  }
  return inset;
}

}  // namespace

// The three vertex arrays grow together, one entry each, so a single index serves them all.
std::uint32_t Mesh::Add(const Vec3& p, const Vec3& n, const Vec2& uv) {
  positions.push_back(p);
  normals.push_back(n);
  texCoords.push_back(uv);
  return static_cast<std::uint32_t>(positions.size() - 1);
}

void Mesh::AddQuad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec3& outside,
                   const std::array<Vec2, 4>& uv) {
  Vec3 normal = Cross(Sub(b, a), Sub(c, a));
  // When a, b and c fall on one line they give no direction, so the second triangle is asked
  // instead.
  if (Dot(normal, normal) <= 1e-12f) normal = Cross(Sub(c, a), Sub(d, a));
  // Box's top shows the flip: its corners run along x and then z, the cross product points to -y,
  // and against an outside of +y both triangles are reversed.
  const bool flip = Dot(normal, outside) < 0;
  // The four vertices take the outside direction itself as their normal and are not shared with
  // other quads, which keeps the face flat and its edges crisp.
  const Vec3 n = Normalized(outside);
  const std::uint32_t ia = Add(a, n, uv[0]);
  const std::uint32_t ib = Add(b, n, uv[1]);
  const std::uint32_t ic = Add(c, n, uv[2]);
  const std::uint32_t id = Add(d, n, uv[3]);
  if (!flip)
    indexes.insert(indexes.end(), {ia, ib, ic, ia, ic, id});
  else
    indexes.insert(indexes.end(), {ia, ic, ib, ia, id, ic});
}

void Mesh::Append(const Mesh& other) {
  // Taken before the vertices go in, while the size is still the offset. With 100 vertices here,
  // index 3 of the other mesh becomes 103. The other mesh must not be this one, since a vector
  // cannot insert its own range.
  const auto base = static_cast<std::uint32_t>(positions.size());
  positions.insert(positions.end(), other.positions.begin(), other.positions.end());
  normals.insert(normals.end(), other.normals.begin(), other.normals.end());
  texCoords.insert(texCoords.end(), other.texCoords.begin(), other.texCoords.end());
  for (std::uint32_t index : other.indexes)
    indexes.push_back(base + index);
}

void Mesh::Translate(const Vec3& by) {
  for (Vec3& p : positions)
    p = {p[0] + by[0], p[1] + by[1], p[2] + by[2]};
}

// A quarter turn takes (1, 0, 0) to (0, 0, 1). The normals turn with the positions, or the
// lighting would stay behind; Translate can leave them as they are. A turn does not mirror, so the
// winding holds.
void Mesh::TurnY(float radians) {
  const float c = std::cos(radians), s = std::sin(radians);
  auto turn = [c, s](Vec3& v) { v = {v[0] * c - v[2] * s, v[1], v[0] * s + v[2] * c}; };
  for (Vec3& p : positions)
    turn(p);
  for (Vec3& n : normals)
    turn(n);
}

// Adds steps + 1 points, so steps must be at least 1. The pawn's head, from -62 to 90 in 14 steps,
// gets 15 points about 10.9 degrees apart, close enough for Lathe to smooth. Radii are held at 0
// or more, and an arc ending at 90 gets exactly 0 as its last radius, because a rounded cosine
// could leave a sliver that Lathe would take for a real ring.
void AppendArc(std::vector<Vec2>& profile, Vec2 centre, float radius, float from, float to,
               int steps) {
  for (int i = 0; i <= steps; ++i) {
    const float a =
        (from + (to - from) * static_cast<float>(i) / static_cast<float>(steps)) * kPi / 180.0f;
    profile.push_back(
        {std::max(0.0f, centre[0] + radius * std::cos(a)), centre[1] + radius * std::sin(a)});
  }
  // The top of a full dome closes on the axis.
  if (std::fabs(to - 90.0f) < 1e-3f) profile.back()[0] = 0;
}

// The profile has to run with the solid on its left, since normals and winding both follow from
// its direction. Fewer than two points or three segments give an empty mesh.
Mesh Lathe(const std::vector<Vec2>& profile, int segments) {
  Mesh mesh;
  const std::size_t n = profile.size();
  if (n < 2 || segments < 3) return mesh;
  const float top = profile.back()[1] - profile.front()[1];
  // Each profile segment's outward normal in the (radius, height) plane.
  std::vector<Vec2> segmentNormal(n - 1);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const Vec2 d{profile[i + 1][0] - profile[i][0], profile[i + 1][1] - profile[i][1]};
    // The direction turned a quarter right: a wall going up, (0, 1), faces (1, 0), away from the
    // axis; the foot's underside, going outwards, faces (0, -1). A stretch going down, as inside
    // the rook's rim, faces the axis.
    segmentNormal[i] = Normalized2({d[1], -d[0]});
  }
  // About 0.766, compared with the dot product of two unit normals: a larger product means a
  // smaller angle.
  const float smooth = std::cos(40.0f * kPi / 180.0f);
  // A ring of vertices round the axis at profile point k with normal nr.
  auto ring = [&](std::size_t k, Vec2 nr) {
    const auto first = static_cast<std::uint32_t>(mesh.positions.size());
    const Vec2 p = profile[k];
    // One vertex more than there are segments: the last stands where the first does but carries u
    // = 1 instead of 0, so the texture does not run backwards across the seam. v is 1 at the
    // height of the profile's first point and 0 at that of its last.
    for (int s = 0; s <= segments; ++s) {
      const float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
      const float c = std::cos(a), sn = std::sin(a);
      mesh.Add({p[0] * c, p[1], p[0] * sn}, {nr[0] * c, nr[1], nr[0] * sn},
               {static_cast<float>(s) / static_cast<float>(segments),
                1 - (p[1] - profile.front()[1]) / top});
    }
    return first;
  };
  // Where each segment starts and ends: a smooth corner shares one ring
  // between its two segments, a sharp one gives each its own.
  std::vector<std::uint32_t> startRing(n - 1), endRing(n - 1);
  startRing[0] = ring(0, segmentNormal[0]);
  // Inner points only; the two ends touch a single segment each, so their rings simply take its
  // normal.
  for (std::size_t k = 1; k + 1 < n; ++k) {
    const Vec2 a = segmentNormal[k - 1], b = segmentNormal[k];
    if (a[0] * b[0] + a[1] * b[1] >= smooth) {
      endRing[k - 1] = startRing[k] = ring(k, Normalized2({a[0] + b[0], a[1] + b[1]}));
    } else {
      endRing[k - 1] = ring(k, a);
      startRing[k] = ring(k, b);
    }
  }
  endRing[n - 2] = ring(n - 1, segmentNormal[n - 2]);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const Vec2 p0 = profile[i], p1 = profile[i + 1];
    // A repeated point spans no surface, so the rings made for it get no triangles.
    if (std::fabs(p0[0] - p1[0]) < 1e-6f && std::fabs(p0[1] - p1[1]) < 1e-6f) continue;
    for (int s = 0; s < segments; ++s) {
      const std::uint32_t a = startRing[i] + static_cast<std::uint32_t>(s);  // p0 at this angle
      const std::uint32_t b = a + 1;                                         // p0 at the next
      const std::uint32_t d = endRing[i] + static_cast<std::uint32_t>(s);    // p1 at this angle
      const std::uint32_t c = d + 1;                                         // p1 at the next
      // Seen from outside, turning the angle runs from right to left; no
      // triangles with two corners on the axis.
      if (p0[0] > 0) mesh.indexes.insert(mesh.indexes.end(), {a, c, b});
      if (p1[0] > 0) mesh.indexes.insert(mesh.indexes.end(), {a, d, c});
    }
  }
  return mesh;
}

// Cuts off one ear per pass until three corners are left. A full run over n corners gives n - 2
// triangles, so the knight's 19 points give 17, wound like the outline. Fewer than three points
// give none. If no corner qualifies, the loop ends and the ears cut so far are returned.
std::vector<std::uint32_t> Triangulate(const std::vector<Vec2>& outline) {
  std::vector<std::uint32_t> out;
  std::vector<std::uint32_t> left(outline.size());
  for (std::size_t i = 0; i < left.size(); ++i)
    left[i] = static_cast<std::uint32_t>(i);
  std::size_t guard = 0;
  while (left.size() > 3 && guard < outline.size() * outline.size()) {
    ++guard;
    bool clipped = false;
    for (std::size_t i = 0; i < left.size(); ++i) {
      const std::uint32_t ia = left[(i + left.size() - 1) % left.size()];
      const std::uint32_t ib = left[i];
      const std::uint32_t ic = left[(i + 1) % left.size()];
      const Vec2 &a = outline[ia], &b = outline[ib], &c = outline[ic];
      if (Cross2(a, b, c) <= 0) continue;  // a reflex corner is no ear
      bool empty = true;
      for (std::uint32_t other : left)
        if (other != ia && other != ib && other != ic && InTriangle(outline[other], a, b, c)) {
          empty = false;
          break;
        }
      if (!empty) continue;
      out.insert(out.end(), {ia, ib, ic});
      // Dropping the ear's tip leaves a smaller outline. The scan starts over, because the angles
      // at both neighbours have changed.
      left.erase(left.begin() + static_cast<std::ptrdiff_t>(i));
      clipped = true;
      break;
    }
    if (!clipped) break;
  }
  if (left.size() == 3) out.insert(out.end(), {left[0], left[1], left[2]});
  return out;
}

// The outline needs at least one point, as the bounding box starts from it, and has to be
// counter-clockwise for the inset to go inwards and the walls to face outwards.
Mesh Extrude(const std::vector<Vec2>& outline, float depth, float bevel) {
  Mesh mesh;
  const std::size_t n = outline.size();
  const std::vector<Vec2> inner = Inset(outline, bevel);
  // For the knight, 1.25 deep with a bevel of 0.14, the caps lie at z = 0.625 and -0.625 and the
  // walls end at 0.485 and -0.485. The bevel goes in as far as it goes back, so it stands at 45
  // degrees.
  const float front = depth / 2, wall = depth / 2 - bevel;
  float minX = outline[0][0], maxX = minX, minY = outline[0][1], maxY = minY;
  for (const Vec2& p : outline) {
    minX = std::min(minX, p[0]);
    maxX = std::max(maxX, p[0]);
    minY = std::min(minY, p[1]);
    maxY = std::max(maxY, p[1]);
  }
  // Stretches the outline's bounding box over the whole picture, the highest point at v = 0. Both
  // caps share it, so the back one shows the picture mirrored.
  auto uv = [&](const Vec2& p) {
    return Vec2{(p[0] - minX) / (maxX - minX), 1 - (p[1] - minY) / (maxY - minY)};
  };
  // The two caps on the inset outline.
  const std::vector<std::uint32_t> triangles = Triangulate(inner);
  // The back cap reverses each triangle, since the outline runs clockwise when seen from behind.
  for (const float side : {1.0f, -1.0f}) {
    const auto base = static_cast<std::uint32_t>(mesh.positions.size());
    for (const Vec2& p : inner)
      mesh.Add({p[0], p[1], side * front}, {0, 0, side}, uv(p));
    for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
      if (side > 0)
        mesh.indexes.insert(mesh.indexes.end(), {base + triangles[t], base + triangles[t + 1],
                                                 base + triangles[t + 2]});
      else
        mesh.indexes.insert(mesh.indexes.end(), {base + triangles[t], base + triangles[t + 2],
                                                 base + triangles[t + 1]});
    }
  }
  // The walls, and the bevels between walls and caps.
  float run = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t j = (i + 1) % n;
    const Vec2 &a = outline[i], &b = outline[j];
    const Vec2 edge{b[0] - a[0], b[1] - a[1]};
    const float length = std::hypot(edge[0], edge[1]);
    // Outside is to the right of a counter-clockwise edge, the opposite of the side Inset uses.
    const Vec2 out = Normalized2({edge[1], -edge[0]});
    // u counts length along the outline instead of 0 to 1 per edge, so long and short walls show
    // the picture at one scale.
    const std::array<Vec2, 4> wallUv{{{run, 0}, {run + length, 0}, {run + length, 1}, {run, 1}}};
    mesh.AddQuad({a[0], a[1], -wall}, {b[0], b[1], -wall}, {b[0], b[1], wall}, {a[0], a[1], wall},
                 {out[0], out[1], 0}, wallUv);
    for (const float side : {1.0f, -1.0f}) {
      // Without a bevel the inset and the outline coincide, and these quads would have no area.
      if (bevel <= 0) break;
      const Vec2 &ia = inner[i], &ib = inner[j];
      // One corner order serves both sides, because AddQuad turns the quad towards the direction
      // given, halfway between wall and cap.
      mesh.AddQuad({a[0], a[1], side * wall}, {b[0], b[1], side * wall},
                   {ib[0], ib[1], side * front}, {ia[0], ia[1], side * front},
                   Normalized({out[0], out[1], side}), wallUv);
    }
    run += length;
  }
  return mesh;
}

// Each face states its outward direction and AddQuad sorts out the winding, so its corners may be
// listed either way round. min has to stay below max on each axis, or those directions would point
// into the box. Faces share no corners, which makes 24 vertices.
Mesh Box(const Vec3& min, const Vec3& max) {
  Mesh mesh;
  const float x0 = min[0], y0 = min[1], z0 = min[2], x1 = max[0], y1 = max[1], z1 = max[2];
  mesh.AddQuad({x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}, {0, 1, 0});
  mesh.AddQuad({x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}, {0, -1, 0});
  mesh.AddQuad({x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}, {0, 0, -1});
  mesh.AddQuad({x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, {0, 0, 1});
  mesh.AddQuad({x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}, {-1, 0, 0});
  mesh.AddQuad({x1, y0, z0}, {x1, y0, z1}, {x1, y1, z1}, {x1, y1, z0}, {1, 0, 0});
  return mesh;
}

namespace {

constexpr int kRound = 32;

// The foot every figure stands on: a disc of radius r with a moulding.
std::vector<Vec2> Foot(float r) {
  // Ends at 0.78 r and height 0.56 without closing; the caller has to carry the profile on to the
  // axis.
  return {{0, 0},
          {r, 0},
          {r, 0.22f},
          {r * 0.97f, 0.3f},
          {r * 0.88f, 0.36f},
          {r * 0.86f, 0.48f},
          {r * 0.78f, 0.56f}};
}

// Kind 2 has no case here, as FigureMesh builds the knight before asking for a profile. Each
// profile starts at the foot's centre and ends on the axis, which closes the body.
std::vector<Vec2> Profile(int kind) {
  std::vector<Vec2> p;
  switch (kind) {
    case 0:  // pawn
      p = Foot(1.15f);
      p.insert(p.end(), {{0.55f, 0.8f},
                         {0.42f, 1.4f},
                         {0.36f, 2.0f},
                         {0.78f, 2.1f},
                         {0.8f, 2.22f},
                         {0.42f, 2.34f}});
      AppendArc(p, {0, 2.92f}, 0.64f, -62, 90, 14);
      break;
    // Past the rim at 3.55 the profile turns inwards and drops to a floor at 3.35, a cup 0.2 deep.
    case 1:  // rook; the battlements are boxes
      p = Foot(1.3f);
      p.insert(p.end(), {{0.9f, 0.8f},
                         {0.78f, 2.5f},
                         {1.0f, 2.75f},
                         {1.08f, 3.0f},
                         {1.08f, 3.55f},
                         {0.74f, 3.55f},
                         {0.74f, 3.35f},
                         {0, 3.35f}});
      break;
    case 3:  // bishop
      p = Foot(1.25f);
      p.insert(p.end(), {{0.72f, 0.8f},
                         {0.46f, 2.3f},
                         {0.86f, 2.45f},
                         {0.86f, 2.6f},
                         {0.42f, 2.72f},
                         {0.56f, 2.9f},
                         {0.68f, 3.2f},
                         {0.7f, 3.5f},
                         {0.62f, 3.85f},
                         {0.42f, 4.15f},
                         {0.16f, 4.36f},
                         {0.1f, 4.44f}});
      AppendArc(p, {0, 4.62f}, 0.2f, -60, 90, 8);
      break;
    case 4:  // queen
      p = Foot(1.35f);
      p.insert(p.end(), {{0.82f, 0.85f},
                         {0.5f, 2.8f},
                         {0.96f, 3.0f},
                         {0.96f, 3.15f},
                         {0.55f, 3.3f},
                         {0.66f, 3.6f},
                         {0.96f, 4.4f},
                         {1.0f, 4.55f},
                         {0.8f, 4.62f},
                         {0.55f, 4.76f},
                         {0.3f, 4.9f}});
      AppendArc(p, {0, 5.14f}, 0.27f, -60, 90, 10);
      break;
    default:  // king; the cross is boxes
      p = Foot(1.4f);
      p.insert(p.end(), {{0.86f, 0.9f},
                         {0.56f, 3.0f},
                         {1.0f, 3.2f},
                         {1.0f, 3.35f},
                         {0.6f, 3.5f},
                         {0.7f, 3.8f},
                         {0.96f, 4.6f},
                         {0.96f, 4.8f},
                         {0.6f, 4.95f},
                         {0.35f, 5.1f},
                         {0, 5.15f}});
      break;
  }
  return p;
}

// The knight's head and neck seen from the side, looking towards -x, in a
// unit box; counter-clockwise.
const std::vector<Vec2> kKnightOutline = {
    {-0.30f, 0.00f}, {0.36f, 0.00f},  {0.40f, 0.25f},  {0.38f, 0.50f},  {0.31f, 0.70f},
    {0.21f, 0.85f},  {0.09f, 0.95f},  {0.03f, 1.00f},  {-0.04f, 0.91f}, {-0.18f, 0.87f},
    {-0.32f, 0.76f}, {-0.45f, 0.59f}, {-0.50f, 0.49f}, {-0.47f, 0.41f}, {-0.35f, 0.38f},
    {-0.22f, 0.44f}, {-0.12f, 0.41f}, {-0.17f, 0.27f}, {-0.27f, 0.12f}};

}  // namespace

Mesh FigureMesh(int kind) {
  if (kind == 2) {
    std::vector<Vec2> foot = Foot(1.3f);
    foot.push_back({0, foot.back()[1]});  // closed on top, under the head
    Mesh mesh = Lathe(foot, kRound);
    // The head starts at 0.5, a little below the foot's top at 0.56, so the two overlap and no gap
    // shows.
    std::vector<Vec2> outline;
    for (const Vec2& p : kKnightOutline)
      outline.push_back({p[0] * 2.7f, 0.5f + p[1] * 4.3f});
    Mesh head = Extrude(outline, 1.25f, 0.14f);
    // Looking along +z: the outline's -x turns to +z.
    head.TurnY(-kPi / 2);
    mesh.Append(head);
    return mesh;
  }
  Mesh mesh = Lathe(Profile(kind), kRound);
  if (kind == 1) {
    // Each turn needs a fresh box, because TurnY adds to turns already made; the four end up at
    // 45, 135, 225 and 315 degrees. Their base at 3.5 sinks 0.05 into the rim.
    for (int i = 0; i < 4; ++i) {
      Mesh merlon = Box({0.74f, 3.5f, -0.34f}, {1.08f, 4.05f, 0.34f});
      merlon.TurnY(static_cast<float>(i) * kPi / 2 + kPi / 4);
      mesh.Append(merlon);
    }
  } else if (kind == 5) {
    // The upright starts at 5.05, inside the body whose tip is at 5.15, and brings the king to a
    // height of 6.2.
    mesh.Append(Box({-0.15f, 5.05f, -0.15f}, {0.15f, 6.2f, 0.15f}));
    mesh.Append(Box({-0.45f, 5.55f, -0.15f}, {0.45f, 5.85f, 0.15f}));
  }
  return mesh;
}

// Meshes put with the same material join one group; a new material opens another.
void PutMesh(const Mesh& mesh, std::uint32_t material, SceneObject& object) {
  SceneGeometry& g = object.geometry;
  const auto base = static_cast<std::uint32_t>(g.positions.size());
  g.positions.insert(g.positions.end(), mesh.positions.begin(), mesh.positions.end());
  g.normals.insert(g.normals.end(), mesh.normals.begin(), mesh.normals.end());
  g.texCoords.insert(g.texCoords.end(), mesh.texCoords.begin(), mesh.texCoords.end());
  SceneTriangles* group = nullptr;
  for (SceneTriangles& existing : g.groups)
    if (existing.material == material) group = &existing;
  if (group == nullptr) {
    g.groups.push_back(SceneTriangles{material, {}});
    // Fetched after push_back, which may move the groups in memory.
    group = &g.groups.back();
  }
  for (std::uint32_t index : mesh.indexes)
    group->indexes.push_back(base + index);
}

// Starts from the first position instead of 0, or an object away from the origin would get bounds
// reaching back to it. Without positions the bounds stay as they were.
void FitBounds(SceneObject& object) {
  const auto& positions = object.geometry.positions;
  if (positions.empty()) return;
  object.boundsMin = object.boundsMax = positions[0];
  for (const Vec3& p : positions)
    for (int i = 0; i < 3; ++i) {
      object.boundsMin[i] = std::min(object.boundsMin[i], p[i]);
      object.boundsMax[i] = std::max(object.boundsMax[i], p[i]);
    }
}

}  // namespace qv::sets3d
