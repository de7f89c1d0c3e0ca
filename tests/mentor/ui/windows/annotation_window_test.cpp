#include "mentor/ui/windows/annotation_window.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include "../../../game/game_fixture.h"
#include "../../../gui/qt_test_app.h"
#include "board/panels/panel_hooks.h"

namespace qv {
namespace {

class AnnotationWindowTest : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    GamePanelHooks().slotShown = [](int) { return true; };
    window_ = std::make_unique<AnnotationWindow>();
    // The window follows the game events.
    windowEvents_ = SubscribeToGameEvents([this](GameRecord* game, GameEvent event) {
      if (window_) window_->OnGameEvent(event, game);
    });
    game_ = NewGame();
    Play(game_, "e4 e5 Nf3");
  }
  void TearDown() override {
    windowEvents_.Reset();
    window_.reset();
    GamePanelHooks() = PanelHooks{};
    GameFixture::TearDown();
  }

  void Comment(int ply, int which, const char* text) {
    if (ply == 0)
      game_->header.SetStartComment(which, std::string(text));
    else
      SetGameMoveComment(game_, MoveAt(game_, ply), text, which, false);
  }

  // The player types into the note pane.
  void Type(const std::string& text) {
    window_->PlayerEdit()->setPlainText(QString::fromStdString(text));
  }

  GameRecord* game_ = nullptr;
  std::unique_ptr<AnnotationWindow> window_;
  GameEventSubscription windowEvents_;
};

// Each move shows its own comments by set: the analysis (2) above the
// automatic annotation (1), the player's note (0) below; "Play" only for a
// script (3) with brace commands. The start position shows the game's start
// comments.
TEST_F(AnnotationWindowTest, ShowsTheCommentsOfTheCurrentMoveBySet) {
  Comment(0, 1, "A quiet opening.");
  Comment(1, 0, "my note");
  Comment(1, 1, "Best by test.");
  Comment(1, 2, "e4 e5 Nf3 +0.30");
  Comment(1, 3, "{W:good}Good move.");
  Comment(2, 1, "Symmetric.");
  Comment(2, 3, "no script here");
  struct Case {
    int ply;
    std::string upper, note;
    bool play;
  };
  const Case cases[] = {
      {1, "Analysis:\r\n\r\ne4 e5 Nf3 +0.30\r\n\r\nAuto Annotation:\r\n\r\nBest by test.",
       "my note", true},
      {2, "Auto Annotation:\r\n\r\nSymmetric.", "", false},
      {3, "", "", false},
      {0, "Auto Annotation:\r\n\r\nA quiet opening.", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ply);
    GoToMove(game_, c.ply, true);
    EXPECT_EQ(window_->UpperText(), c.upper);
    EXPECT_EQ(window_->PlayerText(), c.note);
    EXPECT_EQ(window_->PlayButton()->isEnabled(), c.play);
    EXPECT_FALSE(window_->SaveButton()->isEnabled());
  }
}

// The annotator ends some comments with a diagram in a chess font's codes:
// the pane shows it as figurines.
TEST_F(AnnotationWindowTest, ShowsACommentsDiagramAsFigurines) {
  std::string diagram;
  for (int row = 0; row < 8; ++row)
    diagram += "\x8F\x90\x8F\x90\x8F\x90\x8F\x90\r\n";
  diagram.replace(0, 1, "\xB3");  // a black king on a light a8
  Comment(1, 1, ("The end.\r\n" + diagram).c_str());
  GoToMove(game_, 1, true);
  const std::string upper = window_->UpperText();
  EXPECT_EQ(upper.rfind("Auto Annotation:\r\n\r\nThe end.\r\n\u265A\u25A0\u25A1\u25A0", 0), 0u)
      << upper;
  EXPECT_EQ(upper.find("\uFFFD"), std::string::npos) << upper;
}

// The window follows the game: a take-back and a step forward show that
// move; during a jump the panes stay empty until it ends.
TEST_F(AnnotationWindowTest, FollowsTheCurrentMoveAndWaitsOutAJump) {
  Comment(2, 1, "Second.");
  Comment(3, 1, "Third.");
  window_->OnGameEvent(kEventGameReplaced, game_);
  EXPECT_EQ(window_->UpperText(), "Auto Annotation:\r\n\r\nThird.");
  ASSERT_EQ(TakeBackMove(game_), 0);
  EXPECT_EQ(window_->UpperText(), "Auto Annotation:\r\n\r\nSecond.");
  ASSERT_EQ(ForwardMove(game_, 0, false), 0);
  EXPECT_EQ(window_->UpperText(), "Auto Annotation:\r\n\r\nThird.");

  window_->OnGameEvent(kEventJumpBegins, game_);
  EXPECT_EQ(window_->UpperText(), "");
  EXPECT_TRUE(window_->JumpInProgress());
  TakeBackMove(game_);  // the jump's own steps show nothing
  EXPECT_EQ(window_->UpperText(), "");
  window_->OnGameEvent(kEventJumpEnded, game_);
  EXPECT_EQ(window_->UpperText(), "Auto Annotation:\r\n\r\nSecond.");
  // Another game's news is not this window's.
  GameRecord* other =
      CreateGame(kPlainGame, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
  loose_.push_back(other);
  window_->OnGameEvent(kEventGameReplaced, other);
  EXPECT_EQ(window_->UpperText(), "Auto Annotation:\r\n\r\nSecond.");
}

// The player's note: typing enables Save and Undo; Save writes comment 0 of
// the current move (a long note whole), Undo and hiding the window give back
// the last saved text.
TEST_F(AnnotationWindowTest, ThePlayersNoteIsKeptAndSaved) {
  window_->OnGameEvent(kEventGameReplaced, game_);
  Type("Develops.\nAttacks e5.");
  EXPECT_TRUE(window_->SaveButton()->isEnabled());
  EXPECT_TRUE(window_->UndoButton()->isEnabled());
  events_.clear();
  window_->SaveButton()->click();
  EXPECT_STREQ(GameMoveComment(game_, CurrentMove(game_), 0), "Develops.\r\nAttacks e5.");
  EXPECT_EQ(EventCodes(), std::vector<GameEvent>{kEventAnnotationsChanged});
  EXPECT_FALSE(window_->SaveButton()->isEnabled());

  Type("Something else");
  window_->UndoButton()->click();
  EXPECT_EQ(window_->PlayerText(), "Develops.\r\nAttacks e5.");
  EXPECT_FALSE(window_->UndoButton()->isEnabled());

  // Hidden with unsaved edits: the saved note comes back.
  window_->show();
  Type("Unsaved");
  window_->hide();
  EXPECT_EQ(window_->PlayerText(), "Develops.\r\nAttacks e5.");
  EXPECT_STREQ(GameMoveComment(game_, CurrentMove(game_), 0), "Develops.\r\nAttacks e5.");

  // A note far longer than any fixed buffer is saved whole, also at the start.
  const std::string longNote(30000, 'x');
  GoToMove(game_, 0, true);
  Type(longNote);
  window_->Save();
  ASSERT_TRUE(game_->header.StartComment(0).has_value());
  EXPECT_EQ(*game_->header.StartComment(0), longNote);
  EXPECT_EQ(window_->SavedText(), longNote);

  // A read-only pane takes no note.
  window_->SetReadOnly(true);
  Type("no");
  EXPECT_FALSE(window_->SaveButton()->isEnabled());
}

// Annotations added by other code (chat lines, the comment carried back over
// the first move) never carry script braces and are appended after CR LF.
TEST_F(AnnotationWindowTest, AddedAnnotationsAreAppendedWithoutBraces) {
  SetMoveAnnotation("Nice {W:clip} move", 0, 0);
  EXPECT_STREQ(GameMoveComment(game_, CurrentMove(game_), 0), "Nice (W:clip) move");
  SetMoveAnnotation("second line", 0, 0);
  EXPECT_STREQ(GameMoveComment(game_, CurrentMove(game_), 0), "Nice (W:clip) move\r\nsecond line");
  EXPECT_EQ(window_->PlayerText(), "Nice (W:clip) move\r\nsecond line");

  SetMoveAnnotation("to the start", 2, 1);
  SetMoveAnnotation("and more", 2, 1);
  ASSERT_TRUE(game_->header.StartComment(2).has_value());
  EXPECT_EQ(*game_->header.StartComment(2), "to the start\r\nand more");

  // Stepping back over the first move with its note carries the note to the
  // start through the annotation handler.
  InstallAnnotationWindow();
  GoToMove(game_, 1, false);
  SetGameMoveComment(game_, CurrentMove(game_), "first note", 0, false);
  TreeGoBack(game_->tree, true);
  ASSERT_TRUE(game_->header.StartComment(0).has_value());
  EXPECT_EQ(*game_->header.StartComment(0), "first note");
  SetMoveAnnotationHandler(nullptr);
}

TEST_F(AnnotationWindowTest, TheIvaPaneEditsTheScript) {
  Comment(3, 3, "{W:one}One.");
  window_->OnGameEvent(kEventGameReplaced, game_);
  window_->OpenIvaPane();
  IvaPane* pane = window_->Iva();
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(pane->Script(), "{W:one}One.");
  EXPECT_TRUE(pane->PlayButton()->isEnabled());
  EXPECT_TRUE(pane->Editor()->isReadOnly());
  pane->Edit();
  pane->Editor()->setPlainText("changed");
  pane->Cancel();
  EXPECT_EQ(pane->Script(), "{W:one}One.");
  pane->Edit();
  pane->Editor()->setPlainText("{W:two}Two.");
  pane->Ok();
  EXPECT_STREQ(GameMoveComment(game_, CurrentMove(game_), 3), "{W:two}Two.");
  EXPECT_TRUE(pane->Editor()->isReadOnly());
  EXPECT_FALSE(pane->OkButton()->isEnabled());
}

}  // namespace
}  // namespace qv
