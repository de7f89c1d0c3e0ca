// The 3D menus as they are drawn over a flat board, against stored pictures:
// the lobby's start page in both skins, the game room's navigation and
// shortcut bars, and the kids room's coach and game-status overlays. The menus
// draw with their bitmap fonts and pictures from the program folder, so the
// pixels do not depend on this machine; of a room only the rectangles the
// menu covers are compared (the board under them may draw text in the
// machine's fonts). The same bars over a 3D board are in gl/.
#include <vector>

#include "gui/skin/gui_skin.h"
#include "menu_pictures.h"

namespace qv {
namespace {

using menu_pictures::EnterFromTheLobby;
using menu_pictures::ExpectLikeTheReferences;
using menu_pictures::Shot;
using menu_pictures::StillBoardPicture;

using MenuPictures = RunningProgram;

TEST_F(MenuPictures, TheStartPageInBothSkins) {
  std::vector<Shot> shots;
  ASSERT_TRUE(Run([&] {
    if (!LogInNewPlayer("Pictures", 1200)) return;
    if (CurrentRoomId() != kRoomLobby) SwitchRoom(kRoomLobby);
    shots.push_back({"start_page_default", StillBoardPicture()});
    if (ApplySkin("Slate_skin.ini", 1) != SkinChange::kApplied) return;
    WaitFor([] { return RootMenu() != nullptr && RootMenu()->StartPage() != nullptr; }, 5000);
    shots.push_back({"start_page_slate", StillBoardPicture()});
  }));
  ASSERT_EQ(shots.size(), 2u);
  ExpectLikeTheReferences(shots);
}

TEST_F(MenuPictures, TheGameRoomsBarsAndTheKidsRoomsOverlaysOverAFlatBoard) {
  std::vector<Shot> shots;
  ASSERT_TRUE(Run([&] {
    if (!LogInNewPlayer("Bars", 1200)) return;
    if (!EnterFromTheLobby(kRoomGame)) return;
    menu_pictures::TakeBarShots(shots, "");
    if (!EnterFromTheLobby(kRoomKids)) return;
    menu_pictures::TakeKidsShots(shots);
  }));
  ASSERT_EQ(shots.size(), 4u);
  ExpectLikeTheReferences(shots);
}

}  // namespace
}  // namespace qv
