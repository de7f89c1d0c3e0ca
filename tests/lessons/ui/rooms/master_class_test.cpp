// The Master Class dialog: which certificate a total allows, the rows of
// stars and their counters' labels.
#include "lessons/ui/rooms/master_class.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "../../../gui/qt_test_app.h"

namespace qv {
namespace {

struct TotalCase {
  std::array<int, 4> counters;
  int certificate;  // the one button enabled, 0 for none
};

TEST(MasterClass, ExactlyTheHighestCertificateTheTotalReachesIsOffered) {
  const TotalCase cases[] = {
      {{3, 4, 2, 0}, 0},      // 9
      {{4, 4, 2, 0}, 10},     // 10
      {{10, 10, 4, 0}, 10},   // 24
      {{10, 10, 5, 0}, 25},   // 25
      {{20, 20, 20, 0}, 50},  // 60
      {{40, 40, 20, 0}, 100},
  };
  for (const TotalCase& c : cases) {
    MasterClassDialog dialog(nullptr, "Robin", c.counters);
    int enabled = 0;
    for (int threshold : kCertificateThresholds) {
      QPushButton* button = dialog.certificateButton(threshold);
      ASSERT_NE(button, nullptr);
      if (button->isEnabled()) {
        ++enabled;
        EXPECT_EQ(threshold, c.certificate) << dialog.total();
      }
    }
    EXPECT_EQ(enabled, c.certificate == 0 ? 0 : 1) << dialog.total();
    EXPECT_EQ(dialog.totalLabel()->text().toInt(), dialog.total());
  }
}

// Rows show the third, first and second counters; an empty counter leaves
// its label empty.
TEST(MasterClass, EachRowLabelsItsCounterAndAnEmptyOneStaysBlank) {
  MasterClassDialog dialog(nullptr, "Robin", {5, 0, 7, 30});
  EXPECT_EQ(dialog.total(), 42);
  EXPECT_EQ(dialog.counterLabel(0)->text(), "7");
  EXPECT_EQ(dialog.counterLabel(1)->text(), "5");
  EXPECT_EQ(dialog.counterLabel(2)->text(), "");
}

QImage Star(int width, int height) {
  QImage star(width, height, QImage::Format_RGB32);
  star.fill(qRgb(255, 0, 255));  // the transparent key
  for (int y = 2; y < height - 2; ++y)
    for (int x = 2; x < width - 2; ++x)
      star.setPixel(x, y, qRgb(250, 200, 0));
  return star;
}

// Where the stars go along the 387-pixel row: side by side while they fit,
// squeezed when they do not, nothing for none.
TEST(MasterClass, StarsSitSideBySideOrSqueezeToFitTheRow) {
  struct Case {
    int count;
    int lastLeft;  // x of the last star
  };
  const QImage star = Star(30, 30);
  const QRect area(QPoint(128, 143), QPoint(515, 143));
  const Case cases[] = {{1, 128}, {12, 128 + 30 * 11}, {20, 128 + (387 - 30) / 20 * 19}};
  for (const Case& c : cases) {
    QImage background(578, 433, QImage::Format_RGB32);
    background.fill(qRgb(10, 20, 30));
    const int labelX = DrawStars(star, background, area, c.count);
    EXPECT_EQ(labelX, c.lastLeft + 30 + 10) << c.count;
    // The last star's body is drawn, its magenta frame is not.
    EXPECT_EQ(background.pixel(c.lastLeft + 15, 143 + 15), qRgb(250, 200, 0)) << c.count;
    EXPECT_EQ(background.pixel(c.lastLeft + 29, 143 + 15) & 0xFFFFFF, 0x0A141Eu) << c.count;
    // Nothing reaches past the row.
    EXPECT_LE(c.lastLeft + 30, 515 + 1) << c.count;
  }
  QImage untouched(578, 433, QImage::Format_RGB32);
  untouched.fill(qRgb(10, 20, 30));
  const QImage before = untouched;
  EXPECT_EQ(DrawStars(star, untouched, area, 0), 128);
  EXPECT_EQ(untouched, before);
}

}  // namespace
}  // namespace qv
