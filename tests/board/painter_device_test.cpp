// The flat boards' painter device: screen quads drawn with a QPainter into
// a picture, textured (straight, stretched, tiled, tinted, faded) and plain;
// large pieces kept and copied give the pixels a direct drawing gives.
#include <gtest/gtest.h>

#include <QBrush>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QTransform>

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

// A 40 x 150 texture whose texels all differ, half transparent in its
// lower third: smoothing, a shifted sample or a lost alpha all show. Taller
// than the bands the device copies in.
std::shared_ptr<r3d::Texture> Ramp() {
  auto texture = std::make_shared<r3d::Texture>();
  texture->name = "ramp";
  texture->width = 40;
  texture->height = 150;
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 40; ++x)
      texture->rgba.insert(
          texture->rgba.end(),
          {static_cast<std::uint8_t>(x * 6), static_cast<std::uint8_t>(y),
           static_cast<std::uint8_t>(255 - x * 3), static_cast<std::uint8_t>(y < 100 ? 255 : 128)});
  return texture;
}

// The largest difference of any channel between two pictures.
int LargestDifference(const QImage& a, const QImage& b) {
  int worst = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                        std::abs(qBlue(p) - qBlue(q))});
    }
  return worst;
}

// Large upright quads as the device draws them (three times: the last two
// from what it kept, the last with the painter moved by whole pixels)
// against the same part of the texture drawn straight with a QPainter,
// smoothed, or as a repeating brush for a tiled quad.
TEST(PainterDevice, LargePiecesKeptAndCopiedMatchADirectDrawing) {
  r3d::Material material;
  material.texture = Ramp();
  QImage texture(40, 150, QImage::Format_RGBA8888);
  std::copy(material.texture->rgba.begin(), material.texture->rgba.end(), texture.bits());
  texture = texture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const struct {
    const char* what;
    QRectF target;
    float u0, v0, u1, v1;
    float alpha;
  } cases[] = {
      {"stretched", {3, 5, 200, 190}, 0, 0, 1, 1, 1},
      {"an edge column stretched, as the background's sides",
       {0, 0, 37, 180},
       0.5f / 40,
       0,
       0.5f / 40,
       1,
       1},
      {"an edge row stretched", {20, 0, 150, 70}, 0, 149.5f / 150, 1, 149.5f / 150, 1},
      {"at fractions of a pixel", {10.5, 7.5, 120.25, 100.75}, 0, 0, 1, 1, 1},
      {"faded", {0, 0, 180, 160}, 0, 0, 1, 1, 0.5f},
      {"unscaled", {4, 6, 40, 150}, 0, 0, 1, 1, 1},
      {"a strip repeated down its height", {2, 0, 6, 200}, 0, 0, 0.15f, 3, 1},
      {"repeated both ways", {0, 0, 100, 190}, 0, 0, 3, 2, 1},
  };
  for (const auto& c : cases) {
    const auto quad =
        Quad(static_cast<float>(c.target.x()), static_cast<float>(c.target.y()),
             static_cast<float>(c.target.width()), static_cast<float>(c.target.height()), c.u0,
             c.v0, c.u1, c.v1, {1, 1, 1, c.alpha});
    for (const int shift : {0, 0, 13}) {
      QImage got(260, 220, QImage::Format_ARGB32_Premultiplied);
      got.fill(Qt::darkGray);
      {
        QPainter painter(&got);
        painter.translate(shift, shift);
        PainterDevice device(painter);
        device.DrawQuad(material, quad, true);
      }
      QImage want(260, 220, QImage::Format_ARGB32_Premultiplied);
      want.fill(Qt::darkGray);
      {
        QPainter painter(&want);
        painter.translate(shift, shift);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.setOpacity(c.alpha);
        if (c.u1 <= 1 && c.v1 <= 1) {
          double sx = c.u0 * 40.0, sw = (c.u1 - c.u0) * 40.0;
          double sy = c.v0 * 150.0, sh = (c.v1 - c.v0) * 150.0;
          // One texel column or row stretched: the middle of that texel.
          if (sw < 1e-6) {
            sx = std::floor(sx) + 0.25;
            sw = 0.5;
          }
          if (sh < 1e-6) {
            sy = std::floor(sy) + 0.25;
            sh = 0.5;
          }
          painter.drawImage(c.target, texture, QRectF(sx, sy, sw, sh));
        } else {
          QBrush brush(texture);
          brush.setTransform(QTransform::fromScale(c.target.width() / ((c.u1 - c.u0) * 40.0),
                                                   c.target.height() / ((c.v1 - c.v0) * 150.0)) *
                             QTransform::fromTranslate(c.target.x(), c.target.y()));
          painter.setPen(Qt::NoPen);
          painter.setBrush(brush);
          painter.drawPolygon(QPolygonF(c.target));
        }
      }
      EXPECT_LE(LargestDifference(got, want), 1) << c.what << ", moved by " << shift;
    }
    ClearPainterDeviceImages();
  }
}

// A texture changed in place (a new revision) shows its new pixels, not the
// piece kept from the old ones.
TEST(PainterDevice, AChangedTextureIsNotCopiedFromItsOldPiece) {
  r3d::Material material;
  material.texture = Checker();
  const auto quad = Quad(0, 0, 120, 120, 0, 0, 1, 1);
  QImage image(120, 120, QImage::Format_ARGB32_Premultiplied);
  const auto draw = [&] {
    image.fill(Qt::black);
    QPainter painter(&image);
    PainterDevice device(painter);
    device.DrawQuad(material, quad, true);
  };
  draw();
  EXPECT_EQ(image.pixelColor(10, 10).rgb(), QColor(Qt::red).rgb());
  for (std::size_t i = 0; i < material.texture->rgba.size(); i += 4) {
    material.texture->rgba[i] = 0;
    material.texture->rgba[i + 1] = 0;
    material.texture->rgba[i + 2] = 255;
  }
  ++material.texture->revision;
  draw();
  EXPECT_EQ(image.pixelColor(10, 10).rgb(), QColor(Qt::blue).rgb());
  ClearPainterDeviceImages();
}

}  // namespace
}  // namespace qv
