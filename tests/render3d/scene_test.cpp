// The scene layer: deep hierarchies walk and clone without limits, world
// transforms follow their parents, textures live while a holder does, and
// picking finds the nearest object the filter accepts.
#include <gtest/gtest.h>

#include "render3d/camera.h"
#include "render3d/render_device.h"
#include "render3d/scene.h"

namespace qv::r3d {
namespace {

TEST(Scene, DeepAndWideHierarchiesWalkAndCloneWhole) {
  // Far more nodes and levels than any fixed walk stack would hold.
  auto root = std::make_shared<Object>("root");
  Object* tip = root.get();
  for (int i = 0; i < 5000; ++i) {
    auto child = std::make_shared<Object>("n" + std::to_string(i));
    child->local.t = {1, 0, 0};
    Object* raw = child.get();
    tip->AddChild(std::move(child));
    tip = raw;
  }
  for (int i = 0; i < 300; ++i)
    root->AddChild(std::make_shared<Object>("w" + std::to_string(i)));
  int visited = 0;
  WalkScene(*root, [&](Object&) {
    ++visited;
    return true;
  });
  EXPECT_EQ(visited, 1 + 5000 + 300);
  root->UpdateMatrix();
  EXPECT_FLOAT_EQ(tip->World().t.x, 5000);

  auto copy = root->CloneSubHierarchy();
  int copied = 0;
  WalkScene(*copy, [&](Object&) {
    ++copied;
    return true;
  });
  EXPECT_EQ(copied, visited);
  Object* copiedTip = copy->FindByName("n4999");
  ASSERT_NE(copiedTip, nullptr);
  EXPECT_NE(copiedTip, tip);
  EXPECT_EQ(copy->FindByName("w299")->Parent(), copy.get());
  // A skipped subtree is not entered.
  int shallow = 0;
  WalkScene(*root, [&](Object& o) {
    ++shallow;
    return &o == root.get();
  });
  EXPECT_EQ(shallow, 1 + 1 + 300);
}

TEST(Scene, ChildrenMoveBetweenParentsAndNeverUnderThemselves) {
  auto a = std::make_shared<Object>("a"), b = std::make_shared<Object>("b");
  auto c = std::make_shared<Object>("c");
  a->AddChild(c);
  b->AddChild(c);
  EXPECT_TRUE(a->Children().empty());
  EXPECT_EQ(c->Parent(), b.get());
  a->AddChild(a);
  EXPECT_TRUE(a->Children().empty());
  EXPECT_EQ(a->RemoveChild(c.get()), nullptr);
  EXPECT_EQ(b->RemoveChild(c.get()), c);
  EXPECT_EQ(c->Parent(), nullptr);
}

TEST(Scene, TexturesLiveWhileHeld) {
  TextureManager textures;
  auto material = std::make_shared<Material>();
  material->texture = textures.AddTexture("wood", 2, 1, std::vector<std::uint8_t>(8, 200));
  EXPECT_EQ(textures.AddTexture("wood", 4, 4, {}), material->texture);
  EXPECT_EQ(textures.LiveCount(), 1u);
  // Pixels that do not fill the size give an empty texture, not a short one.
  EXPECT_EQ(textures.AddTexture("short", 4, 4, std::vector<std::uint8_t>(10))->width, 0);
  material.reset();
  EXPECT_EQ(textures.Find("wood"), nullptr);
  EXPECT_EQ(textures.LiveCount(), 0u);
}

TEST(Scene, PickFindsTheNearestAcceptedObject) {
  auto root = std::make_shared<Object>("root");
  const auto add = [&](const char* name, Vec3 at) {
    auto o = std::make_shared<Object>(name);
    o->geometry = Geometry::Box({-1, -1, -1}, {1, 1, 1});
    o->local.t = at;
    root->AddChild(o);
    return o;
  };
  auto near = add("Near", {0, 0, 10});
  auto far = add("Frame", {0, 0, 20});
  add("Aside", {5, 0, 10});
  root->UpdateMatrix();
  Camera camera;
  camera.viewWidth = 200;
  camera.viewHeight = 200;  // at the origin looking along +z
  EXPECT_EQ(camera.Pick(*root, 100, 100), near.get());
  const auto frames = [](const Object& o) { return o.Name().starts_with("Fram"); };
  EXPECT_EQ(camera.Pick(*root, 100, 100, frames), far.get());
  near->visible = false;
  EXPECT_EQ(camera.Pick(*root, 100, 100), far.get());
  EXPECT_EQ(camera.Pick(*root, 2, 2), nullptr);
  EXPECT_EQ(camera.Pick(*root, -5, 100), nullptr);
}

TEST(Scene, TrianglesDecideAHitInsideTheBox) {
  // An L of two triangles: its box covers the corner the triangles leave open.
  Geometry g;
  g.positions = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
  g.meshes.push_back({0, {0, 1, 2}});
  g.ComputeBounds();
  const Ray inside{{0.5f, 0.5f, -5}, {0, 0, 1}}, open{{1.8f, 1.8f, -5}, {0, 0, 1}};
  ASSERT_TRUE(RayHitsTriangles(inside, g).has_value());
  EXPECT_FLOAT_EQ(*RayHitsTriangles(inside, g), 5);
  EXPECT_TRUE(RayHitsBox(open, g.boundsMin, g.boundsMax).has_value());
  EXPECT_FALSE(RayHitsTriangles(open, g).has_value());
  // Indices beyond the vertices are skipped, not read.
  g.meshes[0].indices = {0, 1, 7};
  EXPECT_FALSE(RayHitsTriangles(inside, g).has_value());
}

}  // namespace
}  // namespace qv::r3d
