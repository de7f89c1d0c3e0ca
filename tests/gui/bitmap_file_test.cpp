// The bitmap reader the wallpapers use: 24-bit pictures decode (either row
// order, with row padding), other bitmaps are told apart by their bit count,
// and damaged headers or pixel data that the file does not hold are refused
// without reading past the end.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "gui/data/bitmap_file.h"

namespace qv {
namespace {

void Put16(std::string& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& b, std::size_t at, std::uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}

struct Shape {
  std::int32_t width = 3;
  std::int32_t height = 2;
  std::uint32_t bits = 24;
  std::uint32_t compression = 0;
  std::uint32_t headerSize = 40;
  std::int64_t pixelBytes = -1;  // -1: exactly what the rows need
};

// A bitmap whose pixel (x, y) of the picture is (red x*40, green y*60, blue 7).
std::string MakeBitmap(const Shape& s) {
  const std::uint32_t offset = 14 + s.headerSize;
  const std::int64_t rows = s.height < 0 ? -static_cast<std::int64_t>(s.height) : s.height;
  const std::int64_t stride = (static_cast<std::int64_t>(s.width) * s.bits / 8 + 3) / 4 * 4;
  const std::int64_t size = s.pixelBytes >= 0 ? s.pixelBytes : stride * rows;
  std::string b(offset + static_cast<std::size_t>(size), '\0');
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, static_cast<std::uint32_t>(b.size()));
  Put32(b, 10, offset);
  Put32(b, 14, s.headerSize);
  if (s.headerSize == 12) {
    Put16(b, 18, static_cast<std::uint32_t>(s.width));
    Put16(b, 20, static_cast<std::uint32_t>(s.height));
    Put16(b, 22, 1);
    Put16(b, 24, s.bits);
  } else {
    Put32(b, 18, static_cast<std::uint32_t>(s.width));
    Put32(b, 22, static_cast<std::uint32_t>(s.height));
    Put16(b, 26, 1);
    Put16(b, 28, s.bits);
    Put32(b, 30, s.compression);
  }
  if (s.bits == 24 && s.pixelBytes < 0)
    for (std::int64_t r = 0; r < rows; ++r) {
      const std::int64_t y = s.height < 0 ? r : rows - 1 - r;  // picture row of file row r
      for (std::int32_t x = 0; x < s.width; ++x) {
        const std::size_t at = offset + static_cast<std::size_t>(r * stride + x * 3);
        b[at] = 7;
        b[at + 1] = static_cast<char>(y * 60);
        b[at + 2] = static_cast<char>(x * 40);
      }
    }
  return b;
}

TEST(BitmapFile, TwentyFourBitPicturesDecodeInEitherRowOrder) {
  for (std::int32_t height : {2, -2}) {
    const BitmapFile file = ReadBitmapBytes(MakeBitmap({3, height}));
    ASSERT_EQ(file.status, BitmapStatus::kOk) << height;
    EXPECT_EQ(file.bitCount, 24);
    ASSERT_EQ(file.image.size(), QSize(3, 2));
    // Three pixels a row leave three bytes of padding, which must be skipped.
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x)
        EXPECT_EQ(file.image.pixelColor(x, y), QColor(x * 40, y * 60, 7)) << height << x << y;
  }
}

TEST(BitmapFile, OtherBitmapsAndDamageAreToldApart) {
  const struct {
    const char* what;
    Shape shape;
    BitmapStatus status;
    int bitCount;
  } kCases[] = {
      {"8-bit", {4, 4, 8}, BitmapStatus::kOtherDepth, 8},
      {"32-bit", {4, 4, 32}, BitmapStatus::kOtherDepth, 32},
      {"old 12-byte header, 8-bit", {4, 4, 8, 0, 12}, BitmapStatus::kOtherDepth, 8},
      {"old 12-byte header, 24-bit", {3, 2, 24, 0, 12}, BitmapStatus::kOk, 24},
      {"V5 header", {3, 2, 24, 0, 124}, BitmapStatus::kOk, 24},
      {"compressed 24-bit", {3, 2, 24, 1}, BitmapStatus::kNotBitmap, 24},
      {"pixels cut short", {3, 2, 24, 0, 40, 10}, BitmapStatus::kNotBitmap, 24},
      {"last row without padding", {3, 2, 24, 0, 40, 12 + 9}, BitmapStatus::kOk, 24},
      {"no width", {0, 2}, BitmapStatus::kNotBitmap, 0},
      {"height of INT32_MIN", {3, INT32_MIN, 24, 0, 40, 0}, BitmapStatus::kNotBitmap, 0},
      {"huge width", {1 << 20, 1, 24, 0, 40, 0}, BitmapStatus::kNotBitmap, 0},
      {"odd bit count", {3, 2, 7}, BitmapStatus::kNotBitmap, 0},
      {"header of 20 bytes", {3, 2, 24, 0, 20}, BitmapStatus::kNotBitmap, 0},
  };
  for (const auto& c : kCases) {
    const BitmapFile file = ReadBitmapBytes(MakeBitmap(c.shape));
    EXPECT_EQ(file.status, c.status) << c.what;
    EXPECT_EQ(file.bitCount, c.bitCount) << c.what;
    EXPECT_EQ(file.image.isNull(), c.status != BitmapStatus::kOk) << c.what;
  }
  // A pixel offset inside the header, a header longer than the file, and
  // anything but a bitmap.
  std::string inside = MakeBitmap({3, 2});
  Put32(inside, 10, 20);
  EXPECT_EQ(ReadBitmapBytes(inside).status, BitmapStatus::kNotBitmap);
  std::string longHeader = MakeBitmap({3, 2});
  Put32(longHeader, 14, 4000);
  EXPECT_EQ(ReadBitmapBytes(longHeader).status, BitmapStatus::kNotBitmap);
  EXPECT_EQ(ReadBitmapBytes("\x89PNG\r\n\x1a\n and more bytes").status, BitmapStatus::kNotBitmap);
  EXPECT_EQ(ReadBitmapBytes("BM").status, BitmapStatus::kNotBitmap);
  EXPECT_EQ(ReadBitmapFile("/nonexistent/folder/a.bmp").status, BitmapStatus::kUnreadable);
}

}  // namespace
}  // namespace qv
