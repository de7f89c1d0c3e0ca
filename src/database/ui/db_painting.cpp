#include "database/ui/db_painting.h"

#include <QApplication>
#include <QPalette>

#include <memory>

#include "gui/skin/gui_skin.h"
#include "gui/skin/skin_style.h"

namespace qv::db {

namespace {

bool Inside(const QImage& image, int x, int y, int width, int height) {
  return width > 0 && height > 0 && x >= 0 && y >= 0 && x <= image.width() - width &&
         y <= image.height() - height;
}

// The skin's border colour for the frames; before a skin is loaded (start-up,
// tests) the palette's dark shade stands in.
QColor SkinBorderColour() {
  if (std::shared_ptr<const SkinSet> skin = CurrentSkin())
    return ToQColor(skin->controls.borderColor1);
  return QApplication::palette().color(QPalette::Dark);
}

void OnePixelFrame(QPainter& painter, const QRect& r, const QColor& colour) {
  if (r.width() <= 0 || r.height() <= 0) return;
  painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), colour);
  painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), colour);
  painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), colour);
  painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), colour);
}

}  // namespace

bool MakeMaskedRow(QImage& dest, int x, int y, int width, int height, QImage& source, int sourceX,
                   int sourceY, QRgb transparent) {
  if (dest.isNull() || source.isNull() || !Inside(dest, x, y, width, height) ||
      !Inside(source, sourceX, sourceY, width, height))
    return false;
  const QRgb key = transparent & 0xFFFFFF;
  for (int row = 0; row < height; ++row)
    for (int col = 0; col < width; ++col) {
      const bool clear = (source.pixel(sourceX + col, sourceY + row) & 0xFFFFFF) == key;
      dest.setPixel(x + col, y + row, clear ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
      if (clear) source.setPixel(sourceX + col, sourceY + row, qRgb(0, 0, 0));
    }
  return true;
}

void DrawMaskedPiece(QPainter& painter, int x, int y, int cell, const QImage& prepared, int imageX,
                     int imageY, int maskX, int maskY) {
  const QPainter::CompositionMode mode = painter.compositionMode();
  painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
  painter.drawImage(QPoint(x, y), prepared, QRect(maskX, maskY, cell, cell));
  painter.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
  painter.drawImage(QPoint(x, y), prepared, QRect(imageX, imageY, cell, cell));
  painter.setCompositionMode(mode);
}

int ControlFrameWidth(unsigned style) {
  if (style == kFrameClientEdge) return 1;
  if (style == kFrameModal) return 3;
  return 2;
}

void DrawControlFrame(QPainter& painter, const QRect& rect, unsigned style) {
  DrawControlFrame(painter, rect, style, SkinBorderColour());
}

void DrawControlFrame(QPainter& painter, const QRect& rect, unsigned style, const QColor& border) {
  if (style == kFrameClientEdge) {
    OnePixelFrame(painter, rect, QColor(1, 1, 1));
    return;
  }
  const bool staticEdge =
      style == kFrameStaticEdge || style == (kFrameStaticEdge | kFrameClientEdge);
  const int inset = staticEdge ? 1 : 2;
  OnePixelFrame(painter, rect.adjusted(inset, inset, -inset, -inset), border);
}

void DrawTwoColourFrame(QPainter& painter, const QRect& rect, int width, const QColor& first,
                        const QColor& second) {
  if (width <= 0) return;
  // Exclusive right and bottom, as the rectangle of a window's client area.
  const int left = rect.left(), top = rect.top();
  const int right = rect.left() + rect.width(), bottom = rect.top() + rect.height();
  // The first colour owns the bottom-left corner, the second the top-right.
  painter.fillRect(QRect(left, top, width, bottom - top), first);
  painter.fillRect(QRect(left, top, right - width - left, width), first);
  painter.fillRect(QRect(right - width, top, width, bottom - width - top), second);
  painter.fillRect(QRect(left + width, bottom - width, right - left - width, width), second);
}

}  // namespace qv::db
