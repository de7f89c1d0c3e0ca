// Drawing helpers of the database's board controls and custom frames. The
// database windows were designed for displays with a palette; on Qt every
// surface is true colour, so beginning and ending a paint is plain QPainter
// work and only the mask building and the frames remain as helpers.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>

namespace qv::db {

// Extended styles the frame helpers understand.
inline constexpr unsigned kFrameClientEdge = 0x200;
inline constexpr unsigned kFrameStaticEdge = 0x20000;
// The SBoard's dialog modal frame, passed as 1.
inline constexpr unsigned kFrameModal = 1;

// Builds the mask of one area of source into dest at (x, y): pixels of the
// transparent colour become white in the mask and black in source, all others
// black in the mask and unchanged in source. Areas that do not lie wholly
// inside both images are left alone (false).
bool MakeMaskedRow(QImage& dest, int x, int y, int width, int height, QImage& source, int sourceX,
                   int sourceY, QRgb transparent);

// Lays the cell (imageX, imageY) of an image prepared by MakeMaskedRow over
// painter's (x, y) through its mask at (maskX, maskY): the mask ANDed, then
// the image ORed.
void DrawMaskedPiece(QPainter& painter, int x, int y, int cell, const QImage& prepared, int imageX,
                     int imageY, int maskX, int maskY);

// Pixels the control's frame takes from each side of its widget.
int ControlFrameWidth(unsigned style);

// The frame of a custom control inside rect. The skin's border colour comes
// from the current skin, or the application palette while there is none.
void DrawControlFrame(QPainter& painter, const QRect& rect, unsigned style);
// The same with the border colour given.
void DrawControlFrame(QPainter& painter, const QRect& rect, unsigned style, const QColor& border);

// Left and top edges in first, right and bottom edges in second, with lines
// width pixels wide, inside rect (right and bottom exclusive).
void DrawTwoColourFrame(QPainter& painter, const QRect& rect, int width, const QColor& first,
                        const QColor& second);

}  // namespace qv::db
