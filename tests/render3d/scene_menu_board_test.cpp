// The start page's scene menu on the 3D board, drawn on the recording device
// and stepped on a fixed clock: the floor with the board mirrored above it
// (clipped at the floor, only inside it), the scene over the board, the
// scene's camera held while the menu is attached, and the generated scene
// entering, opening and closing its groups with the menu sounds.
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../gui/qt_test_app.h"
#include "anim3d/menu3d_scene.h"
#include "app/room_ids.h"
#include "board/board_view.h"
#include "board3d_fixture.h"
#include "menu_scene.h"
#include "render3d/ui/board3d_services.h"
#include "render3d/ui/display_board_3d.h"
#include "render3d/ui/menu3d_scene_loader.h"
#include "shell/play_rooms.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kMenuId = 0x28000000;
constexpr float kFrame = 1.0f / 60;

// Receives what the menu passes on.
struct PageStandIn : sMenuItem {
  PageStandIn() : sMenuItem(nullptr, "page", 0x10000000) {}
  int Message(std::uint32_t code, std::uint32_t id, int) override {
    if (code == kMsgButtonPressed) presses.push_back(id);
    return 0;
  }
  std::vector<std::uint32_t> presses;
};

// Keeps the cameras a frame was drawn with.
class CameraDevice : public r3d::RecordingDevice {
 public:
  void SetActive(const r3d::Camera& camera) override {
    r3d::RecordingDevice::SetActive(camera);
    cameras.push_back(camera);
  }
  std::vector<r3d::Camera> cameras;
};

void Write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

bool Same(const r3d::Transform3D& a, const r3d::Transform3D& b) {
  return a.r == b.r && a.t == b.t;
}

template <typename Iterator>
std::ptrdiff_t CountStarting(Iterator from, Iterator to, const std::string& head) {
  return std::count_if(from, to, [&](const std::string& c) { return c.starts_with(head); });
}

class SceneMenuBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    TheDisplayBoardServices().create3D = Create3DDisplay;
    view_ = TestSetView();
    board_ = dynamic_cast<DisplayBoard3D*>(view_->Display());
    ASSERT_NE(board_, nullptr);
    folder_ = fs::temp_directory_path() / ("scene_menu_board_" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    const sets3d::MenuScene built = sets3d::BuildMenuScene();
    WriteScene(built.scene);
    Write(folder_ / "skin/MENU3D/menu.spd", "EnterMenu 4\n");
    for (const auto& [name, picture] : built.textures)
      Write(folder_ / "skin/MENU3D/Tex" / name, picture);
    SetMenu3DFirstEntry(true);
  }
  void TearDown() override {
    board_->AttachSceneMenu(nullptr);
    delete menu_;
    ForgetMenuSceneAnimations();
    fs::remove_all(folder_);
    view_.reset();
    TheDisplayBoardServices() = {};
    SetMenu3DFirstEntry(true);
    SetStartRoomReady(false);
  }
  void WriteScene(const SceneFile& scene) {
    Write(folder_ / "skin/MENU3D/menu.dat", WriteSceneFile(scene));
  }
  Menu3DHost Host() {
    Menu3DHost host;
    host.dataFolder = (folder_ / "data").string();
    host.fileExists = [](const std::string& p) { return fs::exists(p); };
    host.readText = [](const std::string& p) -> std::optional<std::string> {
      std::ifstream in(p, std::ios::binary);
      if (!in) return std::nullopt;
      return std::string(std::istreambuf_iterator<char>(in), {});
    };
    host.loadScene = LoadMenuScene;
    host.loadTexture = LoadMenuSceneTexture;
    host.playSound = [this](const std::string& name) { sounds_.push_back(name); };
    host.currentUserName = [] { return std::string("Ada"); };
    return host;
  }
  // A new menu on the board, as the start page makes and attaches it, after
  // its first step.
  Menu3D& Attach() {
    board_->AttachSceneMenu(nullptr);
    delete menu_;
    menu_ = new Menu3D(&page_, (folder_ / "skin").string() + "/", "menu.dat", nullptr, "startroom",
                       "menu3D", kMenuId, Host());
    board_->AttachSceneMenu(menu_);
    Step();
    return *menu_;
  }
  // One frame as the program runs it: the page's step of the menu, then the
  // board's.
  void Step() {
    int x = 0, y = 0;
    board_->PointerPosition(x, y);
    menu_->Update(kFrame, board_->MainCamera(), x, y);
    board_->ControlFrame(kFrame);
  }
  // Frames until the menu is idle; how many it took.
  int RunIdle() {
    int frames = 0;
    while (!menu_->Idle() && frames < 6000) {
      Step();
      ++frames;
    }
    return frames;
  }
  std::vector<std::string> Frame() {
    CameraDevice device;
    board_->RenderFrame(device);
    return device.calls;
  }
  int Press(int n) { return menu_->Message(kMsgButtonPressed, kMenuId + n, 0); }
  // Frames drawn while the board wants them: whether it stops within a
  // second.
  bool Settles() {
    for (int frames = 0; frames < 60; ++frames) {
      if (!board_->WantsFrames()) return true;
      Frame();
      Step();
    }
    return !board_->WantsFrames();
  }

  Board3DFolder boardFolder_;
  std::unique_ptr<BoardView> view_;
  DisplayBoard3D* board_ = nullptr;
  fs::path folder_;
  PageStandIn page_;
  Menu3D* menu_ = nullptr;
  std::vector<std::string> sounds_;
};

TEST_F(SceneMenuBoard, TheFloorMirrorsTheBoardAboveItAndTheSceneDrawsOverTheBoard) {
  Menu3D& menu = Attach();
  ASSERT_NE(menu.mirror, nullptr);
  ASSERT_NE(menu.cameraObject, nullptr);
  const float h = menu.MirrorHeight();
  CameraDevice device;
  board_->RenderFrame(device);
  const std::vector<std::string>& calls = device.calls;

  // The floor after the background, then the mirrored pass inside it:
  // clipped at the floor's height, seen by the mirrored camera, the board,
  // the 32 figures and the scene itself; then the board, figures and scene
  // as the camera sees them.
  const auto floor = std::find(calls.begin(), calls.end(), "object #Mirror");
  const auto begin = std::find(calls.begin(), calls.end(), "mirror #Mirror");
  const auto end = std::find(calls.begin(), calls.end(), "mirror end");
  ASSERT_LT(floor, begin);
  ASSERT_LT(begin, end);
  // The board's depth alone goes first, so the floor and its reflection
  // count only where the board leaves them to be seen.
  const auto depthOnly = std::find(calls.begin(), floor, "mask 0");
  ASSERT_NE(depthOnly, floor);
  EXPECT_EQ(std::count(depthOnly, floor, "object Field"), 1);
  EXPECT_EQ(std::count(depthOnly, floor, "mask 15"), 1);
  EXPECT_EQ(*(begin - 1), "mirror behind drawn");
  EXPECT_LT(std::find(calls.begin(), calls.end(), "screenquad Background"), floor);
  // Nothing takes colour before the floor.
  const auto colourAgain = std::find(depthOnly, floor, "mask 15");
  EXPECT_EQ(CountStarting(calls.begin(), depthOnly, "object "), 0);
  EXPECT_EQ(CountStarting(colourAgain, floor, "object "), 0);
  char clip[64];
  std::snprintf(clip, sizeof clip, "clip 0 1 0 %g", static_cast<double>(-h));
  EXPECT_EQ(*(begin + 1), clip);
  EXPECT_EQ(*(begin + 2), "active");
  EXPECT_EQ(*(end - 1), "clip off");
  EXPECT_EQ(std::count(begin, end, "object Field"), 1);
  EXPECT_EQ(std::count(begin, end, "object <Menu3DScene>"), 1);
  EXPECT_GE(CountStarting(begin, end, "object "), 32 + 3);  // figures, field, frame, scene
  // What the camera sees of the board is what the floor shows of it; the
  // floor is not seen in itself, and gives the scene its depth only after.
  EXPECT_EQ(std::count(begin, end, "object #Mirror"), 0);
  EXPECT_EQ(std::count(end, calls.end(), "object #Mirror"), 1);
  EXPECT_EQ(CountStarting(begin, end, "object "), CountStarting(end, calls.end(), "object ") - 1);
  EXPECT_EQ(std::count(end, calls.end(), "object Field"), 1);
  // The scene is the last thing the board draws.
  const auto last = std::find(calls.rbegin(), calls.rend(), "object <Menu3DScene>");
  ASSERT_NE(last, calls.rend());
  EXPECT_EQ(CountStarting(calls.rbegin(), last, "object "), 0);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "clip off"), 1);

  // A point above the floor is seen in it where the point as far below it
  // is seen by the camera; the camera is the scene's.
  ASSERT_GE(device.cameras.size(), 3u);
  const r3d::Camera& main = device.cameras.front();
  const auto mirrored =
      std::find_if(device.cameras.begin(), device.cameras.end(),
                   [&](const r3d::Camera& c) { return !Same(c.transform, main.transform); });
  ASSERT_NE(mirrored, device.cameras.end());
  const auto above = mirrored->Project({0.5f, h + 1, 0.3f});
  const auto below = main.Project({0.5f, h - 1, 0.3f});
  ASSERT_TRUE(above && below);
  EXPECT_NEAR(above->x, below->x, 1e-2f);
  EXPECT_NEAR(above->y, below->y, 1e-2f);
  EXPECT_TRUE(Same(main.transform, menu.cameraObject->World()));
  EXPECT_TRUE(Same(device.cameras.back().transform, main.transform));

  // Without the reflection: the floor alone, the depth forgotten under the
  // board.
  menu.SetReflection(false);
  board_->Invalidate();
  const std::vector<std::string> plain = Frame();
  const auto plainFloor = std::find(plain.begin(), plain.end(), "object #Mirror");
  ASSERT_NE(plainFloor, plain.end());
  EXPECT_EQ(*(plainFloor + 1), "flush");
  EXPECT_EQ(*(plainFloor + 2), "clear depth");
  EXPECT_EQ(CountStarting(plain.begin(), plain.end(), "mirror "), 0);
  EXPECT_EQ(CountStarting(plain.begin(), plain.end(), "clip "), 0);
}

TEST_F(SceneMenuBoard, TheBoardKeepsTheScenesCameraUntilTheMenuLetsGo) {
  board_->UpdateCamera(0xFFFFFF);
  const int rotation = board_->GetRotation();
  const r3d::Transform3D own = board_->Camera().transform;
  Menu3D& menu = Attach();
  ASSERT_TRUE(board_->CameraLocked());
  // Neither the board's own steps nor a new view size move it.
  for (int i = 0; i < 5; ++i)
    Step();
  board_->SetRotation(900);
  board_->UpdateCamera(0xFFFFFF);
  EXPECT_TRUE(Same(board_->Camera().transform, menu.cameraObject->World()));
  EXPECT_TRUE(board_->RedrawPending());
  // The scene looks through the middle of the window wherever the board was
  // pushed: a point straight ahead of its camera lands in the middle.
  board_->SetBoardOffset(40, -30, true);
  board_->UpdateCamera(0xFFFFFF);
  const r3d::Camera& scene = board_->Camera();
  const auto ahead = scene.ProjectCameraPoint({0, 0, 5});
  ASSERT_TRUE(ahead.has_value());
  EXPECT_NEAR(ahead->x, static_cast<float>(scene.viewWidth) / 2, 0.5f);
  EXPECT_NEAR(ahead->y, static_cast<float>(scene.viewHeight) / 2, 0.5f);

  board_->AttachSceneMenu(nullptr);
  EXPECT_FALSE(board_->CameraLocked());
  board_->SetRotation(rotation);
  board_->UpdateCamera(0xFFFFFF);
  EXPECT_TRUE(Same(board_->Camera().transform, own));
  const std::vector<std::string> calls = Frame();
  EXPECT_EQ(std::find(calls.begin(), calls.end(), "object #Mirror"), calls.end());
  EXPECT_EQ(std::find(calls.begin(), calls.end(), "object <Menu3DScene>"), calls.end());

  // Stopping the board lets go of the scene as well.
  board_->AttachSceneMenu(&menu);
  board_->Shutdown3D();
  EXPECT_EQ(board_->SceneMenu(), nullptr);
  EXPECT_FALSE(board_->CameraLocked());
}

// The generated scene on a fixed clock: the first entry at the speed file's
// pace with its greeting, a later one at 100 and silent; a group opens, the
// same press again does nothing, another group at the same depth closes the
// first and opens; presses while anything moves are lost and never reach
// the page.
TEST_F(SceneMenuBoard, TheSceneEntersOpensAndClosesOnTheClock) {
  Menu3D& first = Attach();
  EXPECT_EQ(first.currentAnimation, kMenu3DEnterAnimation);
  EXPECT_FLOAT_EQ(first.AnimationSpeed(kMenu3DEnterAnimation), 4);
  // 1.2 s of entry at 4 times its pace, to the frame.
  const int entryFrames = RunIdle();
  EXPECT_NEAR(entryFrames, 1.2 / 4 * 60, 2);
  EXPECT_EQ(sounds_, std::vector<std::string>{kMenu3DSoundStart});

  sounds_.clear();
  EXPECT_EQ(Press(2), 0);
  EXPECT_EQ(first.pendingAnimation, "Open_2");
  Step();
  EXPECT_EQ(first.currentAnimation, "Open_2");
  // Lost while it opens: not queued, not passed on.
  EXPECT_EQ(Press(1), 1);
  EXPECT_TRUE(first.pendingAnimation.empty());
  RunIdle();
  ASSERT_EQ(first.openPath.size(), 1u);
  r3d::Object* play = first.openPath[0];
  EXPECT_EQ(SceneButtonNumber(play), 2);
  Press(2);
  EXPECT_TRUE(first.Idle());
  Press(1);
  Step();
  EXPECT_EQ(first.currentAnimation, "Close_2");
  RunIdle();
  ASSERT_EQ(first.openPath.size(), 1u);
  EXPECT_EQ(SceneButtonNumber(first.openPath[0]), 1);
  EXPECT_EQ(sounds_, (std::vector<std::string>{kMenu3DSoundExpand, kMenu3DSoundContract,
                                               kMenu3DSoundExpand}));
  EXPECT_EQ(page_.presses, (std::vector<std::uint32_t>{kMenuId + 2, kMenuId + 2, kMenuId + 1}));

  // The page is made again (a new skin, back to the lobby): fast and silent.
  sounds_.clear();
  Menu3D& again = Attach();
  EXPECT_FLOAT_EQ(again.AnimationSpeed(kMenu3DEnterAnimation), kMenu3DRepeatEntrySpeed);
  // Over within its first frame.
  EXPECT_TRUE(again.Idle());
  EXPECT_FALSE(again.player->IsRunning(kMenu3DEnterAnimation));
  // The menu's release sound of the first menu only.
  EXPECT_EQ(sounds_, std::vector<std::string>{kMenu3DSoundRelease});
}

// The lobby's board turns for ever in the start room; under the scene it
// stands still: frames are wanted while the scene enters or opens, and no
// more once the scene and its camera are still.
TEST_F(SceneMenuBoard, AStillSceneAsksForNoFramesInTheStartRoom) {
  board_->AttachSceneMenu(nullptr);
  view_ = std::make_unique<BoardView>(kRoomStart, false);
  Board88 position;
  SetInitialPosition(position);
  view_->SetPosition(&position);
  view_->SelectBoardSet("Test");
  const QRect rect(0, 0, 800, 600);
  view_->SetViewRect(&rect);
  board_ = dynamic_cast<DisplayBoard3D*>(view_->Display());
  ASSERT_NE(board_, nullptr);
  SetStartRoomReady(true);
  Frame();
  board_->ControlFrame(kFrame);
  Frame();
  EXPECT_TRUE(board_->WantsFrames());

  Menu3D& menu = Attach();
  EXPECT_TRUE(board_->WantsFrames());
  RunIdle();
  Frame();
  Step();
  EXPECT_FALSE(board_->RedrawPending());
  EXPECT_FALSE(board_->WantsFrames());

  // The pointer coming onto a tile of the still scene asks for the step
  // that lights it, and no more once it rests there.
  const auto tile = std::find_if(menu.buttons.begin(), menu.buttons.end(),
                                 [](const sButton3D* b) { return b->number == 2; });
  ASSERT_NE(tile, menu.buttons.end());
  const r3d::Geometry& g = *(*tile)->sceneObject->geometry;
  r3d::Vec3 centre;
  r3d::TransformPoint(
      centre, (*tile)->sceneObject->World(),
      {(g.boundsMin.x + g.boundsMax.x) / 2, g.boundsMax.y, (g.boundsMin.z + g.boundsMax.z) / 2});
  const auto at = board_->Camera().Project(centre);
  ASSERT_TRUE(at.has_value());
  board_->OnMouseMove(static_cast<int>(std::lround(at->x)), static_cast<int>(std::lround(at->y)));
  Step();
  ASSERT_TRUE(menu.IsPicked((*tile)->sceneObject));
  EXPECT_TRUE(board_->WantsFrames());
  EXPECT_TRUE(Settles());

  Press(2);
  Step();
  EXPECT_EQ(menu.currentAnimation, "Open_2");
  EXPECT_TRUE(board_->WantsFrames());
  RunIdle();
  EXPECT_TRUE(Settles());
}

// A button is picked through the board's camera where its tile shows, and
// is inactive while its tile is hidden.
TEST_F(SceneMenuBoard, ButtonsArePickedWhereTheirTilesShowThroughTheBoardsCamera) {
  Menu3D& menu = Attach();
  RunIdle();
  sButton3D* play = nullptr;
  sButton3D* choice = nullptr;
  for (sButton3D* b : menu.buttons) {
    if (b->number == 2) play = b;
    if (b->number == 21) choice = b;
  }
  ASSERT_NE(play, nullptr);
  ASSERT_NE(choice, nullptr);
  EXPECT_EQ(play->state, kItemActive);
  EXPECT_EQ(choice->state, kItemInactive);
  // The tile's centre on the screen.
  r3d::Vec3 centre;
  const r3d::Geometry& g = *play->sceneObject->geometry;
  r3d::TransformPoint(
      centre, play->sceneObject->World(),
      {(g.boundsMin.x + g.boundsMax.x) / 2, g.boundsMax.y, (g.boundsMin.z + g.boundsMax.z) / 2});
  const auto at = board_->Camera().Project(centre);
  ASSERT_TRUE(at.has_value());
  board_->OnMouseMove(static_cast<int>(at->x), static_cast<int>(at->y));
  Step();
  EXPECT_TRUE(menu.IsPicked(play->sceneObject));
  EXPECT_TRUE(play->HitTest(0, 0));
  board_->OnMouseMove(2, 2);
  Step();
  EXPECT_FALSE(play->HitTest(0, 0));
  Press(2);
  RunIdle();
  EXPECT_EQ(choice->state, kItemActive);
}

// Names of the scene's objects: "<#7Cam>" is button 7, "<#Camera>" the
// camera, "<#X>" nothing, "<#0>" button 0 with the menu's own id.
TEST_F(SceneMenuBoard, ObjectNamesMakeButtonsTheCameraOrNothing) {
  SceneFile scene;
  for (const char* name : {"<Menu>", "<#7Cam>", "<#Camera>", "<#X>", "<#0>", "#Mirror"}) {
    SceneObject o = TestObject(name, {-1, 0, -1}, {1, 0.1f, 1}, 1, 0x808080FFu);
    o.parent = scene.objects.empty() ? -1 : 0;
    scene.objects.push_back(o);
  }
  WriteScene(scene);
  Menu3D& menu = Attach();
  ASSERT_NE(menu.root, nullptr);
  ASSERT_NE(menu.cameraObject, nullptr);
  EXPECT_EQ(menu.cameraObject->Name(), "<#Camera>");
  std::vector<std::pair<int, std::uint32_t>> buttons;
  for (const sButton3D* b : menu.buttons)
    buttons.emplace_back(b->number, b->Id());
  EXPECT_EQ(buttons, (std::vector<std::pair<int, std::uint32_t>>{{7, kMenuId + 7}, {0, kMenuId}}));
  // No animations: the entry ends at once and presses go through.
  Step();
  EXPECT_TRUE(menu.Idle());
  Press(0);
  EXPECT_EQ(page_.presses, std::vector<std::uint32_t>{kMenuId});
}

}  // namespace
}  // namespace qv
