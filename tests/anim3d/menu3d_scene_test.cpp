// The start page's 3D scene menu without a board: the speed file, the button
// names, the open and close chains with their sounds, presses lost while the
// scene moves, the bounds of a scene, the buttons' places and state looks.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "anim3d/menu3d_scene.h"
#include "anim3d/menu_ini.h"

namespace qv {
namespace {

// Plays nothing: an animation runs until the test ends it.
struct FakePlayer : Menu3DPlayer {
  // Points at the fixture's list, so the record of what was played outlives the menu and its
  // player.
  std::vector<std::pair<std::string, float>>* plays = nullptr;
  std::string running;
  // Starting an animation replaces the one before. It goes on running until the test clears the
  // name, so each test decides when an animation ends.
  bool Play(const std::string& name, float speed) override {
    plays->emplace_back(name, speed);
    running = name;
    return true;
  }
  bool IsRunning(const std::string& name) const override { return running == name; }
};

// Receives what the menu passes on.
struct PageStandIn : sMenuItem {
  PageStandIn() : sMenuItem(nullptr, "page", 0x10000000) {}
  int Message(std::uint32_t code, std::uint32_t id, int) override {
    if (code == kMsgButtonPressed) presses.push_back(id);
    // The menu answers 1 itself when it swallows a message, so a 7 proves that the message was
    // passed on to the page.
    return 7;
  }
  std::vector<std::uint32_t> presses;
};

// Makes a unit box around its own origin with a material of its own, so changing one button's look
// cannot affect another. The texture name "Play1.tga" is what the state looks are derived from.
// Nodes without geometry serve as groups and as the camera.
std::shared_ptr<r3d::Object> Node(const std::string& name, bool withGeometry = true) {
  auto o = std::make_shared<r3d::Object>(name);
  if (withGeometry) {
    o->geometry = r3d::Geometry::Box({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
    auto material = std::make_shared<r3d::Material>();
    material->texture = std::make_shared<r3d::Texture>();
    material->texture->name = "Play1.tga";
    o->geometry->materials = {material};
  }
  return o;
}

constexpr std::uint32_t kMenuId = 0x28000000;

struct SceneMenu : ::testing::Test {
  std::vector<std::pair<std::string, float>> plays;
  std::vector<std::string> sounds;
  std::map<std::string, std::string> files;
  std::string user = "Anna";
  std::vector<std::string> loadedPaths;
  // Buttons 3 and 5 side by side, 31 inside 3, a camera and a mirror.
  std::function<std::shared_ptr<r3d::Object>()> makeScene = [] {
    auto root = std::make_shared<r3d::Object>("root");
    auto scene = Node("Scene", false);
    auto three = Node("<#3>");
    auto inner = Node("<#31Inner");
    // Puts 31 two units behind 3 as seen from negative z, so that a ray through the middle meets
    // both and the nearest has to win.
    inner->local.t = {0, 0, 2};
    three->AddChild(inner);
    scene->AddChild(three);
    auto five = Node("<#5>");
    five->local.t = {3, 0, 0};
    scene->AddChild(five);
    scene->AddChild(Node("<#Camera>", false));
    scene->AddChild(Node("#Mirror"));
    root->AddChild(scene);
    return root;
  };
  FakePlayer* player = nullptr;
  // The page destroys the menu with itself, so a test may delete it earlier but does not have to.
  Menu3D* menu = nullptr;
  r3d::Camera camera;
  // Last: it takes the menu with it before what the menu reports to goes.
  PageStandIn page;

  void SetUp() override {
    // The flag is shared by all menus and is used up by the first entry. Setting it here makes
    // each test start as a first entry, whatever ran before it.
    SetMenu3DFirstEntry(true);
    // The map stands for the disk. For the scene only the key counts, since makeScene supplies the
    // content, while the speed file's text is really read.
    files["skin/MENU3D/menu.dat"] = "scene";
    files["skin/MENU3D/menu.spd"] = "EnterMenu 2.5\nOpen_3 2\n";
    camera.viewWidth = 640;
    camera.viewHeight = 480;
  }

  Menu3DHost Host() {
    Menu3DHost host;
    host.dataFolder = "data";
    host.fileExists = [this](const std::string& p) { return files.count(p) != 0; };
    host.readText = [this](const std::string& p) -> std::optional<std::string> {
      // Looks before using the index operator, which would add an empty entry and make the file
      // exist from then on.
      if (!files.count(p)) return std::nullopt;
      return files[p];
    };
    host.loadScene = [this](const std::string& p,
                            const std::string&) -> std::shared_ptr<r3d::Object> {
      // The path is noted before it is known whether the file exists, so failed attempts are
      // counted too.
      loadedPaths.push_back(p);
      return files.count(p) ? makeScene() : nullptr;
    };
    host.playSound = [this](const std::string& s) { sounds.push_back(s); };
    host.currentUserName = [this] { return user; };
    return host;
  }

  Menu3D* MakeMenu() {
    menu = new Menu3D(&page, "skin/", "menu.dat", nullptr, "startroom", "menu3D", kMenuId, Host());
    // Set after construction, which works because the menu loads its scene and asks for a player
    // in its first Update and not in its constructor.
    menu->makePlayer = [this](r3d::Object&) {
      auto p = std::make_unique<FakePlayer>();
      p->plays = &plays;
      // The menu owns the player and the fixture keeps only a plain pointer to it. The pointer is
      // stale after the menu is deleted, until the next one has loaded its scene.
      player = p.get();
      return p;
    };
    return menu;
  }
  // The pointer at -1, -1 lies outside the view, so a plain step does not depend on the mouse.
  void Step() { menu->Update(0.01f, camera, -1, -1); }
  // The playing animation ends: one step notices, the next starts what is
  // pending.
  void Finish() {
    // Needs a player, so at least one Step must have loaded the scene before Finish is called.
    player->running.clear();
    Step();
    Step();
  }
  // A button's id is the menu's id plus the number in its object's name. The press is sent
  // straight to the menu, without pointer or hit test.
  void Press(std::uint32_t n) { menu->Message(kMsgButtonPressed, kMenuId + n, 0); }
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const auto& [name, speed] : plays)
      out.push_back(name);
    return out;
  }
};

TEST(SceneMenuSpeeds, SpeedFilesReadAsNamesWithFactors) {
  const std::string longName(300, 'a');
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::pair<std::string, float>> want;
  };
  const Case cases[] = {
      {"pairs", "Open_1 2\nClose_1\t0.5", {{"Open_1", 2}, {"Close_1", 0.5f}}},
      {"a missing number keeps the one before", "A 3 B C 4", {{"A", 3}, {"B", 3}, {"C", 4}}},
      {"the first without a number is 1", "A B 2", {{"A", 1}, {"B", 2}}},
      {"no finite number",
       "A nan B inf C 1e999",
       {{"A", 1}, {"nan", 1}, {"B", 1}, {"inf", 1}, {"C", 1}, {"1e999", 1}}},
      {"a long name is cut", longName + " 2", {{std::string(kMenu3DNameMax, 'a'), 2}}},
      {"empty", " \n\t", {}},
  };
  for (const Case& c : cases) {
    // The flag is both read and written: true means that the first entry animation has not been
    // seen yet. These texts have no EnterMenu, so false has no effect on them.
    bool first = false;
    const auto got = ReadMenuSpeeds(c.text, first);
    ASSERT_EQ(got.size(), c.want.size()) << c.what;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].name, c.want[i].first) << c.what;
      EXPECT_EQ(got[i].speed, c.want[i].second) << c.what;
    }
  }
  std::string many;
  // 300 lines are more than the list may hold, and the surplus is dropped without an error.
  for (int i = 0; i < 300; ++i)
    many += "A" + std::to_string(i) + " 1\n";
  bool first = false;
  EXPECT_EQ(ReadMenuSpeeds(many, first).size(), kMenu3DSpeedMax);
}

TEST(SceneMenuSpeeds, OnlyTheFirstEntryAnimationKeepsItsSpeed) {
  bool first = true;
  // The first EnterMenu keeps its 2 and clears the flag, so the second one in the same text
  // already gets the repeat speed. The lookup returns the first match, hence 2. The flag stays
  // cleared for the next text, where even the first EnterMenu is sped up.
  auto speeds = ReadMenuSpeeds("EnterMenu 2 EnterMenu 3", first);
  EXPECT_FALSE(first);
  EXPECT_EQ(MenuAnimationSpeed(speeds, "EnterMenu"), 2);
  EXPECT_EQ(speeds[1].speed, kMenu3DRepeatEntrySpeed);
  speeds = ReadMenuSpeeds("EnterMenu 2", first);
  EXPECT_EQ(MenuAnimationSpeed(speeds, "EnterMenu"), kMenu3DRepeatEntrySpeed);
  // Names match exactly; none gives 1.
  EXPECT_EQ(MenuAnimationSpeed(speeds, "entermenu"), 1);
  // The dot in the folder's name is not an extension. Only the file's own ending is replaced, and
  // one is added when there is none.
  EXPECT_EQ(MenuSpeedPath("a.b/menu.dat"), "a.b/menu.spd");
  EXPECT_EQ(MenuSpeedPath("a.b/menu"), "a.b/menu.spd");
}

TEST(SceneMenuNames, ButtonNumbersComeFromTheDigitsAfterTheMark) {
  const std::pair<const char*, int> cases[] = {
      {"<#7Cam>", 7}, {"<#0>", 0},     {"<#12Play", 12},       {"<#Camera>", -1}, {"<#X>", -1},
      {"<#", -1},     {"#Mirror", -1}, {"<#99999999999>", -1}, {"<7>", -1},
  };
  for (const auto& [name, number] : cases) {
    const r3d::Object o(name);
    EXPECT_EQ(SceneButtonNumber(&o), number) << name;
    EXPECT_EQ(IsSceneButtonObject(o), number >= 0) << name;
  }
  EXPECT_EQ(SceneButtonNumber(nullptr), -1);
}

TEST_F(SceneMenu, TheFirstEntryPlaysAtTheFileSpeedAndLaterOnesFastAndSilent) {
  MakeMenu();
  Step();
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(plays[0], std::make_pair(std::string("EnterMenu"), 2.5f));
  EXPECT_EQ(sounds, std::vector<std::string>{"MenuStart.wav"});
  // Deleting the menu plays a sound of its own, so the sounds are cleared before the second menu
  // is checked for silence.
  delete menu;
  EXPECT_EQ(sounds.back(), "MenuButtonPress.wav");
  plays.clear();
  sounds.clear();
  MakeMenu();
  Step();
  ASSERT_EQ(plays.size(), 1u);
  // The speed file still says 2.5, but the first entry has been used up, so the repeat speed wins
  // and the start sound is left out.
  EXPECT_EQ(plays[0], std::make_pair(std::string("EnterMenu"), kMenu3DRepeatEntrySpeed));
  EXPECT_TRUE(sounds.empty());
}

TEST_F(SceneMenu, AButtonAtTheSameDepthClosesTheOpenOneFirst) {
  MakeMenu();
  Step();
  // Ends EnterMenu. Until then the menu is busy and the press below would be swallowed.
  Finish();
  sounds.clear();
  Press(3);
  Step();
  EXPECT_EQ(plays.back(), std::make_pair(std::string("Open_3"), 2.0f));
  EXPECT_EQ(sounds.back(), "MenuExpand.wav");
  Finish();
  // Nothing is played for a button that is already open, but the page still hears of the press,
  // which is why 3 appears twice in its list.
  Press(3);  // already open: nothing
  Step();
  EXPECT_EQ(plays.back().first, "Open_3");
  EXPECT_TRUE(menu->Idle());
  // 5 lies at the same depth as 3. Close_3 plays first and Open_5 waits, to be started by the
  // second step inside Finish.
  Press(5);
  Step();
  EXPECT_EQ(plays.back().first, "Close_3");
  EXPECT_EQ(sounds.back(), "MenuContract.wav");
  Finish();
  EXPECT_EQ(plays.back().first, "Open_5");
  EXPECT_EQ(sounds.back(), "MenuExpand.wav");
  Finish();
  EXPECT_EQ(Names(), (std::vector<std::string>{"EnterMenu", "Open_3", "Close_3", "Open_5"}));
  EXPECT_EQ(page.presses, (std::vector<std::uint32_t>{kMenuId + 3, kMenuId + 3, kMenuId + 5}));
}

TEST_F(SceneMenu, ADeeperButtonOpensInsideAndAShallowerOneClosesTheChain) {
  MakeMenu();
  Step();
  Finish();
  Press(3);
  Step();
  Finish();
  // 31 lies inside 3, so 3 stays open and the open path is now two deep.
  Press(31);
  Step();
  Finish();
  Press(5);
  // The step starts Close_31. The first Finish ends it and starts Close_3, the second starts
  // Open_5 and the third ends that. The chain closes from the inside out, one animation at a time.
  Step();
  Finish();
  Finish();
  Finish();
  EXPECT_EQ(Names(), (std::vector<std::string>{"EnterMenu", "Open_3", "Open_31", "Close_31",
                                               "Close_3", "Open_5"}));
}

TEST_F(SceneMenu, PressesDuringAnAnimationAreLost) {
  MakeMenu();
  Step();  // EnterMenu runs
  // The 1 is the menu's own answer. A change of focus is held back in the same way as a press, so
  // the page hears of neither while the scene moves.
  EXPECT_EQ(menu->Message(kMsgButtonPressed, kMenuId + 3, 0), 1);
  EXPECT_EQ(menu->Message(kMsgFocusGained, kMenuId + 5, 0), 1);
  Finish();
  // The second Finish gives a queued press the chance to start. None does, so the presses were
  // dropped and not put off.
  Finish();
  EXPECT_EQ(Names(), std::vector<std::string>{"EnterMenu"});
  EXPECT_TRUE(page.presses.empty());
  // Idle again: presses reach the page.
  EXPECT_EQ(menu->Message(kMsgButtonPressed, kMenuId + 99, 0), 7);
  EXPECT_EQ(page.presses, std::vector<std::uint32_t>{kMenuId + 99});
}

TEST_F(SceneMenu, WithoutAUserOpensAreSilentAndClosesStillSound) {
  user = "No User";
  MakeMenu();
  Step();
  Finish();
  // EnterMenu, Open_3, Close_3 and Open_5 are played in turn, and only the close is heard.
  Press(3);
  Step();
  Finish();
  Press(5);
  Step();
  Finish();
  EXPECT_EQ(sounds, std::vector<std::string>{"MenuContract.wav"});
}

TEST_F(SceneMenu, TheDataFolderStandsInAndNoSceneLeavesThePageItsButtons) {
  files.erase("skin/MENU3D/menu.dat");
  files["data/DAT/MENU3D/menu.dat"] = "scene";
  MakeMenu();
  Step();
  // The skin's path is not in the list: the menu asks whether the file exists first and loads only
  // the one it chose.
  EXPECT_EQ(loadedPaths, std::vector<std::string>{"data/DAT/MENU3D/menu.dat"});
  EXPECT_TRUE(menu->usable);
  delete menu;

  files.clear();
  loadedPaths.clear();
  plays.clear();
  sounds.clear();
  MakeMenu();
  Step();
  // The second step checks that a failed load is not tried again in each frame: one path is
  // recorded after two steps.
  Step();
  EXPECT_FALSE(menu->usable);
  // A menu without a scene has to count as idle, or the page would wait for an animation that does
  // not come.
  EXPECT_TRUE(menu->Idle());
  EXPECT_TRUE(plays.empty());
  EXPECT_TRUE(sounds.empty());
  EXPECT_EQ(loadedPaths.size(), 1u);
}

TEST_F(SceneMenu, ASceneWithTooManyButtonsIsRefused) {
  makeScene = [] {
    auto root = std::make_shared<r3d::Object>("root");
    // Running up to and including the maximum makes one button too many. The whole scene is then
    // refused, not cut down to the allowed number, so neither a root nor any buttons are left.
    for (std::size_t i = 0; i <= kMenu3DButtonMax; ++i)
      root->AddChild(Node("<#" + std::to_string(i) + ">", false));
    return root;
  };
  MakeMenu();
  Step();
  EXPECT_FALSE(menu->usable);
  EXPECT_EQ(menu->root, nullptr);
  EXPECT_TRUE(menu->buttons.empty());
  EXPECT_TRUE(menu->Idle());
}

TEST_F(SceneMenu, OpeningStopsAtTheDeepestLevelKept) {
  makeScene = [] {
    auto root = std::make_shared<r3d::Object>("root");
    r3d::Object* at = root.get();
    // Each button is nested in the one before, which makes a chain one level deeper than the menu
    // keeps open.
    for (std::size_t i = 1; i <= kMenu3DOpenDepthMax + 1; ++i) {
      auto child = Node("<#" + std::to_string(i) + ">", false);
      // The plain pointer is taken before the move, since child is empty afterwards.
      r3d::Object* next = child.get();
      at->AddChild(std::move(child));
      at = next;
    }
    return root;
  };
  MakeMenu();
  Step();
  Finish();
  // Each press goes one level deeper, so nothing has to close. The last one finds the path full:
  // it plays nothing, the path keeps its length, and the menu stays idle.
  for (std::size_t i = 1; i <= kMenu3DOpenDepthMax + 1; ++i) {
    Press(static_cast<std::uint32_t>(i));
    Step();
    Finish();
  }
  EXPECT_EQ(menu->openPath.size(), kMenu3DOpenDepthMax);
  EXPECT_EQ(plays.back().first, "Open_" + std::to_string(kMenu3DOpenDepthMax));
  EXPECT_TRUE(menu->Idle());
}

TEST_F(SceneMenu, TheSceneSetsTheCameraAndItsButtonsFollowTheirObjects) {
  MakeMenu();
  Step();
  r3d::Object* cam = menu->root->FindByName("<#Camera>");
  ASSERT_NE(cam, nullptr);
  EXPECT_EQ(menu->cameraObject, cam);
  ASSERT_NE(menu->mirror, nullptr);
  EXPECT_EQ(menu->mirror->Parent(), nullptr);  // held apart, drawn by the menu
  ASSERT_EQ(menu->buttons.size(), 3u);
  EXPECT_EQ(menu->buttons[0]->number, 3);
  EXPECT_EQ(menu->buttons[0]->Id(), kMenuId + 3);
  // Place the camera 10 units in front of button 3 (which stands at the origin).
  cam->local.t = {0, 0, -10};
  // Changing the local position is not enough: the world matrices have to be worked out again
  // before the step copies the camera object's place into camera.
  menu->root->UpdateMatrix();
  Step();
  EXPECT_EQ(camera.transform.t.z, -10);
  sButton3D* three = menu->buttons[0];
  EXPECT_EQ(three->state, kItemActive);
  EXPECT_GT(three->width, 0);
  EXPECT_GT(three->height, 0);
  // Centred in the view (menu pixels, y up from the bottom).
  EXPECT_NEAR(three->x + three->width / 2, 320, 0.5);
  // y is the top edge and runs upwards, so the centre is y minus half the height: 240 in a view
  // 480 high.
  EXPECT_NEAR(three->y - three->height / 2, 240, 0.5);
  EXPECT_EQ(three->radius, std::max(three->width, three->height) / 2);
  // The pointer on the centre picks the nearest button object.
  menu->Update(0.01f, camera, 320, 240);
  // Seen from z = -10, the front of 3 is 9.5 away and that of 31, at z = 2, is 11.5, so 3 is
  // picked. HitTest goes by the picked object: with the same arguments it is true for 3 and false
  // for the other button.
  EXPECT_TRUE(menu->IsPicked(three->sceneObject));
  EXPECT_TRUE(three->HitTest(0, 0));
  EXPECT_FALSE(menu->buttons[2]->HitTest(0, 0));
  // A hidden object makes its button inactive.
  three->sceneObject->visible = false;
  Step();
  EXPECT_EQ(three->state, kItemInactive);
  // Without a camera object the camera stands at (0, 2, -5).
  delete menu;
  MakeMenu();
  // The scene is replaced after the menu was made but before it is loaded, so this bare root is
  // the one it gets.
  makeScene = [] { return std::make_shared<r3d::Object>("root"); };
  Step();
  EXPECT_EQ(camera.transform.t.y, 2);
  EXPECT_EQ(camera.transform.t.z, -5);
}

// A button's description and where its box stands come from the page's
// ini: "Desc-menu3D<N>" and "DescAlign-menu3D<N>", whose first character is
// taken when it is a digit; a box without one stands where the menus put
// boxes by default (3), and a button without a description has no box.
TEST_F(SceneMenu, ButtonsTakeTheirDescriptionsFromThePagesIni) {
  const std::string folder = ::testing::TempDir() + "/scene_menu_ini";
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/MainPage.ini") << "[startroom]\n"
                                             "Desc-menu3D3=Kids\n"
                                             "DescAlign-menu3D3=4\n"
                                             "Desc-menu3D5=Play\n"
                                             "DescAlign-menu3D5=x\n"
                                             "Desc-menu3D31=Puzzles\n";
  const MenuIni ini(folder);
  ASSERT_TRUE(ini.Loaded());
  menu = new Menu3D(&page, "skin/", "menu.dat", &ini, "startroom", "menu3D", kMenuId, Host());
  menu->makePlayer = [this](r3d::Object&) {
    auto p = std::make_unique<FakePlayer>();
    p->plays = &plays;
    return p;
  };
  Step();
  ASSERT_EQ(menu->buttons.size(), 3u);
  struct Want {
    int number;
    const char* description;
    int align;
    bool box;
  };
  // 3 has the digit 4 and keeps it. 5 has "x", which is no digit, and 31 has no entry at all, so
  // both end at the default 3.
  const Want wants[] = {{3, "Kids", 4, true}, {31, "Puzzles", 3, true}, {5, "Play", 3, true}};
  for (const Want& want : wants) {
    SCOPED_TRACE(want.number);
    const auto it = std::find_if(menu->buttons.begin(), menu->buttons.end(),
                                 [&](const sButton3D* b) { return b->number == want.number; });
    ASSERT_NE(it, menu->buttons.end());
    EXPECT_EQ((*it)->description, want.description);
    EXPECT_EQ((*it)->descriptionAlign, want.align);
    EXPECT_EQ((*it)->descriptionBoxEnabled, want.box);
  }
  // The ini and the folder belong to this test body, so the menu is deleted here and not left to
  // the page, which goes later.
  delete menu;
  menu = nullptr;
  std::filesystem::remove_all(folder);
}

TEST_F(SceneMenu, ButtonsDrawTheirObjectsWithTheTexturesOfTheirState) {
  // Only Play0 and Play2 exist: the pressed look falls back on the focused one.
  std::map<std::string, std::shared_ptr<r3d::Texture>> textures;
  for (const char* name : {"Play0.tga", "Play2.tga"}) {
    textures[name] = std::make_shared<r3d::Texture>();
    textures[name]->name = name;
  }
  Menu3DHost host = Host();
  // Returns null for a missing picture, which is what sends the pressed look back to the focused
  // one. It refers to the local map, so the menu has to be gone before the map is.
  host.loadTexture = [&](const std::string& name) -> std::shared_ptr<r3d::Texture> {
    return textures.count(name) ? textures[name] : nullptr;
  };
  menu = new Menu3D(&page, "skin/", "menu.dat", nullptr, "s", "p", kMenuId, host);
  // Loading directly, without a step, leaves the entry animation out of the way.
  menu->LoadScene();
  sButton3D* three = menu->buttons[0];
  // The selectable look is the object's own Play1 material. RestoreMaterials has to put back this
  // very object, so the comparison below is by pointer and not by texture name.
  const auto own = three->sceneObject->geometry->materials[0];
  const std::pair<int, std::string> looks[] = {
      {kVisualNotSelectable, "Play0.tga"},
      {kVisualSelectable, "Play1.tga"},
      {kVisualSelected, "Play2.tga"},
      {kVisualPressed, "Play2.tga"},
  };
  for (const auto& [visual, texture] : looks) {
    three->visualState = visual;
    three->UseStateMaterials();
    EXPECT_EQ(three->sceneObject->geometry->materials[0]->texture->name, texture) << visual;
    three->RestoreMaterials();
    EXPECT_EQ(three->sceneObject->geometry->materials[0], own);
  }
  // Drawn only while the board draws the menu: mirror (depth only, its
  // blended faces too, before its own material comes back), then the scene.
  struct MirrorStateDevice : r3d::RecordingDevice {
    void DrawObject(const r3d::Object& object) override {
      r3d::RecordingDevice::DrawObject(object);
      pending.push_back(&object);
    }
    // The material state each object drawn since the last flush has now.
    void RenderTransparentFaces() override {
      r3d::RecordingDevice::RenderTransparentFaces();
      // Groups such as the root have no geometry of their own and are skipped.
      for (const r3d::Object* o : pending)
        if (o->geometry != nullptr && !o->geometry->materials.empty())
          flushedStates.push_back(o->geometry->materials[0]->mirror);
      pending.clear();
    }
    std::vector<const r3d::Object*> pending;
    std::vector<bool> flushedStates;
  } device;
  // The first draw comes before the board has taken the menu over and has to leave the device
  // untouched.
  menu->Draw(device, camera);
  EXPECT_TRUE(device.calls.empty());
  menu->SetDrawnByBoard(true);
  menu->Draw(device, camera);
  EXPECT_EQ(device.calls,
            (std::vector<std::string>{"object #Mirror", "flush", "object root", "flush"}));
  ASSERT_FALSE(device.flushedStates.empty());
  EXPECT_TRUE(device.flushedStates.front());
  // Drawing puts the state's materials on for a moment, so the object must have its own one back
  // afterwards.
  EXPECT_EQ(three->sceneObject->geometry->materials[0], own);
  delete menu;
}

}  // namespace
}  // namespace qv
