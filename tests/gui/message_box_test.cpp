#include "gui/dialogs/message_box.h"

#include "gui/dialogs/window_utils.h"
#include "qt_test_app.h"

#include <QFontMetricsF>
#include <QSignalSpy>
#include <QTest>
#include <QtMath>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace qv {
namespace {

class MessageBoxTest : public testing::Test {
 protected:
  void TearDown() override {
    SetMessageBoxObserver(nullptr);
    ClearMessageBoxAnswers();
    SetMessageBoxChessFont(false);
    CloseModelessMessageBox();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
};

// The visible buttons of a box, left to right, as "id:text".
std::vector<std::string> VisibleButtons(const MessageBoxDialog& box) {
  std::vector<std::pair<int, std::string>> shown;
  for (int id : {kMsgBoxButton1, kMsgBoxButton2, kMsgBoxButton300}) {
    QPushButton* button = box.Button(id);
    if (!button->isHidden()) {
      shown.push_back({button->x(), std::to_string(id) + ":" + button->text().toStdString()});
    }
  }
  std::sort(shown.begin(), shown.end());
  std::vector<std::string> result;
  for (auto& entry : shown)
    result.push_back(entry.second);
  return result;
}

// The result a fresh box of the set ends with after one event (0: stays).
int ResultOf(MessageBoxProc proc, unsigned set, const std::function<void(MessageBoxDialog&)>& act) {
  std::optional<int> result;
  MessageBoxDialog box(
      "Text", set, [&](int r, std::uint32_t) { result = r; }, 0, proc, true, nullptr);
  act(box);
  return result.value_or(0);
}

TEST_F(MessageBoxTest, ButtonSetsShowTheirButtonsAndAnswerByTheTable) {
  struct Row {
    unsigned set;
    std::vector<std::string> buttons;
    int main[4];    // button 1, button 2, button 300, close request
    int simple[4];  // the same for simple boxes
  };
  const std::vector<std::string> ok = {"1:OK"};
  const Row rows[] = {
      // A box that only tells ends on Escape and its close button too.
      {0, ok, {1, 1, 1, 1}, {1, 1, 1, 1}},
      {1, {"1:OK", "2:Cancel"}, {1, 2, 1, 2}, {1, 2, 1, 2}},
      {2, {"300:&Abort", "1:&Retry", "2:&Ignore"}, {4, 5, 3, 0}, {4, 5, 3, 5}},
      {3, {"300:&Yes", "1:&No", "2:Cancel"}, {7, 2, 6, 2}, {7, 2, 6, 2}},
      {4, {"300:&Yes", "1:&No"}, {7, 7, 6, 0}, {7, 7, 6, 7}},
      {5, {"1:&Retry", "2:Cancel"}, {4, 2, 4, 2}, {4, 2, 4, 2}},
      {6, ok, {1, 1, 1, 1}, {1, 1, 1, 1}},
      {10, ok, {1, 1, 1, 1}, {1, 1, 1, 1}},
      {11, {"1:Join game ", "2:Resign"}, {1, 2, 1, 0}, {1, 2, 1, 2}},
      {12, {"1:Force win"}, {1, 0, 1, 0}, {1, 1, 1, 1}},
      {13, {"1:Join game ", "2:Send Challenge"}, {1, 2, 1, 0}, {1, 2, 1, 2}},
      {14, {}, {0, 0, 1, 0}, {1, 1, 1, 2}},
      {15, {"2:Cancel"}, {1, 2, 1, 0}, {1, 2, 1, 2}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("set " + std::to_string(row.set));
    MessageBoxDialog box("Text", row.set, nullptr, 0, MessageBoxProc::kMain, true, nullptr);
    EXPECT_EQ(VisibleButtons(box), row.buttons);
    for (auto proc : {MessageBoxProc::kMain, MessageBoxProc::kSimple}) {
      const int* expected = proc == MessageBoxProc::kMain ? row.main : row.simple;
      EXPECT_EQ(ResultOf(proc, row.set, [](auto& b) { b.Command(1); }), expected[0]);
      EXPECT_EQ(ResultOf(proc, row.set, [](auto& b) { b.Command(2); }), expected[1]);
      EXPECT_EQ(ResultOf(proc, row.set, [](auto& b) { b.Command(300); }), expected[2]);
      EXPECT_EQ(ResultOf(proc, row.set, [](auto& b) { b.CloseRequest(); }), expected[3]);
      EXPECT_EQ(ResultOf(proc, row.set, [](auto& b) { b.Timeout(); }), kIdMsgBoxTimeout);
      // The title bar offers a close button exactly where closing answers.
      MessageBoxDialog shown("Text", row.set, nullptr, 0, proc, true, nullptr);
      EXPECT_EQ(shown.windowFlags().testFlag(Qt::WindowCloseButtonHint), expected[3] != 0);
    }
  }
}

TEST_F(MessageBoxTest, ButtonsAreSpreadWithEqualGaps) {
  MessageBoxDialog three("Text", kMbYesNoCancel, nullptr, 0, MessageBoxProc::kMain, true, nullptr);
  const int w = three.Button(1)->width();
  const int free3 = three.width() - 3 * w;
  EXPECT_EQ(three.Button(300)->x(), free3 / 4);
  EXPECT_EQ(three.Button(1)->x(), free3 / 2 + w);
  EXPECT_EQ(three.Button(2)->x(), 3 * free3 / 4 + 2 * w);
  MessageBoxDialog two("Text", kMbOkCancel, nullptr, 0, MessageBoxProc::kMain, true, nullptr);
  const int free2 = two.width() - 2 * w;
  EXPECT_EQ(two.Button(1)->x(), free2 / 3);
  EXPECT_EQ(two.Button(2)->x(), 2 * free2 / 3 + w);
  MessageBoxDialog one("Text", kMbQvCancelOnly, nullptr, 0, MessageBoxProc::kMain, true, nullptr);
  EXPECT_EQ(one.Button(2)->x(), (one.width() - w) / 2);
  // Icons and modality bits change nothing.
  MessageBoxDialog warned("Text", kMbYesNoCancel | kMbIconWarning | kMbSystemModal, nullptr, 0,
                          MessageBoxProc::kMain, true, nullptr);
  EXPECT_EQ(VisibleButtons(warned), VisibleButtons(three));
  EXPECT_EQ(warned.size(), three.size());
}

TEST_F(MessageBoxTest, TheCaptionIsNeverCut) {
  for (unsigned set : {kMbOk, kMbYesNo, kMbYesNoCancel}) {
    MessageBoxDialog box("Exit Now?", set, nullptr, 0, MessageBoxProc::kMain, true, nullptr);
    EXPECT_GE(box.width(), TitleFitWidth(&box)) << "not \"Quorva...dition\"";
    EXPECT_GE(box.width(), box.DialogUnitsX(220));
  }
}

TEST_F(MessageBoxTest, BoxFitsItsText) {
  MessageBoxDialog shortBox("One line", kMbOk, nullptr, 0, MessageBoxProc::kMain, true, nullptr);
  const int templateTextHeight = shortBox.DialogUnitsY(60);
  const int templateHeight = shortBox.DialogUnitsY(107);
  // One laid-out line of the text's font: its ascent and descent, rounded up to
  // whole pixels (QFontMetrics::height() rounds to the nearest instead).
  const int lineHeight = qCeil(QFontMetricsF(shortBox.TextControl()->font()).height());
  const int delta = shortBox.TextControl()->height() - templateTextHeight;
  EXPECT_EQ(shortBox.TextControl()->height(), lineHeight);
  EXPECT_LT(delta, 0);
  EXPECT_EQ(shortBox.height(), templateHeight + delta);
  EXPECT_EQ(shortBox.Button(1)->y(), shortBox.DialogUnitsY(80) + delta);
  EXPECT_EQ(shortBox.width(), shortBox.DialogUnitsX(220));  // the width stays

  QString longText;
  for (int i = 0; i < 200; ++i)
    longText += "word ";
  MessageBoxDialog longBox(longText, kMbOk, nullptr, 0, MessageBoxProc::kMain, true, nullptr);
  EXPECT_GT(longBox.TextControl()->height(), templateTextHeight);
  EXPECT_GT(longBox.height(), templateHeight);
  EXPECT_EQ(longBox.Button(1)->y() - longBox.TextControl()->geometry().bottom(),
            shortBox.Button(1)->y() - shortBox.TextControl()->geometry().bottom());

  // Retyping fits again from the present size: back to one line.
  longBox.Retype("One line", kMbYesNo);
  EXPECT_EQ(longBox.height(), shortBox.height());
  EXPECT_EQ(longBox.Button(1)->y(), shortBox.Button(1)->y());
  EXPECT_EQ(VisibleButtons(longBox), (std::vector<std::string>{"300:&Yes", "1:&No"}));
}

TEST_F(MessageBoxTest, KeysAndCloseOnModalBoxes) {
  // Escape puts a notice away, of the main window or of another window, and
  // so does the close button of its title bar.
  for (const bool main : {true, false}) {
    SCOPED_TRACE(main ? "main window" : "a window");
    for (const bool escape : {true, false}) {
      SetMessageBoxObserver([&](MessageBoxDialog& box) {
        if (escape)
          QTest::keyClick(&box, Qt::Key_Escape);
        else
          box.close();
      });
      EXPECT_EQ(main ? ShowMessageBox("Escape me", kMbOk)
                     : ShowMessageBoxFor("Escape me", kMbOk, nullptr),
                kIdOk);
    }
  }
  bool stayed = false;

  // The title-bar close of a yes/no box is ignored, of a yes/no/cancel box it cancels.
  SetMessageBoxObserver([&](MessageBoxDialog& box) {
    box.close();
    stayed = box.isVisible();
    if (stayed) QTest::mouseClick(box.Button(300), Qt::LeftButton);
  });
  EXPECT_EQ(ShowMessageBox("Close me", kMbYesNo), kIdYes);
  EXPECT_TRUE(stayed);
  EXPECT_EQ(ShowMessageBox("Close me", kMbYesNoCancel), kIdCancel);
}

TEST_F(MessageBoxTest, ReturnTakesTheFirstButtonOfTheRowUnlessAnotherHasTheFocus) {
  const struct {
    unsigned set;
    int result;  // Return at once
  } kCases[] = {
      {kMbOk, kIdOk},
      {kMbOkCancel, kIdOk},
      {kMbAbortRetryIgnore, kIdAbort},
      {kMbYesNo, kIdYes},
      {kMbYesNoCancel, kIdYes},
      {kMbRetryCancel, kIdRetry},
      {kMbQvCancelOnly, kIdCancel},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE("set " + std::to_string(c.set));
    SetMessageBoxObserver([](MessageBoxDialog& box) {
      ASSERT_NE(box.DefaultButton(), nullptr);
      EXPECT_EQ(box.focusWidget(), box.DefaultButton()) << "the focus starts on it";
      QTest::keyClick(&box, Qt::Key_Return);
    });
    EXPECT_EQ(ShowMessageBox("Exit Now?", c.set | kMbIconQuestion), c.result);
  }
  // Tab moves the focus on and Return answers with the focused button.
  SetMessageBoxObserver([](MessageBoxDialog& box) {
    box.Button(kMsgBoxButton1)->setFocus();
    QTest::keyClick(&box, Qt::Key_Return);
  });
  EXPECT_EQ(ShowMessageBox("Exit Now?", kMbYesNo), kIdNo);
  // A retyped box takes the default of its new row.
  MessageBoxDialog box("Wait", kMbQvNoButtons, nullptr, 0, MessageBoxProc::kMain, true, nullptr);
  EXPECT_EQ(box.DefaultButton(), nullptr);
  box.Retype("Join?", kMbYesNo);
  EXPECT_EQ(box.DefaultButton(), box.Button(kMsgBoxButton300));
}

TEST_F(MessageBoxTest, NoButtonBoxEndsOnlyByDismissAndRetypeChangesIt) {
  std::vector<int> calls;
  bool stillUp = false;
  SetMessageBoxObserver([&](MessageBoxDialog& box) {
    EXPECT_EQ(OpenMainMessageBox(), &box);
    QTest::keyClick(&box, Qt::Key_Return);
    QTest::keyClick(&box, Qt::Key_Escape);
    box.close();
    stillUp = box.isVisible();
    PostMessageBoxRetype(&box, "Now choose", kMbYesNo);
    QCoreApplication::sendPostedEvents(&box);
    EXPECT_EQ(box.Text(), "Now choose");
    EXPECT_EQ(VisibleButtons(box), (std::vector<std::string>{"300:&Yes", "1:&No"}));
    PostMessageBoxDismiss(&box);
  });
  const int result = ShowMessageBoxWithCallback(
      "Waiting for the server", kMbQvNoButtons,
      [&](int r, std::uint32_t data) {
        calls.push_back(r);
        EXPECT_EQ(data, 77u);
      },
      77);
  EXPECT_TRUE(stillUp);
  EXPECT_EQ(result, kIdCancel);
  EXPECT_EQ(calls, std::vector<int>{kIdCancel});
  EXPECT_EQ(OpenMainMessageBox(), nullptr);
}

TEST_F(MessageBoxTest, SimpleBoxesIgnoreRetypeAndDismiss) {
  SetMessageBoxObserver([](MessageBoxDialog& box) {
    PostMessageBoxRetype(&box, "changed", kMbYesNo);
    PostMessageBoxDismiss(&box);
    QCoreApplication::sendPostedEvents(&box);
    EXPECT_EQ(box.Text(), "Keep");
    EXPECT_TRUE(box.isVisible());
    PostMessageBoxTimeout(&box);
  });
  EXPECT_EQ(ShowMessageBoxFor("Keep", kMbOkCancel, nullptr), kIdMsgBoxTimeout);
  EXPECT_EQ(OpenMainMessageBox(), nullptr);
}

TEST_F(MessageBoxTest, InjectedAnswersEndTheNextBoxes) {
  std::vector<std::string> seen;
  SetMessageBoxObserver([&](MessageBoxDialog& box) { seen.push_back(box.Text().toStdString()); });
  AnswerNextMessageBox(kIdYes);
  AnswerNextMessageBox(kIdRetry);
  int fromCallback = 0;
  EXPECT_EQ(ShowMessageBoxWithCallback(
                "Make the move?", kMbYesNo, [&](int r, std::uint32_t) { fromCallback = r; }, 0),
            kIdYes);
  EXPECT_EQ(fromCallback, kIdYes);
  EXPECT_EQ(ShowMessageBox("Again?", kMbRetryCancel), kIdRetry);
  EXPECT_EQ(seen, (std::vector<std::string>{"Make the move?", "Again?"}));
}

TEST_F(MessageBoxTest, ChessFontOnlyForMainBoxesAndNotAfterRetype) {
  SetMessageBoxChessFont(true);
  MessageBoxDialog mainBox("Nf3", kMbYesNo, nullptr, 0, MessageBoxProc::kMain, true, nullptr);
  MessageBoxDialog simpleBox("Nf3", kMbYesNo, nullptr, 0, MessageBoxProc::kSimple, true, nullptr);
  EXPECT_EQ(mainBox.TextControl()->font().family(), "QuorvaneX");
  EXPECT_NE(simpleBox.TextControl()->font().family(), "QuorvaneX");
  mainBox.Retype("Text", kMbOk);
  EXPECT_NE(mainBox.TextControl()->font().family(), "QuorvaneX");
}

// --- modeless boxes --------------------------------------------------------

TEST_F(MessageBoxTest, CountdownEndsModelessBoxesWithTimeout) {
  SetMessageBoxTickInterval(20);
  std::vector<int> results;
  QPointer<MessageBoxDialog> box = ShowModelessMessageBoxTimed(
      "Soon gone", kMbOk, [&](int r, std::uint32_t) { results.push_back(r); }, 0, 0);
  ASSERT_TRUE(box);
  EXPECT_TRUE(QTest::qWaitFor([&] { return box.isNull(); }, 2000));
  EXPECT_EQ(results, std::vector<int>{kIdMsgBoxTimeout});
  EXPECT_EQ(ModelessMessageBoxCount(), 0);
  // With no box left the tick stops, and it starts again for the next box.
  EXPECT_FALSE(ModelessMessageBoxTicking());

  // Countdown 3 outlives countdown 0 by three ticks; -60 never ends.
  QElapsedTimer clock;
  clock.start();
  QPointer<MessageBoxDialog> later = ShowModelessMessageBoxTimed("Later", kMbOk, nullptr, 0, 3);
  EXPECT_TRUE(ModelessMessageBoxTicking());
  EXPECT_TRUE(QTest::qWaitFor([&] { return later.isNull(); }, 2000));
  EXPECT_GE(clock.elapsed(), 3 * 20);

  QPointer<MessageBoxDialog> stays = ShowModelessMessageBox("Stays", kMbOk, nullptr, 0);
  QTest::qWait(200);
  EXPECT_FALSE(stays.isNull());
  SetMessageBoxTickInterval(1000);
}

TEST_F(MessageBoxTest, ModelessLifeCycle) {
  std::vector<std::string> calls;
  auto recorder = [&](const char* name) {
    return [&calls, name](int r, std::uint32_t) {
      calls.push_back(std::string(name) + ":" + std::to_string(r));
    };
  };
  QPointer<MessageBoxDialog> first = ShowModelessMessageBox("First", kMbOk, recorder("first"), 0);
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->isVisible());
  EXPECT_FALSE(first->isModal());
  EXPECT_EQ(CurrentModelessMessageBox(), first.data());

  // A second box replaces the visible first one without its callback.
  QPointer<MessageBoxDialog> second =
      ShowModelessMessageBox("Second", kMbOkCancel, recorder("second"), 0);
  EXPECT_FALSE(first->isVisible());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());
  EXPECT_EQ(CurrentModelessMessageBox(), second.data());
  EXPECT_EQ(ModelessMessageBoxCount(), 1);

  // Escape cancels it through its callback; the window goes.
  QTest::keyClick(second.data(), Qt::Key_Escape);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(second.isNull());
  EXPECT_EQ(CurrentModelessMessageBox(), nullptr);

  // Closing from outside calls no callback; the cancel-only box of a job.
  QPointer<MessageBoxDialog> job =
      ShowModelessCancelBox("Indexing PGN file....", recorder("job"), 0);
  EXPECT_EQ(VisibleButtons(*job), std::vector<std::string>{"2:Cancel"});
  CloseModelessMessageBox();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(job.isNull());
  EXPECT_EQ(ModelessMessageBoxCount(), 0);
  EXPECT_EQ(calls, std::vector<std::string>{"second:2"});

  // A set-14 modeless box closes with cancel; an injected answer ends the next one.
  AnswerNextMessageBox(kIdOk);
  QPointer<MessageBoxDialog> injected = ShowModelessMessageBox("x", kMbOk, recorder("inj"), 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return injected.isNull(); }, 2000));
  EXPECT_EQ(calls.back(), "inj:1");
}

}  // namespace
}  // namespace qv
