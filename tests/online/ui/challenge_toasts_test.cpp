// Challenge notifications: where each goes, how many may be open, and what
// a click and a close do to the stack.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <cstring>
#include <vector>

#include "../../gui/qt_test_app.h"
#include "online/ui/challenge_toasts.h"

namespace qv {
namespace {

// Slots count from 1. The window sits flush with the area's right edge, 12 pixels above its
// bottom, and each slot takes the window's height plus 4. For slot 2 in 800 by 600 with a 150 by
// 40 window, x is 800 - 150 = 650 and y is 600 - 12 - 2 * 44 = 500. The area's own origin counts
// too, so a screen left of the main one gives a negative x.
TEST(ChallengeToasts, PlacementStacksUpwardsFromTheBottomRight) {
  struct Case {
    QRect area;
    QSize window;
    int slot;
    QPoint expected;
  };
  const std::vector<Case> cases = {
      {{0, 0, 800, 600}, {150, 40}, 1, {650, 600 - 12 - 44}},
      {{0, 0, 800, 600}, {150, 40}, 2, {650, 600 - 12 - 88}},
      {{0, 0, 800, 600}, {150, 40}, 8, {650, 600 - 12 - 8 * 44}},
      {{100, 50, 1024, 768}, {200, 30}, 1, {924, 50 + 768 - 12 - 34}},
      {{-1920, 0, 1920, 1080}, {200, 30}, 3, {-200, 1080 - 12 - 3 * 34}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ToastPlacement(c.area, c.window, c.slot), c.expected) << c.slot << " " << c.area.x();
}

ToastData Data(int value, const char* text) {
  ToastData data;
  data.userValue = value;
  // The copy stops one short of the array, so a long text never overwrites the last byte.
  std::strncpy(data.text.data(), text, data.text.size() - 1);
  return data;
}

void Click(QWidget* window) {
  QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
  // A closed toast is deleted later through the event queue; running those deletions here lets a
  // QPointer read null right after the click.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(ChallengeToasts, EightAtMostAndTheOnesAboveAClosedOneSlideDown) {
  QWidget owner;
  // Without data there is nothing to show, and no slot is used.
  EXPECT_EQ(ShowChallengeToast(&owner, nullptr, nullptr), nullptr);
  std::vector<QPointer<QWidget>> windows;
  for (int i = 0; i < kMaxToasts; ++i) {
    const ToastData data = Data(i, "Ada challenges you");
    windows.emplace_back(ShowChallengeToast(&owner, &data, nullptr));
    ASSERT_NE(windows.back(), nullptr);
  }
  const ToastData ninth = Data(9, "one too many");
  // With the stack full the ninth is refused with null, not queued.
  EXPECT_EQ(ShowChallengeToast(&owner, &ninth, nullptr), nullptr);
  EXPECT_EQ(ToastCount(), kMaxToasts);
  for (int i = 1; i < kMaxToasts; ++i)
    EXPECT_LT(windows[static_cast<std::size_t>(i)]->y(),
              windows[static_cast<std::size_t>(i - 1)]->y());

  // Without a callback a click closes it; the third takes the second's place.
  const QPoint secondPlace = windows[1]->pos();
  Click(windows[1]);
  EXPECT_TRUE(windows[1].isNull());
  EXPECT_EQ(ToastCount(), kMaxToasts - 1);
  EXPECT_EQ(windows[2]->pos(), secondPlace);
  // ToastWindow counts from 0, so index 1 now holds the toast that was third.
  EXPECT_EQ(ToastWindow(1), windows[2].data());

  // The stack is shared by the tests, so each has to leave it empty.
  DestroyAllToasts();
  EXPECT_EQ(ToastCount(), 0);
  for (const QPointer<QWidget>& window : windows)
    EXPECT_TRUE(window.isNull());
}

TEST(ChallengeToasts, TheCallbackDecidesWhetherAClickCloses) {
  QWidget owner;
  std::vector<int> seen;
  // Captured by reference, so the same toast's callback answers differently on the second click.
  bool close = false;
  const ToastData data = Data(4711, "Bob invites you");
  QPointer<QWidget> window = ShowChallengeToast(&owner, &data, [&](QWidget*, const ToastData& d) {
    seen.push_back(d.userValue);
    // Data() sets no timeout, so the toast has to arrive with the default one.
    EXPECT_EQ(d.timeoutMs, kDefaultToastTimeoutMs);
    return close;
  });
  ASSERT_FALSE(window.isNull());
  Click(window);
  EXPECT_FALSE(window.isNull());
  close = true;
  Click(window);
  EXPECT_TRUE(window.isNull());
  // Both clicks reach the callback, including the one it refused to close on.
  EXPECT_EQ(seen, (std::vector<int>{4711, 4711}));
  EXPECT_EQ(ToastCount(), 0);

  // A disabled stack ignores clicks; shown again, it takes them.
  const ToastData other = Data(1, "friend online");
  window = ShowChallengeToast(&owner, &other, nullptr);
  EnableAllToasts(false);
  EXPECT_FALSE(window->isEnabled());
  EnableAllToasts(true);
  EXPECT_TRUE(window->isEnabled());
  DestroyAllToasts();
}

}  // namespace
}  // namespace qv
