/*
 * Builds the start page from the ini file and keeps it fitted to the main window. The constructor
 * reads the items once and stores the radii and the room centre as read; Layout and PlaceCircles
 * derive positions from those stored values, so they can run again and again without drift.
 * Presses arrive in Message, which opens a group, calls a window service or goes through
 * AskForChoice to leave a lobby choice in the root menu. Action decides frame by frame whether the
 * 3D scene or the big buttons are the way in. The start index, start group and window mode are
 * file-level variables, so they outlast a page.
 */
#include "anim3d/start_page.h"

#include <algorithm>
#include <cmath>

#include "anim3d/font_list.h"
#include "anim3d/menu3d_scene.h"
#include "anim3d/menu_services.h"
#include "anim3d/root_menu.h"

namespace qv {

namespace {

// The lobby choice of each start index (the lobby's choice codes).
constexpr std::array<int, kStartChoiceCount> kStartLobbyChoice{0,  5, 9, 10, 6,  14, 13, 15,
                                                               12, 3, 1, 16, 18, 17, 7,  8};

// Written by AskForChoice once a choice has been accepted; it is the index into kStartLobbyChoice,
// not the lobby code found there.
int gCurrentStartIndex = 0;
int gCurrentStartGroup = 0;
bool gLargeWindowMode = false;

constexpr double kDegreesPerRadian = 180.0 / kMenuPi;

const Menu3DServices& StartServices() {
  return TheMenu3DServices();
}

// False means the frame is unknown, either because the service is not set or because it failed;
// callers must not read frame then.
bool MainWindowFrame(MenuRect& frame) {
  const auto& get = StartServices().mainWindowFrame;
  return get && get(frame);
}

MenuRect WorkArea() {
  const auto& get = StartServices().workArea;
  return get ? get() : MenuRect{};
}

MenuRect Screen() {
  const auto& get = StartServices().screen;
  return get ? get() : MenuRect{};
}

void PlaceMainWindow(const MenuRect& frame) {
  MenuRect now;
  // A window already in place is left alone: no resize comes back.
  if (MainWindowFrame(now) && now.x == frame.x && now.y == frame.y && now.width == frame.width &&
      now.height == frame.height)
    return;
  if (StartServices().placeMainWindow) StartServices().placeMainWindow(frame);
}

// Centred on the screen's size: on 1920 x 1080 the corner is at (1920 - 512) / 2 = 704 and (1080 -
// 512) / 2 = 284.
MenuRect SmallWindowFrame() {
  const MenuRect screen = Screen();
  return {(screen.width - kSmallWindowSize) / 2, (screen.height - kSmallWindowSize) / 2,
          kSmallWindowSize, kSmallWindowSize};
}

// Half the angle (degrees) a circle of that radius covers on a circle of the
// ring's radius; NaN when it does not fit on the ring.
double HalfAngle(float buttonRadius, float ringRadius) {
  // The tests are written as negations so that a NaN radius fails them too. They also keep the
  // asin argument within 0..1. A button of radius 50 on a ring of 100 gives asin(0.5), 30 degrees.
  if (!(ringRadius > 0) || !(buttonRadius >= 0) || buttonRadius > ringRadius) return std::nan("");
  return std::asin(static_cast<double>(buttonRadius) / ringRadius) * kDegreesPerRadian;
}

// Places count buttons from index first on, with angles in degrees. A run that would reach past
// the end of the group is skipped whole, so a group with fewer buttons than expected leaves that
// run where it was.
void PlaceRun(const std::vector<sCircleButton*>& buttons, std::size_t first, std::size_t count,
              double startDegrees, double stepDegrees, float ringRadius, float cx, float cy) {
  if (first + count > buttons.size()) return;
  PlaceButtonsOnCircle(buttons.data() + first, static_cast<int>(count),
                       DegToRad(static_cast<float>(startDegrees)),
                       DegToRad(static_cast<float>(stepDegrees)), ringRadius, cx, cy);
}

// The swap is its own inverse: a second call on the same group restores the first look.
// SelectGroup relies on this to unmark one group and mark another.
void SwapSelectedImages(sCircleButtonGroupWithDescription* group) {
  if (group == nullptr || group->mainButton == nullptr) return;
  std::swap(group->mainButton->images[1], group->mainButton->images[3]);
  MenuRedraw();
}

// The width at scale 1. A text without font or characters counts as 0 wide, so centring it puts
// its left edge on the middle line.
float TextWidth(const sStaticText* text) {
  if (text == nullptr || text->font == nullptr || text->text == nullptr) return 0;
  return static_cast<float>(text->font->MeasureText(text->text, 1.0f));
}

}  // namespace

// Failure is -1 and not 0, because 0 is the real choice of index 0.
int StartLobbyChoice(int index) {
  if (index < 0 || index >= kStartChoiceCount) return -1;
  return kStartLobbyChoice[static_cast<std::size_t>(index)];
}
int CurrentStartIndex() {
  return gCurrentStartIndex;
}
void SetCurrentStartIndex(int index) {
  gCurrentStartIndex = index;
}
int CurrentStartGroup() {
  return gCurrentStartGroup;
}
void SetCurrentStartGroup(int group) {
  gCurrentStartGroup = group;
}
bool LargeWindowMode() {
  return gLargeWindowMode;
}
void SetLargeWindowMode(bool large) {
  gLargeWindowMode = large;
}

sPageMain::sPageMain(sMenuItem* parentItem, const char* name, std::uint32_t id, const MenuIni& ini)
    : sControlGroup(parentItem, name, id), ini_(ini) {
  const char* s = kStartRoomSection;
  scene = new Menu3D(this, ini.Folder() + "/", "menu.dat", &ini, s, "menu3D", kSceneMenuId,
                     TheSceneMenuHost());
  // The groups of small buttons, each opened by its big button.
  playGroup = new sCircleButtonGroupWithDescription(this, nullptr, kPlayGroupId,
                                                    kFirstChoiceButtonId, "Play", 6, ini, s);
  learnGroup = new sCircleButtonGroupWithDescription(this, nullptr, kLearnGroupId,
                                                     kFirstChoiceButtonId + 6, "Learn", 4, ini, s);
  kidsGroup = new sCircleButtonGroupWithDescription(this, nullptr, kKidsGroupId,
                                                    kFirstChoiceButtonId + 10, "Kids", 4, ini, s);
  titleSmallBitmap = ReadMenuBitmap(this, ini, s, "TitleSmall");
  titleSmallBitmap->fillMode = 1;
  titleBigBitmap = ReadMenuBitmap(this, ini, s, "TitleBig");
  // The page starts in its small-window look, with the big title and the big top picture inactive
  // until Layout(true) swaps the pairs.
  titleBigBitmap->state = kItemInactive;
  outButton = ReadCircleButton(this, ini, s, "Out", kOutButtonId);
  minButton = ReadCircleButton(this, ini, s, "Min", kMinButtonId);
  maxButton = ReadCircleButton(this, ini, s, "Max", kMaxButtonId);
  topBitmap = ReadMenuBitmap(this, ini, s, "top");
  topBitmap->fillMode = 3;
  topBitmap->state = kItemInactive;
  topSmallBitmap = ReadMenuBitmap(this, ini, s, "topsmall");
  topSmallBitmap->fillMode = 3;
  bottomBitmap = ReadMenuBitmap(this, ini, s, "bottom");
  bottomBitmap->fillMode = 3;
  leftBitmap = ReadMenuBitmap(this, ini, s, "left");
  rightBitmap = ReadMenuBitmap(this, ini, s, "right");
  sCircleButton* mainPlay = ReadCircleButton(this, ini, s, "MainPlay", kMainPlayId);
  sCircleButton* mainLearn = ReadCircleButton(this, ini, s, "MainLearn", kMainLearnId);
  sCircleButton* mainKids = ReadCircleButton(this, ini, s, "MainKids", kMainKidsId);
  // The scene's buttons take the big buttons' place, when the program can
  // load a scene and a 3D board shows it; without one they stay: they are
  // the way in.
  const auto& boardCamera = TheSceneMenuBoard().camera;
  if (TheSceneMenuHost().loadScene && boardCamera && boardCamera() != nullptr)
    for (sCircleButton* b : {mainPlay, mainLearn, mainKids})
      b->state = kItemInactive;
  loginButton = ReadCircleButton(this, ini, s, "In0", kLoginButtonId);
  loginButton->fillMode = 0;
  // The name text carries the login button's id, so a press message with that id lands in the
  // login case of Message whichever of the two it came from.
  userNameText = ReadMenuText(this, ini, s, "UserName", kLoginButtonId);
  const auto& userName = StartServices().currentUserName;
  userName_ = CutUtf8(userName ? userName() : std::string(), kUserNameMax);
  userNameText->SetText(userName_.c_str());
  // PlaceCircles reads mainButton of each group without a null test, so these links must be made
  // before the first placement below.
  playGroup->mainButton = mainPlay;
  learnGroup->mainButton = mainLearn;
  kidsGroup->mainButton = mainKids;
  selectedGroup = nullptr;

  // Kept exactly as read. Layout works on copies, so the 30 it adds to the radii for the large
  // window does not pile up over repeated switches.
  bigRadiusRead_ = ini.Float(s, "BigButtonRadius");
  smallRadiusRead_ = ini.Float(s, "SmallButtonRadius");
  gapRead_ = ini.Float(s, "AngleIncrement");
  centreXRead_ = ini.Float(s, "RoomCenterX");
  centreYRead_ = ini.Float(s, "RoomCenterY");
  PlaceCircles(false, true, bigRadiusRead_, smallRadiusRead_, gapRead_, centreXRead_, centreYRead_);
  MenuRect frame;
  // A page built while the main window is already larger than the small size gets the large layout
  // at once. The test looks at the real frame, not at gLargeWindowMode.
  if (MainWindowFrame(frame) && (frame.width > kSmallWindowSize || frame.height > kSmallWindowSize))
    Layout(true);
}

// Action hands the scene to the board; this takes it back, so the board is not left holding the
// scene of a page that is gone.
sPageMain::~sPageMain() {
  if (const auto& attach = TheSceneMenuBoard().attach) attach(nullptr);
}

// The big buttons stand at 30 (Learn), 150 (Play) and 270 degrees (Kids), and each group's small
// buttons flank its big one in two runs. Here s is the angle a small button covers on its ring, b
// half the angle of a big one, and d the step between small neighbours. With s = 10, b = 15 and g
// = 2 the Play runs are 106, 118, 130 and 170, 182, 194, both ending b + s / 2 = 20 degrees from
// the big button's centre.
void sPageMain::PlaceCircles(bool large, bool initial, float bigRadius, float smallRadius,
                             float gap, float cx, float cy) {
  sCircleButton* mains[3] = {learnGroup->mainButton, playGroup->mainButton, kidsGroup->mainButton};
  PlaceButtonsOnCircle(mains, 3, DegToRad(30), DegToRad(120), bigRadius, cx, cy);
  // The Play group's buttons supply the sizes for all three groups, so without them there is
  // nothing to compute the angles from.
  if (playGroup->buttons.empty()) return;
  // Radii that put a button wider than its ring leave the small buttons
  // where they are.
  const double s = 2 * HalfAngle(playGroup->buttons[0]->radius, smallRadius);
  double b = HalfAngle(playGroup->mainButton->radius, bigRadius);
  if (std::isnan(s) || std::isnan(b)) return;
  // Widens the space beside each big button by half a small one: with the numbers s = 10 and b =
  // 15, the run after Play starts at 175 degrees instead of 170.
  if (large) b += s / 2;
  const double g = gap;
  const double d = s + g;
  const float r = smallRadius;
  PlaceRun(playGroup->buttons, 0, 3, 150 - 3 * s - b - 2 * g + s / 2, d, r, cx, cy);
  PlaceRun(playGroup->buttons, 3, 3, b + 150 + s / 2, d, r, cx, cy);
  // The Learn runs step backwards, so their indices go from the larger angle to the smaller: 62,
  // 50 and then 10, -2 with s = 10, b = 15 and g = 2.
  PlaceRun(learnGroup->buttons, 0, 2, b + 30 + 2 * s + g - s / 2, -d, r, cx, cy);
  PlaceRun(learnGroup->buttons, 2, 2, 30 - b - s / 2, -d, r, cx, cy);
  // This run is measured with 2 * b where the other groups use small-button widths. The
  // constructor's pass leaves out the further s / 3 that Layout takes off.
  const double kidsStart = initial ? 270 - 2 * b - g : 270 - 2 * b - g - s / 3;
  PlaceRun(kidsGroup->buttons, 0, 2, kidsStart, d, r, cx, cy);
  PlaceRun(kidsGroup->buttons, 2, 2, b + 270 + s / 2, d, r, cx, cy);
}

void sPageMain::Layout(bool large) {
  const auto& hasView = StartServices().hasBoardView;
  if (!hasView || !hasView()) return;
  // The menu's screen is the board's window inside the main window's frame:
  // its size, not the frame's, places the items.
  const float w = MenuScreenWidth(), h = MenuScreenHeight();
  titleBigBitmap->state = large ? kItemActive : kItemInactive;
  topBitmap->state = large ? kItemActive : kItemInactive;
  titleSmallBitmap->state = large ? kItemInactive : kItemActive;
  topSmallBitmap->state = large ? kItemInactive : kItemActive;
  sStaticBitmap* title = large ? titleBigBitmap : titleSmallBitmap;
  sStaticBitmap* top = large ? topBitmap : topSmallBitmap;
  // The window buttons keep their distance to the top-right corner.
  for (sCircleButton* b : {outButton, minButton, maxButton})
    b->SetRect(b->homeX + w - kSmallWindowSize, b->homeY + h - kSmallWindowSize, b->width,
               b->height, 0);
  if (sMenu* root = RootMenu(); root != nullptr && root->background) {
    root->background->fillMode = 5;
    root->background->SetRect(0, h, w, h, 0);
  }
  // Y counts upwards and names an item's top edge: pictures at the top get y = h, while the bottom
  // picture gets its own height.
  title->SetRect(0, h, w, title->height, 0);
  title->fillMode = 1;
  top->SetRect(0, h, w, top->height, 0);
  bottomBitmap->SetRect(0, bottomBitmap->height, w, bottomBitmap->height, 0);
  leftBitmap->SetRect(0, h, leftBitmap->width, h, 0);
  rightBitmap->SetRect(w - rightBitmap->width, h, rightBitmap->width, h, 0);

  float bigRadius = bigRadiusRead_, smallRadius = smallRadiusRead_, gap = gapRead_;
  float cx = centreXRead_, cy = centreYRead_;
  const std::array<sCircleButtonGroupWithDescription*, 3> groups{playGroup, learnGroup, kidsGroup};
  if (large) {
    bigRadius += 30;
    smallRadius += 30;
    gap = 6;
    cx = std::floor(w / 2);
    // Keeps the centre's distance from the middle of the 512 window. A centre read as 240 lies 16
    // under the middle 256, so a screen 768 high gives 384 - 16 = 368. The X read from the file is
    // not used here.
    cy = std::floor(h / 2) - (256 - centreYRead_);
    loginButton->descriptionAlign = 3;
    loginButton->SetRect(std::floor((w - loginButton->width) / 2),
                         loginButton->homeY + userNameText->height + 17, loginButton->width,
                         loginButton->height, 0);
    userNameText->SetRect(std::floor((w - TextWidth(userNameText)) / 2), 42, userNameText->width,
                          userNameText->height, 0);
    for (sCircleButtonGroupWithDescription* g : groups) {
      g->SetDescriptionsShown(true);
      g->descriptions->SetRect(cx, cy, -1, -1, 0);
    }
  } else {
    loginButton->descriptionAlign = 5;
    loginButton->SetRect(loginButton->homeX, loginButton->homeY, loginButton->width,
                         loginButton->height, 0);
    // Uses the login button's x, so the button must have been placed first.
    userNameText->SetRect(loginButton->x + loginButton->width + 3, 25, userNameText->width,
                          userNameText->height, 0);
    for (sCircleButtonGroupWithDescription* g : groups)
      g->SetDescriptionsShown(false);
  }
  PlaceCircles(large, false, bigRadius, smallRadius, gap, cx, cy);
  // The board stands in the room centre, bigger in the large window.
  const int size = large ? static_cast<int>(h) * 1800 / kSmallWindowSize : 1800;
  // A room centre out of any screen's reach (a broken skin) stops at its edge.
  const auto pixel = [](float v) {
    // Converting a float outside the range of int is undefined, hence the clamp. NaN would pass
    // through the clamp, so it is turned into 0 before that.
    return std::isfinite(v) ? static_cast<int>(std::clamp(v, -1e6f, 1e6f)) : 0;
  };
  if (StartServices().placeBoard) StartServices().placeBoard(pixel(cx), pixel(cy), size);
}

// The window moves first, because Layout takes its measures from the menu screen, whose size
// follows the window.
void sPageMain::ApplyWindowMode() {
  if (gLargeWindowMode) {
    PlaceMainWindow(WorkArea());
    Layout(true);
  } else {
    PlaceMainWindow(SmallWindowFrame());
    Layout(false);
  }
}

// The old group is unmarked before the new one is marked. Selecting the group that is already
// selected swaps its images twice and leaves it marked; null leaves no group selected.
void sPageMain::SelectGroup(sCircleButtonGroupWithDescription* group) {
  SwapSelectedImages(selectedGroup);
  SwapSelectedImages(group);
  selectedGroup = group;
  if (group != nullptr) group->Activate();
}

// A null text counts as empty. The text is set before the width is measured, since centring
// depends on the new width. In the small window the name starts beside the login button, so its x
// does not change.
void sPageMain::SetUserName(const char* text) {
  userName_ = CutUtf8(text != nullptr ? text : "", kUserNameMax);
  userNameText->SetText(userName_.c_str());
  MenuRedraw();
  MenuRect frame;
  if (MainWindowFrame(frame) && (frame.width > kSmallWindowSize || frame.height > kSmallWindowSize))
    userNameText->SetRect((MenuScreenWidth() - TextWidth(userNameText)) * 0.5f, userNameText->y,
                          userNameText->width, userNameText->height, 0);
}

// Sets the mode and moves the window but, unlike ApplyWindowMode, does not call Layout itself. The
// flag changes before the move, so code that runs during it already sees the new mode. Going large
// needs the minimum work area: 1366 x 728 is refused because 728 is less than 736. Going back to
// small has no condition.
void sPageMain::SwitchWindowSize() {
  if (gLargeWindowMode) {
    gLargeWindowMode = false;
    PlaceMainWindow(SmallWindowFrame());
    return;
  }
  const MenuRect area = WorkArea();
  if (area.width >= kLargeWindowMinWidth && area.height >= kLargeWindowMinHeight) {
    gLargeWindowMode = true;
    PlaceMainWindow(area);
  }
}

// Accepts a small button's id as it is, and translates a scene button's id through
// kSceneButtonMap. Scene button 33 arrives as 0x28000021, maps to 0x2000000F, has index 12 and
// asks for choice 18. An id known to neither leaves the request untouched.
void sPageMain::AskForChoice(std::uint32_t id) {
  std::uint32_t button = id;
  // The first comparison must come first: the ids are unsigned, so a smaller id would wrap round
  // in the subtraction.
  if (id < kFirstChoiceButtonId || id - kFirstChoiceButtonId >= kStartChoiceCount) {
    button = 0;
    for (const auto& [n, small] : kSceneButtonMap)
      if (id >= kSceneMenuId && id - kSceneMenuId == n) {
        button = small;
        break;
      }
    if (button == 0) return;
  }
  const int index = static_cast<int>(button - kFirstChoiceButtonId);
  const int choice = StartLobbyChoice(index);
  sMenu* root = RootMenu();
  if (choice == -1 || root == nullptr) return;
  root->lobbyRequest = choice;
  gCurrentStartIndex = index;
}

// A press is handled here first and then still passed to the base class, like the other messages,
// whose result is returned.
int sPageMain::Message(std::uint32_t code, std::uint32_t id, int argument) {
  if (code == kMsgButtonPressed) {
    switch (id) {
      case kMainPlayId:
        SelectGroup(playGroup);
        gCurrentStartGroup = 0;
        break;
      case kMainLearnId:
        SelectGroup(learnGroup);
        gCurrentStartGroup = 1;
        break;
      case kMainKidsId:
        SelectGroup(kidsGroup);
        gCurrentStartGroup = 2;
        break;
      case kLoginButtonId:
        if (StartServices().runLoginDialog) StartServices().runLoginDialog();
        break;
      case kMinButtonId:
        if (StartServices().minimiseMainWindow) StartServices().minimiseMainWindow();
        break;
      case kMaxButtonId:
        SwitchWindowSize();
        break;
      case kOutButtonId:
        // The close sound first; the choice then closes the window.
        if (StartServices().sendMainCommand) StartServices().sendMainCommand(2);
        // The "Out" id lies 15 past the first choice id, so it is a valid index into the table and
        // asks for lobby choice 8.
        AskForChoice(id);
        break;
      default:
        AskForChoice(id);
        break;
    }
  }
  return sControlGroup::Message(code, id, argument);
}

// An inactive page does nothing, so neither the scene nor the child items advance. The camera is
// fetched anew each frame because the board may come or go. Update may find the scene unusable;
// the page then falls back to the big buttons, and later frames skip the scene block.
void sPageMain::Action(float dt) {
  if (state != kItemActive) return;
  const SceneMenuBoard& board = TheSceneMenuBoard();
  r3d::Camera* camera = board.camera ? board.camera() : nullptr;
  if (scene != nullptr && scene->usable) {
    // Without a 3D board (no OpenGL, a flat set) the scene waits, its entry
    // still to come, and the big buttons are the way in.
    ShowBigButtons(camera == nullptr);
    if (camera != nullptr) {
      if (board.attach) board.attach(scene);
      int px = -1, py = -1;
      if (board.pointer) board.pointer(px, py);
      scene->Update(dt, *camera, px, py);
      if (!scene->usable) {
        // No scene after all: the big buttons are the way in again.
        ShowBigButtons(true);
        if (board.attach) board.attach(nullptr);
      }
    }
  }
  sControlGroup::Action(dt);
}

// Action calls this each frame, so a redraw is asked for only when a button's state really
// changes. The local state hides the page's own member of that name.
void sPageMain::ShowBigButtons(bool shown) {
  const int state = shown ? kItemActive : kItemInactive;
  bool changed = false;
  for (sCircleButtonGroupWithDescription* g : {playGroup, learnGroup, kidsGroup}) {
    changed = changed || g->mainButton->state != state;
    g->mainButton->state = state;
  }
  if (changed) MenuRedraw();
}

void sPageMain::Activate() {
  state = kItemActive;
  MenuRedraw();
}

}  // namespace qv
