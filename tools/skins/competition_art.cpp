// Magenta is the skins' transparent colour: every picture starts from it.
#include "competition_art.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <QTextStream>

#include <cstdio>

namespace {

constexpr int kSize = 15;
const QColor kMagenta(255, 0, 255);

QImage Blank() {
  // The constructor leaves the pixels undefined, so the fill is what makes the untouched ones
  // transparent.
  QImage image(kSize, kSize, QImage::Format_RGB32);
  image.fill(kMagenta);
  return image;
}

// A small triangle pointing up (ascending) or down.
QImage SortArrow(bool up, const QColor& colour) {
  QImage image = Blank();
  QPainter p(&image);
  // darker(150) divides the brightness by 1.5, which gives a rim in the fill's own hue.
  p.setPen(colour.darker(150));
  p.setBrush(colour);
  QPolygon triangle;
  if (up)
    triangle << QPoint(7, 4) << QPoint(11, 10) << QPoint(3, 10);
  else
    triangle << QPoint(3, 4) << QPoint(11, 4) << QPoint(7, 10);
  p.drawPolygon(triangle);
  return image;
}

// Two crossed swords' blades, lit (phase 1) or dimmed (phase 2).
QImage Challenge(bool lit, const QColor& accent) {
  QImage image = Blank();
  QPainter p(&image);
  // Smoothed edges would blend with the magenta into pinks that no longer match the transparent
  // colour.
  p.setRenderHint(QPainter::Antialiasing, false);
  const QColor blade = lit ? QColor(250, 240, 200) : QColor(150, 140, 120);
  p.setPen(QPen(blade, 2));
  p.drawLine(2, 12, 12, 2);
  p.drawLine(2, 2, 12, 12);
  p.setPen(QPen(lit ? accent : accent.darker(180), 2));
  // The hilts: short strokes across the lower end of each blade, drawn after the blades so that
  // they lie on top.
  p.drawLine(1, 10, 4, 13);
  p.drawLine(10, 13, 13, 10);
  return image;
}

// A round light: the state of a competition (open, soon, closed, off).
QImage Light(const QColor& colour, bool selected, bool closed) {
  QImage image = Blank();
  QPainter p(&image);
  // The selected form fills the whole tile, so no transparent pixel is left around the light. It
  // has to come before the light, which is drawn over it.
  if (selected) p.fillRect(0, 0, kSize, kSize, QColor(40, 70, 130));
  p.setPen(colour.darker(170));
  p.setBrush(colour);
  // With its one pixel outline the light covers 3 to 11, centred on pixel 7 of 15.
  p.drawEllipse(3, 3, 8, 8);
  if (closed) {
    p.setPen(QPen(QColor(30, 30, 30), 2));
    p.drawLine(4, 10, 10, 4);
  }
  return image;
}

}  // namespace

// The folder must exist already, as nothing here creates it. All pictures are drawn in memory
// first and then saved one by one beside their index lines.
void WriteCompetitionArt(const QString& folder, const QColor& accent) {
  struct Picture {
    const char* name;
    QImage image;
  };
  const QColor green(60, 180, 70), yellow(230, 200, 40), red(210, 50, 40), off(130, 130, 130);
  const Picture pictures[] = {
      {"IDB_SORT_UP", SortArrow(true, accent)},
      {"IDB_SORT_DOWN", SortArrow(false, accent)},
      {"IDB_ANNOUNCE_CHALLENGE", Challenge(true, accent)},
      {"IDB_ANNOUNCE_CHALLENGE2", Challenge(false, accent)},
      {"IDB_COMP_GREEN", Light(green, false, false)},
      {"IDB_COMP_YELLOW", Light(yellow, false, false)},
      {"IDB_COMP_RED", Light(red, false, false)},
      {"IDB_COMP_OFF", Light(off, false, false)},
      {"IDB_COMP_CLS", Light(off, false, true)},
      {"IDB_COMP_GREEN_SEL", Light(green, true, false)},
      {"IDB_COMP_YELLOW_SEL", Light(yellow, true, false)},
      {"IDB_COMP_RED_SEL", Light(red, true, false)},
      {"IDB_COMP_OFF_SEL", Light(off, true, false)},
      {"IDB_COMP_CLS_SEL", Light(off, true, true)},
  };
  // Append keeps the entries that other pictures of the same skin have put into this index.
  QFile index(folder + "/qv256.idx");
  if (!index.open(QIODevice::WriteOnly | QIODevice::Append)) {
    std::fprintf(stderr, "cannot append to %s\n", qPrintable(index.fileName()));
    // Leaving here means that no bitmap is written either, since none could be found by name
    // without the index.
    return;
  }
  QTextStream out(&index);
  out << "; the competition windows' sort arrows, announcement and lights\r\n";
  for (const Picture& picture : pictures) {
    // The file is the resource name in lower case: IDB_SORT_UP is saved as idb_sort_up.bmp, while
    // the index keeps the name's capitals.
    const QString file = QString(picture.name).toLower() + ".bmp";
    // RGB888 drops the unused fourth byte of each pixel, for a plain 24-bit bitmap.
    if (!picture.image.convertToFormat(QImage::Format_RGB888).save(folder + "/" + file, "BMP"))
      std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    out << picture.name << "=" << file << "\r\n";
  }
}
