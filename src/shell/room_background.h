// A room's background picture: its wallpaper bitmap tiled or stretched over
// the room window, or a vertical two-colour gradient. The colours are kept as
// the layout files spell them: red in the low byte, then green, then blue.
// Main thread only (it paints).
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>
#include <cstdint>

class QPainter;

namespace qv {

struct RoomInfo;

// Bitmaps narrower or lower than this are tiled; larger ones are stretched.
inline constexpr int kTileBelow = 512;

QColor ColorFromColorRef(std::uint32_t colour);
std::uint32_t ColorRefFromColor(const QColor& colour);

// A vertical gradient over the rectangle, top colour to bottom colour;
// nothing for a rectangle of negative width or height.
void FillGradientV(QPainter& painter, const QRect& rect, std::uint32_t top, std::uint32_t bottom);

// A new picture of the size for the room: its bitmap (kind 1) tiled from the
// top-left corner when it is narrower or lower than 512 pixels, else
// stretched over the whole picture; its gradient (kind 0) top to bottom. Null
// for a missing room or an empty size. A bitmap room without a picture shows
// black, as its 1 x 1 placeholder would.
QImage RenderRoomBackground(const RoomInfo* room, const QSize& size);

}  // namespace qv
