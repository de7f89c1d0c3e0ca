// One known font for every test program with windows. The program asks for
// Arial and for its chess font, which no test machine has as such: fontconfig
// puts in whatever its fonts and settings make of those names, so line
// heights, text widths and the pixels under text would change from one
// machine to the next. The tests therefore measure and draw with DejaVu Sans
// (fonts-dejavu-core, installed by scripts/install-deps), loaded from its
// files and put in for every family the program names.
#pragma once

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QString>
#include <QStringList>

#include <cstdio>

namespace qv {

inline constexpr const char* kTestFontFiles[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    // The program's fonts are mostly demibold: the bold face comes from here
    // too, not from whatever the machine's fonts offer.
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
};

// Every family the program's code and skins name, and Qt's own default; the
// test font stands in for each. A family added to the program belongs here.
inline constexpr const char* kProgramFontFamilies[] = {"Arial", "QuorvaneX", "Sans Serif"};

// Loads the test font and makes it the application's font. Call it once,
// right after the application object is made; false (and why, on stderr)
// when a font file cannot be loaded.
inline bool UseTestFont() {
  QString family;
  for (const char* file : kTestFontFiles) {
    const int id = QFontDatabase::addApplicationFont(QString::fromUtf8(file));
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
      std::fprintf(stderr,
                   "cannot load the test font %s (scripts/install-deps installs "
                   "fonts-dejavu-core)\n",
                   file);
      return false;
    }
    family = families.first();
  }
  for (const char* name : kProgramFontFamilies)
    QFont::insertSubstitution(QString::fromUtf8(name), family);
  QGuiApplication::setFont(QFont(family, 9));
  return true;
}

}  // namespace qv
