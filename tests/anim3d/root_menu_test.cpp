// The root menu, the start page and the menu's public operations, on a small
// MainPage.ini and services that write down what the menu asks of the
// window system.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

#include "anim3d/font_list.h"
#include "anim3d/kids_page.h"
#include "anim3d/menu3d_ops.h"
#include "anim3d/menu3d_scene.h"
#include "anim3d/menu_frame.h"
#include "anim3d/menu_services.h"
#include "anim3d/root_menu.h"
#include "anim3d/start_page.h"
#include "menu_test_support.h"
#include "page_test_support.h"

namespace qv {
namespace {

using menutest::Input;

// The tests take their expected numbers from here: a drag area 20 high, OnlineText at (100, 40)
// with Join at (410, 42), and circles around (256, 256). One test also searches for the text
// "SmallButtonRadius=160", so that key must keep this spelling.
constexpr char kIni[] = R"([global]
WinMoveX1=0
WinMoveY1=0
WinMoveX2=512
WinMoveY2=20
x-OnlineText=100
y-OnlineText=40
dx-OnlineText=300
dy-OnlineText=16
x-Join=410
y-Join=42
dx-Join=60
dy-Join=18
x-OnlineText2=100
y-OnlineText2=60
dx-OnlineText2=300
dy-OnlineText2=16
[startroom]
BigButtonRadius=130
SmallButtonRadius=160
AngleIncrement=8
RoomCenterX=256
RoomCenterY=256
x-MainPlay=0
y-MainPlay=0
dx-MainPlay=96
dy-MainPlay=96
r-MainPlay=48
x-MainLearn=0
dx-MainLearn=96
dy-MainLearn=96
r-MainLearn=48
x-MainKids=0
dx-MainKids=96
dy-MainKids=96
r-MainKids=48
Selectable-MainPlay=play1
Pressed-MainPlay=play3
Selectable-MainLearn=learn1
Pressed-MainLearn=learn3
x-Out=486
y-Out=506
dx-Out=20
dy-Out=20
x-In0=10
y-In0=42
dx-In0=32
dy-In0=32
r-In0=16
x-UserName=45
y-UserName=34
dx-UserName=200
dy-UserName=16
dy-TitleBig=32
dy-top=24
)";

// All eighteen small buttons get the place (7, 9), so a button still found there was not put on
// the ring. The keys carry no section header: they must follow kIni directly, whose last section
// is [startroom].
std::string PlayButtons() {
  std::string s;
  for (const char* base : {"Play", "Learn", "Kids"})
    for (int i = 0; i < 6; ++i) {
      const std::string n = base + std::to_string(i);
      s += "x-" + n + "=7\ny-" + n + "=9\ndx-" + n + "=48\ndy-" + n + "=48\nr-" + n + "=24\n";
    }
  return s;
}

// What the menu asked of the window system.
struct FakeWindows {
  MenuRect frame{100, 100, 512, 512};
  MenuRect work{0, 0, 1024, 768};
  MenuRect screen{0, 0, 1024, 768};
  std::vector<MenuRect> placed;
  std::vector<int> posted;
  std::vector<int> sent;
  std::map<int, bool> checks;
  std::vector<std::array<int, 3>> layout;
  std::vector<std::array<int, 3>> boards;
  std::map<int, bool> slots;
  int room = 0;
  int logins = 0;
  int minimised = 0;
  bool leftDown = false;
  bool captured = false;
  std::string folder;

  void Install() {
    // The installed functions point into this object, so it has to live until TearDown() empties
    // the services again.
    Menu3DServices s;
    s.mainWindowFrame = [this](MenuRect& f) {
      f = frame;
      return true;
    };
    s.workArea = [this] { return work; };
    s.screen = [this] { return screen; };
    // A width or height of 0 keeps the present one, so {120, 120, 0, 0} moves a 512 by 512 window
    // without resizing it. Updating frame as well lets the menu read back the result of its own
    // request.
    s.placeMainWindow = [this](const MenuRect& f) {
      placed.push_back(f);
      frame.x = f.x;
      frame.y = f.y;
      if (f.width > 0) frame.width = f.width;
      if (f.height > 0) frame.height = f.height;
    };
    s.minimiseMainWindow = [this] { ++minimised; };
    s.postCommand = [this](int c) { posted.push_back(c); };
    s.sendMainCommand = [this](int c) { sent.push_back(c); };
    s.checkMenuCommand = [this](int c, bool on) { checks[c] = on; };
    s.runLoginDialog = [this] { ++logins; };
    s.currentRoom = [this] { return room; };
    // Indexing the map enters an unknown slot as false, so a slot that no test has mentioned
    // counts as hidden.
    s.windowSlotShown = [this](int slot) { return slots[slot]; };
    // Operation 6 also changes the slot, a nonzero value showing it, so the next windowSlotShown
    // call agrees with it. Other operations are just recorded.
    s.windowLayoutCommand = [this](int op, int slot, int value) {
      layout.push_back({op, slot, value});
      if (op == 6) slots[slot] = value != 0;
    };
    s.currentUserName = [] { return std::string("Ann"); };
    s.menuDataFolder = [this] { return folder; };
    s.physicalLeftButtonDown = [this] { return leftDown; };
    s.captureMouse = [this](bool on) { captured = on; };
    s.mouseCaptured = [this] { return captured; };
    s.hasBoardView = [] { return true; };
    s.hasDisplay = [] { return true; };
    s.placeBoard = [this](int x, int y, int size) { boards.push_back({x, y, size}); };
    TheMenu3DServices() = s;
  }
};

// SetUp() prepares the folder, the services and the start state but builds no menu. A test sets
// the fields of windows_ first and then calls Make(), because the menu already asks the services
// while it is being built.
class RootMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("qv_root_menu_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    std::ofstream(dir_ / "MainPage.ini") << kIni << PlayButtons();
    windows_.folder = dir_.string();
    windows_.Install();
    // The window mode, start index and start group live outside the fixture, so a value left by
    // the previous test has to be reset by hand.
    SetLargeWindowMode(false);
    SetCurrentStartIndex(0);
    SetCurrentStartGroup(0);
  }
  // The menu goes first, while the services can still answer it. The services are emptied next,
  // since their functions point into windows_, which ends with the fixture.
  void TearDown() override {
    DestroyRootMenu();
    TheMenu3DServices() = {};
    std::filesystem::remove_all(dir_);
  }
  // The menu gets the size the fake window has at this moment. A test that calls this again must
  // fetch the pages and buttons it goes on using from the new menu.
  sMenu* Make(int mode) {
    return CreateRootMenu(mode, windows_.frame.width, windows_.frame.height);
  }
  sPageMain* Start() { return RootMenu()->StartPage(); }
  // The message goes straight to the start page, past the root and the pointer. It needs a menu
  // that has a start page; with kMenuModeRooms, StartPage() gives null.
  void Press(std::uint32_t id) { Start()->Message(kMsgButtonPressed, id, 0); }

  Input input_;
  FakeWindows windows_;
  std::filesystem::path dir_;
};

// A side of exactly 512 is still small, and one pixel more on one side is enough for the large
// layout. The expected board sizes fit 1800 * height / 512, which gives 1800 for 512 and 2700 for
// 768; the width of 513 does not enter.
TEST_F(RootMenuTest, TheStartPageTakesTheLargeLayoutFromAWindowOver512) {
  const struct {
    int width, height;
    bool large;
    int boardSize;
  } cases[] = {{512, 512, false, 0}, {513, 512, true, 1800}, {512, 768, true, 2700}};
  const MenuIni ini(dir_.string());
  for (const auto& c : cases) {
    windows_.frame = {0, 0, c.width, c.height};
    // The page is built here without CreateRootMenu(), so the test itself has to make the screen
    // size agree with the window's frame.
    SetMenuScreenSize(static_cast<float>(c.width), static_cast<float>(c.height));
    // Each case counts its own board placements, so those of the case before must go.
    windows_.boards.clear();
    sMenuItem holder(nullptr, nullptr, 1);
    auto* page = new sPageMain(&holder, nullptr, kStartPageId, ini);
    EXPECT_EQ(page->titleBigBitmap->state == kItemActive, c.large) << c.width << "x" << c.height;
    EXPECT_EQ(page->titleSmallBitmap->state == kItemActive, !c.large);
    EXPECT_EQ(page->loginButton->descriptionAlign, c.large ? 3 : 0);
    if (c.large) {
      ASSERT_EQ(windows_.boards.size(), 1u);
      EXPECT_EQ(windows_.boards[0][2], c.boardSize);
      // The board is placed by its centre, in whole pixels: a width of 513 gives 256.
      EXPECT_EQ(windows_.boards[0][0], c.width / 2);
    } else {
      EXPECT_TRUE(windows_.boards.empty());  // the first layout stands as read
    }
  }
  // The menu's own layout puts the window in the shape the mode says.
  windows_.frame = {0, 0, 800, 800};
  SetLargeWindowMode(false);
  Make(kMenuModeStart);
  EXPECT_EQ(windows_.frame.width, 512);
  // The last placement is the one that stands, however many the building made. The size of 1800
  // belongs to the height of 512, which shows that the board was laid out after the window had
  // left 800 by 800.
  EXPECT_EQ(windows_.boards.back()[2], 1800);
  EXPECT_EQ(Start()->loginButton->descriptionAlign, 5);
}

// A focused round button's description waits for the pointer's rest to
// end: until it shows the menu asks for frames (a 3D board steps the menu
// only then), and once shown, or without a description, it asks for none.
TEST_F(RootMenuTest, AWaitingDescriptionAsksForFramesUntilItShows) {
  // The button is taken from a complete menu because Menu3DDescriptionWaits() takes no argument
  // and has to find the waiting button itself. The text, the enabled box and the focus are all set
  // before the first question.
  sCircleButton* play = Make(kMenuModeStart)->StartPage()->playGroup->mainButton;
  ASSERT_NE(play, nullptr);
  play->SetDescription("Play", 4);
  play->descriptionBoxEnabled = true;
  play->SetFocus(true);
  EXPECT_TRUE(Menu3DDescriptionWaits());
  // The button's own steps count the rest (a whole frame of the menu would
  // take the focus away from a pointer that is not over it).
  for (int i = 0; i < 10 && Menu3DDescriptionWaits(); ++i)
    play->Action(0.1f);
  // The loop also ends after ten steps, one second in all, so this check tells a description that
  // has appeared from a wait that just ran out of steps.
  EXPECT_TRUE(play->descriptionShown);
  EXPECT_FALSE(Menu3DDescriptionWaits());
  play->description.clear();
  // The shown flag is cleared too, so that the empty text alone has to account for the answer
  // below.
  play->descriptionShown = false;
  EXPECT_FALSE(Menu3DDescriptionWaits());
}

TEST_F(RootMenuTest, TheBigButtonsStandOnTheirCircleAndBadRadiiLeaveTheSmallOnesAlone) {
  sPageMain* page = Make(kMenuModeStart)->StartPage();
  const sCircleButton* play = page->playGroup->mainButton;
  // The Play button stands at 150 degrees. Its x is 130 * cos(150) + 256 - 48, about 95.4 and so
  // 95 after floor(). The y names the bottom edge, so the full height of 96 is added after half of
  // it was taken off: 65 + 256 - 48 + 96 = 369.
  const double a = 150 * kMenuPi / 180;
  EXPECT_EQ(play->x, std::floor(std::cos(a) * 130 + 256 - 48));
  EXPECT_EQ(play->y, std::floor(std::sin(a) * 130 + 256 - 48 + 96));
  // The first Play button: 150 - 3S - B - 2g + S/2 on the ring of 160.
  const double s = 2 * std::asin(24.0 / 160) * 180 / kMenuPi;
  const double b = std::asin(48.0 / 130) * 180 / kMenuPi;
  // A small button covers s = 17.25 degrees of its ring and half the big one covers b = 21.67.
  // With two gaps of AngleIncrement 8, that makes 150 - 51.76 - 21.67 - 16 + 8.63 = 69.2 degrees
  // and an x of 288. One pixel of tolerance allows for rounding across a whole number before
  // floor().
  const double a0 = (150 - 3 * s - b - 16 + s / 2) * kMenuPi / 180;
  EXPECT_NEAR(page->playGroup->buttons[0]->x, std::floor(std::cos(a0) * 160 + 256 - 24), 1);

  // A ring smaller than its buttons (and none at all) places nothing.
  for (const char* ring : {"10", "0"}) {
    std::string text = kIni;
    // The 21 is the length of the text searched for. If kIni no longer held it, find() would give
    // npos and replace() would throw.
    text.replace(text.find("SmallButtonRadius=160"), 21, std::string("SmallButtonRadius=") + ring);
    std::ofstream(dir_ / "MainPage.ini") << text << PlayButtons();
    page = Make(kMenuModeStart)->StartPage();
    // In the formula above, a ring of 10 would need the arcsine of 24 / 10, which has no real
    // value, and a ring of 0 would divide by zero. The buttons must therefore keep the (7, 9) read
    // from the file.
    EXPECT_EQ(page->playGroup->buttons[0]->x, 7) << ring;
    EXPECT_EQ(page->kidsGroup->buttons[3]->y, 9) << ring;
    EXPECT_FALSE(std::isnan(page->playGroup->mainButton->x));
  }
}

// In the valid rows of the first kind the index is the low part of the id less 3: 5 gives 2, 0xC
// gives 9 and 0x10 gives 13. The six Play choices come first, then Learn from 6 and Kids from 10.
// By the same rule 0x20 would give 29, which is past the table.
TEST_F(RootMenuTest, ChoicesAskTheLobbyThroughTheRequest) {
  const struct {
    std::uint32_t id;
    int request, index;
  } cases[] = {
      {0x20000005, 9, 2},        // Play2
      {0x28000000 + 23, 9, 2},   // the scene's button for Play2
      {0x20000010, 17, 13},      // Kids3
      {0x2000000C, 3, 9},        // Learn3
      {0x28000000 + 15, -1, 0},  // a scene button without a choice
      {0x20000020, -1, 0},       // past the table
  };
  for (const auto& c : cases) {
    // A new menu starts with the request at -1, so the cases that must ask for nothing do not see
    // the answer of the case before. The start index outlives the menu and is reset separately.
    sMenu* root = Make(kMenuModeStart);
    SetCurrentStartIndex(0);
    Press(c.id);
    EXPECT_EQ(root->lobbyRequest, c.request) << std::hex << c.id;
    EXPECT_EQ(CurrentStartIndex(), c.index) << std::hex << c.id;
  }
}

// The scene's buttons stand in for the big ones while a scene loads: a press
// on scene button 23 asks for Play2's room once the scene is still; a scene
// that does not load gives the big buttons back.
TEST_F(RootMenuTest, TheSceneMenuStandsInForTheBigButtonsWhileItHasAScene) {
  // The loader below holds this by reference, so setting it to false later makes the same loader
  // fail for the second menu.
  bool sceneThere = true;
  TheSceneMenuHost().loadScene = [&](const std::string&,
                                     const std::string&) -> std::shared_ptr<r3d::Object> {
    if (!sceneThere) return nullptr;
    auto root = std::make_shared<r3d::Object>("root");
    // The node's name carries the button's number; this child becomes the one entry in
    // scene->buttons and is pressed below as kSceneMenuId + 23.
    root->AddChild(std::make_shared<r3d::Object>("<#23>"));
    return root;
  };
  r3d::Camera camera;
  Menu3D* attached = nullptr;
  TheSceneMenuBoard().camera = [&] { return &camera; };
  TheSceneMenuBoard().attach = [&](Menu3D* m) { attached = m; };
  // Being declared last, this object is destroyed first, also when an ASSERT leaves the test
  // early. The functions that refer to camera, attached and sceneThere are therefore gone before
  // those variables are.
  struct Reset {
    ~Reset() {
      TheSceneMenuHost() = {};
      TheSceneMenuBoard() = {};
    }
  } reset;

  sMenu* root = Make(kMenuModeStart);
  sPageMain* page = Start();
  ASSERT_NE(page->scene, nullptr);
  EXPECT_EQ(page->playGroup->mainButton->state, kItemInactive);
  // The scene is loaded and attached in the page's step, not while the menu is built, so its
  // buttons can be looked at only after this call.
  page->Action(0.01f);
  EXPECT_EQ(attached, page->scene);
  ASSERT_EQ(page->scene->buttons.size(), 1u);
  // No animation control on a scene without animations: the entry ends at once.
  page->Action(0.01f);
  ASSERT_TRUE(page->scene->Idle());
  // The press goes to the scene itself and not through Press(), so the way from the scene over the
  // page to the root's request is covered as well.
  page->scene->Message(kMsgButtonPressed, kSceneMenuId + 23, 0);
  EXPECT_EQ(root->lobbyRequest, 9);
  EXPECT_EQ(CurrentStartIndex(), 2);
  EXPECT_EQ(page->playGroup->mainButton->state, kItemInactive);

  sceneThere = false;
  page = Make(kMenuModeStart)->StartPage();
  // The big buttons start hidden again because a loader is installed; that it fails comes out in
  // the first step, which then brings them back.
  EXPECT_EQ(page->playGroup->mainButton->state, kItemInactive);
  page->Action(0.01f);
  EXPECT_FALSE(page->scene->usable);
  // The variable still held the first scene, so a null here means that attach was called with null
  // and the board let go of it.
  EXPECT_EQ(attached, nullptr);
  for (auto* g : {page->playGroup, page->learnGroup, page->kidsGroup})
    EXPECT_EQ(g->mainButton->state, kItemActive);
}

// Over a flat board or without OpenGL there is no camera for the scene: the
// big buttons are the way in and the scene waits, its entry still to come,
// until a 3D board shows it.
TEST_F(RootMenuTest, WithoutA3DBoardTheBigButtonsShowAndTheSceneWaits) {
  TheSceneMenuHost().loadScene = [](const std::string&,
                                    const std::string&) -> std::shared_ptr<r3d::Object> {
    auto root = std::make_shared<r3d::Object>("root");
    root->AddChild(std::make_shared<r3d::Object>("<#21>"));
    return root;
  };
  r3d::Camera camera;
  // The camera function reads this pointer at each call, so assigning to it switches between a
  // flat and a 3D board while the menu stands.
  r3d::Camera* board = nullptr;
  TheSceneMenuBoard().camera = [&] { return board; };
  TheSceneMenuBoard().attach = [](Menu3D*) {};
  struct Reset {
    ~Reset() {
      TheSceneMenuHost() = {};
      TheSceneMenuBoard() = {};
    }
  } reset;

  Make(kMenuModeStart);
  sPageMain* page = Start();
  // The states come in the order Play, Learn, Kids, so one comparison with three equal values
  // covers all the groups.
  const auto bigButtons = [page] {
    std::vector<int> states;
    for (auto* g : {page->playGroup, page->learnGroup, page->kidsGroup})
      states.push_back(g->mainButton->state);
    return states;
  };
  EXPECT_EQ(bigButtons(), std::vector<int>(3, kItemActive));
  page->Action(0.01f);
  EXPECT_EQ(bigButtons(), std::vector<int>(3, kItemActive));
  EXPECT_FALSE(page->scene->loaded);
  // Steps without a camera do not use up the entry animation; it is still pending when the 3D
  // board arrives.
  EXPECT_EQ(page->scene->pendingAnimation, kMenu3DEnterAnimation);

  board = &camera;
  page->Action(0.01f);
  EXPECT_TRUE(page->scene->loaded);
  // One step with a camera both loads the scene and hides the big buttons, so the two ways in do
  // not show together.
  EXPECT_EQ(bigButtons(), std::vector<int>(3, kItemInactive));
  // The board goes flat again: the big buttons come back.
  board = nullptr;
  page->Action(0.01f);
  EXPECT_EQ(bigButtons(), std::vector<int>(3, kItemActive));
}

TEST_F(RootMenuTest, OutPlaysTheCloseSoundBeforeAskingToCloseAndLoginAsksNothing) {
  sMenu* root = Make(kMenuModeStart);
  Press(kLoginButtonId);
  EXPECT_EQ(windows_.logins, 1);
  // Login opens its dialog without a lobby choice, so the request keeps its starting value.
  EXPECT_EQ(root->lobbyRequest, -1);
  Press(kMinButtonId);
  EXPECT_EQ(windows_.minimised, 1);
  Press(kOutButtonId);
  // The list holds exactly one command, so neither the login nor the minimise button has sent one
  // before.
  EXPECT_EQ(windows_.sent, std::vector<int>{2});
  // Out is a lobby choice of its own: it sets request 8 and start index 15, besides the command
  // above.
  EXPECT_EQ(root->lobbyRequest, 8);
  EXPECT_EQ(CurrentStartIndex(), 15);
}

TEST_F(RootMenuTest, MaxFillsAWorkAreaBigEnoughAndComesBackToTheCentredSmallWindow) {
  // A width of 742 is refused although the height is 1000, while further down a height of 740 is
  // accepted at a width of 1024. One minimum shared by both sides would not pass this test.
  windows_.work = {0, 0, 742, 1000};
  Make(kMenuModeStart);
  // Building the menu may already have placed the window, and only placements caused by the button
  // are to count.
  windows_.placed.clear();
  Press(kMaxButtonId);
  EXPECT_FALSE(LargeWindowMode());
  EXPECT_TRUE(windows_.placed.empty());

  windows_.work = {0, 0, 1024, 740};
  Press(kMaxButtonId);
  ASSERT_FALSE(windows_.placed.empty());
  EXPECT_TRUE(LargeWindowMode());
  EXPECT_EQ(windows_.frame.width, 1024);
  EXPECT_EQ(windows_.frame.height, 740);

  Press(kMaxButtonId);
  EXPECT_FALSE(LargeWindowMode());
  // The window is centred on the whole screen, not on the work area: y is (768 - 512) / 2 = 128,
  // where the work area's height of 740 would give 114.
  EXPECT_EQ(windows_.frame.x, (1024 - 512) / 2);
  EXPECT_EQ(windows_.frame.y, (768 - 512) / 2);
  EXPECT_EQ(windows_.frame.width, 512);
}

TEST_F(RootMenuTest, SelectingAGroupSwapsItsBigButtonsPicturesAndGivesThemBack) {
  sPageMain* page = Make(kMenuModeStart)->StartPage();
  sCircleButton* play = page->playGroup->mainButton;
  sCircleButton* learn = page->learnGroup->mainButton;
  // The pictures are noted before the first press, because selecting a group exchanges the entries
  // 1 and 3 in place.
  const auto play1 = play->images[1], play3 = play->images[3];
  const auto learn1 = learn->images[1], learn3 = learn->images[3];
  // With equal pictures the swap could not be seen and the checks below would pass without it.
  ASSERT_NE(play1, play3);
  Press(kMainPlayId);
  EXPECT_EQ(play->images[1], play3);
  EXPECT_EQ(CurrentStartGroup(), 0);
  EXPECT_EQ(page->selectedGroup, page->playGroup);
  EXPECT_EQ(page->playGroup->state, kItemActive);
  // Choosing Learn has to undo Play's swap as well as make its own, so both entries of both
  // buttons are checked.
  Press(kMainLearnId);
  EXPECT_EQ(play->images[1], play1);
  EXPECT_EQ(play->images[3], play3);
  EXPECT_EQ(learn->images[1], learn3);
  EXPECT_EQ(learn->images[3], learn1);
  EXPECT_EQ(CurrentStartGroup(), 1);
}

TEST_F(RootMenuTest, TheUserNameIsCopiedCutAndCentredInTheLargeWindow) {
  sPageMain* page = Make(kMenuModeStart)->StartPage();
  // The first name comes from the currentUserName service, before any call of SetMenu3DUserName().
  EXPECT_STREQ(page->userNameText->text, "Ann");
  // The 126 letters and the two-byte character make 128 bytes. A cut after 127 would leave half a
  // character, so the whole character has to go and 126 bytes remain.
  std::string name(126, 'a');
  name += "\xC3\xBC";  // a two-byte character across the 127th byte
  {
    // The caller's string ends with this block, so the check after it holds only if the menu made
    // its own copy.
    std::string caller = name;
    SetMenu3DUserName(caller.c_str());
  }
  EXPECT_EQ(std::string(page->userNameText->text), std::string(126, 'a'));
}

// A navigation page that writes down what the root hands it.
class RecordingNavigation : public sNavigationPageBase {
 public:
  explicit RecordingNavigation(sMenu* root)
      : sNavigationPageBase(root, nullptr, kNavigationPageId) {}
  // The answer of 7 is there to be recognised when the root passes a page's result back to its
  // caller.
  int Message(std::uint32_t code, std::uint32_t id, int) override {
    messages.push_back({code, id});
    return 7;
  }
  void Show(int which) override { shown.push_back(which); }
  void SetStartIndex(int value) override { startIndex = value; }
  std::vector<std::pair<std::uint32_t, std::uint32_t>> messages;
  std::vector<int> shown;
  // The refresh in the test sets 0, so the start has to be a different number for the call to be
  // noticed.
  int startIndex = -5;
};

TEST_F(RootMenuTest, JoinPostsConnectAndOnlyItsPressStaysFromTheNavigationPage) {
  // In a mode without pages, the recorder is the only navigation page under the root.
  sMenu* root = Make(kMenuModeStart + 5);  // a mode without pages
  // Building the page with the root as its parent is enough for the root to find it; no further
  // call registers it.
  auto* nav = new RecordingNavigation(root);
  root->Message(kMsgButtonPressed, kJoinButtonId, 0);
  EXPECT_EQ(windows_.posted, std::vector<int>{40198});
  EXPECT_TRUE(nav->messages.empty());
  // Button down and gained focus of the same Join button do reach the page, and the page's answer
  // comes back through the root. The press before them was handled by the root alone.
  EXPECT_EQ(root->Message(kMsgButtonDown, kJoinButtonId, 0), 7);
  root->Message(kMsgFocusGained, kJoinButtonId, 0);
  ASSERT_EQ(nav->messages.size(), 2u);
  EXPECT_EQ(nav->messages[0].first, kMsgButtonDown);
  // The call finds the page through the menu and sets its start index, which turns the recorder's
  // -5 into 0.
  RefreshMenu3DNavigation(0);
  EXPECT_EQ(nav->startIndex, 0);
}

TEST_F(RootMenuTest, OnlineTextsFadeInOnceCopyNewTextsAndAreCut) {
  sMenu* root = Make(kMenuModeStart);
  // The first argument says what to do: 1 shows the first text, 2 shows it with the Join button, 0
  // hides both, 3 shows the second text and 4 hides it.
  SetMenu3DOnlineText(1, "x");
  EXPECT_EQ(root->onlineText->state, kItemActive);
  EXPECT_EQ(root->joinButton->state, kItemInactive);
  root->onlineText->alpha = 0.5f;  // a second show of the same text fades nothing
  SetMenu3DOnlineText(1, "x");
  EXPECT_EQ(root->onlineText->alpha, 0.5f);
  // A different text replaces the old one and takes alpha back to 1, where the repeated "x" had
  // left it at 0.5.
  SetMenu3DOnlineText(1, "y");
  EXPECT_STREQ(root->onlineText->text, "y");
  EXPECT_EQ(root->onlineText->alpha, 1.0f);
  SetMenu3DOnlineText(2, "y");
  EXPECT_EQ(root->joinButton->state, kItemActive);
  SetMenu3DOnlineText(0, nullptr);
  EXPECT_EQ(root->onlineText->state, kItemInactive);
  EXPECT_EQ(root->joinButton->state, kItemInactive);
  // The temporary string is gone after this statement, so the next check reads the menu's own
  // copy, cut from 200 characters to kOnlineTextMax.
  SetMenu3DOnlineText(3, std::string(200, 'z').c_str());
  EXPECT_EQ(std::string(root->onlineText2->text).size(), kOnlineTextMax);
  SetMenu3DOnlineText(4, nullptr);
  EXPECT_EQ(root->onlineText2->state, kItemInactive);
  SetMenu3DNoticeText("notice", true);
  EXPECT_STREQ(root->onlineText3->text, "notice");
  EXPECT_EQ(root->onlineText3->state, kItemActive);
  // Hiding the notice with a null text keeps the old words in place and only takes alpha to 0.
  SetMenu3DNoticeText(nullptr, false);
  EXPECT_STREQ(root->onlineText3->text, "notice");
  EXPECT_EQ(root->onlineText3->alpha, 0.0f);
}

TEST_F(RootMenuTest, TheOnlineTextMovesWithTheNavigationBar) {
  // Slot 2 is the navigation bar's window. It has to be hidden before Make(), since the first
  // layout already depends on it.
  windows_.slots[2] = false;
  sMenu* root = Make(kMenuModeRooms);
  EXPECT_FALSE(root->IsNavigationBarShown());
  EXPECT_EQ(root->onlineText->x, 10);
  // The y is the bottom edge: with the bar hidden, the text's height of 16 and a margin of 5 give
  // 21.
  EXPECT_EQ(root->onlineText->y, 16 + 5);
  // Join keeps its distance from the text. It lies 310 to the right and 2 below in the file, so a
  // text at (10, 21) puts it at (320, 23).
  EXPECT_EQ(root->joinButton->x, 410 - 100 + 10);
  EXPECT_EQ(root->joinButton->y, 21 + 42 - 40);
  windows_.slots[2] = true;  // the bar's window comes up
  // Nobody tells the root about the changed slot; it asks for the state in its frame, moves the
  // text and sets the check mark of command 40033.
  input_.Frame(*root);
  EXPECT_TRUE(root->IsNavigationBarShown());
  EXPECT_EQ(root->onlineText->x, 100);
  EXPECT_EQ(root->onlineText->y, 40);
  EXPECT_TRUE(windows_.checks[40033]);
  windows_.slots[2] = false;
  input_.Frame(*root);
  EXPECT_FALSE(windows_.checks[40033]);
  EXPECT_EQ(root->onlineText->x, 10);
}

TEST_F(RootMenuTest, TheSmallLobbyWindowIsDraggedByItsAreaOnly) {
  sMenu* root = Make(kMenuModeStart);
  windows_.frame = {100, 100, 512, 512};
  // The three steps are the press, a move by 20 pixels both ways and the release. The press needs
  // a step of its own, so that the menu knows the starting point before the pointer moves.
  const auto drag = [&](int pressY) {
    windows_.placed.clear();
    WinInput().SetInputValue(kChannelPointerX, 150);
    WinInput().SetInputValue(kChannelPointerY, static_cast<float>(pressY));
    windows_.leftDown = true;
    root->Action(0.02f);
    WinInput().SetInputValue(kChannelPointerX, 170);
    WinInput().SetInputValue(kChannelPointerY, static_cast<float>(pressY + 20));
    root->Action(0.02f);
    windows_.leftDown = false;
    root->Action(0.02f);
  };
  drag(110);  // 10 pixels below the top edge
  // One placement in three steps means that neither the press nor the release moves the window.
  ASSERT_EQ(windows_.placed.size(), 1u);
  EXPECT_EQ(windows_.placed[0].x, 120);
  EXPECT_EQ(windows_.placed[0].y, 120);
  EXPECT_FALSE(windows_.captured);
  // The first drag has moved the window to (120, 120). Without this reset, a press at 130 would be
  // 10 pixels below the top edge and inside the area again.
  windows_.frame = {100, 100, 512, 512};
  drag(130);  // 30 pixels below: outside the area
  EXPECT_TRUE(windows_.placed.empty());
  windows_.room = 1;  // only the lobby's window is dragged
  // The press is at the height that worked in the first drag, so the room is what stops this one.
  drag(110);
  EXPECT_TRUE(windows_.placed.empty());
}

TEST_F(RootMenuTest, AFrameWithoutAClaimDropsTheFocus) {
  sMenu* root = Make(kMenuModeStart);
  sPageMain* page = root->StartPage();
  // Focus given with false leaves the pointer where it is, so the button has the focus while the
  // pointer lies elsewhere and nothing in the frame claims it.
  page->loginButton->SetFocus(false);
  input_.PointAt(600, 5);
  input_.Frame(*root);
  EXPECT_EQ(FocusedItem(), nullptr);
}

TEST_F(RootMenuTest, TheRoomPagesComeFromTheFactoriesAndTheEndLetsTheFontsGo) {
  windows_.room = 1;
  sMenu* root = Make(kMenuModeRooms);
  EXPECT_EQ(root->StartPage(), nullptr);
  EXPECT_NE(root->NavigationPage(), nullptr);
  EXPECT_FALSE(root->background);
  // The address is kept for comparison only; after DestroyRootMenu() it must not be followed.
  const FontList* fonts = &root->Fonts();
  EXPECT_EQ(MenuFontList(), fonts);
  DestroyRootMenu();
  EXPECT_EQ(RootMenu(), nullptr);
  EXPECT_NE(MenuFontList(), fonts);  // never the list that went
}

TEST_F(RootMenuTest, ARoomsMenuHasTheRealPagesAndItsShortcutsReachTheCommands) {
  pagetest::MenuFolder folder;
  // The folder is read when the menu asks for it, so replacing it after SetUp() still takes effect
  // for the menus made below.
  windows_.folder = folder.Path();
  pagetest::FakeProgram program;
  const struct {
    int room, startIndex;
    std::uint32_t bar;
    bool kids;
  } cases[] = {{1, 0, kShortcutsTraining, false}, {2, 10, 0x30001300, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.room);
    // The menu and its pages ask the room through separate services, so both fakes have to name
    // the same one.
    windows_.room = program.room = c.room;
    SetCurrentStartIndex(c.startIndex);
    // An index that belongs to no group gives no value, and group 0 is used in its place.
    SetCurrentStartGroup(StartGroupOfIndex(c.startIndex).value_or(0));
    sMenu* root = Make(kMenuModeRooms);
    auto* nav = dynamic_cast<sNavigationPage*>(root->NavigationPage());
    ASSERT_NE(nav, nullptr);
    sCircleButtonGroupShortcuts* bar = nav->ShortcutBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->Id(), c.bar);
    // The bar hangs under the root and not under the navigation page, which is why the presses
    // below are sent to the root.
    EXPECT_EQ(bar->parent, root);
    EXPECT_EQ(dynamic_cast<sKidsPage*>(root->KidsPage()) != nullptr, c.kids);
    if (c.kids) {
      EXPECT_EQ(root->KidsPage()->state, kItemActive);
    }
  }

  // The training bar's first button, pressed under the root, runs its command.
  windows_.room = program.room = 1;
  SetCurrentStartIndex(0);
  SetCurrentStartGroup(0);
  sMenu* root = Make(kMenuModeRooms);
  program.commands.clear();
  // The message passes from the root to the page that runs the command; exactly one command,
  // posted with flag 0, must come out.
  root->Message(kMsgButtonPressed, kShortcutsTraining + 1, 0);
  EXPECT_EQ(program.commands, (std::vector<pagetest::Command>{{ShortcutTarget::kPost, 40007, 0}}));

  // A room button asks the lobby for its choice, the old request saved.
  root->lobbyRequest = 7;
  root->Message(kMsgButtonPressed, kNavButtonFirstId + 2, 0);
  EXPECT_EQ(root->lobbyRequest, StartLobbyChoice(2));
  EXPECT_EQ(root->previousRequest, 7);
  EXPECT_EQ(root->previousRow, 0);
  EXPECT_EQ(CurrentStartIndex(), 2);
  // Restoring brings back the request and the start index together: 7 and 0, as they were before
  // the room button was pressed.
  root->RestorePreviousRequest();
  EXPECT_EQ(root->lobbyRequest, 7);
  EXPECT_EQ(CurrentStartIndex(), 0);

  // A button held down marks the menu until the page's next step.
  root->Message(kMsgButtonDown, kShortcutsTraining + 1, 0);
  EXPECT_TRUE(root->GetHoverFlag());
  DestroyRootMenu();  // the pages go while their host stands
}

TEST_F(RootMenuTest, ARoomBecomesTheStartChoiceAndTheOldOneComesBack) {
  sMenu* root = Make(kMenuModeRooms);
  root->lobbyRequest = -1;
  SetCurrentStartIndex(3);
  SetCurrentStartGroup(0);
  // Room 4 asks for 13 and becomes start index 6. The six Play choices take 0 to 5, so 6 is the
  // first of Learn and its group is 1.
  SetMenu3DShortcutPage(4);
  EXPECT_EQ(root->lobbyRequest, 13);
  EXPECT_EQ(CurrentStartIndex(), 6);
  EXPECT_EQ(CurrentStartGroup(), 1);
  RestoreMenu3DPage();
  EXPECT_EQ(root->lobbyRequest, -1);
  EXPECT_EQ(CurrentStartIndex(), 3);
  EXPECT_EQ(CurrentStartGroup(), 0);
  SetMenu3DShortcutPage(16);
  EXPECT_EQ(CurrentStartIndex(), 5);
  EXPECT_EQ(CurrentStartGroup(), 0);
  SetMenu3DShortcutPage(13);  // the start room has no choice: nothing asked
  EXPECT_EQ(root->lobbyRequest, -1);
  SetMenu3DShortcutPage(0);  // the lobby asks for itself
  EXPECT_EQ(root->lobbyRequest, kLobbyRequestLobby);
  // The lobby is no start choice, so the index becomes -1, the same value the lookups below give
  // for rooms outside their range.
  EXPECT_EQ(CurrentStartIndex(), -1);
  EXPECT_EQ(RoomStartIndex(19), -1);
  EXPECT_EQ(RoomStartGroup(-1), -1);
}

TEST_F(RootMenuTest, EveryOperationBeforeTheMenuDoesNothing) {
  // SetUp() builds no menu, and this makes sure that none was left over, as the calls below would
  // otherwise reach it.
  ASSERT_EQ(RootMenu(), nullptr);
  SetCurrentStartIndex(3);
  SetMenu3DUserName("x");
  RefreshMenu3DNavigation(0);
  RebuildMenu3DShortcuts(1);
  RestoreMenu3DPage();
  SetMenu3DShortcutPage(4);
  SetMenu3DOnlineText(1, "x");
  SetMenu3DNoticeText("x", true);
  SetMenu3DActive(false);
  EnableMenu3D(false);
  int x = -1, y = -1;
  EXPECT_FALSE(GetMenu3DShortcutOrigin(x, y));
  // On failure the coordinates are left as the caller set them, so callers have to look at the
  // result first.
  EXPECT_EQ(x, -1);
  EXPECT_FALSE(IsMenu3DHovered());
  // With a menu, room 4 would have made this 6; the 3 from the beginning shows that the call
  // changed nothing.
  EXPECT_EQ(CurrentStartIndex(), 3);
  EXPECT_TRUE(windows_.layout.empty());
}

TEST_F(RootMenuTest, AMenuSetInactiveSkipsItsFrame) {
  windows_.slots[2] = false;
  sMenu* root = Make(kMenuModeRooms);
  SetMenu3DActive(false);
  // The bar's state is refreshed in the root's frame, so an unchanged answer after this change
  // shows that the frame was skipped.
  windows_.slots[2] = true;
  input_.Frame(*root);
  EXPECT_FALSE(root->IsNavigationBarShown());
  SetMenu3DActive(true);
  input_.Frame(*root);
  EXPECT_TRUE(root->IsNavigationBarShown());
}

TEST_F(RootMenuTest, APendingLobbyRequestHoldsTheMenuUntilTheLoopTakesIt) {
  windows_.slots[2] = false;
  sMenu* root = Make(kMenuModeRooms);
  // The request is set before the step, so the step must leave the menu alone and the newly shown
  // bar goes unnoticed until the request is taken.
  root->lobbyRequest = 5;
  windows_.slots[2] = true;
  StepMenu3D(0.02f);
  EXPECT_FALSE(root->IsNavigationBarShown());
  EXPECT_EQ(TakeMenu3DLobbyRequest(), 5);
  // Taking the request also clears it, so the loop cannot act on the same choice twice. The value
  // -1 also stands for a menu that is not there.
  EXPECT_EQ(TakeMenu3DLobbyRequest(), -1);
  StepMenu3D(0.02f);
  EXPECT_TRUE(root->IsNavigationBarShown());
  DestroyRootMenu();
  EXPECT_EQ(TakeMenu3DLobbyRequest(), -1);
  EXPECT_FALSE(Menu3DWantsFrames());
}

TEST(MenuPointer, AFocusMovePutsThePointerOnTheItemUntilTheCursorMoves) {
  Input input;
  sMenuItem root(nullptr, nullptr, 1);
  auto* item = new sMenuItem(&root, nullptr, 2);
  item->SetRect(100, 200, 60, 30, 0);
  input.PointAt(5, 5);
  // This step makes (5, 5) the known cursor position, against which the later steps decide whether
  // the cursor has moved.
  TheMenuInput().Update(0.02f);
  item->SetFocus(true);
  // The item spans 100 to 160 across, and 200 is its bottom edge with a height of 30. The pointer
  // lands two thirds of the way across, at 140, and half way up, at 185.
  EXPECT_EQ(TheMenuInput().PointerX(), 140);
  EXPECT_EQ(TheMenuInput().PointerY(), 185);
  TheMenuInput().Update(0.02f);  // the cursor stayed: the pointer too
  EXPECT_EQ(TheMenuInput().PointerX(), 140);
  input.PointAt(6, 5);
  TheMenuInput().Update(0.02f);
  EXPECT_EQ(TheMenuInput().PointerX(), 6);
  EXPECT_EQ(TheMenuInput().PointerY(), 5);
  item->SetFocus(false);  // a hover focus leaves the pointer alone
  EXPECT_EQ(TheMenuInput().PointerX(), 6);
  // The focus is held outside the items, so it is cleared before root and item come to their end.
  SetFocusedItem(nullptr);
}

TEST(MenuPointer, AClickBetweenTwoFramesIsAPressThenARelease) {
  Input input;
  const struct {
    const char* what;
    bool suspended;
    std::uint32_t first, second;
  } cases[] = {{"quiet menu", false, kMenuLeftDown, kMenuLeftUp},
               {"during an animation", true, 0, 0}};
  for (const auto& c : cases) {
    // Both changes happen before the next Update(), so looking at the button's state alone would
    // miss the click. The press has to come out in the first step and the release in the second.
    input.LeftButton(true);
    input.LeftButton(false);
    // Suspending drops the click instead of delaying it: neither of the next two steps reports any
    // part of it.
    if (c.suspended) TheMenuInput().Suspend();
    TheMenuInput().Update(0.02f);
    EXPECT_EQ(TheMenuInput().Events(), c.first) << c.what;
    TheMenuInput().Update(0.02f);
    EXPECT_EQ(TheMenuInput().Events(), c.second) << c.what;
    // The third step has to be empty, so that a click is reported once and leaves nothing for the
    // next case.
    TheMenuInput().Update(0.02f);
    EXPECT_EQ(TheMenuInput().Events(), 0u) << c.what;
  }
  // A right click while the left button is held is not seen.
  input.LeftButton(true);
  TheMenuInput().Update(0.02f);
  WinInput().SetInputValue(kChannelRightButton, 1);
  WinInput().SetInputValue(kChannelRightButton, 0);
  TheMenuInput().Update(0.02f);
  EXPECT_EQ(TheMenuInput().Events(), 0u);
  // The left button was held all the time, so its release must still arrive after the ignored
  // right click.
  input.LeftButton(false);
  TheMenuInput().Update(0.02f);
  EXPECT_EQ(TheMenuInput().Events(), kMenuLeftUp);
}

}  // namespace
}  // namespace qv
