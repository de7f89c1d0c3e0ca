/*
 * Checks TGA bytes against Qt images in both directions. One test writes a picture and reads it
 * back, another decodes packets laid out by hand, and the last expects a null image for each kind
 * of damage. The tests share only the small byte builders and keep no state between them.
 */
#include <gtest/gtest.h>
#include <QImage>
#include <string>

#include "board/tga_file.h"
#include "tga_header.h"

namespace qv {
namespace {

// Stored pixels run blue, green, red, the reverse of the argument order.
std::string Bgr(int r, int g, int b) {
  return {static_cast<char>(b), static_cast<char>(g), static_cast<char>(r)};
}

TEST(TgaFile, WrittenPictureReadsBackWithItsAlpha) {
  QImage image(5, 3, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  image.setPixel(0, 0, qRgba(200, 10, 20, 255));
  image.setPixel(4, 2, qRgba(1, 2, 3, 128));
  const QImage back = ReadTgaBytes(TgaBytes(image));
  ASSERT_FALSE(back.isNull());
  EXPECT_EQ(back.size(), image.size());
  EXPECT_EQ(back.pixel(0, 0), image.pixel(0, 0));
  EXPECT_EQ(back.pixel(4, 2), image.pixel(4, 2));
  EXPECT_EQ(qAlpha(back.pixel(2, 1)), 0);
}

TEST(TgaFile, RunsAndRowOrderOfOtherWriters) {
  // A 3 x 2 coded 24-bit picture stored bottom row first: a run of three
  // reds (the bottom row), then three plain pixels.
  std::string bytes = TgaHeader(10, 3, 2, 24, 0);
  // The top bit marks a run and the low seven bits hold the length less one, so 0x82 repeats one
  // pixel three times and 0x02 announces three separate pixels.
  bytes += static_cast<char>(0x82) + Bgr(255, 0, 0);
  bytes += static_cast<char>(0x02) + Bgr(0, 255, 0) + Bgr(0, 0, 255) + Bgr(9, 9, 9);
  const QImage image = ReadTgaBytes(bytes);
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.pixel(0, 1), qRgba(255, 0, 0, 255));
  EXPECT_EQ(image.pixel(2, 1), qRgba(255, 0, 0, 255));
  EXPECT_EQ(image.pixel(0, 0), qRgba(0, 255, 0, 255));
  EXPECT_EQ(image.pixel(2, 0), qRgba(9, 9, 9, 255));
}

TEST(TgaFile, DamagedFilesAreRefused) {
  const std::string plain = TgaHeader(2, 2, 2, 32, 0x28) + std::string(16, '\x7f');
  struct Case {
    const char* what;
    std::string bytes;
  };
  // The oversized row carries all its 5000 * 4 = 20000 bytes, so only its width can be the reason
  // for refusal.
  const Case cases[] = {
      {"empty", ""},
      {"header cut short", plain.substr(0, 17)},
      {"pixels cut short", plain.substr(0, plain.size() - 1)},
      {"colour-mapped", TgaHeader(1, 2, 2, 8, 0) + std::string(4, '\0')},
      {"no width", TgaHeader(2, 0, 2, 32, 0)},
      {"too large", TgaHeader(2, 5000, 1, 32, 0) + std::string(20000, '\0')},
      {"id past the end",
       [] {
         std::string b = TgaHeader(2, 1, 1, 24, 0) + "abc";
         b[0] = 50;
         return b;
       }()},
      {"run past the picture", TgaHeader(10, 2, 1, 24, 0) + static_cast<char>(0x83) + Bgr(1, 2, 3)},
      {"run cut short", TgaHeader(10, 2, 1, 24, 0) + static_cast<char>(0x01) + Bgr(1, 2, 3)},
      {"runs missing", TgaHeader(10, 2, 1, 24, 0)},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(ReadTgaBytes(c.bytes).isNull()) << c.what;
  // The undamaged file must still read, otherwise the cut-down copies above would prove nothing.
  EXPECT_FALSE(ReadTgaBytes(plain).isNull());
}

}  // namespace
}  // namespace qv
