/*
 * Paints a room's background into a new image, as a gradient or from its wallpaper, and converts
 * between packed colours and QColor.
 */
#include "shell/room_background.h"

#include <QLinearGradient>
#include <QPainter>

#include "shell/room_system.h"

namespace qv {

// 0x336699 gives red 0x99, green 0x66 and blue 0x33. The top byte is ignored.
QColor ColorFromColorRef(std::uint32_t colour) {
  return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                static_cast<int>((colour >> 16) & 0xFF));
}

// Alpha is dropped and the top byte is 0.
std::uint32_t ColorRefFromColor(const QColor& colour) {
  return static_cast<std::uint32_t>(colour.red()) |
         (static_cast<std::uint32_t>(colour.green()) << 8) |
         (static_cast<std::uint32_t>(colour.blue()) << 16);
}

void FillGradientV(QPainter& painter, const QRect& rect, std::uint32_t top, std::uint32_t bottom) {
  if (rect.width() < 0 || rect.height() < 0) return;
  // The gradient runs down the left edge, so each row has a single colour.
  QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
  gradient.setColorAt(0, ColorFromColorRef(top));
  gradient.setColorAt(1, ColorFromColorRef(bottom));
  painter.fillRect(rect, gradient);
}

QImage RenderRoomBackground(const RoomInfo* room, const QSize& size) {
  if (room == nullptr || size.isEmpty()) return {};
  QImage image(size, QImage::Format_RGB32);
  if (image.isNull()) return {};
  QPainter painter(&image);
  // Kinds other than 1 all take the gradient.
  if (room->wallpaperKind != 1) {
    FillGradientV(painter, image.rect(), room->gradient[0], room->gradient[1]);
    return image;
  }
  const QImage& wallpaper = room->wallpaper;
  if (wallpaper.isNull()) {
    image.fill(Qt::black);
  } else if (wallpaper.width() < kTileBelow || wallpaper.height() < kTileBelow) {
    // A bitmap that is not null is at least 1 x 1, so both loops advance. One of 300 x 600 is
    // tiled, as one short side is enough.
    for (int y = 0; y < size.height(); y += wallpaper.height())
      for (int x = 0; x < size.width(); x += wallpaper.width())
        painter.drawImage(QPoint(x, y), wallpaper);
  } else {
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(image.rect(), wallpaper);
  }
  return image;
}

}  // namespace qv
