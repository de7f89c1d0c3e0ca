// A room's board as the room system sets it up and feeds it: the placement
// the layout file keeps, the room's position and background, and the board
// options kept with the room.
#include <gtest/gtest.h>
#include <QImage>
#include <filesystem>
#include <fstream>

#include "app/app_state.h"
#include "app/layout_file.h"
#include "app/settings.h"
#include "app/users.h"
#include "board/board_room.h"
#include "board/board_view.h"
#include "board/display_board.h"
#include "board_fixture.h"
#include "platform/profile_ini.h"
#include "platform/qt/app_event.h"
#include "shell/play_rooms.h"
#include "shell/room_commands.h"
#include "shell/room_system.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

class BoardRoomTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetWindowTable();
    InstallWindowTableBackend();
    ASSERT_TRUE(CreateRooms());
    InstallBoard();
    // A logged-in user whose layout file places the game room's board.
    ASSERT_EQ(CreateUserRecordBuffer(), 1);
    UserRecord user;
    SetFixedText(user.name, "Ann");
    SetUserRecord(&user);
    std::filesystem::create_directories(UserFolder());
    WriteLayout(UserLayoutFile(), 3400, 30, -20);
  }
  void TearDown() override {
    FreeRooms();
    SetRoomServices({});
    SetPlayRoomServices({});
    SetRoomCommandServices({});
    SetWindowTableBackend({});
    FreeUserRecordBuffer();
  }
  static void WriteLayout(const std::string& file, int size, int x, int y) {
    std::ofstream(file) << "[gameroom]\nLast_set=Tiny\nboard_size=" << size
                        << "\nboard_angle=0\nboard_rotation=0\nboard_offset_x=" << x
                        << "\nboard_offset_y=" << y << "\n";
  }
  RoomInfo* MadeRoom() {
    RoomInfo* room = RoomByIndex(kRoomGame);
    room->layoutChanged = true;
    ThePlayRoomServices().createRoomBoardView(room);
    return room;
  }

  BoardFolder folder_;
};

TEST_F(BoardRoomTest, TheBoardTakesTheSizeAndOffsetTheLayoutKeeps) {
  RoomInfo* room = MadeRoom();
  ASSERT_NE(room->boardView, nullptr);
  BoardView* view = room->boardView;
  EXPECT_EQ(view->BoardSet().displayName, "Tiny");
  EXPECT_EQ(view->BoardSize(), 3400);
  int x = 0, y = 0;
  view->GetBoardOffset(x, y);
  // Kept although the board's window has no size yet.
  EXPECT_EQ(x, 30);
  EXPECT_EQ(y, -20);
  EXPECT_FALSE(room->layoutChanged);

  // A layout file applied while the room was away places the board again.
  const std::string other = (std::filesystem::path(UserFolder()) / "other.lay").string();
  WriteLayout(other, 2000, -5, 7);
  SetCurrentLayoutFile(other);
  TheRoomServices().reloadBoardPlacement(room);
  EXPECT_EQ(view->BoardSize(), 2000);
  view->GetBoardOffset(x, y);
  EXPECT_EQ(x, -5);
  EXPECT_EQ(y, 7);
  // The offset is where the board's corner stands. A window too small for it
  // shows the whole board, and keeps the offset for when it grows again.
  const QRect small(0, 0, 80, 80);
  view->SetViewRect(&small);
  EXPECT_TRUE(small.contains(view->ViewRect().adjusted(10, 10, -10, -10)));
  view->GetBoardOffset(x, y);
  EXPECT_EQ(x, -5);
  EXPECT_EQ(y, 7);
  const QRect large(0, 0, 800, 400);
  view->SetViewRect(&large);
  // Not left of the view; down as far as it asks, the board (392 high) fits.
  EXPECT_EQ(view->ViewRect().adjusted(10, 10, -10, -10).topLeft(), QPoint(0, 7));
  view->SetBoardOffset(300, 5);
  EXPECT_EQ(view->ViewRect().adjusted(10, 10, -10, -10).topLeft(), QPoint(300, 5));
  // A wider room keeps the board where it stands.
  const QRect wider(0, 0, 1000, 400);
  view->SetViewRect(&wider);
  EXPECT_EQ(view->ViewRect().adjusted(10, 10, -10, -10).topLeft(), QPoint(300, 5));
}

TEST_F(BoardRoomTest, TheBoardFollowsTheRoomAreaTheFrameGivesIt) {
  QWidget frame;
  frame.resize(1400, 900);
  CreateRoomWindow(&frame);
  RoomWindow* roomWindow = TheRoomWindow();
  ASSERT_NE(roomWindow, nullptr);
  roomWindow->setGeometry(0, 0, 800, 560);
  RoomLayout layout;
  layout.slots[kBoardSlot] = SlotLayout{0, 0, 500, 400, 1};
  SetRoomLayoutRecord(CurrentLayoutIndex(), layout);
  WriteLayout(UserLayoutFile(), kDefaultBoardSize, 0, 0);
  RoomInfo* room = MadeRoom();
  SetCurrentRoomId(kRoomGame);
  frame.show();
  TheRoomServices().showBoardView(room);
  QWidget* board = WindowBySlot(kBoardSlot);
  ASSERT_NE(board, nullptr);
  const QSize sizes[] = {{800, 560}, {1380, 860}, {420, 260}, {300, 700}};
  for (const QSize& size : sizes) {
    MessageRect area{0, 0, size.width(), size.height()};
    SendAppMessageWith(roomWindow, WM_QV_SETROOMRECT, area);
    EXPECT_EQ(board->geometry(), QRect(QPoint(0, 0), size)) << size.width();
    // The board itself: as large as the room's shorter side allows, all of it
    // inside the window.
    const QRect drawn = room->boardView->ViewRect().adjusted(10, 10, -10, -10);
    EXPECT_TRUE(board->rect().contains(drawn)) << size.width();
    EXPECT_GE(drawn.height(), std::min(size.width(), size.height()) * 9 / 10) << size.width();
  }
  frame.hide();
  FreeRooms();
}

TEST_F(BoardRoomTest, TheRoomFeedsItsBoardPositionBackgroundAndSavesItsOptions) {
  RoomInfo* room = MadeRoom();
  BoardView* view = room->boardView;
  RoomServices& services = TheRoomServices();

  services.boardFromLobby(room, true);
  EXPECT_TRUE(view->ComingFromLobby());
  services.boardFromLobby(room, false);
  EXPECT_FALSE(view->ComingFromLobby());

  const Board88 start = FromFen("4k3/8/8/8/8/8/8/4K2R b K - 0 1");
  CurrentGameHolder holder(&start, kBlack);
  services.setBoardPosition(room, holder.game());
  EXPECT_EQ(view->PieceAt(119), kWhite | kRook);
  EXPECT_EQ(view->PieceAt(100), 255);
  EXPECT_EQ(view->SideToMove(), kBlack);

  QImage background(40, 30, QImage::Format_RGB32);
  background.fill(Qt::darkCyan);
  room->wallpaperKind = 1;
  room->wallpaperPath = "Pawns.bmp";
  services.setBoardBackground(room, &background, QRect(0, 0, 40, 30));
  EXPECT_EQ(view->Background().size(), QSize(40, 30));
  EXPECT_EQ(view->BackgroundKind(), 1);
  EXPECT_EQ(view->BackgroundPath(), "Pawns.bmp");
  EXPECT_EQ(view->RoomArea(), QRect(0, 0, 40, 30));
  services.setBoardBackground(room, nullptr, QRect(0, 0, 40, 30));
  EXPECT_TRUE(view->Background().isNull());

  // The board options go to the room's section of the user's settings.
  view->Options()->blackOnBottom = 1;
  services.saveBoardSettings(room);
  EXPECT_EQ(GetProfileInt(UserIniPath(), "gameroom", "black_on_bottom", 0), 1);
}

// A new player's lobby: the start room's layout names a 3D set to open on
// and a flat one. Where a 3D board can start the lobby shows the 3D set;
// where none can (no OpenGL, "Only2DBoards") it shows the layout's flat set,
// not the catalogue's first, and no one is told of a failure.
TEST_F(BoardRoomTest, TheLobbyOpensOnItsThreeDSetWhereOneCanStartElseQuietlyOnItsFlatSet) {
  WriteBytes(folder_.dat() / "A0_Solid.dat", WriteSceneFile(TinyFlatScene()));
  ScanDatCatalogue();
  BoardSetInfo info;
  std::string firstFlat;
  for (int i = 0; firstFlat.empty() && DatCatalogueEntry(info, i); ++i)
    if (info.kind == kSetFlat2D) firstFlat = info.displayName;
  // The flat set that is not the catalogue's first.
  const std::string flat = firstFlat == "Tiny" ? "Other" : "Tiny";
  std::ofstream(UserLayoutFile()) << "[startroom]\nLast_set=Solid\nboard_set=Solid\nboard_set_alt="
                                  << flat << "\n";
  int failures = 0;
  TheDisplayBoardServices().report3DFailure = [&](const std::string&) { ++failures; };
  const struct {
    bool openGL;
    int only2D;
    std::string set;
  } kCases[] = {{true, 0, "Solid"}, {false, 0, flat}, {true, 1, flat}};
  RoomInfo* room = RoomByIndex(kRoomLobby);
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.openGL) + " " + std::to_string(c.only2D));
    WriteProfileInt(GlobalIniPath(), "settings", "Only2DBoards", c.only2D);
    TheDisplayBoardServices().can3D = [&] { return c.openGL; };
    // As the lobby makes its board: in the start room's name.
    room->id = kRoomStart;
    ThePlayRoomServices().createRoomBoardView(room);
    room->id = kRoomLobby;
    ASSERT_NE(room->boardView, nullptr);
    EXPECT_EQ(room->boardView->BoardSet().displayName, c.set);
    TheRoomServices().freeBoardView(room);
  }
  EXPECT_EQ(failures, 0);
  WriteProfileInt(GlobalIniPath(), "settings", "Only2DBoards", 0);
  TheDisplayBoardServices() = {};
}

}  // namespace
}  // namespace qv
