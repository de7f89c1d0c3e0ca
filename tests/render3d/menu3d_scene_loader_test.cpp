// The start page's generated scene menu read through the board's loader:
// the buttons find their state pictures, the stored animations play on the
// loaded objects (entering, then opening a group shows its choices), every
// group's tiles stay inside the view and apart in the window sizes used, a
// new load replaces the last scene's animations, and damaged or missing
// files and loops of parents are survived.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "anim3d/menu3d_scene.h"
#include "menu_scene.h"
#include "render3d/controller.h"
#include "render3d/ui/menu3d_scene_loader.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kMenuId = 0x28000000;

struct PageStandIn : sMenuItem {
  PageStandIn() : sMenuItem(nullptr, "page", 0x10000000) {}
};

void Write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

class MenuSceneLoader : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("menu3d_loader_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    const sets3d::MenuScene built = sets3d::BuildMenuScene();
    scene = built.scene;
    Write(folder / "skin/MENU3D/menu.dat", WriteSceneFile(scene));
    Write(folder / "skin/MENU3D/menu.spd", "EnterMenu 4\nOpen_2 4\n");
    for (const auto& [name, picture] : built.textures)
      Write(folder / "skin/MENU3D/Tex" / name, picture);
    camera.viewWidth = 640;
    camera.viewHeight = 480;
    SetMenu3DFirstEntry(true);
  }
  void TearDown() override {
    ForgetMenuSceneAnimations();
    fs::remove_all(folder);
  }
  Menu3DHost Host() const {
    Menu3DHost host;
    host.dataFolder = (folder / "data").string();
    host.fileExists = [](const std::string& p) { return fs::exists(p); };
    host.readText = [](const std::string& p) -> std::optional<std::string> {
      std::ifstream in(p, std::ios::binary);
      if (!in) return std::nullopt;
      return std::string(std::istreambuf_iterator<char>(in), {});
    };
    host.loadScene = LoadMenuScene;
    host.loadTexture = LoadMenuSceneTexture;
    return host;
  }
  // Steps until nothing plays or pends (at most a minute of scene time).
  void RunIdle(Menu3D& menu) {
    for (int i = 0; i < 600 && (i == 0 || !menu.Idle()); ++i)
      menu.Update(0.1f, camera, -1, -1);
  }

  fs::path folder;
  SceneFile scene;
  r3d::Camera camera;
  PageStandIn page;
};

TEST_F(MenuSceneLoader, ButtonsFindTheirStatePicturesAndTheAnimationsPlay) {
  auto* menu = new Menu3D(&page, (folder / "skin").string() + "/", "menu.dat", nullptr, "s",
                          "menu3D", kMenuId, Host());
  menu->Update(0.01f, camera, -1, -1);
  ASSERT_NE(menu->root, nullptr);
  ASSERT_TRUE(menu->usable);
  ASSERT_NE(menu->player, nullptr);
  EXPECT_NE(menu->mirror, nullptr);
  EXPECT_NE(menu->cameraObject, nullptr);
  EXPECT_EQ(menu->currentAnimation, kMenu3DEnterAnimation);
  EXPECT_TRUE(menu->player->IsRunning(kMenu3DEnterAnimation));

  ASSERT_EQ(menu->buttons.size(), 17u);
  for (const sButton3D* b : menu->buttons) {
    SCOPED_TRACE(b->number);
    ASSERT_FALSE(b->stateMaterials.empty());
    const auto& states = b->stateMaterials[0];
    const std::string base = "Button" + std::to_string(b->number) + "m0";
    ASSERT_NE(states[1]->texture, nullptr);
    EXPECT_EQ(states[1]->texture->name, base + "1.tga");
    for (std::size_t s : {0u, 2u, 3u}) {
      ASSERT_NE(states[s]->texture, nullptr);
      EXPECT_EQ(states[s]->texture->name, base + std::to_string(s) + ".tga");
    }
  }

  RunIdle(*menu);
  r3d::Object* choice = menu->root->FindByName("<#21>");
  if (choice == nullptr)
    for (sButton3D* b : menu->buttons)
      if (b->number == 21) choice = b->sceneObject;
  ASSERT_NE(choice, nullptr);
  EXPECT_FALSE(choice->visible);
  menu->Message(kMsgButtonPressed, kMenuId + 2, 0);
  menu->Update(0.01f, camera, -1, -1);
  EXPECT_EQ(menu->currentAnimation, "Open_2");
  RunIdle(*menu);
  EXPECT_TRUE(choice->visible);
  ASSERT_EQ(menu->openPath.size(), 1u);
  EXPECT_EQ(SceneButtonNumber(menu->openPath[0]), 2);
}

// In the window sizes the program is used at, square ones too, the tiles a
// person can press (the three groups and the open group's choices) lie
// inside the view and apart from each other, as their buttons' rectangles
// (the squares the tiles' bounding spheres project to) show.
TEST_F(MenuSceneLoader, EveryOpenGroupsTilesStayInsideTheViewAndApart) {
  struct Size {
    int width, height;
  };
  const Size sizes[] = {{512, 512}, {800, 600}, {1024, 768}, {1280, 720}, {480, 640}};
  const int choices[] = {4, 6, 4};
  for (const Size& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    camera.viewWidth = size.width;
    camera.viewHeight = size.height;
    auto menu = std::make_unique<Menu3D>(&page, (folder / "skin").string() + "/", "menu.dat",
                                         nullptr, "s", "menu3D", kMenuId, Host());
    RunIdle(*menu);
    ASSERT_NE(menu->root, nullptr);
    for (int group = 0; group <= 3; ++group) {
      SCOPED_TRACE("group " + std::to_string(group) + " open");
      if (group > 0) {
        menu->Message(kMsgButtonPressed, kMenuId + static_cast<std::uint32_t>(group), 0);
        RunIdle(*menu);
      }
      std::vector<const sButton3D*> shown;
      for (const sButton3D* b : menu->buttons)
        if (b->state == kItemActive) shown.push_back(b);
      ASSERT_EQ(shown.size(), 3u + (group > 0 ? choices[group - 1] : 0));
      for (const sButton3D* b : shown) {
        SCOPED_TRACE(b->number);
        // Menu pixels, y up: the rectangle runs from y - height to y.
        EXPECT_GT(b->width, 8);
        EXPECT_GE(b->x, 0);
        EXPECT_LE(b->x + b->width, static_cast<float>(size.width));
        EXPECT_GE(b->y - b->height, 0);
        EXPECT_LE(b->y, static_cast<float>(size.height));
      }
      for (std::size_t i = 0; i < shown.size(); ++i)
        for (std::size_t j = i + 1; j < shown.size(); ++j) {
          const sButton3D& a = *shown[i];
          const sButton3D& b = *shown[j];
          const bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x ||
                             a.y <= b.y - b.height || b.y <= a.y - a.height;
          EXPECT_TRUE(apart) << a.number << " (" << a.x << ", " << a.y << ", " << a.width << " x "
                             << a.height << ") and " << b.number << " (" << b.x << ", " << b.y
                             << ", " << b.width << " x " << b.height << ") overlap";
        }
    }
  }
}

TEST_F(MenuSceneLoader, ANewLoadReplacesTheLastScenesAnimations) {
  const std::string path = (folder / "skin/MENU3D/menu.dat").string();
  const std::size_t before = r3d::GlobalInstances().size();
  ASSERT_NE(LoadMenuScene(path, (folder / "skin/MENU3D/Tex").string()), nullptr);
  const std::size_t once = r3d::GlobalInstances().size();
  EXPECT_EQ(once - before, scene.animations.size());
  ASSERT_NE(LoadMenuScene(path, (folder / "skin/MENU3D/Tex").string()), nullptr);
  EXPECT_EQ(r3d::GlobalInstances().size(), once);
  ForgetMenuSceneAnimations();
  EXPECT_EQ(r3d::GlobalInstances().size(), before);
}

TEST_F(MenuSceneLoader, DamagedFilesLoadNothingAndLoopsHangUnderTheRoot) {
  const fs::path bad = folder / "bad.dat";
  Write(bad, "not a scene");
  const std::string tex = (folder / "skin/MENU3D/Tex").string();
  EXPECT_EQ(LoadMenuScene(bad.string(), tex), nullptr);
  EXPECT_EQ(LoadMenuScene((folder / "absent.dat").string(), tex), nullptr);
  std::string bytes = WriteSceneFile(scene);
  bytes.resize(bytes.size() / 2);
  Write(bad, bytes);
  EXPECT_EQ(LoadMenuScene(bad.string(), tex), nullptr);

  // Only plain names reach the texture folder.
  ASSERT_NE(LoadMenuScene((folder / "skin/MENU3D/menu.dat").string(), tex), nullptr);
  EXPECT_NE(LoadMenuSceneTexture("Button1m00.tga"), nullptr);
  EXPECT_EQ(LoadMenuSceneTexture("../MENU3D/Tex/Button1m00.tga"), nullptr);
  EXPECT_EQ(LoadMenuSceneTexture("Absent.tga"), nullptr);

  SceneFile loop;
  loop.objects.resize(3);
  loop.objects[0].name = "a";
  loop.objects[0].parent = 1;
  loop.objects[1].name = "b";
  loop.objects[1].parent = 0;
  loop.objects[2].name = "c";
  loop.objects[2].parent = 99;
  const auto root = BuildMenuSceneObjects(loop);
  ASSERT_NE(root, nullptr);
  ASSERT_NE(root->FindByName("a"), nullptr);
  ASSERT_NE(root->FindByName("b"), nullptr);
  ASSERT_NE(root->FindByName("c"), nullptr);
  EXPECT_EQ(root->FindByName("c")->Parent(), root.get());
  EXPECT_EQ(root->FindByName("a")->Parent(), root.get());
  EXPECT_EQ(root->FindByName("b")->Parent(), root.get());
}

}  // namespace
}  // namespace qv
