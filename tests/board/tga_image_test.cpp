// TGA pictures: files laid out by hand in each stored form read as the same
// pixels, our own files read back, damaged files are refused, and sprite
// cells that do not fit their texture give nothing to draw.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render3d/tga_image.h"
#include "tga_header.h"

namespace qv {
namespace {

// Takes ints so that bytes above 127 can be written plainly in the tables; each is narrowed to a
// char here.
std::string Raw(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes)
    s.push_back(static_cast<char>(b));
  return s;
}

// The 2 x 2 picture every form below stores: red, green on the top row;
// blue, half-transparent white below.
const std::vector<std::uint32_t> kQuad = {0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0xFFFFFF80};

// Lists the pixels from the top row down and left to right, whatever order the file stored them
// in, so that one expected list serves several layouts.
std::vector<std::uint32_t> Pixels(const TgaImage& image) {
  std::vector<std::uint32_t> out;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      out.push_back(image.Pixel(x, y));
  return out;
}

TEST(TgaImage, EveryStoredFormReadsAsTheSamePixels) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::uint32_t> pixels;
  };
  // The same picture for forms that carry no usable alpha: the last pixel becomes fully opaque.
  const std::vector<std::uint32_t> opaqueQuad = {0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0xFFFFFFFF};
  // In the descriptor byte, 0x20 means top row first, 0x10 right to left, and the low four bits
  // count the alpha bits. Pixels of 15 and 16 bits are stored low byte first with five bits per
  // colour: 0x00, 0xFC is 0xFC00, the alpha bit and full red, which reads as 0xFF0000FF. In the
  // packet row, 0x82 repeats green three times, filling the end of the top row and all of the
  // next.
  const Case cases[] = {
      {"32-bit, top row first",
       TgaHeader(2, 2, 2, 32, 0x28) +
           Raw({0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 0x80}),
       kQuad},
      {"32-bit, bottom row first",
       TgaHeader(2, 2, 2, 32, 0x08) +
           Raw({255, 0, 0, 255, 255, 255, 255, 0x80, 0, 0, 255, 255, 0, 255, 0, 255}),
       kQuad},
      {"32-bit, right to left",
       TgaHeader(2, 2, 2, 32, 0x38) +
           Raw({0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 0x80, 255, 0, 0, 255}),
       kQuad},
      {"32-bit without alpha bits is opaque",
       TgaHeader(2, 2, 2, 32, 0x20) +
           Raw({0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0}),
       opaqueQuad},
      {"24-bit behind an image ID and a colour map",
       TgaHeader(2, 2, 2, 24, 0x20, 3, 1, 2, 24) + "IDs" + std::string(6, '\x7F') +
           Raw({0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255}) + "footer",
       opaqueQuad},
      {"16-bit with an alpha bit",
       TgaHeader(2, 2, 2, 16, 0x21) + Raw({0x00, 0xFC, 0xE0, 0x83, 0x1F, 0x80, 0xFF, 0x7F}),
       {0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0xFFFFFF00}},
      {"15-bit",
       TgaHeader(2, 2, 2, 15, 0x20) + Raw({0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0xFF, 0x7F}),
       opaqueQuad},
      {"run-length 32-bit, a raw packet then a run across the row end",
       TgaHeader(10, 2, 2, 32, 0x28) + Raw({0x00, 0, 0, 255, 255, 0x82, 0, 255, 0, 255}),
       {0xFF0000FF, 0x00FF00FF, 0x00FF00FF, 0x00FF00FF}},
      {"grey",
       TgaHeader(3, 2, 2, 8, 0x20) + Raw({0, 64, 128, 255}),
       {0x000000FF, 0x404040FF, 0x808080FF, 0xFFFFFFFF}},
      {"run-length grey",
       TgaHeader(11, 2, 2, 8, 0x20) + Raw({0x83, 7}),
       {0x070707FF, 0x070707FF, 0x070707FF, 0x070707FF}},
  };
  for (const Case& c : cases) {
    TgaImage image;
    std::string error;
    ASSERT_TRUE(ReadTga(c.bytes, image, &error)) << c.what << ": " << error;
    EXPECT_EQ(image.width, 2) << c.what;
    EXPECT_EQ(Pixels(image), c.pixels) << c.what;
  }
}

TEST(TgaImage, OurFilesReadBack) {
  // Runs, lone pixels, a row longer than one packet, and a single pixel.
  TgaImage image = MakeTgaImage(300, 3, 0x10203040);
  // Every seventh pixel differs, which leaves runs of six equal pixels between lone ones. The
  // unsigned product wraps around, giving scattered colours.
  for (int x = 0; x < 300; x += 7)
    image.SetPixel(x, 1, static_cast<std::uint32_t>(x) * 2654435761u);
  // A packet holds at most 128 pixels, so the 299 equal ones before this take three runs, 128 +
  // 128 + 43, followed by a lone pixel at the end of the row.
  image.SetPixel(299, 2, 0xFFFFFFFF);
  for (bool rle : {false, true}) {
    const std::string bytes = WriteTga(image, rle);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes[2], rle ? 10 : 2);
    TgaImage back;
    ASSERT_TRUE(ReadTga(bytes, back)) << rle;
    EXPECT_EQ(back, image) << rle;
  }
  // The plain form needs at least 300 * 3 * 4 = 3600 bytes of pixels, and runs must bring the file
  // under half its size.
  EXPECT_LT(WriteTga(image, true).size(), WriteTga(image, false).size() / 2);
  const TgaImage one = MakeTgaImage(1, 1, 0xABCDEF01);
  TgaImage back;
  ASSERT_TRUE(ReadTga(WriteTga(one, true), back));
  EXPECT_EQ(back, one);
  // A picture whose bytes do not match its size is not written.
  TgaImage broken = one;
  broken.rgba.pop_back();
  EXPECT_TRUE(WriteTga(broken).empty());
  EXPECT_TRUE(MakeTgaImage(0, 5).rgba.empty());
  EXPECT_TRUE(MakeTgaImage(kTgaSideMax + 1, 1).rgba.empty());
}

TEST(TgaImage, DamagedFilesAreRefusedAndThePictureKept) {
  // Exactly the pixel data of a 2 x 2 picture at 32 bits, so rows that use it whole are refused
  // for their header and not for missing bytes.
  const std::string pixels4x32 = std::string(16, '\x55');
  // Some rows claim far more than they hold: the 60000-entry map would need 240000 bytes where
  // four follow, and the 8000 x 8000 picture has a single run of 128 pixels.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"short header", TgaHeader(2, 2, 2, 32, 0x28).substr(0, 17)},
      {"colour-mapped", TgaHeader(1, 2, 2, 8, 0x20, 0, 1, 4, 24) + std::string(16, '\0')},
      {"run-length colour-mapped",
       TgaHeader(9, 2, 2, 8, 0x20, 0, 1, 4, 24) + std::string(16, '\0')},
      {"map type 2", TgaHeader(2, 2, 2, 32, 0x28, 0, 2) + pixels4x32},
      {"unknown type", TgaHeader(4, 2, 2, 32, 0x28) + pixels4x32},
      {"12-bit", TgaHeader(2, 2, 2, 12, 0x20) + pixels4x32},
      {"16-bit grey", TgaHeader(3, 2, 2, 16, 0x20) + pixels4x32},
      {"no width", TgaHeader(2, 0, 2, 32, 0x28) + pixels4x32},
      {"no height", TgaHeader(2, 2, 0, 32, 0x28) + pixels4x32},
      {"one pixel short", TgaHeader(2, 2, 2, 32, 0x28) + pixels4x32.substr(0, 15)},
      {"colour map past the end", TgaHeader(2, 1, 1, 32, 0x28, 0, 1, 60000, 32) + "abcd"},
      {"image ID past the end", TgaHeader(2, 1, 1, 32, 0x28, 200) + "abcd"},
      {"huge picture, few bytes", TgaHeader(10, 8000, 8000, 32, 0x28) + Raw({0xFF, 1, 2, 3, 4})},
      {"run past the picture", TgaHeader(10, 2, 2, 32, 0x28) + Raw({0x84, 1, 2, 3, 4})},
      {"raw packet past the picture",
       TgaHeader(10, 2, 2, 32, 0x28) + Raw({0x04}) + std::string(20, '\x01')},
      {"run without its pixel",
       TgaHeader(10, 2, 2, 32, 0x28) + Raw({0x81, 1, 2, 3, 4, 0x81, 1, 2})},
      {"raw packet cut short", TgaHeader(10, 2, 2, 32, 0x28) + Raw({0x03, 1, 2, 3, 4, 5, 6, 7})},
      {"packets end early", TgaHeader(11, 2, 2, 8, 0x20) + Raw({0x82, 7})},
  };
  const TgaImage before = MakeTgaImage(1, 1, 0x01020304);
  for (const auto& c : cases) {
    // Each case starts again from the known picture, so a reader that changed its output before
    // noticing the damage would be caught.
    TgaImage image = before;
    std::string error;
    EXPECT_FALSE(ReadTga(c.bytes, image, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_EQ(image, before) << c.what;
  }
}

TEST(TgaImage, SpriteCellsOutsideTheirTextureDrawNothing) {
  struct Case {
    int w, h, cellW, cellH, frame;
    bool ok;
    SpriteCellUv uv;
  };
  // Frames are counted along the rows. A 128-wide texture has 128 / 32 = 4 cells per row, so frame
  // 5 is column 1 of row 1 and spans 0.25 to 0.5 both ways. Frame 16 would start row 4, past the
  // bottom edge.
  const Case cases[] = {
      {128, 128, 32, 32, 0, true, {0, 0, 0.25f, 0.25f}},
      {128, 128, 32, 32, 5, true, {0.25f, 0.25f, 0.5f, 0.5f}},
      {128, 128, 32, 32, 15, true, {0.75f, 0.75f, 1, 1}},
      {128, 128, 32, 32, 16, false, {}},  // a fifth row the texture lacks
      {16, 128, 32, 32, 0, false, {}},    // narrower than one cell
      {128, 16, 32, 32, 0, false, {}},    // lower than one cell
      {128, 128, 0, 32, 0, false, {}},
      {128, 128, 32, 32, -1, false, {}},
      {64, 32, 32, 32, 1, true, {0.5f, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    SpriteCellUv uv;
    const bool ok = SpriteCell(c.w, c.h, c.cellW, c.cellH, c.frame, uv);
    EXPECT_EQ(ok, c.ok) << c.w << "x" << c.h << " frame " << c.frame;
    // A refused cell has no coordinates to compare, and a wrong verdict has already been reported
    // above.
    if (!ok || !c.ok) continue;
    EXPECT_FLOAT_EQ(uv.u0, c.uv.u0) << c.frame;
    EXPECT_FLOAT_EQ(uv.v0, c.uv.v0) << c.frame;
    EXPECT_FLOAT_EQ(uv.u1, c.uv.u1) << c.frame;
    EXPECT_FLOAT_EQ(uv.v1, c.uv.v1) << c.frame;
  }
}

}  // namespace
}  // namespace qv
