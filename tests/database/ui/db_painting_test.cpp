// The frame and mask helpers of the database's custom controls.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "../../gui/qt_test_app.h"
#include "database/ui/db_painting.h"

namespace qv::db {
namespace {

const QRgb kBack = qRgb(0x55, 0x55, 0x55);
const QRgb kFirst = qRgb(0xFF, 0, 0);
const QRgb kSecond = qRgb(0, 0, 0xFF);
const QRgb kBorder = qRgb(0, 0x80, 0);

QImage Canvas() {
  QImage image(10, 10, QImage::Format_RGB32);
  image.fill(kBack);
  return image;
}

TEST(DbPaintingTest, TwoColourFrameCoversTheOuterRowsAndColumns) {
  QImage image = Canvas();
  {
    QPainter p(&image);
    DrawTwoColourFrame(p, QRect(0, 0, 10, 10), 1, QColor(kFirst), QColor(kSecond));
  }
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      const bool edge = x == 0 || x == 9 || y == 0 || y == 9;
      // Left and top in the first colour (with the bottom-left corner), right
      // and bottom in the second (with the top-right corner).
      const bool first = (x == 0 || y == 0) && !(x == 9 && y == 0);
      EXPECT_EQ(image.pixel(x, y), edge ? (first ? kFirst : kSecond) : kBack) << x << "," << y;
    }
}

TEST(DbPaintingTest, ControlFramesByStyle) {
  struct Case {
    unsigned style;
    int width;  // what the control takes from each side
    int inset;  // where the one-pixel line is drawn
    QRgb colour;
  } cases[] = {
      {kFrameClientEdge, 1, 0, qRgb(1, 1, 1)},
      {kFrameStaticEdge, 2, 1, kBorder},
      {kFrameStaticEdge | kFrameClientEdge, 2, 1, kBorder},
      {kFrameModal, 3, 2, kBorder},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    EXPECT_EQ(ControlFrameWidth(c.style), c.width);
    QImage image = Canvas();
    {
      QPainter p(&image);
      DrawControlFrame(p, image.rect(), c.style, QColor(kBorder));
    }
    EXPECT_EQ(image.pixel(c.inset, 5), c.colour);
    EXPECT_EQ(image.pixel(9 - c.inset, 5), c.colour);
    EXPECT_EQ(image.pixel(5, 9 - c.inset), c.colour);
    if (c.inset > 0) {
      EXPECT_EQ(image.pixel(0, 5), kBack);
    }
    EXPECT_EQ(image.pixel(c.inset + 1, 5), kBack);
  }
}

TEST(DbPaintingTest, MaskedRowSplitsTransparentPixelsFromThePicture) {
  const QRgb key = qRgb(255, 0, 255), ink = qRgb(10, 20, 30);
  QImage source(4, 1, QImage::Format_RGB32);
  source.setPixel(0, 0, key);
  source.setPixel(1, 0, ink);
  source.setPixel(2, 0, key);
  source.setPixel(3, 0, qRgb(255, 0, 254));  // one step off is not transparent
  QImage mask(4, 1, QImage::Format_RGB32);
  mask.fill(kBack);
  ASSERT_TRUE(MakeMaskedRow(mask, 0, 0, 4, 1, source, 0, 0, key));
  const QRgb white = qRgb(255, 255, 255), black = qRgb(0, 0, 0);
  EXPECT_EQ(mask.pixel(0, 0), white);
  EXPECT_EQ(mask.pixel(1, 0), black);
  EXPECT_EQ(mask.pixel(2, 0), white);
  EXPECT_EQ(mask.pixel(3, 0), black);
  EXPECT_EQ(source.pixel(0, 0), black);
  EXPECT_EQ(source.pixel(1, 0), ink);
  EXPECT_EQ(source.pixel(3, 0), qRgb(255, 0, 254));
  // An area reaching past either picture changes nothing.
  const QImage before = mask;
  EXPECT_FALSE(MakeMaskedRow(mask, 1, 0, 4, 1, source, 0, 0, key));
  EXPECT_FALSE(MakeMaskedRow(mask, 0, 0, 4, 1, source, 0, 1, key));
  EXPECT_EQ(mask, before);
}

}  // namespace
}  // namespace qv::db
