// The Chess Coach panel's colour swatches, drawn into one skin folder and
// named in its 256-colour resource library, where the panel takes them by
// name for its five arrow switches.
#pragma once

#include <QColor>
#include <QString>

// Writes the swatches into <folder> and appends their names to
// <folder>/qv256.idx; border is the skin's edge colour around each swatch.
void WriteCoachArt(const QString& folder, const QColor& border);
