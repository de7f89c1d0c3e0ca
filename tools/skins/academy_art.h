// The academy's pictures in one skin folder: the curriculum window's marks,
// tab background and list buttons (with the two forms of the blinking Craft of
// Study button), the tutorial proposal panel's two blinking pictures, the
// launcher's title and course buttons,
// the kids tile, and the Master Class background and star. Each is a loose
// bitmap the windows take by name, listed in the 256-colour library's index.
#pragma once

#include <QColor>
#include <QString>

struct AcademyColours {
  QColor window;
  QColor face;
  QColor accent;
  QColor text;
};

void WriteAcademyArt(const QString& folder, const AcademyColours& colours);
