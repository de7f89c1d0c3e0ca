// The window layouts the program ships (data/Layouts, one per desktop size) as
// a new user sees them in the game room: the skinned main frame with the room's
// menu and status bar, the board in the room window where the layout puts it,
// and the two game panels at the places the layout gives them, framed by a
// window manager. The board is large and whole, the panels stand beside it
// inside the room, Game Status shows its move list and Thinking Lines the
// variation column.
#include <QApplication>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "../../game/game_fixture.h"
#include "../../gui/qt_test_app.h"
#include "../board_fixture.h"
#include "app/app_state.h"
#include "app/layout_file.h"
#include "app/room_layouts.h"
#include "app/settings.h"
#include "app/users.h"
#include "board/board_view.h"
#include "board/board_window.h"
#include "board/panels/game_status_window.h"
#include "board/panels/panel_hooks.h"
#include "board/panels/thinking_lines_window.h"
#include "game/personality.h"
#include "gui/data/data_slots.h"
#include "gui/skin/gui_skin.h"
#include "platform/native_path.h"
#include "shell/main_frame.h"
#include "shell/room_menus.h"
#include "shell/room_system.h"
#include "shell/window_slots.h"
#include "shipped_look_folder.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// What a window manager's frame takes of a tool window's place: a title bar
// and thin edges (openbox's, measured).
const QSize kManagerFrame(4, 30);

class DefaultLayoutsTest : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    root_ = testing::MakeShippedLookFolder("/tmp/qv-default-layouts-XXXXXX");
    ASSERT_FALSE(root_.empty());
    const fs::path data = fs::path(QV_SOURCE_DIR) / "data";
    fs::create_directories(root_ + "/Data/DAT");
    WriteBytes(root_ + "/Data/DAT/B1_Tiny.dat", WriteSceneFile(TinyFlatScene()));
    ASSERT_EQ(CreateAppState(root_), 1);
    ScanDatCatalogue();
    baseStyle_ = QApplication::style()->name();
    ASSERT_TRUE(testing::OpenShippedLook());
    std::string menus;
    ASSERT_TRUE(ReadWholeFile((data / "Menus" / "menus.txt").string(), menus));
    ASSERT_TRUE(ParseMenuResources(menus));
    GamePanelHooks().slotShown = [](int) { return true; };

    // Ann against the engine personality Orlin, a few moves into the game.
    game_ = NewGame(kPlainGame, "", {kTimeMinutesPerGameB, 300000, 0, 0});
    game_->notationStyle = kStyleAlgebraic;
    ASSERT_TRUE(testing::SeatOrlinAsBlack(game_));
    Add(game_, "e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 O-O Be7 Re1 b5 Bb3 d6");
  }
  void TearDown() override {
    if (game_ != nullptr) {
      delete game_->black.personality;
      game_->black.personality = nullptr;
    }
    FreeMenuResources();
    testing::CloseShippedLook();
    QApplication::setStyle(QStyleFactory::create(baseStyle_));
    FreeDatCatalogue();
    GameFixture::TearDown();
    FreeAppState();
    fs::remove_all(root_);
  }

  static QRect Place(const SlotLayout& s) {
    return QRect(QPoint(s.left, s.top), QPoint(s.right - 1, s.bottom - 1));
  }

  std::string root_;
  QString baseStyle_;
  GameRecord* game_ = nullptr;
};

TEST_F(DefaultLayoutsTest, TheGameRoomShowsALargeBoardWithThePanelsBesideIt) {
  for (auto [width, height] : {std::pair{800, 600}, {1024, 768}, {1280, 1024}, {1600, 1200}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    const std::string file =
        std::string(QV_SOURCE_DIR) + "/data/Layouts/" + DefaultLayoutName(width, height);
    ResetWindowTable();
    LoadWindowLayouts(file);
    const RoomLayout& layout = *RoomLayoutRecord(kRoomGame);

    // The main frame at its place, with the game room's menu and status bar.
    std::unique_ptr<MainFrame> frame(CreateMainWindow());
    CreateRoomWindow(frame.get());
    std::unique_ptr<QMenu> menu(LoadRoomMenu(kGameRoomMenu));
    ASSERT_NE(menu, nullptr);
    frame->setRoomMenu(menu.get(), true);
    frame->setGeometry(Place(layout.slots[kMainFrameSlot]));
    frame->show();
    QApplication::processEvents();
    ASSERT_EQ(frame->frameGeometry(), Place(layout.slots[kMainFrameSlot]));
    QWidget* room = TheRoomWindow();
    const QRect roomArea(room->mapToGlobal(QPoint(0, 0)), room->size());

    // The board: the whole room window, the board's size and offset from the file.
    BoardView view(kRoomGame);
    view.SelectBoardSet("Tiny");
    int size = 0, angle = 0, rotation = 0, x = 0, y = 0;
    ReadRoomBoardPlacement(file, kRoomGame, size, angle, rotation);
    ReadRoomBoardOffset(file, kRoomGame, x, y);
    view.SetBoardSize(size);
    view.SetBoardOffset(x, y);
    view.Window()->setParent(room);
    view.Window()->setGeometry(room->rect());
    view.Show();
    QApplication::processEvents();
    const QRect board = view.ViewRect().adjusted(10, 10, -10, -10).translated(roomArea.topLeft());
    EXPECT_TRUE(roomArea.contains(board));
    EXPECT_GE(board.height(), roomArea.height() * 9 / 10) << "a large board";

    // The panels beside it, inside the room, apart from each other.
    const SlotLayout& statusSlot = layout.slots[kGameStatusSlot];
    const SlotLayout& thinkingSlot = layout.slots[kThinkingLinesSlot];
    EXPECT_EQ(statusSlot.visible, 1);
    EXPECT_EQ(statusSlot.value, 0) << "not compact";
    const bool thinkingShown = width >= 1024;
    EXPECT_EQ(thinkingSlot.visible, thinkingShown ? 1 : 0);
    const QRect status = Place(statusSlot);
    const QRect thinking = Place(thinkingSlot);
    for (const QRect& panel : {status, thinking}) {
      EXPECT_TRUE(roomArea.contains(panel)) << panel.x() << "," << panel.y();
      EXPECT_FALSE(panel.intersects(board)) << panel.x() << "," << panel.y();
    }
    if (thinkingShown) {
      EXPECT_FALSE(status.intersects(thinking));
    }

    // Game Status in its place shows both players and the move list.
    GameStatusWindow statusWindow;
    statusWindow.resize(status.size() - kManagerFrame);
    statusWindow.show();
    statusWindow.OnGameEvent(kEventGameReplaced, game_);
    QApplication::processEvents();
    const StatusLayout& shown = statusWindow.Layout();
    EXPECT_TRUE(shown.listShown);
    EXPECT_TRUE(shown.white.portrait.shown);
    EXPECT_GE(shown.list.height, (width >= 1024 ? 4 : 2) * shown.lineHeight);
    EXPECT_TRUE(statusWindow.Button(kFirstMove)->isVisible());
    // A loaded game opens at its start and is stepped through from the list:
    // a click on White's fourth move goes there.
    GoToMove(game_, 0, false);
    statusWindow.OnGameEvent(kEventGameReplaced, game_);
    QListWidget* list = statusWindow.ListWidget();
    ASSERT_GE(list->count(), 4);
    list->scrollToItem(list->item(3));
    const QRect row = list->visualItemRect(list->item(3));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(shown.whiteColumnX + 8, row.center().y()));
    EXPECT_EQ(CurrentPly(game_), 7);
    GoToMove(game_, MoveCount(game_), false);

    // Thinking Lines in its place shows the engine's variations.
    ThinkingLinesWindow thinkingWindow;
    thinkingWindow.resize(thinking.size() - kManagerFrame);
    thinkingWindow.show();
    thinkingWindow.OnGameEvent(kEventGameReplaced, game_);
    QApplication::processEvents();
    EXPECT_EQ(thinkingWindow.frameGeometry().height() <= thinking.height() + 4, true)
        << "no taller than its place";
    QTreeWidget* lines = thinkingWindow.LinesList(1);
    ASSERT_TRUE(lines->isVisible());
    const QHeaderView* header = lines->header();
    const int moves = header->count() - 1;
    EXPECT_GE(header->sectionSize(moves), 100);
    EXPECT_LE(header->sectionViewportPosition(moves) + header->sectionSize(moves),
              lines->viewport()->width());
    // Where it is shown from the start, every figure column of both lists
    // shows its whole heading ("Depth", not "epth"; "Moves Left" over two
    // lines rather than "ves Left"), and the status list's header its lines.
    for (QTreeWidget* list : {lines, thinkingWindow.StatusList(1)}) {
      ASSERT_TRUE(list->isVisible());
      const QHeaderView* listHeader = list->header();
      const QFontMetrics metrics(listHeader->font());
      for (int column = 0; thinkingShown && column < listHeader->count(); ++column) {
        const QString heading = list->headerItem()->text(column);
        const QStringList parts = heading.split('\n');
        int widest = 0;
        for (const QString& part : parts)
          widest = std::max(widest, metrics.horizontalAdvance(part));
        if (column + 1 < listHeader->count()) {
          EXPECT_GE(listHeader->sectionSize(column), widest + 8)
              << heading.toStdString() << " at " << width;
        }
        EXPECT_GE(listHeader->height(), int(parts.size()) * metrics.height())
            << heading.toStdString() << " at " << width;
      }
    }

    view.Window()->setParent(nullptr);
    frame->setRoomMenu(nullptr, false);
  }
}

}  // namespace
}  // namespace qv
