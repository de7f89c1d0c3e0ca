// Dynamic glass: the refracted ray against GLM's refraction at both sides of
// a sphere, which ramp a figure loads with and without effect programs and
// for which colour, the strengths by colour, the shared glass camera and
// what the controller lets go, and its device calls.
#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include <map>

#include "render3d/effects/dyn_glass.h"
#include "render3d/render_device.h"

namespace qv::r3d {
namespace {

EffectCaps GlassCaps(bool programs, int units) {
  EffectCaps caps;
  caps.cubeMapTexEnv = caps.cubeTextures = caps.reflectionTexGen = true;
  caps.programs = programs;
  caps.textureUnits = units;
  return caps;
}

class GlassCapsScope {
 public:
  explicit GlassCapsScope(const EffectCaps& caps) : saved_(CurrentEffectCaps()) {
    CurrentEffectCaps() = caps;
  }
  ~GlassCapsScope() { CurrentEffectCaps() = saved_; }

 private:
  EffectCaps saved_;
};

std::shared_ptr<Object> GlassNode() {
  auto node = std::make_shared<Object>("glass");
  node->geometry = Geometry::Box({0, 0, 0}, {1, 1, 1});
  auto material = std::make_shared<Material>();
  auto texture = std::make_shared<Texture>();
  texture->width = texture->height = 1;
  texture->rgba = {255, 255, 255, 255};
  material->texture = texture;
  node->geometry->materials = {material};
  return node;
}

glm::vec3 GlassGlm(const Vec3& v) {
  return {v.x, v.y, v.z};
}

TEST(GlassRays, ARayBendsIntoAndOutOfTheSphereAsSnellsLawSays) {
  // GLM's refract is the oracle: into the glass at the near point, along the
  // chord, out at the far point whose normal faces the ray.
  const glm::vec3 centre(1, 2, -3);
  const float radius = 2;
  struct Case {
    glm::vec3 normal;  // where the ray enters, seen from the centre
    glm::vec3 toEye;
  };
  const Case cases[] = {
      {{0, 0, 1}, {0, 0, 1}},         // head on: straight through
      {{0, 0, 1}, {0.3f, 0, 0.95f}},  // slightly off
      {{0.6f, 0, 0.8f}, {0, 0, 1}},   // off the axis
      {{0.2f, 0.7f, 0.3f}, {0.1f, 0.9f, -0.2f}},
      {{1, 0, 0.05f}, {0.2f, 0.1f, 1}},  // grazing
  };
  for (const Case& c : cases) {
    const glm::vec3 n = glm::normalize(c.normal);
    glm::vec3 v = glm::normalize(c.toEye);
    if (glm::dot(v, n) < 0) v = -v;
    const glm::vec3 p = centre + radius * n;
    const glm::vec3 t = glm::refract(-v, n, kAirIndex / kGlassIndex);
    const glm::vec3 q = p + 2 * glm::dot(centre - p, t) * t;
    const glm::vec3 outward = glm::normalize(q - centre);
    const glm::vec3 expected = glm::refract(t, -outward, kGlassIndex / kAirIndex);
    ASSERT_GT(glm::length(expected), 0.5f) << "no inner reflection on a sphere";
    const Vec3 got = GlassExitRay({p.x, p.y, p.z}, {n.x, n.y, n.z}, {v.x, v.y, v.z},
                                  {centre.x, centre.y, centre.z});
    EXPECT_LT(glm::length(GlassGlm(got) - expected), 1e-4f)
        << n.x << "," << n.y << "," << n.z << " from " << v.x << "," << v.y << "," << v.z;
  }
  // Head on the ray leaves as it came.
  const Vec3 straight = GlassExitRay({0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 0});
  EXPECT_NEAR(straight.z, -1, 1e-5f);
}

TEST(GlassRamps, EachFigureLoadsItsColoursRampForTheRaysTheDeviceHas) {
  struct Case {
    const char* what;
    EffectCaps caps;
    bool boardGiven;
    bool black;
    std::vector<std::string> loads;
  };
  const Case cases[] = {
      {"programs, black", GlassCaps(true, 4), true, true, {"ClrB.tga"}},
      {"programs, white", GlassCaps(true, 4), true, false, {"ClrW.tga"}},
      {"no programs, black", GlassCaps(false, 4), true, true, {"FrnB.tga"}},
      {"no programs, white", GlassCaps(false, 2), true, false, {"FrnW.tga"}},
      {"one texture unit", GlassCaps(true, 1), true, true, {}},
      {"no board", GlassCaps(true, 4), false, true, {}},
  };
  for (const Case& c : cases) {
    GlassCapsScope scope(c.caps);
    std::vector<std::string> loads;
    auto ramp = std::make_shared<Texture>();
    const DynGlass::RampLoader load = [&](const std::string& file) {
      loads.push_back(file);
      return ramp;
    };
    DynGlass glass(100, 50, c.black ? "FrnB.tga" : "FrnW.tga", c.black ? "ClrB.tga" : "ClrW.tga",
                   load, c.boardGiven);
    EXPECT_EQ(loads, c.loads) << c.what;
    EXPECT_EQ(glass.Active(), !c.loads.empty()) << c.what;
    const bool programs = c.caps.programs;
    EXPECT_EQ(glass.ColourRamp() != nullptr, glass.Active() && programs) << c.what;
    EXPECT_EQ(glass.FresnelRamp() != nullptr, glass.Active() && !programs) << c.what;
    EXPECT_EQ(glass.Shading().glass.exactRays, programs) << c.what;
    // Two units: refraction and the ramp only, no reflection.
    EXPECT_EQ(glass.Shading().glass.reflection, c.caps.textureUnits > 2) << c.what;
  }
  // A missing ramp leaves the stage empty; the cube still works.
  GlassCapsScope scope(GlassCaps(true, 4));
  DynGlass glass(
      100, 50, "FrnB.tga", "ClrB.tga", [](const std::string&) { return nullptr; }, true);
  EXPECT_TRUE(glass.Active());
  EXPECT_EQ(glass.Shading().glass.ramp, nullptr);
}

TEST(GlassShading, StrengthsIndicesAndTheSphereGoToTheDevice) {
  GlassCapsScope scope(GlassCaps(true, 4));
  EffectBoardState board;
  auto node = GlassNode();
  node->local.t = {4, 0, -2};
  node->UpdateMatrix();
  auto glass = std::make_shared<DynGlass>(255, 0, "FrnW.tga", "ClrW.tga", nullptr, true);
  glass->Assign(node.get(), &board);
  glass->Action(0);
  ASSERT_NE(glass->CubeTexture(), nullptr);
  EXPECT_TRUE(glass->CubeTexture()->cube);
  EXPECT_FLOAT_EQ(glass->Shading().glass.refraction, 1.0f);
  EXPECT_FLOAT_EQ(glass->Shading().glass.fresnel, 0.0f);
  const std::array<float, 4> k = GlassIndexTerms();
  EXPECT_FLOAT_EQ(k[0], 1.000293f / 1.52f);
  EXPECT_FLOAT_EQ(k[2], 1.52f / 1.000293f);
  EXPECT_FLOAT_EQ(k[1], k[2] * k[2] - 1);
  EXPECT_FLOAT_EQ(k[3], k[0] * k[0] - 1);
  EXPECT_EQ(glass->Shading().glass.indices, k);

  RecordingDevice device;
  Camera camera;
  ASSERT_TRUE(glass->Render(device, camera, true));
  glass->AfterRender(device, camera, true);
  EXPECT_EQ(device.calls, (std::vector<std::string>{"shading glass", "shading plain"}));
  // The rays leave the sphere around the figure where it stands now.
  EXPECT_FLOAT_EQ(glass->Shading().glass.centre.x, 4.5f);
  node->local.t = {-1, 0, 0};
  node->UpdateMatrix();
  glass->Render(device, camera, true);
  EXPECT_FLOAT_EQ(glass->Shading().glass.centre.x, -0.5f);
  glass->AfterRender(device, camera, true);
  // Not a pass of its own, or hidden: nothing.
  EXPECT_FALSE(glass->Render(device, camera, false));
  node->visible = false;
  EXPECT_FALSE(glass->Render(device, camera, true));
  // Glass is no metal: the board finds each by its own class.
  EXPECT_TRUE(glass->IsKindOf(kDynGlassClass));
  EXPECT_FALSE(glass->IsKindOf(kDynCubeMapClass));
}

TEST(GlassShading, GlassFiguresShareTheirOwnCameraAndLetGoOfWhatTheyHold) {
  GlassCapsScope scope(GlassCaps(true, 4));
  ASSERT_EQ(GlassCubeCamera().Current(), nullptr);
  const int glassMade = GlassCubeCamera().Made(), metalMade = CubeMapCamera().Made();
  std::weak_ptr<Texture> ramp, cube;
  {
    auto held = std::make_shared<Texture>();
    ramp = held;
    EffectBoardState board;
    auto node = GlassNode();
    DynGlass a(
        1, 2, "FrnB.tga", "ClrB.tga", [&](const std::string&) { return held; }, true);
    DynGlass b(3, 4, "FrnW.tga", "ClrW.tga", nullptr, true);
    a.Assign(node.get(), &board);
    a.Action(0);
    cube = a.CubeTexture();
    held.reset();
    EXPECT_EQ(a.SharedCamera(), b.SharedCamera());
    EXPECT_NE(a.SharedCamera(), nullptr);
    EXPECT_EQ(GlassCubeCamera().Made(), glassMade + 1);
    EXPECT_EQ(CubeMapCamera().Made(), metalMade) << "the metal camera is not touched";
    EXPECT_FALSE(ramp.expired());
  }
  EXPECT_EQ(GlassCubeCamera().Current(), nullptr);
  EXPECT_TRUE(ramp.expired());
  EXPECT_TRUE(cube.expired());
}

}  // namespace
}  // namespace qv::r3d
