// The encyclopedia room in the running program, over the encyclopedia the
// build makes: entering twice keeps one window and one game and restarts the
// page refresh, the board takes no clicks, leaving hides the window, the
// room's menu and commands, and a search over the real pages.
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTextBrowser>

#include <filesystem>
#include <string>

#include "app/app_state.h"
#include "board/board_view.h"
#include "game/game_record.h"
#include "program_fixture.h"
#include "reference/ui/encyclopedia_room.h"
#include "reference/ui/encyclopedia_window.h"
#include "shell/room_menus.h"
#include "shell/room_system.h"

namespace qv {
namespace {

using EncyclopediaRoom = RunningProgram;

TEST_F(EncyclopediaRoom, OneWindowAndGameForEveryEntryAndABoardThatTakesNoMoves) {
  ASSERT_TRUE(Run([&] {
    std::error_code error;
    fs::copy(fs::path(QV_PROGRAM_DIR) / "Data" / "Encyclopedia", EncyclopediaFolder(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
    ASSERT_FALSE(error) << error.message();

    ASSERT_EQ(SwitchRoom(kRoomEncyclopedia), kRoomEncyclopedia);
    EncyclopediaWindow* window = TheEncyclopediaWindow();
    ASSERT_NE(window, nullptr);
    GameRecord* game = GameOfRoom(kRoomEncyclopedia);
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->refreshTimer()->isActive());
    EXPECT_EQ(window->caption().toStdString(), "World Champions");
    EXPECT_FALSE(window->topicList()->findItems("Wilhelm Steinitz", Qt::MatchExactly).isEmpty());

    RoomInfo* room = RoomByIndex(kRoomEncyclopedia);
    ASSERT_NE(room, nullptr);
    ASSERT_NE(room->menu, nullptr);
    EXPECT_NE(FindMenuCommand(room->menu, 40167), nullptr);
    EXPECT_EQ(HandleEncyclopediaRoomCommand(nullptr, 40167, 0), 0);
    // The lessons' windows are reached through the room's hooks.
    const EncyclopediaRoomHooks saved = TheEncyclopediaRoomHooks();
    int quiz = 0, curriculum = 0;
    TheEncyclopediaRoomHooks().showQuizResults = [&](QWidget*) { ++quiz; };
    TheEncyclopediaRoomHooks().showCurriculum = [&] { ++curriculum; };
    EXPECT_EQ(HandleEncyclopediaRoomCommand(nullptr, kCommandQuizResults, 0), 1);
    EXPECT_EQ(HandleEncyclopediaRoomCommand(nullptr, kCommandShowCurriculum, 0), 1);
    EXPECT_EQ(quiz, 1);
    EXPECT_EQ(curriculum, 1);
    TheEncyclopediaRoomHooks() = saved;
    if (BoardView* view = room->boardView) {
      ASSERT_NE(view->EventHandler(), nullptr);
      const auto handler = view->EventHandler();
      EXPECT_EQ(handler(view->Window(), kBoardMouseMove, 0, 0, view->EventHandlerData()), 0);
      EXPECT_EQ(handler(view->Window(), kBoardLButtonDown, 0, 0, view->EventHandlerData()), 2);
      EXPECT_EQ(handler(view->Window(), WM_QV_BOARDMOVE, 0, 0, view->EventHandlerData()), 2);
    }

    // A search over the real pages: the fork is the one page with both words.
    window->queryEdit()->setText("fork knight");
    window->Command(kEncyclopediaSearchAll);
    EXPECT_EQ(window->currentTab(), 5);
    EXPECT_TRUE(window->browser()->toPlainText().contains("1. Fork"))
        << window->browser()->toPlainText().left(400).toStdString();

    // Another room and back (the lobby would log a user in and make the
    // rooms afresh).
    ASSERT_EQ(SwitchRoom(kRoomFamous), kRoomFamous);
    EXPECT_FALSE(window->isVisible());
    window->refreshTimer()->stop();
    ASSERT_EQ(SwitchRoom(kRoomEncyclopedia), kRoomEncyclopedia);
    EXPECT_EQ(TheEncyclopediaWindow(), window);
    EXPECT_EQ(GameOfRoom(kRoomEncyclopedia), game);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->refreshTimer()->isActive());
  }));
}

}  // namespace
}  // namespace qv
