/*
 * Saves window placements of the program's rooms to a user's layout file, loads them back, and
 * compares both the stored text and the records in memory. A typical test puts records into the
 * shared room table, names the current room, saves, reads the keys as text, and then loads the
 * file and compares slots. The fixture signs in one user on a fixed 1280x1024 screen, and the
 * expected frame positions follow from those numbers. The room table, the current index, the
 * display metrics and the hooks live outside the fixture, so a test must set what it relies on
 * before it saves or loads. The last two tests use no fixture and read the shipped default layouts
 * from the source tree.
 */
#include "app/layout_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>

#include "app_fixture.h"
#include "platform/profile_ini.h"

namespace qv {
namespace {

class LayoutFileTest : public AppFixture {
 protected:
  // The work area is 30 pixels shorter than the screen, 994 against 1024. That lets the tests tell
  // a frame fitted to the work area, which ends at 994, from one centred on the whole screen.
  void SetUp() override {
    AppFixture::SetUp();
    DisplayMetrics display;
    display.desktopWidth = 1280;
    display.desktopHeight = 1024;
    display.screenWidth = 1280;
    display.screenHeight = 1024;
    display.workLeft = 0;
    display.workTop = 0;
    display.workRight = 1280;
    display.workBottom = 994;
    SetDisplayMetrics(display);
    MakeUser("Anna");
    ASSERT_EQ(SwitchUser("Anna"), 1);
    // While Anna is the current user, this is the file SaveUserLayout writes, and also the one the
    // board functions use when they get an empty file name.
    layout_ = Path("Data/Users/Anna/Anna.lay");
  }
  // Takes its arguments in the order of the six numbers of a stored value, so Slot(900, 40, 1270,
  // 300, 1, 1) is the text "900 40 1270 300 1 1".
  static SlotLayout Slot(int l, int t, int r, int b, int visible, int value) {
    SlotLayout s;
    s.left = l;
    s.top = t;
    s.right = r;
    s.bottom = b;
    s.visible = visible;
    s.value = value;
    return s;
  }
  std::string layout_;
};

// Checks both directions separately: the text after the save shows which slots get a key and what
// is changed on the way out, and the records after the load show what is changed on the way in.
TEST_F(LayoutFileTest, WindowLayoutsRoundTrip) {
  RoomLayout game;
  game.slots[0] = Slot(10, 20, 1210, 1000, 1, 0);
  game.slots[8] = Slot(900, 40, 1270, 300, 1, 1);
  game.slots[13] = Slot(1, 2, 3, 4, 1, 0);  // forced hidden in every room
  game.slots[46] = Slot(5, 6, 7, 8, 1, 0);  // read but never taken
  // Negative edges, a hidden window and a value above 1 must all come through unchanged, since no
  // rule of the game room touches this slot.
  game.slots[51] = Slot(-5, -6, 70, 80, 0, 9);
  SetRoomLayoutRecord(kRoomGame, game);
  RoomLayout database;
  database.slots[0] = Slot(0, 0, 800, 600, 1, 0);
  database.slots[7] = Slot(1, 1, 200, 200, 1, 0);  // not one of the database room's keys
  database.slots[33] = Slot(2, 2, 300, 300, 1, 0);
  SetRoomLayoutRecord(kRoomDatabase, database);
  RoomLayout academy;
  // Goes in hidden but is visible after the load below, because the adjustment for room 4 turns
  // slot 41 on.
  academy.slots[41] = Slot(0, 0, 100, 100, 0, 0);
  SetRoomLayoutRecord(4, academy);
  RoomLayout tournament;
  // Goes in visible, yet its fteach key below has 0 as its fifth number.
  tournament.slots[15] = Slot(0, 0, 100, 100, 1, 0);
  SetRoomLayoutRecord(9, tournament);
  SetRoomLayoutRecord(kRoomLobby, RoomLayout{});
  RoomLayout lobbyFrame;
  lobbyFrame.slots[0] = Slot(0, 0, 800, 700, 1, 0);
  lobbyFrame.slots[8] = Slot(0, 0, 800, 700, 1, 0);  // the lobby keeps only its frame
  SetRoomLayoutRecord(kRoomLobby, lobbyFrame);
  // A save is skipped when the frame in slot 0 looks minimised, so the index has to name a room
  // with a full frame. Here it is 1210 - 10 = 1200 wide and 1000 - 20 = 980 high.
  SetCurrentLayoutIndex(kRoomGame);

  ASSERT_EQ(SaveUserLayout(), 1);
  EXPECT_EQ(GetProfileString(layout_, "gameroom", "Game Status", ""), "900 40 1270 300 1 1");
  EXPECT_EQ(GetProfileString(layout_, "gameroom", "RecChallenge", ""), "-5 -6 70 80 0 9");
  // The slot was set visible, so the 0 in fifth place shows that the hiding is already done by the
  // save; the four edges are kept.
  EXPECT_EQ(GetProfileString(layout_, "gameroom", "MultimediaGameClassroom", ""), "1 2 3 4 0 0");
  // The default "none" separates a missing key from an empty one: slot 7 was visible in the
  // record, but this room writes no key for it.
  EXPECT_EQ(GetProfileString(layout_, "databaseroom", "Advice", "none"), "none");
  EXPECT_EQ(GetProfileString(layout_, "databaseroom", "OfflineNews", ""), "2 2 300 300 1 0");
  // Compares the whole key list, so a key written for the lobby's slot 8 would fail here.
  EXPECT_EQ(ProfileKeyNames(layout_, "lobbyroom"), (std::vector<std::string>{"Quorvane"}));
  EXPECT_EQ(GetProfileString(layout_, "tournamentroom", "fteach", ""), "0 0 100 100 0 0");
  EXPECT_EQ(GetProfileInt(layout_, "Desktop", "width", 0), 1280);
  EXPECT_EQ(GetProfileInt(layout_, "Desktop", "height", 0), 1024);

  // Without the reset the records set above would still be in the table, and the comparisons would
  // pass even if the load did nothing.
  ResetRoomLayouts();
  LoadWindowLayouts(layout_);
  const RoomLayout& loaded = *RoomLayoutRecord(kRoomGame);
  EXPECT_EQ(loaded.slots[0], game.slots[0]);
  EXPECT_EQ(loaded.slots[8], game.slots[8]);
  EXPECT_EQ(loaded.slots[51], game.slots[51]);
  EXPECT_EQ(loaded.slots[13].visible, 0);
  EXPECT_EQ(loaded.slots[46], SlotLayout{});
  EXPECT_EQ(RoomLayoutRecord(4)->slots[41].visible, 1);
  // The lobby's frame of any size but 512x512 covers the work area.
  EXPECT_EQ(RoomLayoutRecord(kRoomLobby)->slots[0], Slot(0, 0, 1280, 994, 1, 0));
}

// The lobby frame is 612 - 100 = 512 in both directions, so it keeps its size and is centred: left
// (1280 - 512) / 2 = 384, top (1024 - 512) / 2 = 256. The top is taken from the screen height; the
// work area's 994 would give 241. A value with too few numbers fills the fields it has and leaves
// the others 0, and text without a number leaves the whole slot empty.
TEST_F(LayoutFileTest, LobbyOf512IsCentredAndBrokenValuesStayZero) {
  WriteProfileString(layout_, "lobbyroom", "Quorvane", "100 100 612 612 1 0");
  WriteProfileString(layout_, "gameroom", "Coach", "10 20");
  WriteProfileString(layout_, "gameroom", "Chat", "garbage");
  LoadWindowLayouts(layout_);
  EXPECT_EQ(RoomLayoutRecord(kRoomLobby)->slots[0], Slot(384, 256, 896, 768, 1, 0));
  EXPECT_EQ(RoomLayoutRecord(kRoomGame)->slots[18], Slot(10, 20, 0, 0, 0, 0));
  EXPECT_EQ(RoomLayoutRecord(kRoomGame)->slots[20], SlotLayout{});
}

TEST_F(LayoutFileTest, NumbersOutOfRangeAreClampedAndSizesNeverOverflow) {
  // The lobby's size check and the minimised check subtract the edges.
  WriteProfileString(layout_, "lobbyroom", "Quorvane", "-2147483648 0 2147483647 512 1 0");
  // Edges are limited to kMaxLayoutCoordinate, 32767, on either side, so -40000 becomes -32767.
  // The last two numbers are limited to the range of int instead. 4294967297 is 2^32 + 1 and would
  // turn into 1 if it were merely cut to 32 bits; the expected maximum shows that it is not.
  WriteProfileString(layout_, "gameroom", "Quorvane",
                     "-99999999999999999999 -40000 40000 99999999999999999999 4294967297 "
                     "-4294967297");
  // Read as "%ld %ld ..." reads: a sign, digits, up to the first that is no number.
  WriteProfileString(layout_, "gameroom", "Coach", "+10 -20x30 40");
  LoadWindowLayouts(layout_);
  // The raw edges lie 4294967295 apart, more than an int can hold. After limiting, the width is
  // 32767 + 32767 = 65534, which is not 512, so the frame covers the work area although its height
  // is exactly 512.
  EXPECT_EQ(RoomLayoutRecord(kRoomLobby)->slots[0], Slot(0, 0, 1280, 994, 1, 0));
  EXPECT_EQ(
      RoomLayoutRecord(kRoomGame)->slots[0],
      Slot(-kMaxLayoutCoordinate, -kMaxLayoutCoordinate, kMaxLayoutCoordinate, kMaxLayoutCoordinate,
           std::numeric_limits<int>::max(), std::numeric_limits<int>::min()));
  // Reading ends at the x after -20, so neither 30 nor 40 is picked up and the last four fields
  // stay 0.
  EXPECT_EQ(RoomLayoutRecord(kRoomGame)->slots[18], Slot(10, -20, 0, 0, 0, 0));
  SetCurrentLayoutIndex(kRoomGame);
  // The huge frame overlaps the screen and is not taken for a minimised one, so this save does
  // write, and the limited numbers appear in the file.
  ASSERT_EQ(SaveUserLayout(), 1);
  EXPECT_EQ(GetProfileString(layout_, "gameroom", "Quorvane", ""),
            "-32767 -32767 32767 32767 2147483647 -2147483648");
}

// A skipped save still answers 1, so that result does not tell a caller that the file was written.
// The first frame is 800 high but only 300 wide; the second has a normal size of 800 by 600 but
// starts at 2000, below the screen's bottom edge of 1024. Comparing the file's whole content also
// catches keys added or rewritten.
TEST_F(LayoutFileTest, MinimisedWindowWritesNothing) {
  const std::string before = SlurpFile(layout_);
  RoomLayout small;
  small.slots[0] = Slot(0, 0, 300, 800, 1, 0);
  SetRoomLayoutRecord(kRoomGame, small);
  SetCurrentLayoutIndex(kRoomGame);
  EXPECT_EQ(SaveUserLayout(), 1);
  small.slots[0] = Slot(0, 2000, 800, 2600, 1, 0);  // off screen
  SetRoomLayoutRecord(kRoomGame, small);
  EXPECT_EQ(SaveUserLayout(), 1);
  EXPECT_EQ(SlurpFile(layout_), before);
}

TEST_F(LayoutFileTest, FailedSaveAnswersZeroAndKeepsTheFile) {
  RoomLayout big;
  // A full-size frame is needed here: with a minimised one the save would answer 1 before it tried
  // to write.
  big.slots[0] = Slot(0, 0, 1000, 900, 1, 0);
  SetRoomLayoutRecord(kRoomGame, big);
  SetCurrentLayoutIndex(kRoomGame);
  EXPECT_EQ(SaveLayoutFile(Path("Data/Users/Anna/no/such/folder.lay")), 0);
  ::mkdir(Path("Data/Users/Anna/dir.lay").c_str(), 0755);
  // A folder already has this name, so no file can be put in its place.
  EXPECT_EQ(SaveLayoutFile(Path("Data/Users/Anna/dir.lay")), 0);
  EXPECT_EQ(SaveLayoutFile(""), 0);
  // Without a user name there is no user layout to write to, and the save answers 0 even though
  // the room's frame is fine.
  SetFixedText(CurrentUserRecord()->name, "");
  EXPECT_EQ(SaveUserLayout(), 0);
}

// The save to the backup first replaces its content with the user's layout. The key kept only in
// the user's file therefore turns up in the backup, and the key written only to the backup is
// gone, which a plain merge of the two would not do.
TEST_F(LayoutFileTest, BackupStartsAsACopyOfTheUserLayout) {
  WriteProfileString(layout_, "custom", "kept", "yes");
  const std::string backup = BackupLayoutFile();
  EXPECT_EQ(backup, Path("Data/Users/Anna/backup.lay"));
  WriteProfileString(backup, "stale", "gone", "1");
  ASSERT_EQ(SaveLayoutFile(backup), 1);
  EXPECT_EQ(GetProfileString(backup, "custom", "kept", ""), "yes");
  EXPECT_EQ(GetProfileString(backup, "stale", "gone", "none"), "none");
}

TEST_F(LayoutFileTest, BoardKeysOfTheRooms) {
  int size = 0, angle = 1, rotation = 1;
  ReadRoomBoardPlacement("", kRoomKids, size, angle, rotation);
  EXPECT_EQ(size, GetProfileInt(layout_, "kidsroom", "board_size", -1));  // the shipped layout's
  // With the key gone the size falls back to 2720, whatever the user's layout held before.
  DeleteProfileKey(layout_, "kidsroom", "board_size");
  ReadRoomBoardPlacement("", kRoomKids, size, angle, rotation);
  EXPECT_EQ(size, 2720);
  ASSERT_TRUE(WriteRoomBoardPlacement("", kRoomKids, 3000, -250, 1570));
  // Written through the empty name and read through the full path, which shows that both mean the
  // same file.
  ReadRoomBoardPlacement(layout_, kRoomKids, size, angle, rotation);
  EXPECT_EQ(size, 3000);
  EXPECT_EQ(angle, -250);
  EXPECT_EQ(rotation, 1570);
  ASSERT_TRUE(WriteRoomBoardOffset("", kRoomKids, 12, -34));
  int x = 0, y = 0;
  ReadRoomBoardOffset("", kRoomKids, x, y);
  EXPECT_EQ(x, 12);
  EXPECT_EQ(y, -34);

  ASSERT_TRUE(WriteBoardSetName("", kRoomGame, "Marble", true));
  ASSERT_TRUE(WriteBoardSetName("", kRoomGame, "Flat Classic", false));
  // The last argument turns the other way in the two functions. A name written with true comes
  // back in set when read with false, while a read with true puts the name written with false, the
  // flat one, into set.
  BoardSetNames names = ReadBoardSetNames("", kRoomGame, false);
  EXPECT_EQ(names.set, "Marble");
  EXPECT_EQ(names.set2d, "Flat Classic");
  EXPECT_EQ(ReadBoardSetNames("", kRoomGame, true).set, "Flat Classic");
  // Room 25 has no section name, so there is nowhere to write and the answer is false.
  EXPECT_FALSE(WriteBoardSetName("", 25, "x", true));
}

TEST_F(LayoutFileTest, RoomBoardAndWallpaperFromTheRoomSystem) {
  LayoutHooks hooks;
  // The save asks this hook for the room's board and wallpaper; false means that it has nothing
  // for that room. Of the wallpaper's full path just the file name reaches the layout, and the two
  // gradient colours are written as hexadecimal without leading zeros, so 0x10 becomes "10".
  hooks.roomBoardLayout = [this](int room, RoomBoardLayout& out) {
    if (room != kRoomGame) return false;
    out.boardSet = "Marble";
    out.notFlat = true;
    out.wallpaperBitmap = true;
    out.wallpaperFile = Path("Data/Wallpaper/Pawns.bmp");
    out.gradient[0] = 0xff8000;
    out.gradient[1] = 0x10;
    out.size = 2900;
    out.offsetX = 5;
    return true;
  };
  std::vector<std::string> applied;
  hooks.afterApply = [&](const std::string& file) { applied.push_back(file); };
  SetLayoutHooks(hooks);
  ::mkdir(Path("Data/Wallpaper").c_str(), 0755);
  RoomLayout frame;
  frame.slots[0] = Slot(0, 0, 1000, 900, 1, 0);
  SetRoomLayoutRecord(kRoomGame, frame);
  SetCurrentLayoutIndex(kRoomGame);
  ASSERT_EQ(SaveUserLayout(), 1);
  EXPECT_EQ(GetProfileString(layout_, "gameroom", "WallpaperType", ""), "bitmap");
  EXPECT_EQ(GetProfileString(layout_, "gameroom", "WallpaperFile", ""), "Pawns.bmp");
  EXPECT_EQ(GetProfileString(layout_, "gameroom", "gradient", ""), "ff8000 10");
  EXPECT_EQ(GetProfileString(layout_, "gameroom", "board_set", ""), "Marble");
  EXPECT_EQ(GetProfileString(layout_, "gameroom", "Last_set", ""), "Marble");
  EXPECT_EQ(GetProfileInt(layout_, "gameroom", "board_size", 0), 2900);
  EXPECT_EQ(GetProfileInt(layout_, "gameroom", "board_offset_x", 0), 5);

  // Here 0 is the answer of a successful call, unlike the saves, which answer 1. The hook has run
  // exactly once, with the applied file's path.
  EXPECT_EQ(ApplyLayoutFile(layout_), 0);
  EXPECT_EQ(CurrentLayoutFile(), layout_);
  EXPECT_EQ(applied, (std::vector<std::string>{layout_}));
  EXPECT_EQ(RoomLayoutRecord(kRoomGame)->slots[0], frame.slots[0]);
}

TEST_F(LayoutFileTest, AdjustmentsPerRoom) {
  bool coachHidden = true;
  LayoutHooks hooks;
  // Captures the flag by reference, so setting coachHidden to false further down changes the
  // answer of the hook that is already installed.
  hooks.coachHiddenInOnlinePlay = [&] { return coachHidden; };
  SetLayoutHooks(hooks);
  struct Row {
    int room, slot, visibleAfter;
  };
  // Slots 13, 14, 15, 18 and 35 start visible and the others hidden. A row such as {5, 30, 1} thus
  // shows a slot being turned on, and {7, 14, 0} one being turned off. The last two rows are the
  // counterparts: in room 1 slot 18 stays visible and slot 30 stays hidden, so those changes
  // belong to particular rooms.
  const Row rows[] = {{1, 13, 0},  {7, 14, 0}, {2, 35, 0}, {5, 15, 0}, {5, 30, 1},
                      {12, 18, 0}, {4, 41, 1}, {3, 42, 1}, {1, 18, 1}, {1, 30, 0}};
  for (const Row& row : rows) {
    RoomLayout layout;
    layout.slots[18].visible = 1;
    layout.slots[13].visible = layout.slots[14].visible = layout.slots[35].visible = 1;
    layout.slots[15].visible = 1;
    AdjustLayoutForRoom(row.room, layout);
    EXPECT_EQ(layout.slots[static_cast<std::size_t>(row.slot)].visible, row.visibleAfter)
        << "room " << row.room << " slot " << row.slot;
  }
  coachHidden = false;
  RoomLayout online;
  online.slots[18].visible = 1;
  AdjustLayoutForRoom(12, online);
  EXPECT_EQ(online.slots[18].visible, 1);
}

TEST(DefaultLayouts, ShippedFilesMatchTheirDesktopSize) {
  const std::string folder = std::string(QV_SOURCE_DIR) + "/data/Layouts/";
  for (auto [w, h] : {std::pair{800, 600}, {1024, 768}, {1280, 1024}, {1600, 1200}}) {
    const std::string file = folder + DefaultLayoutName(w, h);
    EXPECT_EQ(GetProfileInt(file, "Desktop", "width", 0), w) << file;
    EXPECT_EQ(GetProfileInt(file, "Desktop", "height", 0), h) << file;
    // This frame is 512 by 512, the size that a load centres on the screen, so its position at 0,
    // 0 is not where the lobby appears.
    EXPECT_EQ(GetProfileString(file, "lobbyroom", "Quorvane", ""), "0 0 512 512 1 0") << file;
    for (int room = 1; room < kRoomCount; ++room) {
      EXPECT_NE(GetProfileString(file, RoomSectionName(room), "Quorvane", ""), "") << room;
    }
  }
}

// The online and LAN rooms (lobbies and play layouts) keep a place for the
// in-game chat and an exhibition's list of boards, hidden until asked for: in the column beside the
// board that Game Status heads, and at least as wide as the chat window's least width (400) with a
// window manager's frame, so that the window table never widens it back over the board.
TEST(DefaultLayouts, TheInGameChatStandsInThePanelColumnBesideTheBoard) {
  const std::string folder = std::string(QV_SOURCE_DIR) + "/data/Layouts/";
  // Returns left, top, right, bottom, visible and value. A missing key gives an empty text and
  // leaves all six at 0, which the checks below catch, since they want a bottom edge greater than
  // the top.
  const auto place = [](const std::string& file, int room, const char* key) {
    std::array<int, 6> v{};
    const std::string text = GetProfileString(file, RoomSectionName(room), key, "");
    std::sscanf(text.c_str(), "%d %d %d %d %d %d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    return v;
  };
  for (auto [w, h] : {std::pair{800, 600}, {1024, 768}, {1280, 1024}, {1600, 1200}}) {
    const std::string file = folder + DefaultLayoutName(w, h);
    for (int room : {11, 12, 16, 17}) {
      SCOPED_TRACE(file + " " + RoomSectionName(room));
      const auto chat = place(file, room, "Chat");
      const auto status = place(file, room, "Game Status");
      EXPECT_GE(chat[0], status[0]);  // left
      EXPECT_GE(chat[1], status[3]);  // below Game Status
      EXPECT_LE(chat[2], w);
      EXPECT_LE(chat[3], h);
      EXPECT_GE(chat[2] - chat[0], 400 + 8);
      EXPECT_GT(chat[3], chat[1]);
      EXPECT_EQ(chat[4], 0);  // hidden
      // The rooms' board (the online and LAN rooms' own placement; the play
      // layouts move only the windows) ends left of it: the flat board is
      // 0.98 of the room's shorter side, scaled by 2720 / board_size.
      const int lobby = room == 12 ? 11 : room == 17 ? 16 : room;
      const auto area = place(file, lobby, "Room");
      const int size = GetProfileInt(file, RoomSectionName(lobby), "board_size", 0);
      const int offset = GetProfileInt(file, RoomSectionName(lobby), "board_offset_x", 0);
      // A missing size reads as 0, and 2720.0 / 0 would be infinite, which min would quietly turn
      // into a scale of 1.
      ASSERT_GT(size, 0);
      // For a shorter side of 700 and a board_size of 3400 this gives 700 * 0.98 * 0.8 = 548.8.
      // Sizes below 2720 do not enlarge the board, because the scale is capped at 1.
      const double side =
          std::min(area[2] - area[0], area[3] - area[1]) * 0.98 * std::min(1.0, 2720.0 / size);
      EXPECT_LE(area[0] + offset + side, chat[0]);
      // An exhibition's Simultaneous Games list stands in the same column.
      const auto simul = place(file, room, "SimList");
      EXPECT_LE(area[0] + offset + side, simul[0]);
      EXPECT_LE(simul[2], w);
      EXPECT_GT(simul[3], simul[1]);
      EXPECT_EQ(simul[4], 0);  // hidden
    }
  }
}

}  // namespace
}  // namespace qv
