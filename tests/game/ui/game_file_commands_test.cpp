// The game file commands: opening saved games, PGN files (with the list of
// their games) and position texts, saving in each kind, the questions about
// an existing file, and saving a PGN text handed over by another window.
#include "game/ui/game_file_commands.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QListWidget>
#include <QPushButton>

#include "../../gui/annotation_answer.h"
#include "app/text_table.h"
#include "file_commands_fixture.h"
#include "game/pgn_reader.h"
#include "game/pgn_writer.h"
#include "game/position_file.h"
#include "game/saved_game.h"
#include "game/ui/game_commands.h"
#include "game/ui/pgn_list_dialog.h"
#include "gui/dialogs/message_box.h"
#include "platform/qt/modality.h"
#include "shell/game/clipboard.h"
#include "shell/game/modal_game_pause.h"
#include "shell/room_commands.h"

namespace qv::testing {
namespace {

const char kThreeGames[] =
    "[Event \"Club\"]\n[White \"Alpha\"]\n[Black \"Beta\"]\n[Result \"*\"]\n\n1. e4 e5 *\n\n"
    "[Event \"Club\"]\n[White \"Gamma\"]\n[Black \"Delta\"]\n[Result \"1-0\"]\n\n"
    "1. d4 d5 2. c4 1-0\n\n"
    "[Event \"Club\"]\n[White \"Eps\"]\n[Black \"Zeta\"]\n[Result \"0-1\"]\n\n"
    "1. Nf3 Nf6 2. g3 g6 3. Bg2 0-1\n";

const char kOneGame[] =
    "[Event \"Solo\"]\n[White \"Only\"]\n[Black \"One\"]\n[Result \"*\"]\n\n1. e4 c5 2. Nf3 *\n";

class GameFileCommandsTest : public FileCommandsFixture {
 protected:
  // Games the kids room is asked to start.
  void CatchKidsGames() {
    SetCurrentRoomId(kRoomKids);
    FileCommands().startKidsGame = [this](GameRecord* game) {
      started_.push_back(game);
      loose_.push_back(game);
    };
  }
  void TearDown() override {
    if (PgnListDialog* dialog = CurrentPgnListDialog()) delete dialog;
    FileCommands() = FileCommandHooks{};
    FileCommandsFixture::TearDown();
  }
  GameRecord* Keep(GameRecord* game) {
    if (game != nullptr) loose_.push_back(game);
    return game;
  }
  std::vector<GameRecord*> started_;
};

TEST_F(GameFileCommandsTest, OpensSavedGameFromDialogOrPath) {
  GameRecord* game = NewGame();
  Add(game, "e4 e5 Nf3");
  ASSERT_EQ(WriteGameRecord(Path("a.QVG"), nullptr, game), 0);

  Choose("a.QVG", 2, 0);
  GameRecord* opened = Keep(OpenGameFile(nullptr));
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(MoveCount(opened), 3);
  EXPECT_EQ(PlayerName(opened, 1), "Ann");
  ASSERT_EQ(dialogs_.size(), 1u);
  EXPECT_EQ(dialogs_[0].mode, kFileOpen);
  EXPECT_EQ(dialogs_[0].fileType, kFileKindSavedGame);

  GameRecord* byPath = Keep(OpenGameFile(Path("a.QVG").c_str()));
  ASSERT_NE(byPath, nullptr);
  EXPECT_EQ(MoveCount(byPath), 3);
  EXPECT_EQ(status_, "");  // the reading notice is gone again

  // The academy room opens tutorials.
  SetCurrentRoomId(kRoomAcademy);
  std::string tutorial;
  FileCommands().openTutorial = [&tutorial](const std::string& path) { tutorial = path; };
  Choose("lesson.TUT", 7, 0);
  EXPECT_EQ(OpenGameFile(nullptr), nullptr);
  EXPECT_EQ(dialogs_.back().fileType, kFileKindTutorial);
  EXPECT_EQ(tutorial, Path("lesson.TUT"));

  // A damaged file is refused with its message.
  WriteFile("bad.QVG", std::string(40, 'x'));
  boxes_.clear();
  EXPECT_EQ(OpenGameFile(Path("bad.QVG").c_str()), nullptr);
  EXPECT_EQ(boxes_.size(), 1u);
}

TEST_F(GameFileCommandsTest, TutorialOpensOnlyOnceRunningDrillsAreEnded) {
  SetCurrentRoomId(kRoomAcademy);
  enum Drill { kNone, kCurriculum, kEndgame, kClassic };
  struct Case {
    Drill drill;
    int answer;
    bool opens;
    const char* log;
  };
  const Case cases[] = {
      {kNone, kIdYes, true, "close hide open "},
      {kCurriculum, kIdNo, false, "close resume pause "},
      {kCurriculum, kIdYes, true, "close resume cancel-curriculum hide open "},
      {kEndgame, kIdNo, false, "close "},
      {kEndgame, kIdYes, true, "close cancel-endgame hide open "},
      {kClassic, kIdNo, false, "close "},
      {kClassic, kIdYes, true, "close close-classic hide open "},
  };
  for (const Case& c : cases) {
    std::string log;
    FileCommandHooks& hooks = FileCommands();
    auto note = [&log](const char* word) {
      return [&log, word] { log += std::string(word) + " "; };
    };
    hooks.closeTutorialWindows = note("close");
    hooks.curriculumDrillRunning = [&c] { return c.drill == kCurriculum; };
    hooks.endgameDrillOpen = [&c] { return c.drill == kEndgame; };
    hooks.classicDrillOpen = [&c] { return c.drill == kClassic; };
    hooks.resumeDrillTimer = note("resume");
    hooks.pauseDrillTimer = note("pause");
    hooks.cancelCurriculumDrill = note("cancel-curriculum");
    Services().CancelEndgameDrill = note("cancel-endgame");
    hooks.closeClassicDrill = note("close-classic");
    hooks.hideTutorialPanels = note("hide");
    std::string opened;
    hooks.openTutorial = [&](const std::string& path) {
      opened = path;
      log += "open ";
    };
    boxes_.clear();
    answers_ = {c.answer};
    Choose("lesson.TUT", 7, 0);
    EXPECT_EQ(OpenGameFile(nullptr), nullptr);
    EXPECT_EQ(log, c.log) << c.drill << " " << c.answer;
    EXPECT_EQ(opened, c.opens ? Path("lesson.TUT") : "");
    const char* question = c.drill == kCurriculum ? "Cancel the Drill?" : "Cancel the Exercise?";
    EXPECT_EQ(boxes_,
              c.drill == kNone ? std::vector<std::string>{} : std::vector<std::string>{question});
  }
}

TEST_F(GameFileCommandsTest, PgnListLoadsThePickedGameAndStaysOpen) {
  CatchKidsGames();
  const std::string path = WriteFile("three.pgn", kThreeGames);
  int boardEvents = 0;
  SetWindowSlot(4, [&boardEvents](std::uint32_t, std::uintptr_t, std::intptr_t) {
    ++boardEvents;
    return std::intptr_t{0};
  });
  GameEventSubscription boardGameEvents =
      SubscribeToGameEvents([&boardEvents](GameRecord*, GameEvent) { ++boardEvents; }, 4);

  EXPECT_EQ(OpenGameFile(path.c_str()), nullptr);
  PgnListDialog* dialog = CurrentPgnListDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(started_.empty());
  ASSERT_EQ(dialog->GameList()->count(), 3);
  EXPECT_NE(dialog->GameList()->item(1)->text().toStdString().find("Gamma vs Delta"),
            std::string::npos);
  EXPECT_EQ(dialog->GameList()->currentRow(), 0);
  EXPECT_EQ(ModalDepth(), 1);

  // The board view only hears game events while the list is up.
  EXPECT_EQ(SendToWindowSlot(4, 0x0201, 0, 0), 1);
  EXPECT_EQ(boardEvents, 0);
  PublishGameEventTo(4, nullptr, kEventGameReplaced);
  EXPECT_EQ(boardEvents, 1);

  dialog->GameList()->setCurrentRow(2);
  dialog->LoadButton()->click();
  ASSERT_EQ(started_.size(), 1u);
  EXPECT_EQ(PlayerName(started_[0], 1), "Eps");
  EXPECT_EQ(MoveCount(started_[0]), 5);
  dialog->GameList()->setCurrentRow(1);
  dialog->LoadSelected();
  ASSERT_EQ(started_.size(), 2u);
  EXPECT_EQ(PlayerName(started_[1], 0), "Delta");
  EXPECT_EQ(CurrentPgnListDialog(), dialog);

  // No other file opens while the list is up.
  EXPECT_EQ(OpenGameFile(path.c_str()), nullptr);
  EXPECT_EQ(CurrentPgnListDialog(), dialog);

  dialog->CloseButton()->click();
  DeleteLater();
  EXPECT_EQ(CurrentPgnListDialog(), nullptr);
  EXPECT_EQ(ModalDepth(), 0);
  SendToWindowSlot(4, 0x0201, 0, 0);
  EXPECT_EQ(boardEvents, 2);  // the board's own receiver is back
  SetWindowSlot(4, {});
}

// The list holds the program as a modal dialog does: the running game's clock
// stands while it is up and goes on once it is closed.
TEST_F(GameFileCommandsTest, ThePgnListPausesTheRunningGame) {
  InstallModalGamePause();
  GameRecord* game = NewGame(kPlainGame, "", {kTimeMinutesPerGame, 300000, 0, 0});
  ASSERT_NO_FATAL_FAILURE(Play(game, "e4"));
  ASSERT_FALSE(IsClockPaused(*game));
  EXPECT_EQ(OpenGameFile(WriteFile("three.pgn", kThreeGames).c_str()), nullptr);
  PgnListDialog* dialog = CurrentPgnListDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(IsClockPaused(*game));
  dialog->CloseButton()->click();
  DeleteLater();
  EXPECT_EQ(CurrentPgnListDialog(), nullptr);
  EXPECT_FALSE(IsClockPaused(*game));
  SetModalPauseHook({});
}

TEST_F(GameFileCommandsTest, OneGamePgnLoadsAtOnceAndErrorsAreShown) {
  CatchKidsGames();
  EXPECT_EQ(OpenGameFile(WriteFile("one.PGN", kOneGame).c_str()), nullptr);
  EXPECT_EQ(CurrentPgnListDialog(), nullptr);
  ASSERT_EQ(started_.size(), 1u);
  EXPECT_EQ(PlayerName(started_[0], 1), "Only");
  EXPECT_EQ(MoveCount(started_[0]), 3);
  EXPECT_EQ(ModalDepth(), 0);

  // A single game that does not read shows the parse error and loads nothing.
  const std::string bad =
      WriteFile("bad.pgn",
                "[Event \"X\"]\n[White \"A\"]\n[Black \"B\"]\n[Result \"*\"]\n\n1. e4 Ke7 Ke2 *\n");
  boxes_.clear();
  EXPECT_EQ(OpenGameFile(bad.c_str()), nullptr);
  EXPECT_EQ(started_.size(), 1u);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find("Line #:6"), std::string::npos) << boxes_[0];
  EXPECT_EQ(CurrentPgnListDialog(), nullptr);
}

TEST_F(GameFileCommandsTest, AFileWithoutGamesSaysSoAndLeavesNoList) {
  CatchKidsGames();
  const std::pair<const char*, std::string> files[] = {
      {"random.pgn", "Xk9 q/+ 3sd {unclosed\n0x1A zz 77 [not a tag\n\x01\x02\xff\n"},
      {"empty.pgn", ""},
      {"blank.pgn", "\n\n   \n"},
  };
  for (const auto& [name, bytes] : files) {
    const std::string path = WriteFile(name, bytes);
    boxes_.clear();
    EXPECT_EQ(OpenGameFile(path.c_str()), nullptr) << name;
    EXPECT_EQ(boxes_, std::vector<std::string>{"No games found in " + path + "."}) << name;
    EXPECT_EQ(CurrentPgnListDialog(), nullptr) << name;
    EXPECT_EQ(ModalDepth(), 0) << name;
    EXPECT_EQ(status_, "") << name;
  }
  EXPECT_TRUE(started_.empty());
}

TEST_F(GameFileCommandsTest, AReadingErrorEndsTheReadingNoticeBeforeItIsShown) {
  // What the status line says while each message is up.
  std::vector<std::string> statusAtMessage;
  Services().ShowMessageBox = [&](const std::string&, unsigned) {
    statusAtMessage.push_back(status_);
    return kIdOk;
  };
  const std::string pgn =
      WriteFile("bad.pgn",
                "[Event \"X\"]\n[White \"A\"]\n[Black \"B\"]\n[Result \"*\"]\n\n1. e4 Ke7 Ke2 *\n");
  const std::string damaged = WriteFile("bad.QVG", std::string(40, 'x'));
  const std::string none = WriteFile("none.pgn", "no games here\n");
  for (const std::string& path : {pgn, damaged, none}) {
    statusAtMessage.clear();
    EXPECT_EQ(OpenGameFile(path.c_str()), nullptr) << path;
    EXPECT_EQ(statusAtMessage, std::vector<std::string>{""}) << path;
    EXPECT_EQ(status_, "") << path;
  }
}

TEST_F(GameFileCommandsTest, OpensPositionTextsAfterTheSideIsConfirmed) {
  const std::string fen = WriteFile("pos.txt", "4k3/8/8/8/8/8/4P3/4K3 b - - 0 31\r\n");
  std::vector<int> asked;
  int answer = kWhite;
  bool confirm = true;
  FileCommands().askSideToMove = [&](Board88&, int& side) {
    asked.push_back(side);
    side = answer;
    return confirm ? 1 : 0;
  };
  Choose("pos.txt", 3, kFileKindFenText);
  GameRecord* game = Keep(OpenGameFile(nullptr));
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(asked, std::vector<int>{kBlack});
  EXPECT_EQ(game->sideToMove, kWhite);
  EXPECT_EQ(game->startSide, kWhite);
  EXPECT_EQ(game->startMoveNumber, 31);
  EXPECT_EQ(game->startBoard.sq[SquareOf(6, 4)], kWhite | kPawn);

  answer = kBlack;
  Choose("pos.txt", 3, kFileKindFenText);
  game = Keep(OpenGameFile(nullptr));
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(game->sideToMove, kBlack);

  // Declining the side question ends with the damaged-file message.
  confirm = false;
  boxes_.clear();
  Choose("pos.txt", 3, kFileKindFenText);
  EXPECT_EQ(OpenGameFile(nullptr), nullptr);
  EXPECT_EQ(boxes_, std::vector<std::string>{LoadText(308) + " " + fen + "."});
}

TEST_F(GameFileCommandsTest, SavesEachKindAndReadsItBack) {
  GameRecord* game = NewGame();
  Add(game, "e4 e5 Nf3");
  SetGameMoveComment(game, MoveAt(game, 1), "Sharp", 0, false);
  struct Case {
    const char* name;
    int kind;
  };
  const Case cases[] = {{"g.QVG", 2}, {"g.PGN", 4}, {"b.TXT", 10}, {"f.TXT", 11}};
  for (const Case& c : cases) {
    Choose(c.name, c.kind);
    ASSERT_EQ(SaveGameAs(nullptr, game), 1) << c.name;
    EXPECT_TRUE(boxes_.empty()) << c.name;
  }
  GameRecord* saved =
      Keep(CreateGame(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0));
  ASSERT_EQ(OpenSavedGame(Path("g.QVG"), saved), 1);
  EXPECT_EQ(MoveCount(saved), 3);

  GameRecord* pgn =
      Keep(CreateGame(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0));
  const std::string pgnText = ReadFile(Path("g.PGN"));
  ASSERT_EQ(ReadPgnText(pgnText, pgn), 0);
  EXPECT_EQ(MoveCount(pgn), 3);
  EXPECT_NE(pgnText.find("{Sharp}"), std::string::npos);  // the player's comments were chosen

  Board88 board;
  int side = 0, number = 0;
  ASSERT_EQ(ReadPositionFile(Path("b.TXT"), board, kPositionBoardText, side, number), 1);
  EXPECT_EQ(board.sq[SquareOf(5, 5)], kWhite | kKnight);
  ASSERT_EQ(ReadPositionFile(Path("f.TXT"), board, kPositionFenText, side, number), 1);
  EXPECT_EQ(side, kBlack);
  EXPECT_EQ(number, 2);

  // A path saves a saved game without asking.
  const std::size_t shown = dialogs_.size();
  EXPECT_EQ(SaveGameAs(Path("direct.qvg").c_str(), game), 1);
  EXPECT_EQ(dialogs_.size(), shown);
  EXPECT_EQ(FileKindOf(Path("direct.qvg")), 9);

  // Cancelling the dialog or the comment choice saves nothing.
  CancelDialog();
  EXPECT_EQ(SaveGameAs(nullptr, game), 0);
  SetAnnotationTypeAsker([](QWidget*) { return -2; });
  Choose("never.PGN", 4);
  EXPECT_EQ(SaveGameAs(nullptr, game), 0);
  EXPECT_FALSE(std::ifstream(Path("never.PGN")).good());

  // A file that cannot be made is reported.
  Choose("no/folder/x.QVG", 2);
  EXPECT_EQ(SaveGameAs(nullptr, game), 0);
  EXPECT_EQ(boxes_.back(), "Cannot create file " + Path("no/folder/x.QVG") + ".");
  SetAnnotationTypeAsker([](QWidget*) { return -1; });
  Choose("no/folder/x.PGN", 4);
  EXPECT_EQ(SaveGameAs(nullptr, game), 0);
  EXPECT_EQ(boxes_.back(), PgnSaveErrorText(kPgnFileNotOpened, Path("no/folder/x.PGN")));
}

// Saving as PGN and copying PGN ask the user which comments go with the game:
// the dialog's answer decides the comment set; a saved file keeps the
// variations whatever the answer, a copy holds the main line.
TEST_F(GameFileCommandsTest, PgnKeepsTheCommentsTheUserChose) {
  SetAnnotationTypeAsker({});  // the dialog itself asks
  GameRecord* game = NewGame();
  Add(game, "e4 e5 Nf3");
  SetGameMoveComment(game, MoveAt(game, 2), "player note", 0, false);
  SetGameMoveComment(game, MoveAt(game, 3), "engine note", 1, false);
  GoToPly(game, 1);
  MoveRecord c5;
  ASSERT_TRUE(LegalMoveFromText(c5, "c5", game->board, game->sideToMove));
  ASSERT_TRUE(AddMoveAsVariation(game, &c5));
  GoToPly(game, 0);

  struct Case {
    int set;
    bool player, engine;
  };
  const Case cases[] = {{-1, false, false}, {0, true, false}, {1, false, true}, {2, false, false}};
  for (const Case& c : cases) {
    const std::string name = "c" + std::to_string(c.set + 1) + ".PGN";
    Choose(name, kFileKindPgn);
    {
      AnnotationAnswer answer(ChooseAnnotation(c.set));
      ASSERT_EQ(SaveGameAs(nullptr, game), 1) << c.set;
      EXPECT_TRUE(answer.Seen()) << c.set;
    }
    const std::string saved = ReadFile(Path(name));
    EXPECT_EQ(saved.find("{player note}") != std::string::npos, c.player) << saved;
    EXPECT_EQ(saved.find("{engine note}") != std::string::npos, c.engine) << saved;
    EXPECT_EQ(saved.find('{') != std::string::npos, c.player || c.engine) << saved;
    EXPECT_NE(saved.find("( 1...c5 )"), std::string::npos) << saved;

    {
      AnnotationAnswer answer(ChooseAnnotation(c.set));
      ASSERT_TRUE(CopyPgnToClipboard(nullptr, game)) << c.set;
      EXPECT_TRUE(answer.Seen()) << c.set;
    }
    const std::string copied = QGuiApplication::clipboard()->text().toStdString();
    EXPECT_EQ(copied.find("{player note}") != std::string::npos, c.player) << copied;
    EXPECT_EQ(copied.find("{engine note}") != std::string::npos, c.engine) << copied;
    EXPECT_NE(copied.find("1.e4 e5"), std::string::npos) << copied;
    EXPECT_EQ(copied.find("c5"), std::string::npos) << copied;
  }

  // Cancel saves and copies nothing.
  QGuiApplication::clipboard()->setText("kept");
  Choose("never.PGN", kFileKindPgn);
  {
    AnnotationAnswer answer([](AnnotationTypeDialog& d) { d.CancelButton()->click(); });
    EXPECT_EQ(SaveGameAs(nullptr, game), 0);
    EXPECT_TRUE(answer.Seen());
  }
  EXPECT_FALSE(std::ifstream(Path("never.PGN")).good());
  {
    AnnotationAnswer answer([](AnnotationTypeDialog& d) { d.CancelButton()->click(); });
    EXPECT_FALSE(CopyPgnToClipboard(nullptr, game));
  }
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");
}

TEST_F(GameFileCommandsTest, ExistingFilesAskToAppendOrReplace) {
  GameRecord* game = NewGame();
  Add(game, "d4 d5");
  const std::string pgn = Path("games.PGN");
  Choose("games.PGN", 4);
  ASSERT_EQ(SaveGameAs(nullptr, game), 1);
  EXPECT_TRUE(boxes_.empty());

  struct Case {
    int answer;
    int saved;
    int games;
  };
  const Case cases[] = {{kIdYes, 1, 2}, {kIdYes, 1, 3}, {kIdCancel, 0, 3}, {kIdNo, 1, 1}};
  for (const Case& c : cases) {
    boxes_.clear();
    answers_ = {c.answer};
    Choose("games.PGN", 4);
    EXPECT_EQ(SaveGameAs(nullptr, game), c.saved) << c.answer;
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], "Do you want to append the current game to \"" + pgn +
                             "\"? Pressing \"No\" will overwrite the file.");
    EXPECT_EQ(flags_.back() & kMbButtonSetMask, kMbYesNoCancel);
    EXPECT_EQ(Count(ReadFile(pgn), "[Event "), c.games) << c.answer;
  }

  // A saved game over an existing file: No asks for another name.
  Choose("keep.QVG", 2);
  ASSERT_EQ(SaveGameAs(nullptr, game), 1);
  const std::string before = ReadFile(Path("keep.QVG"));
  Add(game, "c4");
  boxes_.clear();
  dialogs_.clear();
  answers_ = {kIdNo};
  Choose("keep.QVG", 2);
  Choose("other.QVG", 2);
  EXPECT_EQ(SaveGameAs(nullptr, game), 1);
  EXPECT_EQ(dialogs_.size(), 2u);
  EXPECT_EQ(boxes_, std::vector<std::string>{"Replace \"" + Path("keep.QVG") + "\"?"});
  EXPECT_EQ(ReadFile(Path("keep.QVG")), before);
  EXPECT_NE(ReadFile(Path("other.QVG")), before);
  answers_ = {kIdYes};
  Choose("keep.QVG", 2);
  EXPECT_EQ(SaveGameAs(nullptr, game), 1);
  EXPECT_EQ(ReadFile(Path("keep.QVG")), ReadFile(Path("other.QVG")));
}

TEST_F(GameFileCommandsTest, UnsavedMovesAreNotLostWithoutAQuestion) {
  TheRoomCommandServices().saveGameAs = SaveGameAs;  // what File > Save runs
  const auto source = [] {
    return CreateGame(kPlainGame, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1,
                      0);
  };
  const std::string question =
      "The moves of the game Ann vs. Bob are not saved.\nSave the game now?";
  GameRecord* game = NewGame();
  Play(game, "e4 e5");

  // Cancel, or a save that does not keep the moves, keeps the game; so does
  // a close of the program.
  struct Kept {
    int answer;
    std::string file;  // the save dialog's choice; empty: cancelled
    int kind;
  } const kept[] = {{kIdCancel, "", 0}, {kIdYes, "", 0}, {kIdYes, "board.TXT", kFileKindBoardText}};
  for (const Kept& k : kept) {
    boxes_.clear();
    answers_ = {k.answer};
    if (k.answer == kIdYes && k.file.empty()) CancelDialog();
    if (!k.file.empty()) Choose(k.file, k.kind);
    EXPECT_EQ(LoadGameIntoRoom(source()), nullptr) << k.answer << k.file;
    EXPECT_EQ(GameOfRoom(kRoomGame), game);
    EXPECT_EQ(boxes_, std::vector<std::string>{question}) << k.answer << k.file;
  }
  answers_ = {kIdCancel};
  EXPECT_EQ(ConfirmUnsavedGamesBeforeExit(), -1);

  // Yes and a saved game: its moves are on disk, and the load goes on.
  answers_ = {kIdYes};
  Choose("kept.QVG", kFileKindSavedGame);
  ASSERT_NE(LoadGameIntoRoom(source()), nullptr);
  GameRecord* saved = Keep(source());
  ASSERT_EQ(OpenSavedGame(Path("kept.QVG"), saved), 1);
  EXPECT_EQ(MoveCount(saved), 2);

  // A game just loaded has nothing to lose; once moved in, No lets it go.
  boxes_.clear();
  ASSERT_NE(LoadGameIntoRoom(source()), nullptr);
  EXPECT_TRUE(boxes_.empty());
  Play(GameOfRoom(kRoomGame), "d4");
  answers_ = {kIdNo};
  EXPECT_EQ(ConfirmUnsavedGamesBeforeExit(), 1);
  answers_ = {kIdNo};
  ASSERT_NE(LoadGameIntoRoom(source()), nullptr);
  EXPECT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(ConfirmUnsavedGamesBeforeExit(), 0);
  EXPECT_EQ(boxes_.size(), 2u);

  // Where the game closes whatever the answer (another user comes in), the
  // question has no Cancel; Yes saves.
  Play(GameOfRoom(kRoomGame), "e4");
  answers_ = {kIdYes};
  Choose("offered.QVG", kFileKindSavedGame);
  OfferToSaveGame(GameOfRoom(kRoomGame));
  EXPECT_EQ(flags_.back() & kMbButtonSetMask, kMbYesNo);
  EXPECT_FALSE(HasUnsavedMoves(GameOfRoom(kRoomGame)));
  EXPECT_TRUE(std::ifstream(Path("offered.QVG")).good());
  TheRoomCommandServices().saveGameAs = {};
}

TEST_F(GameFileCommandsTest, ProposedNameIsCleaned) {
  GameRecord* game = NewGame();
  SetPlayerName(game, 1, "../../Mallory");
  game->header.SetSiteTag("/tmp/..");
  game->header.SetDateTag("4-5-2021");
  CancelDialog();
  SaveGameAs(nullptr, game);
  ASSERT_EQ(dialogs_.size(), 1u);
  EXPECT_EQ(dialogs_[0].mode, kFileSave);
  EXPECT_EQ(dialogs_[0].name, "-.-Mallory vs Bob , -tmp-.4-5-2021");

  // The online rooms name a tutorial session after White.
  SetCurrentRoomId(kRoomOnline);
  FileCommands().tutorialSession = [] { return true; };
  CancelDialog();
  SaveGameAs(nullptr, game);
  EXPECT_EQ(dialogs_.back().name, "-.-Mallory's tutorial , -tmp-.4-5-2021");
  EXPECT_EQ(dialogs_.back().fileType, kFileKindTutorial);
}

TEST_F(GameFileCommandsTest, PgnTextIsSavedOnlyWhenItReads) {
  // Text that does not read: the reader's error, no dialog, no file.
  const std::string bad = "[White \"A\"]\n[Black \"B\"]\n\n1. e4 e5 2. Qh9 *\n";
  EXPECT_EQ(SavePgnTextAs(nullptr, bad), 0);
  EXPECT_TRUE(dialogs_.empty());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find("Line #:4"), std::string::npos) << boxes_[0];
  EXPECT_EQ(SavePgnTextAs(Path("bad.PGN").c_str(), bad), 0);
  EXPECT_FALSE(std::ifstream(Path("bad.PGN")).good());

  // Good text goes through the alternative save form, without comments.
  boxes_.clear();
  const std::string good =
      "[White \"Kim\"]\n[Black \"Lee\"]\n[Date \"2001.2.3\"]\n\n1. e4 {Wild} e5 *\n";
  Choose("text.PGN");
  EXPECT_EQ(SavePgnTextAs(nullptr, good), 1);
  ASSERT_EQ(dialogs_.size(), 1u);
  EXPECT_EQ(dialogs_[0].mode, kFileSaveAlt);
  EXPECT_EQ(dialogs_[0].name.rfind("Kim vs Lee ", 0), 0u) << dialogs_[0].name;
  const std::string written = ReadFile(Path("text.PGN"));
  EXPECT_NE(written.find("[White \"Kim\"]"), std::string::npos);
  EXPECT_EQ(written.find("Wild"), std::string::npos);
  EXPECT_TRUE(boxes_.empty());

  // An existing file: the append question.
  answers_ = {kIdYes};
  Choose("text.PGN");
  EXPECT_EQ(SavePgnTextAs(nullptr, good), 1);
  EXPECT_EQ(Count(ReadFile(Path("text.PGN")), "[White "), 2);
  CancelDialog();
  EXPECT_EQ(SavePgnTextAs(nullptr, good), 0);
}

}  // namespace
}  // namespace qv::testing
