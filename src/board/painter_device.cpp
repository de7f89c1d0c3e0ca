#include "board/painter_device.h"

#include <QBrush>
#include <QPaintDevice>
#include <QPainter>
#include <QPolygonF>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <optional>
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

// An upright quad drawn once into a picture of its own and kept: the start
// page's background stretches edge texels over most of the window and its
// sides repeat a strip down its height, and smooth scaling or a textured
// fill of that much every frame cost milliseconds (a fill that tall is also
// spread over Qt's worker threads, waking them each time). The key is the
// texture's picture, how it maps onto the quad, and the quad's size and
// place inside its first pixel, so a piece drawn whole pixels away looks
// the same.
struct PieceKey {
  qint64 image;
  std::array<double, 6> mapping;
  double fx, fy, w, h;
  bool operator<(const PieceKey& o) const {
    return std::tie(image, mapping, fx, fy, w, h) <
           std::tie(o.image, o.mapping, o.fx, o.fy, o.w, o.h);
  }
};

struct Pieces {
  std::map<PieceKey, QImage> images;
  qint64 pixels = 0;
};

Pieces& CachedPieces() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static Pieces pieces;
  return pieces;
}

// Smaller quads are drawn as they come: they are cheap already.
bool WorthCaching(const QRectF& quad) {
  return quad.width() * quad.height() >= 4096 || quad.height() >= 64;
}

// A few windows' worth of pieces; a full cache starts again.
constexpr qint64 kCachedPiecePixels = 16 << 20;

// The piece of the quad, drawn by the function at the quad's place moved
// to the picture's first pixel.
template <typename DrawFunction>
const QImage& CachedPiece(const PieceKey& key, DrawFunction&& draw) {
  Pieces& pieces = CachedPieces();
  auto it = pieces.images.find(key);
  if (it != pieces.images.end()) return it->second;
  QImage piece(static_cast<int>(std::ceil(key.fx + key.w)),
               static_cast<int>(std::ceil(key.fy + key.h)), QImage::Format_ARGB32_Premultiplied);
  piece.fill(Qt::transparent);
  {
    QPainter painter(&piece);
    painter.setPen(Qt::NoPen);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    draw(painter);
  }
  // An opaque piece is copied, not blended, when it is drawn.
  bool opaque = true;
  for (int y = 0; y < piece.height() && opaque; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(piece.constScanLine(y));
    opaque = std::all_of(line, line + piece.width(), [](QRgb p) { return qAlpha(p) == 255; });
  }
  if (opaque) piece = piece.convertToFormat(QImage::Format_RGB32);
  const qint64 size = static_cast<qint64>(piece.width()) * piece.height();
  if (pieces.pixels + size > kCachedPiecePixels) {
    pieces.images.clear();
    pieces.pixels = 0;
  }
  pieces.pixels += size;
  return pieces.images.emplace(key, std::move(piece)).first->second;
}

// Copies the part of the picture to (x, y) unscaled, in bands of rows: the
// raster engine spreads a drawing 96 rows or taller over its worker threads,
// and for pictures of a menu's size waking them costs several times the
// copy. The pixels come out the same.
void DrawImageInBands(QPainter& painter, int x, int y, const QImage& image, const QRect& source) {
  constexpr int kBand = 64;
  for (int top = 0; top < source.height(); top += kBand) {
    const int rows = std::min(kBand, source.height() - top);
    painter.drawImage(QPoint(x, y + top), image,
                      QRect(source.x(), source.y() + top, source.width(), rows));
  }
}

bool Whole(double v) {
  return v == std::floor(v);
}

// The quad's corners when they make an upright rectangle with the first
// corner at the top left, as the menus' pictures are drawn.
std::optional<QRectF> UprightRect(const std::array<r3d::QuadVertex, 4>& q) {
  const auto& p0 = q[0].position;
  const auto& p1 = q[1].position;
  const auto& p2 = q[2].position;
  const auto& p3 = q[3].position;
  if (p0.x != p1.x || p2.x != p3.x || p0.y != p3.y || p1.y != p2.y) return std::nullopt;
  if (p3.x <= p0.x || p1.y <= p0.y) return std::nullopt;
  return QRectF(p0.x, p0.y, p3.x - p0.x, p1.y - p0.y);
}

std::uint32_t ColourByte(float c) {
  return static_cast<std::uint32_t>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255));
}

}  // namespace

void ClearPainterDeviceImages() {
  Images().clear();
  CachedPieces() = {};
}

// Whether a quad may come from the cache: the painter moves by whole
// pixels at most and draws one pixel a view pixel, so a cached piece lands
// on the pixels a direct drawing would.
bool PainterDevice::CanUseCachedPieces() const {
  const QTransform& transform = painter_.transform();
  return transform.type() <= QTransform::TxTranslate &&
         transform.dx() == std::floor(transform.dx()) &&
         transform.dy() == std::floor(transform.dy()) && painter_.device() != nullptr &&
         painter_.device()->devicePixelRatio() == 1;
}

const QImage& PainterDevice::Image(const r3d::Texture& texture, std::uint32_t tint) {
  auto& images = Images();
  // Textures come and go with the menus: a full cache starts again, and the
  // pieces drawn from its pictures go with it.
  if (images.size() > 512) {
    images.clear();
    CachedPieces() = {};
  }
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
  const QRectF target(p0.x, p0.y, p3.x - p0.x, p1.y - p0.y), source(sx, sy, sw, sh);
  const bool stretched =
      std::abs(sw - target.width()) > 1e-6 || std::abs(sh - target.height()) > 1e-6;
  if (stretched && WorthCaching(target) && CanUseCachedPieces()) {
    const double x0 = std::floor(target.x()), y0 = std::floor(target.y());
    const PieceKey key{image.cacheKey(), {sx, sy, sw, sh, 0, 0}, target.x() - x0,
                       target.y() - y0,  target.width(),         target.height()};
    const QImage& piece = CachedPiece(key, [&](QPainter& painter) {
      painter.drawImage(target.translated(-x0, -y0), image, source);
    });
    DrawImageInBands(painter_, static_cast<int>(x0), static_cast<int>(y0), piece, piece.rect());
    return true;
  }
  // A part copied as it is, on whole pixels.
  if (!stretched && Whole(target.x()) && Whole(target.y()) && Whole(sx) && Whole(sy) && Whole(sw) &&
      Whole(sh) && CanUseCachedPieces()) {
    DrawImageInBands(painter_, static_cast<int>(target.x()), static_cast<int>(target.y()), image,
                     QRect(static_cast<int>(sx), static_cast<int>(sy), static_cast<int>(sw),
                           static_cast<int>(sh)));
    return true;
  }
  painter_.drawImage(target, image, source);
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
  const QImage& image = Image(*texture, tint);
  painter_.setOpacity(painter_.opacity() * alpha);
  // A tall or large upright quad repeating its texture: from the cache.
  if (const auto rect = UprightRect(corners); rect && WorthCaching(*rect) && CanUseCachedPieces()) {
    const double x0 = std::floor(rect->x()), y0 = std::floor(rect->y());
    const PieceKey key{image.cacheKey(), {m11, m21, m12, m22, dx - x0, dy - y0},
                       rect->x() - x0,   rect->y() - y0,
                       rect->width(),    rect->height()};
    const QImage& piece = CachedPiece(key, [&](QPainter& painter) {
      QBrush brush(image);
      brush.setTransform(QTransform(m11, m21, m12, m22, dx - x0, dy - y0));
      painter.setBrush(brush);
      painter.drawPolygon(polygon.translated(-x0, -y0));
    });
    DrawImageInBands(painter_, static_cast<int>(x0), static_cast<int>(y0), piece, piece.rect());
    painter_.restore();
    return;
  }
  QBrush brush(image);
  brush.setTransform(QTransform(m11, m21, m12, m22, dx, dy));
  painter_.setBrush(brush);
  painter_.drawPolygon(polygon);
  painter_.restore();
}

}  // namespace qv
