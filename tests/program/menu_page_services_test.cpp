// What the rooms' 3D menu pages ask of the program, as the installed program
// answers: the kids room's coach overlay reads and switches the room's board
// view, the game-status overlay reads the room's game and its players'
// pictures, the shortcut bars read and switch Analysis Mode and read the
// variant and the connection.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "anim3d/menu_services.h"
#include "anim3d/page_services.h"
#include "anim3d/root_menu.h"
#include "app/room_ids.h"
#include "board/board_view.h"
#include "chess/board.h"
#include "chess/variants.h"
#include "game/engine_slot.h"
#include "game/game_cursor.h"
#include "game/game_record.h"
#include "game/player_clock.h"
#include "gui/util/snap_rect.h"
#include "mentor/ui/windows/analysis_sandbox.h"
#include "program_fixture.h"
#include "shell/room_system.h"

namespace qv {
namespace {

constexpr int kCoachCaptureMoves = 5365;
constexpr int kCoachDangerZones = 5272;

using MenuPageServicesTest = RunningProgram;

TEST_F(MenuPageServicesTest, TheCoachOverlayReadsAndSwitchesTheKidsRoomsBoard) {
  TeachModeValues before{}, afterCapture{}, afterZones{}, afterSide{}, viewAfter{};
  TeachModeValues saved{};
  bool hasView = false, allOff = false;
  ASSERT_TRUE(Run([&] {
    SwitchRoom(kRoomKids);
    const MenuPageServices& s = PageServices();
    BoardView* view = CurrentBoardView();
    if (view == nullptr || !s.hasBoardView) return;
    hasView = s.hasBoardView();
    view->SetTeachMode(kTeachModeAllOff);
    before = s.teachMode();
    s.applyTeachModeCommand(kCoachCaptureMoves);
    afterCapture = s.teachMode();
    s.applyTeachModeCommand(kCoachDangerZones);
    afterZones = s.teachMode();
    s.toggleTeachModeOpposite();
    afterSide = s.teachMode();
    // Space's switch: the live values put aside, everything off.
    s.setSavedTeachMode(s.teachMode());
    s.setTeachModeAllOff(true);
    s.setTeachMode(kTeachModeAllOff);
    s.redrawTeachOverlays();
    s.redrawTeachOverlaysForHeldPiece();
    allOff = s.teachModeAllOff();
    saved = s.savedTeachMode();
    viewAfter = view->TeachMode();
  }));
  EXPECT_TRUE(hasView);
  EXPECT_EQ(before, kTeachModeAllOff);
  EXPECT_EQ(afterCapture[1], 1);
  EXPECT_EQ(afterZones[6], kCoachDangerZones);
  EXPECT_EQ(afterZones[1], 1);
  EXPECT_NE(afterSide[8], afterZones[8]);
  EXPECT_TRUE(allOff);
  EXPECT_EQ(saved, afterSide);
  EXPECT_EQ(viewAfter, kTeachModeAllOff);
}

TEST_F(MenuPageServicesTest, TheGameStatusShowsTheRoomsGameAndThePlayersPictures) {
  std::optional<GameStatusView> status;
  std::string white, black;
  int clock = -1;
  std::optional<PicturePixels> avatar, outside;
  ASSERT_TRUE(Run([&] {
    const MenuPageServices& s = PageServices();
    if (!s.gameStatus || !s.loadPicture) return;
    SwitchRoom(kRoomKids);
    GameRecord* game = CurrentGame();
    if (game == nullptr) return;
    white = game->white.name;
    black = game->black.name;
    clock = PlayerClockSeconds(*game, true);
    status = s.gameStatus();
    avatar = s.loadPicture({"*3", 3});
    outside = s.loadPicture({"../Avatars/Avatar03.bmp", 0});
  }));
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->whiteToMove);
  EXPECT_EQ(status->clockSeconds, clock);
  EXPECT_EQ(status->white.name, white);
  EXPECT_EQ(status->black.name, black);
  ASSERT_TRUE(avatar.has_value());
  EXPECT_EQ(avatar->width, 76);
  EXPECT_EQ(avatar->height, 97);
  EXPECT_EQ(avatar->rgba.size(), 76u * 97u * 4u);
  EXPECT_FALSE(outside.has_value());
}

TEST_F(MenuPageServicesTest, TheShortcutBarsSwitchAnalysisModeAndReadTheVariant) {
  bool idle = true, active = false, after = true;
  int variant = -1, standard = -1, connection = 0;
  ASSERT_TRUE(Run([&] {
    const MenuPageServices& s = PageServices();
    if (!s.sandboxActive || !s.runCommand || !s.gameType || !s.connectionState) return;
    SwitchRoom(kRoomGame);
    // Analysis Mode starts on a human's turn in a game with a move.
    GameRecord* game = CurrentGame();
    if (game == nullptr) return;
    game->white.kind = kHumanPlayer;
    game->black.kind = kHumanPlayer;
    MoveList list;
    Board88 work = game->board;
    GenerateLegalMoves(work, list, kWhite);
    for (const MoveRecord& move : list)
      if (move.from == 100 && move.to == 68) AddMove(game, &move);
    idle = s.sandboxActive();
    s.runCommand(ShortcutTarget::kSandbox, 0, 0);
    active = s.sandboxActive() && TheAnalysisSandbox().IsActive();
    s.runCommand(ShortcutTarget::kSandbox, 0, 0);
    after = s.sandboxActive();
    standard = s.gameType();
    SetCurrentVariantType(3);
    variant = s.gameType();
    SetCurrentVariantType(0);
    connection = s.connectionState();
  }));
  EXPECT_FALSE(idle);
  EXPECT_TRUE(active);
  EXPECT_FALSE(after);
  EXPECT_EQ(standard, 0);
  EXPECT_EQ(variant, 3);
  // Outside the LAN room there is no connection.
  EXPECT_EQ(connection, 1);
}

TEST_F(MenuPageServicesTest, TheBarsRectangleIsTheWindowLibrarysAndTheLobbyDataTheFronts) {
  std::optional<SnapRect> inRoom, placed, removed, inLobby;
  bool menuInRoom = false, lobbyInfo = true, joinShown = true;
  ASSERT_TRUE(Run([&] {
    const MenuPageServices& s = PageServices();
    if (!s.setSnapRect || !s.removeSnapRect || !s.lobbyInfoReady) return;
    // A room's menu lays its bar out at the right edge: the bar's place is
    // the snap rectangle even before the bar shows.
    SwitchRoom(kRoomGame);
    menuInRoom = RootMenu() != nullptr;
    inRoom = CurrentSnapRect();
    s.setSnapRect(640, 467, 900, 498);
    placed = CurrentSnapRect();
    s.removeSnapRect();
    removed = CurrentSnapRect();
    s.setSnapRect(640, 467, 900, 498);
    // The start page has no bar: the room's bar went with its menu.
    SwitchRoom(kRoomLobby);
    inLobby = CurrentSnapRect();
    // Not logged in to the service: no lobby data, "Create Game" stays.
    lobbyInfo = s.lobbyInfoReady();
    const auto& ready = TheMenu3DServices().onlineLobbyReady;
    joinShown = ready && ready();
  }));
  EXPECT_TRUE(menuInRoom);
  ASSERT_TRUE(inRoom.has_value());
  EXPECT_LT(inRoom->left, inRoom->right);
  EXPECT_LT(inRoom->top, inRoom->bottom);
  EXPECT_EQ(placed, (SnapRect{640, 467, 900, 498}));
  EXPECT_FALSE(removed.has_value());
  EXPECT_FALSE(inLobby.has_value());
  EXPECT_FALSE(lobbyInfo);
  EXPECT_FALSE(joinShown);
}

}  // namespace
}  // namespace qv
