// The play rooms' menus from the data file, the check and grey helpers, the
// check marks set from the program's state, and the shared room commands.
#include <gtest/gtest.h>
#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../app/app_fixture.h"
#include "app/command_ids.h"
#include "app/window_table.h"
#include "chess/fen.h"
#include "chess/variants.h"
#include "game/game_cursor.h"
#include "game/game_flags.h"
#include "game/game_record.h"
#include "game/submit_move.h"
#include "gui/dialogs/message_box.h"
#include "gui/util/desktop_utils.h"
#include "platform/native_path.h"
#include "platform/profile_ini.h"
#include "platform/qt/accelerators.h"
#include "platform/qt/app_event.h"
#include "shell/main_frame.h"
#include "shell/play_rooms.h"
#include "shell/room_commands.h"
#include "shell/room_menus.h"
#include "shell/room_system.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

std::string ShippedMenus() {
  std::string text;
  ReadWholeFile(std::string(QV_SOURCE_DIR) + "/data/Menus/menus.txt", text);
  return text;
}

QStringList TopTitles(QMenu* menu) {
  QStringList titles;
  for (QAction* action : menu->actions())
    titles << action->text();
  return titles;
}

int AcceleratorFor(const AcceleratorTable& table, QKeyCombination key) {
  for (const Accelerator& entry : table)
    if (entry.key == key) return entry.command;
  return 0;
}

TEST(MenuResources, ShippedFileGivesBothPlayRoomMenusAndTheirAccelerators) {
  std::string error;
  ASSERT_TRUE(ParseMenuResources(ShippedMenus(), &error)) << error;
  std::unique_ptr<QMenu> game(LoadRoomMenu(kGameRoomMenu));
  std::unique_ptr<QMenu> setUp(LoadRoomMenu(kSetUpRoomMenu));
  ASSERT_NE(game, nullptr);
  ASSERT_NE(setUp, nullptr);
  EXPECT_EQ(LoadRoomMenu(99), nullptr);
  EXPECT_EQ(TopTitles(game.get()),
            (QStringList{"&File", "&Game", "&Mentor", "&Windows", "&Options", "&Help"}));
  // Commands reach their texts through the popups, submenus included.
  const struct {
    int command;
    const char* text;
  } kTexts[] = {
      {40088, "&Game Status"}, {32, "&Visual Thinking"},       {40013, "&Save..."},
      {40153, "&Algebraic"},   {40240, "&Material Advantage"}, {40182, "&Restore Default"},
      {40136, "&Academy"},     {40235, "S&imultaneous games"}, {40183, "&My Level"},
      {11, "Flip &Board"}};
  for (const auto& entry : kTexts) {
    QAction* action = FindMenuCommand(game.get(), entry.command);
    ASSERT_NE(action, nullptr) << entry.command;
    EXPECT_EQ(action->text().toStdString(), entry.text) << entry.command;
  }
  // The set-up room: no simultaneous games, no analysis mode, its own last command.
  EXPECT_EQ(FindMenuCommand(setUp.get(), 40235), nullptr);
  EXPECT_EQ(FindMenuCommand(setUp.get(), 40359), nullptr);
  ASSERT_NE(FindMenuCommand(setUp.get(), 40017), nullptr);
  EXPECT_EQ(FindMenuCommand(setUp.get(), 40017)->text(), "Set Up A New Position");

  const AcceleratorTable keys = LoadRoomAccelerators(kPlayRoomAccelerators);
  EXPECT_EQ(AcceleratorFor(keys, QKeyCombination(Qt::ControlModifier, Qt::Key_X)), 40222);
  EXPECT_EQ(AcceleratorFor(keys, QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_Z)),
            40225);
  EXPECT_EQ(AcceleratorFor(keys, QKeyCombination(Qt::Key_F2)), 1002);
  EXPECT_EQ(AcceleratorFor(keys, QKeyCombination(Qt::ControlModifier, Qt::Key_F9)), 2009);
  EXPECT_EQ(AcceleratorFor(keys, QKeyCombination(Qt::Key_Space)), 40276);
  // The notice of an engine without a time limit tells the user that Ctrl+F
  // makes it move: the key is Force Move, and the board flips with Ctrl+B.
  EXPECT_EQ(AcceleratorFor(keys, QKeyCombination(Qt::ControlModifier, Qt::Key_F)), 40020);
  EXPECT_EQ(AcceleratorFor(keys, QKeyCombination(Qt::ControlModifier, Qt::Key_B)), 11);
  // The tool windows beside the board come back with their keys after a close.
  EXPECT_EQ(AcceleratorFor(keys, QKeyCombination(Qt::ControlModifier, Qt::Key_2)), 40088);
  EXPECT_EQ(AcceleratorFor(keys, QKeyCombination(Qt::ControlModifier, Qt::Key_3)), 40036);
  EXPECT_EQ(AcceleratorFor(keys, QKeyCombination(Qt::ControlModifier, Qt::Key_6)), 40034);
  // So do the 3D menu's two bars.
  EXPECT_EQ(AcceleratorFor(keys, QKeyCombination(Qt::ControlModifier, Qt::Key_1)), 40032);
  EXPECT_EQ(AcceleratorFor(keys, QKeyCombination(Qt::ControlModifier, Qt::Key_7)), 40033);
  EXPECT_TRUE(LoadRoomAccelerators(5).empty());
  FreeMenuResources();
}

TEST(MenuResources, MalformedTextIsRefusedWithItsLineAndKeepsTheMenusBefore) {
  ASSERT_TRUE(ParseMenuResources("menu 1\npopup &A\nitem 5 Five\nend\nend\n"));
  const struct {
    const char* text;
    const char* line;
  } kBad[] = {{"menu 2\npopup &A\nitem x Text\nend\nend\n", "line 3"},
              {"item 5 Five\n", "line 1"},
              {"menu 2\npopup &A\n", "line 0"},
              {"accelerators 3\nkey Ctrl+Nonsense 4\nend\n", "line 2"},
              {"menu 2\nend\nend\n", "line 3"},
              {"menu 2\nfrobnicate\nend\n", "line 2"}};
  for (const auto& bad : kBad) {
    std::string error;
    EXPECT_FALSE(ParseMenuResources(bad.text, &error)) << bad.text;
    EXPECT_EQ(error.rfind(bad.line, 0), 0u) << bad.text << " -> " << error;
  }
  std::unique_ptr<QMenu> kept(LoadRoomMenu(1));
  ASSERT_NE(kept, nullptr);
  EXPECT_NE(FindMenuCommand(kept.get(), 5), nullptr);
  FreeMenuResources();
}

TEST(MenuResources, PopupsNestAtMostSixteenDeep) {
  auto nested = [](int depth) {
    std::string text = "menu 7\n";
    for (int i = 0; i < depth; ++i)
      text += "popup &P\n";
    text += "item 9 Nine\n";
    for (int i = 0; i <= depth; ++i)
      text += "end\n";
    return text;
  };
  std::string error;
  EXPECT_FALSE(ParseMenuResources(nested(17), &error));
  EXPECT_EQ(error, "line 18: popups nested too deep");
  // A file nested without end fails the same way instead of exhausting the stack.
  EXPECT_FALSE(ParseMenuResources(nested(200000)));

  ASSERT_TRUE(ParseMenuResources(nested(16)));
  std::unique_ptr<QMenu> deepest(LoadRoomMenu(7));
  ASSERT_NE(deepest, nullptr);
  EXPECT_NE(FindMenuCommand(deepest.get(), 9), nullptr);
  FreeMenuResources();
}

TEST(MenuResources, CommandsAreNamedAsTheCommandHeaderSpellsThem) {
  std::string error;
  ASSERT_TRUE(
      ParseMenuResources("menu 7\npopup &A\nitem kCommandNewGame &New\nitem 40014 &Load\n"
                         "item kCommandPreviousMove &Back\nend\nend\n"
                         "accelerators 8\nkey Ctrl+N kCommandNewGame\nkey F2 1002\nend\n",
                         &error))
      << error;
  std::unique_ptr<QMenu> menu(LoadRoomMenu(7));
  ASSERT_NE(menu, nullptr);
  // A name, a plain number and a second name all give the command's value.
  ASSERT_NE(FindMenuCommand(menu.get(), kCommandNewGame), nullptr);
  EXPECT_EQ(FindMenuCommand(menu.get(), kCommandNewGame)->text(), "&New");
  EXPECT_NE(FindMenuCommand(menu.get(), kCommandLoadGame), nullptr);
  EXPECT_EQ(FindMenuCommand(menu.get(), kCommandTakeBackMove)->text(), "&Back");
  const AcceleratorTable keys = LoadRoomAccelerators(8);
  EXPECT_EQ(AcceleratorFor(keys, QKeyCombination(Qt::ControlModifier, Qt::Key_N)), kCommandNewGame);
  EXPECT_EQ(AcceleratorFor(keys, QKeyCombination(Qt::Key_F2)), kCommandApplyViewPreset2);

  // A name the header lacks is refused where it stands.
  const struct {
    const char* text;
    const char* error;
  } kBad[] = {
      {"menu 2\npopup &A\nitem kCommandNoSuch Text\nend\nend\n",
       "line 3: item needs a command id and a text"},
      {"accelerators 3\nkey Ctrl+A kCommandnewgame\nend\n", "line 2: key without a command id"}};
  for (const auto& bad : kBad) {
    EXPECT_FALSE(ParseMenuResources(bad.text, &error)) << bad.text;
    EXPECT_EQ(error, bad.error) << bad.text;
  }
  FreeMenuResources();
}

// Every entry of the shipped menus names its command (so that a search for the
// name finds the handler), and every name is one the command header knows.
TEST(MenuResources, ShippedFileNamesEveryCommandByAKnownName) {
  const std::string shipped = ShippedMenus();
  std::string_view text = shipped;
  ASSERT_FALSE(text.empty());
  int entries = 0;
  int lineNumber = 0;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string line(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++lineNumber;
    std::istringstream words(line);
    std::string word, command;
    words >> word;
    if (word == "item") {
      words >> command;
    } else if (word == "key") {
      std::string keys;
      words >> keys >> command;
    } else {
      continue;
    }
    ++entries;
    EXPECT_TRUE(CommandByName(command).has_value())
        << "line " << lineNumber << ": " << command << " is no name of app/command_ids.h";
  }
  EXPECT_GT(entries, 300);
}

// A main frame showing the game room's menu, over a program folder.
class RoomMenuTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    ResetWindowTable();
    InstallWindowTableBackend();
    ASSERT_TRUE(CreateRooms());
    ASSERT_TRUE(ParseMenuResources(ShippedMenus()));
    frame = CreateMainWindow();
    CreateRoomWindow(frame);
    SetCurrentRoomId(kRoomGame);
    menu = LoadRoomMenu(kGameRoomMenu);
    SetRoomMenu(menu, [](QWidget*, int, std::intptr_t) { return 0; });
    TheMainFrameServices().handleRoomCommand = HandleRoomCommand;
  }
  void TearDown() override {
    for (auto& window : windows)
      if (window) WindowLayoutCommand(kLayoutForgetWindow, window->property("slot").toInt(), 0);
    windows.clear();
    SetRoomCommandServices({});
    SetMainFrameServices({});
    ClearMessageBoxAnswers();
    SetMessageBoxObserver({});
    DestroyAllGames();
    delete frame;
    delete menu;
    FreeRooms();
    SetWindowTableBackend({});
    FreeMenuResources();
    AppFixture::TearDown();
  }
  QWidget* Window(int slot) {
    auto window = std::make_unique<QWidget>();
    window->setProperty("slot", slot);
    RegisterWindow(slot, window.get());
    windows.push_back(std::move(window));
    return windows.back().get();
  }
  bool Checked(int command) { return (MenuCommandState(menu, command) & kMenuChecked) != 0; }
  GameRecord* StartGame(std::uint32_t flags = kPlainGame) {
    GameRecord* game =
        CreateGame(flags, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
    EXPECT_TRUE(RegisterGame(game, kRoomGame));
    SetCurrentGame(game);
    return game;
  }

  MainFrame* frame = nullptr;
  QMenu* menu = nullptr;
  std::vector<std::unique_ptr<QWidget>> windows;
};

TEST_F(RoomMenuTest, HelpersCheckGreyAndRenameCommandsOfTheFramesMenu) {
  EXPECT_EQ(MenuOfWindow(frame), menu);
  EXPECT_EQ(MenuOfWindow(nullptr), nullptr);
  CheckMenuCommand(frame, 40088);
  EXPECT_EQ(MenuCommandState(menu, 40088), kMenuChecked);
  UncheckMenuCommand(frame, 40088);
  EXPECT_EQ(MenuCommandState(menu, 40088), 0u);
  EXPECT_EQ(ToggleMenuCommandCheck(frame, 40088), 1);
  EXPECT_EQ(ToggleMenuCommandCheck(frame, 40088), 0);
  EXPECT_EQ(ToggleMenuCommandCheck(frame, 40088), 1);
  // Greying clears the check; enabling again leaves it clear.
  SetMenuCommandEnabled(frame, 40088, false);
  EXPECT_EQ(MenuCommandState(menu, 40088), kMenuGreyed);
  EXPECT_EQ(IsMenuCommandEnabled(frame, 40088), 0);
  SetMenuCommandEnabled(frame, 40088, true);
  EXPECT_EQ(MenuCommandState(menu, 40088), 0u);
  EXPECT_EQ(IsMenuCommandEnabled(frame, 40088), 1);
  EXPECT_EQ(IsMenuCommandEnabled(frame, 12345), 0);
  SetMenuCommandText(frame, 40013, "&Save Game...");
  EXPECT_EQ(FindMenuCommand(menu, 40013)->text(), "&Save Game...");
  // Commands of no menu change nothing and do not fail.
  CheckMenuCommand(frame, 12345);
  EXPECT_EQ(ToggleMenuCommandCheck(nullptr, 40088), 1);
}

TEST_F(RoomMenuTest, ChoosingAWindowCommandTogglesItsWindowAndCheckOnce) {
  QWidget* status = Window(8);
  FindMenuCommand(menu, 40088)->trigger();
  EXPECT_TRUE(IsWindowSlotShown(8));
  EXPECT_TRUE(status->isVisible());
  EXPECT_TRUE(Checked(40088));
  FindMenuCommand(menu, 40088)->trigger();
  EXPECT_FALSE(IsWindowSlotShown(8));
  EXPECT_FALSE(status->isVisible());
  EXPECT_FALSE(Checked(40088));
}

TEST_F(RoomMenuTest, WindowTogglesFollowTheirRules) {
  // Conditional: nothing without a window, not even the check.
  EXPECT_EQ(HandleRoomCommand(frame, 40034, 0), 1);
  EXPECT_FALSE(IsWindowSlotShown(10));
  EXPECT_FALSE(Checked(40034));
  // Unconditional: the layout and the check change without a window.
  EXPECT_EQ(HandleRoomCommand(frame, 40233, 0), 1);
  EXPECT_TRUE(IsWindowSlotShown(27));
  EXPECT_TRUE(Checked(40233));
  // The pocket only in the drop variants.
  Window(9);
  Window(43);
  EXPECT_EQ(HandleRoomCommand(frame, 40328, 0), 1);
  EXPECT_FALSE(IsWindowSlotShown(43));
  SetCurrentVariantType(kPocketKnight2);
  HandleRoomCommand(frame, 40328, 0);
  EXPECT_TRUE(IsWindowSlotShown(43));
  SetCurrentVariantType(0);
  // The coach: both of its commands change their checks together.
  Window(18);
  HandleRoomCommand(frame, 40035, 0);
  EXPECT_TRUE(IsWindowSlotShown(18));
  EXPECT_TRUE(Checked(40035));
  SetMenuCommandEnabled(frame, 40035, false);
  HandleRoomCommand(frame, 40035, 0);
  EXPECT_TRUE(IsWindowSlotShown(18));
}

TEST_F(RoomMenuTest, UpdateRoomMenusSetsChecksFromTheLayoutAndSettings) {
  // The windows and the mentor's lines are there, so that no command is greyed.
  RoomCommandServices& services = TheRoomCommandServices();
  services.setMentorLines = [](GameRecord*) {};
  services.stopMentorLines = [] {};
  const int shown[] = {8, 10, 27};
  for (int slot : {8, 9, 10, 15, 27, 28})
    Window(slot);
  for (int slot : shown)
    ShowWindowSlot(slot, kShowShow);
  CheckMenuCommand(frame, 40037);  // slot 9 is not shown
  SetNotationStyle(3, false);
  SetCapturedPiecesStyle(2);
  SetBlunderAlertOn(1);
  UpdateRoomMenus();
  const struct {
    int command;
    bool checked;
  } kExpect[] = {{40088, true},  {40034, true},  {40233, true}, {40037, false},
                 {40036, false}, {40153, false}, {40156, true}, {40158, false},
                 {40237, false}, {40239, true},  {40180, true}, {40033, false}};
  for (const auto& entry : kExpect)
    EXPECT_EQ(Checked(entry.command), entry.checked) << entry.command;
  // A greyed Simultaneous Games command hides its window.
  ShowWindowSlot(28, kShowShow);
  SetMenuCommandEnabled(frame, 40235, false);
  UpdateRoomMenus();
  EXPECT_FALSE(IsWindowSlotShown(28));
  SetBlunderAlertOn(0);
  HandleRoomCommand(frame, 40154, 0);
  EXPECT_EQ(NotationStyle(), 1);
  EXPECT_TRUE(Checked(40154));
  EXPECT_FALSE(Checked(40156));
  EXPECT_FALSE(Checked(40180));
}

// A command that cannot do anything yet is greyed, never silently dead, and
// given back once what it needs is there; a command another rule greyed is
// left to that rule.
TEST_F(RoomMenuTest, UpdateRoomMenusGreysWhatCannotWorkYetAndGivesItBack) {
  auto enabled = [&](int command) { return IsMenuCommandEnabled(frame, command) != 0; };
  UpdateRoomMenus();
  const struct {
    int command;
    bool enabled;
  } kFirst[] = {
      {12, false},     // the sound options
      {40026, false},  // the mentor's hint
      {40034, false},  // the thinking lines: no window
      {40039, false},  // no web address
      {40040, false},  // no engine description
      {40011, true},  {40018, true}, {40190, true}, {40165, false},  // no layout dialog
      {11, true},
  };
  for (const auto& entry : kFirst)
    EXPECT_EQ(enabled(entry.command), entry.enabled) << entry.command;
  EXPECT_FALSE(RoomCommandReady(40034));
  EXPECT_TRUE(RoomCommandReady(12345));

  RoomCommandServices& services = TheRoomCommandServices();
  services.soundOptions = [](QWidget*) {};
  services.engineDescription = [] { return std::string("An engine."); };
  Window(10);
  TheAppSettings()->webSite = "https://example.org/";
  SetMenuCommandEnabled(frame, 40011, false);  // greyed by a rule of its own
  UpdateRoomMenus();
  for (int command : {12, 40034, 40039, 40040})
    EXPECT_TRUE(enabled(command)) << command;
  EXPECT_FALSE(enabled(40011));
  EXPECT_FALSE(enabled(40026));
  // A room's own command adds its need.
  bool built = false;
  SetRoomCommandNeed(40017, [&] { return built; });
  UpdateRoomMenus();
  EXPECT_FALSE(enabled(40017));
  built = true;
  UpdateRoomMenus();
  EXPECT_TRUE(enabled(40017));
  SetRoomCommandNeed(40017, {});
}

// The manual and the glossary are files of the program folder: greyed while
// missing, and handed to the desktop's handler once there, the glossary found
// whatever the case of its folders' names.
TEST_F(RoomMenuTest, HelpFilesAreGreyedWhileMissingAndOpenedByTheDesktop) {
  std::vector<QUrl> opened;
  SetUrlOpener([&](const QUrl& url) {
    opened.push_back(url);
    return true;
  });
  auto enabled = [&](int command) { return IsMenuCommandEnabled(frame, command) != 0; };
  UpdateRoomMenus();
  EXPECT_FALSE(enabled(kCommandHelpContents));
  EXPECT_FALSE(enabled(kCommandGlossary));
  // By a key, a missing file opens nothing.
  EXPECT_EQ(HandleRoomCommand(frame, kCommandHelpContents, 0), 1);
  EXPECT_EQ(HandleRoomCommand(frame, kCommandGlossary, 0), 1);
  EXPECT_TRUE(opened.empty());

  const std::string manual = Path("Quorvane\xC2\xAE Tidewater Edition Manual.pdf");
  ASSERT_EQ(::mkdir(Path("Data/HLP").c_str(), 0755), 0);
  const std::string glossary = Path("Data/HLP/glossary.HTM");
  for (const std::string& file : {manual, glossary})
    std::ofstream(file) << "help\n";
  UpdateRoomMenus();
  EXPECT_TRUE(enabled(kCommandHelpContents));
  EXPECT_TRUE(enabled(kCommandGlossary));
  EXPECT_EQ(HandleRoomCommand(frame, kCommandHelpContents, 0), 1);
  EXPECT_EQ(HandleRoomCommand(frame, kCommandGlossary, 0), 1);
  SetUrlOpener({});
  EXPECT_EQ(opened, (std::vector<QUrl>{QUrl::fromLocalFile(QString::fromStdString(manual)),
                                       QUrl::fromLocalFile(QString::fromStdString(glossary))}));
}

TEST_F(RoomMenuTest, UnknownCommandsAreLeftAndQuietOnesHandled) {
  EXPECT_EQ(HandleRoomCommand(frame, 12345, 0), 0);
  EXPECT_EQ(DispatchMenuCommand(frame, 12345, 0), 0);
  for (int command : {40222, 40223, 40224, 40225})
    EXPECT_EQ(HandleRoomCommand(frame, command, 0), 1) << command;
}

TEST_F(RoomMenuTest, TakeBackAndReplayAtTheEndsSayThereIsNothingMore) {
  StartGame();
  HandleRoomCommand(frame, 40018, 0);
  EXPECT_EQ(frame->statusText(0), "No more moves to take back.");
  HandleRoomCommand(frame, 40019, 0);
  EXPECT_EQ(frame->statusText(0), "No more moves to replay.");
}

// Take Back after the computer's answer goes back to the user's turn: the
// answer and the user's move; so does Take Back and Delete Move, which leaves
// neither in the game.
TEST_F(RoomMenuTest, TakeBackAfterTheComputersAnswerLeavesTheUserToMove) {
  for (const int command : {40018, 40320}) {
    SCOPED_TRACE(command);
    GameRecord* game = StartGame();
    for (const char* text : {"e4", "e5", "Nf3", "Nc6"}) {
      MoveRecord move;
      ASSERT_TRUE(LegalMoveFromText(move, text, game->board, game->sideToMove));
      ASSERT_EQ(SubmitMove(game, &move, false, true), 0);
    }
    game->black.kind = kEnginePlayer;
    HandleRoomCommand(frame, command, 0);
    EXPECT_EQ(CurrentPly(game), 2);
    EXPECT_EQ(game->sideToMove, kWhite);
    EXPECT_EQ(MoveCount(game), command == 40018 ? 4 : 2);
    DestroyAllGames();
  }
}

TEST_F(RoomMenuTest, SavingARatedGameInProgressIsRefused) {
  int saved = 0;
  std::vector<bool> boardAside;
  RoomCommandServices services;
  services.saveGameAs = [&](const char*, GameRecord*) { return ++saved; };
  services.boardAside = [&](bool restore) { boardAside.push_back(restore); };
  SetRoomCommandServices(services);
  std::vector<std::string> shown;
  SetMessageBoxObserver([&](MessageBoxDialog& box) { shown.push_back(box.Text().toStdString()); });
  GameRecord* game = StartGame(kPlainGame | kRatedGame);
  for (int result : {0, 15}) {
    game->result = result;
    AnswerNextMessageBox(kIdOk);
    HandleRoomCommand(frame, 40013, 0);
  }
  EXPECT_EQ(saved, 0);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_NE(shown[0].find("You must finish the game before trying to save it."), std::string::npos);
  EXPECT_EQ(boardAside, (std::vector<bool>{false, true, false, true}));
  // Finished, or not rated: saved.
  game->result = 1;
  HandleRoomCommand(frame, 40013, 0);
  game->flags = kPlainGame;
  game->result = 0;
  HandleRoomCommand(frame, 40013, 0);
  EXPECT_EQ(saved, 2);
}

TEST_F(RoomMenuTest, QuickStartAsksForAnOpponentInTheLevelsRange) {
  std::vector<std::pair<int, int>> asked;
  std::vector<std::string> loaded;
  RoomCommandServices services;
  services.pickPersonalityByRating = [&](int low, int high, std::string& name) {
    asked.emplace_back(low, high);
    name = "Orlin";
  };
  services.loadGameIntoRoom = [&](GameRecord* game) {
    loaded.push_back(PlayerName(game, 1) +
                     (game->black.kind == kEnginePlayer ? "-engine" : "-human"));
    DestroyGame(game);
  };
  SetRoomCommandServices(services);
  MakeUser("Ann");
  SwitchUser("Ann");
  CurrentUserRecord()->overallRating = 2700;
  GameRecord* game = StartGame();
  game->black.kind = kEnginePlayer;
  for (int command : {40183, 40185, 40186, 40187, 40188})
    HandleRoomCommand(frame, command, 0);
  // Without an opponent the game stays as it is.
  SetRoomCommandServices({});
  HandleRoomCommand(frame, 40183, 0);
  EXPECT_EQ(CurrentGame(), game);
  EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{
                       {2300, 2700}, {1900, 2300}, {1500, 1900}, {1100, 1500}, {800, 1100}}));
  ASSERT_EQ(loaded.size(), 5u);
  EXPECT_EQ(loaded[0], "Ann-engine");
}

TEST_F(RoomMenuTest, HintWithoutLegalMovesSaysWhyAndAsksTheMentorNothing) {
  int hints = 0;
  RoomCommandServices services;
  services.requestHint = [&](GameRecord*) { ++hints; };
  services.solveForMate = [&](GameRecord*) { ++hints; };
  SetRoomCommandServices(services);
  std::vector<std::string> shown;
  SetMessageBoxObserver([&](MessageBoxDialog& box) { shown.push_back(box.Text().toStdString()); });
  GameRecord* game = StartGame();
  const struct {
    const char* fen;
    const char* text;
  } kEnds[] = {
      {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", "White is Checkmated"},
      {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", "Black is Checkmated"},
      {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "Draw by Stalemate"},
  };
  for (const auto& end : kEnds) {
    int side = 0;
    int number = 0;
    ASSERT_EQ(ParseFen(end.fen, game->board, side, number), kFenOk) << end.fen;
    game->sideToMove = static_cast<std::uint8_t>(side);
    for (int command : {40026, 40028}) {
      AnswerNextMessageBox(kIdOk);
      EXPECT_EQ(HandleRoomCommand(frame, command, 0), 1);
      ASSERT_FALSE(shown.empty());
      EXPECT_EQ(shown.back(), end.text);
    }
  }
  EXPECT_EQ(hints, 0);
  // With moves to play the mentor is asked.
  SetUpStartBoard(game->board, 0);
  game->sideToMove = kWhite;
  HandleRoomCommand(frame, 40026, 0);
  HandleRoomCommand(frame, 40028, 0);
  EXPECT_EQ(hints, 2);
}

TEST_F(RoomMenuTest, BoardDimensionSwitchAndPgnTextFollowTheirRules) {
  std::vector<std::string> selected;
  std::vector<std::string> pgn;
  RoomCommandServices services;
  services.showsFlatSet = [](RoomInfo*) { return true; };
  services.selectBoardSet = [&](RoomInfo*, const std::string& set) { selected.push_back(set); };
  services.savePgnTextAs = [&](const std::string& text) {
    pgn.push_back(text);
    return 1;
  };
  SetRoomCommandServices(services);
  MakeUser("Ann");
  ASSERT_EQ(SwitchUser("Ann"), 1);
  WriteBoardSetName("", kRoomGame, "Walnut", true);
  WriteBoardSetName("", kRoomGame, "Flat", false);
  WriteProfileString(GlobalIniPath(), "settings", "Only2DBoards", "1");
  HandleRoomCommand(frame, 40354, 0);
  EXPECT_TRUE(selected.empty());
  WriteProfileString(GlobalIniPath(), "settings", "Only2DBoards", "0");
  HandleRoomCommand(frame, 40354, 0);
  EXPECT_EQ(selected, (std::vector<std::string>{"Walnut"}));
  // The PGN text handed over as the command's payload is saved; without a
  // text, nothing is.
  EXPECT_EQ(HandleRoomCommand(frame, 40241, 0), 1);
  EXPECT_TRUE(pgn.empty());
  EXPECT_TRUE(SendCommandWith(frame, kCommandSavePgnText, 7));
  EXPECT_TRUE(pgn.empty());
  {
    const std::any text = std::string("[Event \"x\"]");
    const CommandPayloadScope scope(kCommandSavePgnText, text);
    EXPECT_EQ(HandleRoomCommand(frame, 40241, 0), 1);
  }
  EXPECT_EQ(pgn, (std::vector<std::string>{"[Event \"x\"]"}));
  // Posted to the main window, as the web browser does.
  PostCommandWith(frame, kCommandSavePgnText, std::string("1. e4 *"));
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(pgn, (std::vector<std::string>{"[Event \"x\"]", "1. e4 *"}));
}

}  // namespace
}  // namespace qv
