#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPushButton>
#include <vector>

#include "../../gui/qt_test_app.h"
#include "gui/dialogs/message_box.h"
#include "online/ui/online_boxes.h"

namespace qv {
namespace {

QPushButton* ButtonNamed(QWidget* box, const QString& text) {
  for (QPushButton* button : box->findChildren<QPushButton*>())
    if (button->isVisible() && button->text().remove('&') == text) return button;
  return nullptr;
}

// The prompt's box never blocks: it is open while the caller goes on, and
// its answer comes back through the callback.
TEST(StatusBox, AnswersComeBackAndAClosedBoxAnswersCancelLater) {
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
  box = TheStatusBox();
  UpdateStatusBox("No game matched your query", 0);
  EXPECT_EQ(box->Text(), "No game matched your query");
  EXPECT_NE(ButtonNamed(box, "OK"), nullptr);

  // Closed by the program: the answer is Cancel, and only once control is
  // back in the event loop.
  CloseStatusBox();
  EXPECT_EQ(answers.size(), 1u);
  QCoreApplication::processEvents();
  EXPECT_EQ(answers, (std::vector<int>{6, 2}));
  EXPECT_EQ(TheStatusBox(), nullptr);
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

}  // namespace
}  // namespace qv
