// A correspondence game opened from the online room's lobby: its pieces are
// the user's to move until he leaves the board again.
#include "app/room_ids.h"
#include "board/board_view.h"
#include "chess/board.h"
#include "community/list_cache_replies.h"
#include "competition/ui/cc_install.h"
#include "game/game_cursor.h"
#include "game/game_record.h"
#include "logged_in_online_room.h"
#include "online/ui/online_rooms.h"
#include "program_fixture.h"
#include "shell/room_system.h"

namespace qv {
namespace {

using CCBoard = RunningProgram;

struct Lifted {
  bool lobby = true;  // the lobby's board, before the game
  bool game = false;  // with the game on it
  bool after = true;  // after Leave Board
  bool onBoard = false;
  int plies = -1;
};

TEST_F(CCBoard, TheLoadedGamesPiecesAreTheUsersToMoveUntilHeLeaves) {
  Lifted seen;
  ASSERT_TRUE(Run([&] {
    test::LoggedInOnlineRoom room;
    SwitchRoom(kRoomOnline);
    ReturnToLobby(true);
    BoardView* view = CurrentBoardView();
    if (view == nullptr) return;
    seen.lobby = view->HoverHighlight();
    CCGameRecord record;
    record.gameId = 7;
    record.opponentName = "Bo";
    record.opponentColour = 32;  // Bo has Black: the user is to move after 1. e4 e5
    record.status = 0;
    LoadCCGameOnBoard(record, "e2-e4;e7-e5#", false);
    seen.onBoard = CCGameOnBoard();
    if (GameRecord* game = CurrentGame()) seen.plies = MoveCount(game);
    if ((view = CurrentBoardView()) == nullptr) return;
    seen.game = view->HoverHighlight();
    LeaveCCBoard();
    seen.after = view->HoverHighlight();
  }));
  EXPECT_FALSE(seen.lobby);
  EXPECT_TRUE(seen.onBoard);
  EXPECT_EQ(seen.plies, 2);
  EXPECT_TRUE(seen.game);
  EXPECT_FALSE(seen.after);
}

}  // namespace
}  // namespace qv
