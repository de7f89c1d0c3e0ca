// The teaching board editor's button pictures, drawn into one skin folder and
// named in its 256-colour resource library, where the editor takes them by
// name.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>

#include <functional>

struct TeachArtLook {
  QColor window;  // the dialog behind the buttons
  QColor face;    // a released button
  QColor accent;  // a pressed button
  QColor border;  // button edges
  double radius;  // corner rounding
};

// (size, background, piece colour, rim colour, kind 0 king .. 5 pawn, solid)
using PieceGlyphDraw =
    std::function<QImage(int size, const QColor&, const QColor&, const QColor&, int, bool)>;

// Writes the pictures into <folder> and appends their names to
// <folder>/qv256.idx.
void WriteTeachEditorArt(const QString& folder, const TeachArtLook& look,
                         const PieceGlyphDraw& pieceGlyph);
