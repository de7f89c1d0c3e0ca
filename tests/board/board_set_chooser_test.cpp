// The Chess Set chooser and the switch of a room's board to another set: the
// tree's groups (2D only when asked), the arrow rules on group items, reward
// locks by victories, the sets a victory count unlocks, the transition flag,
// a set's own wallpaper, the set a layout file keeps, and the vendor's logo.
#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest/QTest>
#include <filesystem>
#include <fstream>

#include "app/app_state.h"
#include "app/command_ids.h"
#include "app/command_line.h"
#include "app/layout_file.h"
#include "app/users.h"
#include "board/board_room.h"
#include "board/board_set_chooser.h"
#include "board/board_view.h"
#include "board_fixture.h"
#include "game/players/game_end_processing.h"
#include "gui/dialogs/message_box.h"
#include "gui/util/desktop_utils.h"
#include "platform/profile_ini.h"
#include "platform/qt/app_event.h"
#include "shell/play_rooms.h"
#include "shell/room_commands.h"
#include "shell/room_system.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
// ParseCommandLine keeps this word beyond the call, so a test that passes it changes every later
// lock answer until ClearCommandLineWords runs, at the latest in TearDown.
constexpr const char* kUnlockWord = "-ndddoaypxjeyln";

// Gives each test a room table, an installed board, a signed-in user with 12 victories and a
// folder with seven board sets. Nearly all of it is process-wide state, so whatever SetUp installs
// has to be taken back in TearDown.
class BoardSetChooserTest : public testing::Test {
 protected:
  void SetUp() override {
    // Beside Tiny and Other (flat): a flat reward set, three classic 3D sets
    // (one a reward set) and an animated one.
    for (const char* pack : {"B0_Neon.dat", "A0_Staunton glass.dat", "A0_Expert.dat",
                             "A0_Stained Glass.dat", "C0_Dancing.dat"})
      WriteBytes(board_.dat() / pack, WriteSceneFile(TinyFlatScene()));
    // The scan reads the folder, so it has to follow the writes. All five packs hold the same flat
    // scene, which means that only the file name can put Expert under Classic 3D and Dancing under
    // Animated 3D.
    ScanDatCatalogue();
    ResetWindowTable();
    InstallWindowTableBackend();
    // A failed ASSERT leaves SetUp at once. GoogleTest then skips the test body but still runs
    // TearDown, which therefore has to cope with a setup that got only this far.
    ASSERT_TRUE(CreateRooms());
    InstallBoard();
    ASSERT_EQ(CreateUserRecordBuffer(), 1);
    UserRecord user;
    SetFixedText(user.name, "Ann");
    // The wins are spread over two categories and both colours, so the count must add them up: 7 +
    // 5 = 12. That lies between the 10 victories for Staunton glass and the 15 for Neon, giving
    // one open and one locked reward set.
    user.categories[0].winsAsWhite = 7;
    user.categories[2].winsAsBlack = 5;  // 12 victories in rated games
    SetUserRecord(&user);
    fs::create_directories(UserFolder());
    // Each message box is answered with OK as soon as it reports itself, since a modal box would
    // otherwise wait for a user. The lambda holds the fixture's address, so it must not outlive
    // the fixture.
    SetMessageBoxObserver([this](MessageBoxDialog& box) {
      boxes_.push_back(box.Text().toStdString());
      box.End(kIdOk);
    });
  }
  void TearDown() override {
    // The observer goes first because it points into this fixture, which is destroyed right after
    // TearDown.
    SetMessageBoxObserver(nullptr);
    ClearCommandLineWords();
    FreeRooms();
    SetRoomServices({});
    SetPlayRoomServices({});
    SetRoomCommandServices({});
    // The hook is shared by the whole program; an empty function leaves nothing behind for the
    // next test.
    GameEndHooks().UnlockedSetAtTotal = {};
    SetWindowTableBackend({});
    FreeUserRecordBuffer();
  }
  // Flattens the two levels of the tree into one list in display order. The colon is added here
  // and is not part of the item's text, so a group can be told from a set in the expected rows.
  static std::vector<std::string> Rows(QTreeWidget* tree) {
    std::vector<std::string> rows;
    for (int g = 0; g < tree->topLevelItemCount(); ++g) {
      QTreeWidgetItem* group = tree->topLevelItem(g);
      rows.push_back(group->text(0).toStdString() + ":");
      for (int i = 0; i < group->childCount(); ++i)
        rows.push_back(group->child(i)->text(0).toStdString());
    }
    return rows;
  }
  // Searches groups and sets alike for the whole text and returns the first match, or null when
  // there is none. Group names are given without the colon that Rows adds.
  static QTreeWidgetItem* Item(QTreeWidget* tree, const char* text) {
    const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
  }
  // An empty string means that no item is current, which no expected name equals.
  static std::string Current(QTreeWidget* tree) {
    return tree->currentItem() != nullptr ? tree->currentItem()->text(0).toStdString() : "";
  }

  // Destroyed after TearDown has run, so the packs are still on disk while the rooms are being
  // freed.
  BoardFolder board_;
  // Texts of the boxes shown so far, oldest first. A test interested in one particular message
  // clears the list just before the step that should cause it.
  std::vector<std::string> boxes_;
};

TEST_F(BoardSetChooserTest, TheTreeHoldsOnlyTheFlatSetsWhenOnly2DBoardsIsSetOrInTheMiniGamesRoom) {
  // Within a group the sets stand in name order: "Stained Glass" precedes "Staunton glass" because
  // i comes before u. A restricted tree drops the 3D groups altogether instead of leaving empty
  // headings.
  const std::vector<std::string> all = {"2D:",          "Neon",   "Other",         "Tiny",
                                        "Classic 3D:",  "Expert", "Stained Glass", "Staunton glass",
                                        "Animated 3D:", "Dancing"};
  const std::vector<std::string> flat = {"2D:", "Neon", "Other", "Tiny"};
  const struct {
    int only2D;
    int room;
    const std::vector<std::string>* rows;
  } kCases[] = {{0, kRoomGame, &all}, {1, kRoomGame, &flat}, {0, kRoomMiniGames, &flat}};
  for (const auto& c : kCases) {
    // The setting is written before the dialog is built, because the tree is examined straight
    // after construction without any refresh.
    WriteProfileInt(GlobalIniPath(), "settings", "Only2DBoards", c.only2D);
    BoardSetChooserDialog dialog(nullptr, c.room, BoardSetIndex("Other"));
    EXPECT_EQ(Rows(dialog.Tree()), *c.rows) << c.only2D << " " << c.room;
    EXPECT_EQ(Current(dialog.Tree()), "Other");
  }
  // The last case left Only2DBoards at 0, so this tree has all three groups. Dancing is the last
  // row of the tree yet the first set of the catalogue, which is sorted by name across the groups.
  BoardSetChooserDialog dialog(nullptr, kRoomGame, -1);
  // A set the catalogue does not know: the first set of the catalogue.
  EXPECT_EQ(Current(dialog.Tree()), "Dancing");
}

TEST_F(BoardSetChooserTest, AGroupItemHandsTheSelectionToANeighbouringSet) {
  BoardSetChooserDialog dialog(nullptr, kRoomGame, BoardSetIndex("Tiny"));
  dialog.show();
  QTreeWidget* tree = dialog.Tree();
  // Key events act on the tree's current row, so the tree is given the focus before the arrow keys
  // are sent.
  tree->setFocus();
  // Down from the last flat set lands on the group, then on its first set.
  QTest::keyClick(tree, Qt::Key_Down);
  EXPECT_EQ(Current(tree), "Expert");
  // Selection() is a catalogue index, not a tree row: Expert is the first set of its group but the
  // second entry of the catalogue, after Dancing.
  EXPECT_EQ(dialog.Selection(), BoardSetIndex("Expert"));
  // Up from there: the group, then the last set of the group above.
  QTest::keyClick(tree, Qt::Key_Up);
  EXPECT_EQ(Current(tree), "Tiny");
  // A click on a group: its first set.
  tree->setCurrentItem(Item(tree, "Animated 3D"));
  EXPECT_EQ(Current(tree), "Dancing");
  // 2D is the top row and has no group above it, so its own first set is the only neighbour that
  // can take the selection.
  tree->setCurrentItem(Item(tree, "2D"));
  EXPECT_EQ(Current(tree), "Neon");
}

TEST_F(BoardSetChooserTest, RewardSetsStayLockedUntilWonOrUnlocked) {
  BoardSetChooserDialog dialog(nullptr, kRoomGame, BoardSetIndex("Neon"));
  EXPECT_TRUE(dialog.Locked());
  EXPECT_EQ(dialog.LockText()->text().toStdString(),
            "To unlock this set, you need 15 victories in rated games. So far you have 12 "
            "victories.");
  dialog.Ok();  // a locked set cannot be chosen
  // QDialog's result is 0 until the dialog is accepted, so 0 after Ok() means that the call was
  // refused.
  EXPECT_EQ(dialog.result(), 0);
  // The signal is emitted directly, without mouse positions. A double click is a second way to
  // choose a set, and the lock has to hold there as well.
  Q_EMIT dialog.Tree()->itemDoubleClicked(Item(dialog.Tree(), "Neon"), 0);
  EXPECT_EQ(dialog.result(), 0);
  // 10 victories unlock Staunton glass.
  dialog.Tree()->setCurrentItem(Item(dialog.Tree(), "Staunton glass"));
  EXPECT_FALSE(dialog.Locked());
  EXPECT_TRUE(dialog.LockText()->text().isEmpty());

  // "UnlockStuff" in the user's settings, or the unlock word, opens them all.
  WriteProfileString(UserIniPath(), "settings", "UnlockStuff", "1");
  // Each way of unlocking gets a new dialog built after the change, so its answer cannot come from
  // a state read earlier.
  BoardSetChooserDialog unlocked(nullptr, kRoomGame, BoardSetIndex("Neon"));
  EXPECT_FALSE(unlocked.Locked());
  // The setting is turned off again before the word is parsed; otherwise the next dialog would be
  // unlocked by the setting and prove nothing about the word.
  WriteProfileString(UserIniPath(), "settings", "UnlockStuff", "0");
  ParseCommandLine(kUnlockWord);
  BoardSetChooserDialog word(nullptr, kRoomGame, BoardSetIndex("Neon"));
  EXPECT_FALSE(word.Locked());
  EXPECT_TRUE(word.LockText()->text().isEmpty());
  // With the word cleared and the setting at 0, the missing user is the only reason left for the
  // last dialog to be unlocked.
  ClearCommandLineWords();
  // Without a user nothing is locked.
  FreeUserRecordBuffer();
  BoardSetChooserDialog nobody(nullptr, kRoomGame, BoardSetIndex("Neon"));
  EXPECT_FALSE(nobody.Locked());
}

TEST_F(BoardSetChooserTest, AVictoryCountNamesTheSetItJustUnlocked) {
  // Only the exact count names a set: 25 gives "Classic old wood", while 26, one victory later,
  // gives null although that set stays won. This keeps the news of an unlocked set to a single
  // game.
  const struct {
    int victories;
    const char* set;
  } kCases[] = {{5, "Irish metal"}, {15, "Neon"},  {25, "Classic old wood"},
                {26, nullptr},      {50, "Steel"}, {0, nullptr}};
  for (const auto& c : kCases) {
    const char* set = RewardSetForVictories(c.victories);
    // Null is turned into "-" on both sides, because a std::string must not be built from a null
    // pointer.
    EXPECT_EQ(set == nullptr ? std::string("-") : std::string(set),
              c.set == nullptr ? std::string("-") : std::string(c.set))
        << c.victories;
  }
  // The end of a rated game asks the same through its hook.
  ASSERT_TRUE(static_cast<bool>(GameEndHooks().UnlockedSetAtTotal));
  // The hook hands out a string, so "no set" is an empty string here where RewardSetForVictories
  // answers null.
  EXPECT_EQ(GameEndHooks().UnlockedSetAtTotal(25), "Classic old wood");
  EXPECT_EQ(GameEndHooks().UnlockedSetAtTotal(26), "");
  ParseCommandLine(kUnlockWord);
  // With the unlock word even 26, which named nothing above, gets an answer.
  EXPECT_STREQ(RewardSetForVictories(26), "Irish metal");
}

TEST_F(BoardSetChooserTest, ChangingTheSetSwitchesTheBoardOnceAndKeepsTheTransitionRule) {
  RoomInfo* room = RoomByIndex(kRoomGame);
  // The room holds a plain pointer, so the test deletes the view itself at the end.
  room->boardView = new BoardView(kRoomGame, false);
  room->boardView->SelectBoardSet("Tiny");
  // Four requests that change nothing return 0: the set already shown, a name the catalogue lacks,
  // an empty name and a missing room. The board must still show Tiny afterwards.
  EXPECT_EQ(ChangeRoomBoardSet(room, "Tiny", true), 0);
  EXPECT_EQ(ChangeRoomBoardSet(room, "Missing", true), 0);
  EXPECT_EQ(ChangeRoomBoardSet(room, "", true), 0);
  EXPECT_EQ(ChangeRoomBoardSet(nullptr, "Other", true), 0);
  EXPECT_EQ(room->boardView->BoardSet().displayName, "Tiny");
  const struct {
    const char* set;
    bool asked;
    bool flag;
  } kSteps[] = {{"Expert", true, true},
                {"Stained Glass", true, false},  // between these two never
                {"Expert", true, false},
                {"Other", true, true},
                {"Tiny", false, false}};
  for (const auto& s : kSteps) {
    // Copied before the change, since the rule needs both the old and the new name and the view
    // knows only the new one afterwards.
    const std::string old = room->boardView->BoardSet().displayName;
    EXPECT_EQ(SetChangeTransition(old, s.set, s.asked), s.flag) << s.set;
    EXPECT_EQ(ChangeRoomBoardSet(room, s.set, s.asked), 1) << s.set;
    EXPECT_EQ(room->boardView->BoardSet().displayName, s.set);
    // The change used the request up: a later load plays none.
    EXPECT_FALSE(room->boardView->TransitionFlag()) << s.set;
  }
  delete room->boardView;
  // The pointer is cleared after the delete because FreeRooms in TearDown still walks the rooms
  // and would otherwise meet a dead view.
  room->boardView = nullptr;
}

TEST_F(BoardSetChooserTest, TheCurrentRoomTakesTheSetsOwnWallpaperWhenAsked) {
  const fs::path walls = WallpaperFolder();
  fs::create_directories(walls / "Default");
  // An RGB888 image is saved as a 24-bit bitmap, the only depth that the wallpaper loader accepts.
  QImage own(8, 8, QImage::Format_RGB888);
  own.fill(Qt::green);
  ASSERT_TRUE(own.save(QString::fromStdString((walls / "Other.bmp").string()), "BMP"));
  own.fill(Qt::blue);  // the skin's own picture of the set comes first
  ASSERT_TRUE(own.save(QString::fromStdString((walls / "Default" / "Tiny.bmp").string()), "BMP"));
  // Both pictures for Tiny are blue, so the colour cannot tell them apart; the path checked
  // further down shows which one was taken.
  ASSERT_TRUE(own.save(QString::fromStdString((walls / "Tiny.bmp").string()), "BMP"));
  // The file exists under the right name, so it is found and then refused for its content. The
  // temporary stream closes at the end of the statement, which puts the text on disk before it is
  // read.
  std::ofstream(walls / "Expert.bmp") << "no picture";
  fs::create_directories(SkinFolder());
  // The name in the skin's ini is what leads to the "Default" folder under the wallpapers.
  std::ofstream(fs::path(SkinFolder()) / "Default_skin.ini") << "[properties]\nname=Default\n";
  TheAppSettings()->skinFile = "Default_skin.ini";
  // The wallpaper goes to the current room, so the room has to be made current before its set
  // changes.
  SwitchRoom(kRoomGame);
  RoomInfo* room = RoomByIndex(kRoomGame);
  room->boardView = new BoardView(kRoomGame, false);
  room->boardView->SelectBoardSet("Expert");

  SetUseBoardWallpaper(0);
  ASSERT_EQ(ChangeRoomBoardSet(room, "Other", true), 1);
  EXPECT_NE(room->wallpaperPath, (walls / "Other.bmp").string());
  SetUseBoardWallpaper(1);
  ASSERT_EQ(ChangeRoomBoardSet(room, "Tiny", true), 1);
  EXPECT_EQ(room->wallpaperPath, (walls / "Default" / "Tiny.bmp").string());
  EXPECT_EQ(room->wallpaperKind, 1);
  EXPECT_EQ(room->wallpaper.pixelColor(0, 0), QColor(Qt::blue));
  // The wallpaper comes even for the set already shown.
  EXPECT_EQ(ChangeRoomBoardSet(room, "Other", true), 1);
  EXPECT_EQ(ChangeRoomBoardSet(room, "Other", true), 0);
  EXPECT_EQ(room->wallpaper.pixelColor(0, 0), QColor(Qt::green));
  // A file that is no 24-bit bitmap is refused and the wallpaper stays.
  boxes_.clear();
  // The set change still counts and returns 1; only the wallpaper is turned down, and the one of
  // the set before stays.
  ASSERT_EQ(ChangeRoomBoardSet(room, "Expert", true), 1);
  EXPECT_EQ(boxes_, std::vector<std::string>{"Wallpaper bitmaps must be 24 bpp."});
  EXPECT_EQ(room->wallpaperPath, (walls / "Other.bmp").string());
  delete room->boardView;
  room->boardView = nullptr;
}

TEST_F(BoardSetChooserTest, TheChosenSetGoesOnTheBoardAndIntoTheLayoutFile) {
  RoomInfo* room = RoomByIndex(kRoomGame);
  room->boardView = new BoardView(kRoomGame, false);
  room->boardView->SelectBoardSet("Tiny");
  auto choose = [](const char* set, bool cancelAfterOk) {
    // ChooseBoardSet blocks in the dialog's own event loop, so the actions are queued beforehand
    // and run once that loop starts. The pointer copied into the lambda is a string literal and
    // stays valid until then.
    QTimer::singleShot(0, [=] {
      auto* dialog = qobject_cast<BoardSetChooserDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      dialog->Tree()->setCurrentItem(Item(dialog->Tree(), set));
      dialog->Ok();
      // After a refused OK the dialog is still visible and would block the test for good, so it is
      // rejected here.
      if (cancelAfterOk && dialog->isVisible()) dialog->reject();
    });
  };
  // A locked set: OK does nothing, so only Cancel ends the dialog.
  std::string name = "Tiny";
  choose("Neon", true);
  EXPECT_EQ(ChooseBoardSet(kRoomGame, name), 0);
  EXPECT_EQ(name, "Tiny");

  choose("Other", false);
  // The second round takes the room's own command, which opens the dialog, changes the board and
  // writes the layout in one go.
  TheRoomCommandServices().chooseBoardSet(room);
  EXPECT_EQ(room->boardView->BoardSet().displayName, "Other");
  const BoardSetNames names = ReadBoardSetNames("", kRoomGame, true);
  EXPECT_EQ(names.set, "Other");
  // Other is a flat set, so its name is expected both as the room's set and as its 2D set.
  EXPECT_EQ(names.set2d, "Other");
  delete room->boardView;
  room->boardView = nullptr;
}

TEST_F(BoardSetChooserTest, ALayoutFileGivesTheRoomItsSetAndPlacement) {
  RoomInfo* room = RoomByIndex(kRoomGame);
  room->boardView = new BoardView(kRoomGame, false);
  room->boardView->SelectBoardSet("Tiny");
  const std::string file = (fs::path(UserFolder()) / "other.lay").string();
  std::ofstream(file) << "[gameroom]\nLast_set=Other\nboard_size=3000\nboard_angle=0\n"
                         "board_rotation=0\nboard_offset_x=12\nboard_offset_y=-4\n";
  // A missing room or an empty file name is refused with 0 before the valid call changes anything.
  EXPECT_EQ(ApplyRoomLayoutBoardSet(nullptr, file, true), 0);
  EXPECT_EQ(ApplyRoomLayoutBoardSet(room, "", true), 0);
  EXPECT_EQ(ApplyRoomLayoutBoardSet(room, file, true), 1);
  EXPECT_EQ(room->boardView->BoardSet().displayName, "Other");
  EXPECT_EQ(room->boardView->BoardSize(), 3000);
  int x = 0, y = 0;
  room->boardView->GetBoardOffset(x, y);
  EXPECT_EQ(x, 12);
  EXPECT_EQ(y, -4);
  delete room->boardView;
  room->boardView = nullptr;
}

// The vendor's sets (their names in any letter case) take the cover off the
// logo, whose click opens the vendor's page; other sets put the cover back.
TEST_F(BoardSetChooserTest, AVendorSetUncoversTheLogoThatOpensTheVendorsPage) {
  ASSERT_EQ(VendorSetIds().size(), 10u);
  const std::string vendor = VendorSetIds()[3];
  ASSERT_EQ(vendor.rfind("HOS_", 0), 0u);
  std::string lower = vendor;
  // The cast to unsigned char matters because tolower is undefined for negative values other than
  // EOF, which a plain char may hold.
  for (char& c : lower)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  WriteBytes(board_.dat() / ("B1_" + lower + ".dat"), WriteSceneFile(TinyFlatScene()));
  fs::create_directories(board_.dat() / "BMP");
  QImage logo(30, 20, QImage::Format_RGB32);
  logo.fill(Qt::darkGreen);
  ASSERT_TRUE(
      logo.save(QString::fromStdString((board_.dat() / "BMP" / "LOGO_HOS.bmp").string()), "BMP"));
  // SetUp scanned before this pack existed, so without a second scan the tree would have no such
  // set to select.
  ScanDatCatalogue();
  std::vector<QUrl> opened;
  // The opener records the address instead of starting a browser. It refers to a local vector, so
  // it has to be removed before the test returns.
  SetUrlOpener([&opened](const QUrl& url) {
    opened.push_back(url);
    return true;
  });

  BoardSetChooserDialog dialog(nullptr, kRoomGame, BoardSetIndex("Tiny"));
  dialog.show();
  EXPECT_FALSE(dialog.IsVendorSet());
  EXPECT_TRUE(dialog.Cover()->isVisible());
  EXPECT_FALSE(dialog.Logo()->isVisible());
  QTest::mouseClick(dialog.Cover(), Qt::LeftButton);
  EXPECT_TRUE(opened.empty());

  dialog.Tree()->setCurrentItem(Item(dialog.Tree(), lower.c_str()));
  EXPECT_TRUE(dialog.IsVendorSet());
  EXPECT_FALSE(dialog.Cover()->isVisible());
  ASSERT_TRUE(dialog.Logo()->isVisible());
  // The 30 x 20 picture yields a label of 32 x 22, two pixels more in each direction.
  EXPECT_EQ(dialog.Logo()->size(), QSize(32, 22));
  EXPECT_EQ(dialog.Logo()->cursor().shape(), Qt::PointingHandCursor);
  QTest::mouseClick(dialog.Logo(), Qt::LeftButton);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_TRUE(opened[0].scheme().startsWith("http"));

  dialog.Tree()->setCurrentItem(Item(dialog.Tree(), "Other"));
  EXPECT_FALSE(dialog.IsVendorSet());
  EXPECT_TRUE(dialog.Cover()->isVisible());
  EXPECT_EQ(dialog.Logo()->cursor().shape(), Qt::ArrowCursor);
  QTest::mouseClick(dialog.Cover(), Qt::LeftButton);
  EXPECT_EQ(opened.size(), 1u);

  // Without its picture the logo turns black and keeps its place.
  fs::remove(board_.dat() / "BMP" / "LOGO_HOS.bmp");
  // The picture was shown a moment ago and its file is gone now. Selecting the set again must
  // notice that, so the logo cannot rely on a picture kept from the first time.
  dialog.Tree()->setCurrentItem(Item(dialog.Tree(), lower.c_str()));
  EXPECT_FALSE(dialog.Cover()->isVisible());
  EXPECT_EQ(dialog.Logo()->size(), QSize(32, 22));
  EXPECT_EQ(dialog.Logo()->pixmap().toImage().pixelColor(5, 5), QColor(Qt::black));
  SetUrlOpener({});
}

// F1 asks the main window for the manual.
TEST_F(BoardSetChooserTest, F1AsksTheMainWindowForHelp) {
  // Plays the main window: it notes the number of every command event it gets and reports the
  // event as handled, leaving all other events to QWidget.
  class Main : public QWidget {
   public:
    std::vector<int> commands;
    bool event(QEvent* e) override {
      if (e->type() == CommandEvent::EventType()) {
        commands.push_back(static_cast<CommandEvent*>(e)->command());
        return true;
      }
      return QWidget::event(e);
    }
  } main;
  RegisterWindow(kMainFrameSlot, &main);
  BoardSetChooserDialog dialog(nullptr, kRoomGame, BoardSetIndex("Tiny"));
  dialog.show();
  dialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  QTest::keyClick(dialog.Tree(), Qt::Key_F1);
  // The command is posted and not delivered within the key press, so the queue for this window is
  // emptied before the list is checked.
  QCoreApplication::sendPostedEvents(&main);
  EXPECT_EQ(main.commands, std::vector<int>{kCommandHelpContents});
  // The slot holds the address of a local object and must be emptied before that object goes out
  // of scope.
  RegisterWindow(kMainFrameSlot, nullptr);
}

// Rows of one height, and the controls the dialog keeps but never shows: the
// view kinds with "True 3D" chosen, and "Match Boards and Pieces" as the
// settings have it.
TEST_F(BoardSetChooserTest, RowsOfOneHeightAndTheHiddenControls) {
  for (int match : {0, 1}) {
    TheAppSettings()->matchBoardsPieces = match;
    BoardSetChooserDialog dialog(nullptr, kRoomGame, BoardSetIndex("Tiny"));
    // A child of a window that was never shown is invisible anyway; only after show() does the
    // check at the end say that these controls are hidden on purpose.
    dialog.show();
    EXPECT_EQ(dialog.Tree()->visualItemRect(Item(dialog.Tree(), "Tiny")).height(), 15);
    EXPECT_EQ(dialog.MatchBoardsBox()->isChecked(), match != 0);
    EXPECT_EQ(dialog.MatchBoardsBox()->text(), "Match Boards and Pieces");
    EXPECT_TRUE(dialog.True3D()->isChecked());
    // The element type is spelled out so that controls of different widget classes fit into one
    // list.
    for (QWidget* hidden : std::initializer_list<QWidget*>{
             dialog.True3D(), dialog.FixedView(), dialog.Flat2D(), dialog.MatchBoardsBox()})
      EXPECT_FALSE(hidden->isVisible()) << hidden->metaObject()->className();
  }
}

TEST(TreeInsertItem, ShowsThePartAfterTheLastMarkInOrder) {
  QTreeWidget tree;
  // With neither a parent nor a predecessor the item goes to the top level. The returned item
  // serves as parent for the rounds below.
  QTreeWidgetItem* top = TreeInsertItem(&tree, "Games", nullptr, nullptr, -1);
  QTreeWidgetItem* first = TreeInsertItem(&tree, "Games>2004>Round 1", nullptr, top, 4);
  TreeInsertItem(&tree, "Round 3", nullptr, top, 6);
  // Naming the first item as predecessor puts this one directly behind it, so Round 2 lands
  // between Round 1 and Round 3 although it was inserted last. The two calls without a predecessor
  // were appended.
  TreeInsertItem(&tree, "x>Round 2", first, top, 5);
  // Nothing follows the last mark, so the item is still created but with an empty text.
  TreeInsertItem(&tree, "ends with>", nullptr, nullptr, 7);
  ASSERT_EQ(top->childCount(), 3);
  EXPECT_EQ(top->child(0)->text(0), "Round 1");
  EXPECT_EQ(top->child(1)->text(0), "Round 2");
  EXPECT_EQ(top->child(1)->data(0, Qt::UserRole).toLongLong(), 5);
  EXPECT_EQ(top->child(2)->text(0), "Round 3");
  EXPECT_EQ(tree.topLevelItem(1)->text(0), "");
  // Without a tree no item is made and null comes back.
  EXPECT_EQ(TreeInsertItem(nullptr, "x", nullptr, nullptr, 0), nullptr);
}

}  // namespace
}  // namespace qv
