// The position memory and follow-the-game drills on an offscreen board: the
// study step with the side to move over the board, the recreation scored from
// an answer put into the set-up dialog, the moves read out one by one, Cancel,
// and the fall-back to a random position when the collection has nothing that
// fits.
#include "drills/ui/drills/memory_drill.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../../../board/board_fixture.h"
#include "app/app_state.h"
#include "app/text_table.h"
#include "board/board_view.h"
#include "board/board_window.h"
#include "board/set_up_position.h"
#include "drills/memory_drill_positions.h"
#include "drills/ui/drills/drill_starts.h"
#include "drills/ui/drills/endgame_drill.h"
#include "drills/ui/drills/follow_drill.h"
#include "game/game_cursor.h"
#include "game/game_record.h"
#include "game/pgn_reader.h"
#include "game/ui/game_file_commands.h"
#include "gui/dialogs/message_box.h"
#include "lessons/room_games.h"
#include "shell/main_frame.h"
#include "shell/room_system.h"
#include "shown_text.h"

namespace qv {
namespace {

using testing::Shown;

// The opening of a game long enough for every level of the follow drill.
constexpr const char* kLongGame =
    "[Event \"Test\"]\n[White \"A\"]\n[Black \"B\"]\n[Result \"1-0\"]\n\n"
    "1. e4 e5 2. f4 exf4 3. Bc4 Qh4+ 4. Kf1 b5 5. Bxb5 Nf6 6. Nf3 Qh6 7. d3 Nh5 "
    "8. Nh4 Qg5 9. Nf5 c6 10. g4 Nf6 11. Rg1 cxb5 12. h4 Qg6 13. h5 Qg5 14. Qf3 Ng8 "
    "15. Bxf4 Qf6 16. Nc3 Bc5 17. Nd5 Qxb2 18. Bd6 Bxg1 19. e5 Qxa1+ 20. Ke2 Na6 "
    "21. Nxg7+ Kd8 22. Qf6+ Nxf6 23. Be7# 1-0\n";
// The texts of its first moves as the drill reads them out.
const char* const kFirstMoves[] = {"e4", "e5", "f4", "exf4", "Bc4"};

class MemoryDrillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_.setStatusEdges(StatusBarEdges(1, 1000));
    view_ = std::make_unique<BoardView>(kRoomAcademy);
    SetCurrentBoardView(view_.get());
    view_->SelectBoardSet("Tiny");
    view_->Window()->resize(400, 400);
    SetCurrentRoomId(kRoomAcademy);
    SetMessageBoxObserver([this](MessageBoxDialog& box) {
      messages_.push_back(box.Text().toStdString());
      if (onBox_) onBox_();
      box.End(kIdOk);
    });
    InstallExerciseDrills();
  }
  void TearDown() override {
    CloseClassicDrillWindow();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetMessageBoxObserver({});
    while (GameRecord* game = GameOfRoom(kRoomAcademy)) {
      UnregisterGame(game);
      DestroyGame(game);
    }
    FileCommands() = FileCommandHooks{};
    SetCurrentRoomId(kNoRoomYet);
    SetCurrentBoardView(nullptr);
    view_.reset();
    std::error_code error;
    if (!collection_.empty()) std::filesystem::remove(collection_, error);
  }
  // The classic games collection of the program folder.
  void WriteCollection(const std::string& text) {
    const std::filesystem::path folder = std::filesystem::path(ProgramFolder()) / "Data" / "tdata";
    std::filesystem::create_directories(folder);
    collection_ = folder / "ClassicGames.PGN";
    std::ofstream(collection_) << text;
  }
  SetUpBoardDialog* SetUpDialog() const {
    return qobject_cast<SetUpBoardDialog*>(ClassicDrillWindow());
  }
  // Puts the answer into the set-up dialog's board and presses OK.
  void Answer(const Board88& board, int side) {
    SetUpBoardDialog* dialog = SetUpDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->Position(), nullptr);
    *dialog->Position() = board;
    auto* sideButton = qobject_cast<QAbstractButton*>(
        dialog->Control(side == kWhite ? kSetUpWhiteToMove : kSetUpBlackToMove));
    ASSERT_NE(sideButton, nullptr);
    sideButton->setEnabled(true);
    sideButton->click();
    dialog->Command(kSetUpOk);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  MainFrame frame_;
  BoardFolder folder_;
  std::unique_ptr<BoardView> view_;
  std::vector<std::string> messages_;
  std::function<void()> onBox_;
  std::filesystem::path collection_;
};

TEST_F(MemoryDrillTest, APositionIsStudiedThenRecreatedAndScored) {
  std::string overlay;
  onBox_ = [&] {
    // The side to move stands over the board while the user studies.
    auto* label = view_->Window()->findChild<QLabel*>("menuOverlayText");
    if (label != nullptr && label->isVisibleTo(view_->Window()))
      overlay = label->text().toStdString();
  };
  StartPositionMemoryDrill(&frame_, 1);
  ASSERT_EQ(messages_.size(), 2u);
  EXPECT_EQ(messages_[0], LoadText(428));
  EXPECT_EQ(messages_[1], LoadText(429));
  GameRecord* game = GameOfRoom(kRoomAcademy);
  ASSERT_NE(game, nullptr);
  const Board88 target = game->board;
  const int side = game->sideToMove;
  EXPECT_GE(CountMen(target), 4);
  EXPECT_LE(CountMen(target), 6);
  EXPECT_EQ(overlay, LoadText(side == kWhite ? 60031 : 60032));
  auto* label = view_->Window()->findChild<QLabel*>("menuOverlayText");
  ASSERT_NE(label, nullptr);
  EXPECT_FALSE(label->isVisibleTo(view_->Window())) << "gone once the study ends";

  ASSERT_NE(SetUpDialog(), nullptr);
  EXPECT_TRUE(FileCommands().classicDrillOpen());
  EXPECT_EQ(CountMen(*SetUpDialog()->Position()), 2) << "the answer starts from the two Kings";
  messages_.clear();
  Answer(target, side);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], LoadText(430));
  EXPECT_EQ(ClassicDrillWindow(), nullptr);
  EXPECT_FALSE(FileCommands().classicDrillOpen());
}

TEST_F(MemoryDrillTest, AWrongRecreationListsItsErrors) {
  StartPositionMemoryDrill(&frame_, 1);
  GameRecord* game = GameOfRoom(kRoomAcademy);
  ASSERT_NE(game, nullptr);
  const Board88 target = game->board;
  const int side = game->sideToMove;
  messages_.clear();
  Answer(target, OtherSide(side));
  ASSERT_EQ(messages_.size(), 1u);
  const std::string colour = LoadText(side == kWhite ? 10105 : 10106);
  EXPECT_EQ(messages_[0], Shown(LoadText(438) + "It should be " + colour + " to move"));
}

TEST_F(MemoryDrillTest, CancellingTheSetUpEndsTheDrillQuietly) {
  StartPositionMemoryDrill(&frame_, 2);
  ASSERT_NE(SetUpDialog(), nullptr);
  messages_.clear();
  CloseClassicDrillWindow();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(ClassicDrillWindow(), nullptr);
}

// Level 3 takes its position from the collection; with none there the drill
// says so and gives a random position of the size it drew.
TEST_F(MemoryDrillTest, WithoutTheCollectionARandomPositionStandsIn) {
  ClosePgnIndex();
  StartPositionMemoryDrill(&frame_, 3);
  ASSERT_EQ(messages_.size(), 3u);
  EXPECT_EQ(messages_[1], kNoFittingClassicGameText);
  GameRecord* game = GameOfRoom(kRoomAcademy);
  ASSERT_NE(game, nullptr);
  EXPECT_GE(CountMen(game->board), 13);
  EXPECT_LE(CountMen(game->board), 24);
  EXPECT_NE(SetUpDialog(), nullptr);
}

TEST_F(MemoryDrillTest, TheFollowDrillReadsOutTheMovesOverTheStartingPosition) {
  WriteCollection(kLongGame);
  StartFollowGameDrill(&frame_, 1);
  ASSERT_FALSE(messages_.empty());
  EXPECT_EQ(messages_[0], LoadText(432));
  auto* dialog = qobject_cast<FollowGameDialog*>(ClassicDrillWindow());
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(FileCommands().classicDrillOpen());
  GameRecord* live = GameOfRoom(kRoomAcademy);
  ASSERT_NE(live, nullptr);
  Board88 initial;
  SetInitialPosition(initial);

  // Read out one at a time, White's and Black's in turn, while the board
  // keeps the starting position.
  auto* text = qobject_cast<QLabel*>(dialog->Control(kFollowDrillMoveText));
  ASSERT_NE(text, nullptr);
  int read = 0;
  while (qobject_cast<FollowGameDialog*>(ClassicDrillWindow()) == dialog) {
    ASSERT_LT(read, 5);
    EXPECT_EQ(dialog->Announced(), read + 1);
    const std::string heading = LoadText(read % 2 == 0 ? 600 : 601);
    EXPECT_EQ(text->text().toStdString(), heading + kFirstMoves[read]);
    EXPECT_EQ(PositionsEqual(GameOfRoom(kRoomAcademy)->board, initial, kWhite), true);
    ++read;
    dialog->Command(1);
  }
  EXPECT_GE(read, 3);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_NE(SetUpDialog(), nullptr);
  EXPECT_TRUE(PositionsEqual(*SetUpDialog()->Position(), initial, kWhite))
      << "the answer starts from the initial position";

  // The position after those moves, recreated right.
  GameRecord* replay = NewExerciseGame();
  ASSERT_EQ(ReadPgnText(kLongGame, replay), kPgnReadOk);
  for (int i = 0; i < read; ++i)
    StepForward(replay);
  messages_.clear();
  Answer(replay->board, replay->sideToMove);
  DestroyGame(replay);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], LoadText(430));
}

TEST_F(MemoryDrillTest, TheFollowDrillCancelsAndFallsBackWithoutAFittingGame) {
  WriteCollection("[Event \"Short\"]\n[Result \"*\"]\n\n1. e4 e5 *\n");
  StartFollowGameDrill(&frame_, 1);
  ASSERT_GE(messages_.size(), 2u);
  EXPECT_EQ(messages_[1], kNoFittingClassicGameText);
  auto* dialog = qobject_cast<FollowGameDialog*>(ClassicDrillWindow());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->Announced(), 1) << "a random line is read out instead";
  CloseClassicDrillWindow();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(ClassicDrillWindow(), nullptr);
  EXPECT_FALSE(FileCommands().classicDrillOpen());
}

}  // namespace
}  // namespace qv
