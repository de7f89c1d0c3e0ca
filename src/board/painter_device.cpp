#include "board/painter_device.h"

#include <QBrush>
#include <QPainter>
#include <QPolygonF>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <string>

#include "platform/gui_thread.h"

namespace qv {

namespace {

// A texture by address and name: one made at a freed one's address has
// another file's name.
struct ImageKey {
  const r3d::Texture* texture;
  std::string name;
  std::uint32_t revision;
  std::uint32_t tint;
  bool operator<(const ImageKey& o) const {
    return std::tie(texture, revision, tint, name) <
           std::tie(o.texture, o.revision, o.tint, o.name);
  }
};

std::map<ImageKey, QImage>& Images() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static std::map<ImageKey, QImage> images;
  return images;
}

std::uint32_t ColourByte(float c) {
  return static_cast<std::uint32_t>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255));
}

}  // namespace

void ClearPainterDeviceImages() {
  Images().clear();
}

const QImage& PainterDevice::Image(const r3d::Texture& texture, std::uint32_t tint) {
  auto& images = Images();
  // Textures come and go with the menus: a full cache starts again.
  if (images.size() > 512) images.clear();
  const ImageKey key{&texture, texture.name, texture.revision, tint};
  auto it = images.find(key);
  if (it != images.end()) return it->second;
  QImage image(texture.width, texture.height, QImage::Format_RGBA8888);
  const std::size_t bytes = static_cast<std::size_t>(texture.width) * texture.height * 4;
  if (texture.rgba.size() >= bytes) std::copy_n(texture.rgba.data(), bytes, image.bits());
  if (tint != 0xFFFFFF) {
    const std::uint32_t r = tint >> 16 & 0xFF, g = tint >> 8 & 0xFF, b = tint & 0xFF;
    std::uint8_t* p = image.bits();
    for (std::size_t i = 0; i < bytes; i += 4) {
      p[i] = static_cast<std::uint8_t>(p[i] * r / 255);
      p[i + 1] = static_cast<std::uint8_t>(p[i + 1] * g / 255);
      p[i + 2] = static_cast<std::uint8_t>(p[i + 2] * b / 255);
    }
  }
  // The format QPainter draws fastest.
  return images.emplace(key, image.convertToFormat(QImage::Format_ARGB32_Premultiplied))
      .first->second;
}

// An upright quad that shows a part of the texture without repeating it:
// the picture's part drawn into the rectangle, much faster than a mapped
// brush. False for any other quad.
bool PainterDevice::DrawUpright(const std::array<r3d::QuadVertex, 4>& q, const QImage& image,
                                float alpha) {
  const auto& p0 = q[0].position;
  const auto& p1 = q[1].position;
  const auto& p2 = q[2].position;
  const auto& p3 = q[3].position;
  if (p0.x != p1.x || p2.x != p3.x || p0.y != p3.y || p1.y != p2.y) return false;
  if (q[0].u != q[1].u || q[2].u != q[3].u || q[0].v != q[3].v || q[1].v != q[2].v) return false;
  const float u0 = q[0].u, u1 = q[3].u, v0 = q[0].v, v1 = q[1].v;
  constexpr float kEdge = 1e-4f;
  if (u0 < -kEdge || u1 > 1 + kEdge || v0 < -kEdge || v1 > 1 + kEdge || u1 < u0 || v1 < v0 ||
      p3.x <= p0.x || p1.y <= p0.y)
    return false;
  const double w = image.width(), h = image.height();
  double sx = u0 * w, sw = (u1 - u0) * w, sy = v0 * h, sh = (v1 - v0) * h;
  // One column or row of texels stretched: that texel's middle.
  if (sw < 1e-6) {
    sx = std::clamp(std::floor(sx), 0.0, w - 1) + 0.25;
    sw = 0.5;
  }
  if (sh < 1e-6) {
    sy = std::clamp(std::floor(sy), 0.0, h - 1) + 0.25;
    sh = 0.5;
  }
  painter_.setOpacity(painter_.opacity() * alpha);
  painter_.drawImage(QRectF(p0.x, p0.y, p3.x - p0.x, p1.y - p0.y), image, QRectF(sx, sy, sw, sh));
  return true;
}

void PainterDevice::DrawQuad(const r3d::Material& material,
                             const std::array<r3d::QuadVertex, 4>& corners, bool screen) {
  if (!screen) return;
  const auto& c = corners[0].colour;
  const float alpha = std::clamp(c[3] * material.colour[3], 0.0f, 1.0f);
  if (alpha <= 0) return;
  QPolygonF polygon;
  for (const r3d::QuadVertex& v : corners)
    polygon << QPointF(v.position.x, v.position.y);
  painter_.save();
  painter_.setPen(Qt::NoPen);
  painter_.setRenderHint(QPainter::SmoothPixmapTransform, true);
  const r3d::Texture* texture = material.texture.get();
  if (texture == nullptr || texture->width <= 0 || texture->height <= 0 || texture->rgba.empty()) {
    painter_.setBrush(QColor::fromRgbF(std::clamp(c[0], 0.0f, 1.0f), std::clamp(c[1], 0.0f, 1.0f),
                                       std::clamp(c[2], 0.0f, 1.0f), alpha));
    painter_.drawPolygon(polygon);
    painter_.restore();
    return;
  }
  const double w = texture->width, h = texture->height;
  const std::uint32_t tint = ColourByte(c[0]) << 16 | ColourByte(c[1]) << 8 | ColourByte(c[2]);
  if (DrawUpright(corners, Image(*texture, tint), alpha)) {
    painter_.restore();
    return;
  }
  // The affine map from texture pixels to the view through three corners.
  const auto& p0 = corners[0];
  const auto& p1 = corners[1];
  const auto& p3 = corners[3];
  const double s0 = p0.u * w, t0 = p0.v * h;
  double a11 = p1.u * w - s0, a12 = p3.u * w - s0;
  double a21 = p1.v * h - t0, a22 = p3.v * h - t0;
  // A quad that stretches one row or column of texels over its width or
  // height: a sliver of a texel stands for it.
  constexpr double kSliver = 1e-3;
  if (std::abs(a12) < 1e-9 && std::abs(a11) < 1e-9) a12 = kSliver;
  if (std::abs(a21) < 1e-9 && std::abs(a22) < 1e-9) a21 = kSliver;
  const double det = a11 * a22 - a12 * a21;
  if (std::abs(det) < 1e-9) {
    painter_.restore();
    return;
  }
  const double b11 = p1.position.x - p0.position.x, b12 = p3.position.x - p0.position.x;
  const double b21 = p1.position.y - p0.position.y, b22 = p3.position.y - p0.position.y;
  // M = B * inverse(A).
  const double i11 = a22 / det, i12 = -a12 / det, i21 = -a21 / det, i22 = a11 / det;
  const double m11 = b11 * i11 + b12 * i21, m12 = b11 * i12 + b12 * i22;
  const double m21 = b21 * i11 + b22 * i21, m22 = b21 * i12 + b22 * i22;
  const double dx = p0.position.x - (m11 * s0 + m12 * t0);
  const double dy = p0.position.y - (m21 * s0 + m22 * t0);
  QBrush brush(Image(*texture, tint));
  brush.setTransform(QTransform(m11, m21, m12, m22, dx, dy));
  painter_.setOpacity(painter_.opacity() * alpha);
  painter_.setBrush(brush);
  painter_.drawPolygon(polygon);
  painter_.restore();
}

}  // namespace qv
