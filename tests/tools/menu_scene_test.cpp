// The start page's generated scene menu: it reads back as a scene, carries a
// tile for every scene button the start page knows, hidden until its group
// opens, the camera and the mirror, an open and a close animation for every
// tile whose tracks all find their objects, and the three state pictures of
// every tile.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "anim3d/menu3d_scene.h"
#include "anim3d/start_page.h"
#include "menu_scene.h"
#include "render3d/controller.h"

namespace qv {
namespace {

TEST(MenuScene, EveryButtonOfTheStartPageHasItsTileAnimationsAndPictures) {
  const sets3d::MenuScene built = sets3d::BuildMenuScene();
  const std::string bytes = WriteSceneFile(built.scene);
  SceneFile scene;
  std::string error;
  ASSERT_TRUE(ReadSceneFile(bytes, scene, &error)) << error;
  ASSERT_NE(scene.Find(kMenu3DCameraName), nullptr);
  ASSERT_NE(scene.Find(kMenu3DMirrorName), nullptr);
  EXPECT_NE(scene.Find(kMenu3DMirrorName)->materials.at(0).flags & kSceneMaterialMirror, 0u);

  std::set<std::string> animations;
  for (const SceneAnimation& a : scene.animations) {
    r3d::AnimationBlock block;
    ASSERT_TRUE(r3d::ParseAnimationBlock(a.block, block));
    animations.insert(block.name);
    for (const auto& track : block.tracks) {
      bool found = false;
      for (const SceneObject& o : scene.objects)
        found = found || o.name.find("<" + track.name + ">") != std::string::npos;
      EXPECT_TRUE(found) << block.name << " " << track.name;
    }
  }
  EXPECT_TRUE(animations.count(kMenu3DEnterAnimation));
  std::set<std::string> pictures;
  for (const auto& [name, picture] : built.textures)
    pictures.insert(name);

  std::vector<int> numbers{1, 2, 3};
  for (const auto& [n, small] : kSceneButtonMap)
    numbers.push_back(static_cast<int>(n));
  for (int n : numbers) {
    const std::string name = "<#" + std::to_string(n) + ">";
    const SceneObject* tile = scene.Find(name);
    ASSERT_NE(tile, nullptr) << name;
    const r3d::Object probe(name);
    EXPECT_EQ(SceneButtonNumber(&probe), n);
    // The groups stand from the start; their choices show when they open.
    EXPECT_EQ(tile->visible, n < 10) << name;
    EXPECT_FALSE(tile->materials.at(0).image.empty()) << name;
    EXPECT_TRUE(animations.count("Open_" + std::to_string(n))) << n;
    EXPECT_TRUE(animations.count("Close_" + std::to_string(n))) << n;
    for (int state : {0, 2, 3})
      EXPECT_TRUE(
          pictures.count("Button" + std::to_string(n) + "m0" + std::to_string(state) + ".tga"))
          << n << " " << state;
  }
  EXPECT_EQ(pictures.size(), numbers.size() * 3);
}

}  // namespace
}  // namespace qv
