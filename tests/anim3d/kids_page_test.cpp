// The kids room's page: the coach overlay mirrors the board view's coach
// values, sends one command per control, switches everything off and back
// with Space and swaps the side with Tab, and closes with "Out"; the
// game-status overlay formats and places the clock, names the side to move
// and loads its picture once; both follow their windows.
#include <gtest/gtest.h>

#include <climits>

#include "anim3d/kids_page.h"
#include "app/room_ids.h"
#include "menu_test_support.h"
#include "page_test_support.h"
#include "render3d/render_device.h"

namespace qv {
namespace {

using menutest::Input;
using pagetest::FakeProgram;
using pagetest::FakeRoot;
using pagetest::MenuFolder;

// 5272 is also the command of the sixth control, danger, which the first test finds checked. The
// last value, index 8, is the side: 1 for Black, 0 for White.
constexpr TeachModeValues kSome{0, 1, 0, 0, 1, 5267, 5272, 5275, 1};

// The board view's coach values behind the services.
class FakeBoard {
 public:
  // The functions capture this and go into the shared page services, so the board has to outlive
  // whatever calls them.
  FakeBoard() {
    MenuPageServices& s = PageServices();
    s.hasBoardView = [] { return true; };
    s.teachMode = [this] { return live; };
    s.setTeachMode = [this](const TeachModeValues& v) { live = v; };
    s.savedTeachMode = [this] { return saved; };
    s.setSavedTeachMode = [this](const TeachModeValues& v) { saved = v; };
    s.teachModeAllOff = [this] { return allOff; };
    s.setTeachModeAllOff = [this](bool on) { allOff = on; };
    // The command is only written down and live stays as it was, so a test sees exactly what the
    // page sent.
    s.applyTeachModeCommand = [this](int c) { applied.push_back(c); };
    s.toggleTeachModeOpposite = [this] { live[8] = 1 - live[8]; };
    s.redrawTeachOverlays = [this] { ++redraws; };
    s.redrawTeachOverlaysForHeldPiece = [this] { ++heldRedraws; };
  }
  TeachModeValues live = kSome;
  TeachModeValues saved{};
  bool allOff = false;
  std::vector<int> applied;
  int redraws = 0, heldRedraws = 0;
};

class KidsPageTest : public ::testing::Test {
 protected:
  // Builds the page at 640 by 448. The ini lives only until the method returns, so the page has to
  // take what it needs from it while being created. Tests that replace a service the page asks for
  // at creation must do so before calling it.
  sKidsPage* Build() {
    const MenuIni ini(folder.Path());
    sKidsPage* page = CreateKidsPage(root, ini);
    page->Activate();
    page->Layout(640, 448);
    return page;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i)
      input.Frame(root);
  }
  // One frame sees the key down and the next sees it up. The second frame matters because the page
  // acts on the release edge.
  void Tap(int key) {
    input.Key(key, true);
    Frames(1);
    input.Key(key, false);
    Frames(1);
  }
  // Lists the checks in the order of the coach's controls: three check boxes first, then six radio
  // buttons.
  static std::vector<bool> Checked(const sCoachGroup& coach) {
    std::vector<bool> checked;
    for (const sCheckBox* box : coach.controls)
      checked.push_back(box->checked);
    return checked;
  }

  // Members are destroyed in reverse order, so root goes first, while the board, the program and
  // the input still stand. The board is built after the program, so its service functions are the
  // ones that hold.
  Input input;
  FakeProgram program;
  FakeBoard board;
  MenuFolder folder;
  FakeRoot root;
};

TEST_F(KidsPageTest, TheCoachMirrorsTheBoardViewAndEachControlSendsItsCommand) {
  // Slot 5 is the coach's window and slot 6 the game status. An overlay is active only while its
  // slot is listed here.
  program.slotsShown = {5};
  sKidsPage* page = Build();
  sCoachGroup& coach = *page->coachGroup;
  EXPECT_EQ(page->Id(), 0x40000000u);
  EXPECT_EQ(coach.Id(), 0x40000001u);
  EXPECT_EQ(page->gameStatusGroup->Id(), 0x40000064u);
  // Control k has the coach's id plus 1 plus k, so control 3 is 0x40000001 + 4 = 0x40000005. The
  // "Out" button follows the nine controls at plus 10. The message loop below builds its ids by
  // the same rule.
  EXPECT_EQ(coach.controls[3]->Id(), 0x40000005u);
  EXPECT_EQ(coach.outButton->Id(), 0x4000000Bu);
  EXPECT_TRUE(coach.controls[6]->IsKindOf(kClassRadioButton));
  EXPECT_FALSE(coach.controls[2]->IsKindOf(kClassRadioButton));
  // capture, check, pin; off, legal, danger, safe; for White, for Black
  EXPECT_EQ(Checked(coach),
            (std::vector<bool>{true, true, false, false, false, true, false, false, true}));
  // With controls the coach stands at 448 - 150 = 298. An empty one, as in the next test, stays at
  // 448.
  EXPECT_EQ(coach.y, 448 - 150);

  Frames(1);
  EXPECT_EQ(coach.state, kItemActive);
  // A click takes three frames: one for the pointer to reach the box, one for the press and one
  // for the release that toggles it.
  input.PointAt(20, 428);  // CoachCapture
  Frames(1);
  input.LeftButton(true);
  Frames(1);
  input.LeftButton(false);
  Frames(1);
  EXPECT_FALSE(coach.controls[0]->checked);
  // Here the box was switched off, and the loop below sends the same 5365 with the value 1. The
  // command names the control and does not carry its new state.
  EXPECT_EQ(board.applied, std::vector<int>{5365});
  EXPECT_EQ(board.redraws, 1);

  board.applied.clear();
  // The first three ids report a toggled check box and the other six a selected radio button. Each
  // has to send its own command, in the order of the controls.
  for (std::uint32_t k = 0; k < 9; ++k)
    coach.Message(k < 3 ? kMsgCheckToggled : kMsgRadioSelected, coach.Id() + 1 + k, 1);
  EXPECT_EQ(board.applied,
            (std::vector<int>{5365, 5265, 5263, 5270, 5271, 5272, 5273, 5277, 5278}));
  // Offset 10 belongs to the "Out" button, and the line after it sends a button press under a
  // control's id. Neither may send a command, so the count stays at nine.
  coach.Message(kMsgCheckToggled, coach.Id() + 10, 1);  // not a control
  coach.Message(kMsgButtonPressed, coach.Id() + 1, 0);
  EXPECT_EQ(board.applied.size(), 9u);
}

TEST_F(KidsPageTest, WithoutABoardViewTheCoachIsEmptyAndSendsNothing) {
  // The service is replaced before Build, because the coach is created without children when there
  // is no board view.
  PageServices().hasBoardView = [] { return false; };
  sKidsPage* page = Build();
  EXPECT_TRUE(page->coachGroup->Children().empty());
  EXPECT_EQ(page->coachGroup->y, 448);
  page->coachGroup->Message(kMsgCheckToggled, page->coachGroup->Id() + 1, 1);
  // The window is shown this time, so it is the absent board view and not a hidden overlay that
  // makes Space and Tab do nothing.
  program.slotsShown = {5};
  Tap(32);
  Tap(9);
  EXPECT_TRUE(board.applied.empty());
  EXPECT_EQ(board.live, kSome);
  // Both counters only go up, so a sum of 0 means that neither kind of redraw was asked for.
  EXPECT_EQ(board.redraws + board.heldRedraws, 0);
}

TEST_F(KidsPageTest, SpaceTwiceBringsBackTheValuesAndTabSwapsTheSide) {
  program.slotsShown = {5};
  sKidsPage* page = Build();
  sCoachGroup& coach = *page->coachGroup;
  Frames(1);
  // Space exchanges two sets of values: the live ones are saved and the all-off set takes their
  // place. The second Space does the same the other way round, which leaves the all-off set in the
  // saved place.
  Tap(32);
  EXPECT_TRUE(board.allOff);
  EXPECT_EQ(board.live, kTeachModeAllOff);
  EXPECT_EQ(board.saved, kSome);
  // All off is itself a set of values: the "off" radio button is checked, and the side goes to
  // White although it was Black before. The second Space therefore has to bring the side back too.
  EXPECT_EQ(Checked(coach),
            (std::vector<bool>{false, false, false, true, false, false, false, true, false}));
  Tap(32);
  EXPECT_FALSE(board.allOff);
  EXPECT_EQ(board.live, kSome);
  EXPECT_EQ(board.saved, kTeachModeAllOff);
  EXPECT_EQ(coach.controls[5]->checked, true);
  // Each Space asks for one full redraw. Tab uses the held-piece redraw instead, so this count is
  // not affected by it.
  EXPECT_EQ(board.redraws, 2);

  Tap(9);
  // Tab flips index 8 alone: 1 - 1 = 0, which moves the check from Black to White.
  EXPECT_EQ(board.live[8], 0);
  EXPECT_TRUE(coach.forWhiteBox->checked);
  EXPECT_FALSE(coach.forBlackBox->checked);
  EXPECT_EQ(board.heldRedraws, 1);
  // Tap ends on the frame with the release, so an edge left in place would still be readable here
  // and another item could act on the same Tab.
  EXPECT_FALSE(TheMenuInput().Released(9));  // the edge is taken

  program.slotsShown.clear();  // hidden: the keys do nothing
  Frames(1);
  Tap(9);
  EXPECT_EQ(board.heldRedraws, 1);
}

TEST_F(KidsPageTest, OutClosesTheCoachWindowWithItsSoundAndTheOverlaysFollowTheirWindows) {
  program.slotsShown = {5, 6};
  sKidsPage* page = Build();
  Frames(1);
  EXPECT_EQ(page->coachGroup->state, kItemActive);
  EXPECT_EQ(page->gameStatusGroup->state, kItemActive);
  // The message closes the overlay at once, without waiting for a frame. It goes along with one
  // layout command for slot 5, one closing sound and one cleared check, 40251.
  page->coachGroup->Message(kMsgButtonPressed, page->coachGroup->Id() + 10, 0);
  EXPECT_EQ(page->coachGroup->state, kItemInactive);
  EXPECT_EQ(program.layoutCommands, (std::vector<std::tuple<int, int, int>>{{6, 5, 0}}));
  EXPECT_EQ(program.closeSounds, 1);
  EXPECT_EQ(program.checks, (std::vector<std::pair<int, bool>>{{40251, false}}));

  // The fake program records the layout command but leaves the slots alone. Slot 5 still counts as
  // shown, so the coach becomes active again, while slot 6 is gone and its overlay goes inactive.
  // The state follows the window, not the button.
  program.slotsShown = {5};
  Frames(3);
  EXPECT_EQ(page->coachGroup->state, kItemActive);
  EXPECT_EQ(page->gameStatusGroup->state, kItemInactive);
  // Cleared once when the overlay went, not every frame after.
  EXPECT_EQ(program.checks, (std::vector<std::pair<int, bool>>{{40251, false}, {40252, false}}));
}

TEST(StatusClock, ShortAndLongFormsWithTheirSign) {
  const struct {
    long long seconds;
    // The size of the value chooses the form and the sign is put in front: -3599 stays short and
    // -3600 gets hours. INT_MIN stands for 2147483648 seconds, one more than an int can hold, so
    // its sign has to be dropped in a wider type. That is 596523 hours with 848 seconds over, or
    // 14:08.
    const char* text;
  } cases[] = {{0, "00:00"},       {3599, "59:59"},           {3600, "01:00:00"},
               {-75, "-01:15"},    {-3600, "-01:00:00"},      {-3599, "-59:59"},
               {3725, "01:02:05"}, {INT_MIN, "-596523:14:08"}};
  for (const auto& c : cases)
    EXPECT_EQ(FormatStatusClock(c.seconds), c.text) << c.seconds;
}

TEST_F(KidsPageTest, TheClockMovesLeftAndWidensFromAnHourAndAStillClockAsksNoRedraw) {
  program.slotsShown = {6};
  GameStatusView game;
  // The view is copied out at each call, so changing game between frames is enough to move the
  // clock or change the player.
  PageServices().gameStatus = [&game] { return std::optional<GameStatusView>(game); };
  sKidsPage* page = Build();
  sGameStatusGroup& status = *page->gameStatusGroup;
  EXPECT_EQ(status.shortClockX, -120);
  EXPECT_EQ(status.longClockX, -122);
  const struct {
    int seconds;
    float x, width;
  } cases[] = {{3599, -120, 60}, {3600, -122, 62}, {-75, -120, 60}, {-3600, -122, 62}};
  // The right end stays in place: -120 + 60 and -122 + 62 are both -60, so the hour form grows by
  // 2 to the left. The cases alternate between the forms, which checks the way back as well.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    game.clockSeconds = c.seconds;
    Frames(1);
    EXPECT_STREQ(status.clockText->text, FormatStatusClock(c.seconds).c_str());
    EXPECT_EQ(status.clockText->x, c.x);
    EXPECT_EQ(status.clockText->width, c.width);
  }
  // The group is anchored at the right edge, 640, and its texts have negative x values that reach
  // back into the view.
  EXPECT_EQ(status.x, 640);
  EXPECT_EQ(status.y, 448 - 120);
  // Taking the pending redraw first gives a clean start. Two frames at an unchanged -3600 must
  // leave none pending, and one second more must ask for one.
  TakeMenuRedraw();
  Frames(2);
  EXPECT_FALSE(MenuRedrawPending());
  game.clockSeconds = -3601;
  Frames(1);
  EXPECT_TRUE(MenuRedrawPending());
}

TEST_F(KidsPageTest, TheSideToMoveShowsItsNameAndPictureLoadedOncePerName) {
  program.slotsShown = {6};
  GameStatusView game;
  // The name is longer than the overlay keeps. Its "M" is byte 31 and the next letter takes bytes
  // 32 and 33, so the cut has to fall before both of them or half a character would remain.
  game.white = {PlayerView::kHuman, "Anna-Lena Kowalczyk-Smith aus M\xC3\xBCnchen", {}, 7};
  game.black = {PlayerView::kEngine, "Bishop Bob", std::string("Bob.bmp"), 0};
  PageServices().gameStatus = [&game] { return std::optional<GameStatusView>(game); };
  std::vector<std::string> loads;
  PageServices().loadPicture = [&loads](const PlayerPicture& p) {
    loads.push_back(p.name);
    PicturePixels pixels;
    pixels.width = pixels.height = 2;
    pixels.rgba.assign(16, 0xFF);
    return std::optional<PicturePixels>(pixels);
  };
  sKidsPage* page = Build();
  sGameStatusGroup& status = *page->gameStatusGroup;
  // Several frames pass with the same player to move, yet "*7" may appear only once in loads.
  Frames(3);
  EXPECT_EQ(status.playerName, "Anna-Lena Kowalczyk-Smith aus M");  // no half character
  EXPECT_EQ(status.whiteFace->state, kItemActive);
  EXPECT_EQ(status.blackFace->state, kItemInactive);
  ASSERT_NE(status.whiteFace->material->texture, nullptr);
  EXPECT_EQ(status.whiteFace->material->texture->name, "*7");
  // The picture, whatever its size, fills the face once: its corners' texture
  // coordinates run from 0 to 1 across the face's rectangle.
  {
    r3d::RecordingDevice device;
    r3d::Camera camera;
    camera.viewWidth = 640;
    camera.viewHeight = 448;
    status.whiteFace->Draw(device, camera);
    ASSERT_EQ(device.quads.size(), 1u);
    // Corners 0 and 2 lie one face width apart, and corner 2 has u and v at 1, so even a 2 pixel
    // picture is stretched over the face and not repeated.
    const auto& quad = device.quads[0];
    EXPECT_FLOAT_EQ(quad[2].position.x - quad[0].position.x, status.whiteFace->width);
    EXPECT_FLOAT_EQ(quad[2].u, 1.0f);
    EXPECT_FLOAT_EQ(quad[2].v, 1.0f);
  }
  // Only the side to move shows its face, so Black's picture is first asked for now. The white
  // face keeps the one it already has.
  game.whiteToMove = false;
  Frames(3);
  EXPECT_STREQ(status.playerNameText->text, "Bishop Bob");
  EXPECT_EQ(status.blackFace->state, kItemActive);
  EXPECT_EQ(loads, (std::vector<std::string>{"*7", "Bob.bmp"}));
  // The skin's picture of the other face is untouched.
  EXPECT_NE(status.whiteFace->material, status.blackFace->material);

  // Without a picture name the face goes back to the skin's Dot.tga. The load service is not asked
  // for it, so the count stays at two.
  game.black.personalityPicture.reset();  // an engine without a personality: the skin's face
  Frames(2);
  ASSERT_NE(status.blackFace->material->texture, nullptr);
  EXPECT_EQ(status.blackFace->material->texture->name, folder.Path() + "/Dot.tga");
  EXPECT_EQ(loads.size(), 2u);
}

TEST(PlayerPicture, EachKindOfPlayerNamesItsPictureAndOnlyBareNamesPass) {
  const struct {
    PlayerView player;
    std::optional<std::string> name;
    int avatar;
  } cases[] = {
      {{PlayerView::kHuman, "", {}, 0}, "User.BMP", 0},
      {{PlayerView::kHuman, "", {}, 7}, "*7", 7},
      {{PlayerView::kRemote, "", {}, 3}, "User.BMP", 0},
      {{PlayerView::kEngine, "", std::string("Fritzi.bmp"), 0}, "Fritzi.bmp", 0},
      {{PlayerView::kEngine, "", std::nullopt, 0}, std::nullopt, 0},
      {{PlayerView::kEngine, "", std::string("../../etc/passwd"), 0}, std::nullopt, 0},
      {{PlayerView::kEngine, "", std::string("sub\\x.bmp"), 0}, std::nullopt, 0},
      {{PlayerView::kEngine, "", std::string("/abs.bmp"), 0}, std::nullopt, 0},
      {{PlayerView::kEngine, "", std::string(""), 0}, std::nullopt, 0},
  };
  for (const auto& c : cases) {
    const std::optional<PlayerPicture> picture = PlayerPictureOf(c.player);
    // Stops the test on a mismatch, so past the next line both the picture and the expected name
    // can be read.
    ASSERT_EQ(picture.has_value(), c.name.has_value());
    if (!picture) continue;
    EXPECT_EQ(picture->name, *c.name);
    EXPECT_EQ(picture->avatar, c.avatar);
  }
}

TEST_F(KidsPageTest, WithoutAGameTheOverlayKeepsWhatItShowedAndHiddenOverlaysDrawNothing) {
  program.slotsShown = {5, 6};
  GameStatusView game;
  game.clockSeconds = 42;
  bool hasGame = true;
  PageServices().gameStatus = [&] {
    return hasGame ? std::optional<GameStatusView>(game) : std::nullopt;
  };
  sKidsPage* page = Build();
  // One frame has to run while there is a game, so that the overlay has 00:42 to hold on to. Later
  // frames get nothing from the service and must leave the text alone.
  Frames(1);
  hasGame = false;
  Frames(2);
  EXPECT_EQ(page->gameStatusGroup->clockString, "00:42");

  r3d::RecordingDevice device;
  r3d::Camera camera;
  root.Draw(device, camera);
  EXPECT_FALSE(device.calls.empty());
  program.slotsShown.clear();
  // The overlays notice their closed windows in a frame, not while drawing, so one frame has to
  // pass before the drawing is checked.
  Frames(1);
  device.calls.clear();
  root.Draw(device, camera);
  EXPECT_TRUE(device.calls.empty());
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// The skins' own descriptions: the bars leave each other room and end past
// their buttons, the overlays hang inside the view, the boxes' pictures load.
TEST(PagesOnTheSkins, TheBarsAndOverlaysFitTheViewAndTheirPicturesLoad) {
  // Each skin gets a fresh input, program, board and root, so nothing opened under one skin
  // carries over to the next.
  for (const char* skin : {"Default", "Slate"}) {
    SCOPED_TRACE(skin);
    Input input;
    FakeProgram program;
    FakeBoard board;
    FakeRoot root;
    const MenuIni ini(std::string(QV_SOURCE_DIR) + "/data/Skin/" + skin + "/MenuData");
    ASSERT_TRUE(ini.Loaded());
    // The screen size is shared by the menus, so it is put back to 640 by 448 at the end of each
    // pass for the tests that follow.
    SetMenuScreenSize(800, 600);

    root.startIndex = 2;
    root.page = CreateNavigationPage(root, ini);
    sNavigationPage& nav = *root.page;
    nav.Show(kNavigationBar);
    const sCircleButton* first = nav.navGroups[0]->buttons.front();
    // A function and not a value, because the bar's background grows once the group opens. It has
    // to end past the last visible button, but by less than 20 pixels.
    const auto backEnd = [&nav] { return nav.backBitmap->x + nav.backBitmap->width; };
    EXPECT_GT(backEnd(), first->x + first->width);
    EXPECT_LT(backEnd(), first->x + first->width + 20);
    nav.Message(kMsgButtonPressed, kNavArrowRightId, 0);
    // Opening the group is animated, and twenty frames let it finish before the width is measured.
    for (int i = 0; i < 20; ++i)
      input.Frame(root);
    const sCircleButton* last = nav.navGroups[0]->buttons.back();
    EXPECT_GT(backEnd(), last->x + last->width);
    EXPECT_LT(backEnd(), last->x + last->width + 20);
    // The widest lobby set beside the opened Play group.
    program.room = kRoomOnline;
    nav.RebuildLobbyShortcuts(1);
    nav.LayoutShortcuts(800, 600);
    // The shortcuts have to start to the right of the opened bar and end exactly at the right
    // edge, 800.
    EXPECT_GT(nav.ShortcutBar()->x, backEnd());
    EXPECT_EQ(nav.ShortcutBar()->x + nav.ShortcutBar()->backBitmap->width, 800);

    sKidsPage* kids = CreateKidsPage(root, ini);
    kids->Layout(800, 600);
    // The two panels have different pointer types, and the braced list needs one common type,
    // hence the casts.
    for (const sMenuItem* panel :
         {static_cast<const sMenuItem*>(kids->coachGroup->coachBack),
          static_cast<const sMenuItem*>(kids->gameStatusGroup->statusBack)}) {
      float ax = 0, ay = 0;
      panel->GetAbsolutePosition(ax, ay);
      EXPECT_GE(ax, 0);
      EXPECT_LE(ax + panel->width, 800);
      // The menus' y runs upwards and a panel's y is its top, so its bottom is y minus height.
      // Both have to lie between 0 and 600.
      EXPECT_LE(ay, 600);
      EXPECT_GE(ay - panel->height, 0);
    }
    // A null texture at index 1 means that the picture named by the skin did not load.
    for (const sCheckBox* box : kids->coachGroup->controls)
      for (const auto& images : box->images)
        EXPECT_NE(images[1]->texture, nullptr);
    EXPECT_NE(kids->coachGroup->outButton->images[1]->texture, nullptr);
    SetMenuScreenSize(640, 448);
  }
}

}  // namespace
}  // namespace qv
