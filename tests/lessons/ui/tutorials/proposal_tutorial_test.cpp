// The tutorial player on the recommender's proposal, offscreen: reached from
// the play room it offers Back to Game (also its close box) and goes back to
// the game at the end of the proposal's part; started by the academy's guided
// tutorials it hands over to the next proposal. Either way it stays within
// the proposal's pages and marks the part done.
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../../../app/app_fixture.h"
#include "../../../gui/qt_test_app.h"
#include "app/frame_tasks.h"
#include "board/board_view.h"
#include "gui/dialogs/message_box.h"
#include "lessons/curriculum/casual_game_manager.h"
#include "lessons/ui/install_lessons.h"
#include "lessons/ui/tutorials/install_tutorials.h"
#include "lessons/ui/tutorials/tutorial_player.h"
#include "shell/main_frame.h"
#include "shell/room_commands.h"
#include "shell/room_system.h"

namespace qv {
namespace {

// A tutorial of so many narration-only pages.
std::string Pages(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i)
    text += std::to_string(i) + ".\r\n[Page " + std::to_string(i) + ".\r\n]\r\n";
  return text;
}

class ProposalTutorialTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    ResetFrameTasks();
    InstallLessons();
    InstallTutorials();
    ::mkdir(Path("Data/Users/Lea").c_str(), 0755);
    UserRecord user;
    SetFixedText(user.name, "Lea");
    ASSERT_EQ(SetUserRecord(&user), 1);
    SetCurrentBoardView(&view_);
    SetCurrentRoomId(kRoomAcademy);
    std::ofstream(Path("The Rook.TUT"), std::ios::binary) << Pages(40);
    std::ofstream(Path("The Board.TUT"), std::ios::binary) << Pages(16);

    savedPlayer_ = TheTutorialPlayerHooks();
    TutorialPlayerHooks& player = TheTutorialPlayerHooks();
    player = {};
    player.listFolder = [this](int, int) { return root_; };
    player.backToGame = [this] {
      ++backToGame_;
      CasualGameManager().SetJumpedFromPlayRoom(false);
    };
    player.proposalFinished = [this] { ++proposalsFinished_; };
    savedCommands_ = TheRoomCommandServices();
    TheRoomCommandServices().showNavigationBar = [this](bool show) { navigationBar_ = show; };

    CasualGameHooks hooks;
    hooks.random = [](int) { return 0; };
    hooks.enterAcademyForTutorial = [this] { ++academyEntries_; };
    hooks.startTutorial = [](const std::string& title, int first, int lesson, int tutorial) {
      StartTutorial(title, first, nullptr, false, false, lesson, tutorial, 0, 0);
    };
    hooks.message = [this](const std::string& text) { messages_.push_back(text); };
    Manager().SetHooks(hooks);
  }
  void TearDown() override {
    if (TutorialState* state = TutorialStateOfRoom(0)) CloseTutorial(0, state);
    Pump();
    Manager().SetTutorialPanel(kRoomGame, false);
    Manager().SetTutorialPanel(kRoomAcademy, false);
    Manager().SetJumpedFromPlayRoom(false);
    Manager().SetHooks({});
    TheTutorialPlayerHooks() = savedPlayer_;
    TheRoomCommandServices() = savedCommands_;
    ClearMessageBoxAnswers();
    SetCurrentRoomId(kNoRoomYet);
    SetCurrentBoardView(nullptr);
    AppFixture::TearDown();
  }

  static CCasualGameManager& Manager() { return CasualGameManager(); }
  static void Pump() {
    for (int i = 0; i < 20; ++i)
      QApplication::processEvents();
  }
  // A rook picked up in the play room's Assisted Mode, then the jump.
  void JumpToTheRook() {
    Manager().SetTutorialPanel(kRoomGame, true);
    Manager().ProposeForSituation(kTopicPieces, 6);
    ASSERT_EQ(Manager().ProposalTitle(), "The Rook");
    Manager().JumpToTutorial();
    Pump();
    ASSERT_NE(Window(), nullptr);
  }
  QWidget* Window() { return CurrentTutorialWindow(); }
  TutorialState* State() { return TutorialStateOfRoom(0); }
  QPushButton* Button(const char* name) { return Window()->findChild<QPushButton*>(name); }
  std::string NextText() { return Button("next")->text().toStdString(); }
  void Click(const char* name) {
    QPushButton* button = Button(name);
    ASSERT_NE(button, nullptr) << name;
    ASSERT_TRUE(button->isEnabled()) << name;
    button->click();
    Pump();
  }
  void Go(int page) {
    Window()->findChild<QLineEdit*>("goPage")->setText(QString::number(page));
    Click("go");
  }
  bool RookPartDone() {
    const UserRecord* user = CurrentUserRecord();
    return user != nullptr && user->tutorialPartsDone[6 * 10] != 0;  // topic 0, rook, part 0
  }

  BoardView view_{4, false};
  TutorialPlayerHooks savedPlayer_;
  RoomCommandServices savedCommands_;
  int backToGame_ = 0;
  int proposalsFinished_ = 0;
  int academyEntries_ = 0;
  bool navigationBar_ = true;
  std::vector<std::string> messages_;
};

TEST_F(ProposalTutorialTest, BackToGameAndTheCloseBoxReturnToThePlayRoom) {
  for (const char* way : {"button", "close box"}) {
    SCOPED_TRACE(way);
    backToGame_ = 0;
    JumpToTheRook();
    EXPECT_EQ(academyEntries_ > 0, true);
    EXPECT_TRUE(Button("backToGame")->isVisible());
    EXPECT_FALSE(navigationBar_);  // the way out is Back to Game
    EXPECT_EQ(State()->currentPage, 0);
    Click("next");
    if (std::string(way) == "button")
      Click("backToGame");
    else
      Window()->close();
    Pump();
    EXPECT_EQ(Window(), nullptr);
    EXPECT_EQ(backToGame_, 1);
    EXPECT_FALSE(Manager().JumpedFromPlayRoom());
    EXPECT_FALSE(RookPartDone());  // left early: still to do
  }
}

// The main menus stay at hand: Alt and a menu's letter opens it from the
// tutorial window.
TEST_F(ProposalTutorialTest, TheMainMenusStayUsableBesideAJumpedTutorial) {
  std::unique_ptr<MainFrame> frame(CreateMainWindow());
  QMenu file("&File");
  file.addAction("Lo&bby");
  frame->menuBar()->addMenu(&file);
  frame->show();
  JumpToTheRook();
  EXPECT_TRUE(frame->menuBar()->isEnabled());
  QKeyEvent altF(QEvent::KeyPress, Qt::Key_F, Qt::AltModifier, "f");
  QApplication::sendEvent(Window(), &altF);
  EXPECT_EQ(frame->menuBar()->activeAction(), file.menuAction());
  // From the page box too, which would otherwise type the letter.
  frame->menuBar()->setActiveAction(nullptr);
  auto* pageBox = Window()->findChild<QLineEdit*>("goPage");
  ASSERT_NE(pageBox, nullptr);
  QKeyEvent altFInBox(QEvent::KeyPress, Qt::Key_F, Qt::AltModifier, "f");
  QApplication::sendEvent(pageBox, &altFInBox);
  EXPECT_EQ(frame->menuBar()->activeAction(), file.menuAction());
  EXPECT_TRUE(pageBox->text().isEmpty());
  file.hide();
  frame->menuBar()->clear();
}

TEST_F(ProposalTutorialTest, TheProposalsLastPageFinishesThePartAndGoesBackToTheGame) {
  JumpToTheRook();
  // The proposal is pages 1 to 8 of the forty: Go stays within them.
  Go(5);
  EXPECT_EQ(State()->currentPage, 4);
  EXPECT_EQ(NextText(), "Next >");
  Go(8);
  EXPECT_EQ(State()->currentPage, 7);
  EXPECT_EQ(NextText(), "Finish");
  EXPECT_EQ(backToGame_, 0);
  Click("next");
  EXPECT_EQ(Window(), nullptr);
  EXPECT_EQ(backToGame_, 1);
  EXPECT_TRUE(RookPartDone());
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], "Congratulations, you have completed the tutorial about The Rook!");

  // Done once, the next rook proposal is the second part, and a Go past the
  // proposal's pages ends it too.
  Manager().ProposeForSituation(kTopicPieces, 6);
  EXPECT_EQ(Manager().ProposalFirstPage(), 9);
  Manager().JumpToTutorial();
  Pump();
  ASSERT_NE(Window(), nullptr);
  EXPECT_EQ(State()->currentPage, 9);
  Go(1);
  EXPECT_EQ(State()->currentPage, 9);
  Go(40);
  EXPECT_EQ(Window(), nullptr);
  EXPECT_EQ(backToGame_, 2);
}

TEST_F(ProposalTutorialTest, TheGuidedTutorialsHandOverToTheNextProposal) {
  Manager().SetTutorialPanel(kRoomAcademy, true);  // proposes "The Board" and starts it
  Pump();
  ASSERT_NE(Window(), nullptr);
  EXPECT_FALSE(Button("backToGame")->isVisible());
  Go(14);
  EXPECT_EQ(NextText(), "Finish");
  Click("next");
  EXPECT_EQ(Window(), nullptr);
  EXPECT_EQ(proposalsFinished_, 1);
  EXPECT_EQ(backToGame_, 0);
}

TEST_F(ProposalTutorialTest, ACurriculumTutorialIsNoProposal) {
  Manager().ProposeForSituation(kTopicPieces, 6);  // a proposal stands, but nobody jumped
  ASSERT_NE(StartTutorial("The Rook", 0, nullptr, false, false, 3, 3, 0, 0), nullptr);
  Pump();
  EXPECT_FALSE(Button("backToGame")->isVisible());
  Go(9);
  EXPECT_EQ(State()->currentPage, 8);
  EXPECT_EQ(NextText(), "Next >");
  Window()->close();
  Pump();
  EXPECT_EQ(Window(), nullptr);
  EXPECT_EQ(backToGame_, 0);
  EXPECT_FALSE(RookPartDone());
}

// Past the last page the curriculum moves on to its next item, with nothing
// brought back in between; at its last item the curriculum comes back.
TEST_F(ProposalTutorialTest, AFinishedCurriculumTutorialMovesOnOrBringsTheCurriculumBack) {
  for (const bool more : {true, false}) {
    SCOPED_TRACE(more);
    std::vector<std::string> events;
    TutorialPlayerHooks& hooks = TheTutorialPlayerHooks();
    hooks.nextCurriculumItem = [more](int, bool& sameParent) {
      sameParent = false;
      return more;
    };
    hooks.startNextCurriculumItem = [&](int) { events.push_back("next item"); };
    hooks.tutorialClosed = [&](int) { events.push_back("curriculum back"); };
    ASSERT_NE(StartTutorial("The Rook", 0, nullptr, false, false, 3, 3, 0, 0), nullptr);
    Pump();
    Go(40);
    EXPECT_EQ(NextText(), more ? "Next Topic" : "End");
    Click("next");
    EXPECT_EQ(Window(), nullptr);
    EXPECT_EQ(events, std::vector<std::string>{more ? "next item" : "curriculum back"});
    hooks.tutorialClosed = nullptr;
  }
}

}  // namespace
}  // namespace qv
