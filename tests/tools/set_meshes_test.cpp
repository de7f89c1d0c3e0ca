// The generated sets' meshes are closed solids facing outwards, so a renderer
// culling back faces shows every side; their pictures have the shapes the
// board reads from them.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>

#include "set_meshes.h"
#include "set_textures.h"

namespace qv::sets3d {
namespace {

struct Solid {
  bool closed = false;
  double volume = 0;
  std::string problem;
};

// Every edge of a closed, consistently wound mesh is walked once each way;
// positions within 1e-4 count as one point.
Solid Check(const Mesh& mesh) {
  Solid solid;
  std::map<std::tuple<long, long, long>, int> points;
  std::vector<int> id(mesh.positions.size());
  for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
    const auto& p = mesh.positions[i];
    const auto key =
        std::make_tuple(std::lround(p[0] * 1e4), std::lround(p[1] * 1e4), std::lround(p[2] * 1e4));
    id[i] = points.emplace(key, static_cast<int>(points.size())).first->second;
  }
  std::map<std::pair<int, int>, int> edges;
  for (std::size_t t = 0; t + 2 < mesh.indexes.size(); t += 3) {
    const int v[3] = {id[mesh.indexes[t]], id[mesh.indexes[t + 1]], id[mesh.indexes[t + 2]]};
    if (v[0] == v[1] || v[1] == v[2] || v[2] == v[0]) {
      solid.problem = "degenerate triangle";
      return solid;
    }
    for (int e = 0; e < 3; ++e)
      ++edges[{v[e], v[(e + 1) % 3]}];
    const auto& a = mesh.positions[mesh.indexes[t]];
    const auto& b = mesh.positions[mesh.indexes[t + 1]];
    const auto& c = mesh.positions[mesh.indexes[t + 2]];
    solid.volume += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                     a[2] * (b[0] * c[1] - b[1] * c[0])) /
                    6.0;
  }
  for (const auto& [edge, count] : edges) {
    const auto back = edges.find({edge.second, edge.first});
    if (count != 1 || back == edges.end() || back->second != 1) {
      solid.problem = "open or doubled edge";
      return solid;
    }
  }
  solid.closed = true;
  return solid;
}

TEST(SetMeshes, ShapesAreClosedAndFaceOutwards) {
  const double pi = 3.14159265358979;
  // A cylinder of radius 1 and height 2; its 64-sided polygon holds 99.8 %
  // of the circle's area.
  const Solid cylinder = Check(Lathe({{0, 0}, {1, 0}, {1, 2}, {0, 2}}, 64));
  ASSERT_TRUE(cylinder.closed) << cylinder.problem;
  EXPECT_NEAR(cylinder.volume, 2 * pi * 0.9984, 0.01);
  // A box, and a square prism with bevels: the walls (0.8 deep) plus the two
  // bevel frusta between the 2 x 2 outline and the 1.8 x 1.8 caps.
  const Solid box = Check(Box({-1, 0, -1}, {1, 3, 2}));
  ASSERT_TRUE(box.closed) << box.problem;
  EXPECT_NEAR(box.volume, 18, 1e-4);
  const Solid prism = Check(Extrude({{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}, 1, 0.1f));
  ASSERT_TRUE(prism.closed) << prism.problem;
  const double frustum = 0.1 / 3 * (4 + 3.24 + std::sqrt(4 * 3.24));
  EXPECT_NEAR(prism.volume, 4 * 0.8 + 2 * frustum, 1e-3);
  // A concave outline: an L.
  const Solid ell = Check(Extrude({{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}}, 1, 0));
  ASSERT_TRUE(ell.closed) << ell.problem;
  EXPECT_NEAR(ell.volume, 5, 1e-3);

  for (int kind = 0; kind < 6; ++kind) {
    const Mesh figure = FigureMesh(kind);
    const Solid solid = Check(figure);
    EXPECT_TRUE(solid.closed) << kind << ": " << solid.problem;
    EXPECT_GT(solid.volume, 1.0) << kind;
    float minY = 1e9f, maxY = -1e9f, reach = 0;
    for (const auto& p : figure.positions) {
      minY = std::min(minY, p[1]);
      maxY = std::max(maxY, p[1]);
      reach = std::max(reach, std::hypot(p[0], p[2]));
    }
    // Standing on the board inside its square; taller by rank of the piece.
    EXPECT_FLOAT_EQ(minY, 0) << kind;
    EXPECT_LT(reach, kSquareSide / 2) << kind;
    EXPECT_GT(maxY, 3.0f) << kind;
    ASSERT_EQ(figure.normals.size(), figure.positions.size());
    for (const auto& n : figure.normals)
      ASSERT_NEAR(std::hypot(n[0], n[1], n[2]), 1, 1e-4) << kind;
  }
}

TEST(SetMeshes, TriangulationCoversConcaveOutlines) {
  const std::vector<Vec2> comb = {{0, 0}, {5, 0}, {5, 2}, {4, 2}, {4, 1}, {3, 1},
                                  {3, 2}, {2, 2}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
  const std::vector<std::uint32_t> triangles = Triangulate(comb);
  ASSERT_EQ(triangles.size(), (comb.size() - 2) * 3);
  double area = 0;
  for (std::size_t t = 0; t < triangles.size(); t += 3) {
    const Vec2 &a = comb[triangles[t]], &b = comb[triangles[t + 1]], &c = comb[triangles[t + 2]];
    const double twice = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
    EXPECT_GT(twice, 0) << t;
    area += twice / 2;
  }
  EXPECT_NEAR(area, 8, 1e-5);
}

TEST(SetMeshes, MarkerAndArrowPicturesFitTheirUse) {
  // The held piece's sprite: 16 cells of 32 x 32.
  const TgaImage sprite = CursorPicture(6);
  SpriteCellUv uv;
  EXPECT_TRUE(SpriteCell(sprite.width, sprite.height, 32, 32, 15, uv));
  for (int m = 0; m < 14; ++m)
    EXPECT_FALSE(CursorPicture(m).rgba.empty()) << m;
  // Heads narrow to their tip on the top row; thick bodies are wider.
  auto coverage = [](const TgaImage& image, int row) {
    int covered = 0;
    for (int x = 0; x < image.width; ++x)
      covered += (image.Pixel(x, row) & 0xFF) > 0x40;
    return covered;
  };
  for (int style = 0; style < kArrowStyles; ++style) {
    const TgaImage head = ArrowPicture(style, 0);
    EXPECT_LT(coverage(head, 2), coverage(head, head.height - 2)) << ArrowStyleName(style);
  }
  EXPECT_GT(coverage(ArrowPicture(4, 1), 20), coverage(ArrowPicture(3, 1), 20));
  EXPECT_STREQ(ArrowStyleName(18), "Defense_Thick");
  EXPECT_STREQ(ArrowStyleName(19), "");
}

}  // namespace
}  // namespace qv::sets3d
