// The Improved query page's buttons: a category switch and a star, each in
// an "off" and an "on" face, drawn into one skin folder and named in its
// 256-colour resource library (QUERY_SWITCH_OFF, QUERY_SWITCH_ON,
// QUERY_STAR_OFF, QUERY_STAR_ON).
#pragma once

#include <QColor>
#include <QString>

// Writes the four pictures on the skin's window colour back and appends
// their names to <folder>/qv256.idx; accent lights the "on" faces.
void WriteQueryLevelArt(const QString& folder, const QColor& back, const QColor& accent);
