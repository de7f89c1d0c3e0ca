// A switch is a rounded slot with a knob, left and grey when off, right on
// the skin's accent when on; a star is a five-pointed outline, filled gold
// when on. Both are 18 pixels square, the size the page shows them at.
#include "query_level_art.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <cmath>
#include <cstdio>

namespace {

// The side length is also the size the page shows, so the fixed coordinates in Switch and Star are
// laid out for 18 pixels and do not scale with it.
constexpr int kSize = 18;

QImage Blank(const QColor& back) {
  QImage image(kSize, kSize, QImage::Format_RGB32);
  image.fill(back);
  return image;
}

QImage Switch(const QColor& back, const QColor& accent, bool on) {
  QImage image = Blank(back);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // The outline follows the background's lightness: below 128 it is light grey, otherwise dark
  // grey, so the slot shows on both kinds of skin.
  const bool darkBack = back.lightness() < 128;
  p.setPen(QPen(darkBack ? QColor(200, 200, 200) : QColor(70, 70, 70), 1.2));
  p.setBrush(on ? accent : QColor(150, 150, 150));
  p.drawRoundedRect(QRectF(1.5, 5.5, 15, 7), 3.5, 3.5);
  p.setBrush(QColor(248, 248, 248));
  // The slot spans x 1.5 to 16.5. The 7-wide knob starts at 1.5 or 9.5, so it ends flush with the
  // slot's left or right end.
  p.drawEllipse(QRectF(on ? 9.5 : 1.5, 4.5, 7, 9));
  return image;
}

QImage Star(const QColor& back, bool on) {
  QImage image = Blank(back);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath star;
  // Even points lie on radius 8, odd ones on 3.4, 36 degrees apart, starting straight up: point 0
  // is (9, 1.5), point 1 about (11.0, 6.7).
  for (int i = 0; i < 10; ++i) {
    const double radius = i % 2 == 0 ? 8.0 : 3.4;
    const double angle = -M_PI / 2 + i * M_PI / 5;
    const QPointF point(9 + radius * std::cos(angle), 9.5 + radius * std::sin(angle));
    if (i == 0) {
      star.moveTo(point);
    } else {
      star.lineTo(point);
    }
  }
  star.closeSubpath();
  const bool darkBack = back.lightness() < 128;
  p.setPen(QPen(
      on ? QColor(150, 100, 0) : (darkBack ? QColor(190, 190, 190) : QColor(110, 110, 110)), 1.0));
  p.setBrush(on ? QColor(250, 200, 40) : back);
  p.drawPath(star);
  return image;
}

}  // namespace

void WriteQueryLevelArt(const QString& folder, const QColor& back, const QColor& accent) {
  struct Face {
    const char* name;
    const char* file;
    QImage image;
  };
  const Face faces[] = {
      {"QUERY_SWITCH_OFF", "query_switch_off.bmp", Switch(back, accent, false)},
      {"QUERY_SWITCH_ON", "query_switch_on.bmp", Switch(back, accent, true)},
      {"QUERY_STAR_OFF", "query_star_off.bmp", Star(back, false)},
      {"QUERY_STAR_ON", "query_star_on.bmp", Star(back, true)},
  };
  QString index;
  for (const Face& f : faces) {
    const QString path = folder + "/" + f.file;
    if (!f.image.convertToFormat(QImage::Format_RGB888).save(path, "BMP"))
      std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    index += QString(f.name) + "=" + f.file + "\r\n";
  }
  QFile file(folder + "/qv256.idx");
  // Appending keeps the names already in the index. WriteSkin truncates qv256.idx and writes its
  // first entries, so it must do that before calling this.
  if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
    QTextStream out(&file);
    out << "; the Improved query page's switches and stars\r\n" << index;
  }
}
