// The flat boards' painter device: screen quads drawn with a QPainter into
// a picture, textured (straight, stretched, tiled, tinted, faded) and plain.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "board/painter_device.h"

namespace qv {
namespace {

// A 4 x 4 texture of four 2 x 2 blocks: red, green / blue, white (blocks,
// so that the smoothing between texels stays inside each colour).
std::shared_ptr<r3d::Texture> Checker() {
  auto texture = std::make_shared<r3d::Texture>();
  texture->name = "checker";
  texture->width = 4;
  texture->height = 4;
  const std::uint8_t colours[4][4] = {
      {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      const auto& c = colours[(y / 2) * 2 + x / 2];
      texture->rgba.insert(texture->rgba.end(), c, c + 4);
    }
  return texture;
}

// A screen quad with its top-left corner at (x, y) (y downwards) and the
// texture from (u0, v0) to (u1, v1).
std::array<r3d::QuadVertex, 4> Quad(float x, float y, float w, float h, float u0, float v0,
                                    float u1, float v1,
                                    std::array<float, 4> colour = {1, 1, 1, 1}) {
  return {r3d::QuadVertex{{x, y, 0}, colour, u0, v0},
          r3d::QuadVertex{{x, y + h, 0}, colour, u0, v1},
          r3d::QuadVertex{{x + w, y + h, 0}, colour, u1, v1},
          r3d::QuadVertex{{x + w, y, 0}, colour, u1, v0}};
}

QImage Draw(const r3d::Material& material, const std::array<r3d::QuadVertex, 4>& quad) {
  QImage image(40, 40, QImage::Format_RGBA8888);
  image.fill(Qt::black);
  {
    QPainter painter(&image);
    PainterDevice device(painter);
    device.DrawQuad(material, quad, true);
    device.DrawQuad(material, Quad(0, 0, 40, 40, 0, 0, 1, 1), false);  // not a screen quad
  }
  ClearPainterDeviceImages();
  return image;
}

TEST(PainterDevice, TexturedQuadsMapTheTextureOntoTheirCorners) {
  r3d::Material material;
  material.texture = Checker();
  const struct {
    const char* what;
    std::array<r3d::QuadVertex, 4> quad;
    QPoint point;
    QColor colour;
  } cases[] = {
      {"stretched, top left", Quad(0, 0, 20, 20, 0, 0, 1, 1), {4, 4}, Qt::red},
      {"stretched, top right", Quad(0, 0, 20, 20, 0, 0, 1, 1), {15, 4}, Qt::green},
      {"stretched, bottom left", Quad(0, 0, 20, 20, 0, 0, 1, 1), {4, 15}, Qt::blue},
      {"moved", Quad(20, 20, 20, 20, 0, 0, 1, 1), {35, 35}, Qt::white},
      {"outside the quad", Quad(0, 0, 20, 20, 0, 0, 1, 1), {30, 30}, Qt::black},
      {"the right half", Quad(0, 0, 20, 20, 0.5f, 0, 1, 1), {4, 4}, Qt::green},
      {"tiled twice", Quad(0, 0, 40, 40, 0, 0, 2, 2), {24, 4}, Qt::red},
      {"tiled twice, second green", Quad(0, 0, 40, 40, 0, 0, 2, 2), {34, 4}, Qt::green},
      {"tinted", Quad(0, 0, 20, 20, 0, 0, 1, 1, {0, 1, 1, 1}), {15, 15}, Qt::cyan},
  };
  for (const auto& c : cases) {
    const QColor got = Draw(material, c.quad).pixelColor(c.point);
    EXPECT_EQ(got.rgb(), c.colour.rgb()) << c.what << ": " << got.name().toStdString();
  }
}

TEST(PainterDevice, PlainQuadsTakeTheVertexColourAndFadedOnesBlend) {
  r3d::Material plain;
  QImage image = Draw(plain, Quad(5, 5, 10, 10, 0, 0, 1, 1, {1, 1, 0, 1}));
  EXPECT_EQ(image.pixelColor(8, 8).rgb(), QColor(Qt::yellow).rgb());
  EXPECT_EQ(image.pixelColor(20, 20).rgb(), QColor(Qt::black).rgb());
  image = Draw(plain, Quad(5, 5, 10, 10, 0, 0, 1, 1, {1, 1, 1, 0.5f}));
  EXPECT_NEAR(image.pixelColor(8, 8).red(), 128, 2);
  image = Draw(plain, Quad(5, 5, 10, 10, 0, 0, 1, 1, {1, 1, 1, 0}));
  EXPECT_EQ(image.pixelColor(8, 8).rgb(), QColor(Qt::black).rgb());
  // One column of texels stretched over the quad's width.
  r3d::Material textured;
  textured.texture = Checker();
  image = Draw(textured, Quad(5, 5, 10, 20, 0.125f, 0, 0.125f, 1));
  EXPECT_EQ(image.pixelColor(12, 8).rgb(), QColor(Qt::red).rgb());
  EXPECT_EQ(image.pixelColor(12, 20).rgb(), QColor(Qt::blue).rgb());
  EXPECT_EQ(image.pixelColor(20, 8).rgb(), QColor(Qt::black).rgb());
}

}  // namespace
}  // namespace qv
