// The play rooms' game commands: New Game with the dialog's answers, Set Up
// Game's altered-game marker, pasting and copying games into the room, and a
// short game against our own engine started by New Game.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QTabWidget>
#include <chrono>
#include <memory>
#include <thread>

#include "app/settings.h"
#include "board/set_up_position.h"
#include "chess/clock_image.h"
#include "chess/fen.h"
#include "game/engine/engine_answers.h"
#include "game/engine/engine_player.h"
#include "game/pgn_writer.h"
#include "game/ui/game_commands.h"
#include "platform/qt/app_event.h"
#include "shell/main_frame.h"
#include "shell/popup_menu.h"
#include "shell/room_commands.h"
#include "shell/room_system.h"
#include "shell/window_slots.h"
#include "ui_fixture.h"

namespace qv {
namespace {

// New Game with a personality's name as the command's payload.
int NewGameCommandNaming(const char* name) {
  const std::any payload = std::string(name);
  const CommandPayloadScope scope(kCommandNewGame, payload);
  return HandleGameCommand(nullptr, kCommandNewGame, 0);
}

using namespace std::chrono_literals;
using testing::UiFixture;

class GameCommandsTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    SetPlayRoomId(kRoomGame);
  }

  // The top row is Black (White is at the bottom without a board view).
  static void BlackIsTheEngine(NewGameDetailsDialog& d, int timeType, int first) {
    Press(d, "1623");
    ChooseTimeType(d, timeType);
    SetSpin(d, "1608", first);
  }

  bool Shown(const std::string& text) const {
    return std::find(boxes_.begin(), boxes_.end(), text) != boxes_.end();
  }

  // Runs the engine answers until the game has reached the ply.
  bool WaitForPly(GameRecord* game, int ply, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (CurrentPly(game) < ply && game->result == 0) {
      if (std::chrono::steady_clock::now() > end) return false;
      DrainEngineAnswers(DispatchEngineOutput);
      std::this_thread::sleep_for(5ms);
    }
    return CurrentPly(game) >= ply;
  }
};

TEST_F(GameCommandsTest, NewGameRegistersTheChosenGame) {
  GameRecord* old = NewGame();
  ASSERT_NO_FATAL_FAILURE(Play(old, "e4 e5"));
  // The old game's moves were never saved: the user is asked, and lets them go.
  std::vector<std::string> asked;
  Services().ShowMessageBox = [&asked](const std::string& text, unsigned) {
    asked.push_back(text);
    return kIdNo;
  };
  Answer([](NewGameDetailsDialog& d) { BlackIsTheEngine(d, 2, 5); });
  GameRecord* game = qv::NewGame(nullptr);
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(asked, std::vector<std::string>{"The moves of the game Ann vs. Bob are not saved.\n"
                                            "Save the game now?"});

  EXPECT_EQ(OpenGames().count, 1);  // the old game is gone
  EXPECT_EQ(GameOfRoom(kRoomGame), game);
  EXPECT_EQ(CurrentGame(), game);
  EXPECT_EQ(game->white.name, "Ann");
  EXPECT_EQ(game->white.kind, kHumanPlayer);
  EXPECT_EQ(game->black.name, "Quorvane");
  EXPECT_EQ(game->black.kind, kEnginePlayer);
  EXPECT_NE(game->black.personality, nullptr);
  EXPECT_NE(game->black.connection, nullptr);  // the engine runs
  const TimeControl five = {kTimeMinutesPerGameB, 300000, 0, 0};
  EXPECT_EQ(game->white.timeControl, five);
  EXPECT_EQ(game->black.timeControl, five);
  EXPECT_EQ(ClockTimeLeft(*game, 1), 300000);
  EXPECT_EQ(game->startSide, kWhite);
  EXPECT_EQ(game->sideToMove, kWhite);
  EXPECT_EQ(CurrentPly(game), 0);
  EXPECT_TRUE(IsInitialPosition(&game->board));
  EXPECT_EQ(game->result, 0);
  EXPECT_EQ(game->flags & kSimulGame, 0u);
  EXPECT_EQ(events_.back(), (testing::RecordedEvent{kEventGameReplaced, game}));
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(GameCommandsTest, NewGameCommandNamesTheEngineAndOnlyInTheGameRoom) {
  GameRecord* old = NewGame();
  old->black.kind = kEnginePlayer;
  old->black.name = "Quorvane";
  // The engine row's name as each dialog shows it.
  std::vector<std::string> shown;
  SetNewGameDetailsDriver([&shown](NewGameDetailsDialog& d) {
    shown.push_back(d.RowSlot(0).name);
    Press(d, "2");
  });
  // The menu command does nothing in the set-up room; the tile works in both.
  SetPlayRoomId(kRoomSetupBoard);
  const char* name = "Orlin";
  EXPECT_EQ(NewGameCommandNaming(name), 1);
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(HandlePlayRoomTile(kTileNewGame), 1);
  EXPECT_EQ(shown, std::vector<std::string>{"Quorvane"});
  SetPlayRoomId(kRoomGame);

  // The name given replaces the engine's; cancelled, the old game stays.
  EXPECT_EQ(NewGameCommandNaming(name), 1);
  EXPECT_EQ(shown, (std::vector<std::string>{"Quorvane", "Orlin"}));
  EXPECT_EQ(GameOfRoom(kRoomGame), old);
  EXPECT_EQ(CurrentGame(), old);
  EXPECT_EQ(old->black.name, "Quorvane");

  Answer(nullptr);
  EXPECT_EQ(NewGameCommandNaming(name), 1);
  GameRecord* game = GameOfRoom(kRoomGame);
  ASSERT_NE(game, old);
  EXPECT_EQ(game->black.name, "Orlin");
}

// A new game is shown from its human player's side, whichever way the board
// was turned before (a loaded game, the last game); a turn of the board in
// the dialog is the user's own and stays.
TEST_F(GameCommandsTest, NewGameFacesTheHumanPlayerUnlessTurnedInTheDialog) {
  struct Case {
    const char* name;
    bool blackAtBottomBefore;
    std::vector<const char*> presses;  // the dialog shows White at the bottom
    bool blackAtBottomAfter;
  };
  const Case cases[] = {
      {"human White, board turned before", true, {"1623"}, false},
      {"human White", false, {"1623"}, false},
      {"human Black", false, {"1628"}, true},
      {"turned in the dialog", false, {"20183", "1628"}, true},
  };
  bool blackAtBottom = false;
  TheRoomCommandServices().isWhiteOnBottom = [&blackAtBottom] { return !blackAtBottom; };
  SetWindowSlot(4, [&blackAtBottom](std::uint32_t message, std::uintptr_t wParam, std::intptr_t) {
    if (message == WM_QV_FLIPBOARD && wParam == 1) blackAtBottom = !blackAtBottom;
    return std::intptr_t{0};
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewGame();
    blackAtBottom = c.blackAtBottomBefore;
    Answer([&c](NewGameDetailsDialog& d) {
      for (const char* id : c.presses)
        Press(d, id);
    });
    GameRecord* game = qv::NewGame(nullptr);
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(blackAtBottom, c.blackAtBottomAfter);
    DestroyAllGames();
  }
  SetWindowSlot(4, {});
  TheRoomCommandServices().isWhiteOnBottom = {};
}

TEST_F(GameCommandsTest, EngineThatDoesNotStartAbortsTheNewGame) {
  SetProgramFolder(dir_.string());  // no engine program here
  NewGame();
  Answer([](NewGameDetailsDialog& d) {
    Press(d, "1623");
    ChooseTimeType(d, 5);  // infinite time
  });
  GameRecord* game = qv::NewGame(nullptr);
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(game->result, kGameAborted);
  EXPECT_TRUE(Shown(kFailedToAttachPersonalityText));
  EXPECT_TRUE(Shown(kInfiniteTimeNoticeText));
}

TEST_F(GameCommandsTest, SetUpGameMarksTheGameAsAltered) {
  GameRecord* game = NewGame(kPlainGame, "", {kTimeMinutesPerGameB, 600000, 0, 0});
  ASSERT_NO_FATAL_FAILURE(Play(game, "e4 e5"));
  SetGameMoveComment(game, CurrentMove(game), "seen", kCommentHidden, false);
  // Only Black's (the top row's) clock changes.
  Answer([](NewGameDetailsDialog& d) {
    d.findChild<QAbstractButton*>("1615")->click();
    SetSpin(d, "1608", 5);
  });
  ASSERT_EQ(SetUpGameCommand(0), game);
  EXPECT_EQ(game->black.timeControl.base, 300000);
  EXPECT_EQ(game->white.timeControl.base, 600000);
  EXPECT_NE(game->flags & kAlteredGame, 0u);
  EXPECT_EQ(std::string(GameMoveComment(game, CurrentMove(game), kCommentHidden)),
            "seen{CHEAT: flags Ann Bob 8}");

  // A long hidden comment keeps all of its text and gets the whole marker.
  const std::string long_text(700, 'x');
  SetGameMoveComment(game, CurrentMove(game), long_text.c_str(), kCommentHidden, false);
  Answer([](NewGameDetailsDialog& d) { Press(d, "1622"); });  // Black stays human: no change
  SetUpGameCommand(0);
  EXPECT_EQ(std::string(GameMoveComment(game, CurrentMove(game), kCommentHidden)),
            long_text + "{CHEAT: flags Ann Bob 0}");

  // Cancelled: nothing is marked.
  game->flags &= ~static_cast<std::uint32_t>(kAlteredGame);
  Answer(nullptr, false);
  EXPECT_EQ(SetUpGameCommand(0), nullptr);
  EXPECT_EQ(game->flags & kAlteredGame, 0u);
}

// The set-up dialog the command opened (null when none is open).
SetUpBoardDialog* OpenSetUpDialog() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<SetUpBoardDialog*>(widget);
        dialog != nullptr && dialog->isVisible())
      return dialog;
  return nullptr;
}

TEST_F(GameCommandsTest, SetUpPositionStartsAGameFromTheBoard) {
  GameRecord* old = NewGame(kPlainGame, "", {kTimeMinutesPerGameB, 600000, 0, 0});
  // Cancel: the old game goes on and the controls are given back.
  EXPECT_EQ(HandleGameCommand(nullptr, kCommandSetUpPosition, 0), 1);
  SetUpBoardDialog* dialog = OpenSetUpDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(*dialog->Position(), old->board);
  // A second command brings the same editor forward.
  EXPECT_EQ(HandleGameCommand(nullptr, kCommandSetUpPosition, 0), 1);
  EXPECT_EQ(OpenSetUpDialog(), dialog);
  dialog->Command(kSetUpCancel);
  EXPECT_EQ(OpenSetUpDialog(), nullptr);
  EXPECT_EQ(GameOfRoom(kRoomGame), old);

  // OK ("Next"): the details open on the time controls; cancelling them
  // keeps the set-up dialog open.
  EXPECT_EQ(HandleGameCommand(nullptr, kCommandSetUpPosition, 0), 1);
  dialog = OpenSetUpDialog();
  ASSERT_NE(dialog, nullptr);
  *dialog->Position() = testing::BoardFromFen("k7/8/1Q6/8/8/8/8/K7 b - - 0 1");
  bool timeTab = false;
  SetNewGameDetailsDriver([&timeTab](NewGameDetailsDialog& d) {
    timeTab = d.findChild<QTabWidget*>("1605")->currentIndex() == 1;
    Press(d, "2");
  });
  dialog->findChild<QAbstractButton*>("4069")->click();
  dialog->Command(kSetUpOk);
  EXPECT_TRUE(timeTab);
  EXPECT_EQ(OpenSetUpDialog(), dialog);
  EXPECT_EQ(GameOfRoom(kRoomGame), old);

  Answer(nullptr);
  dialog->Command(kSetUpOk);
  EXPECT_EQ(OpenSetUpDialog(), nullptr);
  GameRecord* game = GameOfRoom(kRoomGame);
  ASSERT_NE(game, old);
  EXPECT_EQ(OpenGames().count, 1);
  EXPECT_EQ(game->startBoard, testing::BoardFromFen("k7/8/1Q6/8/8/8/8/K7 b - - 0 1"));
  EXPECT_EQ(game->sideToMove, kBlack);
  EXPECT_EQ(game->white.name, "Ann");
  EXPECT_EQ(game->black.timeControl.base, 600000);
  EXPECT_NE(game->flags & kAlteredGame, 0u);
  EXPECT_EQ(CurrentMove(game), nullptr);  // no move to carry the marker
  EXPECT_NE(game->result, 0);             // Black is stalemated
}

// King and rook against king, built in the editor, then played against our
// engine, which answers from the new position.
TEST_F(GameCommandsTest, SetUpPositionToAGameTheEngineAnswers) {
  NewGame(kPlainGame, "", {kTimeMinutesPerGameB, 600000, 0, 0});
  ASSERT_EQ(HandleGameCommand(nullptr, kCommandSetUpPosition, 0), 1);
  SetUpBoardDialog* dialog = OpenSetUpDialog();
  ASSERT_NE(dialog, nullptr);
  dialog->Command(kSetUpClearBoard);
  ASSERT_EQ(SetUpPlacePiece(dialog->Position(), kWhite | kRook, kSquareA1, true), kSetUpDone);
  Answer([](NewGameDetailsDialog& d) { BlackIsTheEngine(d, 1, 1); });  // 1 s a move
  dialog->Command(kSetUpOk);
  GameRecord* game = GameOfRoom(kRoomGame);
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(game->startBoard, testing::BoardFromFen("4k3/8/8/8/8/8/8/R3K3 w Q - 0 1"));
  EXPECT_EQ(game->sideToMove, kWhite);
  ASSERT_EQ(game->black.kind, kEnginePlayer);
  ASSERT_NE(game->black.connection, nullptr);

  ASSERT_NO_FATAL_FAILURE(Play(game, "Ra7"));
  ASSERT_TRUE(WaitForPly(game, 2, 30s)) << "the engine did not reply";
  // The engine's king went to the eighth rank's other squares only.
  const MoveRecord* reply = CurrentMove(game);
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ(reply->from, kSquareE8);
  EXPECT_EQ(RowOf(reply->to), 0);
  EXPECT_EQ(game->result, 0);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(GameCommandsTest, MarkerText) {
  EXPECT_EQ(AlteredGameMarker("Ann", "Quorvane", 0x2B), "{CHEAT: flags Ann Quorvane 2B}");
  EXPECT_EQ(AlteredGameMarker("", "", 0), "{CHEAT: flags   0}");
}

TEST_F(GameCommandsTest, PasteFenAndPgnIntoTheRoom) {
  GameRecord* old = NewGame();
  QClipboard* clipboard = QGuiApplication::clipboard();

  // Text that is neither: nothing happens and nothing is said.
  clipboard->setText("hello there");
  EXPECT_EQ(HandleGameCommand(nullptr, kCommandPasteFen, 0), 1);
  EXPECT_EQ(HandleGameCommand(nullptr, kCommandPastePgn, 0), 1);
  EXPECT_EQ(GameOfRoom(kRoomGame), old);
  EXPECT_TRUE(boxes_.empty());

  const std::string fen = "4k3/8/8/8/8/8/4P3/4K3 b - - 0 40";
  clipboard->setText(QString::fromStdString(fen));
  EXPECT_EQ(HandleGameCommand(nullptr, kCommandPasteFen, 0), 1);
  GameRecord* game = GameOfRoom(kRoomGame);
  ASSERT_NE(game, old);
  Board88 board;
  int side = 0, number = 0;
  ASSERT_EQ(ParseFen(fen, board, side, number), kFenOk);
  EXPECT_EQ(game->board, board);
  EXPECT_EQ(game->sideToMove, kBlack);
  EXPECT_EQ(OpenGames().count, 1);

  clipboard->setText("[White \"Tal\"]\n[Black \"Bob\"]\n[Result \"*\"]\n\n1. e4 e5 2. Nf3 *\n");
  EXPECT_EQ(HandleGameCommand(nullptr, kCommandPastePgn, 0), 1);
  game = GameOfRoom(kRoomGame);
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(MoveCount(game), 3);
  EXPECT_EQ(game->white.name, "Tal");
  EXPECT_EQ(game->white.kind, kHumanPlayer);
  EXPECT_EQ(OpenGames().count, 1);
}

// A game saved against a personality comes back against it: the PGN text
// names the computer player, the personality is loaded and its engine
// answers the next move. A personality that is not here is asked about.
TEST_F(GameCommandsTest, AReloadedGameKeepsItsComputerPlayer) {
  NewGame();
  EngineSlot white, black;
  white.name = "Ann";
  black.name = "Beatrix Holm";
  black.kind = kEnginePlayer;
  white.timeControl = black.timeControl = {kTimeSecondsPerMove, 1000, 0, 0};
  GameRecord* played =
      CreateGame(kPlainGame, nullptr, &white, &black, nullptr, nullptr, nullptr, kWhite, 1, 0);
  ASSERT_NE(played, nullptr);
  Add(played, "e4");
  std::string saved;
  ASSERT_EQ(PgnToString(saved, played, 0), kPgnWritten);
  DestroyGame(played);
  EXPECT_NE(saved.find("[BlackType \"program\"]"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("[WhiteType"), std::string::npos) << saved;

  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setText(QString::fromStdString(saved));
  EXPECT_EQ(HandleGameCommand(nullptr, kCommandPastePgn, 0), 1);
  GameRecord* game = GameOfRoom(kRoomGame);
  ASSERT_NE(game, nullptr);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(game->white.kind, kHumanPlayer);
  EXPECT_EQ(game->black.kind, kEnginePlayer);
  EXPECT_EQ(game->black.name, "Beatrix Holm");
  EXPECT_NE(game->black.personality, nullptr);
  ASSERT_NE(game->black.connection, nullptr);
  // The game comes back at its start; at its last move Black, the engine, is
  // to move, and Wake Up! sets it thinking.
  GoToPly(game, MoveCount(game));
  ASSERT_EQ(game->sideToMove, kBlack);
  PrepareEngineTurn(game);
  ASSERT_TRUE(WaitForPly(game, 2, 30s)) << "the engine did not reply";

  // A personality that is not here: Cancel loads nothing, No gives the side
  // to the user, Yes to the default personality.
  std::string missing = saved;
  missing.replace(missing.find("Beatrix Holm"), 12, "Nobody Known");
  struct Case {
    int answer;
    bool loaded;
    std::int32_t kind;
    const char* name;
  };
  const Case cases[] = {
      {kIdCancel, false, kEnginePlayer, ""},
      {kIdNo, true, kHumanPlayer, "Ann"},
      {kIdYes, true, kEnginePlayer, "Quorvane"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    std::vector<std::string> asked;
    Services().ShowMessageBox = [&](const std::string& text, unsigned) {
      asked.push_back(text);
      return c.answer;
    };
    GameRecord* before = GameOfRoom(kRoomGame);
    before->unsavedMoves = false;  // only the missing player is asked about
    clipboard->setText(QString::fromStdString(missing));
    EXPECT_EQ(HandleGameCommand(nullptr, kCommandPastePgn, 0), 1);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("\"Nobody Known\""), std::string::npos) << asked[0];
    GameRecord* now = GameOfRoom(kRoomGame);
    if (!c.loaded) {
      EXPECT_EQ(now, before);
      continue;
    }
    ASSERT_NE(now, before);
    EXPECT_EQ(now->black.kind, c.kind);
    EXPECT_EQ(now->black.name, c.name);
    EXPECT_EQ(now->black.personality != nullptr, c.kind == kEnginePlayer);
  }
}

TEST_F(GameCommandsTest, CopyFromAnotherRoom) {
  NewGame();
  // A ranked game still running is not copied.
  GameRecord* ranked = NewGame(kPlainGame | kRatedGame);
  UnregisterGame(ranked);
  ASSERT_TRUE(RegisterGame(ranked, kRoomTournament));
  GameRecord* before = GameOfRoom(kRoomGame);
  EXPECT_EQ(HandleGameCommand(nullptr, kCommandCopyFromRankedPlay, 0), 1);
  EXPECT_TRUE(Shown(kUnfinishedRatedCopyText));
  EXPECT_EQ(GameOfRoom(kRoomGame), before);

  // A database game with a remote player and no clocks: local players, no limit.
  GameRecord* stored = NewGame(kPlainGame, "", {kTimeMovesInMinutesB, 0, 0, 0});
  ASSERT_NO_FATAL_FAILURE(Play(stored, "d4 d5"));
  stored->black.kind = kRemotePlayer;
  stored->black.name.clear();
  UnregisterGame(stored);
  ASSERT_TRUE(RegisterGame(stored, kRoomDatabase));
  EXPECT_EQ(HandleGameCommand(nullptr, kCommandCopyFromDatabaseRoom, 0), 1);
  GameRecord* copy = GameOfRoom(kRoomGame);
  ASSERT_NE(copy, before);
  EXPECT_EQ(GameOfRoom(kRoomDatabase), stored);  // the source stays in its room
  EXPECT_EQ(copy->black.kind, kHumanPlayer);
  EXPECT_EQ(copy->black.name, "Ann");
  EXPECT_EQ(copy->white.timeControl.type, kTimeInfiniteAnalysis);
  EXPECT_EQ(copy->black.timeControl.type, kTimeInfiniteAnalysis);
  EXPECT_EQ(MoveCount(copy), 2);

  // Loading a game (ownership passes) that is itself registered leaves it alone.
  EXPECT_NE(LoadGameIntoRoom(stored), nullptr);
  EXPECT_EQ(GameOfRoom(kRoomDatabase), stored);
}

TEST_F(GameCommandsTest, ShortGameAgainstOurEngine) {
  NewGame();
  Answer([](NewGameDetailsDialog& d) { BlackIsTheEngine(d, 1, 1); });  // 1 s a move
  ASSERT_EQ(HandleGameCommand(nullptr, kCommandNewGame, 0), 1);
  GameRecord* game = GameOfRoom(kRoomGame);
  ASSERT_NE(game, nullptr);
  ASSERT_EQ(game->black.kind, kEnginePlayer);
  ASSERT_NE(game->black.connection, nullptr);

  ASSERT_NO_FATAL_FAILURE(Play(game, "e4"));
  ASSERT_TRUE(WaitForPly(game, 2, 30s)) << "the engine did not reply";
  ASSERT_NO_FATAL_FAILURE(Play(game, "Nf3"));
  ASSERT_TRUE(WaitForPly(game, 4, 30s)) << "the engine did not reply again";
  EXPECT_EQ(game->result, 0);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(GameCommandsTest, AnEngineWithoutATimeLimitSaysHowItIsMadeToMove) {
  // "Infinite time": the engine analyses the position until Force Move takes
  // the first move of its line; the status line says so while it waits.
  NewGame();
  Answer([](NewGameDetailsDialog& d) {
    Press(d, "1623");
    ChooseTimeType(d, 5);  // infinite time
  });
  ASSERT_EQ(HandleGameCommand(nullptr, kCommandNewGame, 0), 1);
  GameRecord* game = GameOfRoom(kRoomGame);
  ASSERT_NE(game, nullptr);
  ASSERT_EQ(game->black.timeControl.type, kTimeInfiniteAnalysis);
  ASSERT_NE(game->black.connection, nullptr);
  EXPECT_TRUE(Shown(kInfiniteTimeNoticeText));

  ASSERT_NO_FATAL_FAILURE(Play(game, "e4"));
  EXPECT_EQ(status_, "Quorvane has no time limit: Game > Force Move (Ctrl+F) makes it move.");
  const auto end = std::chrono::steady_clock::now() + 30s;
  while (game->black.lastLine.pv.empty() && std::chrono::steady_clock::now() < end) {
    DrainEngineAnswers(DispatchEngineOutput);
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_FALSE(game->black.lastLine.pv.empty()) << "the engine posted no line";
  EXPECT_EQ(CurrentPly(game), 1);  // it does not move by itself
  EXPECT_EQ(MoveNow(game), 1);
  ASSERT_TRUE(WaitForPly(game, 2, 10s)) << "Force Move played nothing";
  EXPECT_EQ(game->result, 0);
}

// Without a time limit even a personality that plays only a ply deep searches
// on until it is made to move: its thinking lines go deeper and deeper.
TEST_F(GameCommandsTest, AnEngineWithoutATimeLimitSearchesUntilForced) {
  GameRecord* old = NewGame();
  old->black.kind = kEnginePlayer;
  old->black.name = "Quorvane";
  Answer([](NewGameDetailsDialog& d) { ChooseTimeType(d, 5); });  // infinite time
  const char* shallow = "Minnow";  // its own moves look one ply ahead
  ASSERT_EQ(NewGameCommandNaming(shallow), 1);
  GameRecord* game = GameOfRoom(kRoomGame);
  ASSERT_NE(game, nullptr);
  ASSERT_EQ(game->black.name, "Minnow");
  ASSERT_NE(game->black.connection, nullptr);
  ASSERT_NO_FATAL_FAILURE(Play(game, "e4"));
  const auto end = std::chrono::steady_clock::now() + 30s;
  while (game->black.lastLine.ply < 5 && std::chrono::steady_clock::now() < end) {
    DrainEngineAnswers(DispatchEngineOutput);
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_GE(game->black.lastLine.ply, 5) << game->black.lastLine.pv;
  EXPECT_EQ(CurrentPly(game), 1);
  EXPECT_EQ(MoveNow(game), 1);
  EXPECT_TRUE(WaitForPly(game, 2, 10s)) << "Force Move played nothing";
}

TEST_F(GameCommandsTest, ThePlayRoomsPopupIsTickedAndGreyedLikeTheRoomsMenu) {
  ResetWindowTable();
  std::unique_ptr<MainFrame> frame(CreateMainWindow());
  // The room's menu: Offer Draw greyed, 2D/3D Switch enabled, no simultaneous games.
  QMenu menu;
  QMenu* actions = menu.addMenu("Actions");
  actions->addAction("Offer Draw")->setData(40024);
  actions->actions().back()->setEnabled(false);
  actions->addAction("2D/3D Switch")->setData(40354);
  actions->addAction("Resign")->setData(40025);
  SetRoomMenu(&menu, [](QWidget*, int, std::intptr_t) { return 0; });
  // Resign and the 2D/3D switch can work; the sound options cannot yet.
  const RoomCommandServices savedCommands = TheRoomCommandServices();
  const RoomServices savedRooms = TheRoomServices();
  TheRoomCommandServices().resignGame = [](GameRecord*) {};
  TheRoomCommandServices().soundOptions = {};
  TheRoomServices().startBoardView = [](RoomInfo*) {};

  std::unique_ptr<PopupMenu> popup(BuildPlayRoomPopup(false));
  ASSERT_EQ(popup->columnCount(), 4);
  const char* titles[4] = {"Windows", "Preferences", "Actions", "Mentor"};
  for (int column = 0; column < 4; ++column) {
    const QList<QAction*> entries = popup->column(column)->actions();
    // Titles above the entries in the first two columns, below in the others.
    EXPECT_EQ((column < 2 ? entries.front() : entries.back())->text(), titles[column]);
  }
  EXPECT_FALSE(popup->action(40024)->isEnabled());
  EXPECT_TRUE(popup->action(40025)->isEnabled());
  EXPECT_TRUE(popup->action(40354)->isEnabled());
  EXPECT_FALSE(popup->action(40235)->isEnabled());  // only the menu enables it
  EXPECT_FALSE(popup->action(40033)->isEnabled());
  EXPECT_FALSE(popup->action(12)->isEnabled());  // not in the menu, and not built yet
  EXPECT_TRUE(popup->action(40153 + NotationStyle())->isChecked());
  EXPECT_NE(popup->action(40359), nullptr);
  EXPECT_NE(popup->action(40007), nullptr);

  // The set-up room's: no simultaneous games, no analysis mode, a new position.
  std::unique_ptr<PopupMenu> setUp(BuildPlayRoomPopup(true));
  EXPECT_EQ(setUp->action(40235), nullptr);
  EXPECT_EQ(setUp->action(40359), nullptr);
  EXPECT_EQ(setUp->action(40007), nullptr);
  ASSERT_NE(setUp->action(40017), nullptr);
  EXPECT_EQ(setUp->column(2)->actions().at(setUp->column(2)->actions().size() - 2)->text(),
            "Set Up A New Position");

  // The command chosen goes to the main frame.
  std::vector<int> commands;
  TheMainFrameServices().handleRoomCommand = [&](QWidget*, int command, std::intptr_t) {
    commands.push_back(command);
    return 1;
  };
  SetPopupMenuHook([](PopupMenu* shown) { shown->action(40025)->trigger(); });
  ShowPlayRoomPopup(frame.get(), 0, 0);
  SetPopupMenuHook({});
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(commands, std::vector<int>{40025});
  SetMainFrameServices({});
  SetRoomMenu(nullptr, [](QWidget*, int, std::intptr_t) { return 0; });
  SetRoomCommandServices(savedCommands);
  SetRoomServices(savedRooms);
}

}  // namespace
}  // namespace qv
