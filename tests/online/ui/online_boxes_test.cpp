#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "../../gui/qt_test_app.h"
#include "gui/dialogs/message_box.h"
#include "online/front/network_interface.h"
#include "online/net_menu_interface.h"
#include "online/ui/online_boxes.h"
#include "platform/qt/modality.h"

namespace qv {
namespace {

QPushButton* ButtonNamed(QWidget* box, const QString& text) {
  for (QPushButton* button : box->findChildren<QPushButton*>())
    if (button->isVisible() && button->text().remove('&') == text) return button;
  return nullptr;
}

// The prompt's box never blocks: it is open while the caller goes on, and
// its answer comes back through the callback. A box the program closes
// gives none.
TEST(StatusBox, AnswersComeBackAndABoxClosedByTheProgramGivesNone) {
  std::vector<int> answers;
  OpenStatusBox("Waiting for your opponent.", 4, [&](int answer) { answers.push_back(answer); });
  MessageBoxDialog* box = TheStatusBox();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isVisible());
  EXPECT_TRUE(answers.empty());
  QPushButton* yes = ButtonNamed(box, "Yes");
  ASSERT_NE(yes, nullptr);
  ASSERT_NE(ButtonNamed(box, "No"), nullptr);
  yes->click();
  EXPECT_EQ(answers, std::vector<int>{6});

  // The text and buttons change in place.
  OpenStatusBox("Connecting, please wait...", 14, [&](int answer) { answers.push_back(answer); });
  QPointer<MessageBoxDialog> connecting = TheStatusBox();
  UpdateStatusBox("No game matched your query", 0);
  EXPECT_EQ(connecting->Text(), "No game matched your query");
  EXPECT_NE(ButtonNamed(connecting, "OK"), nullptr);

  CloseStatusBox();
  EXPECT_EQ(TheStatusBox(), nullptr);
  EXPECT_FALSE(connecting->isVisible());
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(connecting.isNull());
  EXPECT_EQ(answers, std::vector<int>{6});
}

TEST(StatusBox, ANewPromptReplacesTheOldBoxWithoutItsAnswer) {
  std::vector<int> answers;
  OpenStatusBox("first", 0, [&](int answer) { answers.push_back(answer); });
  OpenStatusBox("second", 13, [&](int answer) { answers.push_back(10 + answer); });
  QCoreApplication::processEvents();
  MessageBoxDialog* box = TheStatusBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->Text(), "second");
  QPushButton* challenge = ButtonNamed(box, "Send Challenge");
  ASSERT_NE(challenge, nullptr);
  challenge->click();
  EXPECT_EQ(answers, std::vector<int>{12});
}

// The session controller's prompt in the program's box, over a front with
// no connection and a clock of the test's.
class PromptBox : public testing::Test {
 protected:
  PromptBox()
      : front_([](int) -> std::unique_ptr<CNetworkConnection> { return nullptr; },
               {[]() -> IGameClient* { return nullptr; }, [](IGameClient*) {}}),
        controller_(front_) {
    NetMenuServices& s = controller_.Hooks();
    s.openStatusBox = [this](const std::string& text, int buttons) {
      OpenStatusBox(text, buttons, [this](int answer) { controller_.OnStatusBoxResult(answer); });
    };
    s.updateStatusBox = UpdateStatusBox;
    s.closeStatusBox = CloseStatusBox;
    s.tickCount = [this] { return now_; };
  }
  ~PromptBox() override { CloseStatusBox(); }

  // One step of the room's timer, then the event loop's pass.
  void Tick() {
    now_ += 1001;
    controller_.OnlineTick();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  static bool Showing(const QPointer<MessageBoxDialog>& box) {
    return !box.isNull() && box->isVisible();
  }

  std::uint32_t now_ = 1000;
  CNetworkInterface front_;
  CNetMenuInterface controller_;
};

// The opponent came back while this side waited for it: in one pass of the
// room's step the controller takes the waiting box down, starts the join
// and shows "Connecting, please wait..." in a new box. The old box's end
// must not answer for the new prompt: the new box stays the controller's,
// and goes when the game begins.
TEST_F(PromptBox, TheBoxShownAfterOneTakenDownStaysTheControllersUntilItIsClosed) {
  controller_.SetStatus(11, 5);
  controller_.RequestRefresh(true);
  Tick();
  const QPointer<MessageBoxDialog> waiting = TheStatusBox();
  ASSERT_TRUE(Showing(waiting));
  EXPECT_NE(ButtonNamed(waiting, "Force win"), nullptr);

  // The resume starts (as on a request that came while waiting).
  controller_.ResetStatus();
  controller_.RequestRefresh(false);
  controller_.CloseDialogs(true);
  controller_.SetStatus(13, 2);
  controller_.RequestRefresh(true);
  controller_.OnlineTick();
  const QPointer<MessageBoxDialog> connecting = TheStatusBox();
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(Showing(waiting));
  ASSERT_TRUE(Showing(connecting));
  EXPECT_EQ(connecting->Text(), "Connecting, please wait...");
  EXPECT_TRUE(controller_.BoxShown());
  EXPECT_EQ(controller_.Status(), 13);

  // The session is joined and the game begins: the box goes.
  controller_.ResetStatus();
  controller_.RequestRefresh(false);
  Tick();
  EXPECT_FALSE(Showing(connecting));
  EXPECT_EQ(TheStatusBox(), nullptr);
  EXPECT_FALSE(controller_.BoxShown());
}

// What the controller's own closes end: a prompt still pending when its box
// is taken down ends as cancelled (the wait question that ran out declines
// the wait, and a prompt kept behind it comes up); a prompt already reset
// gets no answer.
TEST_F(PromptBox, APromptStillPendingWhenItsBoxIsTakenDownEndsAsCancelled) {
  controller_.SetStatus(kStatusResumeWait, 4);
  controller_.RequestRefresh(true);
  Tick();
  const QPointer<MessageBoxDialog> question = TheStatusBox();
  ASSERT_TRUE(Showing(question));
  EXPECT_NE(ButtonNamed(question, "Yes"), nullptr);
  // A lower prompt raised meanwhile waits behind the question.
  controller_.SetStatus(22, 3);
  EXPECT_EQ(controller_.Status(), kStatusResumeWait);
  for (int second = 0; second < 400 && Showing(question); ++second)
    Tick();
  EXPECT_FALSE(Showing(question));
  EXPECT_EQ(controller_.Status(), 22);
  Tick();
  const QPointer<MessageBoxDialog> failed = TheStatusBox();
  ASSERT_TRUE(Showing(failed));
  EXPECT_EQ(failed->Text(), "Could not create session");
  EXPECT_TRUE(controller_.BoxShown());

  // Reset first, then taken down: nothing is answered and nothing comes up.
  controller_.ResetStatus();
  controller_.RequestRefresh(false);
  Tick();
  Tick();
  EXPECT_FALSE(Showing(failed));
  EXPECT_EQ(TheStatusBox(), nullptr);
  EXPECT_EQ(controller_.Status(), kStatusIdle);
}

TEST(ResultBox, RematchIsOfferedOnlyWhenTheGameAllowsIt) {
  int rematches = 0, leaves = 0, closed = 0;
  OpenResultBox(
      "White resigned", false, [&] { ++rematches; }, [&] { ++leaves; }, [&] { ++closed; });
  QDialog* box = TheResultBox();
  ASSERT_NE(box, nullptr);
  auto* rematch = box->findChild<QPushButton*>(QStringLiteral("control%1").arg(kRematchButton));
  ASSERT_NE(rematch, nullptr);
  EXPECT_FALSE(rematch->isEnabled());
  box->findChild<QPushButton*>(QStringLiteral("control%1").arg(kLeaveBoardButton))->click();
  EXPECT_EQ(leaves, 1);
  EXPECT_EQ(closed, 1);

  OpenResultBox(
      "Draw agreed", true, [&] { ++rematches; }, [&] { ++leaves; }, [&] { ++closed; });
  box = TheResultBox();
  rematch = box->findChild<QPushButton*>(QStringLiteral("control%1").arg(kRematchButton));
  EXPECT_TRUE(rematch->isEnabled());
  rematch->click();
  EXPECT_EQ(rematches, 1);
  EXPECT_EQ(closed, 2);
  CloseResultBox();
  EXPECT_EQ(closed, 2);  // already closed
}

// The other side left after the box opened: its Rematch and Leave board
// are greyed, OK still closes it and the text stays.
TEST(ResultBox, OnceTheOtherSideIsGoneOnlyOkIsLeft) {
  DisableResultBoxActions();  // no box: nothing happens
  int rematches = 0, leaves = 0, closed = 0;
  OpenResultBox(
      "Draw agreed", true, [&] { ++rematches; }, [&] { ++leaves; }, [&] { ++closed; });
  QDialog* box = TheResultBox();
  ASSERT_NE(box, nullptr);
  DisableResultBoxActions();
  for (const int control : {kRematchButton, kLeaveBoardButton}) {
    auto* button = box->findChild<QPushButton*>(QStringLiteral("control%1").arg(control));
    ASSERT_NE(button, nullptr) << control;
    EXPECT_FALSE(button->isEnabled()) << control;
    button->click();  // a greyed button does nothing
  }
  EXPECT_EQ(rematches + leaves + closed, 0);
  EXPECT_TRUE(box->isVisible());
  EXPECT_EQ(box->findChild<QLabel*>("resultText")->text(), QStringLiteral("Draw agreed"));
  CloseResultBox();
  EXPECT_EQ(closed, 1);
}

// The result box holds nothing: an exhibition's host goes on playing his
// other boards while one board's result stands. Opened while a modal window
// runs, it stays beneath that window.
TEST(ResultBox, IsModelessAndStaysBeneathARunningModalWindow) {
  OpenResultBox("Black resigned", false, nullptr, nullptr, nullptr);
  QDialog* box = TheResultBox();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isVisible());
  EXPECT_EQ(box->windowModality(), Qt::NonModal);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  CloseResultBox();

  bool openedUnder = false;
  QDialog question;
  question.setModal(true);
  QTimer::singleShot(0, &question, [&] {
    OpenResultBox("White lost on time", false, nullptr, nullptr, nullptr);
    QDialog* late = TheResultBox();
    openedUnder = late != nullptr && late->isVisible() && late->windowModality() == Qt::NonModal &&
                  QApplication::activeModalWidget() == &question;
    question.reject();
  });
  RunModalDialog(&question, false);
  EXPECT_TRUE(openedUnder);
  CloseResultBox();
}

}  // namespace
}  // namespace qv
