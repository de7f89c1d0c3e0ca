// The tutorial proposal panel offscreen: it follows the play room's game and
// the pieces picked up, blinks once for each new sentence, and its close box
// ends Assisted Mode only when the player says so.
#include "lessons/ui/curriculum/tutorial_panel.h"

#include <QPushButton>

#include "../../../game/game_fixture.h"
#include "../../../gui/qt_test_app.h"
#include "gui/dialogs/message_box.h"
#include "lessons/curriculum/casual_game_manager.h"
#include "shell/room_system.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

class TutorialPanelTest : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    game_ = NewGame();
    // The play room is current: the panel asks the room window.
    CreateRoomWindow(&frame_);
    SetCurrentRoomId(kRoomGame);
    CasualGameHooks hooks;
    hooks.playRoomGame = [this] { return game_; };
    hooks.random = [](int) { return 0; };
    hooks.applyPanelMode = [this](int room, bool on) { modes_.push_back({room, on}); };
    Manager().SetHooks(hooks);
  }
  void TearDown() override {
    Manager().SetTutorialPanel(kRoomGame, false);
    Manager().SetTutorialPanel(kRoomAcademy, false);
    Manager().SetHooks({});
    ClearMessageBoxAnswers();
    SetCurrentRoomId(kNoRoomYet);
    GameFixture::TearDown();
  }
  static CCasualGameManager& Manager() { return CasualGameManager(); }
  void Ticks(int n) {
    for (int i = 0; i < n; ++i)
      panel_.BlinkTick();
  }

  QWidget frame_;
  TutorialPanel panel_{nullptr};
  GameRecord* game_ = nullptr;
  std::vector<std::pair<int, bool>> modes_;
};

TEST_F(TutorialPanelTest, APiecePickedUpProposesItsTutorialAndANewSentenceBlinksOnce) {
  // Without Assisted Mode the panel takes no notice.
  panel_.OnPieceLifted(game_, kWhite | kRook);
  EXPECT_TRUE(panel_.Sentence().isEmpty());

  Manager().SetTutorialPanel(kRoomGame, true);
  panel_.OnPieceLifted(game_, kWhite | kRook);
  EXPECT_EQ(panel_.Sentence().toStdString(), "Would you like to review a tutorial about The Rook?");
  EXPECT_TRUE(panel_.Blinking());
  EXPECT_EQ(panel_.ImageIndex(), 1);
  Ticks(7);
  EXPECT_TRUE(panel_.Blinking());
  Ticks(1);
  EXPECT_FALSE(panel_.Blinking());
  EXPECT_EQ(panel_.ImageIndex(), 0);

  // The same sentence again neither blinks nor changes the text.
  panel_.OnPieceLifted(game_, kWhite | kRook);
  EXPECT_FALSE(panel_.Blinking());
  EXPECT_EQ(panel_.ShownText(), "Would you like to review a tutorial about The Rook?");

  // Another room's board is not the play room's.
  SetCurrentRoomId(kRoomAcademy);
  panel_.OnPieceLifted(game_, kWhite | kKnight);
  EXPECT_EQ(panel_.ShownText(), "Would you like to review a tutorial about The Rook?");
  SetCurrentRoomId(kRoomGame);
  panel_.OnPieceLifted(game_, kWhite | kKnight);
  EXPECT_EQ(panel_.ShownText(), "Would you like to review a tutorial about The Knight?");
}

TEST_F(TutorialPanelTest, ANewGameProposesTheBoardAgain) {
  Manager().SetTutorialPanel(kRoomGame, true);
  panel_.OnPieceLifted(game_, kWhite | kQueen);
  ASSERT_EQ(panel_.ShownText(), "Would you like to review a tutorial about The Queen?");
  panel_.OnGameEvent(kEventGameReplaced, game_);
  EXPECT_EQ(panel_.ShownText(), "Would you like to review a tutorial about The Board?");
  EXPECT_EQ(panel_.windowTitle().toStdString(), "Available Tutorial");
}

TEST_F(TutorialPanelTest, TheCloseBoxEndsAssistedModeOnlyOnYes) {
  Manager().SetTutorialPanel(kRoomGame, true);
  modes_.clear();
  AnswerNextMessageBox(kIdNo);
  panel_.AskToClose();
  EXPECT_TRUE(Manager().TutorialPanelShown(kRoomGame));
  EXPECT_TRUE(modes_.empty());
  AnswerNextMessageBox(kIdYes);
  panel_.AskToClose();
  EXPECT_FALSE(Manager().TutorialPanelShown(kRoomGame));
  EXPECT_EQ(modes_, (std::vector<std::pair<int, bool>>{{kRoomGame, false}}));
}

TEST_F(TutorialPanelTest, TheButtonStartsTheProposedTutorial) {
  std::vector<std::string> started;
  Manager().Hooks().startTutorial = [&](const std::string& title, int first, int, int) {
    started.push_back(title + " " + std::to_string(first));
  };
  int entries = 0;
  Manager().Hooks().enterAcademyForTutorial = [&] { ++entries; };
  Manager().SetTutorialPanel(kRoomGame, true);
  panel_.OnPieceLifted(game_, kWhite | kBishop);
  panel_.Button()->click();
  EXPECT_EQ(started, (std::vector<std::string>{"The Bishop 0"}));
  EXPECT_EQ(entries, 1);
  EXPECT_TRUE(Manager().JumpedFromPlayRoom());
  Manager().SetJumpedFromPlayRoom(false);
}

TEST_F(TutorialPanelTest, ThePanelStaysInsideTheMainWindow) {
  RegisterWindow(kMainFrameSlot, &frame_);
  frame_.setGeometry(100, 100, 800, 600);
  frame_.show();
  TutorialPanel panel(&frame_);
  // Partly beyond the right and bottom edges, or above the top (caption cut).
  for (const QPoint& at : {QPoint(820, 650), QPoint(300, 60), QPoint(40, 300)}) {
    panel.move(at);
    panel.show();
    panel.KeepInsideMainWindow();
    const QRect inside = frame_.frameGeometry();
    EXPECT_TRUE(inside.contains(panel.frameGeometry()))
        << at.x() << "," << at.y() << " -> " << panel.frameGeometry().x() << ","
        << panel.frameGeometry().y();
  }
  // Already inside: it stays where it is.
  panel.move(300, 300);
  panel.KeepInsideMainWindow();
  EXPECT_EQ(panel.pos(), QPoint(300, 300));
  panel.hide();
  RegisterWindow(kMainFrameSlot, nullptr);
}

}  // namespace
}  // namespace qv
