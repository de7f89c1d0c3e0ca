// The arrow styles and shapes, the icon files and the background texture of
// the 3D board, without a board.
#include "render3d/board_pictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace qv::r3d {
namespace {

TEST(ArrowStyles, EachColourCodeTakesItsStyle) {
  struct Case {
    int code;
    const char* style;  // "" for the default material
  };
  const Case cases[] = {
      {0, "Pin"},
      {1, "Legal"},
      {2, ""},
      {3, "Legal"},
      {4, ""},
      {5, "Legal"},
      {6, "Black"},
      {7, "White"},
      {8, "Capture_Thick"},
      {9, "Capture"},
      {10, "Check"},
      {11, "Check_Thick"},
      {12, "Black_Thick"},
      {13, "Legal_Thick"},
      {14, "Pin_Thick"},
      {15, "White_Thick"},
      {16, "Yellow"},
      {17, "Yellow_Thick"},
      {18, "Skewer"},
      {19, "Skewer_Thick"},
      {20, "Erase"},
      {21, "Defense_Thick"},
      {22, "Defense"},
      {23, ""},
      {30, ""},
      {255, ""},
      {-1, ""},
  };
  for (const Case& c : cases)
    EXPECT_STREQ(ArrowStyleName(ArrowStyleOfCode(c.code)), c.style) << c.code;
  // Only the two pin styles repeat their body.
  for (int code = -1; code < 30; ++code)
    EXPECT_EQ(ArrowBodyRepeats(code), code == 0 || code == 14) << code;
}

float Distance(const Vec3& a, const Vec3& b) {
  return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
}

TEST(ArrowShape, HeadBodyAndTailFillTheArrowLessItsGaps) {
  // Along +z at height 0.03: the head's tip edge at the end point, less the
  // gap at that end; the tail's far edge at the start, less its gap.
  struct Case {
    float length, gapFrom, gapTo, body;
  };
  const Case cases[] = {
      {10, 0, 0, 10 - 1.5f - 0.1875f},
      {10, 0.4f, 0.4f, 10 - 1.5f - 0.1875f - 0.8f},
      {2.5f, 0.4f, 0, 2.5f - 1.5f - 0.1875f - 0.4f},
      {2.2f, 0.4f, 0.4f, 0},  // too short for a body: head and tail remain
  };
  for (const Case& c : cases) {
    const Vec3 from{1, 0.03f, 0}, to{1, 0.03f, c.length};
    const ArrowQuads q = MakeArrowQuads(from, to, c.gapFrom, c.gapTo, false);
    EXPECT_NEAR(q.bodyLength, c.body, 1e-5f) << c.length << " " << c.gapTo;
    EXPECT_FLOAT_EQ(q.bodyV, 1);
    EXPECT_NEAR(q.head[0].z, c.length - c.gapTo, 1e-5f);
    EXPECT_NEAR(q.head[1].z, c.length - c.gapTo - 1.5f, 1e-5f);
    EXPECT_NEAR(q.tail[1].z, c.length - c.gapTo - 1.5f - c.body - 0.1875f, 1e-5f);
    // Every quad is the arrow's width across, centred on the line.
    for (const auto* quad : {&q.head, &q.body, &q.tail}) {
      EXPECT_NEAR(Distance((*quad)[0], (*quad)[3]), kArrowWidth, 1e-5f);
      EXPECT_NEAR(Distance((*quad)[1], (*quad)[2]), kArrowWidth, 1e-5f);
      EXPECT_NEAR(((*quad)[0].x + (*quad)[3].x) / 2, 1, 1e-5f);
      for (const Vec3& p : *quad)
        EXPECT_FLOAT_EQ(p.y, 0.03f);
    }
    // The parts join without a seam.
    EXPECT_EQ(q.body[0], q.head[1]);
    EXPECT_EQ(q.body[3], q.head[2]);
    EXPECT_EQ(q.tail[0], q.body[1]);
    EXPECT_EQ(q.tail[3], q.body[2]);
  }
  // A pin body of one unit shows its picture four times.
  const ArrowQuads pin = MakeArrowQuads({0, 0, 0}, {1 + 1.5f + 0.1875f, 0, 0}, 0, 0, true);
  EXPECT_NEAR(pin.bodyLength, 1, 1e-5f);
  EXPECT_NEAR(pin.bodyV, 4, 1e-4f);
  // A diagonal arrow lies across its line too.
  const ArrowQuads diagonal = MakeArrowQuads({0, 0, 0}, {3, 0, 4}, 0, 0, false);
  Vec3 across;
  Vec3Sub(across, diagonal.head[3], diagonal.head[0]);
  EXPECT_NEAR(across.x * 3 + across.z * 4, 0, 1e-5f);
}

TEST(ArrowOrder, LastSlotFirstAndOneEraserAtTheEnd) {
  std::vector<int> colours(100, -1);
  colours[0] = 9;
  colours[3] = kArrowErase;
  colours[5] = 0;
  colours[7] = kArrowErase;
  colours[99] = 16;
  EXPECT_EQ(ArrowDrawOrder(colours), (std::vector<int>{99, 5, 0, 3}));
  EXPECT_TRUE(ArrowDrawOrder(std::vector<int>(100, -1)).empty());
}

TEST(PieceIcons, FilesByFigureIndexAndSet) {
  struct Case {
    int set, figure;
    const char* file;
  };
  const Case cases[] = {
      {0, 0, "Pawn_B.tga"},
      {0, 1, "Pawn_W.tga"},
      {0, 4, "Knight_B.tga"},
      {0, 11, "King_W.tga"},
      {1, 0, "Pawn_B.tga"},
      {1, 3, "Rook_W_p.tga"},
      {1, 6, "Bishop_B_p.tga"},
      {1, 9, "Queen_W_p.tga"},
      {1, 10, "King_B.tga"},
      {2, 0, ""},
      {-1, 0, ""},
      {0, 12, ""},
      {1, -1, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PieceIconFile(c.set, c.figure), c.file) << c.set << " " << c.figure;
}

TEST(BackgroundTexture, SidesGoToPowersOfTwo) {
  struct Case {
    int width, height, max, outWidth, outHeight;
  };
  const Case cases[] = {
      {600, 400, 2048, 1024, 512},
      {1024, 600, 2048, 2048, 1024},
      {1024, 600, 1024, 1024, 1024},
      {512, 512, 2048, 512, 512},
      {1, 3, 2048, 2, 4},
      {256, 100, 2048, 512, 128},
      {5000, 3000, 4096, 4096, 4096},
  };
  for (const Case& c : cases) {
    int w = 0, h = 0;
    BackgroundTextureSize(c.width, c.height, c.max, w, h);
    EXPECT_EQ(w, c.outWidth) << c.width << "x" << c.height;
    EXPECT_EQ(h, c.outHeight) << c.width << "x" << c.height;
  }
}

TEST(BackgroundTexture, BgrRowsBecomeStretchedRgba) {
  // Three by two pixels in rows padded to 12 bytes: blue, green, red over
  // white, black, grey.
  const std::uint8_t rows[] = {255, 0,   0,   0, 255, 0, 0,   0,   255, 9, 9, 9,
                               255, 255, 255, 0, 0,   0, 128, 128, 128, 9, 9, 9};
  const BackgroundTexture t = MakeBackgroundTexture(rows, sizeof rows, 3, 2, 12, 2048);
  ASSERT_EQ(t.width, 4);
  ASSERT_EQ(t.height, 4);
  ASSERT_EQ(t.rgba.size(), 64u);
  const auto pixel = [&](int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * 4 + static_cast<std::size_t>(x)) * 4;
    return std::array<int, 4>{t.rgba[i], t.rgba[i + 1], t.rgba[i + 2], t.rgba[i + 3]};
  };
  EXPECT_EQ(pixel(0, 0), (std::array<int, 4>{0, 0, 255, 255}));  // blue
  EXPECT_EQ(pixel(2, 1), (std::array<int, 4>{0, 255, 0, 255}));  // green
  EXPECT_EQ(pixel(3, 0), (std::array<int, 4>{255, 0, 0, 255}));  // red
  EXPECT_EQ(pixel(0, 3), (std::array<int, 4>{255, 255, 255, 255}));
  EXPECT_EQ(pixel(3, 2), (std::array<int, 4>{128, 128, 128, 255}));
  // Rows that do not fit their bytes give no texture.
  EXPECT_TRUE(MakeBackgroundTexture(rows, sizeof rows, 3, 2, 8, 2048).rgba.empty());
  EXPECT_TRUE(MakeBackgroundTexture(rows, 20, 3, 2, 12, 2048).rgba.empty());  // 21 needed
  EXPECT_TRUE(MakeBackgroundTexture(rows, sizeof rows, 3, 3, 12, 2048).rgba.empty());
  EXPECT_TRUE(MakeBackgroundTexture(rows, sizeof rows, 0, 2, 12, 2048).rgba.empty());
  EXPECT_TRUE(MakeBackgroundTexture(nullptr, 0, 3, 2, 12, 2048).rgba.empty());
}

TEST(BackgroundTexture, LargePicturesStretchSmallOnesRepeat) {
  struct Case {
    int pw, ph, tw, th, vw, vh, menu;
    float u1, vTop, vBottom;
  };
  const Case cases[] = {
      {600, 400, 1024, 512, 800, 600, 0, 1, -1, 0},
      {600, 400, 1024, 512, 800, 600, 30, 1, -1, -0.05f},
      {100, 50, 128, 64, 800, 600, 0, 8, 0, 12},
      {100, 50, 128, 64, 800, 600, 10, 8, -0.2f, 11.8f},
      {100, 70, 128, 128, 400, 300, 0, 4, 5 - 300.0f / 70, 5},
      {1024, 400, 2048, 512, 800, 600, 0, 1, -1, 0},
      {500, 600, 512, 1024, 800, 600, 0, 1, -1, 0},
  };
  for (const Case& c : cases) {
    const BackgroundUv uv = BackgroundQuadUv(c.pw, c.ph, c.tw, c.th, c.vw, c.vh, c.menu);
    EXPECT_NEAR(uv.u1, c.u1, 1e-5f) << c.pw << "x" << c.ph << " menu " << c.menu;
    EXPECT_NEAR(uv.vTop, c.vTop, 1e-5f) << c.pw << "x" << c.ph << " menu " << c.menu;
    EXPECT_NEAR(uv.vBottom, c.vBottom, 1e-5f) << c.pw << "x" << c.ph << " menu " << c.menu;
  }
}

}  // namespace
}  // namespace qv::r3d
