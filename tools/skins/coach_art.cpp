// The swatches beside the coach panel's arrow switches: a small rounded square
// in the colour the board draws that switch's arrows in.
#include "coach_art.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTextStream>

#include <cstdio>

namespace {

constexpr int kSwatch = 14;

struct Swatch {
  const char* name;
  const char* file;
  QColor colour;
};
// Each swatch shows the colour the board paints that switch's arrows in: the
// legal moves green, captures red, the pins' threat line blue, skewers a
// light purple, checks orange.
const Swatch kSwatches[] = {
    {"IDB_CB_BLUE", "cb_blue.bmp", QColor(60, 170, 80)},
    {"IDB_CB_RED", "cb_red.bmp", QColor(210, 50, 40)},
    {"IDB_CB_GREEN", "cb_green.bmp", QColor(60, 110, 210)},
    {"IDB_CB_LAVENDER", "cb_lavender.bmp", QColor(175, 150, 225)},
    {"IDB_CB_PURPLE", "cb_purple.bmp", QColor(235, 130, 20)},
};

QImage Draw(const QColor& colour, const QColor& border) {
  QImage image(kSwatch, kSwatch, QImage::Format_RGB32);
  image.fill(border);
  QPainter p(&image);
  // A lighter top edge gives the square a little depth at any skin colour.
  p.fillRect(QRect(1, 1, kSwatch - 2, kSwatch - 2), colour);
  p.fillRect(QRect(1, 1, kSwatch - 2, 2), colour.lighter(135));
  return image;
}

}  // namespace

void WriteCoachArt(const QString& folder, const QColor& border) {
  QString index;
  for (const Swatch& s : kSwatches) {
    const QString path = folder + "/" + s.file;
    if (!Draw(s.colour, border).convertToFormat(QImage::Format_RGB888).save(path, "BMP"))
      std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    index += QString(s.name) + "=" + s.file + "\r\n";
  }
  QFile file(folder + "/qv256.idx");
  if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
    QTextStream out(&file);
    out << "; the coach panel's colour swatches\r\n" << index;
  }
}
