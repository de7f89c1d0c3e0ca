// The library room offscreen: its set-up, the Openings window and its four
// actions, the menu commands each mode leaves on, the board events each mode
// lets through, and the modal phase a book opening runs in.
#include "reference/ui/library_room.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDialog>
#include <QPushButton>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../app/app_fixture.h"
#include "../test_book.h"
#include "app/window_table.h"
#include "board/board_view.h"
#include "event_pump.h"
#include "game/game_record.h"
#include "gui/dialogs/file_dialog.h"
#include "gui/dialogs/message_box.h"
#include "gui/util/desktop_utils.h"
#include "platform/app_messages.h"
#include "platform/qt/accelerators.h"
#include "platform/qt/modality.h"
#include "reference/opening_book_editor.h"
#include "reference/ui/book_editor_window.h"
#include "reference/ui/library_books.h"
#include "shell/install_shell.h"
#include "shell/library_room_hooks.h"
#include "shell/main_frame.h"
#include "shell/play_rooms.h"
#include "shell/room_commands.h"
#include "shell/room_menus.h"
#include "shell/room_system.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using testing::Line;
using testing::TestBook;

class LibraryRoomTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    InstallDefaultServices();
    std::string menus;
    ASSERT_TRUE(ReadWholeFile(std::string(QV_SOURCE_DIR) + "/data/Menus/menus.txt", menus));
    ASSERT_TRUE(ParseMenuResources(menus));
    ResetWindowTable();
    InstallWindowTableBackend();
    ASSERT_TRUE(CreateRooms());
    frame = CreateMainWindow();
    CreateRoomWindow(frame);
    InstallRoomStandIns();
    InstallLibraryRoom();
    // The annotation window's slot and the game information dialog exist, so
    // that their commands are not greyed as not ready.
    annotation = new QWidget;
    RegisterWindow(15, annotation);
    TheRoomCommandServices().showGameInformation = [](GameRecord*, bool) {};
    LibraryRoomHooks& hooks = TheLibraryRoomHooks();
    hooks.setAnnotationReadOnly = [this](bool on) { readOnly = on; };
    // Questions are answered as the test says; everything else is noted.
    SetMessageBoxObserver([this](MessageBoxDialog& box) {
      boxes.push_back(box.Text().toStdString());
      if (box.IsModalBox()) box.End(box.ButtonSet() == kMbOk ? kIdOk : answer);
    });
    ClearFileDialogAnswers();
    MakeUser("Anna");
    ASSERT_EQ(SwitchUser("Anna"), 1);
    fs::create_directories(OpeningBooksFolder());
    TestBook book;
    book.Add("e2e4 e7e5").name = "Open game";
    book.Add("d2d4").name = "Closed game";
    std::ofstream(ReferenceBookPath(), std::ios::binary) << book.Bytes();
    ASSERT_EQ(SwitchRoom(kRoomLibrary), kRoomLibrary);
  }
  void TearDown() override {
    answer = kIdNo;
    // The tests' hooks hold their locals; they go before the room is left.
    TheLibraryRoomHooks() = {};
    SwitchRoom(kRoomGame);
    CloseBookEditor();
    Pump();
    ClearFileDialogAnswers();
    SetMessageBoxObserver(nullptr);
    for (int room = 0; room < kRoomCount; ++room)
      SetRoomHandlers(room, {});
    SetRoomServices({});
    SetPlayRoomServices({});
    SetRoomCommandServices({});
    FreeRooms();
    while (GameRecord* game = GameOfRoom(kRoomLibrary)) {
      UnregisterGame(game);
      DestroyGame(game);
    }
    delete annotation;
    delete frame;
    ResetModalState();
    SetWindowTableBackend({});
    SetCurrentAccelerators(nullptr);
    SetMainFrameServices({});
    FreeMenuResources();
    AppFixture::TearDown();
  }

  static bool Enabled(int command) { return IsMenuCommandEnabled(TheMainFrame(), command) != 0; }
  static QPushButton* OpeningsButton(int id) {
    return OpeningsWindow() != nullptr
               ? OpeningsWindow()->findChild<QPushButton*>(QString::number(id))
               : nullptr;
  }
  static bool OpeningsShown() {
    return OpeningsWindow() != nullptr && OpeningsWindow()->isVisible();
  }
  static FileDialogAnswer Choose(const std::string& folder, const std::string& name) {
    FileDialogAnswer chosen;
    chosen.folder = folder;
    chosen.name = name;
    return chosen;
  }
  std::string WriteBook(const std::string& name) {
    TestBook book;
    book.Add("g1f3").name = "Reti";
    const std::string path = JoinPath(OpeningBooksFolder(), name);
    std::ofstream(path, std::ios::binary) << book.Bytes();
    return path;
  }

  MainFrame* frame = nullptr;
  QWidget* annotation = nullptr;
  std::vector<std::string> boxes;
  int answer = kIdYes;
  bool readOnly = false;
};

TEST_F(LibraryRoomTest, TheFirstEntrySetsTheRoomUpWithTheOpeningsWindow) {
  RoomInfo* room = RoomByIndex(kRoomLibrary);
  ASSERT_NE(room, nullptr);
  EXPECT_TRUE(room->setUp);
  ASSERT_NE(room->menu, nullptr);
  EXPECT_EQ(room->shortcutTile, 140u);
  EXPECT_EQ(room->tileName, "SHORTCUT_TILE");
  EXPECT_FALSE(room->accelerators.empty());
  EXPECT_EQ(LibraryMode(), kLibraryModeNothing);
  ASSERT_NE(GameOfRoom(kRoomLibrary), nullptr);
  EXPECT_EQ(CurrentGame(), GameOfRoom(kRoomLibrary));
  ASSERT_NE(OpeningsWindow(), nullptr);
  EXPECT_EQ(OpeningsWindow()->windowTitle(), "Openings");
  for (int id : {kOpeningsPractice, kOpeningsReference, kOpeningsEditor, kOpeningsNewBook})
    EXPECT_NE(OpeningsButton(id), nullptr) << id;
  EXPECT_TRUE(OpeningsShown());
  EXPECT_TRUE(readOnly);

  // Left, the window goes; back, it comes again.
  ASSERT_EQ(SwitchRoom(kRoomGame), kRoomGame);
  EXPECT_FALSE(OpeningsShown());
  ShowLibraryLauncher(true);
  EXPECT_FALSE(OpeningsShown()) << "not over another room";
  ASSERT_EQ(SwitchRoom(kRoomLibrary), kRoomLibrary);
  EXPECT_TRUE(OpeningsShown());
}

TEST_F(LibraryRoomTest, PracticeOpeningsRunsThePracticeOrShowsTheWindowAgain) {
  OpeningsButton(kOpeningsPractice)->click();
  EXPECT_TRUE(OpeningsShown()) << "no practice to run";

  bool practiceOpen = false;
  std::vector<std::string> log;
  TheLibraryRoomHooks().runPracticeOpenings = [&] {
    log.push_back(OpeningsShown() ? "practice over the window" : "practice");
    practiceOpen = true;
  };
  TheLibraryRoomHooks().showPracticeWindow = [&](bool show) {
    log.push_back(show ? "show practice" : "hide practice");
    return practiceOpen;
  };
  OpeningsButton(kOpeningsPractice)->click();
  EXPECT_FALSE(OpeningsShown());
  // The practice window follows the room out and in, in the window's place.
  ASSERT_EQ(SwitchRoom(kRoomGame), kRoomGame);
  ASSERT_EQ(SwitchRoom(kRoomLibrary), kRoomLibrary);
  EXPECT_FALSE(OpeningsShown());
  EXPECT_EQ(log, (std::vector<std::string>{"practice", "hide practice", "show practice"}));
  // The practice ends: the window is back.
  practiceOpen = false;
  ShowLibraryLauncher(true);
  EXPECT_TRUE(OpeningsShown());
}

TEST_F(LibraryRoomTest, EachModeLeavesItsOwnMenuCommandsOn) {
  constexpr int kNotationFirst = 40153;
  SetNotationStyle(3, false);
  struct Case {
    int mode;
    bool save, annotation, notation;
  };
  const Case cases[] = {
      {kLibraryModeNothing, false, false, true}, {kLibraryModeGame, true, true, true},
      {kLibraryModeEditing, true, true, false},  {kLibraryModeReference, true, true, false},
      {kLibraryModeNothing, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    switch (c.mode) {
      case kLibraryModeEditing:
        ASSERT_EQ(NewOpeningBook(), 1);
        break;
      case kLibraryModeReference:
        ASSERT_EQ(OpenReferenceBook(), 1);
        EndModalStateLater();
        break;
      default:
        ASSERT_EQ(SetLibraryMode(c.mode), c.mode);
        break;
    }
    ASSERT_EQ(LibraryMode(), c.mode);
    EXPECT_EQ(Enabled(40144), c.save);
    EXPECT_EQ(Enabled(40036), c.annotation);
    for (int command = kNotationFirst; command < kNotationFirst + 6; ++command)
      EXPECT_EQ(Enabled(command), c.notation) << command;
    // A book shows its moves in style 0; the user's style comes back after.
    EXPECT_EQ(NotationStyle(), c.notation ? 3 : 0);
  }
  // Ctrl+S with the reference book open offers to save a copy; cancelled, it
  // writes nothing.
  ASSERT_EQ(OpenReferenceBook(), 1);
  const auto written = fs::last_write_time(ReferenceBookPath());
  boxes.clear();
  FileDialogAnswer cancel;
  cancel.chosen = false;
  AnswerNextFileDialog(cancel);
  EXPECT_EQ(HandleLibraryRoomCommand(frame, 40144, 0), 1);
  EXPECT_EQ(boxes, std::vector<std::string>{});
  EXPECT_EQ(LibraryMode(), kLibraryModeReference);
  EXPECT_EQ(fs::last_write_time(ReferenceBookPath()), written);
}

TEST_F(LibraryRoomTest, TheReferenceBookTakesOnlyBookMovesAndAnEditedBookAnyMove) {
  ASSERT_EQ(OpenReferenceBook(), 1);
  GameRecord* game = GameOfRoom(kRoomLibrary);
  ASSERT_NE(game, nullptr);
  EXPECT_NE(game->flags & 0x80000u, 0u) << "a browsing game";
  OpeningBookEditor* core = BookEditorCore();
  ASSERT_NE(core, nullptr);
  EXPECT_TRUE(core->ReadOnly());
  auto send = [&](std::uint32_t event, const MoveRecord* move) {
    return CallBoardEventHandler(LibraryBoardEvents, nullptr, event, 0, 0, {move, game}, 0);
  };
  auto boardMove = [&](const std::string& coord) {
    std::vector<MoveRecord> moves = Line(coord);
    EXPECT_FALSE(moves.empty()) << coord;
    return send(WM_QV_BOARDMOVE, &moves.back());
  };
  // Not in the book: stopped, nothing selected.
  const int root = core->CurrentNode();
  EXPECT_EQ(boardMove("g1f3"), 1);
  EXPECT_EQ(core->CurrentNode(), root);
  // In the book: stopped there too, with its node selected.
  EXPECT_EQ(boardMove("e2e4"), 1);
  EXPECT_NE(core->CurrentNode(), root);
  EXPECT_EQ(core->NodeText(core->CurrentNode(), kBookTextName), "");
  // A board move without a move stops; the pointer and game news pass.
  EXPECT_EQ(send(WM_QV_BOARDMOVE, nullptr), 1);
  for (std::uint32_t event : {kBoardMouseMove, kBoardRButtonDown, WM_QV_GAMECHANGED})
    EXPECT_EQ(send(event, nullptr), 0) << event;

  // An edited book lets a new move be played; mode 1 stops all the rest.
  ASSERT_EQ(NewOpeningBook(), 1);
  EXPECT_EQ(boardMove("g1f3"), 0);
  ASSERT_EQ(SetLibraryMode(kLibraryModeGame), kLibraryModeGame);
  EXPECT_EQ(send(kBoardLButtonDown, nullptr), 2);
  EXPECT_EQ(send(kBoardMouseMove, nullptr), 0);
}

TEST_F(LibraryRoomTest, TheEditorOpensTheReferenceBookReadOnlyAndIgnoresASecondBook) {
  // The reference book opens for reading; the offer of a copy is declined.
  answer = kIdNo;
  AnswerNextFileDialog(Choose(OpeningBooksFolder(), "REFERENCE.OBK"));
  OpeningsButton(kOpeningsEditor)->click();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("read-only"), std::string::npos) << boxes[0];
  EXPECT_NE(boxes[0].find("Save a copy"), std::string::npos) << boxes[0];
  EXPECT_EQ(LibraryMode(), kLibraryModeReference);
  EXPECT_FALSE(OpeningsShown());
  ASSERT_NE(BookEditorCore(), nullptr);
  EXPECT_TRUE(BookEditorCore()->ReadOnly());
  EXPECT_TRUE(readOnly);
  Pump(400);
  EXPECT_EQ(ModalDepth(), 0);
  boxes.clear();

  const std::string mine = WriteBook("mine.obk");
  AnswerNextFileDialog(Choose(OpeningBooksFolder(), "mine.obk"));
  OpeningsButton(kOpeningsEditor)->click();
  ASSERT_EQ(LibraryMode(), kLibraryModeEditing);
  EXPECT_FALSE(OpeningsShown());
  EXPECT_FALSE(readOnly);
  std::string path;
  ASSERT_TRUE(BookEditorPath(path));
  EXPECT_EQ(path, mine);
  // While a book is edited the button does nothing (no dialog is asked for).
  OpeningsButton(kOpeningsEditor)->click();
  ASSERT_TRUE(BookEditorPath(path));
  EXPECT_EQ(path, mine);

  // A new book while this one has unsaved changes: asked; Cancel keeps it.
  BookEditorCore()->SetModified();
  boxes.clear();
  answer = kIdCancel;
  EXPECT_EQ(HandleLibraryRoomCommand(frame, 40142, 0), 1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("Save Opening Book"), std::string::npos) << boxes[0];
  EXPECT_EQ(LibraryMode(), kLibraryModeEditing);
  ASSERT_TRUE(BookEditorPath(path));
  EXPECT_EQ(path, mine);
  // No: the new book replaces it.
  answer = kIdNo;
  OpeningsButton(kOpeningsNewBook)->click();
  EXPECT_EQ(LibraryMode(), kLibraryModeEditing);
  ASSERT_TRUE(BookEditorPath(path));
  EXPECT_NE(path, mine);
  // Closed by the editor's own close command: the window is back.
  EXPECT_EQ(HandleLibraryRoomCommand(frame, 40147, 0), 1);
  EXPECT_EQ(LibraryMode(), kLibraryModeNothing);
  EXPECT_TRUE(OpeningsShown());
}

// The book dialogs start among the books, and the user's own folder is the
// dialogs' folder again afterwards. A copy of the reference book, saved
// under another name, is the book the room edits; the reference book itself
// is never written, whatever name leads to it.
TEST_F(LibraryRoomTest, TheBookDialogsStartAmongTheBooksAndACopyOfTheReferenceIsEdited) {
  const std::string user = UserFolder();
  SetFileDialogFolder(user);
  std::vector<std::string> startFolders;
  SetFileDialogObserver([&](FileDialog&) { startFolders.push_back(FileDialogFolder()); });
  const auto written = fs::last_write_time(ReferenceBookPath());
  // Yes to the offer of a copy: first the reference book's own name (refused),
  // then a name of the user's.
  answer = kIdYes;
  AnswerNextFileDialog(Choose(OpeningBooksFolder(), "Reference.obk"));
  AnswerNextFileDialog(Choose(OpeningBooksFolder(), "Reference.obk"));
  AnswerNextFileDialog(Choose(OpeningBooksFolder(), "mine.obk"));
  OpeningsButton(kOpeningsEditor)->click();
  SetFileDialogObserver({});
  EXPECT_EQ(startFolders, std::vector<std::string>(3, OpeningBooksFolder()));
  EXPECT_EQ(FileDialogFolder(), user);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[1].find("cannot be overwritten"), std::string::npos) << boxes[1];
  EXPECT_EQ(fs::last_write_time(ReferenceBookPath()), written);
  const std::string mine = JoinPath(OpeningBooksFolder(), "mine.obk");
  ASSERT_TRUE(fs::exists(mine));
  EXPECT_EQ(fs::file_size(mine), fs::file_size(ReferenceBookPath()));
  EXPECT_EQ(LibraryMode(), kLibraryModeEditing);
  std::string path;
  ASSERT_TRUE(BookEditorPath(path));
  EXPECT_EQ(path, mine);
  ASSERT_NE(BookEditorCore(), nullptr);
  EXPECT_FALSE(BookEditorCore()->ReadOnly());
  EXPECT_FALSE(readOnly);
  Pump(400);
  EXPECT_EQ(ModalDepth(), 0);

  // Save (Ctrl+S) on the reference book saves a copy too, and the copy is edited.
  ASSERT_EQ(HandleLibraryRoomCommand(frame, 40080, 0), 1);
  ASSERT_EQ(LibraryMode(), kLibraryModeReference);
  readOnly = true;
  AnswerNextFileDialog(Choose(OpeningBooksFolder(), "second.obk"));
  EXPECT_EQ(HandleLibraryRoomCommand(frame, 40144, 0), 1);
  EXPECT_EQ(LibraryMode(), kLibraryModeEditing);
  EXPECT_FALSE(readOnly);
  ASSERT_TRUE(BookEditorPath(path));
  EXPECT_EQ(path, JoinPath(OpeningBooksFolder(), "second.obk"));
  Pump(400);
  EXPECT_EQ(ModalDepth(), 0);

  // Importing a PGN file starts among the books too.
  startFolders.clear();
  SetFileDialogObserver([&](FileDialog&) { startFolders.push_back(FileDialogFolder()); });
  FileDialogAnswer cancel;
  cancel.chosen = false;
  AnswerNextFileDialog(cancel);
  EXPECT_EQ(HandleLibraryRoomCommand(frame, 40148, 0), 1);
  SetFileDialogObserver({});
  EXPECT_EQ(startFolders, std::vector<std::string>{OpeningBooksFolder()});
  EXPECT_EQ(FileDialogFolder(), user);
}

TEST_F(LibraryRoomTest, ABookOpeningEndsItsModalPhaseAMomentLater) {
  // Opened: the phase ends a moment later.
  ASSERT_EQ(HandleLibraryRoomCommand(frame, 40080, 0), 1);
  ASSERT_EQ(LibraryMode(), kLibraryModeReference);
  EXPECT_EQ(ModalDepth(), 1);
  Pump(400);
  EXPECT_EQ(ModalDepth(), 0);
}

TEST_F(LibraryRoomTest, TheTileButtonsGiveTheirCommands) {
  EXPECT_EQ(LibraryRoomTileCommand(21720), 1);  // OBR: the reference book
  EXPECT_EQ(LibraryMode(), kLibraryModeReference);
  EXPECT_EQ(LibraryRoomTileCommand(21670), 1) << "no classic game to load: nothing happens";
  EXPECT_EQ(LibraryMode(), kLibraryModeReference);
  EXPECT_EQ(LibraryRoomTileCommand(12345), 0);
  EXPECT_EQ(HandleLibraryRoomCommand(frame, 40148, 0), 0) << "nothing imports into it";
  // Glossary: the shell opens the chess glossary with the desktop's handler.
  std::vector<QUrl> opened;
  SetUrlOpener([&](const QUrl& url) {
    opened.push_back(url);
    return true;
  });
  EXPECT_EQ(LibraryRoomTileCommand(21855), 1);
  EXPECT_TRUE(opened.empty()) << "no glossary in the program folder";
  std::filesystem::create_directories(Path("Data/hlp"));
  std::ofstream(Path("Data/hlp/Glossary.htm")) << "<html></html>\n";
  EXPECT_EQ(LibraryRoomTileCommand(21855), 1);
  SetUrlOpener({});
  EXPECT_EQ(opened, std::vector<QUrl>{QUrl::fromLocalFile(
                        QString::fromStdString(Path("Data/hlp/Glossary.htm")))});
  EXPECT_EQ(HandleLibraryRoomCommand(frame, 12345, 0), 0);
}

}  // namespace
}  // namespace qv
