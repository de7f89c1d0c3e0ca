// The Blunder Alert: the board locked and the opponent's reply held while it
// is open, the three answers, and the explanation's texts reaching it from
// the analysis worker (or the alert saying why none comes).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include <memory>
#include <string>
#include <thread>

#include "../../../game/game_fixture.h"
#include "../../../game/stand_in_mentor.h"
#include "../../../gui/qt_test_app.h"
#include "app/app_state.h"
#include "app/text_table.h"
#include "board/board_view.h"
#include "chess/notation.h"
#include "game/chess_clock.h"
#include "game/engine/engine_answers.h"
#include "game/engine/game_analysis.h"
#include "game/engine/mentor_services.h"
#include "game/engine/mentor_tasks.h"
#include "game/engine_answer.h"
#include "mentor/ui/windows/blunder_alert.h"
#include "mentor/ui/windows/install_mentor_windows.h"
#include "platform/qt/app_event.h"
#include "platform/qt/modality.h"

namespace qv::testing {
namespace {

int BoardHandlerSeen(BoardWindow*, std::uint32_t, std::uintptr_t, std::intptr_t, std::intptr_t) {
  return 2;
}

class BlunderAlertTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    CreateEngineAnswerQueue();
    TheMentorServices() = MentorServices{};
    TheAnalysisServices() = AnalysisServices{};
    InstallMentorWindows();
    view_ = std::make_unique<BoardView>(1, false);
    view_->SetEventHandler(BoardHandlerSeen, 7);
    SetCurrentBoardView(view_.get());
  }
  void TearDown() override {
    if (BlunderAlertDialog* alert = CurrentBlunderAlert()) alert->close();
    Settle();
    for (const OpenGameEntry& entry : OpenGames().entries)
      StopGameEngines(entry.game);
    PollMentorTasks();
    SetCurrentBoardView(nullptr);
    view_.reset();
    DestroyAllGames();
    DestroyEngineAnswerQueue();
    SetEngineAnswerPause(false);
    ResetModalState();
    TheMentorServices() = MentorServices{};
    TheAnalysisServices() = AnalysisServices{};
    GameFixture::TearDown();
    mentor_.reset();
  }

  // The blunder check's part: the reply is held, then the alert opens.
  QPointer<BlunderAlertDialog> Alert(GameRecord* game) {
    SetEngineAnswerPause(true);
    TheMentorServices().showBlunderAlert(game);
    return CurrentBlunderAlert();
  }
  static void Settle() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  bool BoardHandlerRestored() const {
    return view_->EventHandler() == BoardHandlerSeen && view_->EventHandlerData() == 7;
  }
  int BoardTakes(std::uint32_t event) const {
    return view_->EventHandler()(nullptr, event, 0, 0, view_->EventHandlerData());
  }

  std::unique_ptr<BoardView> view_;
  std::unique_ptr<StandInMentor> mentor_;
};

TEST_F(BlunderAlertTest, SwallowsClicksAndHoldsTheReplyUntilIDisagree) {
  GameRecord* game = NewGame();
  Play(game, "e4 e5 Qh5");
  EngineAnswer reply;
  reply.guid = game->guid;
  reply.side = kEngineBlack;
  reply.output.kind = EngineLineKind::kMove;
  ASSERT_TRUE(QueueEngineAnswer(reply));
  int dispatched = 0;
  const auto drain = [&] {
    return DrainEngineAnswers([&](EngineAnswer&) {
      ++dispatched;
      return 0;
    });
  };

  QPointer<BlunderAlertDialog> alert = Alert(game);
  ASSERT_TRUE(alert);
  EXPECT_TRUE(alert->isVisible());
  EXPECT_FALSE(alert->isModal());
  EXPECT_EQ(alert->windowTitle(), "Blunder Alert!");
  const std::string sentence = alert->Text()->toPlainText().toStdString();
  EXPECT_TRUE(sentence == LoadText(1099) || sentence == LoadText(1100) ||
              sentence == LoadText(1101) || sentence == LoadText(1102))
      << sentence;
  EXPECT_TRUE(alert->AlertSwitch()->isChecked());
  EXPECT_EQ(ModalDepth(), 1);

  // The board lets the pointer move and takes nothing else, not even the
  // game's own events.
  const struct {
    std::uint32_t event;
    int taken;
  } events[] = {{kBoardMouseMove, 0},   {kBoardLButtonDown, 1}, {kBoardLButtonUp, 1},
                {kBoardRButtonDown, 1}, {WM_QV_BOARDMOVE, 1},   {WM_QV_GAMECHANGED, 1}};
  for (const auto& e : events)
    EXPECT_EQ(BoardTakes(e.event), e.taken) << e.event;

  EXPECT_FALSE(drain());
  EXPECT_EQ(dispatched, 0);
  alert->DisagreeButton()->click();
  Settle();
  EXPECT_TRUE(alert.isNull());
  EXPECT_EQ(CurrentBlunderAlert(), nullptr);
  EXPECT_TRUE(BoardHandlerRestored());
  EXPECT_EQ(ModalDepth(), 0);
  EXPECT_EQ(CurrentPly(game), 3);  // the move stands
  EXPECT_TRUE(drain());
  EXPECT_EQ(dispatched, 1);
}

TEST_F(BlunderAlertTest, ITakeItBackRestoresTheMoversClock) {
  GameRecord* game = NewGame(kPlainGame, "", {kTimeMovesInMinutes, 300000, 40, 0});
  Play(game, "e4");
  tick_ += 2000;
  Play(game, "e5");
  const std::int32_t before = ClockTimeLeft(*game, 1);
  tick_ += 7000;
  Play(game, "Qh5");
  ASSERT_LT(ClockTimeLeft(*game, 1), before);

  QPointer<BlunderAlertDialog> alert = Alert(game);
  ASSERT_TRUE(alert);
  alert->TakeBackButton()->click();
  Settle();
  EXPECT_TRUE(alert.isNull());
  EXPECT_EQ(CurrentPly(game), 2);
  EXPECT_EQ(game->sideToMove, kWhite);
  EXPECT_EQ(ClockTimeLeft(*game, 1), before);
  // White's clock runs again for the move to be made instead.
  EXPECT_FALSE(IsClockPaused(*game));
  EXPECT_TRUE(BoardHandlerRestored());
  EXPECT_FALSE(EngineAnswersPaused());
  EXPECT_EQ(ModalDepth(), 0);
}

TEST_F(BlunderAlertTest, TheSwitchTurnsTheAlertsOff) {
  mentor_ = std::make_unique<StandInMentor>();  // the settings need a user
  SetBlunderAlertOn(1);
  GameRecord* game = NewGame();
  Play(game, "e4");
  QPointer<BlunderAlertDialog> alert = Alert(game);
  ASSERT_TRUE(alert);
  alert->AlertSwitch()->setChecked(false);
  EXPECT_EQ(BlunderAlertOn(), 0);
  alert->AlertSwitch()->setChecked(true);
  EXPECT_EQ(BlunderAlertOn(), 1);
}

// The analysis hands its texts over from its worker: nothing is shown from
// that thread, all of it on the main thread. The first script stays; plain
// text no longer replaces it.
TEST_F(BlunderAlertTest, TheExplanationComesOverToTheMainThread) {
  GameRecord* game = NewGame();
  Play(game, "e4 e5 Qh5");
  QPointer<BlunderAlertDialog> alert = Alert(game);
  ASSERT_TRUE(alert);
  const QString sentence = alert->Text()->toPlainText();
  void* const window = static_cast<QObject*>(alert.data());
  std::thread worker([&] {
    TheAnalysisServices().explainBlunder(window, "The queen can be chased. ", "{W:q1}{B:h5}");
  });
  worker.join();
  EXPECT_EQ(alert->Text()->toPlainText(), sentence);
  EXPECT_FALSE(alert->HasScript());
  Settle();
  EXPECT_EQ(alert->Text()->toPlainText(), "The queen can be chased. ");
  EXPECT_EQ(alert->Script(), "{W:q1}{B:h5}");
  EXPECT_EQ(alert->WhyButton()->text().toStdString(), LoadText(1011));
  EXPECT_TRUE(alert->WhyButton()->isEnabled());
  EXPECT_TRUE(alert->TakeBackButton()->isEnabled());
  EXPECT_TRUE(alert->DisagreeButton()->isEnabled());

  TheAnalysisServices().explainBlunder(window, "Another text", "{W:other}");
  Settle();
  EXPECT_EQ(alert->Text()->toPlainText(), "The queen can be chased. ");
  EXPECT_EQ(alert->Script(), "{W:q1}{B:h5}");

  // Texts for an alert that has closed meanwhile go nowhere.
  alert->close();
  Settle();
  ASSERT_TRUE(alert.isNull());
  std::thread late([&] { TheAnalysisServices().explainBlunder(window, "late", "{W:late}"); });
  late.join();
  Settle();
}

// The explanation ends with the position in a chess font's codes: the box
// shows it as figurines, never as undecodable bytes.
TEST_F(BlunderAlertTest, TheExplanationsDiagramShowsAsFigurines) {
  GameRecord* game = NewGame();
  Play(game, "e4 e5 Qh5");
  QPointer<BlunderAlertDialog> alert = Alert(game);
  ASSERT_TRUE(alert);
  TheAnalysisServices().explainBlunder(static_cast<QObject*>(alert.data()),
                                       "Black wins a queen.\r\n" + BoardDiagramText(game->board),
                                       "{W:q1}");
  Settle();
  const QString shown = alert->Text()->toPlainText();
  EXPECT_FALSE(shown.contains(QChar::ReplacementCharacter)) << shown.toStdString();
  EXPECT_TRUE(shown.startsWith("Black wins a queen.\n\u265C\u265E\u265D\u265B\u265A"))
      << shown.toStdString();
  EXPECT_TRUE(shown.contains("\u2656\u2658\u2657\u25A1\u2654\u2657\u2658\u2656"))
      << shown.toStdString();
  alert->close();
  Settle();
}

// "Why?" runs the mentor's analysis with every answer disabled. An analysis
// that cannot start, or fails, gives the buttons back and says so; closing
// the alert under a running analysis cancels it and puts the game back.
TEST_F(BlunderAlertTest, AnExplanationThatFailsGivesTheButtonsBack) {
  GameRecord* game = NewGame();
  Play(game, "e4 e5 Qh5");
  {
    // No mentor to be had: the analysis never starts.
    QPointer<BlunderAlertDialog> alert = Alert(game);
    ASSERT_TRUE(alert);
    alert->WhyButton()->click();
    EXPECT_FALSE(alert->Analysing());
    EXPECT_EQ(alert->Text()->toPlainText().toStdString(), kExplanationNotStartedText);
    EXPECT_TRUE(alert->WhyButton()->isEnabled());
    EXPECT_TRUE(alert->TakeBackButton()->isEnabled());
    EXPECT_TRUE(alert->DisagreeButton()->isEnabled());
    EXPECT_TRUE(EngineAnswersPaused());
    EXPECT_EQ(CurrentPly(game), 3);
    alert->close();
    Settle();
  }

  mentor_ = std::make_unique<StandInMentor>();
  mentor_->Answer("sequence");  // never answers
  {
    QPointer<BlunderAlertDialog> alert = Alert(game);
    alert->WhyButton()->click();
    ASSERT_TRUE(alert->Analysing());
    EXPECT_EQ(alert->Text()->toPlainText().toStdString(), LoadText(10146) + "....");
    EXPECT_FALSE(alert->WhyButton()->isEnabled());
    EXPECT_FALSE(alert->TakeBackButton()->isEnabled());
    EXPECT_FALSE(alert->DisagreeButton()->isEnabled());
    // The mentor's answers must flow for the explanation.
    EXPECT_FALSE(EngineAnswersPaused());
    EXPECT_EQ(game->mentorTasks, kTaskBlunderExplanation);

    SendAppMessage(alert.data(), WM_QV_ANALYSISPROGRESS, kAnalysisFailed, 0);
    EXPECT_FALSE(alert->Analysing());
    EXPECT_EQ(alert->Text()->toPlainText().toStdString(), kExplanationFailedText);
    EXPECT_TRUE(alert->WhyButton()->isEnabled());
    EXPECT_TRUE(alert->DisagreeButton()->isEnabled());
    EXPECT_TRUE(EngineAnswersPaused());
    FinishBlunderExplanation(game);
    alert->close();
    Settle();
  }
  {
    QPointer<BlunderAlertDialog> alert = Alert(game);
    alert->WhyButton()->click();
    ASSERT_TRUE(alert->Analysing());
    EXPECT_EQ(CurrentPly(game), 2);  // the position before the move is analysed first
    alert->close();
    Settle();
    EXPECT_EQ(CurrentPly(game), 3);
    EXPECT_FALSE(IsAnalysisRunning(game));
    EXPECT_EQ(game->mentorTasks, 0u);
    EXPECT_TRUE(BoardHandlerRestored());
    EXPECT_FALSE(EngineAnswersPaused());
  }
}

}  // namespace
}  // namespace qv::testing
