// The game room's navigation and shortcut bars drawn by a 3D board, against
// stored pictures: the same bars as over a flat board, here drawn through the
// GL device on top of the modelled set. Only the bars' rectangles are
// compared; Mesa's software renderer gives the same pixels on every machine.
#include <string>
#include <vector>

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

}  // namespace
}  // namespace qv
