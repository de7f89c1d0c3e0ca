// The game room's navigation and shortcut bars drawn by a 3D board, against
// stored pictures: the same bars as over a flat board, here drawn through the
// GL device on top of the modelled set. Only the bars' rectangles are
// compared; Mesa's software renderer gives the same pixels on every machine.
#include <string>
#include <vector>

#include "anim3d/menu3d_scene.h"
#include "anim3d/start_page.h"
#include "menu_pictures.h"
#include "render3d/ui/board3d_services.h"

namespace qv {
namespace {

using MenuPicturesGl = RunningProgram;

TEST_F(MenuPicturesGl, TheGameRoomsBarsOverA3DBoard) {
  if (std::string reason; !OpenGLUsable(&reason)) GTEST_SKIP() << "no OpenGL: " << reason;
  std::vector<menu_pictures::Shot> shots;
  bool solid = false;
  ASSERT_TRUE(Run([&] {
    if (!LogInNewPlayer("Solid", 1200)) return;
    if (!menu_pictures::EnterFromTheLobby(kRoomGame)) return;
    BoardView* view = CurrentBoardView();
    if (view == nullptr) return;
    view->SelectBoardSet("Oakwood");
    solid = dynamic_cast<DisplayBoard3D*>(view->Display()) != nullptr;
    if (solid) menu_pictures::TakeBarShots(shots, "_3d");
  }));
  ASSERT_TRUE(solid) << "the game room's board did not turn 3D";
  ASSERT_EQ(shots.size(), 2u);
  menu_pictures::ExpectLikeTheReferences(shots);
}

// A new player's lobby where OpenGL starts: the modelled set the start
// room's layout names, the start page's scene on it in place of the big
// buttons, entering, then opening a group and, for another, closing it
// first; no message box on the way.
TEST_F(MenuPicturesGl, ANewPlayersLobbyShowsTheSceneOnTheModelledSet) {
  if (std::string reason; !OpenGLUsable(&reason)) GTEST_SKIP() << "no OpenGL: " << reason;
  std::string set;
  bool bigButtons = true, entered = false, playOpen = false, learnOpen = false, playClosed = false;
  ASSERT_TRUE(Run([&] {
    if (!LogInNewPlayer("Scene", 1200)) return;
    SwitchRoom(kRoomGame);
    SwitchRoom(kRoomLobby);
    const RoomInfo* lobby = RoomByIndex(kRoomLobby);
    auto* board = lobby != nullptr && lobby->boardView != nullptr
                      ? dynamic_cast<DisplayBoard3D*>(lobby->boardView->Display())
                      : nullptr;
    if (board == nullptr) return;
    set = lobby->boardView->BoardSet().displayName;
    const auto still = [board] {
      return WaitFor(
          [board] {
            MainLoopPass();
            return board->SceneMenu() != nullptr && board->SceneMenu()->Idle();
          },
          20000);
    };
    entered = still();
    const sPageMain* page = RootMenu() != nullptr ? RootMenu()->StartPage() : nullptr;
    if (!entered || page == nullptr) return;
    bigButtons = page->playGroup->mainButton->state != kItemInactive;
    Menu3D* scene = board->SceneMenu();
    const auto shown = [scene](int number) {
      for (const sButton3D* b : scene->buttons)
        if (b->number == number) return b->state != kItemInactive;
      return false;
    };
    scene->Message(kMsgButtonPressed, kSceneMenuId + 2, 0);
    playOpen = still() && shown(21) && shown(26);
    scene->Message(kMsgButtonPressed, kSceneMenuId + 1, 0);
    learnOpen = still() && shown(11) && shown(14);
    playClosed = !shown(21);
  }));
  EXPECT_EQ(set, "Oakwood");
  EXPECT_TRUE(entered);
  EXPECT_FALSE(bigButtons);
  EXPECT_TRUE(playOpen);
  EXPECT_TRUE(learnOpen);
  EXPECT_TRUE(playClosed);
  EXPECT_EQ(messages, std::vector<std::string>{});
}

}  // namespace
}  // namespace qv
