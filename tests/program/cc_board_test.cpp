// A correspondence game opened from the online room's lobby: the board shows
// its moves, the user's pieces lift on his turn, his side at the bottom,
// until he leaves the board.
#include <QCoreApplication>
#include <QEventLoop>
#include <iterator>
#include <string>
#include <vector>

#include "app/room_ids.h"
#include "board/board_view.h"
#include "chess/board.h"
#include "community/list_cache_replies.h"
#include "competition/ui/cc_install.h"
#include "competition/ui/competition_front.h"
#include "game/game_cursor.h"
#include "game/game_record.h"
#include "logged_in_online_room.h"
#include "online/ui/online_rooms.h"
#include "program_fixture.h"
#include "shell/room_system.h"

namespace qv {
namespace {

using CCBoard = RunningProgram;

// What the board shows before, with and after the game.
struct Seen {
  bool lobbyLifts = true;
  bool lifts = false;
  bool blackBottom = false;
  bool onBoard = false;
  int plies = -1;
  bool movesShown = false;  // White's pawn on e4, none on e2
  bool liftsAfterLeaving = true;
  std::string white, black;  // the players' names the game carries
  int whiteRating = 0, blackRating = 0;
};

struct Case {
  const char* name;
  int opponentColour;  // 16 the opponent has White, 32 Black
  int status;          // 0 the user's turn, 1 the opponent's
  const char* moves;
  bool lifts;
  bool blackBottom;
};

TEST_F(CCBoard, TheUsersPiecesLiftOnHisTurnWithHisSideAtTheBottom) {
  const Case cases[] = {
      {"White to move", 32, 0, "e2-e4;e7-e5#", true, false},
      {"Black to move", 16, 0, "e2-e4#", true, true},
      {"Black waiting", 16, 1, "e2-e4;e7-e5#", false, true},
  };
  std::vector<Seen> seen(std::size(cases));
  std::string own;
  ASSERT_TRUE(Run([&] {
    test::LoggedInOnlineRoom room;
    own = WebAccountName();
    SwitchRoom(kRoomOnline);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      ReturnToLobby(true);
      BoardView* view = CurrentBoardView();
      if (view == nullptr) return;
      seen[i].lobbyLifts = view->HoverHighlight();
      CCGameRecord record;
      record.gameId = 7 + static_cast<int>(i);
      record.opponentName = "Bo";
      record.opponentRating = 1350;
      record.ownRating = 1275;
      record.opponentColour = cases[i].opponentColour;
      record.status = cases[i].status;
      LoadCCGameOnBoard(record, cases[i].moves, false);
      for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      seen[i].onBoard = CCGameOnBoard();
      if (GameRecord* game = CurrentGame()) {
        seen[i].plies = MoveCount(game);
        seen[i].white = game->white.name;
        seen[i].black = game->black.name;
        seen[i].whiteRating = game->white.rating;
        seen[i].blackRating = game->black.rating;
      }
      if ((view = CurrentBoardView()) == nullptr) return;
      seen[i].lifts = view->HoverHighlight();
      const auto empty = [view](int square) {
        const int piece = view->DisplayedPieceAt(square);
        return piece == 0 || piece == 255;
      };
      seen[i].movesShown = !empty(0x44) && empty(0x64);
      seen[i].blackBottom = view->Options()->blackOnBottom != 0;
      LeaveCCBoard();
      seen[i].liftsAfterLeaving = view->HoverHighlight();
    }
  }));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_FALSE(seen[i].lobbyLifts);
    EXPECT_TRUE(seen[i].onBoard);
    EXPECT_EQ(seen[i].plies, std::string(cases[i].moves).find(';') != std::string::npos ? 2 : 1);
    EXPECT_TRUE(seen[i].movesShown);
    EXPECT_EQ(seen[i].lifts, cases[i].lifts);
    EXPECT_EQ(seen[i].blackBottom, cases[i].blackBottom);
    EXPECT_FALSE(seen[i].liftsAfterLeaving);
    // The players of the game's record, never the lobby's stand-ins.
    const bool opponentWhite = cases[i].opponentColour == 16;
    EXPECT_EQ(seen[i].white, opponentWhite ? "Bo" : own);
    EXPECT_EQ(seen[i].black, opponentWhite ? own : "Bo");
    EXPECT_EQ(seen[i].whiteRating, opponentWhite ? 1350 : 1275);
    EXPECT_EQ(seen[i].blackRating, opponentWhite ? 1275 : 1350);
  }
}

}  // namespace
}  // namespace qv
