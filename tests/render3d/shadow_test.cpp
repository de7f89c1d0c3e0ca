// Piece shadows without a window: the neighbour tables and silhouettes of
// the shadow volumes against a brute-force search, the extrusion to the
// ground and its clamp, the fast inverse square root, which piece casts on
// a receiver, and when a figure's shadow picture and volumes are made again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

#include "render3d/effects/dyn_shadow.h"
#include "render3d/effects/shadow_volume.h"
#include "render3d/render_device.h"

namespace qv::r3d {
namespace {

// The rule, written the slow way: the first other face, in face order,
// among the first 31 faces that hold the edge's start vertex, that also
// holds its end vertex.
std::vector<std::uint16_t> BruteNeighbours(const std::vector<Face>& faces) {
  std::vector<std::uint16_t> out(faces.size() * 3, kNoNeighbour);
  for (std::size_t f = 0; f < faces.size(); ++f)
    for (std::size_t k = 0; k < 3; ++k) {
      const std::uint32_t v = faces[f][k], w = faces[f][(k + 1) % 3];
      int seen = 0;
      for (std::size_t g = 0; g < faces.size() && seen < kFacesPerVertex; ++g) {
        if (std::find(faces[g].begin(), faces[g].end(), v) == faces[g].end()) continue;
        ++seen;
        if (g != f && std::find(faces[g].begin(), faces[g].end(), w) != faces[g].end()) {
          out[f * 3 + k] = static_cast<std::uint16_t>(g);
          break;
        }
      }
    }
  return out;
}

// Every directed edge (end, start) of a face facing the light whose face
// across faces away or is missing, in face order, found without tables.
std::vector<std::pair<Vec3, Vec3>> BruteSilhouette(const Geometry& g, const Vec3& light) {
  const std::vector<Face> faces = GeometryFaces(g);
  const auto lit = [&](std::size_t i) {
    Vec3 ab, ac;
    Vec3Sub(ab, g.positions[faces[i][1]], g.positions[faces[i][0]]);
    Vec3Sub(ac, g.positions[faces[i][2]], g.positions[faces[i][0]]);
    return Dot(VectorialProduct(ab, ac), light) >= 0;
  };
  std::vector<std::pair<Vec3, Vec3>> edges;
  for (std::size_t i = 0; i < faces.size(); ++i) {
    if (!lit(i)) continue;
    for (std::size_t j = 0; j < 3; ++j) {
      const std::uint32_t v = faces[i][j], w = faces[i][(j + 1) % 3];
      bool covered = false;
      for (std::size_t o = 0; o < faces.size() && !covered; ++o)
        covered = o != i && lit(o) &&
                  std::find(faces[o].begin(), faces[o].end(), v) != faces[o].end() &&
                  std::find(faces[o].begin(), faces[o].end(), w) != faces[o].end();
      if (!covered) edges.emplace_back(g.positions[w], g.positions[v]);
    }
  }
  return edges;
}

std::vector<std::pair<Vec3, Vec3>> VolumeEdges(const ShadowVolume& volume) {
  std::vector<std::pair<Vec3, Vec3>> edges;
  for (int q = 0; q < volume.DrawnFaces() / 2; ++q)
    edges.emplace_back(volume.geometry->positions[static_cast<std::size_t>(4 * q)],
                       volume.geometry->positions[static_cast<std::size_t>(4 * q + 1)]);
  return edges;
}

// A box of eight shared corners, 0..1 x 0..2 x 0..1, its faces wound
// outwards; without `top`, the face at y = 2 is left out (its four edges
// open).
std::shared_ptr<Geometry> BoxMesh(bool top) {
  auto box = std::make_shared<Geometry>();
  for (int i = 0; i < 8; ++i)
    box->positions.push_back(
        {static_cast<float>(i & 1), (i & 2) != 0 ? 2.0f : 0.0f, static_cast<float>((i >> 2) & 1)});
  // Corner i: x from bit 0, y from bit 1, z from bit 2.
  SubMesh mesh;
  mesh.indices = {0, 1, 5, 0, 5, 4,   // bottom (y = 0), facing down
                  2, 6, 7, 2, 7, 3,   // top
                  0, 2, 3, 0, 3, 1,   // z = 0
                  4, 5, 7, 4, 7, 6,   // z = 1
                  0, 4, 6, 0, 6, 2,   // x = 0
                  1, 3, 7, 1, 7, 5};  // x = 1
  box->meshes.push_back(std::move(mesh));
  box->ComputeBounds();
  if (!top) {
    // Drop the two triangles lying at y = 2.
    auto& idx = box->meshes.front().indices;
    std::vector<std::uint32_t> kept;
    for (std::size_t i = 0; i + 2 < idx.size(); i += 3) {
      const bool up = box->positions[idx[i]].y == 2 && box->positions[idx[i + 1]].y == 2 &&
                      box->positions[idx[i + 2]].y == 2;
      if (!up) kept.insert(kept.end(), {idx[i], idx[i + 1], idx[i + 2]});
    }
    idx = kept;
  }
  return box;
}

// A square grid of n x n cells on y = 0, two triangles a cell; in every
// other cell the triangles are wound the other way (facing down).
std::shared_ptr<Geometry> Checkerboard(int n) {
  auto g = std::make_shared<Geometry>();
  for (int z = 0; z <= n; ++z)
    for (int x = 0; x <= n; ++x)
      g->positions.push_back({static_cast<float>(x), 0, static_cast<float>(z)});
  SubMesh mesh;
  const auto at = [n](int x, int z) { return static_cast<std::uint32_t>(z * (n + 1) + x); };
  for (int z = 0; z < n; ++z)
    for (int x = 0; x < n; ++x) {
      std::uint32_t a = at(x, z), b = at(x + 1, z), c = at(x + 1, z + 1), d = at(x, z + 1);
      if ((x + z) % 2 == 0)
        mesh.indices.insert(mesh.indices.end(), {a, d, c, a, c, b});  // facing up
      else
        mesh.indices.insert(mesh.indices.end(), {a, c, d, a, b, c});
    }
  g->meshes.push_back(std::move(mesh));
  g->ComputeBounds();
  return g;
}

TEST(ShadowNeighbours, MatchTheSlowSearchOnClosedOpenAndCrowdedMeshes) {
  // A fan of 40 triangles round vertex 0: its first 31 faces are all the
  // search sees there.
  auto fan = std::make_shared<Geometry>();
  fan->positions.push_back({0, 0, 0});
  SubMesh fanMesh;
  for (int i = 0; i < 40; ++i) {
    const float a = static_cast<float>(i) * 0.157f;
    fan->positions.push_back({std::cos(a), 0, std::sin(a)});
    fanMesh.indices.insert(fanMesh.indices.end(),
                           {0u, static_cast<std::uint32_t>(i + 1),
                            static_cast<std::uint32_t>(i % 40 + 1 == 40 ? 1 : i + 2)});
  }
  fan->meshes.push_back(std::move(fanMesh));
  const struct {
    const char* name;
    std::shared_ptr<Geometry> mesh;
  } cases[] = {{"closed box", BoxMesh(true)},
               {"open box", BoxMesh(false)},
               {"checkerboard", Checkerboard(3)},
               {"fan of 40", fan}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Face> faces = GeometryFaces(*c.mesh);
    const auto table = FindNeighbours(faces, c.mesh->positions.size());
    EXPECT_EQ(table, BruteNeighbours(faces));
  }
  // The closed box has a neighbour across every edge, the open one none
  // across the rim.
  const auto closed = FindNeighbours(GeometryFaces(*BoxMesh(true)), 8);
  EXPECT_EQ(std::count(closed.begin(), closed.end(), kNoNeighbour), 0);
  const auto open = FindNeighbours(GeometryFaces(*BoxMesh(false)), 8);
  EXPECT_EQ(std::count(open.begin(), open.end(), kNoNeighbour), 4);
  // In the fan, face 39's neighbour across the shared spoke is past vertex
  // 0's first 31 faces: face 0 and faces from 32 on find none there.
  const auto crowded = FindNeighbours(GeometryFaces(*fan), fan->positions.size());
  EXPECT_EQ(crowded[0 * 3 + 0], kNoNeighbour);
  EXPECT_EQ(crowded[5 * 3 + 0], 4);
  EXPECT_EQ(crowded[33 * 3 + 0], kNoNeighbour);
}

TEST(ShadowNeighbours, CornersPastTheVerticesFindNothingAndReadNothing) {
  const std::vector<Face> faces = {{0, 1, 2}, {2, 1, 9}};
  const auto table = FindNeighbours(faces, 3);
  EXPECT_EQ(table[0 * 3 + 1], 1);             // across 1 -> 2
  EXPECT_EQ(table[1 * 3 + 2], kNoNeighbour);  // corner 9 is past the vertices
}

TEST(ShadowSilhouette, IsTheRingBetweenLitAndUnlitFacesInFaceOrder) {
  const struct {
    const char* name;
    std::shared_ptr<Geometry> mesh;
    Vec3 light;
    std::size_t edges;
  } cases[] = {
      // Three faces of the box towards the light: a ring of six edges.
      {"closed box", BoxMesh(true), {0.3f, 1, 0.6f}, 6},
      // Without its top, the lit sides end at the open rim.
      {"open box", BoxMesh(false), {0.3f, 1, 0.6f}, 6},
      // A lone triangle's open edges all count.
      {"lone triangle",
       [] {
         auto g = std::make_shared<Geometry>();
         g->positions = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
         g->meshes.push_back(SubMesh{0, {0, 1, 2}});
         return g;
       }(),
       {0, 1, 0},
       3},
      // Four lit cells, every edge of each a silhouette: more edges than the
      // 16 vertices can hold keep the first 16 in face order.
      {"checkerboard", Checkerboard(3), {0, 1, 0}, 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Vec3 light = c.light;
    Normalize(light);
    const auto neighbours = FindNeighbours(GeometryFaces(*c.mesh), c.mesh->positions.size());
    ShadowVolume volume(c.mesh->positions.size());
    const int faces = ExtrudeSilhouette(*c.mesh, neighbours, light, {0, 1, 0}, {0, -1, 0}, volume);
    auto expected = BruteSilhouette(*c.mesh, light);
    ASSERT_EQ(expected.size(), c.name == std::string("checkerboard") ? 20 : c.edges);
    expected.resize(std::min(expected.size(), c.mesh->positions.size()));
    EXPECT_EQ(VolumeEdges(volume), expected);
    EXPECT_EQ(static_cast<std::size_t>(faces), 2 * expected.size());
    EXPECT_EQ(volume.DrawnFaces(), faces);
  }
  // The checkerboard has 20 silhouette edges and 16 vertices.
  EXPECT_EQ(BruteSilhouette(*Checkerboard(3), {0, 1, 0}).size(), 20u);
}

TEST(ShadowSilhouette, PushesPointsDownTheLightToTheGroundOrAtMost35) {
  const auto box = BoxMesh(true);  // y from 0 to 2
  const auto neighbours = FindNeighbours(GeometryFaces(*box), 8);
  const struct {
    const char* name;
    Vec3 light;
    float groundY;
  } cases[] = {{"steep light", {0.6f, 0.8f, 0}, -1},
               {"light along the ground", {1, 0, 0}, 0},
               {"grazing light", {0.999f, 0.0447f, 0}, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Vec3 light = c.light;
    Normalize(light);
    ShadowVolume volume(8);
    const int faces =
        ExtrudeSilhouette(*box, neighbours, light, {0, 1, 0}, {0, c.groundY, 0}, volume);
    ASSERT_GT(faces, 0);
    const auto& p = volume.geometry->positions;
    for (int q = 0; q < faces / 2; ++q)
      for (int k = 0; k < 2; ++k) {
        const Vec3& from = p[static_cast<std::size_t>(4 * q + k)];
        const Vec3& to = p[static_cast<std::size_t>(4 * q + 2 + k)];
        // Down the light to the ground, but never more than 35 units.
        const float s = light.y != 0 ? 1 / light.y : 1e8f;
        const float t = std::max((c.groundY - from.y) * s, kExtrusionFloor);
        EXPECT_NEAR(to.x, from.x + t * light.x, 1e-3f);
        EXPECT_NEAR(to.y, from.y + t * light.y, 1e-3f);
        EXPECT_NEAR(to.z, from.z + t * light.z, 1e-3f);
      }
  }
}

TEST(ShadowSilhouette, LooksAtNoMoreThanTheFirst16384Faces) {
  // A strip of 16390 lit triangles: an edge to a face past the limit counts
  // as a silhouette edge, and no face past it casts.
  auto strip = std::make_shared<Geometry>();
  const int triangles = static_cast<int>(kLitFaceLimit) + 6;
  for (int i = 0; i < triangles / 2 + 2; ++i) {
    strip->positions.push_back({static_cast<float>(i), 0, 0});
    strip->positions.push_back({static_cast<float>(i), 0, 1});
  }
  SubMesh mesh;
  for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(triangles / 2); ++i) {
    const std::uint32_t a = 2 * i, b = 2 * i + 1, c = 2 * i + 2, d = 2 * i + 3;
    mesh.indices.insert(mesh.indices.end(), {a, b, c, c, b, d});
  }
  strip->meshes.push_back(std::move(mesh));
  const auto neighbours = FindNeighbours(GeometryFaces(*strip), strip->positions.size());
  ShadowVolume volume(strip->positions.size());
  const int faces = ExtrudeSilhouette(*strip, neighbours, {0, 1, 0}, {0, 1, 0}, {0, -1, 0}, volume);
  const auto edges = VolumeEdges(volume);
  ASSERT_EQ(static_cast<int>(edges.size()) * 2, faces);
  const float last = static_cast<float>(kLitFaceLimit / 2);  // x of the limit's edge
  bool limitEdge = false;
  for (const auto& [a, b] : edges) {
    EXPECT_LE(std::max(a.x, b.x), last);
    limitEdge = limitEdge || (a.x == last && b.x == last);
  }
  EXPECT_TRUE(limitEdge);
}

TEST(ShadowVolumes, NeighbourTableIsRebuiltForEachPreparation) {
  auto box = BoxMesh(true);
  NeighborInfo* first = PrepareNeighbours(*box);
  ASSERT_NE(first, nullptr);
  first->neighbours.assign(3, 7);
  NeighborInfo* again = PrepareNeighbours(*box);
  EXPECT_EQ(again, first);
  EXPECT_EQ(again->neighbours, FindNeighbours(GeometryFaces(*box), 8));
  Geometry empty;
  EXPECT_EQ(PrepareNeighbours(empty), nullptr);
}

TEST(FastInverseSqrt, UsesItsOwnConstantAndOneNewtonStep) {
  // Values of this constant: the usual one gives 0.998307 at 1.
  const struct {
    float x, expected;
  } cases[] = {{1.0f, 0.99702990f}, {4.0f, 0.49851495f}, {0.01f, 9.99601f}, {1e6f, 0.00099706f}};
  for (const auto& c : cases) {
    EXPECT_NEAR(FastInverseSqrt(c.x), c.expected, c.expected * 1e-6f) << c.x;
    EXPECT_NEAR(FastInverseSqrt(c.x), 1 / std::sqrt(c.x), 0.004f / std::sqrt(c.x)) << c.x;
  }
}

// A shadow quad on the ground, 2 long along x from x0 and 1 wide.
ShadowCasterCandidate Caster(float x0, float centreX, float centreY = 1) {
  ShadowCasterCandidate c;
  c.centre = {centreX, centreY, 0};
  c.groundCorners = {Vec3{x0 + 2, 0, 0.5f}, Vec3{x0 + 2, 0, -0.5f}, Vec3{x0, 0, -0.5f},
                     Vec3{x0, 0, 0.5f}};
  return c;
}

TEST(ShadowCaster, IsTheNearestPieceTowardsTheLightWhoseShadowCoversTheReceiver) {
  Vec3 light{-1, 1, 0};  // the light stands up and towards -x
  Normalize(light);
  const Vec3 receiver{1, 1, 0};
  const struct {
    const char* name;
    std::vector<ShadowCasterCandidate> candidates;
    int expected;
  } cases[] = {
      {"none", {}, -1},
      {"towards the light", {Caster(0, 0)}, 0},
      {"behind the receiver", {Caster(0, 2)}, -1},
      {"level with the light", {Caster(0, 2, 2)}, -1},  // L . v = 0
      {"shadow elsewhere", {Caster(5, 0)}, -1},
      {"just beside, within the footprint", {Caster(1.5f, 0)}, 0},
      {"the nearer of two", {Caster(0, -1), Caster(0, 0)}, 1},
      {"the first of two as near", {Caster(0, 0, 1.5f), Caster(0, 0, 0.5f)}, 0},
      {"not shown",
       {[] {
         auto c = Caster(0, 0);
         c.eligible = false;
         return c;
       }()},
       -1},
      {"itself", {Caster(0, 1)}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Half a unit of footprint reaches the receiver from x = 1.5.
    EXPECT_EQ(ChooseShadowCaster(receiver, light, 0.25f, c.candidates), c.expected);
  }
}

TEST(ShadowCaster, PlanesMapTheShadowsCornersToThePictureEdges) {
  std::array<Vec3, 4> corners = {Vec3{4, 0, 1}, Vec3{0, 0, 1}, Vec3{0, 0, 0}, Vec3{4, 0, 0}};
  Transform3D part;
  part.t = {1, 0.5f, 0.25f};
  ReceiverPlanes planes;
  ASSERT_TRUE(ComputeReceiverPlanes(corners, {0, 1, 0}, 1, part, planes));
  const auto apply = [&](const std::array<float, 4>& p, const Vec3& world) {
    Vec3 local;
    InverseTransformPoint(local, part, world);
    return p[0] * local.x + p[1] * local.y + p[2] * local.z + p[3];
  };
  // s runs along the shadow from its third corner, one per length; t
  // starts at 1 there and moves by the scale per unit across.
  const struct {
    Vec3 at;
    float s, t;
  } expected[] = {
      {corners[2], 0, 1}, {corners[3], 1, 1}, {corners[1], 0, 2}, {{2, 3, 0.5f}, 0.5f, 1.5f}};
  for (const auto& e : expected) {
    EXPECT_NEAR(apply(planes.s, e.at), e.s, 1e-5f);
    EXPECT_NEAR(apply(planes.t, e.at), e.t, 1e-5f);
  }
  // No length: no planes.
  corners[0] = corners[1];
  EXPECT_FALSE(ComputeReceiverPlanes(corners, {0, 1, 0}, 1, part, planes));
}

// A figure: a holder with a box body and a hidden-able cap.
struct TestFigure {
  std::shared_ptr<Object> root = std::make_shared<Object>("figure");
  Object* body = nullptr;
  Object* cap = nullptr;
  TestFigure() {
    auto b = std::make_shared<Object>("body");
    b->geometry = BoxMesh(true);
    auto c = std::make_shared<Object>("cap");
    c->geometry = Geometry::Box({0, 2, 0}, {1, 2.5f, 1});
    body = b.get();
    cap = c.get();
    root->AddChild(std::move(b));
    root->AddChild(std::move(c));
    root->UpdateMatrix();
  }
};

class StencilCaps : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = CurrentEffectCaps();
    CurrentEffectCaps().stencilBits = 8;
  }
  void TearDown() override { CurrentEffectCaps() = saved_; }
  EffectCaps saved_;
};

TEST_F(StencilCaps, PictureAndVolumesAreMadeAgainOnlyWhenSomethingChanged) {
  TestFigure figure;
  auto shadow = std::make_shared<DynShadow>();
  shadow->Assign(figure.root.get(), nullptr);
  figure.root->controllers.push_back(shadow);
  shadow->Action(0);
  RecordingDevice device;
  Camera camera;
  ShadowFrame frame;
  frame.stencil = true;
  frame.light = {0, 1, 0};
  const auto update = [&](int type) {
    frame.shadowType = type;
    shadow->UpdateShadow(device, camera, frame);
  };
  const auto turn = [&](float x) {
    frame.light = {x, 1, 0};
    Normalize(frame.light);
  };
  struct Step {
    const char* what;
    std::function<void()> change;
    int type;
    int pictures, builds;  // after the step
  };
  const Step steps[] = {
      {"first picture", [] {}, 2, 1, 0},
      {"nothing changed", [] {}, 2, 1, 0},
      {"light turns a hair", [&] { turn(0.001f); }, 2, 1, 0},
      {"light turns", [&] { turn(0.1f); }, 2, 2, 0},
      {"part hidden", [&] { figure.cap->visible = false; }, 2, 3, 0},
      {"mesh deforms", [&] { ++figure.body->geometry->revision; }, 2, 4, 0},
      {"board leaves its pieces", [&] { frame.enabled = false; }, 2, 5, 0},
      {"intro flight ends", [&] { frame.introFlightChanged = true; }, 2, 6, 0},
      {"still", [&] { frame.introFlightChanged = false; }, 2, 6, 0},
      {"volumes", [] {}, 3, 6, 1},
      {"volumes still", [] {}, 3, 6, 1},
      {"volumes, light turns", [&] { turn(0.3f); }, 3, 6, 2},
      {"volumes, rebuilt figure", [&] { shadow->RequestRedraw(); }, 3, 6, 3},
      {"blobs", [] {}, 1, 6, 3},
      {"back to pictures", [] {}, 2, 7, 3},
      {"none", [] {}, 0, 7, 3},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.change();
    update(s.type);
    EXPECT_EQ(shadow->PicturesDrawn(), s.pictures);
    EXPECT_EQ(shadow->VolumeBuilds(), s.builds);
    EXPECT_EQ(shadow->ShadowVisible(), s.type != 0);
  }
  // Each picture went into the figure's own texture, drawn from the shadow
  // camera, and the main camera came back.
  const std::string target = "shadowtarget " + shadow->ShadowTexture()->name;
  EXPECT_EQ(std::count(device.calls.begin(), device.calls.end(), target), 7);
  const std::vector<std::string> first(device.calls.begin(), device.calls.begin() + 5);
  EXPECT_EQ(first,
            (std::vector<std::string>{target, "active", "object figure", "target view", "active"}));
}

TEST_F(StencilCaps, VolumesFollowTheirPartsAndFiguresSharingAMeshKeepTheirOwn) {
  TestFigure a, b;
  // The same meshes: b's body draws a's geometry, turned a quarter.
  b.body->geometry = a.body->geometry;
  b.root->local.SetRotation(0, 1.5707963f, 0);
  b.root->local.t = {5, 0, 0};
  b.root->UpdateMatrix();
  std::vector<std::shared_ptr<DynShadow>> shadows;
  for (TestFigure* f : {&a, &b}) {
    auto s = std::make_shared<DynShadow>();
    s->Assign(f->root.get(), nullptr);
    s->Action(0);
    shadows.push_back(s);
  }
  RecordingDevice device;
  Camera camera;
  ShadowFrame frame;
  frame.shadowType = 3;
  frame.stencil = true;
  frame.light = {0.4f, 1, 0.2f};
  Normalize(frame.light);
  for (auto& s : shadows)
    s->UpdateShadow(device, camera, frame);
  ASSERT_EQ(shadows[0]->Volumes().size(), 2u);
  ASSERT_EQ(shadows[1]->Volumes().size(), 2u);
  const Object* va = shadows[0]->Volumes()[0];
  const Object* vb = shadows[1]->Volumes()[0];
  EXPECT_NE(va, vb);
  EXPECT_EQ(va->World().t, a.body->World().t);
  EXPECT_EQ(vb->World().t, b.body->World().t);
  // Each pushes its far corners to the same ground in the world.
  for (const auto* v : {va, vb}) {
    const auto& p = v->geometry->positions;
    for (int q = 0; q < static_cast<const ShadowVolume*>(v)->DrawnFaces() / 2; ++q) {
      Vec3 w;
      TransformPoint(w, v->World(), p[static_cast<std::size_t>(4 * q + 2)]);
      EXPECT_NEAR(w.y, 0, 1e-4f);
    }
  }
  // A hidden part casts no volume; a device without a stencil gets none.
  a.cap->visible = false;
  shadows[0]->UpdateShadow(device, camera, frame);
  EXPECT_EQ(shadows[0]->Volumes().size(), 1u);
  frame.stencil = false;
  shadows[0]->UpdateShadow(device, camera, frame);
  EXPECT_FALSE(shadows[0]->ShadowVisible());
}

TEST_F(StencilCaps, TheLastFigureLettingGoReleasesTheSharedCamera) {
  TestFigure figure;
  {
    auto one = std::make_shared<DynShadow>();
    auto two = std::make_shared<DynShadow>();
    for (auto* s : {one.get(), two.get()}) {
      s->Assign(figure.root.get(), nullptr);
      s->Action(0);
    }
    const int made = ShadowCamera().Made();
    EXPECT_NE(ShadowCamera().Current(), nullptr);
    EXPECT_EQ(ShadowCamera().Made(), made);
    std::weak_ptr<Texture> texture = one->ShadowTexture();
    EXPECT_NE(one->ShadowTexture()->name, two->ShadowTexture()->name);
    one.reset();
    EXPECT_TRUE(texture.expired());
    EXPECT_NE(ShadowCamera().Current(), nullptr);
  }
  EXPECT_EQ(ShadowCamera().Current(), nullptr);
}

}  // namespace
}  // namespace qv::r3d
