// The database's small-board piece set "PIECESET25", drawn into one skin
// folder and named in its 256-colour resource library, where the SBoard
// controls take it by name.
#pragma once

#include <QColor>
#include <QString>

#include "teach_editor_art.h"

// Writes <folder>/pieceset25.bmp and appends its name to <folder>/qv256.idx;
// accent is the skin's accent colour, which tints the dark squares.
void WritePieceSetArt(const QString& folder, const QColor& accent,
                      const PieceGlyphDraw& pieceGlyph);
