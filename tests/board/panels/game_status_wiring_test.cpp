// The Game Status window among the program's real windows: the main frame
// with the game room's menu, the board of the room in slot 4 and the panels'
// wiring installed. A flip of the board moves the player panels, closing the
// window (or Thinking Lines) clears its menu check, and keys typed into the
// move list play moves.
#include <gtest/gtest.h>

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QTest>

#include <memory>
#include <string>

#include "../board_fixture.h"
#include "app/window_table.h"
#include "board/board_room.h"
#include "board/board_view.h"
#include "board/board_window.h"
#include "board/panels/game_status_window.h"
#include "board/panels/install_panels.h"
#include "board/panels/panel_hooks.h"
#include "board/panels/thinking_lines_window.h"
#include "game/engine/engine_player.h"
#include "game/game_cursor.h"
#include "game/game_services.h"
#include "platform/native_path.h"
#include "shell/main_frame.h"
#include "shell/play_rooms.h"
#include "shell/room_commands.h"
#include "shell/room_menus.h"
#include "shell/room_system.h"
#include "shell/startup.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

constexpr int kCommandGameStatus = 40088;

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
 public:
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    return false;
  }
};

class GameStatusWiringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetWindowTable();
    InstallWindowTableBackend();
    std::string menus;
    ASSERT_TRUE(ReadWholeFile(std::string(QV_SOURCE_DIR) + "/data/Menus/menus.txt", menus));
    ASSERT_TRUE(ParseMenuResources(menus));
    frame_ = CreateMainWindow();
    menu_ = LoadRoomMenu(kGameRoomMenu);
    ASSERT_NE(menu_, nullptr);
    SetRoomMenu(menu_, [](QWidget*, int, std::intptr_t) { return 0; });
    ASSERT_NE(FindMenuCommand(menu_, kCommandGameStatus), nullptr);

    game_ = std::make_unique<CurrentGameHolder>();
    view_ = std::make_unique<BoardView>(kRoomGame);
    view_->SelectBoardSet("Tiny");
    SetCurrentBoardView(view_.get());
    RegisterWindow(kBoardSlot, view_->Window());

    InstallBoard();
    InstallPanels();
    ShowGameStatusWindow(frame_);
    status_ = TheGameStatusWindow();
    ASSERT_NE(status_, nullptr);
    ASSERT_EQ(WindowBySlot(kGameStatusSlot), status_);
    status_->resize(300, 420);
    status_->Refresh();
  }

  void TearDown() override {
    DestroyGameStatusWindow(status_);
    WindowLayoutCommand(kLayoutForgetWindow, kBoardSlot, 0);
    SetCurrentBoardView(nullptr);
    view_.reset();
    game_.reset();
    GamePanelHooks() = PanelHooks{};
    SetRoomServices({});
    SetRoomCommandServices({});
    SetPlayRoomServices({});
    SetStartupServices({});
    TheEngineServices() = EngineServices{};
    SetBoardStatusSink(nullptr);
    delete frame_;
    delete menu_;
    SetWindowTableBackend({});
    FreeMenuResources();
  }

  static void DeliverPosted() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }

  // The top of a panel's name: which player sits above the other.
  int NameTop(int colour) const {
    const StatusLayout& layout = status_->Layout();
    return (colour == kWhite ? layout.white : layout.black).name.y;
  }

  BoardFolder folder_;
  MainFrame* frame_ = nullptr;
  QMenu* menu_ = nullptr;
  std::unique_ptr<CurrentGameHolder> game_;
  std::unique_ptr<BoardView> view_;
  GameStatusWindow* status_ = nullptr;
};

TEST_F(GameStatusWiringTest, PanelsFollowTheBoardWhenItIsFlipped) {
  status_->show();
  DeliverPosted();
  ASSERT_EQ(view_->Options()->blackOnBottom, 0);
  EXPECT_TRUE(status_->Layout().whiteOnBottom);
  EXPECT_GT(NameTop(kWhite), NameTop(kBlack));

  PaintCounter paints;
  status_->installEventFilter(&paints);
  // The room's "Flip board" command turns the board; the panels follow.
  ASSERT_EQ(HandleBoardCommand(11), 1);
  DeliverPosted();
  EXPECT_EQ(view_->Options()->blackOnBottom, 1);
  EXPECT_FALSE(status_->Layout().whiteOnBottom);
  EXPECT_LT(NameTop(kWhite), NameTop(kBlack));
  EXPECT_GT(paints.count, 0) << "the flipped panels are drawn again";

  // A rebuild keeps the panels where the board has them.
  status_->Refresh();
  EXPECT_LT(NameTop(kWhite), NameTop(kBlack));
  ASSERT_EQ(HandleBoardCommand(11), 1);
  DeliverPosted();
  EXPECT_TRUE(status_->Layout().whiteOnBottom);
  EXPECT_GT(NameTop(kWhite), NameTop(kBlack));
  status_->removeEventFilter(&paints);
}

TEST_F(GameStatusWiringTest, ClosingTheWindowClearsItsMenuCheck) {
  ShowWindowSlot(kGameStatusSlot, kShowToggle);
  UpdateRoomMenus();
  ASSERT_TRUE(status_->isVisible());
  ASSERT_NE(MenuCommandState(menu_, kCommandGameStatus) & kMenuChecked, 0u);

  // While closing is disabled the window stays and so does the check.
  SetGameStatusCloseEnabled(status_, false);
  status_->close();
  EXPECT_TRUE(status_->isVisible());
  EXPECT_NE(MenuCommandState(menu_, kCommandGameStatus) & kMenuChecked, 0u);

  SetGameStatusCloseEnabled(status_, true);
  status_->close();
  EXPECT_FALSE(status_->isVisible());
  EXPECT_FALSE(IsWindowSlotShown(kGameStatusSlot));
  EXPECT_EQ(MenuCommandState(menu_, kCommandGameStatus) & kMenuChecked, 0u);
  // The window is only hidden: it still follows the game.
  EXPECT_EQ(WindowBySlot(kGameStatusSlot), status_);
}

// Each tool window's close button hides it and takes the check off its
// command in the Windows menu; the command brings it back checked.
TEST_F(GameStatusWiringTest, ClosedToolWindowsAreUncheckedAndTheirCommandsBringThemBack) {
  ShowThinkingLines(frame_);
  ASSERT_NE(TheThinkingLinesWindow(), nullptr);
  const struct {
    int slot;
    int command;
    QWidget* window;
  } kWindows[] = {{kGameStatusSlot, kCommandGameStatus, status_},
                  {kThinkingLinesSlot, 40034, TheThinkingLinesWindow()}};
  for (const auto& w : kWindows) {
    ASSERT_EQ(HandleRoomCommand(frame_, w.command, 0), 1);
    ASSERT_TRUE(w.window->isVisible()) << w.command;
    ASSERT_NE(MenuCommandState(menu_, w.command) & kMenuChecked, 0u) << w.command;
    for (int round = 0; round < 2; ++round) {
      w.window->close();
      EXPECT_FALSE(w.window->isVisible()) << w.command;
      EXPECT_FALSE(IsWindowSlotShown(w.slot)) << w.command;
      EXPECT_EQ(MenuCommandState(menu_, w.command) & kMenuChecked, 0u) << w.command;
      EXPECT_EQ(WindowBySlot(w.slot), w.window) << "only hidden";
      ASSERT_EQ(HandleRoomCommand(frame_, w.command, 0), 1);
      EXPECT_TRUE(w.window->isVisible()) << w.command;
      EXPECT_NE(MenuCommandState(menu_, w.command) & kMenuChecked, 0u) << w.command;
    }
    // A close that reaches a window already hidden leaves it hidden.
    ASSERT_EQ(HandleRoomCommand(frame_, w.command, 0), 1);
    w.window->close();
    EXPECT_FALSE(w.window->isVisible()) << w.command;
    EXPECT_EQ(MenuCommandState(menu_, w.command) & kMenuChecked, 0u) << w.command;
  }
  DestroyThinkingLines(TheThinkingLinesWindow());
}

TEST_F(GameStatusWiringTest, KeysTypedIntoTheMoveListReachMoveEntry) {
  status_->show();
  QListWidget* list = status_->ListWidget();
  list->setFocus();
  QTest::keyClicks(list, "e4");
  DeliverPosted();
  GameRecord* game = game_->game();
  ASSERT_EQ(MoveCount(game), 1);
  EXPECT_EQ(MoveTextAt(game, 1, kStyleAlgebraic), "e4");

  // Backspace and Return reach it too: a typed move can be corrected, and
  // Return plays the only move the text begins.
  QTest::keyClicks(list, "N");
  QTest::keyClick(list, Qt::Key_Backspace);
  QTest::keyClicks(list, "Nf");
  QTest::keyClick(list, Qt::Key_Return);
  DeliverPosted();
  ASSERT_EQ(MoveCount(game), 2);
  EXPECT_EQ(MoveTextAt(game, 2, kStyleAlgebraic), "Nf6");

  // Keys that type nothing stay with the list, and so do letters with Alt or
  // Ctrl held (menu keys and shortcuts).
  QTest::keyClick(list, Qt::Key_Up);
  QTest::keyClick(list, 'd', Qt::AltModifier);
  QTest::keyClick(list, 'd', Qt::ControlModifier);
  QTest::keyClicks(list, "4");
  DeliverPosted();
  EXPECT_EQ(MoveCount(game), 2);
}

}  // namespace
}  // namespace qv
